// The effects, sampler, automix, recording, view and width controls on the main window made in the
// test process (its engine rendered by the test), run on an X server by tests/support/xvfb.sh: each
// view photographed into screens/ of the build folder, a sampler pad playing its default sample,
// and REC writing a WAV of what the output played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/shell/filedialogs.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquorswitch1.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/logic/automixswitch.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/recordingcontrols.h"
#include "mainwindow/logic/updatecheck.h"
#include "snkins/quor/korvantastyle.h"
#include "snkins/vr/tvrbitmapdial.h"
#include "snkins/vr/tvrbitmaplist.h"
#include "snkins/vr/vrfunctions.h"
#include "snkins/vr/tvrquorangularmeter.h"
#include "snkins/vs/tvsbutton.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/jackwindowrig.h"
#include "tests/mainwindow/support/paintedpixels.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/mainwindow/support/xresolution.h"
#include "tests/support/cannedhttp.h"
#include "tests/support/threadnames.h"
#include "tests/support/toolprocess.h"
#include "tests/support/wavreader.h"

namespace {

QString shots()
{
    const QString d = QStringLiteral(OSTREL_TEST_BIN_DIR "/screens");
    QDir().mkpath(d);
    return d;
}

double rms(const float* s, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

void press(Tform1& w, SurfaceButton b)
{
    w.MouseDown(b);
    w.MouseUp(b);
}

void click(TQuorSwitch1* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

// the message box open over the window or a dialog, its text; empty when none opens
QString modalText()
{
    if (!waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 3000)) return {};
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box ? box->text() : QStringLiteral("(not a message box)");
}

// every control of the form: place, shown, enabled, graphic and Tag
struct Look {
    QRect rect;
    bool visible, enabled;
    QString graphic;
    int tag;
    bool operator==(const Look&) const = default;
};
std::map<QString, Look> lookOf(Tform1& w)
{
    std::map<QString, Look> out;
    for (const QString& n : w.form().names()) {
        QWidget* c = w.form().control(n);
        if (!c) continue;
        Look l{c->geometry(), c->isVisibleTo(&w), c->isEnabled(), QString(), c->property("Tag").toInt()};
        if (auto* b = qobject_cast<TVsButton*>(c)) l.graphic = b->GraphicName();
        out[n] = l;
    }
    return out;
}

}  // namespace

TEST(DeckViewScreens, EachViewPhotographed)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }));
    auto* combo = w.get<QComboBox>(QStringLiteral("ComboBoxEx1"));
    ASSERT_NE(combo, nullptr);
    // the normal width: 1024 in the middle of the 1280 wide screen
    w.modemax = false;
    w.maximizo();
    EXPECT_EQ(w.width(), 1024);
    EXPECT_EQ(w.x(), 128);
    for (int i : {0, 1, 2}) {
        combo->setCurrentIndex(i);
        w.ComboBoxEx1Click();
        EXPECT_EQ(w.plvista, i != 0);
        QCoreApplication::processEvents();
        const QString file = shots() + QStringLiteral("/view-%1.png").arg(combo->currentText());
        ASSERT_TRUE(w.grab().save(file)) << file.toStdString();
    }
    // the centre sections in the "Extended" view
    combo->setCurrentIndex(0);
    w.ComboBoxEx1Click();
    for (auto [sel, name] : {std::pair{SurfaceButton::bfx, "effects"}, {SurfaceButton::bsampler, "sampler"},
                             {SurfaceButton::bax, "automix"}}) {
        if (sel == SurfaceButton::bfx) w.bfxMouseDown(&w, Qt::LeftButton, {}, 1, 1);
        if (sel == SurfaceButton::bsampler) w.bsamplerMouseDown(&w, Qt::LeftButton, {}, 1, 1);
        if (sel == SurfaceButton::bax) w.baxMouseDown(&w, Qt::LeftButton, {}, 1, 1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.grab().save(shots() + QStringLiteral("/centre-%1.png").arg(QLatin1String(name))));
    }
    w.bmixMouseDown(&w, Qt::LeftButton, {}, 1, 1);
    // the wide mode on the 1280 wide screen, and back
    w.maximizarClick(&w);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 1280);
    EXPECT_EQ(w.x(), 0);
    ASSERT_TRUE(w.grab().save(shots() + QStringLiteral("/view-wide.png")));
    w.maximizarClick(&w);
    EXPECT_EQ(w.width(), 1024);
    EXPECT_EQ(w.x(), 128);
}

// Wide mode on a screen 1024 pixels wide (the test's X server): the window 1024 wide at the
// left edge, the minimise button down and the maximise button showing the way back, and the
// centre selectors as in the normal width, so the EFFECTS selector opens the effects section.
TEST(WideModeOnWindow, OnA1024ScreenTheSelectorsStayAndEffectsOpens)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }));
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 1024);
    w.modemax = false;
    w.maximizo();
    w.maximizarClick(&w);
    ASSERT_TRUE(w.modemax);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 1024);
    EXPECT_EQ(w.x(), 0);
    EXPECT_TRUE(w.get<TVsButton>(QStringLiteral("minimizar"))->Down());
    EXPECT_EQ(w.get<TVsButton>(QStringLiteral("maximizar"))->GraphicName(), QStringLiteral("tira minimizar.bmp"));
    for (const char* s : {"bmix", "bfx", "bax", "bsampler"}) {
        EXPECT_TRUE(w.get<QWidget>(QLatin1String(s))->isEnabled()) << s;
        EXPECT_EQ(w.get<QWidget>(QLatin1String(s))->property("Tag").toInt(), QLatin1String(s) == QLatin1String("bmix")) << s;
    }
    // EFFECTS pressed where the pointer would press it
    auto* bfx = w.get<QWidget>(QStringLiteral("bfx"));
    QTest::mousePress(bfx, Qt::LeftButton, Qt::NoModifier, bfx->rect().center());
    QTest::mouseRelease(bfx, Qt::LeftButton, Qt::NoModifier, bfx->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(bfx->property("Tag").toInt(), 1);
    EXPECT_EQ(w.get<QWidget>(QStringLiteral("effects"))->geometry(), w.get<QWidget>(QStringLiteral("pancentral"))->geometry());
    for (const char* c : {"echo", "dry1", "t5", "echo2", "wet2", "t52"}) {
        auto* control = w.get<QWidget>(QLatin1String(c));
        const QPoint at = control->mapTo(&w, control->rect().center());
        QWidget* found = w.childAt(at);
        while (found && found != control) found = found->parentWidget();
        EXPECT_EQ(found, control) << c << " is not what the pointer finds at its centre";
    }
    w.bmixMouseDown(&w, Qt::LeftButton, {}, 1, 1);
    w.maximizarClick(&w);
    EXPECT_EQ(w.get<TVsButton>(QStringLiteral("maximizar"))->GraphicName(), QStringLiteral("tira maximizar.bmp"));
    EXPECT_FALSE(w.get<TVsButton>(QStringLiteral("minimizar"))->Down());
}

// The FX jog mode of either deck, pressed where the pointer presses it in the wide mode: on a
// screen too narrow for the side strip the effects come to the centre; where the side strip
// holds them (1280 wide) the centre keeps the mixer.
TEST(WideModeOnWindow, FxJogShowsTheEffects)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }));
    const bool strip = QGuiApplication::primaryScreen()->geometry().width() >= 1280;
    w.modemax = false;
    w.maximizo();
    w.maximizarClick(&w);
    ASSERT_TRUE(w.modemax);
    ASSERT_EQ(w.form().strip(), strip);
    QWidget* centre = w.get<QWidget>(QStringLiteral("pancentral"));
    for (const char* jog : {"effects1", "effects2"}) {
        SCOPED_TRACE(jog);
        w.bmixMouseDown(&w, Qt::LeftButton, {}, 1, 1);
        QCoreApplication::processEvents();
        ASSERT_NE(w.get<QWidget>(QStringLiteral("effects"))->geometry(), centre->geometry());
        auto* b = w.get<QWidget>(QLatin1String(jog));
        ASSERT_NE(b, nullptr);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(QLatin1String(jog) == QLatin1String("effects1") ? w.state.tmode1 : w.state.tmode2, 3)
            << "FX jog mode on";
        QWidget* effects = w.get<QWidget>(QStringLiteral("effects"));
        if (strip) {
            EXPECT_NE(effects->geometry(), centre->geometry()) << "the side strip holds the effects";
            EXPECT_TRUE(effects->isVisibleTo(&w));
        } else {
            EXPECT_EQ(effects->geometry(), centre->geometry()) << "the effects come to the centre";
            EXPECT_EQ(w.get<QWidget>(QStringLiteral("bfx"))->property("Tag").toInt(), 1);
            // what the pointer finds at the effects' controls is those controls
            for (const char* c : {"echo", "echo2"}) {
                auto* control = w.get<QWidget>(QLatin1String(c));
                QWidget* found = w.childAt(control->mapTo(&w, control->rect().center()));
                while (found && found != control) found = found->parentWidget();
                EXPECT_EQ(found, control) << c;
            }
        }
        // switched off again
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        QCoreApplication::processEvents();
    }
}

namespace {

// Whether `area` of `img` holds a rectangle of one colour at least `size` large; its top left
// corner into *where.
bool uniformBlock(const QImage& img, const QRect& area, QSize size, QPoint* where)
{
    const QRect a = area.intersected(img.rect());
    // run: how many pixels from (x, y) rightwards share its colour; rows: how many rows down to
    // here a run of the block's width starting at x has had the same colour
    std::vector<int> rows(size_t(a.width()), 0);
    std::vector<QRgb> above(size_t(a.width()), 0);
    std::vector<int> run(size_t(a.width()) + 1, 0);
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.right(); x >= a.left(); --x) {
            const size_t i = size_t(x - a.left());
            run[i] = 1 + (x < a.right() && img.pixel(x, y) == img.pixel(x + 1, y) ? run[i + 1] : 0);
        }
        for (int x = a.left(); x <= a.right(); ++x) {
            const size_t i = size_t(x - a.left());
            const QRgb c = img.pixel(x, y);
            rows[i] = run[i] >= size.width() ? (rows[i] > 0 && above[i] == c ? rows[i] + 1 : 1) : 0;
            above[i] = c;
            if (rows[i] >= size.height()) {
                if (where) *where = QPoint(x, y - size.height() + 1);
                return true;
            }
        }
    }
    return false;
}

// A track of beats made by ffmpeg, 90 seconds of 16-bit stereo at 44.1 kHz: a falling kick of
// `kickHz` on every beat at `bpm` and a burst of noise on every off-beat, so that its waveform
// shows each beat.
bool beatTrack(const QString& path, double bpm, int kickHz)
{
    const QString beat = QString::number(60.0 / bpm, 'f', 6), half = QString::number(30.0 / bpm, 'f', 6);
    const auto channel = [&](int seed) {
        return QStringLiteral("0.8*sin(2*PI*%1*t)*exp(-9*mod(t\\,%2))+0.3*(2*random(%3)-1)*exp(-35*mod(t+%4\\,%2))")
            .arg(kickHz)
            .arg(beat)
            .arg(seed)
            .arg(half);
    };
    const QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("aevalsrc=exprs='%1|%2':s=44100:d=90").arg(channel(0), channel(1)),
                           QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path};
    return testsupport::runTool(QStringLiteral("ffmpeg"), args) == 0 && QFileInfo(path).size() > 44100 * 4 * 60;
}

// The elapsed time a deck shows: its needle meter's while the meters stand in the jog wheel,
// else its header label's.
QString shownElapsed(Tform1& w, int deck)
{
    auto* label = w.get<QLabel>(QStringLiteral("lelapsed%1").arg(deck));
    if (label && label->isVisibleTo(&w)) return label->text();
    auto* vu = w.get<TVrQuorAngularMeter>(QStringLiteral("vu%1").arg(deck));
    return vu && vu->isVisibleTo(&w) ? vu->texto_elapsed() : QString();
}

// The pixels of the frame a dial shows for its position (the strip's frame, less its key
// colour) that the screen shows otherwise: none once its repaint has reached the screen.
int framePixelsOff(TVrBitmapDial* d)
{
    const QImage* strip = d->BitmapList() ? d->BitmapList()->GetBitmap(d->BitmapIndex()) : nullptr;
    const QSize fs = d->FrameSize();
    if (!strip || fs.isEmpty()) return -1;
    const QImage frame =
        strip->copy(d->FrameIndex() * fs.width(), 0, fs.width(), fs.height()).convertToFormat(QImage::Format_RGB32);
    const QPoint at = d->mapToGlobal(QPoint((d->width() - fs.width()) / 2, (d->height() - fs.height()) / 2));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), fs.width(), fs.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QRgb key = VrColor(d->Color()).rgb() | 0xFF000000u;
    int off = 0;
    for (int y = 0; y < fs.height(); ++y)
        for (int x = 0; x < fs.width(); ++x)
            if (frame.pixel(x, y) != key && frame.pixel(x, y) != screen.pixel(x, y)) ++off;
    return off;
}

// A press on the dial's centre, a drag of `dx` pixels sideways in three moves and the release,
// through the window as the pointer would give them.
void dragSideways(Tform1& w, QWidget* d, int dx)
{
    const QPoint c = d->mapTo(&w, d->rect().center());
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, c);
    for (int i = 1; i <= 3; ++i) QTest::mouseMove(w.windowHandle(), c + QPoint(dx * i / 3, 0));
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, c + QPoint(dx, 0));
}

// The window in the normal width or the wide mode, as the maximise button switches it.
void setWide(Tform1& w, bool wide)
{
    w.modemax = wide;
    w.maximizo();
}

// Deck view `view` (0 "Extended", 1 "Essential", 2 "Minimal") chosen in the view combo, and
// 700 ms for it to show.
void showView(Tform1& w, int view)
{
    w.get<QComboBox>(QStringLiteral("ComboBoxEx1"))->setCurrentIndex(view);
    w.ComboBoxEx1Click();
    waitUntil([] { return false; }, 700);
}

// The most common colour of `area` of `img`: its ground.
QRgb groundOf(const QImage& img, const QRect& area)
{
    std::map<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++count[img.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [c, n] : count)
        if (n > most) most = n, ground = c;
    return ground;
}

// The columns of `area` of `img` that hold a pixel other than the area's most common colour
// (its background): the first and the last; (-1, -1) when none.
std::pair<int, int> inkColumns(const QImage& img, const QRect& area)
{
    const QRgb bg = groundOf(img, area);
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (img.pixel(x, y) != bg) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The ink of `area` of `img`: the box of the pixels that differ from the area's most common
// colour (its ground) by more than 40 in a channel; empty when none does.
QRect inkBox(const QImage& img, const QRect& area)
{
    const QRgb ground = groundOf(img, area);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::max({std::abs(qRed(c) - qRed(ground)), std::abs(qGreen(c) - qGreen(ground)),
                          std::abs(qBlue(c) - qBlue(ground))}) > 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// `text` in `font` and `colour` on `ground`, painted with room to spare at the screen's pixel
// ratio `dpr`: the size of its ink in screen pixels.
QSize wholeInk(const QFont& font, const QString& text, QColor colour, QColor ground, qreal dpr)
{
    const QFontMetrics fm(font);
    QImage img(QSize(fm.horizontalAdvance(text) + 20, fm.height() + 10) * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(ground);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPoint(10, 5 + fm.ascent()), text);
    p.end();
    img.setDevicePixelRatio(1);
    return inkBox(img, img.rect()).size();
}

}  // namespace

// Both decks loaded with beat tracks and playing on a JACK server, as the program plays them,
// every view in each width the screen allows (the normal width and the wide mode), photographed
// into screens/playing-<view>-<width>-<screen>.png (the pictures scripts/screenshot.sh collects).
// Between pictures the decks move on: their positions, the times they show and their waveforms.
// No picture holds a blank block in the deck surface above the browser: no rectangle of one
// colour of 120 x 120 pixels or more in "Extended", none of 100 x 60 in the compact deck strip.
// In each picture the needle meters' times show whole (no peak LED or other control over them),
// the long titles end a clear gap before the tempo, and every knob in sight dragged sideways shows
// on the screen the frame for its new position.
TEST(DeckViewScreens, EveryViewWhileBothDecksPlay)
{
    ApplyKorvantaStyle(windowApp("xcb"));  // as the program does at start
    JackWindowRig rig;
    ASSERT_TRUE(rig.start(0)) << "the JACK server did not start";
    Tform1& w = rig.form();
    ASSERT_FALSE(w.showpanel) << "the output did not start";
    ASSERT_TRUE(rig.exposed());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString tag = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    // two beat tracks in the Groups grid, loaded on A and B through their LOAD buttons, played
    TquorGrid* sg = w.ep->sg();
    sg->setRowCount(3);
    for (int deck : {1, 2}) {
        const QString path = rig.filePath(QStringLiteral("beats%1.wav").arg(deck));
        ASSERT_TRUE(beatTrack(path, deck == 1 ? 120 : 126, deck == 1 ? 55 : 80)) << "ffmpeg";
        sg->setCells(6, deck, path);
        // titles too long for the deck's header: they are cut short of the tempo
        sg->setCells(3, deck,
                     deck == 1 ? QStringLiteral("Deck A Artist And The Long Named Orchestra")
                               : QStringLiteral("Deck B Artist And The Long Named Orchestra"));
        sg->setCells(4, deck, QStringLiteral("Beats To Mix (The Long Extended Club Version)"));
    }
    carga* decks[] = {w.adj->carga1, w.adj->carga2};
    for (int deck : {1, 2}) {
        sg->setRow(deck);
        w.gruposEnter();
        press(w, deck == 1 ? SurfaceButton::btnload1 : SurfaceButton::btnload2);
        carga* c = decks[deck - 1];
        ASSERT_TRUE(waitUntil([&] { return c->loaded && !w.loader.loading(deck); }, 20000)) << "deck " << deck;
    }
    w.btnplay1MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    w.btnplay2MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    ASSERT_EQ(w.adj->carga1->basseqfx->Fstatus.load(), sPlay);
    ASSERT_EQ(w.adj->carga2->basseqfx->Fstatus.load(), sPlay);
    // a second and a half into both tracks on the server's clock
    constexpr int64_t kSecond = 44100 * 4;
    ASSERT_TRUE(waitUntil([&] { return decks[0]->Getposition() > kSecond * 3 / 2 && decks[1]->Getposition() > kSecond * 3 / 2; },
                          20000))
        << "the decks do not play: " << decks[0]->Getposition() << ", " << decks[1]->Getposition();

    // every thread started for the window, its output and the decks has a name of its own
    QStringList threads;
    const QStringList unnamed = unnamedThreads(getpid(), &threads);
    const std::string listed = threads.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << "threads without a name of their own: "
                                   << unnamed.join(QLatin1Char(' ')).toStdString() << "; all: " << listed;
    EXPECT_GE(threads.indexOf(QRegularExpression(QStringLiteral("jack-output/\\d+"))), 0) << listed;

    auto* combo = w.get<QComboBox>(QStringLiteral("ComboBoxEx1"));
    int64_t lastPosition[2] = {0, 0};
    QString lastTime[2];
    QImage lastWave[2];
    for (bool wide : {false, true}) {
        setWide(w, wide);
        for (int i : {0, 1, 2}) {
            showView(w, i);
            const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString file = shots() + QStringLiteral("/playing-%1-%2%3-%4.png")
                                               .arg(combo->currentText().toLower())
                                               .arg(w.width())
                                               .arg(wide ? QStringLiteral("-wide") : QString())
                                               .arg(tag);
            ASSERT_TRUE(shot.save(file)) << file.toStdString();
            SCOPED_TRACE(file.toStdString());
            // the decks moved on since the last picture, and so did the times and waveforms shown
            for (int deck : {1, 2}) {
                SCOPED_TRACE(deck);
                const size_t d = size_t(deck - 1);
                const int64_t at = decks[d]->Getposition();
                EXPECT_GT(at, lastPosition[d] + kSecond / 4);
                lastPosition[d] = at;
                const QString time = shownElapsed(w, deck);
                EXPECT_FALSE(time.isEmpty()) << "no elapsed time in sight";
                EXPECT_NE(time, QStringLiteral("0:00:00:00"));
                EXPECT_NE(time, lastTime[d]);
                lastTime[d] = time;
                auto* wave = w.get<QWidget>(QStringLiteral("display%1grande").arg(deck));
                if (wave && wave->isVisibleTo(&w)) {
                    const QImage now = wave->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    EXPECT_NE(now, lastWave[d]) << "the waveform stands still";
                    lastWave[d] = now;
                }
            }
            // a cut title ends a clear gap before the tempo
            for (int deck : {1, 2}) {
                auto* bpm = w.get<QWidget>(QStringLiteral("lbpm%1").arg(deck));
                if (!bpm || !bpm->isVisibleTo(&w)) continue;
                const int tempoFrom = inkColumns(shot, QRect(bpm->mapTo(&w, QPoint()), bpm->size())).first;
                ASSERT_GE(tempoFrom, 0) << "deck " << deck << ": no tempo in sight";
                for (const char* name : {"artist", "title"}) {
                    auto* label = w.get<QWidget>(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(deck));
                    ASSERT_TRUE(label && label->isVisibleTo(&w)) << name << deck;
                    const int textTo = inkColumns(shot, QRect(label->mapTo(&w, QPoint()), label->size())).second;
                    EXPECT_GE(tempoFrom - textTo - 1, 6)
                        << name << deck << " ends at " << textTo << ", the tempo starts at " << tempoFrom;
                }
            }
            // the needle meters' times: every pixel over each time's rectangle is the meter's, the
            // same with the peak LED there or hidden
            for (int deck : {1, 2}) {
                auto* vu = w.get<TVrQuorAngularMeter>(QStringLiteral("vu%1").arg(deck));
                auto* led = w.get<QWidget>(QStringLiteral("led%1").arg(deck));
                auto* label = w.get<QWidget>(QStringLiteral("lelapsed%1").arg(deck));
                // the header's labels show the times while the meters are off
                if (!vu || !led || !vu->isVisibleTo(&w) || (label && label->isVisibleTo(&w))) continue;
                QWidget* panel = vu->parentWidget();
                const QImage withLed = picture(panel);
                const bool ledShown = led->isVisible();
                led->hide();
                const QImage without = picture(panel);
                led->setVisible(ledShown);
                for (const QRect& text : timeRects(*vu)) {
                    const QRect r = text.translated(vu->mapTo(panel, QPoint()));
                    SCOPED_TRACE(testing::Message() << "deck " << deck << ", a time at " << r.x() << "," << r.y() << " "
                                                    << r.width() << "x" << r.height());
                    ASSERT_TRUE(panel->rect().contains(r));
                    int covered = 0, changed = 0;
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x) {
                            covered += w.childAt(panel->mapTo(&w, QPoint(x, y))) != vu;
                            changed += withLed.pixel(x, y) != without.pixel(x, y);
                        }
                    EXPECT_EQ(covered, 0) << "pixels of the time under another control";
                    EXPECT_EQ(changed, 0) << "pixels of the time that the peak LED paints";
                }
            }
            // each knob in sight, dragged sideways towards the far end of its range, shows on the
            // screen the frame for its new position
            for (const char* name : {"gain1", "gain2", "dry1", "wet1", "dry2", "wet2"}) {
                auto* d = w.get<TVrBitmapDial>(QLatin1String(name));
                ASSERT_TRUE(d) << name;
                const QPoint centre = d->mapTo(&w, d->rect().center());
                if (!d->isVisibleTo(&w) || w.childAt(centre) != d) continue;
                const int before = d->Position();
                dragSideways(w, d, 2 * before < d->MinValue() + d->MaxValue() ? 18 : -18);
                EXPECT_NE(d->Position(), before) << name << ": the drag did not turn it";
                waitUntil([] { return false; }, 300);
                EXPECT_EQ(framePixelsOff(d), 0) << name << " at " << d->Position() << " (frame " << d->FrameIndex()
                                                << "): the screen does not show its frame";
            }
            // read back as written: no blank block in the deck surface
            const QImage png = QImage(file).convertToFormat(QImage::Format_RGB32);
            QPoint blank;
            const QRect deckSurface(0, 0, w.width(), w.get<QWidget>(QStringLiteral("todo"))->y());
            const QSize block = i == 0 ? QSize(120, 120) : QSize(100, 60);
            EXPECT_FALSE(uniformBlock(png, deckSurface, block, &blank))
                << "a blank block of " << block.width() << " x " << block.height() << " at " << blank.x() << ","
                << blank.y();
        }
    }
    combo->setCurrentIndex(0);
    w.ComboBoxEx1Click();
}

// Both decks playing on a screen of the size and resolution the test runs at (wm.sh sets the
// size, OSTREL_TEST_XFT_DPI the X server's resolution): every view in the normal width and the
// wide mode, photographed from the screen into screenshots/screens-<view>-<width mode>-<screen>-
// <dpi>dpi.png. On the screen no pixel of the key colour (red and blue 0xC0 or more, green 0x40
// or less); above the browser no one-colour rectangle of 40 x 200 screen pixels or more; every
// label's text painted whole inside it (as wide and high as the same text painted with room to
// spare, or its ellipsis for a label that cuts a long text) and each deck's pitch apart from its
// range.
TEST(DeckScreens, EveryWidthAndResolutionWhileBothDecksPlay)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;
    ApplyKorvantaStyle(windowApp("xcb"));
    JackWindowRig rig;
    ASSERT_TRUE(rig.start(0)) << "the JACK server did not start";
    Tform1& w = rig.form();
    ASSERT_FALSE(w.showpanel) << "the output did not start";
    ASSERT_TRUE(rig.exposed());
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen->devicePixelRatio();
    const QSize pixels = screen->grabWindow(0).size();
    const QString tag = QStringLiteral("%1x%2-%3dpi").arg(pixels.width()).arg(pixels.height()).arg(dpi);
    TquorGrid* sg = w.ep->sg();
    sg->setRowCount(3);
    carga* decks[] = {w.adj->carga1, w.adj->carga2};
    for (int deck : {1, 2}) {
        const QString path = rig.filePath(QStringLiteral("beats%1.wav").arg(deck));
        ASSERT_TRUE(beatTrack(path, deck == 1 ? 120 : 126, deck == 1 ? 55 : 80)) << "ffmpeg";
        sg->setCells(6, deck, path);
        sg->setCells(3, deck, deck == 1 ? QStringLiteral("Deck A Artist") : QStringLiteral("Deck B Artist"));
        sg->setCells(4, deck, QStringLiteral("Beats To Mix"));
        sg->setRow(deck);
        w.gruposEnter();
        press(w, deck == 1 ? SurfaceButton::btnload1 : SurfaceButton::btnload2);
        ASSERT_TRUE(waitUntil([&] { return decks[deck - 1]->loaded && !w.loader.loading(deck); }, 20000))
            << "deck " << deck;
    }
    w.btnplay1MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    w.btnplay2MouseDown(&w, Qt::LeftButton, Qt::NoModifier, 1, 1);
    constexpr int64_t kSecond = 44100 * 4;
    ASSERT_TRUE(
        waitUntil([&] { return decks[0]->Getposition() > kSecond && decks[1]->Getposition() > kSecond; }, 20000))
        << "the decks do not play";
    // a pitch away from zero, as a DJ sets it: the pitch text at its widest
    w.deckA.trackfrequency->setPosition(20);
    w.deckB.trackfrequency->setPosition(110);

    const QString folder = QStringLiteral(OSTREL_TEST_BIN_DIR "/../../../screenshots");
    QDir().mkpath(folder);
    auto* combo = w.get<QComboBox>(QStringLiteral("ComboBoxEx1"));
    for (bool wide : {false, true}) {
        setWide(w, wide);
        for (int view : {0, 1, 2}) {
            showView(w, view);
            const QString name =
                QStringLiteral("screens-%1-%2-%3.png")
                    .arg(combo->currentText().toLower(), wide ? QStringLiteral("wide") : QStringLiteral("normal"), tag);
            SCOPED_TRACE(name.toStdString() + ", window " + std::to_string(w.width()) + " wide");
            const QImage all = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            const QRect window(w.frameGeometry().topLeft() * dpr, w.frameGeometry().size() * dpr);
            const QImage shot = all.copy(window);
            ASSERT_TRUE(shot.save(folder + u'/' + name));
            // the key colour nowhere on the screen
            int keyed = 0;
            QPoint firstKeyed;
            for (int y = 0; y < all.height(); ++y)
                for (int x = 0; x < all.width(); ++x) {
                    const QRgb c = all.pixel(x, y);
                    if (qRed(c) >= 0xC0 && qBlue(c) >= 0xC0 && qGreen(c) <= 0x40 && !keyed++) firstKeyed = QPoint(x, y);
                }
            EXPECT_EQ(keyed, 0) << "pixels of the key colour, the first at " << firstKeyed.x() << "," << firstKeyed.y();
            // no blank band above the browser
            QPoint blank;
            const int browserTop = qRound(w.get<QWidget>(QStringLiteral("todo"))->mapTo(&w, QPoint()).y() * dpr);
            EXPECT_FALSE(uniformBlock(shot, QRect(0, 0, shot.width(), browserTop), QSize(40, 200), &blank))
                << "a one-colour block of 40 x 200 at " << blank.x() << "," << blank.y();
            // every label of the form: its text painted whole inside it
            for (QLabel* l : w.findChildren<QLabel*>()) {
                const FormData::Control* c = w.form().data().control(l->objectName());
                if (!c || !l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
                const QString text =
                    c->elide ? l->fontMetrics().elidedText(l->text(), Qt::ElideRight, l->contentsRect().width())
                             : l->text();
                SCOPED_TRACE(l->objectName().toStdString() + " \"" + text.toStdString() + "\"");
                // what the label paints (on a dark ground: its background is see-through)
                const QImage face = l->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QRect ink = inkBox(face, face.rect());
                const QSize whole = wholeInk(l->font(), text, l->palette().color(QPalette::WindowText), Qt::black, dpr);
                EXPECT_NEAR(ink.width(), whole.width(), 2) << "the text is cut";
                EXPECT_NEAR(ink.height(), whole.height(), 2) << "the text is cut";
            }
            // each deck's pitch value, a gap, its range
            for (int deck : {1, 2}) {
                auto* value = w.get<QLabel>(QStringLiteral("lpit%1").arg(deck));
                auto* range = w.get<QLabel>(QStringLiteral("lpitp%1").arg(deck));
                if (!value || !range || !value->isVisible() || !range->isVisible()) continue;
                const auto face = [&](QLabel* l) { return QRect(l->mapTo(&w, QPoint()) * dpr, l->size() * dpr); };
                const QRect a = inkBox(shot, face(value)), b = inkBox(shot, face(range));
                ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << "deck " << deck;
                // as far apart as a blank of the value's font, one pixel at least
                const int blank = std::max(1, int(QFontMetrics(value->font()).horizontalAdvance(u' ') * dpr));
                EXPECT_GE(b.left() - a.right() - 1, blank) << "deck " << deck << ": \"" << value->text().toStdString()
                                                           << "\" runs into \"" << range->text().toStdString() << "\"";
            }
        }
    }
    combo->setCurrentIndex(0);
    w.ComboBoxEx1Click();
}

TEST(DeckViewScreens, SwitchingBackRestoresEveryControl)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    w.normal();
    const auto extended = lookOf(w);
    for (auto view : {&Tform1::full, &Tform1::medium}) {
        (w.*view)();
        EXPECT_TRUE(w.plvista);
        for (const char* sel : {"bmix", "bfx", "bax", "bsampler"}) {
            EXPECT_EQ(w.buttonView(QLatin1String(sel))->tag(), 1) << sel;
            EXPECT_FALSE(w.buttonView(QLatin1String(sel))->enabled()) << sel;
        }
        w.normal();
        const auto back = lookOf(w);
        for (const auto& [name, look] : extended) {
            SCOPED_TRACE(name.toStdString());
            const Look& b = back.at(name);
            // a hidden control's place is the next view's to set (the button row)
            if (look.visible) {
                EXPECT_EQ(b.rect, look.rect);
            }
            EXPECT_EQ(b.visible, look.visible);
            EXPECT_EQ(b.enabled, look.enabled);
            EXPECT_EQ(b.graphic, look.graphic);
            EXPECT_EQ(b.tag, look.tag);
        }
    }
    EXPECT_FALSE(w.plvista);
    // a swapped graphic leaves the button at its designed size
    w.full();
    EXPECT_EQ(w.get<QWidget>(QStringLiteral("btnplay1"))->size(), QSize(41, 30));
    w.normal();
}

TEST(SamplerOnWindow, APadPlaysItsDefaultSample)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    // the first run copied the six samples, and the pads name them
    for (const char* n : {"ALARM 1.mp3", "ALARM 2.mp3", "POLICE.mp3", "SPIRAL.mp3", "THRILL 1.mp3", "THRILL 2.mp3"})
        EXPECT_TRUE(QFileInfo::exists(rig.profile + QStringLiteral("Samples/") + QLatin1String(n))) << n;
    ASSERT_TRUE(w.sp[0].endsWith(QStringLiteral("ALARM 1.mp3")));
    std::vector<float> silent;
    w.adj->render(4410, &silent);
    EXPECT_LT(rms(silent.data(), silent.size()), 1e-4);

    press(w, SurfaceButton::vl1);
    carga* left = w.adj->carga3;
    ASSERT_TRUE(left->loaded);
    EXPECT_EQ(QFileInfo(left->filename.get()).fileName(), QStringLiteral("ALARM 1.mp3"));
    EXPECT_EQ(left->basseqfx->Fstatus, sPlay);
    EXPECT_EQ(w.samplers.side[0].selected, 1);
    std::vector<float> out;
    w.adj->render(44100, &out);
    EXPECT_GT(rms(out.data(), out.size()), 0.02) << "the sample reaches the output";
    // the same pad again stops it
    press(w, SurfaceButton::vl1);
    EXPECT_NE(left->basseqfx->Fstatus, sPlay);
    // the right sampler plays the fifth sample
    press(w, SurfaceButton::vr5);
    EXPECT_EQ(QFileInfo(w.adj->carga4->filename.get()).fileName(), QStringLiteral("THRILL 1.mp3"));
    EXPECT_EQ(w.adj->carga4->basseqfx->Fstatus, sPlay);
    press(w, SurfaceButton::vr7);
    EXPECT_NE(w.adj->carga4->basseqfx->Fstatus, sPlay);
}

TEST(RecordingOnWindow, RecWritesTheWavOfWhatTheOutputPlayed)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    const QString folder = rig.dir.filePath(QStringLiteral("takes"));
    QDir().mkpath(folder);
    // the library's "Recording" dialog, made with the window and hidden until REC
    ASSERT_TRUE(w.mrecsave);
    EXPECT_FALSE(w.mrecsave->isVisible());
    w.adj->soundcfg->rrecord = folder;  // where an earlier recording went
    press(w, SurfaceButton::REC);
    EXPECT_TRUE(w.mrecsave->isVisible());
    EXPECT_EQ(w.mrecsave->tffd->GetPath(), folder) << "the tree opens on the stored recording folder";
    EXPECT_EQ(w.mrecsave->windowTitle(), QStringLiteral("Recording"));
    EXPECT_EQ(w.mrecsave->windowModality(), Qt::NonModal);
    EXPECT_EQ(w.mrecsave->Edit1->text(), QStringLiteral("Recording"));
    w.buttonView(QStringLiteral("REC"))->setDown(true);  // as the latched button goes under the mouse
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.buttonView(QStringLiteral("REC"))->down()) << "no recording yet";
    w.mrecsave->grab().save(shots() + QStringLiteral("/recording-dialog.png"));
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots() + QStringLiteral("/recording-dialog-screen.png"));

    // a folder without a path (none selected) is refused with a message; nothing records
    w.mrecsave->tffd->setCurrentIndex(QModelIndex());
    ASSERT_TRUE(w.mrecsave->tffd->GetPath().isEmpty());
    click(w.mrecsave->bffd1);
    EXPECT_EQ(modalText(), RecordingControls::noFolderText());
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
    EXPECT_FALSE(w.adj->grabando);
    EXPECT_TRUE(w.mrecsave->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.buttonView(QStringLiteral("REC"))->down());

    w.mrecsave->tffd->SetPath(folder);
    w.mrecsave->Edit1->setText(QStringLiteral("set one"));
    click(w.mrecsave->bffd1);
    ASSERT_TRUE(w.adj->grabando);
    EXPECT_FALSE(w.mrecsave->isVisible());
    EXPECT_TRUE(w.buttonView(QStringLiteral("REC"))->down());

    press(w, SurfaceButton::vl3);  // POLICE on the left sampler
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) w.adj->render(4410, &out);
    press(w, SurfaceButton::REC);  // stops
    EXPECT_FALSE(w.adj->grabando);
    EXPECT_FALSE(w.buttonView(QStringLiteral("REC"))->down());

    const QString file = folder + QStringLiteral("/set one.wav");
    const testsupport::Wav wav = testsupport::readWav(file);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_GT(wav.samples.size(), 44100u);
    std::vector<float> took(wav.samples.size());
    for (size_t i = 0; i < took.size(); ++i) took[i] = wav.samples[i] / 32768.0f;
    const double played = rms(out.data(), out.size()), recorded = rms(took.data(), took.size());
    EXPECT_GT(played, 0.02);
    EXPECT_NEAR(recorded / played, 1.0, 0.15) << "played " << played << ", recorded " << recorded;
    // the same wave: the recording, lined up with the output at its best lag, matches it closely
    double best = 0;
    const size_t n = std::min(took.size(), out.size()) / 2;
    for (size_t lag = 0; lag < 8192 && lag + 4096 < n; lag += 1) {
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < 4096; ++i) {
            const double x = out[2 * (i + 22050)], y = took[2 * (i + 22050 + lag)];
            dot += x * y, a += x * x, b += y * y;
        }
        if (a > 0 && b > 0) best = std::max(best, dot / std::sqrt(a * b));
    }
    EXPECT_GT(best, 0.95);

    // Accept never overwrites silently: the file exists now, so Accept asks; No records nothing
    press(w, SurfaceButton::REC);
    ASSERT_TRUE(w.mrecsave->isVisible());
    EXPECT_EQ(w.mrecsave->tffd->GetPath(), folder) << "the dialog keeps its folder between shows";
    click(w.mrecsave->bffd1);
    EXPECT_FALSE(w.adj->grabando);
    EXPECT_EQ(modalText(), RecordingControls::overwriteText(file));
    if (QWidget* box = QApplication::activeModalWidget()) box->close();  // No
    EXPECT_FALSE(w.adj->grabando);
    EXPECT_TRUE(w.mrecsave->isVisible());
    // Cancel hides the dialog, records nothing and leaves the dialog's own abort alone
    click(w.mrecsave->bffd2);
    EXPECT_FALSE(w.mrecsave->isVisible());
    EXPECT_FALSE(w.mrecsave->abort);
    EXPECT_FALSE(w.adj->grabando);
}

TEST(DeckViewScreens, ZoomDialsSetTheDeckZoom)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    auto* dial = w.get<TVrBitmapDial>(QStringLiteral("zoomleft"));
    ASSERT_NE(dial, nullptr);
    dial->SetPosition(1);
    EXPECT_EQ(w.adj->carga1->basseqfx->zoom, -1);
    dial->SetPosition(5);
    EXPECT_EQ(w.adj->carga1->basseqfx->zoom, 3);
    // a double click gives position 2, zoom 0
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(dial, &dbl);
    EXPECT_EQ(dial->Position(), 2);
    EXPECT_EQ(w.adj->carga1->basseqfx->zoom, 0);
    w.get<TVrBitmapDial>(QStringLiteral("zoomright"))->SetPosition(4);
    EXPECT_EQ(w.adj->carga2->basseqfx->zoom, 2);
}

TEST(RecordingOnWindow, AutomixSwitchOnTheWindowWritesTheWalksNumber)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    SongGrid* sg = w.ep3 ? w.ep3->grid() : nullptr;
    ASSERT_NE(sg, nullptr);
    // fewer than three tracks: the warning, automix stays off
    w.MouseDown(SurfaceButton::auto_enable);
    EXPECT_FALSE(w.adj->autoenable);
    QWidget* tree = w.playlistTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isEnabled());
    // a press while automix runs switches it off whatever the playlist holds
    w.adj->autoenable = true;
    w.MouseDown(SurfaceButton::auto_enable);
    EXPECT_FALSE(w.adj->autoenable);
    EXPECT_EQ(w.automix->number, &w.walk.CURRENTPLAYNUMBER);
    // three entries: automix runs over the listed playlist, whose tree is locked until it stops
    sg->setRowCount(4);
    for (int r = 1; r <= 3; ++r) {
        sg->setCell(gridcol::order, r, QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0')));
        sg->setCell(gridcol::path, r, QStringLiteral("/nowhere/%1.mp3").arg(r));
    }
    // clicked on the skin: the latched button, which inverts itself after the press, ends
    // showing whether automix is on
    auto* button = w.get<TquorButton>(QStringLiteral("auto_enable"));
    ASSERT_NE(button, nullptr);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        // the pointer comes over the button first, so that the press completes as a hand's does
        const QPointF at = button->rect().center();
        for (auto [type, b] : {std::pair{QEvent::MouseMove, Qt::NoButton}, {QEvent::MouseButtonPress, Qt::LeftButton},
                               {QEvent::MouseButtonRelease, Qt::LeftButton}}) {
            QMouseEvent e(type, at, button->mapToGlobal(at), b, type == QEvent::MouseButtonPress ? b : Qt::NoButton,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(button, &e);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(w.adj->autoenable, on);
        EXPECT_EQ(button->Down(), on) << "the automix button's look";
        EXPECT_EQ(tree->isEnabled(), !on) << "the playlist tree";
    }
}

TEST(DownloaderOnWindow, MissingDownloaderGivesAMessageAndLeavesTheButtonUp)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    QStringList started;
    w.launcher = [&](const QString& program, const QStringList& args) {
        started << program << args;
        return true;
    };
    w.btnsavetubeClick(&w);
    // the test binary's folder holds no ostrelvid
    EXPECT_TRUE(started.isEmpty());
    ASSERT_FALSE(rig.told.isEmpty());
    EXPECT_TRUE(rig.told.last().contains(QStringLiteral("ostrelvid")));
    EXPECT_FALSE(w.buttonView(QStringLiteral("btnsavetube"))->down());
}

TEST(UpdateOnWindow, TheFirstTickAsksOnceAndYesOpensTheProductPage)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    CannedHttp http;  // after the application object, whose event loop serves it
    http.fallback = CannedHttp::ok("2.5.0\n2026-12-10\nNew samples\n");
    w.show();
    QStringList opened;
    w.urlOpener = [&](const QString& u) {
        opened << u;
        return true;
    };
    w.updateCheck->address = http.url("/updates/verkorvanta.txt");
    w.updateCheck->productUrl = QUrl(QStringLiteral("http://127.0.0.1:9/product"));
    w.adj->soundcfg->micout = 1;
    w.mmain(false);
    w.Timer5Timer();
    EXPECT_TRUE(w.checkeada);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = w.findChild<QMessageBox*>()) && box->isVisible(); }));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("New Update Available"));
    EXPECT_EQ(box->text(), QStringLiteral("Version 2.5.0       Date: 2026-12-10\nNew samples\n\nDo you want to download ? "));
    EXPECT_FALSE(w.mainRunning());  // the question holds it until answered
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList({"http://127.0.0.1:9/product"}));
    EXPECT_TRUE(w.mainRunning());
    EXPECT_TRUE(QFile::exists(rig.profile + QStringLiteral("verfree.txt")));
    // later ticks only refresh the CPU level
    w.Timer5Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(http.requests, 1);
}

TEST(UpdateOnWindow, NoCheckWhenTheConfigurationSaysNo)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    w.adj->soundcfg->micout = 0;
    w.Timer5Timer();
    EXPECT_TRUE(w.checkeada);
    EXPECT_FALSE(w.updateCheck->checkeada());
}
