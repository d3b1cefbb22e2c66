/*
 * Runs one end-to-end session of the program and gathers what it did. The constructor makes a
 * fresh artifacts folder, a private temporary root with a home and profile, and, without JACK,
 * ALSA file PCMs. startJackClients starts the machine gauge, the dummy server and three helper
 * clients, and startProgram launches the program and waits for its window. Tests then take
 * screenshots, wait for changes, drop files and note steps. The capture client's files (.f32,
 * .xruns, .late, .clock) are turned into frame spans and periodjudge evidence that is checked
 * against the gauge and the program's own report. finish stops everything once and copies the
 * database, and the destructor calls it before removing the temporary root.
 */
#include "tests/e2e/session.h"

#include "tests/e2e/groove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/jackserver.h"
#include "tests/support/alsafilepcms.h"
#include "tests/support/privatefolders.h"

namespace e2e {

// OSTREL_E2E_PROGRAM in the environment runs another build of the program, OSTREL_E2E_WORK keeps
// the tracks and artifacts in another folder (two measurements side by side)
QString Paths::program() { return qEnvironmentVariable("OSTREL_E2E_PROGRAM", QStringLiteral(OSTREL_E2E_PROGRAM)); }
QString Paths::helper(const char* name) { return QStringLiteral(OSTREL_E2E_HELPERS "/") + QLatin1String(name); }
QString Paths::form() { return source(QStringLiteral("mainwindow/form/tform1.skn")); }
QString Paths::source(const QString& relative) { return QStringLiteral(OSTREL_SOURCE_DIR "/") + relative; }
QString Paths::build(const QString& relative)
{
    return qEnvironmentVariable("OSTREL_E2E_WORK", QStringLiteral(OSTREL_TEST_BIN_DIR)) + QLatin1Char('/') + relative;
}

Session::Session(const QString& name, bool jack) : name_(name), jack_(jack)
{
#ifdef OSTREL_E2E_TSAN
    // our helpers (the grab, the drag source, the clients) are instrumented too, but what they
    // race on is Qt's and JACK's business, not the program's: they keep quiet, the program not
    setenv("TSAN_OPTIONS", "report_bugs=0", 1);
#endif
    // The folder is emptied first so that files from an earlier run of the same name, such as
    // capture.f32 whose size framesHeard reads, cannot leak into this run's checks.
    artifacts_ = Paths::build(QStringLiteral("artifacts/") + name);
    QDir(artifacts_).removeRecursively();
    QDir().mkpath(artifacts_);
    // short paths: the one-copy socket lives in XDG_RUNTIME_DIR
    std::string pattern = "/tmp/ostrel-e2e-XXXXXX";
    // mkdtemp fills in the X's in place; if it fails, root_ stays empty and the destructor skips
    // the removal.
    if (char* made = mkdtemp(pattern.data())) root_ = QString::fromLocal8Bit(made);
    // Owner-only access to the root that holds the private folders.
    QFile::setPermissions(root_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::makePrivateFolders(root_);
    home_ = root_ + QStringLiteral("/home");
    QDir().mkpath(profile() + QStringLiteral("/devices"));
    // only "default": the first device the program lists, whatever order the names take; it
    // takes its sound at a card's pace, or a deck would run through its track at once
    if (!jack_)
        alsa_ = std::make_unique<AlsaFilePcms>(QStringList{}, 2, AlsaFilePcms::Capture::Null,
                                               AlsaFilePcms::Pacing::WallClock, kRate);
    places_ = std::make_unique<Places>(Paths::form());
}

Session::~Session()
{
    // Processes are stopped before the folders they write to are removed.
    finish();
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
}

bool Session::startJackClients()
{
    std::string why;
    // The gauge starts first, and its log in the artifacts is what evidence() and tallyOf() read
    // later.
    if (!gauge_.start((artifacts_ + QStringLiteral("/gauge.log")).toStdString(), &why)) {
        error_ = QString::fromStdString(why);
        return false;
    }
    server_ = std::make_unique<JackServer>();
    if (!server_->start()) {
        error_ = QStringLiteral("the JACK dummy server did not start");
        return false;
    }
    // A step that fails returns at once and leaves the children already started running; finish()
    // stops them.
    capture_ = std::make_unique<Child>();
    bare_ = std::make_unique<Child>();
    midi_ = std::make_unique<Child>();
    const QString cap = artifacts_ + QStringLiteral("/capture.f32");
    // The capture records four ports into capture.f32. An empty line from waitLine means "ready"
    // never came within 10 s.
    if (!capture_->start(Paths::helper("e2e_jackcapture"),
                         {"--name", "e2e_capture", "--from", "ostrelkorvanta", "--out", cap, "--ports", "4"}, {},
                         artifacts_ + QStringLiteral("/capture.stderr")) ||
        capture_->waitLine("ready", 10000).empty()) {
        error_ = QStringLiteral("step 'capture client': it did not report ready within 10 s");
        return false;
    }
    if (!bare_->start(Paths::helper("e2e_jackcapture"), {"--name", "e2e_bare", "--bare"}) ||
        bare_->waitLine("ready", 10000).empty()) {
        error_ = QStringLiteral("step 'bare peer': it did not report ready within 10 s");
        return false;
    }
    if (!midi_->start(Paths::helper("e2e_midisend"), {"--name", "e2e_midi"}) || midi_->waitLine("ready", 10000).empty()) {
        error_ = QStringLiteral("step 'MIDI sender': it did not report ready within 10 s");
        return false;
    }
    return true;
}

bool Session::startProgram(int timeoutMs)
{
    QProcessEnvironment env = testsupport::privateEnvironment(root_);
    // The xcb platform puts the window on the test's X server, and a scale factor of 1 keeps its
    // pixels equal to screen pixels for the photographs and places.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    // the program's own event timing for the stalls' account; left out for the by-hand CPU
    // measure with OSTREL_E2E_NO_STATS=1 (the timing costs the UI thread about 3 % of a core)
    if (qEnvironmentVariableIsEmpty("OSTREL_E2E_NO_STATS"))
        env.insert(QStringLiteral("OSTREL_STATS"), QStringLiteral("1"));
#ifdef OSTREL_E2E_TSAN
    // the program reports what it races on; Qt's and JACK's own hand-overs are not its. Qt's
    // libraries carry no symbols here, so a race wholly inside them cannot be suppressed by
    // name: the standard-error check tells those apart, and the exit code stays the program's
    env.insert(QStringLiteral("TSAN_OPTIONS"), QStringLiteral("second_deadlock_stack=1 exitcode=0 suppressions=") +
                                                   Paths::source(QStringLiteral("tests/e2e/tsan-program.supp")));
#endif
    std::vector<std::string> e;
    // The environment is passed on as "KEY=value" strings.
    for (const QString& kv : env.toStringList()) e.push_back(kv.toStdString());
    if (!program_.start(Paths::program(), {}, e, artifacts_ + QStringLiteral("/program.stderr"))) {
        error_ = QStringLiteral("step 'start': ") + Paths::program() + QStringLiteral(" did not start");
        return false;
    }
    window_ = waitWindow(program_.pid(), QStringLiteral("^OSTRELKORVANTA v2.0$"), timeoutMs, 1000);
    if (window_.isEmpty()) {
        error_ = QStringLiteral("step 'start': no main window within %1 s").arg(timeoutMs / 1000);
        return false;
    }
    // Places learns the window's settled position, which it needs before any rectangle it gives
    // matches the screen.
    refreshGeometry();
    return true;
}

QRect Session::refreshGeometry()
{
    const QRect g = settledGeometry(window_);
    places_->setWindow(g);
    return g;
}

void Session::note(const QString& what)
{
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // notes_ stays in time order because the steady clock never goes back, and noteAt's binary
    // search relies on that.
    notes_.emplace_back(ms, what);
    QFile f(artifacts_ + QStringLiteral("/timeline.txt"));
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((QString::number(ms, 'f', 1) + QLatin1Char(' ') + what + QLatin1Char('\n')).toUtf8());
}

QString Session::noteAt(double ms, double* since) const
{
    // upper_bound finds the first note later than ms, so the note before it is the last one at or
    // before ms. For example, with notes at 100 and 250 and ms 300, it returns the one at 250 with
    // since set to 50; with ms 50 it returns an empty string.
    const auto after = std::upper_bound(notes_.begin(), notes_.end(), ms,
                                        [](double t, const std::pair<double, QString>& n) { return t < n.first; });
    if (after == notes_.begin()) return {};
    if (since) *since = ms - std::prev(after)->first;
    return std::prev(after)->second;
}

QImage Session::shot(const QString& name)
{
    // The note is made before the grab, so the timeline marks when the shot was asked for.
    note(QStringLiteral("shot ") + name);
    const QString path = artifacts_ + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failed grab gives a null image.
    if (!grab(Paths::helper("e2e_grab"), path)) return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool Session::waitChanged(const QImage& before, const QString& control, double share, int timeoutMs, QImage* after)
{
    // The control's name is turned into its screen rectangle by Places.
    return waitChanged(before, places_->rect(control), share, timeoutMs, after);
}

bool Session::waitChanged(const QImage& before, const QRect& area, double share, int timeoutMs, QImage* after)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int n = 0;
    // The screen is photographed about every 500 ms until the share of the area that changed
    // reaches `share` or the time runs out; the scratch photograph is removed either way.
    while (std::chrono::steady_clock::now() < end) {
        const QString path = artifacts_ + QStringLiteral("/.wait.png");
        if (grab(Paths::helper("e2e_grab"), path)) {
            const QImage now = QImage(path).convertToFormat(QImage::Format_RGB32);
            // the last photograph is handed back either way: a failed wait shows what was there
            if (after) *after = now;
            if (Places::changed(before, now, area) >= share) {
                QFile::remove(path);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ++n;
    }
    QFile::remove(artifacts_ + QStringLiteral("/.wait.png"));
    return false;
}

bool Session::dropFile(const QString& file, QPoint at, QString* why)
{
    Child source;
    // `why` must point to a string, since every failure writes to it.
    if (!source.start(QStringLiteral(OSTREL_E2E_DRAGSOURCE), {file}, {},
                      artifacts_ + QStringLiteral("/dragsource.stderr")) ||
        source.waitLine("shown", 10000).empty()) {
        *why = QStringLiteral("step 'drop': the drag source did not show within 10 s");
        return false;
    }
    const QString w = waitWindow(source.pid(), QStringLiteral("^e2e drag source$"), 10000);
    if (w.isEmpty()) {
        *why = QStringLiteral("step 'drop': the drag source's window was not found within 10 s");
        return false;
    }
    const QRect g = windowGeometry(w);
    // The drag runs from the middle of the source's window to the target point.
    drag(g.center(), at);
    const std::string line = source.waitLine("ed", 10000);  // "dropped N" or "cancelled"
    source.wait(6000);
    // This is a starts-with test; a timeout gives an empty line and fails it as well.
    if (line.rfind("dropped", 0) != 0) {
        *why = QStringLiteral("step 'drop': the drag ended with '%1'").arg(QString::fromStdString(line));
        return false;
    }
    return true;
}

int64_t Session::framesHeard() const
{
    // One frame is four float channels, or 16 bytes, so 1,600,000 bytes is 100,000 frames; a
    // partly written frame is not counted.
    return QFileInfo(artifacts_ + QStringLiteral("/capture.f32")).size() / int64_t(4 * sizeof(float));
}

std::vector<float> Session::captured(int64_t fromFrame) const
{
    QFile f(artifacts_ + QStringLiteral("/capture.f32"));
    std::vector<float> v;
    if (!f.open(QIODevice::ReadOnly) || !f.seek(fromFrame * 4 * qint64(sizeof(float)))) return v;
    const QByteArray b = f.readAll();
    // Trimmed to whole four-channel frames. The result is empty if the file is missing or the seek
    // fails.
    v.resize(size_t(b.size()) / sizeof(float) / 4 * 4);
    std::memcpy(v.data(), b.constData(), v.size() * sizeof(float));
    return v;
}

Spans Session::xrunSpans() const
{
    Spans s;
    QFile f(artifacts_ + QStringLiteral("/capture.f32.xruns"));
    if (!f.open(QIODevice::ReadOnly)) return s;
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const qint64 at = line.trimmed().split(' ').value(0).toLongLong(&ok);
        // Each line's first field is a frame; a span reaches 2048 frames to either side. Lines
        // that do not parse, such as the empty one after the last newline, are skipped.
        if (ok) s.push_back({at - 2048, at + 2048});
    }
    return s;
}

Spans Session::stallSpans(double minMs) const
{
    Spans s;
    QFile f(artifacts_ + QStringLiteral("/capture.f32.late"));
    if (!f.open(QIODevice::ReadOnly)) return s;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> v = line.simplified().split(' ');  // frame, ms, gap ms
        bool ok = false;
        const qint64 at = v.value(0).toLongLong(&ok);
        const double gap = v.value(2).toDouble();
        if (!ok || gap < minMs) continue;
        // 44.1 frames per millisecond plus a 2048-frame margin; for example, a 20 ms gap reaches
        // 882 + 2048 = 2930 frames to each side.
        const qint64 reach = qint64(gap * 44.1) + 2048;
        s.push_back({at - reach, at + reach});
    }
    return s;
}

periodjudge::Clock Session::captureClock() const
{
    periodjudge::Clock c(kRate);
    QFile f(artifacts_ + QStringLiteral("/capture.f32.clock"));
    if (!f.open(QIODevice::ReadOnly)) return c;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> v = line.simplified().split(' ');  // frame, ms
        bool ok = false, okMs = false;
        const qint64 at = v.value(0).toLongLong(&ok);
        const double ms = v.value(1).toDouble(&okMs);
        // Only lines with both a frame and a time are added; a missing file gives a clock with no
        // points.
        if (ok && okMs) c.add(at, ms);
    }
    return c;
}

periodjudge::Evidence Session::evidence() const
{
    periodjudge::Evidence e;
    const periodjudge::Clock clock = captureClock();
    const int64_t heard = framesHeard();
    for (const Span& x : xrunSpans()) e.lost.push_back({x.from, x.to});
    // every late period: a callback that began two periods or more after the one before (the
    // capture logs those over one and a half)
    const double periodMs = 1e3 * (server_ ? server_->period() : 256) / kRate;
    QFile late(artifacts_ + QStringLiteral("/capture.f32.late"));
    if (late.open(QIODevice::ReadOnly))
        for (const QByteArray& line : late.readAll().split('\n')) {
            const QList<QByteArray> v = line.simplified().split(' ');  // frame, ms, gap ms
            bool ok = false;
            const qint64 at = v.value(0).toLongLong(&ok);
            const double gapMs = v.value(2).toDouble();
            if (!ok || gapMs < periodjudge::kLatePeriods * periodMs) continue;
            // The reach is the gap in frames plus a 512-frame margin.
            const qint64 reach = qint64(gapMs * kRate / 1000) + 512;
            e.lost.push_back({at - reach, at + reach});
        }
    // Counts every lost span so far, xruns and late periods together.
    e.programLate = int(e.lost.size());
    // The capture's stretch in monotonic milliseconds, from frame 0 to the last frame heard,
    // limits what the gauge and the program's report contribute.
    const double from = clock.msAt(0), to = clock.msAt(heard);
    const MachineGauge::Log log = gauge_.read();
    // A margin of a twentieth of a second of frames on each side.
    const int64_t pad = kRate / 20;
    for (const MachineGauge::MsSpan& g : log.periodsLateOrUnknown(from, to))
        e.gauge.push_back({clock.frameAt(g.from) - pad, clock.frameAt(g.to) + pad});
    e.gaugeLate = log.latePeriods(from, to);
    // the program's own, as it printed them at exit
    for (const OwnLate& o : ownLatePeriods()) {
        // Own late periods that lie wholly outside the capture are dropped.
        if (o.toMs < from || o.fromMs > to) continue;
        const periodjudge::Span span{clock.frameAt(o.fromMs) - 512, clock.frameAt(o.toMs) + 512};
        // the machine's where the host took that CPU meanwhile (see probejudge.h)
        if (log.tookTheCpu(o.cpuFrom, o.cpuTo, o.fromMs, o.toMs, o.ranOn)) e.gauge.push_back(span);
        else e.own.push_back(span);
    }
    return e;
}

std::vector<Session::OwnLate> Session::ownLatePeriods() const
{
    std::vector<OwnLate> out;
    const QRegularExpressionMatch own = QRegularExpression(QStringLiteral(R"(^ostrelkorvanta own late periods: (.*)$)"),
                                                           QRegularExpression::MultilineOption)
                                            .match(stderrText());
    // Without the report line, for example before the program has exited, the list is empty.
    if (!own.hasMatch()) return out;
    auto each = QRegularExpression(QStringLiteral(R"(([\d.]+)-([\d.]+) ([ow]) (-?\d+)/(-?\d+)/([0-9a-f]+))"))
                    .globalMatch(own.captured(1));
    while (each.hasNext()) {
        const QRegularExpressionMatch m = each.next();
        // The kind "w" marks a wait and any other kind an overrun; the last field is a hexadecimal
        // mask.
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3) == QLatin1String("w"),
                       m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toULongLong(nullptr, 16)});
    }
    return out;
}

periodjudge::Tally Session::tallyOf(const periodjudge::Evidence& e, const std::vector<Span>& windows) const
{
    periodjudge::Tally t;
    // lo and hi grow to the outer bounds of all windows, and the late-period counts below are
    // taken over that whole reach.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const Span& w : windows) {
        t.count(periodjudge::see(w.from, w.to, e));
        lo = std::min(lo, w.from);
        hi = std::max(hi, w.to);
    }
    // the late periods in the windows' reach
    for (const periodjudge::Span& l : e.lost) t.programLate += l.to > lo && l.from < hi;
    const periodjudge::Clock clock = captureClock();
    t.gaugeLate = gauge_.read().latePeriods(clock.msAt(lo), clock.msAt(hi));
    return t;
}

void Session::finish()
{
    // finish may run twice, once from a test and again from the destructor, and only the first
    // call acts.
    if (finished_) return;
    finished_ = true;
    if (program_.running()) program_.stop(5000);
    for (Child* c : {capture_.get(), bare_.get(), midi_.get()}) {
        if (!c) continue;
        // Input is closed before each stop so a client can end by itself.
        c->closeInput();
        c->stop(3000);
    }
    const QString db = profile() + QStringLiteral("/korvanta.db");
    // QFile::copy does not overwrite an existing file, so any old copy is removed first. The copy
    // is made after the program has stopped.
    QFile::remove(databaseCopy());
    if (QFileInfo::exists(db)) QFile::copy(db, databaseCopy());
    // the write-ahead log holds what the file may not yet
    for (const char* ext : {"-wal", "-shm"})
        if (QFileInfo::exists(db + QLatin1String(ext))) {
            QFile::remove(databaseCopy() + QLatin1String(ext));
            QFile::copy(db + QLatin1String(ext), databaseCopy() + QLatin1String(ext));
        }
    // The server stops after its clients, and the gauge last of all.
    if (server_) server_->stop();
    gauge_.stop();
}

QString Session::stderrText() const
{
    QFile f(artifacts_ + QStringLiteral("/program.stderr"));
    // An unreadable file gives an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace e2e
