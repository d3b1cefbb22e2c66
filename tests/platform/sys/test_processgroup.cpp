// A child program in a process group of its own: the group ends as a whole, SIGKILL follows a
// SIGTERM that is ignored, and no other process is touched; a run recorded by an owner that
// crashed is ended by the next one, and nothing else is.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>

#include <gtest/gtest.h>

#include "tests/platform/sys/coreapp.h"

#include <unistd.h>

#include "platform/sys/processgroup.h"

TEST(ProcessGroup, ChildLeadsAGroupOfItsOwn)
{
    coreApp();
    ProcessGroup group;
    ASSERT_TRUE(group.start("/bin/sh", {"-c", "sleep 30 & echo started; wait"}, QDir::tempPath()));
    QSignalSpy out(&group, &ProcessGroup::standardOutputReady);
    ASSERT_TRUE(out.wait(5000));
    EXPECT_EQ(group.readStandardOutput(), "started\n");
    EXPECT_NE(group.groupId(), qint64(getpgrp()));
    EXPECT_EQ(ProcessGroup::members(group.groupId()).size(), 2);
    EXPECT_FALSE(group.start("/bin/true", {}, QDir::tempPath()));  // one run at a time
    QSignalSpy ended(&group, &ProcessGroup::ended);
    group.terminate();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(ProcessGroup::members(group.groupId()).isEmpty());
}

TEST(ProcessGroup, IgnoredTermIsFollowedByKill)
{
    coreApp();
    ProcessGroup group;
    // the shell and its child both ignore SIGTERM
    ASSERT_TRUE(group.start("/bin/sh", {"-c", "trap '' TERM; sleep 30 & echo started; wait"}, QDir::tempPath()));
    QSignalSpy out(&group, &ProcessGroup::standardOutputReady);
    ASSERT_TRUE(out.wait(5000));
    QSignalSpy ended(&group, &ProcessGroup::ended);
    QElapsedTimer clock;
    clock.start();
    group.terminate(258);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(ended.at(0).at(1).toBool());  // ended by a signal
    EXPECT_TRUE(ProcessGroup::members(group.groupId()).isEmpty());
}

TEST(ProcessGroup, OtherProcessesAreNotTouched)
{
    coreApp();
    ProcessGroup other, group;
    ASSERT_TRUE(other.start("/bin/sleep", {"30"}, QDir::tempPath()));
    ASSERT_TRUE(group.start("/bin/sleep", {"30"}, QDir::tempPath()));
    QSignalSpy ended(&group, &ProcessGroup::ended);
    group.terminate();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(ProcessGroup::members(other.groupId()), QList<qint64>{other.groupId()});
    EXPECT_TRUE(other.running());
}

TEST(ProcessGroup, LeftoversOfALeaderThatEndedAreEnded)
{
    coreApp();
    ProcessGroup group;
    ASSERT_TRUE(group.start("/bin/sh", {"-c", "sleep 30 & exit 4"}, QDir::tempPath()));
    QSignalSpy ended(&group, &ProcessGroup::ended);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(ended.at(0).at(0).toInt(), 4);
    EXPECT_TRUE(ProcessGroup::members(group.groupId()).isEmpty());
}

TEST(ProcessGroup, DestroyingARunningGroupKillsIt)
{
    coreApp();
    qint64 id = 0;
    {
        ProcessGroup group;
        ASSERT_TRUE(group.start("/bin/sh", {"-c", "sleep 30 & wait"}, QDir::tempPath()));
        id = group.groupId();
        QTRY_COMPARE_WITH_TIMEOUT(ProcessGroup::members(id).size(), 2, 5000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::members(id).isEmpty(), 2000);
}

namespace {

// A group left running as by an owner that crashed: `script` run by /bin/sh in a session of its
// own, its parent gone at once. Its group id (the leader's pid).
qint64 orphanGroup(const QString& script, int members)
{
    QProcess p;
    p.start("/bin/sh", {"-c", "setsid /bin/sh -c \"$0\" </dev/null >/dev/null 2>&1 & echo $!", script});
    p.waitForFinished(5000);
    const qint64 id = p.readAllStandardOutput().trimmed().toLongLong();
    QElapsedTimer t;
    t.start();
    while (ProcessGroup::members(id).size() < members && t.elapsed() < 5000) QThread::msleep(10);
    return id;
}

void endGroup(qint64 id)
{
    if (id > 1) ::kill(-pid_t(id), SIGKILL);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// A run is recorded while it goes; the record goes once the group has ended or been killed.
TEST(ProcessGroup, ARunIsRecordedWhileItGoes)
{
    coreApp();
    QTemporaryDir dir;
    const QString record = dir.filePath("run");
    ProcessGroup group;
    group.setRecordFile(record);
    ASSERT_TRUE(group.start("/bin/sleep", {"30"}, dir.path()));
    const QList<QByteArray> lines = readFile(record).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].toLongLong(), group.groupId());
    EXPECT_EQ(lines[3], "/bin/sleep");
    QSignalSpy ended(&group, &ProcessGroup::ended);
    group.terminate();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(QFile::exists(record));
    {
        ProcessGroup killed;
        killed.setRecordFile(record);
        ASSERT_TRUE(killed.start("/bin/sleep", {"30"}, dir.path()));
        EXPECT_TRUE(QFile::exists(record));
    }
    EXPECT_FALSE(QFile::exists(record));
}

// The run an owner that crashed left going is ended, its whole group, and no other process.
TEST(ProcessGroup, TheRecordedRunLeftBehindIsEndedAndNothingElse)
{
    coreApp();
    QTemporaryDir dir;
    const QString record = dir.filePath("run");
    const qint64 other = orphanGroup("sleep 30 & wait", 2);
    const qint64 run = orphanGroup("sleep 30 & sleep 31 & wait", 3);
    ASSERT_EQ(ProcessGroup::members(run).size(), 3);
    ASSERT_TRUE(ProcessGroup::writeRecord(record, run, "/bin/sh"));
    EXPECT_TRUE(ProcessGroup::endRecorded(record));
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::members(run).isEmpty(), 5000);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_EQ(ProcessGroup::members(other).size(), 2);
    // a second start finds no record and ends nothing
    EXPECT_FALSE(ProcessGroup::endRecorded(record));
    EXPECT_EQ(ProcessGroup::members(other).size(), 2);
    endGroup(other);
}

// A record that no longer names that run (the ids are reused, the program is another, the
// machine has been restarted since, the file is damaged) ends nothing and is deleted.
TEST(ProcessGroup, ARecordThatIsNoLongerTheRunEndsNothing)
{
    coreApp();
    QTemporaryDir dir;
    const QString record = dir.filePath("run");
    const qint64 group = orphanGroup("sleep 30 & wait", 2);
    ASSERT_TRUE(ProcessGroup::writeRecord(record, group, "/bin/sh"));
    const QList<QByteArray> good = readFile(record).split('\n');
    ASSERT_GE(good.size(), 4);
    const auto with = [&](int line, const QByteArray& value) {
        QList<QByteArray> l = good;
        l[line] = value;
        return l.join('\n');
    };
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"another start time", with(1, QByteArray::number(good[1].toLongLong() + 1))},
        {"another program", with(3, "/usr/bin/yt-dlp")},
        {"another boot", with(2, "00000000-0000-0000-0000-000000000000")},
        {"the first process", with(0, "1")},
        {"this process's own group", with(0, QByteArray::number(qint64(getpgrp())))},
        {"no number", with(0, "x")},
        {"a program without a folder", with(3, "sh")},
        {"cut short", good[0] + '\n' + good[1]},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        writeFile(record, c.text);
        EXPECT_FALSE(ProcessGroup::endRecorded(record)) << c.name;
        EXPECT_FALSE(QFile::exists(record)) << c.name;
        EXPECT_EQ(ProcessGroup::members(group).size(), 2) << c.name;
    }
    EXPECT_FALSE(ProcessGroup::endRecorded(dir.filePath("none")));
    endGroup(group);
}

// With the leader gone, what is left of the run is ended when it is the run's converter, and
// left alone when it is something else.
TEST(ProcessGroup, ARunWhoseLeaderIsGoneIsEndedOnlyWhenWhatIsLeftIsItsConverter)
{
    coreApp();
    QTemporaryDir dir;
    const QString ffmpeg = dir.filePath("ffmpeg");
    ASSERT_TRUE(QFile::link("/bin/sleep", ffmpeg));
    const QString record = dir.filePath("run");
    for (const bool converter : {true, false}) {
        const QString left = converter ? ffmpeg : QStringLiteral("sleep");
        const qint64 group = orphanGroup(left + " 30 & sleep 1", 2);
        ASSERT_TRUE(ProcessGroup::writeRecord(record, group, "/bin/sh"));
        // the leader ends; what it started stays
        QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::members(group).size() == 1 &&
                                     !ProcessGroup::members(group).contains(group),
                                 5000);
        EXPECT_EQ(ProcessGroup::endRecorded(record), converter);
        if (converter) QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::members(group).isEmpty(), 5000);
        else EXPECT_EQ(ProcessGroup::members(group).size(), 1);
        endGroup(group);
    }
}
