// The main window and the splash on a desktop of 96 and of 120 pixels per inch (the X server's
// resolution set before the test connects; wm.sh runs it under openbox), judged by what the
// screen shows: the kit's controls paint at the screen's pixels, a caption is as sharp at 120 as
// at 96 (the 96 figures measured first by this test binary at 96, on the same X server), the
// waveforms show the same stretch of the track at every resolution, and the splash shows no
// see-through key colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include "base/precord.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "engine/visual/paintbox.h"
#include "engine/visual/tvisuales.h"
#include "mainwindow/form/formbuilder.h"
#include "snkins/dialogs/tsplashform.h"
#include "snkins/quor/tnslider.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquordial.h"
#include "snkins/vr/tvrgraphicimagecontrol.h"
#include "snkins/vr/tvrquorangularmeter.h"
#include "snkins/vs/screenpicture.h"
#include "snkins/vs/tvsbutton.h"
#include "snkins/vs/tvsgraphic.h"
#include "snkins/vs/tvsskin.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/mainwindow/support/xresolution.h"
#include "tests/support/toolprocess.h"

namespace {

qreal screenRatio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// What the screen shows of a top-level window, in the screen's pixels, once it has settled.
QImage onScreen(QWidget* window)
{
    waitUntil([] { return false; }, 700);
    const QRect g = window->frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A child's rectangle in its window's picture on the screen, in the screen's pixels.
QRect pixelsOf(const QWidget* w, const QWidget* window)
{
    const qreal r = screenRatio();
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    return QRect(screenPixels(at, r), screenPixels(w->size(), r));
}

// Within 10 % of a colour: each channel within 25 of it.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 25 && std::abs(qGreen(a) - qGreen(b)) <= 25 &&
           std::abs(qBlue(a) - qBlue(b)) <= 25;
}

// The share of the pixels of `area` within 10 % of `text` or of `fill`.
double shareNear(const QImage& shot, const QRect& area, QRgb text, QRgb fill)
{
    const QRect r = area & shot.rect();
    if (r.isEmpty()) return 0;
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            hits += near(shot.pixel(x, y), text) || near(shot.pixel(x, y), fill);
    return double(hits) / (r.width() * r.height());
}

// The colour most pixels of `area` have.
QRgb commonest(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> count;
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++count[shot.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return best;
}

// The text and fill colours of each skin graphic's up face that carries a caption (the art's
// own account of the captions it drew).
QHash<QString, std::pair<QRgb, QRgb>> upFaces()
{
    QHash<QString, std::pair<QRgb, QRgb>> faces;
    QFile f(QStringLiteral(":/skin/captions.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return faces;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() < 6 || c[1] != "0") continue;
        faces.insert(QString::fromUtf8(c[0]),
                     {QColor(QString::fromLatin1(c[4])).rgb(), QColor(QString::fromLatin1(c[5])).rgb()});
    }
    return faces;
}

// The share of each caption's pixels within 10 % of its text or fill colour, by control, as the
// screen shows the window: every skinned button shown with its up face and a caption, and each
// needle meter's state word (its deck stopped, in its colour).
std::map<QString, double> captionShares(Tform1& f)
{
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());  // no button lit
    for (const char* name : {"vu1", "vu2"}) {
        auto* meter = f.get<TVrQuorAngularMeter>(QString::fromLatin1(name));
        if (!meter) continue;
        KitFont word = meter->Font();
        word.Color = 0x1CD089;
        meter->SetFont(word);
        meter->SetCaption(QStringLiteral("PLAY"));
        meter->SetPosition(0);
    }
    const QImage shot = onScreen(&f);
    std::map<QString, double> shares;
    const auto faces = upFaces();
    for (TVsButton* b : f.findChildren<TVsButton*>()) {
        const auto face = faces.constFind(b->GraphicName());
        if (face == faces.constEnd() || !b->isVisible() || !b->isEnabled() || b->Down() || f.form().covered(b))
            continue;
        // inside its edge, which blends with its neighbours at any resolution
        const QRect r = pixelsOf(b, &f).adjusted(1, 1, -1, -1);
        shares[b->objectName()] = shareNear(shot, r, face->first, face->second);
    }
    for (const char* name : {"vu1", "vu2"}) {
        auto* meter = f.get<TVrQuorAngularMeter>(QString::fromLatin1(name));
        if (!meter || !meter->isVisible()) continue;
        // the word's band, between the scale and the hub, in the middle half of the meter
        const QRect m = pixelsOf(meter, &f);
        const QRect band(m.left() + m.width() / 4, m.top() + m.height() / 4, m.width() / 2, m.height() / 4);
        shares[QString::fromLatin1(name)] = shareNear(shot, band, qRgb(0x89, 0xD0, 0x1C), commonest(shot, band));
    }
    return shares;
}

// A track of `points` wave points on deck `record`, every point silent but those of `spikes`
// (full height); the deck stands on its first point.
void spikedTrack(PRecord& r, int points, std::initializer_list<int> spikes)
{
    const size_t lead = 2 * size_t(r.surface.load());
    auto wl = std::make_shared<PeakBuffer>(size_t(points) + 2 * lead);
    auto wr = std::make_shared<PeakBuffer>(size_t(points) + 2 * lead);
    for (int p : spikes) {
        wl->set(lead + size_t(p), 80);
        wr->set(lead + size_t(p), 80);
    }
    r.length = int64_t(points) * 2048;
    r.ratio = points;
    r.wavebufL = wl;
    r.wavebufR = wr;
    r.pnewl = std::make_shared<PeakBuffer>(4 * size_t(r.surface.load()));
    r.tiempopcm = 0;
    r.zoom = 1;
    r.showwave = true;
}

// The window on a desktop of `dpi` pixels per inch, shown and exposed, its first activation's
// dialog closed; none after a failure.
std::unique_ptr<WindowRig> windowAt(int dpi)
{
    connectAtResolution(dpi);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    auto rig = std::make_unique<WindowRig>();
    Tform1& f = *rig->form;
    closeFirstActivationDialog(f);
    if (!waitUntil([&] { return f.isVisible() && f.windowHandle() && f.windowHandle()->isExposed(); }, 10000)) {
        ADD_FAILURE() << "the window was not shown";
        return nullptr;
    }
    return rig;
}

}  // namespace

// Every control of the kit on the window paints into a picture of the screen's pixels (its pixel
// ratio set, its size in points times the ratio), and the pictures the controls show from the
// form have their twins at the screen's pixels: at 96 pixels per inch the controls' own sizes, at
// 120 those times 1.25.
TEST(ScreenPixels, EveryKitControlPaintsAtTheScreensPixels)
{
    const std::unique_ptr<WindowRig> rig = windowAt(testResolution());
    if (!rig) return;
    Tform1& f = *rig->form;
    const qreal ratio = screenRatio();
    f.grab();  // every shown control paints once

    // `cells` cells side by side, each of whole pixels
    const auto atRatio = [&](const QImage& picture, const QSize& points, const QString& what, int cells = 1) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), ratio);
        EXPECT_NEAR(picture.width(), points.width() * ratio, cells * 0.5 + 0.5);
        EXPECT_NEAR(picture.height(), points.height() * ratio, 1.0);
    };
    int painted = 0;
    for (TVrGraphicImageControl* c : f.findChildren<TVrGraphicImageControl*>()) {
        if (c->BitmapImage().isNull()) continue;  // never shown
        atRatio(c->BitmapImage(), c->size(), c->objectName());
        ++painted;
    }
    for (TVsSkinGraphicControl* c : f.findChildren<TVsSkinGraphicControl*>()) {
        if (!c->isVisible() || c->size().isEmpty()) continue;
        atRatio(c->GetBitmapCanvas(), c->size(), c->objectName());
        ++painted;
    }
    for (TQuorDial* d : f.findChildren<TQuorDial*>()) {
        atRatio(d->Bitmap(), d->size(), d->objectName());
        ++painted;
    }
    EXPECT_GE(painted, 60) << "controls painted";
    if (ratio == 1.0) return;
    // the pictures drawn straight onto the screen: the surface's background, the picture
    // buttons' faces, the image sliders' rulers
    const auto twinned = [&](const QImage& picture, const QString& what, int cells) {
        const QImage twin = screenTwin(picture, ratio);
        ASSERT_FALSE(twin.isNull()) << what.toStdString();
        atRatio(twin, picture.size(), what, cells);
    };
    twinned(f.form().skin()->Graphic()->Bitmap(), QStringLiteral("the surface"), 1);
    for (TquorButton* b : f.findChildren<TquorButton*>()) twinned(b->Grafico(), b->objectName(), 5);
    for (TnSlider* s : f.findChildren<TnSlider*>()) twinned(s->ImageRuler(), s->objectName(), 1);
}

// A caption of the window, a skinned button's or a needle meter's state word, is as sharp on a
// desktop of 120 pixels per inch as on one of 96: the share of its pixels within 10 % of its text
// or fill colour is at least 0.9 times the share at 96. The 96 figures come from this test run at
// 96 first, on the same X server (OSTREL_CAPTION_SHARES_ONLY: it prints them and ends).
TEST(ScreenPixels, CaptionsAreAsSharpAsAt96)
{
    const bool figuresOnly = qEnvironmentVariableIsSet("OSTREL_CAPTION_SHARES_ONLY");
    std::map<QString, double> at96;
    if (!figuresOnly) {
        qputenv("OSTREL_CAPTION_SHARES_ONLY", "1");
        qputenv("OSTREL_TEST_XFT_DPI", "96");
        QByteArray out;
        const int code = testsupport::runTool(QStringLiteral("/proc/self/exe"),
                                              {QStringLiteral("--gtest_filter=ScreenPixels.CaptionsAreAsSharpAsAt96")},
                                              &out, 120000);
        qunsetenv("OSTREL_CAPTION_SHARES_ONLY");
        qunsetenv("OSTREL_TEST_XFT_DPI");
        ASSERT_EQ(code, 0) << out.toStdString();
        static const QRegularExpression line(QStringLiteral("caption-share (\\S+) ([0-9.]+)"));
        for (auto it = line.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            at96[m.captured(1)] = m.captured(2).toDouble();
        }
        ASSERT_GE(at96.size(), 20u) << "captions measured at 96: " << out.toStdString();
    }
    const std::unique_ptr<WindowRig> rig = windowAt(figuresOnly ? 96 : 120);
    if (!rig) return;
    Tform1& f = *rig->form;
    const std::map<QString, double> shares = captionShares(f);
    if (figuresOnly) {
        for (const auto& [name, share] : shares) std::printf("caption-share %s %.4f\n", qPrintable(name), share);
        return;
    }
    int compared = 0;
    double sum96 = 0, sum120 = 0;
    for (const auto& [name, share] : shares) {
        const auto then = at96.find(name);
        if (then == at96.end()) continue;
        EXPECT_GE(share, 0.9 * then->second)
            << name.toStdString() << ": " << share << " at 120, " << then->second << " at 96";
        sum96 += then->second;
        sum120 += share;
        ++compared;
    }
    EXPECT_GE(compared, 20) << "captions shown at both resolutions";
    std::printf("captions' share near their colours: %.3f at 96, %.3f at 120 (%d captions)\n", sum96 / compared,
                sum120 / compared, compared);
}

// The scrolling waveform shows the same stretch of the track at every resolution: one column a
// wave point of the box's designed width (480), the play position in the middle, so a peak 100
// and 200 points on stands at the same share of the box's width on the screen at 96 and at 120
// pixels per inch; the overview has a point a column of that width and the spectrum view draws
// into a box of it too.
TEST(ScreenPixels, TheWaveformsShowTheSameStretchOfTheTrack)
{
    const std::unique_ptr<WindowRig> rig = windowAt(testResolution());
    if (!rig) return;
    Tform1& f = *rig->form;
    constexpr int kDesigned = 480;
    PRecord& r = *f.adj->carga1->basseqfx;
    EXPECT_EQ(r.surface.load(), kDesigned) << "the overview's points";
    ASSERT_TRUE(f.visual && f.visual->paintbox1);
    EXPECT_EQ(f.visual->paintbox1->Width(), kDesigned) << "the columns the waveform and the spectrum are drawn in";
    EXPECT_EQ(f.visual->paintboxp1->Width(), kDesigned) << "the overview's columns";

    spikedTrack(r, 20000, {100, 200});
    QWidget* box = f.get<QWidget>(QStringLiteral("display1grande"));
    ASSERT_TRUE(box);
    const QImage shot = onScreen(&f);
    const QRect b = pixelsOf(box, &f);
    // the columns where the wave stands high: a quarter of the way down, not the row's colour
    const int y = b.top() + b.height() / 4;
    const QRgb row = commonest(shot, QRect(b.left(), y, b.width(), 1));
    std::vector<int> high;
    for (int x = b.left(); x <= b.right(); ++x)
        if (!near(shot.pixel(x, y), row)) high.push_back(x - b.left());
    ASSERT_FALSE(high.empty()) << "no peak shown";
    // the centre column shows the point 2 on from the position: a point p stands p - 2 columns
    // right of it
    for (int p : {100, 200}) {
        const double at = (kDesigned / 2 + p - 2 + 0.5) / kDesigned * b.width();
        const bool shown = std::any_of(high.begin(), high.end(), [&](int x) { return std::abs(x + 0.5 - at) <= 2.0; });
        EXPECT_TRUE(shown) << "point +" << p << " at " << at << " of " << b.width() << " pixels";
    }
    EXPECT_LE(high.size(), size_t(8)) << "columns standing high";
}

// The splash as the screen shows it, at 96 and at 120 pixels per inch: no pixel of the
// see-through key (fuchsia) or blended with it, its rounded corners included.
TEST(ScreenPixels, TheSplashShowsNoKeyColour)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;
    Tsplashform splash;
    splash.show();
    ASSERT_TRUE(waitUntil(
        [&] { return splash.isVisible() && splash.windowHandle() && splash.windowHandle()->isExposed(); }, 10000));
    const QImage shot = onScreen(&splash);
    ASSERT_FALSE(shot.isNull());
    EXPECT_NEAR(shot.width(), splash.width() * screenRatio(), 2.0);
    int keyed = 0, picture = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            keyed += qRed(c) >= 0xC0 && qBlue(c) >= 0xC0 && qGreen(c) <= 0x40;
            picture += qGray(c) > 24;
        }
    EXPECT_EQ(keyed, 0) << "pixels of the key colour";
    EXPECT_GT(picture, shot.width() * shot.height() / 2) << "the splash is on the screen";
}
