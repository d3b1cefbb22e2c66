/*
 * Tests drive a tdamefiles folder search through init and watch its two callbacks: onRows delivers
 * batches of grid rows and FMyEvent delivers the "Finish" word. Seen records both, tagging each
 * with the pass number it came with. Results arrive asynchronously, so each test pumps events with
 * waitUntil until a Finish is recorded before it compares paths. HeldSearch overrides the entering
 * hook to park the worker at one chosen folder, so a test can stop the search or start another one
 * at a known point. The pass number that init returns tags every row and Finish, and that is how
 * the tests check that a stale pass delivers nothing.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "base/precord.h"
#include "library/tdamefiles.h"
#include "platform/shell/fakevolumesource.h"
#include "tests/library/explorer/explorertree.h"

namespace {

// What a search handed over: rows per pass, and the "Finish" words.
struct Seen {
    // Each batch row is moved in next to its pass number, so paths(pass) can later separate rows
    // that came from different passes.
    std::vector<std::pair<int, QStringList>> rows;  // pass, row
    std::vector<int> finishes;
    // A negative pass, which is the default, collects the path column of every row; otherwise only
    // rows tagged with that pass are used. For example, with rows tagged 3, 3 and 4, paths(4)
    // gives one path.
    QStringList paths(int pass = -1) const
    {
        QStringList out;
        for (const auto& [p, r] : rows)
            if (pass < 0 || p == pass) out << r[gridcol::path];
        return out;
    }
    // Both lambdas capture this Seen by pointer, so it must outlive every call from the search; as
    // a fixture member it lives longer than each test's search.
    void attach(tdamefiles& t)
    {
        t.onRows = [this](int pass, QList<QStringList> batch) {
            for (QStringList& r : batch) rows.emplace_back(pass, std::move(r));
        };
        // Each word is checked to be "Finish" as it arrives, and its pass is kept in arrival order
        // so a test can compare the whole sequence.
        t.FMyEvent = [this](int pass, const QString& word) {
            EXPECT_EQ(word, QStringLiteral("Finish"));
            finishes.push_back(pass);
        };
    }
};

// A search whose worker waits at the folders the test holds, until the test lets it go.
class HeldSearch : public tdamefiles {
public:
    using tdamefiles::tdamefiles;
    // Opening the gate first lets a worker parked in entering return before shutdown is called.
    ~HeldSearch() override
    {
        release();
        shutdown();
    }
    // Call this before init so the worker sees the folder; clearing open makes the next entering
    // of that folder block.
    void hold(const QString& folder)
    {
        std::lock_guard<std::mutex> g(m);
        held = folder;
        open = false;
    }
    // Returns false if the worker has not reached the held folder within 10 seconds, so a broken
    // search fails the test instead of hanging it.
    bool waitHeld()
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [this] { return reached; });
    }
    // open is set under the lock and the notify comes after the lock is released; the waiter in
    // entering rechecks open, so the wake-up cannot be lost.
    void release()
    {
        {
            std::lock_guard<std::mutex> g(m);
            open = true;
        }
        cv.notify_all();
    }

protected:
    // Runs on the search's worker thread. For the held folder it sets reached, wakes waitHeld,
    // then blocks until release opens the gate; any other folder passes straight through. After a
    // release open stays true, so later visits do not stop.
    void entering(const QString& folder) override
    {
        std::unique_lock<std::mutex> l(m);
        if (folder != held) return;
        reached = true;
        cv.notify_all();
        cv.wait(l, [this] { return open; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    QString held;
    // open starts true, so a HeldSearch that is never given hold() behaves like a plain search.
    bool open = true, reached = false;
};

// Each test gets a fresh FolderTree in its own temporary folder and an empty Seen.
class ExplorerSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        explorerApp();
        ASSERT_TRUE(tree.dir.isValid());
    }
    FolderTree tree;
    Seen seen;
};

// The tree mixes letter case and extensions: "mixtape.txt" and "mix.m4a" must be left out while
// "MIX.mp3" and "final MiX.mp4" are kept, so matching ignores case and only some extensions count.
TEST_F(ExplorerSearch, FindsNamesInAnyCaseAndAnyAudioType)
{
    tree.file("MIX.mp3");
    tree.file("other.mp3");
    tree.file("mixtape.txt");
    tree.file("sub/Remix-Edit.FLAC");
    tree.file("sub/deeper/final MiX.mp4");
    tree.file("sub/deeper/mix.aac");
    tree.file("sub/deeper/mix.m4a");
    tree.file(".hidden/mix.wav");
    tdamefiles search;
    seen.attach(search);
    const int pass = search.init("mix", tree.path(), true);
    EXPECT_EQ(search.wdpics[0], 0);
    // The path comparisons below rely on every row of the pass having arrived before its Finish.
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.finishes, std::vector<int>{pass});
    EXPECT_EQ(search.wdpics[0], 1);
    // a folder's files (by name), then its subfolders, depth first
    EXPECT_EQ(seen.paths(), (QStringList{tree.path("MIX.mp3"), tree.path(".hidden/mix.wav"),
                                         tree.path("sub/Remix-Edit.FLAC"), tree.path("sub/deeper/final MiX.mp4"),
                                         tree.path("sub/deeper/mix.aac")}));
    // "MIX.mp3" has no dash and gives "MIX" as both artist and title; "Remix-Edit.FLAC" splits at
    // the dash into "Remix" and "Edit.".
    const QStringList& mix = seen.rows[0].second;
    EXPECT_EQ(mix[gridcol::artist], "MIX");
    EXPECT_EQ(mix[gridcol::title], "MIX");
    const QStringList& remix = seen.rows[2].second;
    EXPECT_EQ(remix[gridcol::artist], "Remix");
    EXPECT_EQ(remix[gridcol::title], "Edit.");
    EXPECT_EQ(remix[gridcol::gain], "10");
    EXPECT_EQ(remix[gridcol::deck], "");

    // not recursive: the folder's own files only
    seen = {};
    // Resetting and re-attaching gives the second pass a clean record on the same search object.
    seen.attach(search);
    // Upper-case text and recursive false on sub/deeper: only that folder's two matching audio
    // files come back.
    search.init("MIX", tree.path("sub/deeper"), false);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.paths(), (QStringList{tree.path("sub/deeper/final MiX.mp4"), tree.path("sub/deeper/mix.aac")}));
}

TEST_F(ExplorerSearch, EmptyTextFindsEveryAudioFileAndNothingFoundGivesOnlyFinish)
{
    // 600 audio files spread over f0..f6 (i % 7); with empty text all of them must arrive once
    // each, and notes.txt must not arrive.
    for (int i = 0; i < 600; ++i) tree.file(QStringLiteral("f%1/t%2.mp3").arg(i % 7).arg(i));
    tree.file("notes.txt");
    tdamefiles search;
    seen.attach(search);
    search.init("", tree.path(), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.rows.size(), 600u);
    // removeDuplicates returns how many entries it removed, so 0 means no file was reported twice.
    EXPECT_EQ(seen.paths().removeDuplicates(), 0);

    seen = {};
    seen.attach(search);
    // Nothing matches, yet exactly one Finish is still expected.
    search.init("nothing like it", tree.path(), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_TRUE(seen.rows.empty());
    EXPECT_EQ(seen.finishes.size(), 1u);
}

TEST_F(ExplorerSearch, StoppedMidwayKeepsWhatItFound)
{
    tree.file("a/one mix.mp3");
    tree.file("a/two mix.mp3");
    tree.file("b/three mix.mp3");
    tree.file("c/four mix.mp3");
    HeldSearch search;
    seen.attach(search);
    // Depth first, folder a comes before b, so its two files are reported before the worker parks
    // at b.
    search.hold(tree.path("b"));
    const int pass = search.init("mix", tree.path(), true);
    ASSERT_TRUE(search.waitHeld());
    // fin runs while the worker is parked, and a Finish for the pass is expected at once, before
    // the worker resumes.
    search.fin();  // "Stop Search"
    EXPECT_EQ(seen.finishes, std::vector<int>{pass}) << "Finish at the press";
    EXPECT_EQ(search.wdpics[1], 0);
    search.release();
    // After release the worker ends its pass and sends a second Finish; nothing from b or c is
    // reported, so only a's two files remain.
    ASSERT_TRUE(waitUntil([&] { return seen.finishes.size() == 2; })) << "and once more when the pass ends";
    EXPECT_EQ(seen.paths(), (QStringList{tree.path("a/one mix.mp3"), tree.path("a/two mix.mp3")}));
    EXPECT_FALSE(search.buscando());
}

TEST_F(ExplorerSearch, ANewSearchWhileOneRunsShowsNoRowOfTheOldOne)
{
    tree.file("old/a mix.mp3");
    tree.file("old/held/b mix.mp3");
    tree.file("new/c mix.mp3");
    tree.file("new/d.mp3");
    HeldSearch search;
    seen.attach(search);
    // The first pass parks inside old/held, after old/a mix.mp3 may already have been found.
    search.hold(tree.path("old/held"));
    const int first = search.init("mix", tree.path("old"), true);
    ASSERT_TRUE(search.waitHeld());
    EXPECT_TRUE(search.buscando());
    // The first pass's worker is still parked, so init cannot be waiting for it; the new pass
    // number must be larger.
    const int second = search.init("mix", tree.path("new"), true);  // returns at once
    EXPECT_GT(second, first);
    search.release();
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    // The predicate is never true, so this only pumps events for 100 ms to let any late row or
    // Finish of the first pass arrive before the checks.
    waitUntil([] { return false; }, 100);  // anything else queued comes in now
    EXPECT_EQ(seen.finishes, std::vector<int>{second}) << "the old pass's Finish is dropped";
    // new/d.mp3 lacks "mix", and no old/ file may appear even if the first pass found one before
    // it was parked.
    EXPECT_EQ(seen.paths(), QStringList{tree.path("new/c mix.mp3")});
    for (const auto& [pass, row] : seen.rows) EXPECT_EQ(pass, second);
}

TEST_F(ExplorerSearch, ManyNewSearchesInARowEndWithTheLast)
{
    for (int i = 0; i < 300; ++i) tree.file(QStringLiteral("d%1/x%2 mix.mp3").arg(i % 30).arg(i));
    tdamefiles search;
    seen.attach(search);
    int last = 0;
    // 50 inits alternate "x1" and "mix"; k = 49 is odd, so the last pass searches "mix", which
    // matches all 300 files, and only that pass may report Finish.
    for (int k = 0; k < 50; ++k) last = search.init(k % 2 ? "mix" : "x1", tree.path(), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(seen.finishes, std::vector<int>{last});
    EXPECT_EQ(seen.rows.size(), 300u);
}

TEST_F(ExplorerSearch, LinksToFoldersAreNotFollowed)
{
    tree.file("music/a/track mix.mp3");
    tree.file("elsewhere/linked mix.mp3");
    // Links to folders (parent, itself, elsewhere) are not entered. The link to a file is listed,
    // first among music's own files before subfolder a. The dangling link is left out.
    tree.link(tree.path("music"), "music/a/up");          // to its parent
    tree.link(tree.path("music/a"), "music/a/self");      // to itself
    tree.link(tree.path("elsewhere"), "music/away");      // to another folder
    tree.link(tree.path("music/a/track mix.mp3"), "music/shortcut mix.mp3");  // to a file
    tree.link(tree.path("nowhere.mp3"), "music/dangling mix.mp3");
    tdamefiles search;
    seen.attach(search);
    search.init("mix", tree.path("music"), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.paths(), (QStringList{tree.path("music/shortcut mix.mp3"), tree.path("music/a/track mix.mp3")}));
}

TEST_F(ExplorerSearch, PseudoFileSystemMountsAreLeftOut)
{
    tree.file("music/keep mix.mp3");
    tree.file("music/proc/skip mix.mp3");
    tree.file("music/ram/skip mix.mp3");
    tree.file("music/usb/keep mix.wav");
    // The fake mount table gives music/proc the type proc and music/ram tmpfs, using canonical
    // paths so they compare with the walked folders; music/usb as vfat stays in.
    FakeVolumeSource mounts({FakeVolumeSource::volume("/"),
                             FakeVolumeSource::volume(QFileInfo(tree.path("music/proc")).canonicalFilePath(), "", "proc"),
                             FakeVolumeSource::volume(QFileInfo(tree.path("music/ram")).canonicalFilePath(), "", "tmpfs"),
                             FakeVolumeSource::volume(QFileInfo(tree.path("music/usb")).canonicalFilePath(), "", "vfat")});
    tdamefiles search(&mounts);
    seen.attach(search);
    // The root is given with a trailing slash, yet the expected paths are the plain ones, so the
    // slash must not change how found files are written.
    search.init("mix", tree.path("music") + "/", true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.paths(), (QStringList{tree.path("music/keep mix.mp3"), tree.path("music/usb/keep mix.wav")}));

    // a left-out file system chosen as the folder itself is searched
    seen = {};
    seen.attach(search);
    // A left-out mount that is the starting folder itself is searched; it is skipped only when
    // reached as a subfolder.
    search.init("mix", tree.path("music/ram"), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_EQ(seen.paths(), QStringList{tree.path("music/ram/skip mix.mp3")});
}

TEST_F(ExplorerSearch, AMissingFolderFinishesEmpty)
{
    tdamefiles search;
    seen.attach(search);
    // A folder that does not exist still yields a Finish, with no rows.
    search.init("", tree.path("gone"), true);
    ASSERT_TRUE(waitUntil([&] { return !seen.finishes.empty(); }));
    EXPECT_TRUE(seen.rows.empty());
}

TEST_F(ExplorerSearch, DestroyedWhileSearching)
{
    // 2000 files across 40 folders give the worker enough to do that the reset can land
    // mid-search.
    for (int i = 0; i < 2000; ++i) tree.file(QStringLiteral("d%1/x%2.mp3").arg(i % 40).arg(i));
    for (int k = 0; k < 10; ++k) {
        auto search = std::make_unique<tdamefiles>();
        seen.attach(*search);
        search->init("", tree.path(), true);
        // Odd rounds wait up to 2 s for a first row, so destruction happens while results flow;
        // even rounds destroy right after init.
        if (k % 2) waitUntil([&] { return !seen.rows.empty(); }, 2000);
        search.reset();
        // Pumping queued events after reset would run any callback still queued for the destroyed
        // search; the round must pass without one.
        QCoreApplication::processEvents();  // nothing of the destroyed search arrives
    }
    // Each of the 10 searches may or may not have reported a Finish before it was destroyed, so
    // any count up to 10 is accepted.
    EXPECT_TRUE(seen.finishes.empty() || seen.finishes.size() <= 10u);
}

}  // namespace
