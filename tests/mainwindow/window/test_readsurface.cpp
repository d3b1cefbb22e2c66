// What a DJ reads while playing, on the real window at its designed sizes, judged by what the
// window paints: the needle meters and the times they show, the time labels when the meters
// are off, the two LED clocks, the spectrum view and its position bars, the sampler pads'
// captions, and the browser's rows of files that have gone and its title rows.
// Offscreen, in a private HOME; the decks play through the offline engine, pulled here.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <algorithm>
#include <map>
#include <vector>

#include "engine/visual/tvisuales.h"
#include "library/explorerlogic.h"
#include "library/tmsql.h"
#include "library/panels/tnskinexplore.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/form/formlook.h"
#include "mainwindow/panelview.h"
#include "platform/sound/sound.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/vr/tvrledclock.h"
#include "snkins/vr/tvrprogressbar.h"
#include "snkins/vr/tvrquorangularmeter.h"
#include "tests/mainwindow/support/decktone.h"
#include "tests/mainwindow/support/paintedpixels.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

carga* deck(Tform1& f, int n) { return n == 1 ? f.adj->carga1 : f.adj->carga2; }

// `seconds` of deck n's output pulled, as its device would pull them.
void play(Tform1& f, int n, double seconds)
{
    std::vector<int16_t> out(4096 * 2);
    int64_t left = int64_t(seconds * 44100);
    while (left > 0) {
        const int frames = int(std::min<int64_t>(left, 4096));
        ASSERT_GT(sound::getData(deck(f, n)->CMaster, out.data(), frames * 4), 0);
        left -= frames;
    }
}

// One deck tick (the times) and one status tick (the times onto the meters and labels).
void tick(Tform1& f, int n)
{
    deck(f, n)->fchangetimerTimer();
    f.Timer1Timer();
}

}  // namespace

TEST(DeckSurface, EachNeedleFollowsItsMetersPosition)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    // the jog wheels, which hold the meters, show once a deck holds a track
    for (int n = 1; n <= 2; ++n) ASSERT_TRUE(loadTone(rig, n)) << n;
    f.higp();
    for (const char* name : {"vu1", "vu2"}) {
        auto* vu = f.get<TVrQuorAngularMeter>(QLatin1String(name));
        ASSERT_TRUE(vu && vu->isVisibleTo(&f)) << name;
        QWidget* panel = vu->parentWidget();
        std::vector<QImage> shots;
        for (double at : {0.0, 16000.0, 32768.0}) {
            vu->SetPosition(at);
            shots.push_back(picture(panel));
        }
        for (size_t i = 0; i < shots.size(); ++i)
            for (size_t j = i + 1; j < shots.size(); ++j)
                EXPECT_FALSE(differing(shots[i], shots[j]).empty()) << name << ": positions " << i << " and " << j;
        // from the bottom of the scale to its top the needle sweeps across the meter
        const std::vector<QPoint> swept = differing(shots.front(), shots.back());
        EXPECT_GT(bounds(swept).width(), vu->width() / 3) << name;
        EXPECT_TRUE(insideRound(swept, panel, panel)) << name;
    }
}

TEST(DeckSurface, EachDeckShowsItsTimesWithTheMetersOnAndOff)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    ASSERT_EQ(f.get<QComboBox>(QStringLiteral("ComboBoxEx1"))->currentText(), QStringLiteral("Extended"));
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(loadTone(rig, n, 40)) << n;
        deck(f, n)->Play();
    }
    // meters on: the meter shows its deck's times, whole, inside its round panel
    f.higp();
    for (int n = 1; n <= 2; ++n) {
        auto* vu = f.get<TVrQuorAngularMeter>(n == 1 ? QStringLiteral("vu1") : QStringLiteral("vu2"));
        ASSERT_TRUE(vu && vu->isVisibleTo(&f));
        tick(f, n);
        const QString remain = vu->texto_remain(), elapsed = vu->texto_elapsed();
        const QImage before = picture(vu);
        play(f, n, 1.0);
        tick(f, n);
        EXPECT_NE(vu->texto_remain(), remain) << n;
        EXPECT_NE(vu->texto_elapsed(), elapsed) << n;
        EXPECT_EQ(vu->texto_remain(), deck(f, n)->basseqfx->remain.get()) << n;
        const std::vector<QPoint> texts = differing(before, picture(vu));
        ASSERT_GT(texts.size(), 20u) << "deck " << n << ": the meter does not show its times";
        EXPECT_TRUE(insideRound(texts, vu, vu->parentWidget())) << n;
        // the remaining time reads below the hub, the elapsed time below it
        EXPECT_GT(bounds(texts).top(), vu->height() / 2) << n;
    }
    // meters off (the medium preset): the labels show the same times
    f.medp();
    for (int n = 1; n <= 2; ++n) {
        auto* remain = f.get<QLabel>(n == 1 ? QStringLiteral("lremain1") : QStringLiteral("lremain2"));
        auto* elapsed = f.get<QLabel>(n == 1 ? QStringLiteral("lelapsed1") : QStringLiteral("lelapsed2"));
        ASSERT_TRUE(remain && elapsed);
        EXPECT_TRUE(remain->isVisibleTo(&f) && elapsed->isVisibleTo(&f)) << n;
        const QString before = remain->text();
        play(f, n, 1.0);
        tick(f, n);
        EXPECT_NE(remain->text(), before) << n;
        EXPECT_EQ(remain->text(), deck(f, n)->basseqfx->remain.get()) << n;
        EXPECT_EQ(elapsed->text(), deck(f, n)->basseqfx->elapsed.get()) << n;
    }
}

// The peak LEDs stand beside the needle meters' times: over each time's rectangle the window
// shows the meter's own pixels, the same with the LED there or hidden, lit or not.
TEST(DeckSurface, ThePeakLedsLeaveEachTimeWhole)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(loadTone(rig, n, 40)) << n;
        deck(f, n)->Play();
        play(f, n, 1.0);
        tick(f, n);
    }
    f.higp();
    for (int n = 1; n <= 2; ++n) {
        auto* vu = f.get<TVrQuorAngularMeter>(QStringLiteral("vu%1").arg(n));
        auto* led = f.get<QWidget>(QStringLiteral("led%1").arg(n));
        ASSERT_TRUE(vu && led && vu->isVisibleTo(&f) && led->isVisibleTo(&f)) << n;
        ASSERT_FALSE(vu->texto_elapsed().isEmpty()) << n;
        QWidget* panel = vu->parentWidget();
        const QImage withLed = picture(panel);
        led->hide();
        const QImage without = picture(panel);
        led->show();
        for (const QRect& text : timeRects(*vu)) {
            const QRect r = text.translated(vu->mapTo(panel, QPoint(0, 0)));
            SCOPED_TRACE(testing::Message() << "deck " << n << ", text at " << r.x() << "," << r.y() << " " << r.width()
                                            << "x" << r.height() << ", LED at " << led->x() << "," << led->y() << " "
                                            << led->width() << "x" << led->height());
            ASSERT_TRUE(panel->rect().contains(r));
            int covered = 0, changed = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    covered += panel->childAt(x, y) != vu;
                    changed += withLed.pixel(x, y) != without.pixel(x, y);
                }
            EXPECT_EQ(covered, 0) << "pixels of the text's rectangle under another control";
            EXPECT_EQ(changed, 0) << "pixels of the text's rectangle that the LED paints";
        }
    }
}

// The clocks show "HH:MM" whole inside their round faces, with no hour marks and no second
// dots: at the form's 64 x 55 even marks and dots one pixel wide would fall mostly on the digits.
TEST(DeckSurface, TheClocksShowHoursAndMinutesWholeInsideTheirFaces)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    for (const char* name : {"VrLedClock1", "VrLedClock2"}) {
        auto* clock = f.get<TVrLedClock>(QLatin1String(name));
        ASSERT_TRUE(clock) << name;
        EXPECT_EQ(clock->size(), QSize(64, 55)) << name;
        EXPECT_FALSE(clock->HourMarks()) << name;
        EXPECT_FALSE(clock->SecondsIndicator()) << name;
        const QDate today = QDate::currentDate();
        clock->SetTime(QDateTime(today, QTime(12, 34)));
        const QImage noon = picture(clock);
        clock->SetTime(QDateTime(today, QTime(9, 5)));
        const QImage morning = picture(clock);
        EXPECT_FALSE(differing(noon, morning).empty()) << name << ": 12:34 and 09:05 look alike";
        // the lit dots of both times lie whole inside the round face, and span most of it
        const QRgb face = noon.pixel(clock->width() / 2, 0);
        QRect digits;
        for (const QImage& shot : {noon, morning}) {
            std::vector<QPoint> lit;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != face) lit.push_back({x, y});
            ASSERT_FALSE(lit.empty()) << name;
            EXPECT_TRUE(insideRound(lit, clock, clock->parentWidget())) << name;
            EXPECT_GT(bounds(lit).width(), clock->width() / 2) << name;
            EXPECT_GE(bounds(lit).height(), 12) << name << ": digits too small to read";
            digits |= bounds(lit);
        }
        // the smallest marks and dots, drawn at 09:05:59 (sixty dots), fall mostly on the digits
        clock->SetTime(QDateTime(today, QTime(9, 5, 59)));
        const QImage plain = picture(clock);
        clock->SetTickWidth(1);
        clock->SetSecWidth(1);
        clock->SetHourMarks(true);
        clock->SetSecondsIndicator(true);
        const std::vector<QPoint> rings = differing(plain, picture(clock));
        ASSERT_FALSE(rings.empty()) << name;
        const long over = std::count_if(rings.begin(), rings.end(), [&](QPoint p) { return digits.contains(p); });
        EXPECT_GT(over * 2, long(rings.size()))
            << name << ": " << over << " of the rings' " << rings.size() << " pixels over the digits";
    }
}

TEST(DeckSurface, TheSpectrumViewPaintsBarsAndThePositionBarsSpanTheTrack)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    f.lowp();
    ASSERT_TRUE(f.visual && f.visual->displayspec);
    const struct {
        int n;
        const char* display;
        const char* bar;
        const char* overview;
        QRgb pen;  // the deck's bar colour
    } decks[] = {{1, "display1grande", "pro1", "displaypeq1", qRgb(0xFE, 0xB2, 0x0A)},
                 {2, "display2grande", "pro2", "displaypeq2", qRgb(0x8A, 0xCE, 0x1B)}};
    for (const auto& d : decks) {
        ASSERT_TRUE(loadTone(rig, d.n, 8, 440)) << d.n;
        deck(f, d.n)->Play();
        play(f, d.n, 0.1);
        d.n == 1 ? f.visual->moveit() : f.visual->moveit2();
        QWidget* display = f.get<QWidget>(QLatin1String(d.display));
        ASSERT_TRUE(display && display->isVisibleTo(&f));
        const QImage shot = picture(display);
        int bars = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) bars += shot.pixel(x, y) == d.pen;
        EXPECT_GE(bars, 15 * 20) << d.display << ": a 440 Hz tone paints no bar";

        // half way through the track the position bar stands at half its range
        auto* bar = f.get<TVrProgressBar>(QLatin1String(d.bar));
        ASSERT_TRUE(bar && bar->isVisibleTo(&f));
        EXPECT_EQ(bar->MaxValue(), f.get<QWidget>(QLatin1String(d.overview))->width() + 2) << d.bar;
        deck(f, d.n)->SetPositionm(1, 2);
        d.n == 1 ? f.visual->moveit() : f.visual->moveit2();
        EXPECT_NEAR(bar->Position(), 242, 1) << d.bar;
        EXPECT_EQ(bar->MaxValue(), 482) << d.bar;
    }
}

TEST(SongGridOnWindow, ARowWhoseFileIsDeletedReadsGreyAtTheNextPaint)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    ASSERT_TRUE(f.ep2);
    const QString folder = rig.dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"first.wav", "second.wav", "third.wav"})
        ASSERT_TRUE(deckrig::tone(folder + u'/' + QLatin1String(name), 44100, 0.5, 440));
    ASSERT_TRUE(f.ep2->panel()->logic().OndtChange(folder));
    TquorGrid* grid = f.ep2->sg();
    ASSERT_TRUE(grid);
    // a row other than the current one, in its own colours
    int row = -1;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Cells(6, r).endsWith(QLatin1String("second.wav"))) row = r;
    ASSERT_GT(row, 0);
    ASSERT_NE(grid->Row(), row);
    const QRect cells = grid->visualRect(grid->model()->index(row - grid->FixedRows(), 0))
                            .united(grid->visualRect(grid->model()->index(row - grid->FixedRows(), 5)));
    const auto shows = [&](const QColor& c) {
        const QImage shot = grid->viewport()->grab().toImage();
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x)
                if (shot.pixelColor(x, y) == c) return true;
        return false;
    };
    const QColor normal(221, 221, 221), missing(80, 80, 80);
    EXPECT_TRUE(shows(normal));
    EXPECT_FALSE(shows(missing));
    const QStringList listed = grid->Rows(row);
    ASSERT_TRUE(QFile::remove(grid->Cells(6, row)));
    EXPECT_TRUE(shows(missing)) << "the deleted file's row keeps its colour";
    EXPECT_FALSE(shows(normal));
    EXPECT_EQ(grid->Rows(row), listed) << "the row was listed again";
}

// The title row of each browser grid as the window paints it at the form's size (the wide mode):
// the width past the last column carries the title's own face, row for row, not the style's.
TEST(SongGridOnWindow, TheTitleRowPastTheLastColumnHasTheTitlesFace)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    f.modemax = true;
    f.maximizo();
    f.show();
    ASSERT_TRUE(waitUntil([&] { return f.isVisible(); }));
    int seen = 0;
    for (PanelView* v : f.panelViews()) {
        TquorGrid* grid = v ? v->sg() : nullptr;
        // (a panel the browser's arrangement folds away has no size)
        if (!grid || !grid->isVisibleTo(&f) || grid->width() == 0) continue;
        ++seen;
        SCOPED_TRACE(grid->objectName().toStdString());
        QHeaderView* header = grid->horizontalHeader();
        ASSERT_TRUE(header->isVisibleTo(&f));
        // the grid lays its header out once it is shown
        ASSERT_TRUE(waitUntil([&] { return header->width() > 0 && header->height() > 0; }));
        const QImage shot = picture(header);
        const int end = header->length() - header->offset();
        ASSERT_LT(end + 20, shot.width()) << "the columns fill the row";
        // the last column's face, right of its caption
        const int last = header->logicalIndexAt(end - 1);
        const int face = header->sectionViewportPosition(last) + header->sectionSize(last) - 4;
        int wrong = 0;
        QPoint first;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = end; x < shot.width() - 2; ++x)
                if (shot.pixel(x, y) != shot.pixel(face, y) && wrong++ == 0) first = QPoint(x, y);
        EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y() << ": #" << std::hex
                            << (shot.pixel(first) & 0xFFFFFF) << " where the title's face is #"
                            << (shot.pixel(face, first.y()) & 0xFFFFFF);
    }
    EXPECT_GE(seen, 2) << "the browser shows two grids";
}

// The sampler pads' captions (the samples' names, set while the program runs) on the pads as the
// window paints them, at rest and lit: whole inside the pad, at least 4.5:1 against its face; the
// default names whole, a name too long for a pad ends with an ellipsis there. The default samples, then six files of
// the configuration, the first with a long name.
TEST(SamplerPads, EachCaptionReadsWholeOnItsFace)
{
    const QString longName = QStringLiteral("Airhorn Of The Night Extended");
    const auto ownSamples = [&](const QString& profile) {
        QDir().mkpath(profile);
        QStringList set;
        for (int i = 1; i <= 6; ++i) {
            const QString file = profile + (i == 1 ? longName : QStringLiteral("HIT %1").arg(i)) + QStringLiteral(".wav");
            ASSERT_TRUE(deckrig::tone(file, 44100, 0.2, 440));
            set << QStringLiteral("s%1 = '%2'").arg(i).arg(file);
        }
        Tmsql sql(profile + QStringLiteral("korvanta.db"));
        sql.db().ExecSQL(QStringLiteral("UPDATE config SET ") + set.join(QStringLiteral(", ")));
    };
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "the configuration's samples" : "the default samples");
        WindowRig rig(own ? std::function<void(const QString&)>(ownSamples) : nullptr);
        Tform1& f = *rig.form;
        if (own) {
            ASSERT_TRUE(f.sp[0].endsWith(longName + QStringLiteral(".wav")));
            EXPECT_TRUE(f.get<TquorButton>(QStringLiteral("vl1"))->caption().endsWith(QChar(0x2026)));
        } else {
            // the default names ("ALARM 1", "ALARM 2" ...) stand whole, so that two pads never
            // read alike
            for (int i = 1; i <= 6; ++i)
                EXPECT_EQ(f.get<TquorButton>(QStringLiteral("vr%1").arg(i))->caption(),
                          QFileInfo(f.sp[size_t(i - 1)]).completeBaseName());
        }
        for (const char* side : {"vl", "vr"})
            for (int i = 1; i <= 6; ++i) {
                auto* pad = f.get<TquorButton>(QStringLiteral("%1%2").arg(QLatin1String(side)).arg(i));
                ASSERT_NE(pad, nullptr);
                SCOPED_TRACE(pad->objectName().toStdString() + " \"" + pad->caption().toStdString() + "\"");
                ASSERT_FALSE(pad->caption().isEmpty());
                for (bool down : {false, true}) {
                    SCOPED_TRACE(down ? "lit" : "at rest");
                    pad->SetDown(down);
                    const QImage shot = picture(pad);
                    // inside the frame and the glow: the face is its commonest colour, the caption
                    // what stands out of it
                    const QRect inner = shot.rect().adjusted(3, 3, -3, -3);
                    std::map<QRgb, int> count;
                    for (int y = inner.top(); y <= inner.bottom(); ++y)
                        for (int x = inner.left(); x <= inner.right(); ++x) ++count[shot.pixel(x, y)];
                    const QColor face(std::max_element(count.begin(), count.end(), [](auto& a, auto& b) {
                                          return a.second < b.second;
                                      })->first);
                    std::vector<QPoint> ink;
                    int solid = 0;
                    for (int y = inner.top(); y <= inner.bottom(); ++y)
                        for (int x = inner.left(); x <= inner.right(); ++x) {
                            const double c = formlook::contrast(QColor(shot.pixel(x, y)), face);
                            if (c >= 1.5) ink.push_back({x, y});
                            solid += c >= 4.5;
                        }
                    EXPECT_GE(solid, 20) << "the caption does not read on its face " << face.name().toStdString();
                    ASSERT_FALSE(ink.empty());
                    const QRect box = bounds(ink);
                    EXPECT_GT(box.left(), inner.left()) << "cut on the left";
                    EXPECT_LT(box.right(), inner.right()) << "cut on the right";
                    EXPECT_GE(box.height(), formlook::kMinCaptionHeight);
                }
                pad->SetDown(false);
            }
    }
}
