// The whole program, tried as a DJ would: a scripted set through the real window, driven only
// from outside (xdotool, our drag source, our MIDI sender, the keyboard map written into the
// profile) and judged only by what a person could see or hear (our JACK capture, the recorded
// WAV, screenshots, the database after exit). Runs on a private X server with no window
// manager (e2e.sh).
//
// Each step of the set is a test of suite E2eSet, run in order on one program; every step
// runs, and a control that does nothing fails the step that uses it. A step that needs an
// earlier step which failed is skipped naming that step (the set has failed already). What a
// run saw stays in build/tests/e2e/artifacts/<suite>/.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "library/tmsql.h"
#include "library/ttagsong.h"
#include "tests/e2e/dialogplaces.h"
#include "tests/e2e/groove.h"
#include "tests/e2e/librarycheck.h"
#include "tests/e2e/libraryplaces.h"
#include "tests/e2e/session.h"
#include "tests/e2e/soundchecks.h"
#include "tests/e2e/tracks.h"
#include "tests/support/alsafilepcms.h"
#include "tests/support/threadnames.h"
#include "tests/support/wavreader.h"

using namespace e2e;

namespace {

#ifdef OSTREL_E2E_SANITIZED
constexpr bool kSanitized = true;  // the timing checks (drift, loop passes, gaps) are skipped
#else
constexpr bool kSanitized = false;
#endif
#ifdef OSTREL_E2E_TSAN
constexpr bool kTsan = true;  // races inside Qt's own code are Qt's (see stderrFaults)
#else
constexpr bool kTsan = false;
#endif

// A step that needs an earlier one that did not run or failed.
#define E2E_NEEDS(flag, step)                                                                      \
    do {                                                                                           \
        if (!(flag)) GTEST_SKIP() << "needs step '" << (step) << "', which did not complete";     \
    } while (0)

// The keyboard map the test writes into the profile: virtual key codes (Windows numbering, as
// the map stores them) to controls, status 144, pressed value 127. Keyboard control reaches
// every window of the program, its dialogs included, so the map holds function keys only: the
// letters typed into the folder dialog must not play or stop anything.
QByteArray keyboardMap()
{
    const std::pair<int, const char*> keys[] = {
        {116, "BTNPLAYA"},      // F5
        {117, "BTNPLAYB"},      // F6
        {118, "BTNSYNCB"},      // F7
        {119, "BTNHEADPHB"},    // F8
        {120, "BTNCUE1B"},      // F9
        {122, "BTNKILLMEDB"},   // F11
        {123, "BTNREC"},        // F12
    };
    QByteArray x = "<?xml version=\"1.0\"?>\n<DATAPACKET>";
    for (const auto& [vk, control] : keys)
        x += QStringLiteral("<ROW><control_midino>%1</control_midino><control_group>INPUT</control_group>"
                            "<midichan>144</midichan><control_key>%2</control_key><sensitivity>127</sensitivity></ROW>")
                 .arg(vk)
                 .arg(QLatin1String(control))
                 .toUtf8();
    return x + "</DATAPACKET>\n";
}

// The MIDI definition: the crossfader on controller 8 of channel 1 (an absolute controller,
// miditype "Ctrl"), deck B's play and the echo on notes of channel 1.
QByteArray midiDefinition()
{
    const struct {
        int number, status;
        const char* control;
        const char* type;
    } rows[] = {{8, 176, "POTCROSSFADER", "Ctrl"}, {36, 144, "BTNPLAYB", "Note"}, {37, 144, "BTNFX1B", "Note"}};
    QByteArray x = "<?xml version=\"1.0\"?>\n<DATAPACKET>";
    for (const auto& r : rows)
        x += QStringLiteral("<ROW><control_midino>%1</control_midino><control_group>INPUT</control_group>"
                            "<midichan>%2</midichan><miditype>%4</miditype><control_key>%3</control_key>"
                            "<sensitivity>127</sensitivity></ROW>")
                 .arg(r.number)
                 .arg(r.status)
                 .arg(QLatin1String(r.control))
                 .arg(QLatin1String(r.type))
                 .toUtf8();
    return x + "</DATAPACKET>\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The music, made once per build folder.
const TrackSet& tracks()
{
    static QString error;
    static const TrackSet set = makeTracks(Paths::build(QStringLiteral("tracks")), &error);
    if (!error.isEmpty()) ADD_FAILURE() << "step 'tracks': " << error.toStdString();
    return set;
}

// The capture's last `seconds`: the master (channels 1/2) or the headphone cue (3/4), mono.
std::vector<float> recent(Session& r, bool cue, double seconds)
{
    const int64_t now = r.framesHeard(), from = std::max<int64_t>(0, now - int64_t(seconds * kRate));
    const std::vector<float> all = r.captured(from);
    return mixOf(channelOf(all, 4, cue ? 2 : 0), channelOf(all, 4, cue ? 3 : 1));
}

std::vector<float> band(const std::vector<float>& x, bool high)
{
    return high ? bandpass(x, kRate, kHighBandLoHz, kHighBandHiHz) : bandpass(x, kRate, 0, kLowBandHz);
}

// Waits until a deck's register sounds on the master or the cue above `db`.
bool waitBand(Session& r, bool high, bool cue, double db, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<float> b = band(recent(r, cue, 1.0), high);
        if (levelDb(b, 0, int64_t(b.size())) > db) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// Waits until one register leads the master over the last second, 4 dB over the other's band
// (measured here: a low groove alone leads by about 20 dB, a high one alone by about 8, and
// while a fading low groove still plays at half its level the high one does not lead).
bool waitRegister(Session& r, bool high, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<float> m = recent(r, false, 1.0);
        const std::vector<float> lo = band(m, false), hi = band(m, true);
        const double l = levelDb(lo, 0, int64_t(lo.size())), h = levelDb(hi, 0, int64_t(hi.size()));
        if (std::max(l, h) > -45 && (high ? h - l : l - h) >= 4) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// Waits for a beat of the low register on the master: returns once its newest onset is less
// than 40 ms old (a DJ's press right on the beat).
bool waitBeat(Session& r, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<float> b = band(recent(r, false, 1.0), false);
        const std::vector<double> o = onsets(b, kRate, -40, 0.2);
        if (!o.empty() && double(b.size()) / kRate - o.back() < 0.04) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The crossfader from `from` to `to` (MIDI values) in `ms` by the MIDI sender.
void crossfade(Session& r, int from, int to, int ms)
{
    const int steps = std::abs(to - from) / 4 + 1;
    for (int i = 0; i <= steps; ++i) {
        const int v = from + (to - from) * i / steps;
        r.midi()->send(QStringLiteral("B0 08 %1").arg(v, 2, 16, QLatin1Char('0')).toStdString());
        r.midi()->send("wait " + std::to_string(ms / steps));
    }
    r.midi()->send("sync");
    r.midi()->waitLine("sent", ms + 10000);
}

// A centre section shown by its selector (bfx, bsampler, bax) where the selector puts it, then
// photographed as `shot`.
QImage showSection(Session& r, const char* selector, const char* panel, const QString& shot)
{
    click(r.places().centre(QLatin1String(selector)));
    r.places().movePanel(QLatin1String(panel), QStringLiteral("pancentral"));
    pause(500);
    return r.shot(shot);
}

// Keys to whatever has the focus now (an open drop-down list), without moving the focus.
void keysHere(const QStringList& keys)
{
    QStringList args{"key", "--delay", "80"};
    args << keys;
    xdo(args);
}

// Answers Yes to a "Warning " question of the program's, when one comes within `ms`, and waits
// until it has gone: while it is open, it holds the window beneath it and clicks there are lost.
void answerYes(qint64 pid, int ms)
{
    const QString box = waitWindow(pid, QStringLiteral("^Warning ?$"), ms);
    if (box.isEmpty()) return;
    key(box, QStringLiteral("alt+y"));
    waitWindowGone(pid, QStringLiteral("^Warning ?$"), 10000);
}

// The configuration dialog driven as a person would: JACK, routing mode 3 (master on the first
// pair, the cue on the second), MIDI controller 1 on our sender with our map, automix fades 4 s
// and 2 s, OK; or (jack false) ALSA, routing mode 1 on the first device, OK. An empty answer
// means it went through.
QString configure(qint64 pid, const QString& dialog, const std::function<void(const QString&)>& shot, bool jack = true)
{
    DialogPlaces d;
    const QRect g = settledGeometry(dialog);
    const auto at = [&](const QRect& local) { return local.translated(g.topLeft()).center(); };
    const auto press = [&](const QString& name) {
        const QRect local = d.rect(name);
        if (local.isEmpty()) return false;
        click(at(local));
        d.press(name);
        return true;
    };
    const auto choose = [&](const QString& combo, int index) {
        const QRect local = d.rect(combo);
        if (local.isEmpty()) return;
        click(at(local));
        QStringList keys{"Home"};
        for (int i = 0; i < index; ++i) keys << "Down";
        keys << "Return";
        keysHere(keys);
    };
    // The audio page shows its stored choices greyed until the device lists arrive from the
    // program's device worker: the driver's caption ("     JACK") turns bright then.
    const QRect caption = d.rect(QStringLiteral("Label67")).translated(g.topLeft());
    const QString look = Paths::build(QStringLiteral("artifacts/driver-caption.png"));
    bool listed = false;
    for (int i = 0; i < 100 && !listed && !caption.isEmpty(); ++i) {
        if (grab(Paths::helper("e2e_grab"), look, caption)) {
            const QImage shown(look);
            for (int y = 0; y < shown.height() && !listed; ++y)
                for (int x = 0; x < shown.width() && !listed; ++x)
                    listed = qGray(shown.pixel(x, y)) > 0xC0;
        }
        if (!listed) pause(100);
    }
    if (!listed) return QStringLiteral("the audio page still waited for its device lists 10 s after it opened");
    // the driver (a switch that asks first when it changes)
    if (!press(jack ? QStringLiteral("rdm1") : QStringLiteral("rdm2"))) return QStringLiteral("no driver switch in the dialog");
    answerYes(pid, 3000);
    // with no window manager, the dialog is not active again once the question has gone: a
    // click on its bare margin activates it, so that the next click counts
    click(QPoint(g.left() + 3, g.bottom() - 3));
    if (!press(jack ? QStringLiteral("rw3") : QStringLiteral("rw1"))) return QStringLiteral("no routing mode switch in the dialog");
    // each shown device row: the first device; the master on the first pair, the cue on the second
    for (const char* dev : {"dev1", "dev2", "dev3"}) choose(QLatin1String(dev), 0);
    choose(QStringLiteral("cha1"), 0);
    choose(QStringLiteral("cha2"), 1);
    choose(QStringLiteral("cha3"), 0);
    shot(QStringLiteral("01-configuration-audio"));
    if (!jack) {
        if (!press(QStringLiteral("JvHTButton2"))) return QStringLiteral("no OK button");
        if (!waitWindowGone(pid, QStringLiteral("^Configuration$"), 15000))
            return QStringLiteral("the dialog was still open 15 s after OK");
        return {};
    }
    // MIDI controller 1: our sender's port and our map, the first (only) entries of their lists
    click(at(d.tab(QStringLiteral("TabSheet3"))));
    d.press(QStringLiteral("TabSheet3"));
    for (const char* list : {"listview1", "ListView3"}) {
        const QRect row = d.row(QLatin1String(list), 0);
        if (row.isEmpty()) return QStringLiteral("no row in the MIDI list %1").arg(QLatin1String(list));
        // the row becomes current; the space bar ticks it
        click(at(row));
        keysHere({"space"});
    }
    shot(QStringLiteral("01-configuration-midi"));
    // automix: fade 4 s, launch 2 s
    click(at(d.tab(QStringLiteral("TabSheet6"))));
    d.press(QStringLiteral("TabSheet6"));
    for (const auto& [edit, value] : {std::pair{"auto1", "4"}, std::pair{"auto2", "2"}}) {
        const QRect e = d.rect(QLatin1String(edit));
        if (e.isEmpty()) return QStringLiteral("no field %1").arg(QLatin1String(edit));
        click(at(e));
        keysHere({"ctrl+a"});
        xdo({"type", "--delay", "60", QLatin1String(value)});
    }
    shot(QStringLiteral("01-configuration-automix"));
    if (!press(QStringLiteral("JvHTButton2"))) return QStringLiteral("no OK button");
    if (!waitWindowGone(pid, QStringLiteral("^Configuration$"), 15000))
        return QStringLiteral("the dialog was still open 15 s after OK");
    return {};
}

// The program's own message boxes ("Warning", one Accept button) that start-up shows, accepted
// as a person would, until none comes within `ms`. The kit's box has no form data: its one
// button sits centred on its button row, 112 to 137 pixels below its top.
int acceptNotices(Session& r, int ms)
{
    int accepted = 0;
    for (int i = 0; i < 5; ++i) {
        const QString box = waitWindow(r.program().pid(), QStringLiteral("^Warning ?$"), ms);
        if (box.isEmpty()) break;
        const QRect g = settledGeometry(box);
        r.shot(QStringLiteral("01-notice-%1").arg(i + 1));
        click(QPoint(g.center().x(), g.top() + 124));
        if (!waitWindowGone(r.program().pid(), QStringLiteral("^Warning ?$"), 5000)) break;
        ++accepted;
    }
    return accepted;
}

// The state the steps hand on.
struct SetState {
    std::unique_ptr<Session> run;
    bool started = false, configured = false, keyboardOn = false, added = false;
    bool deckA = false, deckB = false, mixed = false, recorded = false, automixed = false, closed = false;
    QImage empty;  // the window before anything was loaded
    QStringList loadedInOrder;  // tracks loaded onto a deck from the Groups or Explorer grid
    // capture frames at the set's marks
    std::map<std::string, int64_t> marks;
    QString recording;
    std::unique_ptr<LibraryPlaces> library;
    // when each step of the set began (the monotonic clock's ms) and its name
    std::vector<std::pair<double, std::string>> steps;
    // the runs of each part of the mix its judge needs clean periods for (drift, loop, kill,
    // echo): 1, or more when the part ran again because the machine gauge was late in it
    std::map<std::string, int> runs;
    std::map<std::string, double> retrySpent;  // seconds each part ran again
    std::vector<QString> takes;  // the recording of each take (the first's copied aside when there is a second)
    std::map<int, QImage> automixEntries;  // the window once automix's first walk loaded each deck's entry
};
SetState* state = nullptr;

// A part's marks: the first run's as they are, the k-th run's with " k" after them.
std::string runMark(const std::string& name, int run) { return run <= 1 ? name : name + " " + std::to_string(run); }
// the mark of run `run` made once the window showed what the press under `name` did, else the
// press's own
std::string shownMark(const std::string& name, int run)
{
    const std::string shown = runMark(name + " shown", run);
    return state->marks.count(shown) ? shown : runMark(name, run);
}

LibraryPlaces& libraryPlaces();

// The frame heard now, under `name`; also listed in artifacts/marks.txt with the monotonic
// clock's milliseconds, for a look afterwards beside the capture's xrun and stall logs.
void mark(const std::string& name)
{
    state->marks[name] = state->run->framesHeard();
    state->run->note(QStringLiteral("mark ") + QString::fromStdString(name));
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
    QFile f(state->run->artifacts() + QStringLiteral("/marks.txt"));
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QByteArray::fromStdString(name + " " + std::to_string(state->marks[name]) + " " +
                                          QString::number(ms.count(), 'f', 1).toStdString() + "\n"));
}

// REC pressed by the map's key F12 and the "Recording" dialog accepted with its first folder (the
// home folder) and name ("Recording"): state->recording names the file. The library's dialog
// is clicked at its places; the window's own plain dialog is driven by keys from its folder
// tree (Tab to the name, Tab to Accept, space). False when no dialog came. `run` above 1: a
// take made again (its marks with " run" after them).
bool startRecording(Session& r, int run = 1)
{
    const QString file = r.home() + QStringLiteral("/Recording.wav");
    mark(runMark("rec key", run));
    if (!key(r.window(), QStringLiteral("F12"))) return false;
    const QString dialog = waitWindow(r.program().pid(), QStringLiteral("^Recording$"), 10000);
    if (dialog.isEmpty()) {
        ADD_FAILURE() << "step 'REC': the \"Recording\" dialog did not open within 10 s";
        return false;
    }
    const QRect g = settledGeometry(dialog);
    r.shot(QStringLiteral("04-recording-dialog"));
    mark(runMark("rec accept", run));
    click(libraryPlaces().recordingControl(QStringLiteral("bffd1")).translated(g.topLeft()).center());
    answerYes(r.program().pid(), 2000);  // a file left by an earlier run is replaced
    mark(runMark("rec answered", run));
    if (!waitWindowGone(r.program().pid(), QStringLiteral("^Recording$"), 10000)) {
        ADD_FAILURE() << "step 'REC': the \"Recording\" dialog was still open 10 s after Accept";
        return false;
    }
    state->recording = file;
    return true;
}

// The library widgets' places, over as many entries as "Add from Dir" lists in Groups and in
// the automix playlist.
LibraryPlaces& libraryPlaces()
{
    if (!state->library) state->library = std::make_unique<LibraryPlaces>(30, 4);
    return *state->library;
}

using Panel = LibraryPlaces::Panel;

// "Add from Dir" in a library panel shown in the host `host` as a person does it: the bar's
// button, the folder chosen in the dialog's tree by keys, Accept; then the wait until the
// dialog has gone and the panel's grid has changed. Photographs `<step>-...`; *listed gets the
// grid's new look. An empty answer means it went through.
QString addFromDir(Session& r, Panel panel, const QString& host, const QString& folder, const QString& step,
                   QImage* listed)
{
    const QString name = QStringLiteral("step '%1 Add from Dir': ").arg(step);
    Places& p = r.places();
    const qint64 pid = r.program().pid();
    const QRect h = p.rect(host);
    if (h.isEmpty()) return name + QStringLiteral("the panel is not shown");
    LibraryPlaces& lib = libraryPlaces();
    const QRect button = lib.button(panel, h.size(), QStringLiteral("Add from Dir")).translated(h.topLeft());
    if (button.isEmpty()) return name + QStringLiteral("no such button in the panel");
    const QRect grid = lib.grid(panel, h.size()).translated(h.topLeft());
    const QImage before = r.shot(step + QStringLiteral("-before-add"));
    click(button.center());
    const QString dialog = waitWindow(pid, QStringLiteral("^Files From Directory$"), 15000);
    if (dialog.isEmpty()) return name + QStringLiteral("the folder dialog did not open within 15 s");
    const QRect g = settledGeometry(dialog);
    r.shot(step + QStringLiteral("-files-from-directory"));

    // The folder, chosen in the tree by keys as a person would: to the tree's first row, then
    // for each folder on the way the start of its name typed (the tree goes to the next row
    // that starts so) and the folder opened (Right). A person's pace between them lets the
    // typed letters count as one search and the opened folder list its children.
    const QRect tree = lib.filesDirControl(QStringLiteral("tffd")).translated(g.topLeft());
    if (tree.isEmpty()) return name + QStringLiteral("no folder tree in the dialog");
    click(QPoint(tree.center().x(), tree.bottom() - 10));
    if (!key(dialog, QStringLiteral("Home"))) return name + QStringLiteral("no key reached the dialog");
    pause(700);
    const QStringList way = QDir(folder).canonicalPath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < way.size(); ++i) {
        if (!typeText(dialog, way[i])) return name + QStringLiteral("typing into the dialog failed");
        pause(700);
        if (i + 1 < way.size()) {
            if (!key(dialog, QStringLiteral("Right"))) return name + QStringLiteral("no key reached the dialog");
            pause(700);
        }
    }
    r.shot(step + QStringLiteral("-folder-chosen"));
    const QRect accept = lib.filesDirControl(QStringLiteral("bffd1")).translated(g.topLeft());
    if (accept.isEmpty()) return name + QStringLiteral("no Accept button in the dialog");
    click(accept.center());
    // a run that went to its end closes the dialog
    const bool closed = waitWindowGone(pid, QStringLiteral("^Files From Directory$"), 120000);
    r.shot(step + QStringLiteral("-after-add"));
    if (!closed)
        return name + QStringLiteral("the dialog was still open 120 s after Accept (see %1-after-add.png)").arg(step);
    if (!r.waitChanged(before, grid, 0.05, 10000, listed)) return name + QStringLiteral("the panel's grid did not change");
    return {};
}

class E2eSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        state = new SetState;
        tracks();
    }
    static void TearDownTestSuite()
    {
        if (state->run) state->run->finish();
        // a clean run keeps its photographs, standard error and database, not the capture
        if (state->run && ::testing::UnitTest::GetInstance()->failed_test_count() == 0)
            for (const char* f : {"/capture.f32", "/capture.f32.xruns", "/capture.f32.late"})
                QFile::remove(state->run->artifacts() + QLatin1String(f));
        delete state;
        state = nullptr;
    }
    void SetUp() override
    {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        state->steps.emplace_back(ms, name);
        if (state->run) state->run->note(QStringLiteral("step ") + QString::fromStdString(name));
    }
    Session& run() { return *state->run; }
};

}  // namespace

// 1. The profile is prepared, the program starts, the configuration is chosen, the keyboard
// control is switched on.
TEST_F(E2eSet, Step1_StartConfigureAndSwitchKeyboardOn)
{
    state->run = std::make_unique<Session>(QStringLiteral("set"), true);
    Session& r = run();
    ASSERT_TRUE(writeFile(r.profile() + QStringLiteral("/devices/teclado.key"), keyboardMap()));
    ASSERT_TRUE(writeFile(r.profile() + QStringLiteral("/devices/E2E SENDER.xml"), midiDefinition()));
    ASSERT_TRUE(r.startJackClients()) << r.error().toStdString();
    ASSERT_TRUE(r.startProgram()) << r.error().toStdString();
    state->started = true;
    const QRect g = r.refreshGeometry();
    EXPECT_GE(g.width(), 1024) << "step 'start': window geometry " << g.width() << "x" << g.height();
    state->empty = r.shot(QStringLiteral("01-started"));
    ASSERT_FALSE(state->empty.isNull()) << "step 'start': the screenshot failed";

    // a shown Qt window is activated by a click, on a spot of the skin no control covers
    click(r.places().inertSpot());

    // no device stored: the output cannot start, the program says so, then asks
    acceptNotices(r, 5000);
    QString dialog = waitWindow(r.program().pid(), QStringLiteral("^Configuration$"), 15000);
    if (dialog.isEmpty()) {
        ADD_FAILURE() << "step 'first activation': the configuration dialog did not open within 15 s (no device "
                         "stored, the output could not start)";
        // the rest of the set runs: a person opens it with the CONFIG button
        click(r.places().centre(QStringLiteral("bconfig")));
        dialog = waitWindow(r.program().pid(), QStringLiteral("^Configuration$"), 15000);
    }
    ASSERT_FALSE(dialog.isEmpty()) << "step 'configuration': the dialog did not open within 15 s";
    r.shot(QStringLiteral("01-configuration"));
    const QString failed = configure(r.program().pid(), dialog, [&](const QString& name) { r.shot(name); });
    ASSERT_TRUE(failed.isEmpty()) << "step 'configuration': " << failed.toStdString();
    // the output now plays through JACK: the capture client hears the program's ports
    ASSERT_FALSE(r.capture()->waitLine("connected", 15000).empty())
        << "step 'configuration': the program's JACK ports did not appear within 15 s";
    ASSERT_TRUE(r.midi()->send("connected"));
    ASSERT_EQ(r.midi()->waitLine("connected", 15000), "connected")
        << "step 'configuration': nothing listens to the MIDI sender (the program did not take it as controller 1)";
    // the keyboard button: off at every start, lit once clicked; clicked once the dialog, which
    // opens at the first activation and holds the window, has closed
    const QImage beforeKeys = r.shot(QStringLiteral("01-keyboard-off"));
    click(r.places().centre(QStringLiteral("VsButton3")));
    QImage afterKeys;
    // the pointer leaves it, so the button shows its down cell rather than its hot one
    moveTo(r.places().inertSpot());
    state->keyboardOn = r.waitChanged(beforeKeys, QStringLiteral("VsButton3"), 0.05, 5000, &afterKeys);
    EXPECT_TRUE(state->keyboardOn) << "step 'keyboard button': its look did not change within 5 s";
    if (!afterKeys.isNull()) {
        afterKeys.save(r.artifacts() + QStringLiteral("/01-keyboard-on.png"));
        EXPECT_GT(r.places().cellMatch(afterKeys, QStringLiteral("VsButton3"), 1), 0.98)
            << "step 'keyboard button': it does not show the skin's lit cell";
        EXPECT_GT(r.places().cellMatch(beforeKeys, QStringLiteral("VsButton3"), 0), 0.98)
            << "step 'keyboard button': before the click it did not show the skin's normal cell";
    }

    // the three panels: those the stored layout hides are switched on by their side buttons,
    // and the window lays them out below one another
    Places& p = r.places();
    p.readPanels(r.shot(QStringLiteral("01-configured")));
    for (const auto& [panel, button] : {std::pair{"playlist", "bpplaylist"}, std::pair{"grupos", "bggrupos"},
                                        std::pair{"explorer", "bpexplorer"}}) {
        if (p.panelShown(QLatin1String(panel))) continue;
        const QImage before = r.shot(QStringLiteral("01-panel-") + QLatin1String(panel));
        click(p.centre(QLatin1String(button)));
        moveTo(p.inertSpot());
        QImage after;
        r.waitChanged(before, QLatin1String(button), 0.05, 5000, &after);
        p.readPanels(after);
        EXPECT_TRUE(p.panelShown(QLatin1String(panel))) << "step 'panels': the " << panel << " side button is not lit";
    }
    const QImage panels = r.shot(QStringLiteral("01-panels"));
    for (const char* panel : {"playlist", "grupos", "explorer"}) {
        EXPECT_FALSE(p.rect(QLatin1String(panel)).isEmpty()) << "the " << panel << " panel has no place";
        EXPECT_GT(p.nonUniform(panels, QLatin1String(panel)), 0.01) << "the " << panel << " panel is not shown";
    }
    state->configured = true;
}

// 2. "Add from Dir" in Groups: the 30 tracks of accepted types are listed, the m4a files not.
TEST_F(E2eSet, Step2_AddFromDirInGroups)
{
    E2E_NEEDS(state->started, "Step1 start");
    const TrackSet& t = tracks();
    ASSERT_EQ(t.accepted.size(), 30u);
    E2E_NEEDS(state->configured, "Step1 the three panels");
    Session& r = run();
    QImage after;
    const QString failed = addFromDir(r, Panel::groups, QStringLiteral("grupos"), t.groupsDir, QStringLiteral("02"), &after);
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/02-groups-listed.png"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // what was listed is read from the database after close (CheckDatabase)
    state->added = true;
}

// 3. An m4a dropped on deck A, a Groups row loaded on deck B by its LOAD button; both
// waveform areas fill.
TEST_F(E2eSet, Step3_LoadBothDecks)
{
    E2E_NEEDS(state->started, "Step1 start");
    Session& r = run();
    const Track& a = tracks().m4a.at(0);
    const QImage before = r.shot(QStringLiteral("03-before-drop"));
    // deck A's zone: x < 500 and y < 380 in the window; deck A's waveform lies in it
    const QPoint target = r.places().centre(QStringLiteral("display1grande"));
    const QPoint inWindow = target - r.places().window().topLeft();
    ASSERT_LT(inWindow.x(), 500);
    ASSERT_LT(inWindow.y(), 380);
    QString why;
    ASSERT_TRUE(r.dropFile(a.path, target, &why)) << why.toStdString();
    // the deck's artist and title show the file's name
    QImage after;
    const bool named = r.waitChanged(before, QStringLiteral("artist1"), 0.05, 20000, &after);
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/03-deck-a-loaded.png"));
    ASSERT_TRUE(named) << "step 'drop on deck A': deck A's artist label did not change within 20 s";
    EXPECT_GT(r.places().changed(before, after, QStringLiteral("title1")), 0.05) << "deck A's title label";
    state->deckA = true;
    // a file dropped from outside goes through the window's hidden grid, which is not the
    // Playlists grid: it joins CURRENT like a load from Groups
    state->loadedInOrder << a.path;

    const bool filled = r.waitChanged(before, QStringLiteral("display1grande"), 0.02, 30000, &after);
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/03-deck-a-waveform.png"));
    EXPECT_TRUE(filled) << "step 'drop on deck A': deck A's waveform area did not change within 30 s";
    EXPECT_GT(r.places().nonUniform(after, QStringLiteral("display1grande")), 0.02);
    // the overview below it fills once the scan has read the whole track
    EXPECT_TRUE(r.waitChanged(before, QStringLiteral("displaypeq1"), 0.02, 30000, &after))
        << "step 'scan of deck A': the overview did not change within 30 s";
    r.shot(QStringLiteral("03-deck-a-scanned"));
    E2E_NEEDS(state->added, "Step2 Add from Dir");

    // deck B: the first row of Groups (Artist 01, deck B's track; the grid lists by artist),
    // the grid scrolled to its top by the wheel, then deck B's LOAD
    const Track& b = tracks().accepted.at(0);
    const QRect host = r.places().rect(QStringLiteral("grupos"));
    LibraryPlaces& lib = libraryPlaces();
    const QRect grid = lib.grid(Panel::groups, host.size()).translated(host.topLeft());
    const QRect row = lib.row(Panel::groups, host.size(), 1).translated(host.topLeft());
    ASSERT_FALSE(row.isEmpty()) << "step 'load B': no first row in the Groups grid";
    moveTo(grid.center());
    xdo({"click", "--repeat", "40", "--delay", "20", "4"});
    click(row.center());
    const QImage beforeB = r.shot(QStringLiteral("03-groups-row"));
    click(r.places().centre(QStringLiteral("btnload2")));
    QImage loadedB;
    const bool namedB = r.waitChanged(beforeB, QStringLiteral("artist2"), 0.05, 20000, &loadedB);
    if (!loadedB.isNull()) loadedB.save(r.artifacts() + QStringLiteral("/03-deck-b-loaded.png"));
    ASSERT_TRUE(namedB) << "step 'load B': deck B's artist label did not change within 20 s";
    EXPECT_GT(r.places().changed(beforeB, loadedB, QStringLiteral("title2")), 0.05) << "deck B's title label";
    state->loadedInOrder << b.path;
    const bool filledB = r.waitChanged(beforeB, QStringLiteral("display2grande"), 0.02, 30000, &after);
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/03-deck-b-waveform.png"));
    EXPECT_TRUE(filledB) << "step 'load B': deck B's waveform area did not change within 30 s";
    EXPECT_GT(r.places().nonUniform(after, QStringLiteral("display2grande")), 0.02);
    EXPECT_TRUE(r.waitChanged(beforeB, QStringLiteral("displaypeq2"), 0.02, 30000, &after))
        << "step 'scan of deck B': the overview did not change within 30 s";
    const QImage both = r.shot(QStringLiteral("03-both-loaded"));
    for (const char* area : {"display1grande", "display2grande"})
        EXPECT_GT(r.places().nonUniform(both, QLatin1String(area)), 0.02) << area << " is uniform";
    state->deckB = filledB;
}

namespace {

// Waits until the master has been below `db` over its last half second.
bool waitQuiet(Session& r, double db, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<float> m = recent(r, false, 0.5);
        if (!m.empty() && levelDb(m, 0, int64_t(m.size())) < db) return true;
        pause(100);
    }
    return false;
}

// Deck A's jog wheel dragged by the pointer while the deck is paused, as a DJ finds a spot by
// hand: the deck plays under the turning wheel (the master is not silent during the drag) and
// stays paused where the wheel left it (its times and waveform have moved on). The mix's PLAY
// resumes it from there.
void jogDragOnPausedDeckA(Session& r)
{
    Places& p = r.places();
    const QString w = r.window();
    // A plays (key F5 of the map), then PAUSE
    ASSERT_TRUE(key(w, QStringLiteral("F5")));
    ASSERT_TRUE(waitBand(r, false, false, -40, 5000)) << "step 'jog': deck A not heard on the master within 5 s";
    pause(1000);
    click(p.centre(QStringLiteral("btnpause1")));
    ASSERT_TRUE(waitQuiet(r, -60, 5000)) << "step 'jog': the master not quiet within 5 s of deck A's PAUSE";
    moveTo(p.inertSpot());
    pause(300);
    const QImage before = r.shot(QStringLiteral("03-jog-before"));

    // pressed below the wheel's centre, turned clockwise up its left side to just short of the top
    const QRect wheel = p.rect(QStringLiteral("vrwheela"));
    ASSERT_FALSE(wheel.isEmpty()) << "step 'jog': no jog wheel vrwheela";
    const double radius = 0.35 * std::min(wheel.width(), wheel.height());
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return QPoint(int(std::lround(wheel.center().x() - radius * std::sin(a))),
                      int(std::lround(wheel.center().y() + radius * std::cos(a))));
    };
    moveTo(at(0));
    mark("jog start");
    xdo({"mousedown", "1"});
    for (int degrees = 5; degrees <= 170; degrees += 5) {
        xdo({"mousemove", QString::number(at(degrees).x()), QString::number(at(degrees).y())});
        pause(25);
    }
    mark("jog end");
    xdo({"mouseup", "1"});
    moveTo(p.inertSpot());

    // heard while the wheel turned
    const std::vector<float> all = r.captured(state->marks.at("jog start"));
    const int64_t frames = state->marks.at("jog end") - state->marks.at("jog start");
    ASSERT_GT(frames, 0) << "step 'jog': the capture heard nothing during the drag";
    const std::vector<float> master = mixOf(channelOf(all, 4, 0), channelOf(all, 4, 1));
    const double level = levelDb(master, 0, std::min<int64_t>(frames, int64_t(master.size())));
    std::printf("e2e jog drag on paused deck A: master %.1f dB over %.2f s\n", level, double(frames) / kRate);
    EXPECT_GT(level, -40) << "step 'jog': the master was silent while deck A's wheel turned";
    // paused again where the wheel left it: quiet, its times on the platter moved on. The
    // waveform alone is no witness: the groove repeats every beat, and the drag turns the deck
    // by about one (0.5 s at 120 BPM), which leaves all but the lead-in's edge as it was.
    EXPECT_TRUE(waitQuiet(r, -60, 5000)) << "step 'jog': deck A not paused again after the drag";
    const QRect meter = p.rect(QStringLiteral("vu1"));
    ASSERT_FALSE(meter.isEmpty()) << "step 'jog': no needle meter vu1";
    // the remaining and elapsed times: below the needle's pivot, above the peak lamp
    const QRect times(meter.x() + meter.width() * 12 / 89, meter.y() + meter.height() * 50 / 89,
                      meter.width() * 68 / 89, meter.height() * 23 / 89);
    QImage after;
    const bool moved = r.waitChanged(before, times, 0.02, 5000, &after);
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/03-jog-after.png"));
    EXPECT_TRUE(moved) << "step 'jog': deck A's times did not move on (see 03-jog-before.png, 03-jog-after.png)";
    // and its waveform was drawn again where it stands
    if (moved) {
        EXPECT_GT(Places::changed(before, after, p.rect(QStringLiteral("display1grande"))), 0.0)
            << "step 'jog': deck A's waveform did not move with its times (see 03-jog-after.png)";
    }
}

}  // namespace

// 3b. A paused deck scratched by the jog wheel under the pointer.
TEST_F(E2eSet, Step3b_JogDragOnAPausedDeck)
{
    E2E_NEEDS(state->deckA, "Step3 deck A loaded");
    E2E_NEEDS(state->configured, "Step1 configuration (JACK output)");
    jogDragOnPausedDeckA(run());
}

namespace {

// CPU time (user + system, clock ticks) of a /proc stat file and the thread's name
std::pair<QString, long long> cpuTicks(const QString& statFile)
{
    QFile f(statFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString line = QString::fromLatin1(f.readAll());
    const qsizetype open = line.indexOf(QLatin1Char('(')), close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
    // fields 14 and 15 (utime, stime) are the 12th and 13th after the name
    if (rest.size() < 13) return {};
    return {line.mid(open + 1, close - open - 1), rest.at(11).toLongLong() + rest.at(12).toLongLong()};
}

std::map<QString, std::pair<QString, long long>> threadTicks(pid_t pid)
{
    std::map<QString, std::pair<QString, long long>> all;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all[tid] = cpuTicks(task + QLatin1Char('/') + tid + QStringLiteral("/stat"));
    return all;
}

// The instructions each thread of a process runs in user space, counted by perf events where
// the kernel allows it (perf_event_paranoid, a virtual machine without counters).
class InstructionCounters {
public:
    explicit InstructionCounters(pid_t pid)
    {
        const QString task = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            perf_event_attr a{};
            a.type = PERF_TYPE_HARDWARE;
            a.size = sizeof a;
            a.config = PERF_COUNT_HW_INSTRUCTIONS;
            a.exclude_kernel = 1;
            a.exclude_hv = 1;
            const int fd = int(syscall(SYS_perf_event_open, &a, tid.toInt(), -1, -1, 0));
            if (fd < 0) {
                why_ = QStringLiteral("perf_event_open: %1").arg(QString::fromLocal8Bit(strerror(errno)));
                continue;
            }
            fds_[tid] = fd;
        }
        if (!fds_.empty()) why_.clear();
    }
    ~InstructionCounters()
    {
        for (const auto& [tid, fd] : fds_) close(fd);
    }
    std::map<QString, long long> read() const
    {
        std::map<QString, long long> out;
        for (const auto& [tid, fd] : fds_) {
            long long v = 0;
            if (::read(fd, &v, sizeof v) == ssize_t(sizeof v)) out[tid] = v;
        }
        return out;
    }
    const QString& why() const { return why_; }

private:
    std::map<QString, int> fds_;
    QString why_;
};

// The machine's load average, its CPUs' busy and steal time (clock ticks of /proc/stat).
struct MachineLoad {
    double load1 = 0;
    long long busy = 0, all = 0, steal = 0;
    int cpus = 0;
    static MachineLoad now()
    {
        MachineLoad m;
        m.cpus = int(sysconf(_SC_NPROCESSORS_ONLN));
        QFile avg(QStringLiteral("/proc/loadavg"));
        if (avg.open(QIODevice::ReadOnly)) m.load1 = avg.readAll().split(' ').value(0).toDouble();
        QFile stat(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> v =
                stat.readLine().simplified().split(' ');  // cpu user nice system idle iowait irq softirq steal
            for (int i = 1; i < v.size() && i <= 8; ++i) {
                const long long x = v[i].toLongLong();
                m.all += x;
                if (i != 4 && i != 5) m.busy += x;
                if (i == 8) m.steal = x;
            }
        }
        return m;
    }
    double busyPercent(const MachineLoad& before) const
    {
        return all > before.all ? 100.0 * double(busy - before.busy) / double(all - before.all) : 0;
    }
    double stealPercent(const MachineLoad& before) const
    {
        return all > before.all ? 100.0 * double(steal - before.steal) / double(all - before.all) : 0;
    }
};

// The program's CPU use from now to print(): as a whole and per thread (its name and id), with
// the instructions each thread ran where the kernel lets us count them (perf events), beside
// the machine's load and steal meanwhile.
class CpuMeasure {
public:
    explicit CpuMeasure(pid_t pid)
        : pid_(pid),
          startAll_(cpuTicks(QStringLiteral("/proc/%1/stat").arg(pid)).second),
          startThreads_(threadTicks(pid)),
          instructions_(pid),
          machine_(MachineLoad::now()),
          t0_(std::chrono::steady_clock::now())
    {}
    void print(const char* what) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
        const auto endAll = cpuTicks(QStringLiteral("/proc/%1/stat").arg(pid_)).second;
        const auto endThreads = threadTicks(pid_);
        const std::map<QString, long long> ran = instructions_.read();
        const MachineLoad after = MachineLoad::now();
        const double tick = double(sysconf(_SC_CLK_TCK));
        std::printf("e2e cpu %s: %.1f %% of one core over %.0f s (goal: 12 %% or less on a quiet machine)\n", what,
                    100.0 * double(endAll - startAll_) / tick / wall, wall);
        std::printf("e2e machine meanwhile: load %.2f, busy %.1f %% of its %d CPUs, steal %.2f %%\n", after.load1,
                    after.busyPercent(machine_), after.cpus, after.stealPercent(machine_));
        if (!instructions_.why().isEmpty())
            std::printf("e2e instructions per thread: not counted (%s)\n", qPrintable(instructions_.why()));
        std::vector<std::pair<double, QString>> rows;
        for (const auto& [tid, end] : endThreads) {
            const auto at = startThreads_.find(tid);
            const long long from = at == startThreads_.end() ? 0 : at->second.second;
            QString name = end.first + QLatin1Char('/') + tid;
            if (const auto n = ran.find(tid); n != ran.end())
                name += QStringLiteral(", %1 M instructions/s").arg(double(n->second) / 1e6 / wall, 0, 'f', 1);
            rows.emplace_back(100.0 * double(end.second - from) / tick / wall, name);
        }
        std::sort(rows.rbegin(), rows.rend());
        for (const auto& [share, name] : rows)
            if (share >= 0.05) std::printf("  %5.1f %%  %s\n", share, qPrintable(name));
    }

private:
    pid_t pid_;
    long long startAll_;
    std::map<QString, std::pair<QString, long long>> startThreads_;
    InstructionCounters instructions_;
    MachineLoad machine_;
    std::chrono::steady_clock::time_point t0_;
};

}  // namespace

// A measurement, not a check, run by hand (the set leaves it out; the mix prints the same
// figures over its 34 s of both decks): with OSTREL_E2E_CPU_SECONDS=N set, two long tracks
// are dropped on the decks, both play for N seconds in the waveform view, and the program's CPU
// use and stalls are printed as a whole and per thread. Skipped otherwise. With
// OSTREL_E2E_NO_STATS=1 as well, the program runs without its event timing, as a user runs it
// (no stalls are told apart then: run only Step1 and this).
TEST_F(E2eSet, CpuWhileBothDecksPlay)
{
    const int seconds = qEnvironmentVariableIntValue("OSTREL_E2E_CPU_SECONDS");
    if (seconds <= 0) GTEST_SKIP() << "set OSTREL_E2E_CPU_SECONDS to measure";
    E2E_NEEDS(state->configured && state->keyboardOn, "Step1 configuration and keyboard");
    Session& r = run();
    QString tracksOf[2];
    for (int d = 0; d < 2; ++d) {
        tracksOf[d] = r.artifacts() + QStringLiteral("/long%1.flac").arg(d + 1);
        const QString wav = r.artifacts() + QStringLiteral("/long.wav");
        ASSERT_TRUE(writeWav(wav, synthGroove(Groove{120.0 + 4 * d, d == 1, seconds + 60.0, uint32_t(300 + d)})) &&
                    encode(wav, tracksOf[d]));
        QFile::remove(wav);
        const char* area = d == 0 ? "display1grande" : "display2grande";
        const QImage before = r.shot(QStringLiteral("cpu-before-%1").arg(d + 1));
        QString why;
        ASSERT_TRUE(r.dropFile(tracksOf[d], r.places().centre(QLatin1String(area)), &why)) << why.toStdString();
        // the waveform of a groove like the one before may hardly change: the title does
        QImage loaded;
        ASSERT_TRUE(r.waitChanged(before, QStringLiteral("title%1").arg(d + 1), 0.05, 60000, &loaded))
            << "deck " << d + 1 << "'s title did not change within 60 s";
    }
    moveTo(r.places().inertSpot());
    ASSERT_TRUE(key(r.window(), QStringLiteral("F5")));
    ASSERT_TRUE(key(r.window(), QStringLiteral("F6")));
    pause(3000);
    r.shot(QStringLiteral("cpu-playing"));
    CpuMeasure cpu(r.program().pid());
    pause(seconds * 1000);
    cpu.print("while both decks play");
    r.shot(QStringLiteral("cpu-played"));
    ASSERT_TRUE(key(r.window(), QStringLiteral("F5")));
    ASSERT_TRUE(key(r.window(), QStringLiteral("F6")));
}

// ---- The judges of the mix and the machine gauge's rule (tests/support/periodjudge.h)

// How long the set may run parts of the mix again (OSTREL_JUDGE_RETRY_SECONDS), and one part
// of them: the drift, first and longest, leaves time for the others. Automix may walk its
// playlist three times more: its walks load and analyse tracks, and on an idle virtual machine
// the gauge is late in more of their seconds than in any other part's (15 and 19 of 46 clear in
// two walks, where a machine kept busy gave 33-40 in one). With the suite's other judges at their
// bounds, ./test.sh stays within its time on two cores.
double retryBound() { return periodjudge::retrySeconds(400); }
double partRetryBound(const std::string& part) { return part == "automix" ? 230 : 120; }

// Whether `part` may run again for about `seconds` within both bounds.
bool mayRunAgain(const std::string& part, double seconds)
{
    double all = 0;
    for (const auto& [name, spent] : state->retrySpent) all += spent;
    return all + seconds <= retryBound() &&
           state->retrySpent[part] + seconds <= std::min(partRetryBound(part), retryBound());
}

// Everything that is not clear by the rule, as the judges' skipped spans.
Spans notClear(const periodjudge::Evidence& e)
{
    Spans out;
    for (const periodjudge::Spans* v : {&e.lost, &e.gauge, &e.own})
        for (const periodjudge::Span& x : *v) out.push_back({x.from, x.to});
    return out;
}

// Windows of `len` frames every `hop` in [from, to).
std::vector<Span> windowsIn(int64_t from, int64_t to, int64_t len, int64_t hop)
{
    std::vector<Span> w;
    for (int64_t at = from; at + len <= to; at += hop) w.push_back({at, at + len});
    return w;
}

// The windows each judge of the mix reads in run `run` of its part, and how many must be clear.
struct PartWindows {
    std::vector<std::vector<Span>> groups;  // each group needs `needed` clear windows
    int needed = 0;
};

PartWindows partWindows(const std::string& part, int run, const std::vector<float>* highMaster = nullptr)
{
    const auto at = [&](const char* name) { return state->marks.at(runMark(name, run)); };
    PartWindows p;
    if (part == "loop") {
        // ten passes of the 4-beat loop from a second after it was set, each with the tail past
        // its end that must be clear for the pass to be measured
        const double bpm = tracks().m4a.at(0).groove.bpm;
        const int64_t len = int64_t(std::llround(4 * 60.0 / bpm * kRate)), from = at("loop start") + kRate;
        const int64_t tail = loopPassTail(len);
        p.groups.push_back(windowsIn(from, from + 10 * len + tail, len + tail, len));
        p.needed = 3;
    } else if (part == "kill") {
        // the spectrum's windows: 8192 frames, each half over the last, in each span. A span is
        // read over a second or more of the groove (12 windows: 1.2 s where they follow each
        // other): a few windows that fall between B's hits read its open mid band far under what
        // the whole span reads (a noisy run, judged on the 4 windows it once needed: -64 dB open
        // where every other run read -46 to -49)
        const auto shown = [&](const char* name) { return state->marks.at(shownMark(name, run)); };
        p.groups.push_back(windowsIn(shown("kill on") + kRate / 2, at("kill off") - kRate / 4, 8192, 4096));
        p.groups.push_back(windowsIn(shown("kill off") + kRate / 2, at("kill end") - kRate / 4, 8192, 4096));
        p.needed = 12;
    } else if (part == "echo") {
        // each of B's onsets with its tail, on and off
        for (const auto& [a, b, skip] :
             {std::tuple{"echo on", "echo off", kRate / 2}, std::tuple{"echo off", "echo end", kRate}}) {
            std::vector<Span> w;
            const int64_t from = state->marks.at(shownMark(a, run)) + skip, to = at(b);
            if (highMaster && to <= int64_t(highMaster->size())) {
                const std::vector<float> x(highMaster->begin() + from, highMaster->begin() + to);
                for (double t : onsets(x, kRate, -40, 0.2))
                    w.push_back({from + int64_t(t * kRate) - kRate / 20, from + int64_t(t * kRate) + kRate / 4});
            }
            p.groups.push_back(w);
        }
        p.needed = 3;
    } else if (part == "automix") {
        // the seconds of the walk; half of them clear tell the tracks apart
        p.groups.push_back(windowsIn(at("automix start"), at("automix end"), kRate, kRate));
        p.needed = int(p.groups.back().size()) / 2;
    } else if (part == "drift") {
        // half seconds of the 30 s both play; a third of them clear gives the drift its pairs
        const int64_t from = at("drift start");
        p.groups.push_back(windowsIn(from, from + 30 * kRate, kRate / 2, kRate / 2));
        p.needed = 20;
    }
    return p;
}

// The rule over a part's run: its tally, summed over the groups, and whether every group had
// enough clear windows.
std::pair<periodjudge::Tally, bool> partTally(Session& r, const periodjudge::Evidence& e, const PartWindows& p)
{
    periodjudge::Tally sum;
    bool enough = true;
    for (const std::vector<Span>& g : p.groups) {
        const periodjudge::Tally t = r.tallyOf(e, g);
        enough = enough && t.clear >= p.needed;
        sum.windows += t.windows;
        sum.clear += t.clear;
        sum.machine += t.machine;
        sum.lostOnTime += t.lostOnTime;
        sum.own += t.own;
        sum.programLate += t.programLate;
        sum.gaugeLate += t.gaugeLate;
    }
    return {sum, enough};
}

// A part's tally summed over all its runs, and the runs with enough clear windows.
std::pair<periodjudge::Tally, std::vector<int>> partReading(Session& r, const periodjudge::Evidence& e,
                                                            const std::string& part,
                                                            const std::vector<float>* highMaster = nullptr)
{
    const auto it = state->runs.find(part);
    const int runs = it == state->runs.end() ? 1 : it->second;
    periodjudge::Tally sum;
    sum.attempts = 0;
    std::vector<int> judged;
    for (int run = 1; run <= runs; ++run) {
        auto [t, enough] = partTally(r, e, partWindows(part, run, highMaster));
        t.attempts = 1;
        sum.add(t);
        if (enough) judged.push_back(run);
    }
    return {sum, judged};
}

// The master's high band of the capture so far, for the parts whose windows are onsets.
std::vector<float> masterHighBand(Session& r)
{
    const std::vector<float> all = r.captured();
    return band(mixOf(channelOf(all, 4, 0), channelOf(all, 4, 1)), true);
}

// A part of the mix just played (run 1): while the machine gauge was late in too many of its
// windows, and the set's bound allows, `again(k)` plays it again as run k (its marks with " k"),
// a run taken to last about `eachSeconds`. A run that fails on the way ends the part there.
void runAgainWhileLate(Session& r, const std::string& part, const std::function<void(int)>& again,
                       double eachSeconds = 40)
{
    state->runs[part] = 1;
    for (int run = 1;; ++run) {
        pause(300);  // the capture and the gauge write their logs every 10 and 100 ms
        const std::vector<float> high = masterHighBand(r);
        const auto [t, enough] = partTally(r, r.evidence(), partWindows(part, run, &high));
        std::printf("e2e %s, run %d: %s\n", part.c_str(), run, t.figures().c_str());
        // enough clear, or the program's own overruns: the judge has what it needs
        if (enough || t.own > 0) return;
        const auto began = std::chrono::steady_clock::now();
        if (!mayRunAgain(part, eachSeconds)) return;
        r.note(QStringLiteral("run again: ") + QString::fromStdString(part));
        again(run + 1);
        state->retrySpent[part] += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (::testing::Test::HasFatalFailure()) return;
        state->runs[part] = run + 1;
    }
}

// A judge's reading of its windows, summed over the runs of its part: a failure is added at
// once; a skip is kept for the end of the test, so that the other judges still run.
struct Readings {
    std::vector<std::string> skips;
    // whether the judge judges
    bool judge(const periodjudge::Tally& t, bool enough, const std::string& what)
    {
        std::printf("e2e judge %s: %s\n", what.c_str(), t.figures().c_str());
        // the program's own overruns fail; windows the capture lost are not judged
        if (t.own > 0) {
            ADD_FAILURE() << periodjudge::rule(t, 0, false, what).why;
            return false;
        }
        if (!enough) {
            skips.push_back(what + ": too few windows clear of the machine's late periods: " + t.figures());
            return false;
        }
        return true;
    }
    std::string text() const
    {
        std::string x;
        for (const std::string& s : skips) x += (x.empty() ? "" : "; ") + s;
        return x;
    }
};

// 4. The mix: A plays; B synchronised and started on the beat through the headphone cue; the
// crossfader from A to B by MIDI; a hot cue and a 4-beat loop on B; the kill and the echo on
// and off; pad 1 fires its sample.
TEST_F(E2eSet, Step4_Mix)
{
    E2E_NEEDS(state->deckA && state->deckB, "Step3 both decks loaded");
    E2E_NEEDS(state->configured, "Step1 configuration (JACK output)");
    Session& r = run();
    Places& p = r.places();
    const QString w = r.window();
    auto m = [&](const char* name) { mark(name); };
    // The recording of step 5 covers this mix: REC (key F12 of the map) opens the "Recording"
    // dialog, whose folder is the home folder at first; Accept starts it into Recording.wav there
    if (startRecording(r)) m("rec start");

    // the crossfader to deck A's side, then A plays (key F5 of the map)
    crossfade(r, 64, 0, 500);
    m("A play");
    ASSERT_TRUE(key(w, QStringLiteral("F5")));
    ASSERT_TRUE(waitBand(r, false, false, -40, 5000)) << "step 'play A': deck A not heard on the master within 5 s";
    pause(6000);

    // B: synchronised, cued in the headphones, started on A's beat
    click(p.centre(QStringLiteral("match2")));
    ASSERT_TRUE(key(w, QStringLiteral("F8")));
    ASSERT_TRUE(waitBeat(r, 5000)) << "step 'start B on the beat': no beat of A heard within 5 s";
    ASSERT_TRUE(key(w, QStringLiteral("F6")));
    m("B play");
    ASSERT_TRUE(waitBand(r, true, true, -40, 5000)) << "step 'play B': deck B not heard in the cue within 5 s";
    r.shot(QStringLiteral("04-both-playing"));
    // every thread the program started has a name of its own, by which per-thread figures and
    // sanitizer reports tell them apart (the thread sanitizer's own thread takes the program's)
    QStringList threads;
    const QStringList unnamed = unnamedThreads(r.program().pid(), &threads);
    std::printf("e2e threads while both decks play: %s\n", qPrintable(threads.join(QLatin1Char(' '))));
    if (!kTsan) {
        EXPECT_TRUE(unnamed.isEmpty()) << "step 'play B': threads without a name of their own: "
                                       << unnamed.join(QLatin1Char(' ')).toStdString();
    }
    {
        const CpuMeasure cpu(r.program().pid());
        pause(34000);
        cpu.print("while both decks play");
    }
    m("both end");
    // the drift is read over 30 s from two seconds after B started; while the machine gauge was
    // late in too much of it, both play on for another 30 s to read
    state->marks["drift start"] = state->marks.at("B play") + 2 * kRate;
    runAgainWhileLate(r, "drift", [&](int k) {
        mark(runMark("drift start", k));
        pause(31000);
    });

    // the crossfader from A to B by MIDI
    m("xfade start");
    crossfade(r, 0, 127, 4000);
    m("xfade end");
    pause(3000);

    // hot cue 1 on B set (key F9), then used (key F9 again) two seconds on
    ASSERT_TRUE(key(w, QStringLiteral("F9")));
    pause(2000);
    ASSERT_TRUE(key(w, QStringLiteral("F9")));
    m("hot cue");
    pause(2000);

    // a 4-beat loop on B for more than ten passes, then let go
    click(p.centre(QStringLiteral("l5")));
    m("loop start");
    pause(24000);
    m("loop end");
    // a second press on the length button sets the loop again from its start; the exit control
    // (reloop, lit while looping) leaves it
    click(p.centre(QStringLiteral("loop2reloop")));
    pause(2000);
    runAgainWhileLate(r, "loop", [&](int k) {
        click(p.centre(QStringLiteral("l5")));
        mark(runMark("loop start", k));
        pause(24000);
        mark(runMark("loop end", k));
        click(p.centre(QStringLiteral("loop2reloop")));
        pause(2000);
    });

    // A press whose sound is judged: marked as it is made, and again (" shown") once the window
    // shows what it did, from where the judge's span begins: a window that a busy machine keeps
    // from acting on the press at once moves the mark, not what the span holds.
    const auto pressShown = [&](const std::string& what, int run, const QString& control,
                                const std::function<bool()>& press) {
        const std::string name = runMark(what, run);
        const QImage before = r.shot(QStringLiteral("04-before-") + QString::fromStdString(name).replace(u' ', u'-'));
        mark(name);
        if (!press()) {
            ADD_FAILURE() << "step '" << name << "': the press was not sent";
            return;
        }
        QImage after;
        EXPECT_TRUE(r.waitChanged(before, control, 0.05, 8000, &after))
            << "step '" << name << "': " << control.toStdString() << " did not show the press within 8 s";
        mark(runMark(what + " shown", run));
    };
    // the kill of B's mid band on and off (key F11, lighting the mid kill of B)
    const auto killKey = [&] { return key(w, QStringLiteral("F11")); };
    const auto killRun = [&](int k) {
        pressShown("kill on", k, QStringLiteral("km2"), killKey);
        pause(4000);
        pressShown("kill off", k, QStringLiteral("km2"), killKey);
        pause(4000);
        mark(runMark("kill end", k));
    };
    killRun(1);
    runAgainWhileLate(r, "kill", killRun);

    // The wide window (the set's screen is wider than 1280) keeps the mixer in the centre and
    // shows the effects and sampler sections whole in the strip right of the decks: they are
    // used there, where the form places them, without narrowing the window
    ASSERT_EQ(p.window().width(), 1280) << "step 'effects': the window is not in the wide mode";
    const QImage strip = r.shot(QStringLiteral("04-effects"));
    for (const char* section : {"effects", "sampler"})
        EXPECT_GT(p.nonUniform(strip, QLatin1String(section)), 0.05) << "step 'effects': the " << section << " section is not shown";

    // the echo on B, from the effects section, a quarter of a beat long: the default beat's echo
    // falls on the next onset, where it cannot be told from the groove
    click(p.centre(QStringLiteral("t52")));
    const auto echoClick = [&] {
        click(p.centre(QStringLiteral("echo2")));
        return true;
    };
    const auto echoRun = [&](int k) {
        pressShown("echo on", k, QStringLiteral("echo2"), echoClick);
        pause(5000);
        pressShown("echo off", k, QStringLiteral("echo2"), echoClick);
        pause(5000);
        mark(runMark("echo end", k));
    };
    echoRun(1);
    runAgainWhileLate(r, "echo", echoRun);

    // pad 1 of B's sampler fires its default sample
    const QImage beforePad = r.shot(QStringLiteral("04-sampler"));
    m("pad");
    click(p.centre(QStringLiteral("vr1")));
    pause(300);
    EXPECT_GT(p.changed(beforePad, r.shot(QStringLiteral("04-pad-fired")), QStringLiteral("vr1")), 0.05)
        << "step 'pad 1': the pad did not light";
    pause(2700);

    // the automix step shows its section by its selector, which works in the 1024 wide window
    click(p.centre(QStringLiteral("maximizar")));
    const auto start = std::chrono::steady_clock::now();
    while (r.refreshGeometry().width() > 1024 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    }
    ASSERT_EQ(p.window().width(), 1024) << "step 'narrow window': the window not 1024 wide within 5 s";
    r.shot(QStringLiteral("04-narrow"));
    if (!state->recording.isEmpty()) {
        // REC again stops the recording
        ASSERT_TRUE(key(w, QStringLiteral("F12")));
        m("rec end");
        state->recorded = true;
        state->takes.push_back(state->recording);
    }
    state->mixed = true;
}

// One walk of automix through the playlist (run `run`, its marks with " run" after them):
// both decks stopped by their CUE, entries 1 and 2 loaded on A and B from the playlist, the
// automix section in the centre and its button pressed; then three changes, and a few seconds
// of the last entry.
void playAutomix(Session& r, int run)
{
    Places& p = r.places();
    LibraryPlaces& lib = libraryPlaces();
    const QRect host = p.rect(QStringLiteral("playlist"));
    ASSERT_FALSE(host.isEmpty()) << "step 'automix playlist': the Playlists panel is not shown";
    const QString step = run == 1 ? QStringLiteral("05") : QStringLiteral("05-run%1").arg(run);
    click(p.centre(QStringLiteral("btncue1")));
    click(p.centre(QStringLiteral("btncue2")));
    for (int deck : {1, 2}) {
        const QString label = QStringLiteral("artist%1").arg(deck);
        // a walk to the playlist's end loads its first entry on the deck that comes free: where
        // the deck shows the entry just as the first walk loaded it, it holds it. The entries'
        // labels differ in a digit ("Automix 2", "Automix 4"), a change of a few pixels of the
        // label, so a walk again takes any change as another entry and waits for one as small
        QImage& loaded = state->automixEntries[deck];
        const double differs = loaded.isNull() ? 0.05 : 0.002;
        if (!loaded.isNull() && p.changed(loaded, r.shot(step + QStringLiteral("-deck-%1").arg(deck)), label) < differs)
            continue;
        const QRect row = lib.row(Panel::playlists, host.size(), deck).translated(host.topLeft());
        ASSERT_FALSE(row.isEmpty()) << "step 'cue up the playlist': no row " << deck << " in the Playlists grid";
        click(row.center());
        const QImage before = r.shot(step + QStringLiteral("-entry-%1").arg(deck));
        click(p.centre(QStringLiteral("btnload%1").arg(deck)));
        QImage after;
        ASSERT_TRUE(r.waitChanged(before, label, differs, 20000, &after))
            << "step 'cue up the playlist': deck " << deck << "'s artist label did not change within 20 s";
        if (loaded.isNull()) loaded = after;
    }
    crossfade(r, 127, 64, 500);

    const QImage section = showSection(r, "bax", "pautomix", step + QStringLiteral("-automix-section"));
    mark(runMark("automix start", run));
    click(p.centre(QStringLiteral("auto_enable")));
    moveTo(p.inertSpot());
    QImage lit;
    EXPECT_TRUE(r.waitChanged(section, QStringLiteral("auto_enable"), 0.05, 5000, &lit))
        << "step 'automix on': its button did not change within 5 s";
    if (!lit.isNull()) {
        lit.save(r.artifacts() + QStringLiteral("/") + step + QStringLiteral("-automix-on.png"));
        EXPECT_GT(p.cellMatch(section, QStringLiteral("auto_enable"), 0), 0.98)
            << "step 'automix on': before the click its button did not show the skin's normal cell";
        EXPECT_GT(p.cellMatch(lit, QStringLiteral("auto_enable"), 1), 0.98)
            << "step 'automix on': its button does not show the skin's lit cell";
    }
    // entry 1 (low) on A, then 2 (high) on B, 3 (low) on A, 4 (high) on B
    ASSERT_TRUE(waitRegister(r, false, 10000)) << "step 'automix on': entry 1 (the low groove) not heard within 10 s";
    for (int change = 1; change <= 3; ++change) {
        ASSERT_TRUE(waitRegister(r, change % 2 == 1, 25000))
            << "step 'automix change " << change << "': entry " << change + 1 << " not leading within 25 s";
        if (change == 1) r.shot(step + QStringLiteral("-automix-running"));
    }
    // the last entry leads for a few seconds clear of late periods, well before its end
    pause(7000);
    mark(runMark("automix end", run));
    // automix shows the Playlists panel alone
    p.readPanels(r.shot(step + QStringLiteral("-automix-end")));
}

// 5. REC records step 4 through the "Recording" dialog; automix walks a playlist of four 15 s
// tracks with three changes: a playlist of its own ("New Playlist" in the Playlists tree's
// menu), filled by "Add from Dir"; its first two entries on the stopped decks, the crossfader
// in the middle, then the automix button of the automix section.
void recordAgainWhileLate(Session& r);

TEST_F(E2eSet, Step5_RecordAndAutomix)
{
    E2E_NEEDS(state->mixed, "Step4 mix");
    // the recording of the mix was made in step 4 (CheckRecording judges it)
    Session& r = run();
    Places& p = r.places();
    const qint64 pid = r.program().pid();
    LibraryPlaces& lib = libraryPlaces();
    const QRect host = p.rect(QStringLiteral("playlist"));
    ASSERT_FALSE(host.isEmpty()) << "step 'automix playlist': the Playlists panel is not shown";

    // "New Playlist" from the tree's menu (its first item), named in the input box
    const QRect tree = lib.tree(Panel::playlists, host.size()).translated(host.topLeft());
    ASSERT_FALSE(tree.isEmpty()) << "step 'New Playlist': no playlist tree";
    const QPoint menuAt(tree.center().x(), tree.bottom() - 40);
    const QImage beforeMenu = r.shot(QStringLiteral("05-before-menu"));
    click(menuAt, 3);
    // the menu is dark like the tree under it: its captions are what changes
    ASSERT_TRUE(r.waitChanged(beforeMenu, QRect(menuAt, QSize(80, 40)), 0.02, 5000, nullptr))
        << "step 'New Playlist': the tree's menu did not open within 5 s";
    r.shot(QStringLiteral("05-playlists-menu"));
    keysHere({"Down", "Return"});
    const QString box = waitWindow(pid, QStringLiteral("^New Playlist$"), 10000);
    ASSERT_FALSE(box.isEmpty()) << "step 'New Playlist': the input box did not open within 10 s";
    ASSERT_TRUE(typeText(box, QStringLiteral("Automix")));
    ASSERT_TRUE(key(box, QStringLiteral("Return")));
    ASSERT_TRUE(waitWindowGone(pid, QStringLiteral("^New Playlist$"), 10000))
        << "step 'New Playlist': the input box was still open 10 s after Return";

    // the new playlist is listed: "Add from Dir" fills it with the four
    QImage filled;
    const QString failed = addFromDir(r, Panel::playlists, QStringLiteral("playlist"), tracks().automixDir,
                                      QStringLiteral("05"), &filled);
    if (!filled.isNull()) filled.save(r.artifacts() + QStringLiteral("/05-playlist-filled.png"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    // automix from the playlist's first entry; while the machine gauge was late in too many of
    // its seconds, and the set's bound allows, it walks the playlist again
    playAutomix(r, 1);
    if (::testing::Test::HasFatalFailure()) return;
    state->automixed = true;
    runAgainWhileLate(
        r, "automix",
        [&](int k) {
            // off, as a DJ stops it: a press while it runs switches it off
            click(p.centre(QStringLiteral("auto_enable")));
            moveTo(p.inertSpot());
            pause(500);
            playAutomix(r, k);
        },
        75);
    // the recording of the mix made again while the machine was late in too much of it
    recordAgainWhileLate(r);
}

// 6. CONFIG opened and left while a deck plays; then the skin's close control; the question
// answered; exit code 0 and the JACK server still running.
TEST_F(E2eSet, Step6_CloseWhilePlaying)
{
    E2E_NEEDS(state->started, "Step1 start");
    Session& r = run();
    // CONFIG opened while the music plays and left with Escape, as a DJ looks something up in a
    // set: the window's stalls meanwhile are among the set's speed figures
    r.note(QStringLiteral("step config while playing"));
    click(r.places().centre(QStringLiteral("bconfig")));
    const QString dialog = waitWindow(r.program().pid(), QStringLiteral("^Configuration$"), 15000);
    EXPECT_FALSE(dialog.isEmpty()) << "step 'configuration while playing': the dialog did not open within 15 s";
    if (!dialog.isEmpty()) {
        r.shot(QStringLiteral("06-configuration-while-playing"));
        EXPECT_TRUE(key(dialog, QStringLiteral("Escape")));
        EXPECT_TRUE(waitWindowGone(r.program().pid(), QStringLiteral("^Configuration$"), 15000))
            << "step 'configuration while playing': Escape did not close the dialog within 15 s";
    }
    moveTo(r.places().inertSpot());
    r.shot(QStringLiteral("06-before-close"));
    click(r.places().centre(QStringLiteral("VsButton7")));
    // the question ("Warning ", Yes and No) answered Yes
    const QString box = waitWindow(r.program().pid(), QStringLiteral("^Warning ?$"), 10000);
    r.shot(QStringLiteral("06-close-question"));
    ASSERT_FALSE(box.isEmpty()) << "step 'close': no question within 10 s while a deck plays";
    ASSERT_TRUE(key(box, QStringLiteral("alt+y")));
    const int code = r.program().wait(30000);
    EXPECT_EQ(code, 0) << "step 'close': exit code (or -1: still running after 30 s / killed by signal "
                       << r.program().signalled() << ")";
    EXPECT_NE(r.capture(), nullptr);
    if (r.capture()) {
        EXPECT_TRUE(r.capture()->running()) << "the capture client (and with it the JACK server) went";
    }
    state->closed = code == 0;
}

// What the output carried, judged from the capture.
TEST_F(E2eSet, CheckOutput)
{
    E2E_NEEDS(state->mixed, "Step4 mix");
    Session& r = run();
    r.finish();
    const QString db = r.databaseCopy();
    const Track& a = tracks().m4a.at(0);
    const Track& b = tracks().accepted.at(0);
    for (const Track* t : {&a, &b}) {
        const std::optional<double> bpm = storedBpm(db, t->path);
        ASSERT_TRUE(bpm.has_value()) << "no BPM stored for " << t->path.toStdString();
        ASSERT_NEAR(*bpm, t->groove.bpm, 0.5) << "the scan did not find the true BPM of " << t->path.toStdString()
                                              << ": the drift check below would judge the wrong tempo";
    }
    const auto at = [&](const char* name) { return state->marks.at(name); };
    const std::vector<float> all = r.captured();
    const std::vector<float> master = mixOf(channelOf(all, 4, 0), channelOf(all, 4, 1));
    const std::vector<float> cue = mixOf(channelOf(all, 4, 2), channelOf(all, 4, 3));
    const std::vector<float> lowMaster = band(master, false), highMaster = band(master, true);

    // A, then both, then B on the master
    {
        const int64_t from = at("A play"), to = at("loop start");
        const std::vector<float> la(lowMaster.begin() + from, lowMaster.begin() + to);
        const std::vector<float> hb(highMaster.begin() + from, highMaster.begin() + to);
        // a register counts as present within 8 dB of the loudest second of either band: each
        // groove leaks into the other's band (measured here: A's bass about 10 dB under B's
        // kicks in B's band, B in A's band about 18 dB under A)
        double loudest = -200;
        std::string levels;
        for (int64_t at = 0; at + kRate <= int64_t(la.size()); at += kRate) {
            const double a = levelDb(la, at, at + kRate), b = levelDb(hb, at, at + kRate);
            loudest = std::max({loudest, a, b});
            levels += ' ';
            levels += std::to_string(int(std::lround(a)));
            levels += '/';
            levels += std::to_string(int(std::lround(b)));
        }
        EXPECT_EQ(presenceSequence(la, hb, kRate, loudest - 8, 2), "A AB B")
            << "what the master carried, second by second (low/high band dB:" << levels << ")";
    }
    // The judges below read only windows the capture saw on time while the machine gauge was on
    // time too; those lost while the gauge was on time, or holding the program's own overruns,
    // fail; too few clear windows in every run of a part: the test is skipped with the figures.
    const periodjudge::Evidence ev = r.evidence();
    const Spans skipped = notClear(ev);
    Readings readings;
    const auto read = [&](const char* part) { return partReading(r, ev, part, &highMaster); };

    // the kill lowers its band by at least 20 dB, read at the band's centre: the EQ's bands are
    // peaks 2.5 octaves wide that take their full depth at the centre only (measured here: the
    // mid kill's 25 dB reads as 23 to 25 between 900 and 1100 Hz; the treble kill's 20 dB as 10
    // over everything above 8 kHz, where B's hats lie). Each span from half a second after its
    // press, which the window may take a moment to act on. What B holds in that band lies in its
    // onsets, and the windows the machine left clear differ between the spans: both are read
    // over the same phases of B's bar (two beats, its snare on every other one, at A's tempo
    // once synchronised), a quarter of the bar at least.
    {
        const auto [t, judged] = read("kill");
        const double bar = 2 * 60.0 / tracks().m4a.at(0).groove.bpm * kRate;
        constexpr int kMinPhases = 4;
        std::vector<std::pair<int, PhasedBandLevels>> levels;
        std::string phases;
        for (int run : judged) {
            const auto span = [&](const char* a, const char* b) {
                return Span{at(shownMark(a, run).c_str()) + kRate / 2, at(runMark(b, run).c_str()) - kRate / 4};
            };
            PhasedBandLevels l = spectrumBandDbAtPhases(
                master, kRate, {span("kill on", "kill off"), span("kill off", "kill end")}, bar, 900, 1100, skipped);
            phases += (phases.empty() ? "" : ", ") + std::to_string(l.phases);
            if (l.phases >= kMinPhases) levels.emplace_back(run, std::move(l));
        }
        std::string what = "the kill of B's mid band";
        if (!judged.empty() && levels.empty())
            what += " (phases of B's bar clear in both spans: " + phases + " of 16, needed " +
                    std::to_string(kMinPhases) + ")";
        if (readings.judge(t, !levels.empty(), what))
            for (const auto& [run, l] : levels) {
                const double on = l.db[0], off = l.db[1];
                std::printf(
                    "e2e kill of B's mid band, run %d: %.1f dB (%.1f killed, %.1f open, over %d of 16 phases)\n", run,
                    off - on, on, off, l.phases);
                EXPECT_GE(off - on, 20) << "the kill of B's mid band, run " << run;
            }
    }
    // the echo adds energy after each onset: a quarter beat on (about 0.125 s), in the tail of
    // each of B's kicks; only onsets clear by the rule count
    {
        const auto [t, judged] = read("echo");
        if (readings.judge(t, !judged.empty(), "the echo's tail"))
            for (int run : judged) {
                const auto tail = [&](int64_t from, int64_t to) {
                    const std::vector<float> x(highMaster.begin() + from, highMaster.begin() + to);
                    std::vector<double> o = onsets(x, kRate, -40, 0.2);
                    std::erase_if(o, [&](double t) {
                        const int64_t at = from + int64_t(t * kRate);
                        return touches(skipped, at - kRate / 20, at + kRate / 4);
                    });
                    return std::pair{tailEnergy(x, kRate, o, 0.1, 0.2), o.size()};
                };
                const auto [on, nOn] =
                    tail(at(shownMark("echo on", run).c_str()) + kRate / 2, at(runMark("echo off", run).c_str()));
                const auto [off, nOff] =
                    tail(at(shownMark("echo off", run).c_str()) + kRate, at(runMark("echo end", run).c_str()));
                std::printf("e2e echo tail, run %d: %.2f on, %.2f off (onsets judged: %zu, %zu)\n", run, on, off, nOn,
                            nOff);
                EXPECT_GT(on, 1.2 * off) << "the echo's tail, run " << run;
            }
    }
    if (kSanitized) {
        if (!readings.skips.empty()) GTEST_SKIP() << readings.text();
        GTEST_SKIP() << "sanitizer build: the drift and loop interval checks are skipped";
    }

    // while both play: A on the master, B in the cue; the offset drifts by at most 5 ms over 30 s
    {
        const auto [t, judged] = read("drift");
        if (readings.judge(t, !judged.empty(), "the drift between A and B"))
            for (int run : judged) {
                const int64_t from = at(runMark("drift start", run).c_str()), to = from + 30 * kRate;
                auto clean = [&](std::vector<double> o) {
                    std::erase_if(o, [&](double t) {
                        return touches(skipped, int64_t(t * kRate) - 441, int64_t(t * kRate) + 441);
                    });
                    return o;
                };
                const std::vector<double> oa = clean(onsets(lowMaster, kRate, -40, 0.2));
                const std::vector<double> ob = clean(onsets(band(cue, true), kRate, -40, 0.2));
                // B started on A's beat by hand: each A onset is paired with B's nearest, up to a
                // little under half a beat away
                const double pairS = 0.45 * 60.0 / a.groove.bpm;
                const Drift d = onsetDrift(oa, ob, double(from) / kRate, double(to) / kRate, pairS);
                const auto inSpan = [&](const std::vector<double>& o) {
                    return std::count_if(o.begin(), o.end(),
                                         [&](double t) { return t * kRate >= from && t * kRate < to; });
                };
                // an A beat clear by the rule whose partner could lie in a span the rule took out
                // (B's beat falls a few milliseconds off A's) is not held against the program
                const auto partnerTaken = std::count_if(d.unpaired.begin(), d.unpaired.end(), [&](double t) {
                    return touches(skipped, int64_t((t - pairS) * kRate), int64_t((t + pairS) * kRate) + 1);
                });
                // of the onsets clear by the rule, most beats of the one with fewer find their partner
                const auto na = inSpan(oa) - partnerTaken, nb = inSpan(ob);
                EXPECT_GE(d.pairs, std::max<double>(10, 0.8 * double(std::min(na, nb))))
                    << "beats of A and B paired while both played, run " << run << " (clear onsets in the span: A "
                    << na << " with " << partnerTaken << " more whose partner's place the rule took out, B " << nb
                    << ")";
                EXPECT_LE(std::fabs(d.driftMs), 5.0) << "A-B onset offset " << d.offsetMs << " ms, drift " << d.driftMs
                                                     << " ms, spread " << d.spreadMs << " ms, run " << run;
            }
    }
    // ten passes of B's 4-beat loop, equal to within 2 frames; only passes clear by the rule
    {
        const auto [t, judged] = read("loop");
        if (readings.judge(t, !judged.empty(), "the loop's passes")) {
            std::vector<int64_t> all;
            for (int run : judged) {
                const int64_t from = at(runMark("loop start", run).c_str()) + kRate;
                const int64_t len = int64_t(std::llround(4 * 60.0 / a.groove.bpm * kRate));  // B follows A's tempo
                const std::optional<std::vector<int64_t>> l = loopPassLengths(master, from, len, 10, skipped);
                EXPECT_TRUE(l.has_value()) << "the loop's passes were not found, run " << run;
                if (!l) continue;
                std::printf("e2e loop passes judged, run %d: %zu of 10\n", run, l->size());
                all.insert(all.end(), l->begin(), l->end());
            }
            // a pass is measured only when it and its tail are clear by the rule: fewer than
            // three such passes is too little to judge, and the machine's doing
            if (all.size() < 3) {
                readings.skips.push_back("the loop's passes: " + std::to_string(all.size()) +
                                         " measured clear of the machine's late periods (needed 3): " + t.figures());
            } else {
                const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
                EXPECT_LE(*hi - *lo, 2) << "loop pass lengths " << *lo << " to " << *hi;
            }
        }
    }
    if (!readings.skips.empty()) GTEST_SKIP() << readings.text();
}

// A take of the recording against what the master carried: every 1 s window, aligned on its
// own. The take began between the click on Accept and the dialog's answer, and ended at the
// second REC; the lag between the two only shrinks, by a period for each cycle the capture
// missed (an xrun). The dialog may take seconds to answer, longer than the grooves take to
// repeat, where the stop key is marked within a fraction of a second: the windows are aligned
// from the take's end back, and no lag below the end's is searched. Only windows the capture
// saw on time while the machine gauge was on time are compared; the half second after a press
// of PLAY is not (a starting deck fades into the master over 128 frames, the recording takes
// the deck before that fade).
struct TakeReading {
    bool read = false;
    std::string why;  // when not read
    periodjudge::Tally tally;
    std::vector<WindowMatch> windows;
    int64_t from = 0, samples = 0, accepted = 0, answered = 0;
    LagRange lags;
};

TakeReading readTake(Session& r, int run, const periodjudge::Evidence& ev)
{
    TakeReading t;
    const testsupport::Wav wav = testsupport::readWav(state->takes.at(size_t(run - 1)));
    if (wav.rate != kRate || wav.channels != 2 || wav.bits != 16) {
        t.why = "take " + std::to_string(run) + " is not 16-bit stereo at " + std::to_string(kRate) + " Hz (" +
                std::to_string(wav.bits) + "-bit, " + std::to_string(wav.channels) + " channels, " +
                std::to_string(wav.rate) + " Hz)";
        return t;
    }
    std::vector<float> rec(wav.samples.size() / 2);
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = (wav.samples[2 * i] + wav.samples[2 * i + 1]) / 65536.0f;
    t.samples = int64_t(rec.size());
    const auto mark = [&](const char* name, const char* otherwise) {
        const std::string a = runMark(name, run), b = runMark(otherwise, run);
        return state->marks.count(a) ? state->marks.at(a) : state->marks.at(b);
    };
    t.accepted = mark("rec accept", "rec start");
    t.answered = mark("rec answered", "rec start");
    const int64_t ended = state->marks.at(runMark("rec end", run));
    // the master from a little before the take
    t.from = std::max<int64_t>(0, t.accepted - kRate);
    const std::vector<float> all = r.captured(t.from);
    const std::vector<float> master = mixOf(channelOf(all, 4, 0), channelOf(all, 4, 1));
    Spans skip;
    for (const Span& x : notClear(ev)) skip.push_back({x.from - t.from, x.to - t.from});
    for (const char* play : {"A play", "B play"})
        if (const auto it = state->marks.find(play);
            it != state->marks.end() && it->second > t.accepted && it->second < ended)
            skip.push_back({it->second - t.from, it->second - t.from + kRate / 2});
    // the lag at the stop key's mark, which the take's end follows or precedes by the moments
    // the program and the test took to act on the key
    const int64_t atEnd = ended - t.from - t.samples;
    t.lags.start = atEnd;
    t.lags.fromEnd = true;
    t.lags.lo = atEnd - kRate / 2;
    t.lags.hi = std::max(t.answered - t.from, atEnd) + kRate / 2;
    t.windows = windowCorrelation(rec, master, kRate, 1.0, t.lags, skip);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const WindowMatch& w : t.windows) {
        // the window's stretch of the capture
        const int64_t at = t.from + int64_t(std::llround(w.atS * kRate)) + w.lag;
        lo = std::min(lo, at);
        hi = std::max(hi, at + kRate);
        const periodjudge::Seen seen = periodjudge::see(at, at + kRate, ev);
        // a silent window or a fade is no window of the rule
        if (w.skipped) {
            if (seen != periodjudge::Seen::clear) t.tally.count(seen);
            continue;
        }
        t.tally.count(periodjudge::Seen::clear);
    }
    if (!t.windows.empty()) {
        const periodjudge::Tally reach = r.tallyOf(ev, {{lo, hi}});
        t.tally.programLate = reach.programLate;
        t.tally.gaugeLate = reach.gaugeLate;
    }
    t.read = true;
    return t;
}

constexpr int kTakeWindows = 10;  // clear windows a take needs to be judged

// After the set's recording: while too few of its windows were clear of the machine's late
// periods, and the set's bound allows, another take of 25 s (the first one is kept aside).
void recordAgainWhileLate(Session& r)
{
    if (state->takes.empty()) return;
    for (int run = 1;; ++run) {
        const TakeReading t = readTake(r, run, r.evidence());
        std::printf("e2e recording, take %d: %s\n", run, t.tally.figures().c_str());
        if (!t.read || t.tally.clear >= kTakeWindows || t.tally.own > 0) return;
        if (!mayRunAgain("recording", 45)) return;
        const auto began = std::chrono::steady_clock::now();
        r.note(QStringLiteral("run again: recording"));
        // the take so far is kept aside: the next one takes its name
        const QString aside = r.artifacts() + QStringLiteral("/recording-take%1.wav").arg(run);
        QFile::remove(aside);
        if (!QFile::copy(state->takes.back(), aside)) return;
        state->takes.back() = aside;
        if (!startRecording(r, run + 1)) return;
        pause(25000);
        if (!key(r.window(), QStringLiteral("F12"))) return;
        mark(runMark("rec end", run + 1));
        state->takes.push_back(state->recording);
        state->retrySpent["recording"] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
}

// The recorded WAV against what the master carried: each take's windows at a correlation of
// 0.99 or more, read by the machine gauge's rule.
TEST_F(E2eSet, CheckRecording)
{
    E2E_NEEDS(state->recorded, "Step5 recording");
    Session& r = run();
    r.finish();
    for (const QString& take : state->takes) {
        const testsupport::Wav wav = testsupport::readWav(take);
        ASSERT_EQ(wav.rate, kRate) << take.toStdString();
        ASSERT_EQ(wav.channels, 2) << take.toStdString();
        ASSERT_EQ(wav.bits, 16) << take.toStdString();
    }
    // under the thread sanitizer the program runs several times slower and its JACK client
    // stalls for whole seconds: the window-by-window match is a timing check there
    if (kTsan) GTEST_SKIP() << "thread sanitizer build: the recording's window-by-window match is skipped";
    const periodjudge::Evidence ev = r.evidence();
    periodjudge::Tally all;
    all.attempts = 0;
    std::vector<std::pair<int, TakeReading>> judged;
    for (int run = 1; run <= int(state->takes.size()); ++run) {
        TakeReading t = readTake(r, run, ev);
        ASSERT_TRUE(t.read) << t.why;
        t.tally.attempts = 1;
        all.add(t.tally);
        if (t.tally.clear >= kTakeWindows) judged.emplace_back(run, std::move(t));
    }
    Readings readings;
    if (!readings.judge(all, !judged.empty(), "the recording's windows")) {
        if (!readings.skips.empty()) GTEST_SKIP() << readings.text();
        return;
    }
    for (const auto& [run, t] : judged) {
        int count = 0, below = 0, skipped = 0;
        for (const WindowMatch& w : t.windows) {
            if (w.skipped) {
                ++skipped;
                continue;
            }
            ++count;
            below += w.corr < 0.99 || w.jumped;
            EXPECT_GE(w.corr, 0.99) << "take " << run << " at " << w.atS << " s (lag " << w.lag << " frames)";
            EXPECT_FALSE(w.jumped) << "take " << run << " at " << w.atS << " s matches the master only at lag " << w.lag
                                   << ", away from the lag of the window before";
        }
        std::printf(
            "e2e recording, take %d: %.2f s, begun between capture seconds %.2f and %.2f; lags searched %.2f to "
            "%.2f s\n",
            run, double(t.samples) / kRate, double(t.accepted) / kRate, double(t.answered) / kRate,
            double(t.lags.lo) / kRate, double(t.lags.hi) / kRate);
        std::printf(
            "e2e recording windows judged, take %d: %d, below 0.99: %d (skipped: silent, a fade or not clear by "
            "the rule: %d)\n",
            run, count, below, skipped);
        // a take that falls out of line is kept beside the capture, with its windows' matches
        // (lags in frames of the capture from `from`)
        if (below > 0) {
            QFile::copy(state->takes.at(size_t(run - 1)), r.artifacts() + QStringLiteral("/recording-%1.wav").arg(run));
            QFile f(r.artifacts() + QStringLiteral("/recording-windows-%1.txt").arg(run));
            if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
                f.write(QByteArray("# capture frame of lag 0: ") + QByteArray::number(qint64(t.from)) +
                        "\n# s lag corr\n");
                for (const WindowMatch& w : t.windows)
                    f.write(QStringLiteral("%1 %2 %3%4%5\n")
                                .arg(w.atS)
                                .arg(w.lag)
                                .arg(w.corr, 0, 'f', 4)
                                .arg(w.skipped ? QStringLiteral(" skipped") : QString())
                                .arg(w.jumped ? QStringLiteral(" jumped") : QString())
                                .toUtf8());
            }
        }
    }
}

// Automix through a playlist of four 15 s tracks: three changes, each track told by its
// register and tempo, and no silence longer than the fade (4 s).
TEST_F(E2eSet, CheckAutomix)
{
    E2E_NEEDS(state->automixed, "Step5 automix");
    if (kSanitized) GTEST_SKIP() << "sanitizer build: the change and gap checks are skipped";
    Session& r = run();
    // the seconds are read by the machine gauge's rule: only those the capture saw on time while
    // the gauge was on time are judged; on a machine so loaded that most seconds were late,
    // there is too little left to tell the tracks apart. The first walk with half its seconds
    // clear is judged; the program's own overruns in any walk fail.
    const periodjudge::Evidence ev = r.evidence();
    const auto [tally, judgedRuns] = partReading(r, ev, "automix");
    const int judged = judgedRuns.empty() ? 0 : judgedRuns.front();
    Readings readings;
    if (!readings.judge(tally, judged > 0, "the automix's seconds")) {
        if (!readings.skips.empty()) GTEST_SKIP() << readings.text();
        return;
    }
    std::printf("e2e automix judged on walk %d of %d\n", judged, state->runs["automix"]);
    const int64_t from = state->marks.at(runMark("automix start", judged)),
                  to = state->marks.at(runMark("automix end", judged));
    const std::vector<float> all = r.captured(from);
    std::vector<float> master = mixOf(channelOf(all, 4, 0), channelOf(all, 4, 1));
    master.resize(size_t(std::min<int64_t>(int64_t(master.size()), to - from)));
    Spans xruns;
    for (const Span& x : notClear(ev)) xruns.push_back({x.from - from, x.to - from});
    const double gap = longestSilenceS(master, kRate, 0, int64_t(master.size()), -60, xruns);
    EXPECT_LE(gap, 4.0) << "the longest silence while automix walked the playlist";
    // the entries low, high, low, high; each pair of one register told apart by its tempo
    // (a deck's speed may stand off zero after the mix: the ratio between two entries of one
    // deck holds all the same)
    const std::vector<Stretch> st = leadingStretches(band(master, false), band(master, true), kRate, 6, -45, 1, xruns);
    std::string bands, seen;
    for (const Stretch& x : st) {
        bands += x.band;
        seen += ' ';
        seen += x.band;
        seen += '@';
        seen += std::to_string(int(x.fromS));
        seen += "s/";
        seen += std::to_string(int(std::lround(x.bpm)));
    }
    std::printf("e2e automix stretches (band@start/bpm, A low, B high):%s; longest silence %.2f s\n", seen.c_str(), gap);
    ASSERT_GE(bands.size(), 4u) << "three changes while automix walked the playlist:" << seen;
    EXPECT_EQ(bands.substr(0, 4), "ABAB") << seen;
    const std::vector<Track>& t = tracks().automix;
    for (size_t i : {size_t(0), size_t(1)}) {
        ASSERT_GT(st[i].bpm, 0) << seen;
        EXPECT_NEAR(st[i + 2].bpm / st[i].bpm, t[i + 2].groove.bpm / t[i].groove.bpm, 0.02)
            << "entries " << i + 1 << " and " << i + 3 << " by their tempo:" << seen;
    }
}

// The database after the program ended.
TEST_F(E2eSet, CheckDatabase)
{
    E2E_NEEDS(state->started, "Step1 start");
    Session& r = run();
    r.finish();
    const QString db = r.databaseCopy();
    ASSERT_TRUE(QFileInfo::exists(db)) << "no database in the profile";
    EXPECT_EQ(integrityCheck(db), QStringLiteral("ok"));
    const QStringList current = currentPlaylist(db);
    QStringList expected = state->loadedInOrder;
    std::reverse(expected.begin(), expected.end());  // each load goes in at position 1
    EXPECT_EQ(current, expected) << "the CURRENT playlist (the first playlist) after the loads, by position";
    for (const QString& file : state->loadedInOrder) EXPECT_TRUE(storedBpm(db, file).has_value()) << file.toStdString();
    // "Add from Dir" listed the 30 of the accepted types with the artist and title of their
    // names, and none of the m4a files
    if (state->added) {
        QStringList expectedGroups;
        // the name split at its first "-", the blanks around it kept
        for (const Track& t : tracks().accepted)
            expectedGroups << t.artist + QStringLiteral(" | ") + t.title + QLatin1Char('|') + t.path;
        expectedGroups.sort();
        QStringList groups = groupEntries(db);
        groups.sort();
        EXPECT_EQ(groups.join(QLatin1Char('\n')).toStdString(), expectedGroups.join(QLatin1Char('\n')).toStdString())
            << "the Groups entries (artist|title|file) after \"Add from Dir\"";
    }
}

// The program's standard error holds no sanitizer report, assertion or thread warning.
TEST_F(E2eSet, CheckStderr)
{
    E2E_NEEDS(state->started, "Step1 start");
    Session& r = run();
    r.finish();
    const auto faults = stderrFaults(r.stderrText().toStdString(), !kTsan);
    for (const std::string& f : faults) ADD_FAILURE() << "standard error: " << f;
    EXPECT_TRUE(faults.empty()) << "see " << (r.artifacts() + QStringLiteral("/program.stderr")).toStdString();
}

// The program's own figures against a bare JACK client's in the same run; printed, not judged.
TEST_F(E2eSet, Speed)
{
    E2E_NEEDS(state->started, "Step1 start");
    Session& r = run();
    r.finish();
    // the program's line at exit (main.cpp):
    //   ostrelkorvanta stats: ui stall ms (max): S, cpu % of one core: C, jack late callbacks: L (xruns: X,
    //   late starts: T)
    const QRegularExpressionMatch ours =
        QRegularExpression(QStringLiteral(R"(^ostrelkorvanta stats: ui stall ms \(max\): (\d+\.\d|-), cpu % of one )"
                                          R"(core: (\d+\.\d|-), jack late callbacks: (\d+) \(xruns: (\d+), late )"
                                          R"(starts: (\d+)\)$)"),
                           QRegularExpression::MultilineOption)
            .match(r.stderrText());
    const QString stall = ours.hasMatch() ? ours.captured(1) : QStringLiteral("-");
    const QString cpu = ours.hasMatch() ? ours.captured(2) : QStringLiteral("-");
    const QString late = ours.hasMatch() ? ours.captured(3) : QStringLiteral("-");
    // the bare peer counted alike: its xruns and its callbacks that began late
    QString bare = QStringLiteral("-");
    if (r.bare()) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(late: (\d+), xruns: (\d+))"))
                                              .match(QString::fromStdString(r.bare()->output()));
        if (m.hasMatch()) bare = QString::number(m.captured(1).toULongLong() + m.captured(2).toULongLong());
    }
    if (!ours.hasMatch() && state->closed)
        ADD_FAILURE() << "the program closed cleanly, but its standard error holds no \"ostrelkorvanta stats:\" line";
    else if (!ours.hasMatch())
        std::printf("e2e: the program did not close by itself, so it printed no figures\n");
    std::printf("e2e ui stall ms (max): %s, late periods: %s (bare peer: %s)\n", qPrintable(stall), qPrintable(late),
                qPrintable(bare));
    std::printf("e2e cpu %% of one core (from the first activation): %s\n", qPrintable(cpu));
    // where a moment of the program's clock (ms) fell in the set: the step that ran and what the
    // test did last before it
    const auto placeOf = [&](double at) {
        std::string step = "before the set";
        for (const auto& [ms, name] : state->steps)
            if (ms <= at) step = name;
        double since = 0;
        const QString doing = r.noteAt(at, &since);
        char text[512];
        std::snprintf(text, sizeof text, "in %s, %.1f s after \"%s\"", step.c_str(), since / 1000,
                      qPrintable(doing.isEmpty() ? QStringLiteral("the start") : doing));
        return std::string(text);
    };
    // the program's longest stalls (main.cpp's second line):
    //   ostrelkorvanta stalls: A ms from T, B ms from U, ...
    // each with the step of the set that ran when it began and what the test did last before it
    const QRegularExpressionMatch listed =
        QRegularExpression(QStringLiteral(R"(^ostrelkorvanta stalls: (.*)$)"), QRegularExpression::MultilineOption)
            .match(r.stderrText());
    if (listed.hasMatch()) {
        auto stalls = QRegularExpression(QStringLiteral(R"((\d+\.\d) ms from (\d+\.\d))")).globalMatch(listed.captured(1));
        for (int n = 1; stalls.hasNext(); ++n) {
            const QRegularExpressionMatch s = stalls.next();
            std::printf("e2e stall %d: %s ms %s\n", n, qPrintable(s.captured(1)),
                        placeOf(s.captured(2).toDouble()).c_str());
        }
    }
    // the sound layer's own late periods, each with the step and what the test did last before
    // it, so that an overrun a judge failed on can be placed in the set
    for (const Session::OwnLate& o : r.ownLatePeriods())
        std::printf("e2e own late period: %.1f ms (%s, cpus %d/%d, seen on %llx) %s\n", o.toMs - o.fromMs,
                    o.wait ? "a wait to render" : "an overrun", o.cpuFrom, o.cpuTo,
                    static_cast<unsigned long long>(o.ranOn), placeOf(o.fromMs).c_str());
    // Each stall of the UI thread of 50 ms or more as the program printed it (the thread's CPU
    // time, its wait in a run queue, the host's steal, the CPUs it ran on, what it dispatched),
    // with where it fell in the set and the milliseconds of it the machine gauge was late:
    // figures for a reader, not judged. A stall's CPU time and the time the thread waited for the
    // X server move with the machine's load, beyond what the gauge sees: what was the program's
    // own cannot be told from them soundly (docs/design.md, the UI stalls).
    //   ostrelkorvanta stall: L ms from F, ui cpu C ms, run-queue wait W ms, steal S ms, cpus A/B, in: EVENTS
    {
        const MachineGauge::Log gauge = r.gauge().read();
        auto each = QRegularExpression(QStringLiteral(R"(^ostrelkorvanta stall: ([\d.]+) ms from ([\d.]+), (.*)$)"),
                                       QRegularExpression::MultilineOption)
                        .globalMatch(r.stderrText());
        while (each.hasNext()) {
            const QRegularExpressionMatch m = each.next();
            const double late = m.captured(1).toDouble(), from = m.captured(2).toDouble();
            std::printf("e2e ui stall %.1f ms %s, the gauge late %.1f ms of it: %s\n", late, placeOf(from).c_str(),
                        gauge.lateMs(from, from + late), qPrintable(m.captured(3)));
        }
    }
    std::printf("e2e goals (printed, not asserted): ui stall <= 50 ms, late periods <= the bare peer's\n");
}

// ALSA on the file PCM: one track dropped on deck A, played 6 s by wall clock, closed.
TEST(E2eAlsa, DeckToneOnTheFilePcmAndCleanExit)
{
    Session r(QStringLiteral("alsa"), false);
    ASSERT_TRUE(r.startProgram()) << r.error().toStdString();
    click(r.places().inertSpot());
    acceptNotices(r, 5000);
    QString dialog = waitWindow(r.program().pid(), QStringLiteral("^Configuration$"), 10000);
    if (dialog.isEmpty()) {
        // not asked at the first activation: a person opens it with the CONFIG button
        click(r.places().centre(QStringLiteral("bconfig")));
        dialog = waitWindow(r.program().pid(), QStringLiteral("^Configuration$"), 15000);
    }
    ASSERT_FALSE(dialog.isEmpty()) << "step 'configuration': the dialog did not open within 15 s of CONFIG";
    const QString failed = configure(
        r.program().pid(), dialog, [&](const QString& name) { r.shot(QStringLiteral("alsa-") + name); }, false);
    ASSERT_TRUE(failed.isEmpty()) << "step 'configuration': " << failed.toStdString();
    const QImage before = r.shot(QStringLiteral("alsa-started"));
    QString why;
    ASSERT_TRUE(r.dropFile(tracks().m4a.at(1).path, r.places().centre(QStringLiteral("display1grande")), &why))
        << why.toStdString();
    QImage after;
    EXPECT_TRUE(r.waitChanged(before, QStringLiteral("artist1"), 0.05, 20000, &after))
        << "step 'drop on deck A': deck A's artist label did not change within 20 s";
    if (!after.isNull()) after.save(r.artifacts() + QStringLiteral("/alsa-loaded.png"));
    const auto judgeStderr = [&] {
        for (const std::string& f : stderrFaults(r.stderrText().toStdString(), !kTsan))
            ADD_FAILURE() << "standard error: " << f;
    };
    // deck A plays 6 s by the wall clock (the file PCM takes its sound at a card's pace); the
    // layout shows no elapsed-time text, its overview does: the part played grows once it plays.
    // The overview is filled first, so that the scan drawing it is not taken for playing.
    QImage drawn;
    EXPECT_TRUE(r.waitChanged(before, QStringLiteral("displaypeq1"), 0.02, 30000, &drawn))
        << "step 'drop on deck A': deck A's overview was not drawn within 30 s";
    pause(500);
    const QImage stopped = r.shot(QStringLiteral("alsa-before-play"));
    // what the file PCM took before PLAY is the silence of the stopped decks
    const qint64 atPlay = r.alsa()->size(QStringLiteral("default"));
    click(r.places().centre(QStringLiteral("btnplay1")));
    QImage playing;
    const bool moved = r.waitChanged(stopped, QStringLiteral("displaypeq1"), 0.02, 5000, &playing);
    pause(6000);
    r.shot(QStringLiteral("alsa-playing"));
    EXPECT_TRUE(moved) << "step 'play A': deck A's elapsed time did not move within 5 s of PLAY";
    click(r.places().centre(QStringLiteral("VsButton7")));
    const QString box = waitWindow(r.program().pid(), QStringLiteral("^Warning ?$"), 10000);
    ASSERT_FALSE(box.isEmpty()) << "step 'close': no question within 10 s while deck A plays";
    ASSERT_TRUE(key(box, QStringLiteral("alt+y")));
    EXPECT_EQ(r.program().wait(30000), 0) << "step 'close': exit code (-1: still running after 30 s or killed)";
    judgeStderr();
    // the deck's groove (its kicks below 70 Hz) in what the file PCM took
    const std::vector<float> pcm = r.alsa()->samples(QStringLiteral("default"), qint64(kRate) * 2 * 4 * 20, atPlay);
    ASSERT_GT(pcm.size(), size_t(kRate) * 2 * 4) << "the file PCM took less than 4 s of sound";
    const std::vector<float> low = band(mixOf(channelOf(pcm, 2, 0), channelOf(pcm, 2, 1)), false);
    EXPECT_GT(levelDb(low, 0, int64_t(low.size())), -40) << "deck A's groove is not in the file PCM's sound";
    EXPECT_GE(onsets(low, kRate, -40, 0.2).size(), 10u) << "deck A's beats are not in the file PCM's sound";
}

// The set's driver of the configuration dialog, tried on the dialog alone (over fakes whose
// lists hold what the program's hold in the set): what it stores is what the set asks for.
TEST(E2eDialog, TheDriverChoosesJackModeThreeTheSenderAndTheFades)
{
    const QString shots = Paths::build(QStringLiteral("artifacts/dialog"));
    QDir(shots).removeRecursively();
    QDir().mkpath(shots);
    Child host;
    ASSERT_TRUE(host.start(Paths::helper("e2e_dialoghost"), {}, {}, shots + QStringLiteral("/host.stderr")));
    ASSERT_FALSE(host.waitLine("shown", 20000).empty()) << "step 'dialog host': not shown within 20 s";
    const QString dialog = waitWindow(host.pid(), QStringLiteral("^Configuration$"), 20000);
    ASSERT_FALSE(dialog.isEmpty()) << "step 'dialog host': no dialog window within 20 s";
    const QString failed = configure(host.pid(), dialog, [&](const QString& name) {
        grab(Paths::helper("e2e_grab"), shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    });
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_FALSE(host.waitLine("closed", 10000).empty()) << "the dialog did not close";
    host.wait(5000);
    const QString out = QString::fromStdString(host.output());
    const auto value = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1=(.*)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
                .match(out);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
    };
    EXPECT_TRUE(out.contains(QStringLiteral("closed accepted"))) << out.toStdString();
    EXPECT_EQ(value("devicemode").toStdString(), "0") << "JACK";
    EXPECT_EQ(value("devicework").toStdString(), "3") << "routing mode 3";
    EXPECT_EQ(value("aschan1").toStdString(), "0") << "the master on the first pair";
    EXPECT_EQ(value("aschan2").toStdString(), "1") << "the cue on the second pair";
    EXPECT_EQ(value("controler").toUpper().toStdString(), "E2E SENDER.XML");
    EXPECT_EQ(value("portconin").toStdString(), "e2e_midi:out");
    EXPECT_EQ(value("dr").toStdString(), "4");
    EXPECT_EQ(value("lr").toStdString(), "2");
}

// SHUFFLE in a run of its own that starts with both decks empty: a playlist of the four automix
// tracks listed in the Playlists panel; SHUFFLE deals its rows a new order (each row's artist and
// title, read from the screen, found again in another row), and automix loads the entry now
// listed first on deck A and plays it, told by its register and tempo.
TEST(E2eShuffle, ANewOrderAndAutomixLoadsItsFirstEntry)
{
    const std::vector<Track>& t = tracks().automix;
    ASSERT_EQ(t.size(), 4u);
    Session r(QStringLiteral("shuffle"), true);
    ASSERT_TRUE(r.startJackClients()) << r.error().toStdString();
    {
        // the output on the JACK server as the set's configuration chooses it, the Playlists panel
        // alone, the four tracks in the playlist listed at start (the first)
        Tmsql sql(r.profile() + QStringLiteral("/korvanta.db"));
        sql.db().ExecSQL(QStringLiteral("UPDATE config SET devicemode = 0, workmode = 3, asnum1 = 0, "
                                        "asname1 = 'system', aschan1 = 0, aschan2 = 1, wexp = 3, wfull = 0, dr = 4, lr = 2"));
        const double playlist =
            sql.db().GetTableValue(QStringLiteral("SELECT id FROM grupos WHERE tipo = 1 ORDER BY MYID LIMIT 1"));
        ASSERT_GT(playlist, 0);
        for (const Track& x : t) {
            Ttagsong tag;
            tag.alfichero = x.path;
            tag.Artist = x.artist;
            tag.Title = x.title;
            tag.Bpm = QString::number(x.groove.bpm, 'f', 3);
            ASSERT_GT(sql.altadecancion(1, tag, playlist, playlist), 0);
        }
    }
    ASSERT_TRUE(r.startProgram()) << r.error().toStdString();
    Places& p = r.places();
    moveTo(p.inertSpot());
    p.readPanels(r.shot(QStringLiteral("shuffle-started")));
    ASSERT_TRUE(p.panelShown(QStringLiteral("playlist"))) << "step 'start': the Playlists panel is not shown";
    const QRect host = p.rect(QStringLiteral("playlist"));
    LibraryPlaces lib(1, int(t.size()));
    std::vector<QRect> rows;
    for (int i = 1; i <= int(t.size()); ++i) {
        // the row's BPM (83 pixels wide), artist and title cells (each as wide as the artist's)
        const QRect artist = lib.row(LibraryPlaces::Panel::playlists, host.size(), i).translated(host.topLeft());
        ASSERT_FALSE(artist.isEmpty()) << "no row " << i << " in the Playlists grid";
        rows.push_back(QRect(artist.left() - 83, artist.top(), 83 + 2 * artist.width(), artist.height()));
    }

    const QImage section = showSection(r, "bax", "pautomix", QStringLiteral("shuffle-before"));
    // each row's text against the rows before: the stored position it shows. A pixel is text
    // when it is nearer the row's lightest grey than its background's (the current row's blue
    // and the alternate rows' greys alike)
    const auto text = [](const QImage& shot, const QRect& area) {
        const int background = qGray(shot.pixel(area.right() - 1, area.center().y()));
        int lightest = background;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) lightest = std::max(lightest, qGray(shot.pixel(x, y)));
        std::vector<bool> lit;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                lit.push_back(2 * qGray(shot.pixel(x, y)) > background + lightest);
        return lit;
    };
    std::vector<int> shown;  // the stored position (1..4) each row shows
    const auto read = [&](const QImage& shot) {
        shown.clear();
        std::string order;
        for (const QRect& now : rows) {
            const std::vector<bool> lit = text(shot, now);
            int best = 0;
            size_t fewest = lit.size() + 1;
            for (size_t j = 0; j < rows.size(); ++j) {
                const std::vector<bool> was = text(section, rows[j]);
                size_t differ = 0;
                for (size_t k = 0; k < lit.size(); ++k) differ += lit[k] != was[k];
                if (differ < fewest) fewest = differ, best = int(j) + 1;
            }
            shown.push_back(best);
            order += std::to_string(best);
        }
        return order;
    };

    // SHUFFLE lights and deals; a deal that happens to keep the stored order is dealt again by
    // NEW LIST, as a DJ would
    click(p.centre(QStringLiteral("random")));
    moveTo(p.inertSpot());
    QImage dealt;
    ASSERT_TRUE(r.waitChanged(section, QStringLiteral("random"), 0.05, 5000, &dealt))
        << "step 'SHUFFLE': its button did not light";
    pause(300);
    std::string order = read(dealt = r.shot(QStringLiteral("shuffle-dealt")));
    for (int again = 0; again < 5 && order == "1234"; ++again) {
        click(p.centre(QStringLiteral("newlist")));
        moveTo(p.inertSpot());
        pause(700);
        order = read(dealt = r.shot(QStringLiteral("shuffle-dealt")));
    }
    std::printf("e2e shuffle: the rows show the entries %s\n", order.c_str());
    std::vector<int> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, std::vector<int>({1, 2, 3, 4})) << "each entry once: " << order;
    ASSERT_NE(order, "1234") << "step 'SHUFFLE': the grid's order after it is the order before";
    QRect grid = rows.front();
    for (const QRect& row : rows) grid |= row;
    EXPECT_GT(Places::changed(section, dealt, grid), 0.005) << "the grid's rows look as before";

    // automix: deck A loads the first row's entry and plays it
    const Track& first = t.at(size_t(shown.front() - 1));
    const int64_t automixOn = r.framesHeard();
    click(p.centre(QStringLiteral("auto_enable")));
    moveTo(p.inertSpot());
    ASSERT_TRUE(waitRegister(r, first.groove.high, 20000))
        << "step 'automix on': the first row's entry (" << first.title.toStdString() << ", "
        << (first.groove.high ? "high" : "low") << ") not heard within 20 s";
    // the tracks last 15 s and automix fades into the next entry 4 s before the end: the tempo is
    // read over the first 8 s after AUTOMIX was pressed, which only the first entry fills
    const int64_t span = int64_t(8 * kRate);
    for (int waited = 0; r.framesHeard() < automixOn + span && waited < 200; ++waited) pause(100);
    r.shot(QStringLiteral("shuffle-automix"));
    std::vector<float> heard = r.captured(automixOn);
    heard.resize(std::min<size_t>(heard.size(), size_t(span) * 4));
    // its tempo: 60 over the median interval between the beats of its register
    const std::vector<double> beats =
        onsets(band(mixOf(channelOf(heard, 4, 0), channelOf(heard, 4, 1)), first.groove.high), kRate, -40, 0.2);
    ASSERT_GE(beats.size(), 5u) << "step 'automix on': too few beats of the first row's register in 8 s";
    std::vector<double> gaps;
    for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double bpm = 60 / gaps[gaps.size() / 2];
    std::printf("e2e shuffle: automix plays %.1f BPM, the first row's entry has %.1f\n", bpm, first.groove.bpm);
    EXPECT_NEAR(bpm, first.groove.bpm, first.groove.bpm * 0.02)
        << "the tempo of what plays: the first row's entry is " << first.title.toStdString();

    click(p.centre(QStringLiteral("VsButton7")));
    const QString box = waitWindow(r.program().pid(), QStringLiteral("^Warning ?$"), 10000);
    ASSERT_FALSE(box.isEmpty()) << "step 'close': no question within 10 s while deck A plays";
    ASSERT_TRUE(key(box, QStringLiteral("alt+y")));
    EXPECT_EQ(r.program().wait(30000), 0) << "step 'close': exit code (-1: still running after 30 s or killed)";
    for (const std::string& f : stderrFaults(r.stderrText().toStdString(), !kTsan)) ADD_FAILURE() << "standard error: " << f;
}
