// The visual step's widgets on the offscreen platform: the paint boxes and cue strips it draws
// into, the links to the kit's controls, backgrounds from pictures; and the pictures it draws,
// written under the build folder (build/tests/mainwindow/visual/pictures) to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "mainwindow/visual/cuestripview.h"
#include "mainwindow/visual/displaybox.h"
#include "mainwindow/visual/kitlevelbar.h"
#include "mainwindow/visual/kitneedlemeter.h"
#include "mainwindow/visual/kitpeaklamp.h"
#include "mainwindow/visual/kitplatter.h"
#include "mainwindow/visual/kitprogressview.h"
#include "mainwindow/visual/kitshownimage.h"
#include "mainwindow/visual/kittextlabel.h"
#include "mainwindow/visual/visualpicture.h"
#include "snkins/colorref.h"
#include "snkins/vr/tvrled.h"
#include "snkins/vr/tvrquorangularmeter.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/engine/visual/visualrig.h"

using namespace visualrig;

namespace {

QRgb rgbOf(TColor c) { return colorFromRef(c).rgb(); }

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
    return true;
}

TEST(VisualWidgets, DisplayBoxShowsWhatTheStepDrewAndRepaintsFromItsSurface)
{
    DisplayBox box1, over1;
    box1.resize(480, 74);
    over1.resize(480, 30);
    FakeClock clock;
    TVisuales v(clock);
    v.paintbox1 = &box1;
    v.paintboxp1 = &over1;
    PRecord a, b;
    track(a, 480, 20000, [](int p) { return p % 50; });
    at(a, 5000);
    v.init(&a, &b);
    EXPECT_FALSE(v.bmpfondo);  // no backgrounds given: the drawn wave
    v.moveit();
    EXPECT_EQ(box1.Picture().pixel(240, 10), rgbOf(v.cg[4]));
    // the widget's paint shows the surface, whatever its picture held before
    const QImage drawn = box1.Picture().copy();
    box1.Canvas().FillRect({0, 0, 480, 74});
    const QImage shown = box1.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(samePixels(shown, drawn)) << shown.width() << "x" << shown.height() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_TRUE(samePixels(box1.Picture(), drawn));

    // The step copies its surface onto the box as it draws; the paint that follows shows that
    // copy without making it again (a mark put on the surface behind the step's back stays
    // unseen) ...
    v.moveit();
    const QImage stepped = box1.Picture().copy();
    v.dib1->SetBrhColor(0x00FF00);
    v.dib1->FillRect({0, 0, 480, 74});
    EXPECT_TRUE(samePixels(box1.grab().toImage().convertToFormat(QImage::Format_RGB32), stepped));
    // ... until the picture is made anew: a box shown, made narrower and wide again, shows the
    // surface whole
    // (no turn of the event loop: the step's timer would draw the surface anew)
    box1.setAttribute(Qt::WA_DontShowOnScreen);
    box1.show();
    box1.resize(300, 74);
    box1.resize(480, 74);
    const QImage regrown = box1.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(regrown.pixel(400, 10) & 0xFFFFFF, rgbOf(0x00FF00) & 0xFFFFFF);
    EXPECT_EQ(regrown.pixel(10, 60) & 0xFFFFFF, rgbOf(0x00FF00) & 0xFFFFFF);
}

TEST(VisualWidgets, KitControlsTakeWordsLevelsAndColours)
{
    TVrQuorAngularMeter meter;
    KitNeedleMeter vu(&meter);
    meter.SetMaxValue(38000);
    vu.SetStateWord(QStringLiteral("PLAY"), 0x1CD089);
    EXPECT_EQ(meter.Caption(), QStringLiteral("PLAY"));
    EXPECT_EQ(meter.Font().Color, 0x1CD089u);
    vu.SetRemainColor(0x2121A9);
    EXPECT_EQ(meter.fontremain().Color, 0x2121A9u);
    vu.SetPico(30000);
    EXPECT_EQ(vu.Position(), 30000);
    meter.setEnabled(false);
    EXPECT_FALSE(vu.Enabled());

    TRLed bar;
    bar.SetMaxValue(33768);
    KitLevelBar level(&bar);
    level.SetPico(20000);
    EXPECT_EQ(bar.Position(), 20000);
    level.SetPosition(40000);  // above the maximum: ignored
    EXPECT_EQ(bar.Position(), 20000);

    TVrLed led;
    KitPeakLamp lamp(&led);
    lamp.SetActive(true);
    EXPECT_TRUE(led.Active());

    TVrCompass compass;
    KitPlatter platter(&compass);
    platter.SetHeading(123);
    EXPECT_EQ(compass.Heading(), 123);
    EXPECT_TRUE(platter.Enabled());

    QWidget window;
    QLabel label(&window);
    KitTextLabel text(&label);
    text.SetFontColor(0x2121A9);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), colorFromRef(0x2121A9));

    QWidget picture(&window);
    KitShownImage end(&picture);
    end.SetVisible(false);
    EXPECT_TRUE(picture.isHidden());
    end.SetVisible(true);
    EXPECT_FALSE(picture.isHidden());

    TVrProgressBar progress(&window);
    progress.SetMaxValue(482);
    KitProgressView pos(&progress);
    pos.setPosition(242);
    EXPECT_EQ(progress.Position(), 242);
    pos.setVisible(false);
    EXPECT_TRUE(progress.isHidden());
}

TEST(VisualWidgets, CueStripDrawsMarkersAndNumbers)
{
    CueStripView strip;
    strip.resize(480, 13);
    EXPECT_FALSE(strip.HasMarks());
    QImage cue(9, 13, QImage::Format_RGB32), loop(9, 13, QImage::Format_RGB32);
    cue.fill(Qt::white);
    loop.fill(Qt::green);
    strip.SetMarks(cue, loop);
    EXPECT_TRUE(strip.HasMarks());
    strip.Clear();
    strip.DrawMark(100, 1, false);
    strip.DrawMark(200, 1, true);
    strip.DrawText(110, -2, QStringLiteral("CUE 1"), 0x0AB2FE);
    const QImage& p = strip.Picture();
    EXPECT_EQ(p.pixel(104, 5), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(204, 5), qRgb(0, 255, 0));
    EXPECT_EQ(p.pixel(104, 0), qRgb(0, 0, 0));  // drawn from row 1
    int lit = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 110; x < 150; ++x) lit += p.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_GT(lit, 20);
    strip.Clear();
    EXPECT_EQ(strip.Picture().pixel(104, 5), qRgb(0, 0, 0));
}

TEST(VisualWidgets, PictureBecomesABackgroundSurface)
{
    QImage img(30, 10, QImage::Format_ARGB32);
    img.fill(QColor(0xFE, 0xB2, 0x0A));
    img.setPixel(3, 4, qRgb(1, 2, 3));
    auto dib = dibFromImage(img);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->DIBWidth, 30);
    EXPECT_EQ(dib->GetPixel(0, 0), 0x0AB2FEu);
    EXPECT_EQ(dib->GetPixel(3, 4), 0x030201u);
    EXPECT_FALSE(dibFromImage(QImage()));
}

// ------------------------------------------------------------------------------------------
// The pictures

// Peaks of a piece of music: a kick every half second over a busier body, louder in the
// middle, a break of near silence.
int musicPeak(int p)
{
    const double t = p * 2048 / (44100.0 * 4);  // seconds
    const double beat = std::fmod(t, 0.5);
    const double body = 28 + 14 * std::sin(t * 0.9) + 6 * std::sin(t * 7.3) + 4 * std::sin(t * 31.0);
    double v = body + (beat < 0.06 ? 34 * (1 - beat / 0.06) : 0);
    if (t > 100 && t < 112) v *= 0.15;
    return std::clamp(int(v), 0, 79);
}

// The form's own pictures (the skin's art set).
QImage formPicture(const char* name)
{
    const QImage img(QStringLiteral(":/skin/form/%1").arg(QLatin1String(name)));
    EXPECT_FALSE(img.isNull()) << name;
    return img;
}

struct DeckWidgets {
    DeckWidgets()
    {
        for (QWidget* w : std::initializer_list<QWidget*>{&wave, &strip, &over}) w->setParent(&host);
        wave.resize(480, 74);
        strip.resize(480, 13);
        over.resize(480, 30);
        strip.SetMarks(formPicture("bmpcue.bmp"), formPicture("bmpcue2.bmp"));
    }
    QWidget host;
    DisplayBox wave, over;
    CueStripView strip;
};

struct Scene {
    Scene()
    {
        v.paintbox1 = &a.wave;
        v.paintbox2 = &b.wave;
        v.paintboxp1 = &a.over;
        v.paintboxp2 = &b.over;
        v.imgcues1 = &a.strip;
        v.imgcues2 = &b.strip;
        v.bmp1 = dibFromImage(formPicture("ondaamarilla.bmp"));
        v.bmp2 = dibFromImage(formPicture("ondaverde.bmp"));
        v.bmp3 = dibFromImage(formPicture("ondaazul.bmp"));
    }
    // a 3-minute track, standing at `seconds`, with hot cues and a loop cue in view
    void load(PRecord& r, double seconds)
    {
        const int points = int(180 * 44100 * 4 / 2048);
        track(r, 480, points, musicPeak);
        r.tiempopcm = int64_t(seconds * kBytesPerSecond);
        const int64_t now = int64_t(seconds * kBytesPerSecond / 2048);
        auto cueAt = [&](int j, int64_t point) {
            r.cue[j] = point + 240;
            r.cuep[j] = point * 480 / points;
        };
        cueAt(0, now - 150);
        cueAt(1, now + 90);
        cueAt(2, now + 200);
        r.cue[8] = 1;  // cue 3 is a loop cue
    }
    // a display frame goes by, then a step
    void frame()
    {
        clock.advanceMs(1000.0 / 60);
        v.muevelo();
    }
    // draws every display of both decks, overviews included
    void drawAll()
    {
        for (int i = 0; i < 10; ++i) frame();
    }
    // the two decks as the form places them: waveform, cue strip, overview
    QImage decks()
    {
        QImage img(1010, 140, QImage::Format_RGB32);
        img.fill(QColor(0x21, 0x21, 0x21));
        QPainter p(&img);
        int x = 10;
        for (DeckWidgets* d : {&a, &b}) {
            p.drawImage(x, 10, d->wave.Picture());
            p.drawImage(x, 86, d->strip.Picture());
            p.drawImage(x, 105, d->over.Picture());
            x += 500;
        }
        return img;
    }
    FakeClock clock;
    TVisuales v{clock};
    DeckWidgets a, b;
    PRecord deckA, deckB;
};

QString pictureDir()
{
    const QString dir = QStringLiteral(OSTREL_TEST_BIN_DIR "/pictures");
    QDir().mkpath(dir);
    return dir;
}

void save(const QImage& img, const QString& name)
{
    const QString path = pictureDir() + QLatin1Char('/') + name;
    ASSERT_TRUE(img.save(path)) << path.toStdString();
}

QImage scaled(const QImage& img, int factor) { return img.scaled(img.size() * factor); }

TEST(VisualLook, WritesThePicturesOfEachView)
{
    Scene s;
    s.load(s.deckA, 64.0);
    s.load(s.deckB, 30.0);
    s.deckA.Fstatus = sPlay;
    s.deckB.Fstatus = sPlay;
    s.v.init(&s.deckA, &s.deckB);
    s.drawAll();
    save(s.decks(), QStringLiteral("decks-playing.png"));
    save(scaled(s.a.wave.Picture(), 2), QStringLiteral("wave-a-x2.png"));
    save(scaled(s.decks().copy(0, 80, 500, 60), 3), QStringLiteral("strip-overview-a-x3.png"));

    // deck B in a loop, deck A zoomed out
    s.deckA.zoom = 0;
    const int64_t nowB = s.deckB.tiempopcm / 2048;
    s.deckB.loop = true;
    s.deckB.loo[0] = nowB - 60 + 240;
    s.deckB.loo[1] = nowB + 100 + 240;
    s.deckB.loo[2] = (nowB - 60) * 480 / s.deckB.ratio;
    s.deckB.loo[3] = (nowB + 100) * 480 / s.deckB.ratio;
    s.drawAll();
    save(s.decks(), QStringLiteral("decks-zoom0-loop.png"));

    // zoomed in; deck B near its end: the warning's blink on
    s.deckA.zoom = 4;
    s.deckB.loop = false;
    s.deckB.tiempopcm = s.deckB.length - int64_t(10 * kBytesPerSecond);
    for (int i = 0; i < 400 && !s.v.dawpar2; ++i) s.frame();
    save(s.decks(), QStringLiteral("decks-zoom4-endwarning.png"));
}

// Deck A as a window shows it: waveform, cue strip and overview, with the needle meter, its
// peak LED, both LED level bars and the platter compass beside them. Under xvfb-run with the
// xcb platform the screen itself is photographed too.
TEST(VisualLook, DeckWindowWithItsMeters)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
    window.setPalette(pal);
    window.resize(760, 150);
    DeckWidgets a;
    a.host.setParent(&window);
    a.host.setGeometry(10, 10, 480, 130);
    a.wave.move(0, 0);
    a.strip.move(0, 76);
    a.over.move(0, 99);
    TVrQuorAngularMeter meter(&window);
    meter.setGeometry(500, 10, 150, 130);
    meter.SetColor(0x0C0C0C);
    meter.SetMaxValue(38000);
    meter.SetLabels(0);
    meter.SetTicks(20);
    meter.SetSpacing(18);
    KitFont f = meter.Font();
    f.Font.setPixelSize(11);
    f.Font.setBold(true);
    meter.SetFont(f);
    TVrLed led(&window);
    led.setGeometry(660, 14, 12, 12);
    TRLed left(&window), right(&window);
    for (TRLed* b : {&left, &right}) {
        b->SetMaxValue(33768);
        b->resize(8, 120);
    }
    left.move(680, 14);
    right.move(692, 14);
    TVrCompass compass(&window);
    compass.setGeometry(706, 60, 48, 48);
    compass.SetNeedleLength(20);
    KitNeedleMeter vu(&meter);
    KitPeakLamp lamp(&led);
    KitLevelBar l(&left), r(&right);
    KitPlatter platter(&compass);

    FakeClock clock;
    TVisuales v(clock);
    v.paintbox1 = &a.wave;
    v.paintboxp1 = &a.over;
    v.imgcues1 = &a.strip;
    v.bmp1 = dibFromImage(formPicture("ondaamarilla.bmp"));
    v.bmp2 = dibFromImage(formPicture("ondaverde.bmp"));
    v.bmp3 = dibFromImage(formPicture("ondaazul.bmp"));
    v.vu1 = &vu;
    v.led1 = &lamp;
    v.xrll1 = &l;
    v.xrlr1 = &r;
    v.xdispa = &platter;
    Scene s;
    s.load(s.deckA, 64.3);
    s.deckA.Fstatus = sPlay;
    PRecord none;
    v.init(&s.deckA, &none);
    v.suspender();
    window.show();
    for (int i = 0; i < 40; ++i) {
        s.deckA.tiempopcm = s.deckA.tiempopcm + 2048;  // one point a frame
        clock.advanceMs(1000.0 / 60);
        v.moveit();
    }
    EXPECT_EQ(meter.Caption(), QStringLiteral("PLAY"));
    EXPECT_GT(left.Position(), 0);
    save(window.grab().toImage(), QStringLiteral("deck-window.png"));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QCoreApplication::processEvents();
        save(window.screen()->grabWindow(window.winId()).toImage(), QStringLiteral("deck-window-screen.png"));
    }
}

TEST(VisualLook, WritesTheDrawnWaveAndTheSpectrum)
{
    {
        Scene s;
        s.v.bmp3.reset();  // a missing background: the drawn wave
        s.load(s.deckA, 64.0);
        s.load(s.deckB, 30.0);
        s.deckB.loop = true;
        const int64_t nowB = s.deckB.tiempopcm / 2048;
        s.deckB.loo[0] = nowB - 60 + 240;
        s.deckB.loo[1] = nowB + 100 + 240;
        s.v.init(&s.deckA, &s.deckB);
        s.drawAll();
        save(s.decks(), QStringLiteral("decks-drawn.png"));
    }

    // a deck playing a chord of sines and a bass tone through the spectrum view
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("chord.wav"));
    ASSERT_TRUE(deckrig::writeWav(f, 44100, 44100 * 3, [](int64_t i, int16_t& l, int16_t& r) {
        double v = 0;
        const double t = double(i) / 44100;
        for (double hz : {60.0, 220.0, 1033.6, 2500.0, 5200.0, 9000.0}) v += std::sin(2 * M_PI * hz * t) / (1 + hz / 900);
        l = r = int16_t(std::lround(v * 9000));
    }));
    deckrig::Rig deck(1, false);
    ASSERT_TRUE(deck.load(f));
    deck.unity();
    deck.deck->Play();
    Scene s;
    s.load(s.deckB, 30.0);
    s.v.init(deck.deck->basseqfx, &s.deckB);
    s.v.setdisplayspec(true);
    for (int i = 0; i < 10; ++i) {
        deck.render(2205);
        s.clock.advanceMs(50);
        s.v.muevelo();
    }
    deck.deck->Pause();
    for (int i = 0; i < 4; ++i) {  // the bars fall, the peaks stay a while
        s.clock.advanceMs(50);
        s.v.muevelo();
    }
    save(s.decks(), QStringLiteral("decks-spectrum.png"));
    save(scaled(s.a.wave.Picture(), 2), QStringLiteral("spectrum-a-x2.png"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray runtime = QDir::tempPath().toUtf8() + "/ostrel-visual-test-" + QByteArray::number(getpid());
    QDir().mkpath(QString::fromUtf8(runtime));
    QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    QDir(QString::fromUtf8(runtime)).removeRecursively();
    return rc;
}

// Both decks playing, the visual step on a fake clock at the display's refresh, the needle
// meters with their fall timers running (as the window starts them) and their peak LEDs: each
// meter paints once a display frame, never more, and so does each LED. The frames are spaced
// in real time too, so that the meters' own timers get their turns between them.
TEST(VisualWidgets, TheMetersAndTheirLedsPaintAtMostOnceADisplayFrame)
{
    struct Paints : QObject {
        std::map<QObject*, int> count;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++count[o];
            return false;
        }
    };
    for (const double hz : {60.0, 75.0}) {
        QWidget window;
        window.resize(400, 150);
        TVrQuorAngularMeter meterA(&window), meterB(&window);
        TVrLed ledA(&window), ledB(&window);
        int x = 0;
        for (TVrQuorAngularMeter* m : {&meterA, &meterB}) {
            m->setGeometry(x, 10, 150, 130);
            m->SetMaxValue(38000);
            m->settimerenabled(true);
            x += 200;
        }
        ledA.setGeometry(160, 14, 12, 12);
        ledB.setGeometry(360, 14, 12, 12);
        TVrCompass compassA(&window), compassB(&window);
        compassA.setGeometry(175, 60, 20, 20);
        compassB.setGeometry(375, 60, 20, 20);
        KitNeedleMeter vuA(&meterA), vuB(&meterB);
        KitPeakLamp lampA(&ledA), lampB(&ledB);
        KitPlatter platterA(&compassA), platterB(&compassB);
        Scene s;
        s.v.xdispa = &platterA;
        s.v.xdispb = &platterB;
        s.v.vu1 = &vuA;
        s.v.vu2 = &vuB;
        s.v.led1 = &lampA;
        s.v.led2 = &lampB;
        s.v.setRefreshRate(hz);
        s.load(s.deckA, 64.0);
        s.load(s.deckB, 30.0);
        s.deckA.Fstatus = sPlay;
        s.deckB.Fstatus = sPlay;
        s.v.init(&s.deckA, &s.deckB);
        s.v.suspender();
        window.show();
        // the window's first paint, as it is shown, is not a frame's
        QCoreApplication::processEvents();
        Paints paints;
        for (QObject* o : std::initializer_list<QObject*>{&meterA, &meterB, &ledA, &ledB})
            o->installEventFilter(&paints);
        const int seconds = 2;
        QElapsedTimer real;
        real.start();
        for (int i = 0; i < int(seconds * hz); ++i) {
            // the tracks move on as they play: a peak point in a little over 11 ms
            for (PRecord* d : {&s.deckA, &s.deckB}) d->tiempopcm = d->tiempopcm + int64_t(2048 * (1000 / hz) / 11.6);
            s.clock.advanceMs(1000 / hz);
            s.v.muevelo();
            // the frame is painted, then the rest of its span of real time goes by with the event
            // loop running (a late frame on a busy machine is still painted on its own)
            QCoreApplication::processEvents();
            while (real.elapsed() < qint64((i + 1) * 1000 / hz))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QCoreApplication::processEvents();
        for (auto [o, name] :
             {std::pair<QObject*, const char*>{&meterA, "deck A's meter"}, {&meterB, "deck B's meter"}}) {
            const double perSecond = double(paints.count[o]) / seconds;
            EXPECT_LE(perSecond, hz) << name << " at " << hz << " Hz";
            EXPECT_GE(perSecond, hz - 5) << name << " at " << hz << " Hz";
        }
        for (auto [o, name] : {std::pair<QObject*, const char*>{&ledA, "deck A's LED"}, {&ledB, "deck B's LED"}})
            EXPECT_LE(double(paints.count[o]) / seconds, hz) << name << " at " << hz << " Hz";
    }
}
