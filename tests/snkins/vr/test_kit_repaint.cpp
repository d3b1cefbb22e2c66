// Repaints of see-through controls through their opaque ancestor (snkins/kitrepaint.h), read
// from what the offscreen platform holds of the window: what a control's change leaves on the
// window must be what the whole window drawn anew shows. (Which way Qt went is not seen in its
// paint events, which are the same; the main window's CPU figures show it.)
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "snkins/kitrepaint.h"
#include "snkins/vr/tvrcompass.h"
#include "snkins/vr/tvrquorangularmeter.h"

namespace {

// A panel that counts its paints; opaque, as the form's panels with a colour are.
class Panel : public QWidget {
public:
    Panel(QWidget* parent, QColor fill) : QWidget(parent)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, fill);
        setPalette(p);
        setAutoFillBackground(true);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A platter: paints every pixel of its rectangle, turned by a step; repaints as the kit's
// dial does.
class Platter : public QWidget {
public:
    explicit Platter(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void turn()
    {
        ++step_;
        kitrepaint::requestRepaint(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int r = 0; r < width() / 2; r += 6)
            p.fillRect(rect().adjusted(r, r, -r, -r),
                       ((r / 6 + step_) % 2) ? QColor(200, 60, 40) : QColor(30, 90, 160));
    }

private:
    int step_ = 0;
};

QRegion round(const QWidget* w) { return QRegion(w->rect(), QRegion::Ellipse); }

// A deck as the main window lays it out: a skin under rows of controls; a round panel with the
// platter and a see-through compass on it, and inside, a round black panel with a plate picture
// and a see-through needle meter on it.
struct Deck {
    Panel window{nullptr, QColor(20, 20, 20)};
    Panel* skin = new Panel(&window, QColor(60, 60, 70));
    QWidget* wheel = new QWidget(skin);
    Platter* platter = new Platter(wheel);
    TVrCompass* compass = new TVrCompass(wheel);
    Panel* meterPanel = new Panel(wheel, Qt::black);
    QLabel* plate = new QLabel(meterPanel);
    TVrQuorAngularMeter* meter = new TVrQuorAngularMeter(meterPanel);

    explicit Deck(bool platterUnderCompass)
    {
        window.resize(420, 260);
        skin->setGeometry(window.rect());
        for (int i = 0; i < 60; ++i) {
            auto* other = new Panel(skin, QColor(80 + i, 40, 120 - i));
            other->setGeometry(220 + (i % 10) * 19, 10 + (i / 10) * 40, 16, 30);
        }
        wheel->setGeometry(10, 10, 187, 187);
        platter->setGeometry(wheel->rect());
        compass->setGeometry(39, 39, 109, 109);
        compass->SetTransparent(true);
        compass->SetHeading(90);
        meterPanel->setGeometry(48, 48, 91, 91);
        plate->setGeometry(1, 1, 89, 89);
        QPixmap face(89, 89);
        face.fill(QColor(90, 70, 40));
        {
            QPainter p(&face);
            p.fillRect(10, 40, 69, 9, QColor(220, 200, 150));
        }
        plate->setPixmap(face);
        meter->setGeometry(1, 1, 89, 89);
        // as the form sets the deck's meter up, with a yellow needle
        meter->SetTransparent(true);
        meter->SetLabels(0);
        meter->SetMaxValue(32768);
        meter->SetSpacing(16);
        meter->SetAngle(125);
        meter->SetAngleOffset(110);
        meter->SetNeedleLength(32);
        meter->SetNeedleBaseWidth(4);
        meter->SetNeedleColor(0x00FFFF);
        meter->SetPosition(3200);
        meter->Loaded();
        wheel->setMask(round(wheel));
        platter->setMask(round(platter));
        meterPanel->setMask(round(meterPanel));
        if (platterUnderCompass) kitrepaint::underTransparent(platter);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void forgetPaints() { meterPanel->paints = 0; }
    // what the window holds now, and what drawing all of it anew gives
    QImage shown()
    {
        settle();
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage drawn() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

TEST(KitRepaint, ANeedleMeterInItsRoundPanelShowsEachPosition)
{
    Deck d(true);
    QImage before = d.shown();
    ASSERT_EQ(before, d.drawn());
    for (double position : {20000.0, 9000.0, 31000.0}) {
        d.forgetPaints();
        d.meter->SetPosition(position);
        const QImage now = d.shown();
        EXPECT_GE(d.meterPanel->paints, 1);
        EXPECT_NE(now, before) << "the needle at " << position << " did not show";
        before = now;
        EXPECT_EQ(now, d.drawn()) << "the needle at " << position;
    }
}

// The compass and the platter beneath it repaint through the skin (the nearest opaque
// ancestor); the platter marked opaque would leave the compass out of the skin's repaint, and
// then both repaint as Qt does it. Either way every change shows.
TEST(KitRepaint, ACompassAndThePlatterBeneathItShowEveryChange)
{
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "the platter repaints with the compass" : "the platter marked opaque");
        Deck d(shared);
        // shared, the round frame the platter fills is where the repaints start: the skin is
        // not repainted round the platter
        EXPECT_EQ(kitrepaint::opaque(d.wheel), shared);
        d.settle();
        int skinRepaints = 0;
        const auto shownAfter = [&](auto change) {
            const int before = d.skin->paints;
            change();
            const QImage now = d.shown();
            skinRepaints += d.skin->paints - before;
            return now;
        };
        for (int heading : {0, 45, 200, 310}) {
            const QImage compassTurned = shownAfter([&] { d.compass->SetHeading(heading); });
            EXPECT_EQ(compassTurned, d.drawn()) << "the compass alone at " << heading;
            const QImage platterTurned = shownAfter([&] { d.platter->turn(); });
            EXPECT_EQ(platterTurned, d.drawn()) << "the platter turned under the compass at " << heading;
        }
        if (shared) {
            EXPECT_EQ(skinRepaints, 0);
        }
        // the meter inside the round panel over both
        d.meter->SetPosition(25000);
        d.compass->SetHeading(100);
        EXPECT_EQ(d.shown(), d.drawn());
        // a hidden compass: the platter alone
        d.compass->hide();
        d.platter->turn();
        EXPECT_EQ(d.shown(), d.drawn());
    }
}

// The frame a platter lies in is marked opaque only where the platter, opaque itself, covers all
// of the frame that shows.
TEST(KitRepaint, AFrameIsOpaqueOnlyWhereItsPlatterCoversItWhole)
{
    struct Case {
        const char* what;
        QRect platter;
        bool platterRound;
        bool platterOpaque;
        bool frameOpaque;
    } const cases[] = {
        {"the same round area", {0, 0, 187, 187}, true, true, true},
        {"a square platter in a round frame", {0, 0, 187, 187}, false, true, true},
        {"a smaller platter", {4, 4, 179, 179}, true, true, false},
        {"a platter that does not paint all of itself", {0, 0, 187, 187}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget skin;
        skin.resize(300, 300);
        QWidget frame(&skin);
        frame.setGeometry(10, 10, 187, 187);
        frame.setMask(round(&frame));
        QWidget platter(&frame);
        platter.setGeometry(c.platter);
        if (c.platterRound) platter.setMask(round(&platter));
        platter.setAttribute(Qt::WA_OpaquePaintEvent, c.platterOpaque);
        kitrepaint::underTransparent(&platter);
        EXPECT_FALSE(kitrepaint::opaque(&platter));
        EXPECT_EQ(kitrepaint::opaque(&frame), c.frameOpaque);
    }
}
