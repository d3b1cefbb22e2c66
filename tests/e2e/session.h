// One run of the whole program for the end-to-end test: the private folders, the JACK dummy
// server, our JACK clients (the capture, the bare peer, the MIDI sender), the program started
// on the X server the test runs on, and the folder in the build tree where a run leaves what it
// saw (screenshots, captures, standard error, the database).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/child.h"
#include "tests/e2e/desk.h"
#include "tests/e2e/soundchecks.h"
#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"

class JackServer;
class AlsaFilePcms;

namespace e2e {

// Where the built programs and the sources are (set by CMake).
struct Paths {
    static QString program();
    static QString helper(const char* name);  // e2e_jackcapture, e2e_midisend, e2e_grab
    static QString form();
    static QString source(const QString& relative);
    static QString build(const QString& relative);
};

class Session {
public:
    // `name` names the artifact folder (build/tests/e2e/artifacts/<name>); with `jack` a dummy
    // server and our clients, else ALSA file PCMs (`alsaNames`).
    Session(const QString& name, bool jack);
    ~Session();

    QString artifacts() const { return artifacts_; }
    QString profile() const { return home_ + QStringLiteral("/Documents/OSTREL_KORVANTA"); }
    QString home() const { return home_; }
    QString error() const { return error_; }

    // the clients; false with error() set
    bool startJackClients();
    // The program, on the X server, with the private folders; waits for its main window.
    bool startProgram(int timeoutMs = 90000);
    Child& program() { return program_; }
    Child* capture() { return capture_.get(); }
    Child* bare() { return bare_.get(); }
    Child* midi() { return midi_.get(); }
    AlsaFilePcms* alsa() { return alsa_.get(); }
    const QString& window() const { return window_; }
    Places& places() { return *places_; }
    QRect refreshGeometry();

    // a photograph of the screen, saved as artifacts/<name>.png (and noted as "shot <name>")
    QImage shot(const QString& name);
    // What the test did, with the monotonic clock's milliseconds (std::chrono::steady_clock, the
    // clock the program times its stalls by); also listed in artifacts/timeline.txt.
    void note(const QString& what);
    // the last note made at or before `ms` and how long before it was made (ms); empty before any
    QString noteAt(double ms, double* since = nullptr) const;
    // photographs until `control` differs from `before` in at least `share` of its area; the
    // last photograph goes to *after whether it did or not
    bool waitChanged(const QImage& before, const QString& control, double share, int timeoutMs, QImage* after);
    bool waitChanged(const QImage& before, const QRect& area, double share, int timeoutMs, QImage* after);

    // A file dropped on the screen point by our drag source; false when the source did not
    // show or report the drop.
    bool dropFile(const QString& file, QPoint at, QString* why);

    // the capture's frames heard so far and its channels, its xrun spans (±1 period)
    int64_t framesHeard() const;
    std::vector<float> captured(int64_t fromFrame = 0) const;
    Spans xrunSpans() const;
    // the stalls of the server the capture saw: callbacks that began `minMs` or more after the one
    // before, each as the frames that the stall's time holds on either side of where it fell
    Spans stallSpans(double minMs) const;

    // The machine gauge beside the JACK server (started with the clients; its log is
    // artifacts/gauge.log) and the capture's frames against the monotonic clock.
    const MachineGauge& gauge() const { return gauge_; }
    periodjudge::Clock captureClock() const;
    // What the capture went through, in its frames, for the judges' rule (periodjudge.h): the
    // periods it lost (xruns, late periods), the gauge's late periods and, once the program
    // has printed them at exit, the program's own late periods (an overrun on a CPU whose
    // sleeper was late too counts as the gauge's).
    periodjudge::Evidence evidence() const;
    // the figures of the judges' skips and failures over [from, to) of the capture
    periodjudge::Tally tallyOf(const periodjudge::Evidence& e, const std::vector<Span>& windows) const;

    // Ends the program if it still runs (by its pid), then the clients; keeps the database and
    // the program's standard error in the artifacts.
    void finish();
    QString stderrText() const;
    // The sound layer's own late periods, as the program printed them at exit:
    //   ostrelkorvanta own late periods: FROM-TO KIND CPU/CPU/MASK, ... (ms; KIND o overrun, w wait;
    //   the CPUs it began and ended on, and in hexadecimal every CPU it was seen on)
    struct OwnLate {
        double fromMs = 0, toMs = 0;
        bool wait = false;
        int cpuFrom = -1, cpuTo = -1;
        std::uint64_t ranOn = 0;
    };
    std::vector<OwnLate> ownLatePeriods() const;
    QString databaseCopy() const { return artifacts_ + QStringLiteral("/korvanta.db"); }

private:
    QString name_, artifacts_, root_, home_, error_, window_;
    bool jack_;
    std::unique_ptr<JackServer> server_;
    std::unique_ptr<AlsaFilePcms> alsa_;
    std::unique_ptr<Child> capture_, bare_, midi_;
    MachineGauge gauge_;
    Child program_;
    std::unique_ptr<Places> places_;
    std::vector<std::pair<double, QString>> notes_;
    bool finished_ = false;
};

}  // namespace e2e
