// The performance presets on fake controls, the CPU mean from synthetic counters and the
// window's place in each width mode.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine/adcpuusage.h"
#include "mainwindow/logic/cpumean.h"
#include "mainwindow/logic/presetcontrols.h"
#include "mainwindow/logic/windowgeometry.h"
#include "tests/mainwindow/support/fakeviews.h"

namespace {
// The presets' host records what the presets ask of the window.
struct PresetRig : PresetControls::Host {
    // p gets this rig as its Host, so the presets' calls to extendedView, setdisplayspec and
    // setFace land in the fields below; its control pointers are filled in the constructor body.
    PresetControls p{*this};
    std::array<FakeControl, 8> labels;
    std::array<FakeControl, 2> jogs, needles, compasses, centre, leds;
    // spec starts at -1 so that a preset that never calls setdisplayspec shows in the check,
    // unlike a call with 0.
    int configup = 0, configbu = 0, spec = -1;
    // true makes extendedView report the "Extended" view, the case where the high preset hides the
    // time labels.
    bool extended = true;
    std::map<int, QString> faces;
    PresetRig()
    {
        for (size_t i = 0; i < 8; ++i) p.timeLabels[i] = &labels[i];
        for (size_t i = 0; i < 2; ++i) {
            p.jogPanels[i] = &jogs[i];
            p.needles[i] = &needles[i];
            p.compasses[i] = &compasses[i];
            p.centreMeters[i] = &centre[i];
            p.leds[i] = &leds[i];
            // The jog panels start hidden, so the table can tell that medium and low show them
            // while high leaves them as they were.
            jogs[i].visible_ = false;
        }
        p.configup = &configup;
        p.configbu = &configbu;
    }
    bool extendedView() override { return extended; }
    void setdisplayspec(int m) override { spec = m; }
    void setFace(int deck, const QString& h) override { faces[deck] = h; }
    // field is a pointer to a bool member, such as &FakeControl::visible_, read on both decks'
    // controls.
    bool all(const std::array<FakeControl, 2>& c, bool FakeControl::*field) const
    {
        return c[0].*field && c[1].*field;
    }
    bool none(const std::array<FakeControl, 2>& c, bool FakeControl::*field) const
    {
        return !(c[0].*field) && !(c[1].*field);
    }
};
}  // namespace

TEST(PerformancePresets, TheTable)
{
    struct Row {
        int level;
        int spec, up, bu;
        bool needles, compasses, centre;
        const char *faceA, *faceB;
    } rows[] = {
        {0, 0, 5, 75, true, true, true, "vuanalogicoA", "vuanalogicob"},
        {1, 0, 8, 200, false, true, false, "vuanalogico", "vuanalogico2"},
        {2, 1, 10, 250, false, false, false, "vuanalogico", "vuanalogico2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        PresetRig g;
        g.p.apply(r.level);
        EXPECT_EQ(g.spec, r.spec);
        EXPECT_EQ(g.configup, r.up);
        EXPECT_EQ(g.configbu, r.bu);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(g.needles[i].visible_, r.needles);
            EXPECT_EQ(g.needles[i].enabled_, r.needles);
            EXPECT_EQ(g.leds[i].visible_, r.needles);
            EXPECT_EQ(g.compasses[i].visible_, r.compasses);
            EXPECT_EQ(g.compasses[i].enabled_, r.compasses);
            EXPECT_EQ(g.centre[i].visible_, r.centre);
            // the jog panels: shown by medium and low, left as they are by high
            EXPECT_EQ(g.jogs[i].visible_, r.level != 0);
        }
        EXPECT_EQ(g.faces[1], QLatin1String(r.faceA));
        EXPECT_EQ(g.faces[2], QLatin1String(r.faceB));
        EXPECT_EQ(g.p.metersEnabled(), r.level == 0);
        // time labels: hidden by high in the "Extended" view only
        for (const FakeControl& l : g.labels) EXPECT_EQ(l.visible_, r.level != 0);
    }
}

TEST(PerformancePresets, LowHidesTheMetersAndHighRestoresThem)
{
    PresetRig g;
    g.p.lowp();
    EXPECT_TRUE(g.none(g.needles, &FakeControl::visible_));
    EXPECT_TRUE(g.none(g.compasses, &FakeControl::visible_));
    EXPECT_EQ(g.spec, 1);
    g.p.higp();
    EXPECT_TRUE(g.all(g.needles, &FakeControl::visible_));
    EXPECT_TRUE(g.all(g.compasses, &FakeControl::visible_));
    EXPECT_TRUE(g.all(g.centre, &FakeControl::visible_));
    EXPECT_EQ(g.spec, 0);
    // high while the combo reads "Essential" shows the time labels
    g.extended = false;
    g.p.higp();
    for (const FakeControl& l : g.labels) EXPECT_TRUE(l.visible_);
    // a level outside 0..2 changes nothing
    g.p.apply(7);
    EXPECT_EQ(g.configup, 5);
}

namespace {
// one /proc/stat: the total line, then each processor's busy and idle jiffies
QByteArray stat(const std::vector<std::pair<uint64_t, uint64_t>>& cpus)
{
    // The summary line sums the processors: busy goes in the first counter column and idle in the
    // fourth, the rest zero; {{400, 800}, {600, 600}} gives "cpu  1000 0 0 1400 0 0 0 0 0 0".
    uint64_t busy = 0, idle = 0;
    for (auto [b, i] : cpus) busy += b, idle += i;
    QByteArray out = "cpu  " + QByteArray::number(busy) + " 0 0 " + QByteArray::number(idle) + " 0 0 0 0 0 0\n";
    for (size_t n = 0; n < cpus.size(); ++n)
        out += "cpu" + QByteArray::number(qulonglong(n)) + " " + QByteArray::number(cpus[n].first) + " 0 0 " +
               QByteArray::number(cpus[n].second) + " 0 0 0 0 0 0\n";
    // The trailing non-cpu lines follow the per-processor lines, as in the real file.
    return out + "intr 0\nctxt 0\n";
}

void write(const QString& f, const QByteArray& b)
{
    QFile file(f);
    // Truncate keeps a shorter later snapshot from leaving bytes of the earlier one behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(b);
}
}  // namespace

TEST(CpuMeanLevel, MeanOfTwoSnapshots)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("stat"));
    // The mean is taken over each processor's busy share of its own change: in the last row 100 %,
    // 0 %, 50 % and 25 % give 175 / 4 = 43.75.
    struct Row {
        std::vector<std::pair<uint64_t, uint64_t>> before, after;
        double mean;
    } rows[] = {
        // 30 % and 50 % busy over 1000 jiffies each
        {{{100, 100}, {100, 100}}, {{400, 800}, {600, 600}}, 40.0},
        // a processor at 0 % still counts
        {{{0, 0}, {0, 0}}, {{0, 1000}, {600, 400}}, 30.0},
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{1000, 0}, {0, 1000}, {500, 500}, {250, 750}}, 43.75},
    };
    for (const Row& r : rows) {
        write(f, stat(r.before));
        // The first cpuMean call only takes the baseline snapshot, and its result is ignored; the
        // second compares against it.
        SetCPUDataSource(f);
        cpuMean();
        write(f, stat(r.after));
        EXPECT_DOUBLE_EQ(cpuMean(), r.mean);
    }
    // Points the reader back at the live counters so that later tests in the process do not read
    // the deleted temporary file.
    SetCPUDataSource(QStringLiteral("/proc/stat"));
}

TEST(CpuMeanLevel, MalformedOrMissingCountersGiveZero)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("stat"));
    for (const QByteArray& bad : {QByteArray(), QByteArray("cpu garbage\n"), QByteArray("\x01\x02\xff"),
                                  QByteArray("intr 1 2 3\n")}) {
        write(f, bad);
        SetCPUDataSource(f);
        // The bad input is printed in hex because some of it is not printable.
        EXPECT_EQ(cpuMean(), 0.0) << bad.toHex().constData();
    }
    // A file that does not exist gives zero, like malformed counters.
    SetCPUDataSource(dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(cpuMean(), 0.0);
    SetCPUDataSource(QStringLiteral("/proc/stat"));
    // Live counters only have to give a percentage in 0..100; their exact value is not known.
    const double live = cpuMean();
    EXPECT_GE(live, 0.0);
    EXPECT_LE(live, 100.0);
}

TEST(DeckViewsAndWindowSize, WindowGeometryTable)
{
    struct Row {
        QRect screen, work;
        bool wide;
        QRect window;
    } rows[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, {320, 0, 1280, 1040}},
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, false, {448, 0, 1024, 1040}},
        {{0, 0, 1024, 768}, {0, 0, 1024, 740}, true, {0, 0, 1024, 740}},
        {{0, 0, 1024, 768}, {0, 0, 1024, 740}, false, {0, 0, 1024, 740}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}, false, {0, 0, 1024, 600}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}, true, {0, 0, 1024, 600}},
        {{0, 0, 1500, 900}, {0, 30, 1500, 870}, true, {110, 30, 1280, 870}},
        // a panel on the left, a second monitor to the right
        {{0, 0, 1920, 1080}, {64, 0, 1856, 1080}, false, {448, 0, 1024, 1080}},
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, false, {2048, 0, 1024, 1024}},
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, true, {1920, 0, 1280, 1024}},
        {{-1024, 0, 1024, 768}, {-1024, 0, 1024, 768}, false, {-1024, 0, 1024, 768}},
    };
    // The expected rows follow from the numbers: the window is 1280 wide in wide mode and 1024
    // otherwise, centred on the screen, with top and height from the work area. On 1920 that puts
    // x at 320 or 448, also with a panel on the left. A screen narrower than the window keeps it
    // at the screen's left edge. A second monitor at 1920 gives 1920 + (1280 - 1024) / 2 = 2048.
    for (const Row& r : rows)
        EXPECT_EQ(WindowGeometry::place(r.screen, r.work, r.wide), r.window)
            << r.screen.width() << " wide screen at " << r.screen.left() << (r.wide ? ", wide mode" : "");
}
