#include "platform/sys/processgroup.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace {
// after the leader ended: how often to look for the rest of its group, how long stragglers of a
// run that ended by itself may stay, and how long the kernel may take to remove what SIGKILL hit
constexpr int kPollMs = 20;
constexpr qint64 kStragglersMs = 258;
constexpr qint64 kGiveUpMs = 2000;

// No process at all (not even a zombie) has this group id: cheaper than reading /proc.
bool groupGone(qint64 pgid) { return ::kill(-pid_t(pgid), 0) != 0 && errno == ESRCH; }

// The fields of /proc/<pid>/stat after "pid (comm) ": [0] state, [2] group, [19] start time in
// clock ticks since boot. Empty when the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    // comm may hold blanks and parentheses
    const int close = line.lastIndexOf(')');
    if (close < 0) return {};
    return line.mid(close + 2).split(' ');
}

bool live(const QList<QByteArray>& fields) { return fields.size() >= 20 && fields[0] != "Z" && fields[0] != "X"; }

QByteArray bootId()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

QList<QByteArray> commandLine(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\0') : QList<QByteArray>{};
}

// The process runs `program`: itself, or a script of it through its interpreter.
bool runs(const QList<QByteArray>& argv, const QByteArray& program)
{
    return (argv.size() > 0 && argv[0] == program) || (argv.size() > 1 && argv[1] == program);
}

bool isConverter(const QList<QByteArray>& argv)
{
    if (argv.isEmpty()) return false;
    const QByteArray name = argv[0].mid(argv[0].lastIndexOf('/') + 1);
    return name == "ffmpeg" || name == "ffprobe";
}

struct Record {
    qint64 pgid = 0;
    qint64 start = 0;
    QByteArray boot, program;
};

bool readRecord(const QString& path, Record& r)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    if (lines.size() < 4) return false;
    bool okGroup = false, okStart = false;
    r.pgid = lines[0].toLongLong(&okGroup);
    r.start = lines[1].toLongLong(&okStart);
    r.boot = lines[2];
    r.program = lines[3];
    return okGroup && okStart && r.pgid > 1 && !r.boot.isEmpty() && r.program.startsWith('/');
}

// The recorded run still holds its group: see endRecorded.
bool stillTheRun(const Record& r)
{
    if (r.boot != bootId() || r.pgid == qint64(::getpgrp())) return false;
    const QList<QByteArray> leader = statFields(r.pgid);
    if (live(leader)) return leader[2].toLongLong() == r.pgid && leader[19].toLongLong() == r.start &&
                             runs(commandLine(r.pgid), r.program);
    const QList<qint64> left = ProcessGroup::members(r.pgid);
    if (left.isEmpty()) return false;
    for (const qint64 pid : left) {
        const QList<QByteArray> f = statFields(pid);
        const QList<QByteArray> argv = commandLine(pid);
        if (!live(f) || f[19].toLongLong() < r.start || !(runs(argv, r.program) || isConverter(argv))) return false;
    }
    return true;
}
}

ProcessGroup::ProcessGroup(QObject* parent) : QObject(parent)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    connect(&process, &QProcess::readyReadStandardOutput, this, &ProcessGroup::standardOutputReady);
    connect(&process, &QProcess::readyReadStandardError, this, &ProcessGroup::standardErrorReady);
    connect(&process, &QProcess::finished, this, &ProcessGroup::leaderFinished);
    killTimer.setSingleShot(true);
    connect(&killTimer, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
    emptyPoll.setInterval(kPollMs);
    connect(&emptyPoll, &QTimer::timeout, this, &ProcessGroup::checkEmpty);
}

ProcessGroup::~ProcessGroup()
{
    if (!active) return;
    disconnect(&process, nullptr, this, nullptr);
    signalGroup(SIGKILL);
    // a blocking wait for the reap only: nothing is dispatched meanwhile
    process.waitForFinished(2000);
    dropRecord();
}

void ProcessGroup::dropRecord()
{
    if (recorded) QFile::remove(recordPath);
    recorded = false;
}

bool ProcessGroup::start(const QString& program, const QStringList& args, const QString& workingFolder)
{
    if (active) return false;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(workingFolder);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    pgid = process.processId();
    recorded = !recordPath.isEmpty() && writeRecord(recordPath, pgid, program);
    active = true;
    stopping = false;
    leaderDone = false;
    leaderCode = 0;
    leaderCrashed = false;
    return true;
}

void ProcessGroup::signalGroup(int sig)
{
    if (pgid <= 0) return;
    // While the leader is not reaped its pid holds the group id; after that the id is still ours
    // only while some member of the group lives, so look first.
    if (!leaderDone || !members(pgid).isEmpty()) ::kill(-pid_t(pgid), sig);
}

void ProcessGroup::terminate(int graceMs)
{
    if (!active || stopping) return;
    stopping = true;
    signalGroup(SIGTERM);
    killTimer.start(graceMs);
    stopClock.start();
}

void ProcessGroup::leaderFinished(int exitCode, QProcess::ExitStatus status)
{
    leaderDone = true;
    leaderCode = exitCode;
    leaderCrashed = status == QProcess::CrashExit;
    leaderClock.start();
    checkEmpty();
    if (active) emptyPoll.start();
}

void ProcessGroup::checkEmpty()
{
    if (!active || !leaderDone) return;
    // zombies waiting for their reaper count as gone
    const bool empty = groupGone(pgid) || members(pgid).isEmpty();
    // what the leader left behind when it ended by itself belongs to the run: end it as well
    if (!empty && !stopping && leaderClock.elapsed() >= kStragglersMs) terminate();
    // unkillable (uninterruptible sleep): report the end anyway rather than hang the window
    const bool givenUp = stopping && !killTimer.isActive() && stopClock.elapsed() >= killTimer.interval() + kGiveUpMs;
    if (!empty && !givenUp) return;
    emptyPoll.stop();
    killTimer.stop();
    active = false;
    stopping = false;
    dropRecord();
    emit ended(leaderCode, leaderCrashed);
}

QList<qint64> ProcessGroup::members(qint64 group)
{
    QList<qint64> found;
    if (group <= 0) return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses
        const int close = line.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3) continue;
        if (fields[0] == "Z" || fields[0] == "X") continue;
        if (fields[2].toLongLong() == group) found.append(pid);
    }
    return found;
}

bool ProcessGroup::writeRecord(const QString& path, qint64 group, const QString& program)
{
    const QList<QByteArray> leader = statFields(group);
    if (!live(leader)) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray::number(group) + '\n' + leader[19] + '\n' + bootId() + '\n' + program.toUtf8() + '\n');
    return f.commit();
}

bool ProcessGroup::endRecorded(const QString& path, int graceMs)
{
    Record r;
    const bool found = readRecord(path, r) && stillTheRun(r);
    if (found) {
        ::kill(-pid_t(r.pgid), SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (!groupGone(r.pgid) && !members(r.pgid).isEmpty() && waited.elapsed() < graceMs) QThread::msleep(10);
        // looked at again: the group may have ended and its id been taken meanwhile
        if (stillTheRun(r)) ::kill(-pid_t(r.pgid), SIGKILL);
    }
    QFile::remove(path);
    return found;
}
