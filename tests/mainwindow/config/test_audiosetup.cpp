// The audio setup page, headless: the channel lists, the routing check's table, the mode and
// device handlers, the driver switch, the refresh and what OK stores.
#include <gtest/gtest.h>

#include "mainwindow/config/channellists.h"
#include "mainwindow/config/routingcheck.h"
#include "tests/mainwindow/config/dialogrig.h"

namespace {

using M = ConfigDialogModel;

// pairs(n) gives one stereo-pair entry per two channels, at most three: 0 or 1 channels give none,
// and 8 gives the same three entries as 6. mono(true) adds the stereo entry to the two mono ones.
// sampler adds the both-decks and not-assigned entries after the pairs. The trailing spaces are
// part of the texts.
TEST(AudioSetupChannels, ListsByChannelCount) {
    const QString p1 = "Channel 1 + 2 ", p2 = "Channel 3 + 4 ", p3 = "Channel 5 + 6 ";
    EXPECT_EQ(ChannelLists::pairs(0), QStringList());
    EXPECT_EQ(ChannelLists::pairs(1), QStringList());
    EXPECT_EQ(ChannelLists::pairs(2), QStringList({p1}));
    EXPECT_EQ(ChannelLists::pairs(4), QStringList({p1, p2}));
    EXPECT_EQ(ChannelLists::pairs(6), QStringList({p1, p2, p3}));
    EXPECT_EQ(ChannelLists::pairs(8), QStringList({p1, p2, p3}));
    EXPECT_EQ(ChannelLists::mono(true),
              QStringList({"Channel 1 (Mono Left) ", "Channel 2 (Mono Right) ", "Stereo (Left + Right) "}));
    EXPECT_EQ(ChannelLists::mono(false), QStringList({"Channel 1 (Mono Left) ", "Channel 2 (Mono Right) "}));
    EXPECT_EQ(ChannelLists::sampler(4), QStringList({p1, p2, "Both Deck A & Deck b ", "Not Assigned"}));
}

// ---- the routing check's table

struct RoutingCase {
    const char* name;
    RoutingInput in;
    bool ok;
    QString text;
    // Compared with RoutingResult::rerun. In the page test below, a refusal whose table case
    // carries rerun {1, 2} and focus 2 leaves the choices in place and requests focus for "cha2".
    std::vector<int> rerun;
    int focus;
};

// gtest looks this function up to print a failing parameter, so a failure shows the case's name.
void PrintTo(const RoutingCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a RoutingInput from positional arguments. The table fills n2, d1 and d2 only for modes 5
// and 6, so they default to 0. For example, in(false, 5, 2, 0, 6, 2, 0, 1) is the case "counts 6
// and 2, pairs 3 and 1": p1 = 2 is the third pair on a 6-channel device, and p2 = 0 is the first
// pair on a 2-channel device.
RoutingInput in(bool asio, int mode, int p1, int p2, int n1, int n2 = 0, int d1 = 0, int d2 = 0) {
    RoutingInput r;
    r.asio = asio;
    r.mode = mode;
    r.p1 = p1;
    r.p2 = p2;
    r.n1 = n1;
    r.n2 = n2;
    r.d1 = d1;
    r.d2 = d2;
    return r;
}

// The expected warnings are RoutingCheck's own constants, so the table compares exact texts.
const QString kDeck = QString::fromLatin1(RoutingCheck::kSameDeckChannel),
              kFew = QString::fromLatin1(RoutingCheck::kNotEnough),
              kMaster = QString::fromLatin1(RoutingCheck::kSameMasterChannel),
              kDevice = QString::fromLatin1(RoutingCheck::kSameMasterDevice);

class RoutingCheckTable : public ::testing::TestWithParam<RoutingCase> {};

// An accepted input is judged by its verdict alone; only a refusal checks the text, the rerun list
// and the focus.
TEST_P(RoutingCheckTable, Decides) {
    const RoutingCase& c = GetParam();
    const RoutingResult r = RoutingCheck::check(c.in);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) return;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.rerun, c.rerun);
    EXPECT_EQ(r.focus, c.focus);
}

// Test names are built from the index because the case names hold spaces, which gtest does not
// allow in names. JACK and ALSA can differ on the same input. In mode 4 the same channel gives
// kFew under JACK but kMaster under ALSA. Several JACK refusals carry an empty rerun list where
// ALSA carries {1}. As an example, "deck B on pair 3 of 4 channels" has p2 = 2, which needs six
// channels, so the result is kFew.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingCheckTable,
    ::testing::Values(
        RoutingCase{"first run: ALSA mode 1, both decks on Stereo", in(false, 1, 2, 2, 2), true, {}, {}, 0},
        RoutingCase{
            "mode 1, one-channel device: both lists empty", in(false, 1, -1, -1, 1), false, kDeck, {1}, 2},
        RoutingCase{"mode 1, both on the left", in(true, 1, 0, 0, 2), false, kDeck, {1}, 2},
        RoutingCase{"mode 1, mono under stereo", in(false, 1, 0, 2, 2), true, {}, {}, 0},
        RoutingCase{"mode 2, deck B on pair 3 of 4 channels", in(false, 2, 0, 2, 4), false, kFew, {1}, 1},
        RoutingCase{"mode 2, fits", in(true, 2, 0, 2, 6), true, {}, {}, 0},
        RoutingCase{"mode 2, no device", in(false, 2, -1, -1, 0, 0, -1), false, kFew, {1}, 1},
        RoutingCase{"mode 3 JACK, same pair", in(true, 3, 1, 1, 6), false, kMaster, {}, 2},
        RoutingCase{"mode 3 ALSA, same pair", in(false, 3, 1, 1, 6), false, kMaster, {1}, 2},
        RoutingCase{"mode 3, too few", in(false, 3, 0, 1, 2), false, kFew, {1}, 1},
        RoutingCase{"mode 4 JACK, same channel", in(true, 4, 0, 0, 2), false, kFew, {1}, 2},
        RoutingCase{"mode 4 ALSA, same channel", in(false, 4, 1, 1, 2), false, kMaster, {1}, 2},
        RoutingCase{"mode 4 JACK, one channel", in(true, 4, 0, 1, 1), false, kFew, {}, 1},
        RoutingCase{"mode 4 ALSA, one channel", in(false, 4, 0, 1, 1), false, kFew, {1}, 1},
        RoutingCase{"mode 4, left and right", in(false, 4, 0, 1, 2), true, {}, {}, 0},
        RoutingCase{
            "mode 6 JACK, one device, one pair", in(true, 6, 0, 0, 4, 4, 1, 1), false, kDevice, {1, 2}, 2},
        RoutingCase{
            "mode 6 ALSA, one device, one pair", in(false, 6, 0, 0, 4, 4, 1, 1), false, kMaster, {1, 2}, 2},
        RoutingCase{"mode 6, two devices, one pair", in(true, 6, 0, 0, 4, 4, 1, 2), true, {}, {}, 0},
        RoutingCase{"mode 6, one device, two pairs", in(false, 6, 0, 1, 4, 4, 1, 1), true, {}, {}, 0},
        RoutingCase{"mode 5, counts 6 and 2, pairs 3 and 1", in(false, 5, 2, 0, 6, 2, 0, 1), true, {}, {}, 0},
        RoutingCase{
            "mode 5, counts 6 and 2, deck B on pair 2", in(false, 5, 2, 1, 6, 2, 0, 1), false, kFew, {2}, 2},
        RoutingCase{"mode 5, deck A's device too small", in(true, 5, 1, 0, 2, 4, 0, 1), false, kFew, {1}, 1},
        RoutingCase{"mode 5, no second device", in(false, 5, 0, -1, 2, 0, 0, -1), false, kFew, {2}, 2}),
    [](const ::testing::TestParamInfo<RoutingCase>& i) { return "case" + std::to_string(i.index); });

// ---- the page

// The device list of the rig's ALSA driver: "default" 2 channels, "USB Audio" 6, "USB Audio (2)" 2.
TEST(AudioSetupPageFill, ShowsTheStoredDriverModeAndChannels) {
    // The rig's row holds the defaults: devicemode 1 selects rdm2 and the ALSA work mode, and
    // devicework 1 gives mode 1's caption. Both stored dschan values are 2, which is the stereo
    // entry, the third item of mono(true) on the 2-channel "default" device.
    DialogRig rig;
    M& m = rig.open();
    AudioSetupPage& a = m.audio;
    EXPECT_TRUE(a.rdm2);
    EXPECT_FALSE(a.rdm1);
    EXPECT_EQ(a.oldrm1, 2);
    EXPECT_EQ(a.workmode, "ALSA Work Mode");
    EXPECT_EQ(a.dev[0].items, rig.engine.ds);
    EXPECT_EQ(a.dev[0].index, 0);
    EXPECT_EQ(a.mode, 1);
    EXPECT_EQ(a.titledc.text, "Single Channel External Mixer");
    EXPECT_EQ(a.cha[0].text(), "Stereo (Left + Right) ");
    EXPECT_EQ(a.cha[1].text(), "Stereo (Left + Right) ");
    EXPECT_FALSE(a.dev[1].visible);
    EXPECT_TRUE(a.compruebosalidas());
}

// The expected labels, second-device visibility and list sizes of one work mode.
struct ModeRows {
    int mode;
    const char* lab3;
    const char* lab4;
    bool dev2, lab2;
    int cha1Count, cha2Count;
};

// Deck A's 6-channel device gives pairs(6) of three entries in modes 2, 3, 5 and 6, or three mono
// entries in mode 1. Mode 4 lists two entries, the mono list without stereo. In modes 5 and 6 deck
// B uses the 2-channel "USB Audio (2)" device, so pairs(2) lists one entry.
TEST(AudioSetupPageModes, RowsOfEachMode) {
    // ALSA, deck A on "USB Audio" (6 channels), deck B on "USB Audio (2)" (2)
    const ModeRows rows[] = {
        {1, "Deck A:", "Deck B:", false, false, 3, 3},
        {2, "Deck A:", "Deck B:", false, false, 3, 3},
        {3, "Master :", "Headphones:", false, false, 3, 3},
        {4, "Master :", "Headphones:", false, false, 2, 2},
        {5, "Deck A:", "Deck B:", true, true, 3, 1},
        {6, "Master:", "Headphones:", true, true, 3, 1},
    };
    for (const ModeRows& r : rows) {
        SCOPED_TRACE(r.mode);
        DialogRig rig;
        M& m = rig.open();
        AudioSetupPage& a = m.audio;
        // The devices are chosen before the mode switch, and the counts checked below follow from
        // these choices.
        a.chooseDevice(0, 1);
        a.dev[1].setIndex(2);
        a.rw1Click(r.mode);
        EXPECT_EQ(a.titledc.text, AudioSetupPage::modeCaption(r.mode));
        EXPECT_EQ(a.lab3.text, r.lab3);
        EXPECT_EQ(a.lab4.text, r.lab4);
        EXPECT_EQ(a.dev[1].visible, r.dev2);
        EXPECT_EQ(a.lab2.visible, r.lab2);
        EXPECT_FALSE(a.dev[2].visible);
        EXPECT_FALSE(a.cha[2].visible);
        EXPECT_FALSE(a.lab5.visible);
        EXPECT_EQ(a.cha[0].items.size(), r.cha1Count);
        EXPECT_EQ(a.cha[1].items.size(), r.cha2Count);
        EXPECT_EQ(a.cha[0].index, 0);
    }
}

// asioOut is set equal to dsOut so both drivers yield the same lists. For JACK the yes answer is
// queued before rdm1Click, so the fake prompt answers at once.
TEST(AudioSetupPageModes, Mode5WithSixAndTwoChannels) {
    for (const bool jack : {false, true}) {
        SCOPED_TRACE(jack ? "JACK" : "ALSA");
        DialogRig rig;
        rig.engine.asioOut = {2, 6, 2};
        M& m = rig.open();
        AudioSetupPage& a = m.audio;
        if (jack) {
            rig.prompts.answers = {true};
            a.rdm1Click();
        }
        a.rw1Click(5);
        a.chooseDevice(0, 1);
        a.chooseDevice(1, 2);
        EXPECT_EQ(a.cha[0].items, ChannelLists::pairs(6));
        EXPECT_EQ(a.cha[1].items, QStringList{"Channel 1 + 2 "});
        // Index 2 is the third pair, which exists only on the 6-channel device; the table's case
        // "counts 6 and 2, pairs 3 and 1" accepts the same input.
        a.chooseChannel(0, 2);
        EXPECT_EQ(a.cha[0].text(), "Channel 5 + 6 ");
        EXPECT_TRUE(a.compruebosalidas());
    }
}

// Mode 6 with both rows on device 1 and pair 1 is the table's "mode 6 ALSA, one device, one pair".
// It is refused with kSameMasterChannel, the page moves from TabSheet3 to TabSheet1 and focus goes
// to "cha2".
TEST(AudioSetupPageModes, Mode6OneDeviceOnePairIsRefusedTwoDevicesAccepted) {
    DialogRig rig;
    M& m = rig.open();
    AudioSetupPage& a = m.audio;
    a.rw1Click(6);
    a.chooseDevice(0, 1);
    a.chooseDevice(1, 1);
    a.chooseChannel(0, 1);
    a.chooseChannel(1, 1);
    QString focused;
    // Connected before the check so the requested widget's name is captured.
    QObject::connect(&m, &M::focusRequested, [&](const QString& n) { focused = n; });
    m.page = M::TabSheet3;
    EXPECT_FALSE(a.compruebosalidas());
    EXPECT_EQ(rig.prompts.warned.back(), RoutingCheck::kSameMasterChannel);
    EXPECT_EQ(m.page, M::TabSheet1);
    EXPECT_EQ(focused, "cha2");
    // the handlers ran again and the choices stayed
    EXPECT_EQ(a.cha[0].index, 1);
    EXPECT_EQ(a.cha[1].index, 1);

    // pairs(2) has a single entry, so the earlier index 1 no longer exists and the selection falls
    // back to 0.
    a.chooseDevice(1, 2); // a 2-channel device: pair 1 gone
    EXPECT_EQ(a.cha[1].index, 0);
    a.chooseChannel(1, 0);
    a.chooseChannel(0, 0);
    // Pair 0 on two different devices matches the table's accepted "two devices, one pair".
    EXPECT_TRUE(a.compruebosalidas());
}

// With one channel the deck lists are empty and both indices are -1, as in the table's case
// "one-channel device"; the check then warns with kSameDeckChannel.
TEST(AudioSetupPageModes, OneChannelDeviceInMode1) {
    DialogRig rig;
    rig.engine.dsOut = {1, 6, 2};
    M& m = rig.open();
    AudioSetupPage& a = m.audio;
    EXPECT_TRUE(a.cha[0].items.isEmpty());
    EXPECT_EQ(a.cha[0].index, -1);
    EXPECT_EQ(a.cha[1].index, -1);
    EXPECT_FALSE(a.compruebosalidas());
    EXPECT_EQ(rig.prompts.warned.back(), RoutingCheck::kSameDeckChannel);
}

// Starting from left and right, picking Stereo for deck A moves deck B to Stereo too. Picking mono
// left for deck B leaves deck A on Stereo, and that combination is accepted.
TEST(AudioSetupPageModes, AlsaMode1StereoFollows) {
    DialogRig rig;
    rig.engine.cfg.dschan[0] = 0;
    rig.engine.cfg.dschan[1] = 1;
    M& m = rig.open();
    AudioSetupPage& a = m.audio;
    a.chooseChannel(0, 2);
    EXPECT_EQ(a.cha[1].index, 2);
    a.chooseChannel(1, 0);
    EXPECT_EQ(a.cha[0].index, 2);
    EXPECT_EQ(a.cha[1].index, 0);
    EXPECT_TRUE(a.compruebosalidas());
}

// With no answer queued, the question waits in prompts.waiting, and rdm1 is already set while it
// waits. The yes answer stops the decks once, stores devicemode 0 and lists the JACK devices. Each
// selector takes index 1 because asio_default is -1.
TEST(AudioSetupDriverSwitch, ConfirmedSwitchStopsTheDecksAndListsTheOtherDriver) {
    DialogRig rig;
    M& m = rig.open();
    AudioSetupPage& a = m.audio;
    a.Label67Click(); // "     JACK"
    ASSERT_TRUE(rig.prompts.waiting);
    EXPECT_TRUE(a.rdm1);
    rig.prompts.answer(true);
    EXPECT_EQ(rig.engine.stops, 1);
    EXPECT_EQ(rig.engine.cfg.devicemode, 0);
    EXPECT_TRUE(a.rdm1);
    EXPECT_FALSE(a.rdm2);
    EXPECT_EQ(a.oldrm1, 1);
    EXPECT_EQ(a.workmode, "JACK Work Mode");
    EXPECT_EQ(a.dev[0].items, rig.engine.asio);
    for (const Selector& d : a.dev)
        EXPECT_EQ(d.index, 1);

    // back to ALSA: the decks are already stopped
    rig.prompts.answers = {true};
    a.Label68Click();
    EXPECT_EQ(rig.engine.stops, 1);
    // devicemode goes back to 1, the value the page reads as ALSA.
    EXPECT_EQ(rig.engine.cfg.devicemode, 1);
    EXPECT_EQ(a.workmode, "ALSA Work Mode");
}

// The device selectors after a confirmed switch: on JACK the client that owns the physical
// playback ports when it is listed, else the second entry; on ALSA the second entry.
TEST(AudioSetupDriverSwitch, JackTakesTheClientOfThePhysicalPortsElseTheSecondEntry)
{
    // A JACK default of -1 gives index 1, the second entry; 0 and 2 are taken as they are.
    // Switching to ALSA gives index 1 whatever the default.
    const struct {
        int jackDefault;
        bool toJack;
        int selected;
    } cases[] = {{-1, true, 1}, {0, true, 0}, {2, true, 2}, {0, false, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "default " << k.jackDefault << (k.toJack ? ", to JACK" : ", to ALSA"));
        DialogRig rig;
        rig.engine.asio_default = k.jackDefault;
        // The stored mode is set to the opposite of the target so the click is a real switch: 1 is
        // ALSA, 0 is JACK.
        rig.engine.cfg.devicemode = k.toJack ? 1 : 0;
        M& m = rig.open();
        rig.prompts.answers = {true};
        if (k.toJack) m.audio.rdm1Click();
        else m.audio.rdm2Click();
        EXPECT_EQ(rig.engine.cfg.devicemode, k.toJack ? 0 : 1);
        for (const Selector& d : m.audio.dev) EXPECT_EQ(d.index, k.selected);
    }
}

// With a single JACK device there is no second entry, so every selector has index -1, and ok()
// refuses with exactly one warning.
TEST(AudioSetupDriverSwitch, OneDeviceLeavesNoSelection) {
    DialogRig rig;
    rig.engine.asio = {QStringLiteral("system")};
    rig.engine.asioOut = {2};
    M& m = rig.open();
    rig.prompts.answers = {true};
    m.audio.rdm1Click();
    for (const Selector& d : m.audio.dev)
        EXPECT_EQ(d.index, -1);
    EXPECT_FALSE(m.ok());
    EXPECT_EQ(rig.prompts.warned.size(), 1u);
}

// On JACK, OK stores the chosen devices' numbers and names for the two deck rows and "-" for rows
// 2 and 3. The dsname and dsnum checks below still hold the row's defaults.
TEST(AudioSetupDriverSwitch, JackNamesStoredAtOk) {
    DialogRig rig;
    M& m = rig.open();
    rig.prompts.answers = {true};
    m.audio.rdm1Click();
    m.audio.rw1Click(5);
    m.audio.chooseDevice(0, 1);
    m.audio.chooseDevice(1, 2);
    m.audio.chooseChannel(1, 1);
    ASSERT_TRUE(m.ok());
    const PSoundConfig& c = rig.engine.cfg;
    EXPECT_EQ(c.devicemode, 0);
    EXPECT_EQ(c.devicework, 5);
    EXPECT_EQ(c.asnum[0], 1);
    EXPECT_EQ(c.asnum[1], 2);
    EXPECT_EQ(c.asname[0], QStringLiteral("devA"));
    EXPECT_EQ(c.asname[1], QStringLiteral("devB"));
    EXPECT_EQ(c.asname[2], QStringLiteral("-"));
    EXPECT_EQ(c.asname[3], QStringLiteral("-"));
    EXPECT_EQ(c.aschan[1], 1);
    // the ALSA choices stay as they were
    EXPECT_EQ(c.dsname[0], QStringLiteral("-"));
    EXPECT_EQ(c.dsnum[0], 0);
}

// Mode 3 hides the second device selector, so its stored device 2 is replaced by -1 and "-" at OK.
// Its channel still takes the chosen 2.
TEST(AudioSetupDriverSwitch, AlsaRowsHiddenAreStoredAsNone) {
    DialogRig rig;
    rig.engine.cfg.dsnum[1] = 2;
    rig.engine.cfg.dsname[1] = QStringLiteral("USB Audio (2)");
    M& m = rig.open();
    m.audio.rw1Click(3);
    m.audio.chooseDevice(0, 1);
    m.audio.chooseChannel(1, 2);
    ASSERT_TRUE(m.ok());
    const PSoundConfig& c = rig.engine.cfg;
    EXPECT_EQ(c.devicework, 3);
    EXPECT_EQ(c.dsnum[0], 1);
    EXPECT_EQ(c.dsname[0], QStringLiteral("USB Audio"));
    EXPECT_EQ(c.dsnum[1], -1);
    EXPECT_EQ(c.dsname[1], QStringLiteral("-"));
    EXPECT_EQ(c.dschan[0], 0);
    EXPECT_EQ(c.dschan[1], 2);
}

// Mode 3 on the 6-channel device shows pair 3 for deck B. The refresh's read drops that device to
// four channels, so pairs(4) lists two entries, the selected pair no longer exists and the index
// is -1. OK then refuses. busy is signalled true and then false around the read.
TEST(AudioSetupRefresh, RebuildsTheListsFromTheNewCounts) {
    DialogRig rig;
    rig.engine.cfg.devicework = 3;
    rig.engine.cfg.dsnum[0] = 1;
    rig.engine.cfg.dschan[0] = 0;
    rig.engine.cfg.dschan[1] = 2;
    M& m = rig.open();
    EXPECT_EQ(m.audio.cha[1].text(), "Channel 5 + 6 ");
    std::vector<bool> busy;
    QObject::connect(&m, &M::busy, [&](bool b) { busy.push_back(b); });
    rig.engine.onRead = [&] { rig.engine.dsOut = {2, 4, 2}; }; // the card now shows four channels
    rig.prompts.answers = {true};
    const int reads = rig.engine.listReads;
    m.audio.JvHTButton4Click();
    EXPECT_EQ(rig.prompts.asked.back(), " This action will stop the music. Do you want to continue? ");
    EXPECT_EQ(rig.engine.stops, 1);
    EXPECT_EQ(rig.engine.listReads, reads + 1);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(m.audio.cha[0].items.size(), 2);
    EXPECT_EQ(m.audio.cha[1].index, -1);
    EXPECT_FALSE(m.ok());

    // No does nothing
    rig.prompts.answers = {false};
    // Answering No leaves the lists unread.
    m.audio.JvHTButton4Click();
    EXPECT_EQ(rig.engine.listReads, reads + 1);
}

} // namespace
