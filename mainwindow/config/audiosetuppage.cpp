/*
 * Runs the Audio Setup page's logic on the PSoundConfig that the engine owns. Fills copy the
 * stored choices into the selectors. rw1Click sets the captions and channel lists for a mode, then
 * dev1Change fits those lists to the chosen devices' channel counts. Asynchronous answers, both
 * list reads and questions, capture a weak copy of alive_ and do nothing once the page is gone. At
 * OK, selectionsComplete and compruebosalidas check the selectors, and store writes them back.
 */
#include "mainwindow/config/audiosetuppage.h"

#include "base/psoundconfig.h"
#include "mainwindow/config/channellists.h"
#include "mainwindow/config/configengine.h"
#include "mainwindow/config/configprompts.h"
#include "mainwindow/config/routingcheck.h"

namespace {

const QString kStopQuestion = QStringLiteral(" This action will stop the music. Do you want to continue?");
const QString kRefreshQuestion =
    QStringLiteral(" This action will stop the music. Do you want to continue? ");

// the positions of the three channel selectors, put back where they still exist
struct ChannelChoices {
    int at[3];
    // A snapshot of the three channel positions, taken before handlers rebuild the lists.
    explicit ChannelChoices(const Selector* cha) : at{cha[0].index, cha[1].index, cha[2].index} {}
    void restore(Selector* cha) const {
        for (int k = 0; k < 3; ++k)
            if (cha[k].has(at[k])) cha[k].index = at[k];
    }
};

// what a position shows: the first entry when it no longer exists
void keepOrFirst(Selector& s, int remembered) {
    // With a list of two entries, remembered 3 shows position 0.
    s.setIndex(s.has(remembered) ? remembered : 0);
}

} // namespace

// The sampler row starts hidden, and rw1Click hides it again on each call.
AudioSetupPage::AudioSetupPage(ConfigEngine& engine, ConfigPrompts& prompts, Hooks hooks)
    : engine_(engine), prompts_(prompts), hooks_(std::move(hooks)) {
    lab1.text = QStringLiteral("Device:");
    lab2.text = QStringLiteral("Channel");
    lab5.text = QStringLiteral("Sampler:");
    lab5.visible = false;
    dev[2].visible = false;
    cha[2].visible = false;
}

QString AudioSetupPage::modeCaption(int mode) {
    static const char* const captions[] = {
        "Single Channel External Mixer",    "Multi Channel External Mixer", "Multi Channel Master+Headphones",
        "Single Channel Master+Headphones", "Multi Audio External Mixer",   "Multi Audio Master+Headphones"};
    // Mode 3 gives "Multi Channel Master+Headphones"; any value outside 1 to 6 gives an empty
    // string.
    return mode >= 1 && mode <= 6 ? QString::fromLatin1(captions[mode - 1]) : QString();
}

PSoundConfig& AudioSetupPage::cfg() const {
    return engine_.soundcfg();
}

bool AudioSetupPage::asio() const {
    // devicemode 0 and every value other than 1 count as JACK.
    return cfg().devicemode != 1;
}

int AudioSetupPage::channels(int row) const {
    const int d = dev[row].index;
    // A row without a chosen device reports 0 channels.
    if (d < 0) return 0;
    return asio() ? engine_.asioOutputs(d) : engine_.dsOutputs(d);
}

// ---- fills

void AudioSetupPage::cambio() {
    const QStringList names = asio() ? engine_.asioNames() : engine_.dsNames();
    for (Selector& d : dev)
        d.setItems(names);
    for (int k = 0; k < 3; ++k) {
        // The stored positions are set on lists that are already filled, so they index the names
        // just listed.
        dev[k].setIndex(asio() ? cfg().asnum[size_t(k)] : cfg().dsnum[size_t(k)]);
        cha[k].setIndex(asio() ? cfg().aschan[size_t(k)] : cfg().dschan[size_t(k)]);
    }
    if (hooks_.hidePlaceholders) hooks_.hidePlaceholders();
    // rw1Click rebuilds the channel lists and resets their positions, so the stored channels set
    // above do not survive it.
    rw1Click(PSoundConfig::routingMode(cfg().devicework));
}

void AudioSetupPage::pressStoredDriver() {
    // oldrm1 uses 1 for JACK and 2 for ALSA.
    oldrm1 = asio() ? 1 : 2;
    pressSwitch(oldrm1);
    workmode = asio() ? QStringLiteral("JACK Work Mode") : QStringLiteral("ALSA Work Mode");
}

void AudioSetupPage::selectStored() {
    for (int k = 0; k < 3; ++k) {
        dev[k].setIndex(asio() ? cfg().asnum[size_t(k)] : cfg().dsnum[size_t(k)]);
        cha[k].setIndex(asio() ? cfg().aschan[size_t(k)] : cfg().dschan[size_t(k)]);
    }
    mode = PSoundConfig::routingMode(cfg().devicework);
}

void AudioSetupPage::readLists() {
    // waiting is set before the request, so choose*, rdmClick and refresh ignore the user until
    // the lists arrive.
    waiting = true;
    std::weak_ptr<int> alive = alive_;
    engine_.readLists([this, alive] {
        if (alive.expired()) return;
        waiting = false;
        pressStoredDriver();
        cambio();
        // Runs after cambio because the mode handler inside cambio moved the channel positions;
        // this puts the stored ones back without running handlers.
        selectStored();
        findStoredByName();
        if (hooks_.changed) hooks_.changed();
    });
}

// A list read afresh may hold the stored devices at other positions (a card plugged in before
// them): each shown row whose stored name is listed elsewhere shows it there, with the stored
// channels where it has them.
void AudioSetupPage::findStoredByName() {
    for (int k = 0; k < 3; ++k) {
        // Hidden rows are skipped. So are rows whose stored name is empty, or "-", which store
        // writes for hidden rows.
        if (!dev[k].visible) continue;
        const QString name = asio() ? cfg().asname[size_t(k)].get() : cfg().dsname[size_t(k)].get();
        if (name.isEmpty() || name == QLatin1String("-") || dev[k].text() == name) continue;
        const int at = int(dev[k].items.indexOf(name));
        if (at < 0) continue;
        dev[k].setIndex(at);
        // The device handler rebuilds the channel list for the new device before the stored
        // channels are checked against it.
        if (k == 0)
            dev1Change();
        else
            deviceChange(k);
        // the stored channels, where the device has them
        for (int j = 0; j < 3; ++j) {
            const int stored = asio() ? cfg().aschan[size_t(j)] : cfg().dschan[size_t(j)];
            if (cha[j].has(stored)) cha[j].index = stored;
        }
    }
}

// ---- the mode handler

void AudioSetupPage::rw1Click(int radio) {
    mode = radio;
    titledc.text = modeCaption(radio);
    // Modes 5 and 6 show the second device row; modes 3, 4 and 6 label the rows Master and
    // Headphones instead of Deck A and Deck B.
    const bool multiAudio = radio >= 5;
    lab2.visible = multiAudio;
    dev[1].visible = multiAudio;
    lab5.visible = false;
    dev[2].visible = false;
    cha[2].visible = false;
    const bool master = radio == 3 || radio == 4 || radio == 6;
    lab3.text = master ? (radio == 6 ? QStringLiteral("Master:") : QStringLiteral("Master :"))
                       : QStringLiteral("Deck A:");
    lab4.text = master ? QStringLiteral("Headphones:") : QStringLiteral("Deck B:");

    // These six-channel lists are provisional: dev1Change at the end refits them to the chosen
    // devices wherever its mode rebuilds them.
    const QStringList pairs = ChannelLists::pairs(6);
    switch (radio) {
    case 1:
        cha[0].setItems(ChannelLists::mono(!asio()));
        cha[1].setItems(ChannelLists::mono(!asio()));
        cha[0].setIndex(0);
        // Positions 0 and 1 give the two decks different entries.
        cha[1].setIndex(1);
        break;
    case 2:
    case 3:
        cha[0].setItems(pairs);
        cha[1].setItems(pairs);
        cha[0].setIndex(0);
        cha[1].setIndex(1);
        if (radio == 2) {
            cha[2].setItems(ChannelLists::sampler(6));
            cha[2].setIndex(2);
        }
        break;
    case 4:
        cha[0].setItems(ChannelLists::mono(false));
        cha[1].setItems(ChannelLists::mono(false));
        cha[0].setIndex(0);
        cha[1].setIndex(1);
        break;
    case 5:
        for (Selector& c : cha) {
            c.setItems(pairs);
            c.setIndex(0);
        }
        // Rows 1 and 2 each rebuild from their own device's channel count.
        dev2Change();
        dev3Change();
        break;
    case 6:
        cha[0].setItems(pairs);
        cha[1].setItems(pairs);
        cha[2].setItems(ChannelLists::sampler(6));
        for (Selector& c : cha)
            c.setIndex(0);
        dev2Change();
        break;
    default:
        break;
    }
    dev1Change();
}

// ---- device handlers

void AudioSetupPage::dev1Change() {
    // The positions are read before the lists are replaced; n1 and n2 are the channel counts of
    // row 0 and row 1.
    const int r1 = cha[0].index, r2 = cha[1].index;
    const int n1 = channels(0), n2 = channels(1);
    switch (mode) {
    case 1: {
        // A device with fewer than 2 channels leaves both rows with an empty list.
        const QStringList l = n1 >= 2 ? ChannelLists::mono(true) : QStringList();
        cha[0].setItems(l);
        cha[1].setItems(l);
        cha[0].setIndex(0);
        cha[1].setIndex(1);
        break;
    }
    case 2:
    case 3:
        cha[0].setItems(ChannelLists::pairs(n1));
        cha[1].setItems(ChannelLists::pairs(n1));
        if (mode == 2) cha[2].setItems(ChannelLists::pairs(n1));
        cha[0].setIndex(r1);
        keepOrFirst(cha[1], r2);
        break;
    case 4:
        if (asio()) {
            const QStringList l = n1 >= 2 ? ChannelLists::mono(false) : QStringList();
            cha[0].setItems(l);
            cha[1].setItems(l);
            cha[0].setIndex(0);
            cha[1].setIndex(1);
        }
        break;
    case 5:
    case 6:
        cha[0].setItems(ChannelLists::pairs(n1));
        if (asio()) {
            // Under ALSA, row 1's list is left as it was.
            cha[1].setItems(ChannelLists::pairs(n2));
            cha[0].setIndex(0);
            cha[1].setIndex(0);
        }
        break;
    default:
        break;
    }
    // In every mode, row 0 ends on its earlier position while its new list still has it, otherwise
    // on the first entry.
    keepOrFirst(cha[0], r1);
}

void AudioSetupPage::deviceChange(int row) {
    const int remembered = cha[row].index;
    // Modes 1 and 4 keep the list and only check the position.
    if (mode == 2 || mode == 3 || mode == 5 || mode == 6)
        cha[row].setItems(ChannelLists::pairs(channels(row)));
    keepOrFirst(cha[row], remembered);
}

void AudioSetupPage::dev2Change() {
    deviceChange(1);
}

void AudioSetupPage::dev3Change() {
    deviceChange(2);
}

// ---- channel handlers: in ALSA mode 1, Stereo for one deck is Stereo for both

void AudioSetupPage::cha1Change() {
    // setIndex runs no handler, so the two rows do not keep calling each other.
    if (!asio() && mode == 1 && cha[0].index == 2) cha[1].setIndex(2);
}

void AudioSetupPage::cha2Change() {
    if (!asio() && mode == 1 && cha[1].index == 2) cha[0].setIndex(2);
}

void AudioSetupPage::chooseMode(int radio) {
    if (waiting || radio < 1 || radio > 6) return;
    rw1Click(radio);
}

void AudioSetupPage::chooseDevice(int row, int position) {
    if (waiting || row < 0 || row > 2) return;
    dev[row].setIndex(position);
    if (row == 0)
        dev1Change();
    else if (row == 1)
        dev2Change();
    else
        dev3Change();
}

void AudioSetupPage::chooseChannel(int row, int position) {
    if (waiting || row < 0 || row > 2) return;
    cha[row].setIndex(position);
    // Row 2 has no channel handler.
    if (row == 0)
        cha1Change();
    else if (row == 1)
        cha2Change();
}

// ---- driver switch

void AudioSetupPage::pressSwitch(int tag) {
    // A tag other than 1 or 2 leaves both switches released.
    rdm1 = tag == 1;
    rdm2 = tag == 2;
}

void AudioSetupPage::rdm1Click() {
    rdmClick(1);
}

void AudioSetupPage::rdm2Click() {
    rdmClick(2);
}

void AudioSetupPage::Label67Click() {
    // A label click presses its switch itself, then takes the same path as a click on the switch.
    pressSwitch(1);
    rdmClick(1);
}

void AudioSetupPage::Label68Click() {
    pressSwitch(2);
    rdmClick(2);
}

void AudioSetupPage::rdmClick(int tag) {
    if (waiting) {
        // While the lists are awaited, a click is undone and the confirmed driver's switch shows
        // pressed again.
        pressSwitch(oldrm1);
        return;
    }
    if (tag == oldrm1) {
        pressSwitch(tag);
        return;
    }
    // the clicked switch shows pressed while the question waits
    (tag == 1 ? rdm1 : rdm2) = true;
    std::weak_ptr<int> alive = alive_;
    prompts_.ask(kStopQuestion, [this, alive, tag](bool yes) {
        if (alive.expired()) return;
        if (yes)
            switchDriver(tag);
        else
            pressSwitch(oldrm1);
        if (hooks_.changed) hooks_.changed();
    });
}

void AudioSetupPage::switchDriver(int tag) {
    // Outputs are stopped before the driver changes; cambio below refills the lists for the new
    // driver.
    if (!engine_.stoppedcarga()) engine_.stopcargas();
    oldrm1 = tag;
    pressSwitch(tag);
    workmode = tag == 1 ? QStringLiteral("JACK Work Mode") : QStringLiteral("ALSA Work Mode");
    // devicemode must change before cambio, because asio() reads it to choose the lists.
    cfg().devicemode = tag == 1 ? 0 : 1;
    cambio();
    // JACK lists its clients in the server's order: the one that owns the physical playback
    // ports is the device when it is listed, not whatever client comes second
    const int first = tag == 1 && engine_.asioDefault() >= 0 ? engine_.asioDefault() : 1;
    for (Selector& d : dev) d.setIndex(first);
}

// ---- refresh

void AudioSetupPage::JvHTButton4Click() {
    if (waiting) return;
    std::weak_ptr<int> alive = alive_;
    prompts_.ask(kRefreshQuestion, [this, alive](bool yes) {
        // waiting is checked again because a read may have started while the question was open.
        if (alive.expired() || !yes || waiting) return;
        if (hooks_.busy) hooks_.busy(true);
        // the outputs let their devices go first: the lists are read afresh only then
        if (!engine_.stoppedcarga()) engine_.stopcargas();
        waiting = true;
        if (hooks_.changed) hooks_.changed();
        engine_.readLists([this, alive] {
            if (alive.expired()) return;
            waiting = false;
            // This refresh does not run cambio; the activate hook brings the dialog back to its
            // activation state.
            if (hooks_.activate) hooks_.activate();
            if (hooks_.busy) hooks_.busy(false);
            if (hooks_.changed) hooks_.changed();
        });
    });
}

// ---- OK

bool AudioSetupPage::compruebosalidas() {
    RoutingInput in;
    in.asio = asio();
    in.mode = mode;
    in.p1 = cha[0].index;
    in.p2 = cha[1].index;
    in.d1 = dev[0].index;
    in.d2 = dev[1].index;
    in.n1 = channels(0);
    in.n2 = channels(1);
    const RoutingResult r = RoutingCheck::check(in);
    if (r.ok) return true;
    prompts_.warn(r.text);
    if (hooks_.front) hooks_.front();
    // The handlers rebuild the lists and reset positions; the choices kept here are put back where
    // the new lists still have them.
    const ChannelChoices kept(cha);
    for (int h : r.rerun) {
        if (h == 1)
            dev1Change();
        else if (h == 2)
            dev2Change();
    }
    kept.restore(cha);
    // A focus value of 1 names cha1; any other value names cha2.
    if (hooks_.focus) hooks_.focus(r.focus == 1 ? QStringLiteral("cha1") : QStringLiteral("cha2"));
    return false;
}

QString AudioSetupPage::rowName(int row, bool device) const {
    // modes 1 to 4 choose one device for both rows
    if (device && mode < 5) return QString();
    // "Master :" loses its colon, then its trailing space, and gives "Master".
    QString name = (row == 0 ? lab3 : row == 1 ? lab4 : lab5).text.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name.trimmed();
}

bool AudioSetupPage::selectionsComplete() {
    // Devices are checked before channels, and a position below 0 means no choice. An empty dev2
    // in mode 5 warns "No audio device selected for Deck B." and focuses "dev2".
    for (int pass = 0; pass < 2; ++pass) {
        const bool device = pass == 0;
        for (int k = 0; k < 3; ++k) {
            const Selector& s = device ? dev[k] : cha[k];
            if (!s.visible || s.index >= 0) continue;
            const QString row = rowName(k, device);
            QString text =
                device ? QStringLiteral("No audio device selected") : QStringLiteral("No channel selected");
            if (!row.isEmpty()) text += QStringLiteral(" for ") + row;
            prompts_.warn(text + QLatin1Char('.'));
            if (hooks_.front) hooks_.front();
            if (hooks_.focus)
                hooks_.focus((device ? QStringLiteral("dev") : QStringLiteral("cha")) +
                             QString::number(k + 1));
            return false;
        }
    }
    return true;
}

void AudioSetupPage::store() {
    PSoundConfig& c = cfg();
    // The ALSA branch is tested first, so it wins when both switches show pressed. When neither is
    // pressed, only devicework is written.
    if (rdm2) {
        c.devicemode = 1;
        for (size_t k = 0; k < 3; ++k) {
            // ALSA stores -1 for a hidden row's device, while JACK stores its position; both store
            // the name "-", which findStoredByName later skips.
            c.dsnum[k] = dev[k].visible ? dev[k].index : -1;
            c.dsname[k] = dev[k].visible ? dev[k].text() : QStringLiteral("-");
            c.dschan[k] = cha[k].index;
        }
    } else if (rdm1) {
        c.devicemode = 0;
        for (size_t k = 0; k < 3; ++k) {
            c.asnum[k] = dev[k].index;
            c.asname[k] = dev[k].visible ? dev[k].text() : QStringLiteral("-");
            c.aschan[k] = cha[k].index;
        }
    }
    c.devicework = mode;
}
