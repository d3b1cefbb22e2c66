// The library file where the user cannot write it or cannot have it: read-only (even root cannot
// write through a read-only mount), on a full disk, in a folder that cannot be written, locked by
// another program. Each is told by its own cause and remedy; a file that can only be read opens
// read-only and refuses every change. Mounts are made in the test's own mount namespace.
#include <gtest/gtest.h>

#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include "base/psoundconfig.h"
#include "library/sqliteexception.h"
#include "library/tmsql.h"
#include "tests/library/damagedlibrary.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/privatemounts.h"

namespace {

QByteArray sum(const QString& path)
{
    return QCryptographicHash::hash(damagedlibrary::read(path), QCryptographicHash::Sha256);
}

}  // namespace

// A full disk, a folder that cannot be written and a lock another connection holds each stop
// the open with their own cause and what to do about it, not the advice for a damaged file;
// the file keeps every byte.
TEST(LibraryFile, EachCauseIsNamedAtOpen)
{
    QString why;
    if (!testsupport::privateMounts(&why)) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const damagedlibrary::Library good = damagedlibrary::make(dir.filePath("good.db"), 300);
    std::unique_ptr<TSQLiteDatabase> holder;
    const struct {
        const char* name;
        std::function<bool(const QString& folder)> make;  // with korvanta.db in the folder
        LibraryFault fault;
        QStringList says;
    } cases[] = {
        {"a full disk",
         [&](const QString& folder) {
             return testsupport::mountTmpfs(folder, 1 << 20, &why) &&
                    damagedlibrary::write(folder + "/korvanta.db", good.bytes) &&
                    testsupport::fillUp(folder + "/filler", &why);
         },
         LibraryFault::DiskFull,
         {"the disk it is on is full", "Make room on that disk"}},
        {"a folder that cannot be written",
         [&](const QString& folder) {
             return damagedlibrary::write(folder + "/korvanta.db", good.bytes) &&
                    testsupport::bindReadOnly(folder, &why);
         },
         LibraryFault::CannotWrite,
         {"or the file cannot be written", "Allow writing to the folder"}},
        {"a lock another program holds",
         [&](const QString& folder) {
             if (!damagedlibrary::write(folder + "/korvanta.db", good.bytes)) return false;
             holder = std::make_unique<TSQLiteDatabase>(folder + "/korvanta.db");
             holder->GetTableString("PRAGMA locking_mode = EXCLUSIVE");
             holder->ExecSQL("BEGIN EXCLUSIVE");
             holder->ExecSQL("UPDATE grupos SET orden = orden");
             holder->ExecSQL("COMMIT");
             return true;
         },
         LibraryFault::InUse,
         {"another program is using it", "Close that program"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.make(folder)) << why.toStdString();
        const QString file = folder + "/korvanta.db";
        const QByteArray before = sum(file);
        try {
            Tmsql sql(file);
            ADD_FAILURE() << "opened";
        } catch (const ELibraryFile& e) {
            EXPECT_EQ(int(e.fault()), int(c.fault)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            for (const QString& s : c.says) EXPECT_TRUE(e.message().contains(s)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("Restore it from a copy")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("damaged")) << e.message().toStdString();
        }
        holder.reset();
        EXPECT_EQ(sum(file), before);
        testsupport::unmount(folder);
    }
}

// A file that cannot be written (bound read-only: root cannot write it either) opens read-only
// with every row; each change answers that it did not reach the file and why, and the file keeps
// every byte.
TEST(LibraryFile, AFileThatCannotBeWrittenOpensReadOnlyAndRefusesEveryChange)
{
    QString why;
    if (!testsupport::privateMounts(&why)) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath("korvanta.db");
    double sub = 0, list = 0, entry = 0, listed = 0;
    {
        Tmsql sql(file);
        sub = sql.altadesubgrupo(0, "Sub", true, 1);
        list = sql.altadegrupo(1, "List", true, 0);
        Ttagsong t;
        t.alfichero = "/m/a.mp3";
        t.Artist = "A";
        entry = sql.altadecancion(0, t, sub, 1);
        t.orden = 1;
        listed = sql.altadecancion(1, t, list, list);
        t.alfichero = "/m/b.mp3";
        sql.altadecancion(1, t, list, list);
    }
    ASSERT_GT(entry, 0);
    ASSERT_GT(listed, 0);
    ASSERT_TRUE(testsupport::bindReadOnly(file, &why)) << why.toStdString();
    const QByteArray before = sum(file);
    {
        ::testing::internal::CaptureStderr();
        Tmsql sql(file);
        EXPECT_TRUE(sql.readOnly());
        EXPECT_TRUE(sql.readOnlyNotice().contains(file));
        EXPECT_EQ(sql.db().GetTableValue("SELECT count(*) FROM songs"), 3);
        Ttagsong t;
        t.alfichero = QString::number(entry);
        t.Artist = "Changed";
        EXPECT_EQ(sql.altadegrupo(0, "Renamed", false, 1), 0);
        EXPECT_EQ(sql.altadesubgrupo(0, "Renamed", false, sub), 0);
        EXPECT_FALSE(sql.modificacancion(t));
        EXPECT_FALSE(sql.borracancion(0, 0, sub, QString::number(entry)));
        EXPECT_FALSE(sql.vaciagrupo(0, QString::number(sub), false));
        EXPECT_FALSE(sql.borragrupo(0, QString::number(sub), false));
        EXPECT_FALSE(sql.borragrupo(1, QString::number(list), false));
        EXPECT_EQ(sql.muevecancion(2, 1, list, listed), -1);  // it stands at 2
        t.alfichero = "/m/c.mp3";
        EXPECT_EQ(sql.altadecancion(0, t, 1, 1), 0);
        EXPECT_EQ(sql.altadegrupo(0, "New", true, 0), 0);
        EXPECT_EQ(sql.failureCause(), "the library file cannot be written");
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(sum(file), before);
    testsupport::unmount(file);
}
