// A child program in a process group of its own: started in a new session (setsid), so that the
// programs it starts in turn (a converter, say) belong to the same group and end with it. Only
// this group is ever signalled.
//
// The child reads nothing (its standard input is the null device); standard output and standard
// error are read apart. Everything runs on the owner's thread through QProcess's signals.
//
// A group may be recorded in a file while it runs (setRecordFile), so that the owner, started
// again after a crash, can end the group it left behind (endRecorded) and no other.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class ProcessGroup : public QObject {
    Q_OBJECT
public:
    explicit ProcessGroup(QObject* parent = nullptr);
    // A group still running is killed (SIGKILL) and its leader reaped.
    ~ProcessGroup() override;

    // False when a run is still going or the program cannot be started (then nothing runs and
    // no signal follows).
    bool start(const QString& program, const QStringList& args, const QString& workingFolder);
    // From start until ended().
    bool running() const { return active; }
    // The group's id (the leader's pid); 0 before the first start.
    qint64 groupId() const { return pgid; }

    QByteArray readStandardOutput() { return process.readAllStandardOutput(); }
    QByteArray readStandardError() { return process.readAllStandardError(); }

    // SIGTERM to the group now, SIGKILL to whatever of it is left after graceMs. ended() follows
    // once the group is empty.
    void terminate(int graceMs = 258);
    bool terminating() const { return stopping; }
    // The leader has ended (the rest of the group may still run).
    bool leaderEnded() const { return leaderDone; }

    // The processes of group `pgid` that still run (zombies left out), read from /proc.
    static QList<qint64> members(qint64 pgid);

    // From the next start on, each run is recorded in `path` (its group id, its leader's start
    // time, the boot and the program) until its group has ended or been killed; then the file
    // is deleted. An empty path records nothing.
    void setRecordFile(const QString& path) { recordPath = path; }
    // The record of group `pgid` whose leader runs `program`; false when it cannot be written.
    static bool writeRecord(const QString& path, qint64 pgid, const QString& program);
    // Ends the group an earlier owner recorded in `path`, when it is still that run: in this
    // boot, its leader has the recorded start time and runs the recorded program (with the
    // leader gone, every member left started no earlier and runs the program or a converter,
    // ffmpeg or ffprobe). SIGTERM, and SIGKILL after graceMs to what is left. The record is
    // deleted in every case; true when a group was ended. No other process is ever signalled.
    static bool endRecorded(const QString& path, int graceMs = 258);

signals:
    void standardOutputReady();
    void standardErrorReady();
    // The leader ended and no process of the group is left. exitCode is the leader's; crashed
    // when a signal ended it.
    void ended(int exitCode, bool crashed);

private:
    void leaderFinished(int exitCode, QProcess::ExitStatus status);
    void signalGroup(int sig);
    void checkEmpty();
    void dropRecord();

    QProcess process;
    QTimer killTimer;   // SIGKILL after the grace time
    QTimer emptyPoll;   // waits for the rest of the group once the leader is gone
    qint64 pgid = 0;
    bool active = false;
    bool stopping = false;
    bool leaderDone = false;
    int leaderCode = 0;
    bool leaderCrashed = false;
    QElapsedTimer leaderClock;  // since the leader ended
    QElapsedTimer stopClock;    // since terminate()
    QString recordPath;
    bool recorded = false;      // the running group's record is written
};
