// What two decks playing cost: the main window as the program builds it, its output on a JACK
// dummy server of its own, two beat tracks loaded through the decks' LOAD buttons and both
// playing in the "Extended" view (the scrolling waveforms), measured for a minute (or
// --seconds N) at 96 and at 120 pixels per inch, the X server's resolution (Xft.dpi) set
// before the window connects, as a desktop set to 120 DPI gives it. Each resolution runs in a
// process of its own, one after the other on the same X server; the peer is the other
// resolution, measured in the same run.
//
// Printed per resolution: the process's CPU in % of one core, each thread's (its name and id),
// the frames the waveform boxes painted (and the CPU per frame), and the machine's load and busy
// share meanwhile (the machine is shared: read the figures beside it). Last line:
// "decks cpu % of one core: 96 dpi A, 120 dpi B, ratio B/A".
//
// Run on an X server with a window manager, e.g.
//   tests/support/wm.sh xvfb-run 1920x1080 build/bench/decks_cpu/decks_cpu_bench
// Options: --seconds N (60); --shots FOLDER: photographs of the window in the normal and the wide
// width after the measure (decks-<dpi>dpi-<screen>-<normal|wide>.png); --callgrind FOLDER: each
// resolution under valgrind's callgrind, counting only the measured seconds (instructions on
// every thread, callgrind.out.<dpi>.<pid>-<thread>): divide the UI thread's by the frames printed
// for the instructions a frame costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <unistd.h>
#include <valgrind/callgrind.h>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/visual/displaybox.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/mainwindow/support/jackwindowrig.h"
#include "tests/support/toolprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

// A track of beats made by ffmpeg, 16-bit stereo at 44.1 kHz, `seconds` long: a falling kick of
// `kickHz` on every beat at `bpm` and a burst of noise on every off-beat.
bool beatTrack(const QString& path, double bpm, int kickHz, int seconds)
{
    const QString beat = QString::number(60.0 / bpm, 'f', 6), half = QString::number(30.0 / bpm, 'f', 6);
    const auto channel = [&](int seed) {
        return QStringLiteral("0.8*sin(2*PI*%1*t)*exp(-9*mod(t\\,%2))+0.3*(2*random(%3)-1)*exp(-35*mod(t+%4\\,%2))")
            .arg(kickHz)
            .arg(beat)
            .arg(seed)
            .arg(half);
    };
    const QStringList args{
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("aevalsrc=exprs='%1|%2':s=44100:d=%3").arg(channel(0), channel(1)).arg(seconds),
        QStringLiteral("-c:a"),
        QStringLiteral("pcm_s16le"),
        path};
    return testsupport::runTool(QStringLiteral("ffmpeg"), args, nullptr, 120000) == 0;
}

// CPU time (user + system, clock ticks) and name of a /proc stat file
std::pair<QString, long long> cpuTicks(const QString& statFile)
{
    QFile f(statFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString line = QString::fromLatin1(f.readAll());
    const qsizetype open = line.indexOf(QLatin1Char('(')), close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
    if (rest.size() < 13) return {};
    return {line.mid(open + 1, close - open - 1), rest.at(11).toLongLong() + rest.at(12).toLongLong()};
}

std::map<QString, std::pair<QString, long long>> threadTicks()
{
    std::map<QString, std::pair<QString, long long>> all;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all[tid] = cpuTicks(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    return all;
}

// The machine's load average and its CPUs' busy time (clock ticks of /proc/stat).
struct Machine {
    double load1 = 0;
    long long busy = 0, all = 0;
    static Machine now()
    {
        Machine m;
        QFile avg(QStringLiteral("/proc/loadavg"));
        if (avg.open(QIODevice::ReadOnly)) m.load1 = avg.readAll().split(' ').value(0).toDouble();
        QFile stat(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> v = stat.readLine().simplified().split(' ');
            for (int i = 1; i < v.size() && i <= 8; ++i) {
                m.all += v[i].toLongLong();
                if (i != 4 && i != 5) m.busy += v[i].toLongLong();
            }
        }
        return m;
    }
};

// Paints of a widget, counted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The event loop runs for `ms`, as the program's own does (no spinning).
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The X server's resolution set to `dpi` once the window manager (if any) has taken the screen.
bool setResolution(int dpi)
{
    const auto root = [](const char* property) {
        QByteArray out;
        testsupport::runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)}, &out);
        return QString::fromLocal8Bit(out);
    };
    const QDeadlineTimer wm(20000);
    while (!root("_NET_SUPPORTING_WM_CHECK").contains(QStringLiteral("window id")) && !wm.hasExpired())
        QThread::msleep(100);
    const QString resources = QStringLiteral("Xft.dpi:\t%1\n").arg(dpi);
    return testsupport::runTool(
               QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"), resources}) == 0;
}

int child(int dpi, int seconds, const QString& shots, bool profiled)
{
    if (!setResolution(dpi)) {
        std::fprintf(stderr, "decks_cpu_bench: the X server's resolution could not be set (xprop)\n");
        return 1;
    }
    JackWindowRig rig;
    if (!rig.start(0)) {
        std::fprintf(stderr, "decks_cpu_bench: the JACK server did not start\n");
        return 1;
    }
    Tform1& w = rig.form();
    if (w.showpanel || !rig.exposed()) {
        std::fprintf(stderr, "decks_cpu_bench: the output did not start or the window did not show\n");
        return 1;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen->geometry().size() * screen->devicePixelRatio();
    TquorGrid* sg = w.ep->sg();
    sg->setRowCount(3);
    carga* decks[] = {w.adj->carga1, w.adj->carga2};
    for (int deck : {1, 2}) {
        const QString path = rig.filePath(QStringLiteral("beats%1.wav").arg(deck));
        if (!beatTrack(path, deck == 1 ? 120 : 126, deck == 1 ? 55 : 80, seconds + 60)) {
            std::fprintf(stderr, "decks_cpu_bench: ffmpeg made no track\n");
            return 1;
        }
        sg->setCells(6, deck, path);
        sg->setCells(3, deck, QStringLiteral("Deck %1 Artist").arg(QLatin1Char(deck == 1 ? 'A' : 'B')));
        sg->setCells(4, deck, QStringLiteral("Beats To Mix"));
        sg->setRow(deck);
        w.gruposEnter();
        const SurfaceButton load = deck == 1 ? SurfaceButton::btnload1 : SurfaceButton::btnload2;
        w.MouseDown(load);
        w.MouseUp(load);
        carga* c = decks[deck - 1];
        const QDeadlineTimer limit(60000);
        while (!(c->loaded && !w.loader.loading(deck)) && !limit.hasExpired()) wait(50);
        if (!c->loaded) {
            std::fprintf(stderr, "decks_cpu_bench: deck %d did not load\n", deck);
            return 1;
        }
    }
    w.btnplay1MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    w.btnplay2MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    // the peaks found and the window settled
    wait(profiled ? 15000 : 5000);

    // the paints of deck A's waveform box: one a frame shown
    PaintCounter frames(w.get<QWidget>(QStringLiteral("display1grande"))->findChild<DisplayBox*>());
    const int64_t from[2] = {decks[0]->Getposition(), decks[1]->Getposition()};
    const auto threadsBefore = threadTicks();
    const long long before = cpuTicks(QStringLiteral("/proc/self/stat")).second;
    const Machine machineBefore = Machine::now();
    const auto t0 = Clock::now();
    if (profiled) CALLGRIND_START_INSTRUMENTATION;
    wait(seconds * 1000);
    if (profiled) {
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const long long after = cpuTicks(QStringLiteral("/proc/self/stat")).second;
    const auto threadsAfter = threadTicks();
    const Machine machine = Machine::now();
    const double tick = double(sysconf(_SC_CLK_TCK));
    const double total = 100.0 * double(after - before) / tick / wall;
    const double played[2] = {double(decks[0]->Getposition() - from[0]) / (44100.0 * 4),
                              double(decks[1]->Getposition() - from[1]) / (44100.0 * 4)};

    std::printf("%d dpi (pixel ratio %.2f), screen %dx%d, window %dx%d device pixels, %s view\n", dpi,
                screen->devicePixelRatio(), screenSize.width(), screenSize.height(),
                int(std::lround(w.width() * screen->devicePixelRatio())),
                int(std::lround(w.height() * screen->devicePixelRatio())),
                qPrintable(w.get<QComboBox>(QStringLiteral("ComboBoxEx1"))->currentText()));
    std::printf("  decks played %.1f s and %.1f s of %.1f s\n", played[0], played[1], wall);
    std::printf("  cpu: %.1f %% of one core; %d waveform frames (%.1f a second), %.0f us of CPU a frame\n", total,
                frames.count, frames.count / wall,
                frames.count > 0 ? 1e6 * double(after - before) / tick / frames.count : 0.0);
    std::printf("  machine meanwhile: load %.2f, busy %.1f %% of its %ld CPUs\n", machine.load1,
                machine.all > machineBefore.all
                    ? 100.0 * double(machine.busy - machineBefore.busy) / double(machine.all - machineBefore.all)
                    : 0.0,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<std::pair<double, QString>> rows;
    for (const auto& [tid, end] : threadsAfter) {
        const auto at = threadsBefore.find(tid);
        const long long start = at == threadsBefore.end() ? 0 : at->second.second;
        rows.emplace_back(100.0 * double(end.second - start) / tick / wall,
                          (tid == QString::number(getpid()) ? QStringLiteral("UI thread ") : QString()) + end.first +
                              QLatin1Char('/') + tid);
    }
    std::sort(rows.rbegin(), rows.rend());
    for (const auto& [share, name] : rows)
        if (share >= 0.05) std::printf("  %5.1f %%  %s\n", share, qPrintable(name));
    std::printf("result %.2f\n", total);
    std::fflush(stdout);

    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (bool wide : {false, true}) {
            w.modemax = wide;
            w.maximizo();
            wait(1500);
            const QRect g = w.frameGeometry();
            const QString file = QStringLiteral("%1/decks-%2dpi-%3x%4-%5.png")
                                     .arg(shots)
                                     .arg(dpi)
                                     .arg(screenSize.width())
                                     .arg(screenSize.height())
                                     .arg(wide ? QStringLiteral("wide") : QStringLiteral("normal"));
            QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(file, "PNG");
            std::printf("  shot %s\n", qPrintable(file));
        }
    }
    w.btnplay1MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    w.btnplay2MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60, childDpi = 0;
    QString shots, callgrind;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QString next = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (a == QLatin1String("--seconds")) seconds = next.toInt(), ++i;
        else if (a == QLatin1String("--child")) childDpi = next.toInt(), ++i;
        else if (a == QLatin1String("--shots")) shots = QFileInfo(next).absoluteFilePath(), ++i;
        else if (a == QLatin1String("--callgrind")) callgrind = QFileInfo(next).absoluteFilePath(), ++i;
    }
    if (seconds <= 0) seconds = 60;
    if (childDpi > 0) return child(childDpi, seconds, shots, RUNNING_ON_VALGRIND);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "decks_cpu_bench: run it on an X server (tests/support/wm.sh xvfb-run 1920x1080 ...)\n");
        return 1;
    }

    // each resolution in a process of its own: Qt reads the resolution when it connects
    std::map<int, double> result;
    for (int dpi : {96, 120}) {
        QStringList args;
        QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (!callgrind.isEmpty()) {
            QDir().mkpath(callgrind);
            args << QStringLiteral("--tool=callgrind") << QStringLiteral("--instr-atstart=no")
                 << QStringLiteral("--separate-threads=yes")
                 << QStringLiteral("--callgrind-out-file=%1/callgrind.out.%2.%p").arg(callgrind).arg(dpi) << program;
            program = QStringLiteral("valgrind");
        }
        args << QStringLiteral("--child") << QString::number(dpi) << QStringLiteral("--seconds")
             << QString::number(seconds);
        if (!shots.isEmpty()) args << QStringLiteral("--shots") << shots;
        QByteArray out;
        const int code =
            testsupport::runTool(program, args, &out, (seconds + 300) * 1000 * (callgrind.isEmpty() ? 1 : 20));
        std::fputs(out.constData(), stdout);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("result ([0-9.]+)")).match(QString::fromLatin1(out));
        if (code != 0 || !m.hasMatch()) {
            std::fprintf(stderr, "decks_cpu_bench: the %d dpi run failed (exit %d)\n", dpi, code);
            return 1;
        }
        result[dpi] = m.captured(1).toDouble();
    }
    std::printf("decks cpu %% of one core: 96 dpi %.1f, 120 dpi %.1f, ratio %.2f\n", result[96], result[120],
                result[96] > 0 ? result[120] / result[96] : 0.0);
    return 0;
}
