// Decks and mixer as a DJ plays them, on the window as the program builds it (offscreen, a
// private HOME, the engine's outputs pulled by nobody): every dial turned by the pointer through
// the window, never dragging the window; the double-click resets; the pitch slider's centre; a
// file that holds no audio; the hot cue buttons and the cue marks, by what is painted.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/positionview.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/vr/tvrbitmapdial.h"
#include "snkins/vs/tvsbutton.h"
#include "snkins/vs/tvsskin.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

struct Rig : WindowRig {
    Rig()
    {
        form->show();
        skin = form->findChild<TVsSkin*>(QStringLiteral("VsSkin1"));
        if (skin) QObject::connect(skin, &SkinWidget::OnMouseDown, [this] { ++windowDrags; });
    }
    Tform1& f() { return *form; }
    QWindow* window() { return form->windowHandle(); }
    // where a control's point lies in the window
    QPoint at(QWidget* w, QPoint local) const { return w->mapTo(form.get(), local); }
    QPoint centre(QWidget* w) const { return at(w, w->rect().center()); }
    // the control the pointer reaches at a point of the window
    QWidget* under(QPoint p) const { return form->childAt(p); }
    void click(const char* name)
    {
        auto* w = form->get<QWidget>(QLatin1String(name));
        ASSERT_TRUE(w) << name;
        QWidget* hit = under(centre(w));
        ASSERT_TRUE(hit == w || w->isAncestorOf(hit))
            << name << " is covered by " << (hit ? hit->objectName().toStdString() : "nothing");
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre(w));
    }
    // a file dropped on deck n; true once its load has ended
    bool drop(int n, const QString& path)
    {
        dropOnDeck(form.get(), path, n);
        return waitUntil([&] { return !form->loader.loading(n); }, 20000);
    }
    bool loadTone(int n, double seconds = 20, double hz = 440)
    {
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(n));
        deckrig::tone(path, 44100, seconds, hz, 0.9);
        return drop(n, path) && deck(n)->loaded;
    }
    carga* deck(int n) { return form->adj->deck(n); }
    // waits for one tick of the named timer that begins after this call
    bool tick(const char* timer)
    {
        auto* t = form->get<QTimer>(QLatin1String(timer));
        if (!t || !t->isActive()) return false;
        int ticks = 0;
        const auto c = QObject::connect(t, &QTimer::timeout, [&] { ++ticks; });
        const bool ok = waitUntil([&] { return ticks > 0; });
        QObject::disconnect(c);
        return ok;
    }
    TVsSkin* skin = nullptr;
    int windowDrags = 0;  // presses that reached the surface's own press (the window drag)
};

const char* styleName(TDialStyle s)
{
    switch (s) {
    case dsLeftRightMove: return "dsLeftRightMove";
    case dsTopBottomMove: return "dsTopBottomMove";
    case dsButtonClick: return "dsButtonClick";
    }
    return "";
}

// A dial of the form: what it drives in the engine, read back; what a DJ presses first (the
// centre section shown, the effect on) and after; how it turns (the form gives every dial the
// kit's default, a sideways drag).
struct DialCase {
    const char* name;
    std::function<double(Tform1&)> engine;
    std::vector<const char*> before = {}, after = {};
    TDialStyle style = dsLeftRightMove;
};

std::vector<DialCase> dialCases()
{
    auto rec = [](int n) { return [n](Tform1& f) -> PRecord& { return *f.adj->deck(n)->basseqfx; }; };
    return {
        {"gain1", [r = rec(1)](Tform1& f) { return double(r(f).gain); }},
        {"tre1", [r = rec(1)](Tform1& f) { return double(r(f).tre); }},
        {"mid1", [r = rec(1)](Tform1& f) { return double(r(f).mid); }},
        {"bas1", [r = rec(1)](Tform1& f) { return double(r(f).bas); }},
        {"gain2", [r = rec(2)](Tform1& f) { return double(r(f).gain); }},
        {"tre2", [r = rec(2)](Tform1& f) { return double(r(f).tre); }},
        {"mid2", [r = rec(2)](Tform1& f) { return double(r(f).mid); }},
        {"bas2", [r = rec(2)](Tform1& f) { return double(r(f).bas); }},
        {"volhead1", [r = rec(1)](Tform1& f) { return double(r(f).volheadphones); }},
        {"volhead2", [r = rec(2)](Tform1& f) { return double(r(f).volheadphones); }},
        {"volrec", [](Tform1& f) { return double(f.adj->volgraba); }},
        {"zoomleft", [r = rec(1)](Tform1& f) { return double(r(f).zoom); }},
        {"zoomright", [r = rec(2)](Tform1& f) { return double(r(f).zoom); }},
        // dry and wet reach a switched-on effect
        {"dry1", [](Tform1& f) { return double(f.adj->deck(1)->wahmix); }, {"bfx", "wah"}, {"wah", "bmix"}},
        {"wet1", [](Tform1& f) { return double(f.adj->deck(1)->wahinput); }, {"bfx", "wah"}, {"wah", "bmix"}},
        {"dry2", [](Tform1& f) { return double(f.adj->deck(2)->wahmix); }, {"bfx", "wah2"}, {"wah2", "bmix"}},
        {"wet2", [](Tform1& f) { return double(f.adj->deck(2)->wahinput); }, {"bfx", "wah2"}, {"wah2", "bmix"}},
        {"samplevolume", [r = rec(3)](Tform1& f) { return double(r(f).vol); }, {"bsampler"}, {"bmix"}},
        {"samplevolume2", [r = rec(4)](Tform1& f) { return double(r(f).vol); }, {"bsampler"}, {"bmix"}},
    };
}

const DialCase* dialCase(const std::vector<DialCase>& cases, const QString& name)
{
    for (const DialCase& c : cases)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

int amberPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 120 && c.green() < 220 && c.blue() < 80) ++n;
        }
    return n;
}

}  // namespace

// Every dial of the built form, pressed and dragged 20 pixels (or clicked, by its Style) through
// the window: it turns, the engine gets its value, and the press never reaches the surface's
// window drag. A wheel notch leaves it where it is.
TEST(DialsOnWindow, EveryDialTurnsByItsStyleAndNeverDragsTheWindow)
{
    Rig rig;
    Tform1& f = rig.f();
    ASSERT_TRUE(rig.skin);
    ASSERT_TRUE(rig.loadTone(1));
    ASSERT_TRUE(rig.loadTone(2));
    const std::vector<DialCase> cases = dialCases();
    const QList<TVrBitmapDial*> dials = f.findChildren<TVrBitmapDial*>();
    ASSERT_EQ(dials.size(), qsizetype(cases.size())) << "every dial of the form has a case";
    // the surface's own background still drags the window
    QTest::mouseClick(rig.window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    ASSERT_EQ(rig.windowDrags, 1) << "the top bar is the surface's background";
    rig.windowDrags = 0;

    for (TVrBitmapDial* d : dials) {
        const QString name = d->objectName();
        const DialCase* c = dialCase(cases, name);
        ASSERT_TRUE(c) << name.toStdString();
        EXPECT_EQ(styleName(d->Style()), std::string(styleName(c->style))) << c->name;
        for (const char* b : c->before) rig.click(b);
        const QPoint centre = rig.centre(d);
        ASSERT_EQ(rig.under(centre), d) << c->name << " is covered";
        // a quarter up its range (applied), so that a turn up moves the engine's value
        PositionView* view = f.positionView(name);
        ASSERT_TRUE(view) << c->name;
        view->setPosition(d->MinValue() + (d->MaxValue() - d->MinValue()) / 4);
        const int before = d->Position();
        const double engineBefore = c->engine(f);
        switch (d->Style()) {
        case dsLeftRightMove:
        case dsTopBottomMove: {
            const QPoint step = d->Style() == dsLeftRightMove ? QPoint(20, 0) : QPoint(0, 20);
            QTest::mousePress(rig.window(), Qt::LeftButton, Qt::NoModifier, centre);
            QTest::mouseMove(rig.window(), centre + step / 2);
            QTest::mouseMove(rig.window(), centre + step);
            QTest::mouseRelease(rig.window(), Qt::LeftButton, Qt::NoModifier, centre + step);
            break;
        }
        case dsButtonClick:
            QTest::mouseClick(rig.window(), Qt::LeftButton, Qt::NoModifier, centre);
            break;
        }
        const int after = d->Position();
        EXPECT_GT(after, before) << c->name << " (" << styleName(d->Style()) << ")";
        EXPECT_NE(c->engine(f), engineBefore) << c->name << ": the engine did not get the turn";
        EXPECT_EQ(rig.windowDrags, 0) << c->name << ": the press reached the window drag";
        // a wheel notch either way turns nothing: neither the knob nor the engine's value
        const double engineAfter = c->engine(f);
        QWidget* target = rig.under(centre);
        const QPointF local = target->mapFrom(&f, QPointF(centre));
        for (int notch : {-120, 120}) {
            QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, notch), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &wheel);
            EXPECT_EQ(d->Position(), after) << c->name << ": the wheel, " << notch;
            EXPECT_EQ(c->engine(f), engineAfter) << c->name << ": the wheel, " << notch;
        }
        for (const char* b : c->after) rig.click(b);
    }
}

// A double click on a volume fader, the crossfader or a pitch slider changes its controller
// value only; one tick of the value timer later the control stands at its reset and the engine
// has it. A double click on a dial puts it at its maximum div 2.
// Each deck's headphone level is what its knob shows from the start, before anyone turns it, so
// that the first headphone cue is heard at the level read on the surface.
TEST(DialsOnWindow, TheHeadphoneLevelsStartAtTheirKnobs)
{
    Rig rig;
    Tform1& f = rig.f();
    ASSERT_TRUE(rig.loadTone(1));
    ASSERT_TRUE(rig.loadTone(2));
    for (const auto& [name, deck] : {std::pair{"volhead1", 1}, std::pair{"volhead2", 2}}) {
        PositionView* view = f.positionView(QLatin1String(name));
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(int(f.adj->deck(deck)->basseqfx->volheadphones), view->position()) << name;
    }
}

TEST(ResetsOnWindow, EachDoubleClickIsSeenOnTheControlWithinOneValueTick)
{
    Rig rig;
    Tform1& f = rig.f();
    ASSERT_TRUE(rig.loadTone(1));
    ASSERT_TRUE(rig.loadTone(2));
    carga *a = rig.deck(1), *b = rig.deck(2);
    const struct {
        const char* name;
        int away, reset;
        std::function<bool()> applied;
    } sliders[] = {
        {"trackvolume", 90, 0, [&] { return a->basseqfx->vol == 0; }},
        {"trackvolume2", 90, 0, [&] { return b->basseqfx->vol == 0; }},
        {"crossfader", 20, 63, [&] { return f.adj->tcrossfader == 63; }},
        {"trackfrequency", 20, 63, [&] { return -a->dmcslider == int(a->freq); }},
        {"trackfrequency2", 110, 63, [&] { return -b->dmcslider == int(b->freq); }},
    };
    for (const auto& c : sliders) {
        auto* w = f.get<QWidget>(QLatin1String(c.name));
        PositionView* v = f.positionView(QLatin1String(c.name));
        ASSERT_TRUE(w && v) << c.name;
        v->setPosition(c.away);
        ASSERT_TRUE(rig.tick("Timer2"));
        ASSERT_EQ(v->position(), c.away) << c.name;
        QTest::mouseDClick(rig.window(), Qt::LeftButton, Qt::NoModifier, rig.centre(w));
        ASSERT_TRUE(rig.tick("Timer2"));
        EXPECT_EQ(v->position(), c.reset) << c.name;
        EXPECT_TRUE(c.applied()) << c.name;
    }
    // every dial of the form, from its minimum
    for (const DialCase& c : dialCases()) {
        auto* d = f.get<TVrBitmapDial>(QLatin1String(c.name));
        ASSERT_TRUE(d) << c.name;
        for (const char* button : c.before) rig.click(button);
        f.positionView(QLatin1String(c.name))->setPosition(d->MinValue());
        const double away = c.engine(f);
        QTest::mouseDClick(rig.window(), Qt::LeftButton, Qt::NoModifier, rig.centre(d));
        ASSERT_TRUE(rig.tick("Timer2"));
        EXPECT_EQ(d->Position(), d->MaxValue() / 2) << c.name;
        EXPECT_NE(c.engine(f), away) << c.name << ": the engine did not get the reset";
        for (const char* button : c.after) rig.click(button);
    }
    EXPECT_EQ(rig.windowDrags, 0);
}

// The pitch slider's centre plays the track at its own rate and reads "00.00" at every range of
// the range menu; its neighbours are one step of their half away.
TEST(PitchOnWindow, TheCentreIsTheTracksOwnTempoAtEveryRange)
{
    Rig rig;
    Tform1& f = rig.f();
    ASSERT_TRUE(rig.loadTone(1));
    carga* p = rig.deck(1);
    auto* menu = f.get<QMenu>(QStringLiteral("JvPopupMenu1"));
    auto* lpit = f.get<QLabel>(QStringLiteral("lpit1"));
    PositionView* fader = f.positionView(QStringLiteral("trackfrequency"));
    ASSERT_TRUE(menu && lpit && fader);
    ASSERT_FALSE(menu->actions().isEmpty());
    const double freq = p->freq;
    for (QAction* item : menu->actions()) {
        const int range = item->data().toInt();
        item->trigger();
        QTest::mouseDClick(rig.window(), Qt::LeftButton, Qt::NoModifier,
                           rig.centre(f.get<QWidget>(QStringLiteral("trackfrequency"))));
        ASSERT_TRUE(rig.tick("Timer2"));
        ASSERT_EQ(fader->position(), 63) << range;
        float hz = 0;
        sound::getAttribute(p->Channel, sound::Attribute::Freq, hz);
        EXPECT_EQ(double(hz), freq) << range << "%";
        f.Timer1Timer();
        EXPECT_EQ(lpit->text(), QStringLiteral("00.00")) << range << "%";
        const double fastest = std::round((1 + range / 100.0) * freq), slowest = std::round((1 - range / 100.0) * freq);
        fader->setPosition(62);
        EXPECT_NEAR(-double(p->dmcslider) - freq, (fastest - freq) / 63, 0.5) << range << "% at 62";
        fader->setPosition(64);
        EXPECT_NEAR(freq + double(p->dmcslider), (freq - slowest) / 64, 0.5) << range << "% at 64";
        fader->setPosition(63);
    }
}

// Random bytes named .mp3 and an empty .mp3 on a deck that held a track: the deck's message
// once, the deck unloaded with the new labels, and nothing of the track before on show.
TEST(FailedLoadOnWindow, AFileThatHoldsNoAudioWarnsAndClearsTheDeck)
{
    Rig rig;
    Tform1& f = rig.f();
    const QString random = rig.dir.filePath(QStringLiteral("Random Bytes.mp3"));
    const QString empty = rig.dir.filePath(QStringLiteral("Nothing - Here.mp3"));
    {
        QFile r(random);
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        QByteArray bytes(300000, 0);
        QRandomGenerator gen(40);
        for (char& c : bytes) c = char(gen.bounded(256));
        r.write(bytes);
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    }
    carga* p = rig.deck(1);
    PRecord& r = *p->basseqfx;
    auto* box = dynamic_cast<Ttquormessage*>(p->message1);
    ASSERT_TRUE(box);
    QStringList shown;
    QObject::connect(box, &Ttquormessage::shownWaiting, [&] { shown << box->Label1->text(); });
    auto* wave = f.get<QWidget>(QStringLiteral("display1grande"));
    auto* overview = f.get<QWidget>(QStringLiteral("displaypeq1"));
    auto* strip = f.get<QWidget>(QStringLiteral("imgcues"));
    auto* lbpm = f.get<QLabel>(QStringLiteral("lbpm1"));
    ASSERT_TRUE(wave && overview && strip && lbpm);
    const auto lit = [](const QImage& img) {  // pixels that are not dark
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += QColor(img.pixel(x, y)).lightness() > 40;
        return n;
    };
    const struct {
        QString path;
        QString artist, title;
    } cases[] = {{random, QStringLiteral("RANDOM BYTES"), QStringLiteral("RANDOM BYTES")},
                 {empty, QStringLiteral("Nothing "), QStringLiteral("Here")}};
    for (const auto& c : cases) {
        const std::string what = c.path.toStdString();
        // a track with its tempo found, a hot cue under the play position, all on show
        ASSERT_TRUE(rig.loadTone(1)) << what;
        ASSERT_TRUE(waitUntil([&] { return r.bpm.get() != QStringLiteral("000.000"); }, 30000)) << what;
        p->SetPosition(44100 * 4 * 5);
        ASSERT_TRUE(waitUntil([&] { return r.tiempopcm == 44100 * 4 * 5; })) << what;
        f.memory1MouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
        rig.click("cue11");
        ASSERT_GT(r.tag[1], 0.0) << what;
        ASSERT_TRUE(waitUntil([&] { return amberPixels(wave->grab().toImage()) > 10 * wave->width(); })) << what;
        ASSERT_TRUE(waitUntil([&] { return lit(overview->grab().toImage()) > 5 * overview->width(); })) << what;
        ASSERT_TRUE(waitUntil([&] { return lit(strip->grab().toImage()) > 0; })) << what;
        const qsizetype before = shown.size();

        ASSERT_TRUE(rig.drop(1, c.path)) << what;
        EXPECT_EQ(shown.size(), before + 1) << what << ": the message, once";
        EXPECT_EQ(shown.value(before), QStringLiteral("Audio format not sopported !  ")) << what;
        EXPECT_FALSE(p->loaded) << what;
        EXPECT_EQ(f.get<QLabel>(QStringLiteral("artist1"))->text(), c.artist) << what;
        EXPECT_EQ(f.get<QLabel>(QStringLiteral("title1"))->text(), c.title) << what;
        f.Timer1Timer();
        EXPECT_EQ(lbpm->text(), QStringLiteral("000.000")) << what;
        for (int j = 0; j < 12; ++j) EXPECT_EQ(r.cue[size_t(j)], 0) << what << " cue mark " << j;
        // what is painted: no wave, no overview bars, no cue mark
        EXPECT_TRUE(waitUntil([&] { return amberPixels(wave->grab().toImage()) < 2 * wave->width(); })) << what;
        EXPECT_TRUE(waitUntil([&] { return lit(overview->grab().toImage()) < 2 * overview->height() + 8; })) << what;
        EXPECT_TRUE(waitUntil([&] { return lit(strip->grab().toImage()) == 0; })) << what;
        // PLAY on the empty deck plays nothing, and the next track loads as ever
        rig.click("btnplay1");
        EXPECT_NE(r.Fstatus.load(), sPlay) << what;
    }
    ASSERT_TRUE(rig.loadTone(1));
    EXPECT_TRUE(waitUntil([&] { return amberPixels(wave->grab().toImage()) > 10 * wave->width(); }));
}

namespace {
// The median colour of a picture inside a 2-pixel border (its face, whatever its caption).
QColor inner(const QImage& img)
{
    std::vector<int> r, g, b;
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x) {
            const QColor c(img.pixel(x, y));
            r.push_back(c.red());
            g.push_back(c.green());
            b.push_back(c.blue());
        }
    if (r.empty()) return QColor();
    const auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return QColor(median(r), median(g), median(b));
}

double distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
}  // namespace

// A DJ sets a hot cue, a hot loop and deletes one on each deck with the mouse: each hot cue
// button paints its state (empty raised grey, a cue in the deck's colour, a loop in the loop
// blue); the cue strip shows the cue's mark at its place and the overview its line.
TEST(HotCuesOnWindow, EachStatePaintsItsButtonAndASetCueIsMarkedAtItsPlace)
{
    Rig rig;
    Tform1& f = rig.f();
    const QColor grey(0x33, 0x33, 0x33), blue(0x3F, 0xA9, 0xF5);
    const struct {
        int deck;
        const char *button, *memory, *del, *play, *loopIn, *loopOut, *reloop, *strip, *overview;
        QColor accent;
    } decks[] = {{1, "cue11", "memory1", "delete1", "btnplay1", "loop1a", "loop1b", "loop1reloop", "imgcues", "displaypeq1",
                  QColor(0xFE, 0xB2, 0x0A)},
                 {2, "cue21", "memory2", "delete2", "btnplay2", "loop2a", "loop2b", "loop2reloop", "imgcues2", "displaypeq2",
                  QColor(0x8A, 0xCE, 0x1B)}};
    for (const auto& d : decks) {
        ASSERT_TRUE(rig.loadTone(d.deck));
        carga* p = rig.deck(d.deck);
        PRecord& r = *p->basseqfx;
        auto* button = f.get<TVsButton>(QLatin1String(d.button));
        ASSERT_TRUE(button);
        const auto seek = [&](int64_t at) {
            p->SetPosition(at);
            return waitUntil([&] { return r.tiempopcm == at; });
        };
        // the button at rest (not the current hot cue, the pointer elsewhere), as painted
        const auto painted = [&] {
            QTest::mouseMove(rig.window(), QPoint(300, 8));
            p->cargacue = 0;
            f.Timer1Timer();
            return button->grab().toImage();
        };
        const QImage empty = painted();
        // a hot cue stored at the very start of the track (0 marks an empty slot)
        ASSERT_TRUE(seek(0)) << d.button;
        rig.click(d.memory);
        rig.click(d.button);
        EXPECT_GT(r.tag[1], 0.0) << d.button << ": a cue at the start was not stored";
        EXPECT_NE(painted(), empty) << d.button;
        rig.click(d.play);
        ASSERT_TRUE(seek(44100 * 4 * 6));
        rig.click(d.memory);
        rig.click(d.button);
        ASSERT_EQ(r.tag[1], 44100.0 * 4 * 6) << d.button;
        const QImage cue = painted();
        // a loop from 3 s to 4 s, stored on the same button
        ASSERT_TRUE(seek(44100 * 4 * 3));
        rig.click(d.loopIn);
        ASSERT_TRUE(seek(44100 * 4 * 4));
        rig.click(d.loopOut);
        ASSERT_TRUE(r.loop) << d.button;
        rig.click(d.memory);
        rig.click(d.button);
        ASSERT_GT(r.tag[7], r.tag[1]) << d.button;
        const QImage loop = painted();
        rig.click(d.reloop);  // out of the loop
        ASSERT_FALSE(r.loop) << d.button;
        rig.click(d.del);
        rig.click(d.button);
        ASSERT_EQ(r.tag[1], 0.0) << d.button;
        const QImage deleted = painted();

        EXPECT_NE(empty, cue) << d.button;
        EXPECT_NE(cue, loop) << d.button;
        EXPECT_NE(empty, loop) << d.button;
        EXPECT_EQ(deleted, empty) << d.button;
        EXPECT_LT(distance(inner(empty), grey), 60) << d.button << " empty: " << inner(empty).name().toStdString();
        EXPECT_LT(distance(inner(cue), d.accent), 60) << d.button << " cue: " << inner(cue).name().toStdString();
        EXPECT_LT(distance(inner(loop), blue), 60) << d.button << " loop: " << inner(loop).name().toStdString();

        // the cue strip: a cue under the play position is marked in the middle of the strip,
        // and moves left as the deck goes on
        ASSERT_TRUE(seek(44100 * 4 * 8));
        rig.click(d.memory);
        rig.click(d.button);
        ASSERT_EQ(r.tag[1], 44100.0 * 4 * 8) << d.button;
        auto* strip = f.get<QWidget>(QLatin1String(d.strip));
        ASSERT_TRUE(strip);
        const auto markedColumns = [&] {
            const QImage img = strip->grab().toImage();
            std::vector<int> xs;
            for (int x = 0; x < img.width(); ++x)
                for (int y = 0; y < img.height(); ++y)
                    if (QColor(img.pixel(x, y)).lightness() > 60) {
                        xs.push_back(x);
                        break;
                    }
            return xs;
        };
        const int middle = strip->width() / 2;
        std::vector<int> xs;
        EXPECT_TRUE(waitUntil([&] {
            xs = markedColumns();
            return !xs.empty() && xs.front() <= middle && xs.front() >= middle - 12;
        })) << d.button << ": the mark begins at " << (xs.empty() ? -1 : xs.front());
        ASSERT_TRUE(seek(44100 * 4 * 9));
        EXPECT_TRUE(waitUntil([&] {
            xs = markedColumns();
            return !xs.empty() && xs.front() < middle - 30;
        })) << d.button << ": the mark stays at " << (xs.empty() ? -1 : xs.front());
        // the overview's cue line
        auto* overview = f.get<QWidget>(QLatin1String(d.overview));
        ASSERT_TRUE(overview);
        const int line = int(r.cuep[0]) + 3;
        ASSERT_GT(line, 3);
        EXPECT_TRUE(waitUntil([&] {
            const QImage img = overview->grab().toImage();
            return QColor(img.pixel(line, 1)).lightness() > 60 && QColor(img.pixel(line + 20, 1)).lightness() < 60;
        })) << d.button << ": no cue line at " << line;
        rig.click(d.play);
    }
}
