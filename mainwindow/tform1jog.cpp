// Jog wheels and mouse scratching: doPlaying, run by the main loop on every pass, the wheels'
// and the big waveform displays' mouse handlers, and the actjo timer. Deck A's and deck B's
// handlers forward to one implementation given the deck (JogWheel).
#include <QImage>

#include "controllers/controllerset.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/tform1.h"
#include "mainwindow/views/mouserelay.h"
#include "snkins/quor/tquordial.h"

namespace {
// Deck 1 maps to "vrwheela" and any other deck to "vrWheelb", with that capital W.
const char* wheelName(int deck) { return deck == 1 ? "vrwheela" : "vrWheelb"; }
}  // namespace

// All the work happens in JogWheel; the window only forwards the main loop's call.
void Tform1::doPlaying() { jog.doPlaying(); }

void Tform1::actjoTimer()
{
    // Each tick hands each wheel's current dial position to the jog logic for its deck; a wheel
    // missing from the form is skipped.
    if (auto* w = get<TQuorDial>(QLatin1String(wheelName(1)))) jog.actjo(deckA, w->Position());
    if (auto* w = get<TQuorDial>(QLatin1String(wheelName(2)))) jog.actjo(deckB, w->Position());
}

// clang-format off
void Tform1::vrwheelaMouseDown(QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int X, int Y) { jog.wheelMouseDown(deckA, b == Qt::LeftButton, X, Y); }
// Move events carry no button, so only the position reaches the jog logic.
void Tform1::vrwheelaMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) { jog.wheelMouseMove(deckA, X, Y); }
void Tform1::vrwheelaMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { jog.wheelMouseUp(deckA); }
// Only whether the left button was pressed is passed on; the other buttons all count as not-left.
void Tform1::vrWheelbMouseDown(QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int X, int Y) { jog.wheelMouseDown(deckB, b == Qt::LeftButton, X, Y); }
void Tform1::vrWheelbMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) { jog.wheelMouseMove(deckB, X, Y); }
void Tform1::vrWheelbMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { jog.wheelMouseUp(deckB); }
// The big waveform displays use only the horizontal position, so Y is dropped.
void Tform1::display1grandeMouseDown(QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int X, int) { jog.displayMouseDown(deckA, b == Qt::LeftButton, X); }
void Tform1::display1grandeMouseMove(QObject*, Qt::KeyboardModifiers, int X, int) { jog.displayMouseMove(deckA, X); }
void Tform1::display1grandeMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { jog.displayMouseUp(deckA); }
void Tform1::display2grandeMouseDown(QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int X, int) { jog.displayMouseDown(deckB, b == Qt::LeftButton, X); }
void Tform1::display2grandeMouseMove(QObject*, Qt::KeyboardModifiers, int X, int) { jog.displayMouseMove(deckB, X); }
void Tform1::display2grandeMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { jog.displayMouseUp(deckB); }
// clang-format on

// The platter picture turned to alpha degrees on the deck's wheel.
void Tform1::ScaleRot(int deck, float alpha)
{
    // A deck with no wheel on the form draws nothing.
    auto* w = get<TQuorDial>(QLatin1String(wheelName(deck)));
    if (!w) return;
    // The platter images are function statics, one per deck, shared by every window and kept for
    // the life of the program.
    static QImage platters[2];
    QImage& platter = platters[deck == 1 ? 0 : 1];
    // Loaded once, on the first turn, from the wheel's Picture property and converted to
    // premultiplied ARGB; a later change of Picture is not picked up.
    if (platter.isNull())
        platter =
            form_->picture(w->property("Picture").toString()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The stored platter is drawn turned by alpha into the wheel's own bitmap.
    w->ScaleRot(platter, w->Bitmap(), alpha);
}

int WindowLogicHost::wheelCount(int deck)
{
    auto* w = w_.get<TQuorDial>(QLatin1String(wheelName(deck)));
    const int count = deck == 1 ? w_.controllerValues.quorwhel1 : w_.controllerValues.quorwhel2;
    // The controller's raw count over the dial's step, with the step clamped to at least 1 so a
    // zero step cannot divide by zero; e.g. 120 over a step of 4 gives 30, and 7 over 2 truncates
    // to 3; a missing wheel gives 0.
    return w ? count / std::max(1, w->step()) : 0;
}

bool WindowLogicHost::nobend(int deck)
{
    // False while no controller set exists; otherwise the deck's nobend flag from the set's
    // tables.
    return w_.set && (deck == 1 ? w_.set->tables.nobenda : w_.set->tables.nobendb);
}

// Turns the deck's platter picture by rotacion degrees.
void WindowLogicHost::rotate(int deck, float rotacion) { w_.ScaleRot(deck, rotacion); }

void Tform1::wireJog()
{
    // Both decks' wheel sizes are taken from deck A's wheel alone, so the two wheels are taken to
    // be the same size.
    if (auto* w = get<TQuorDial>(QStringLiteral("vrwheela"))) {
        jog.wheelWidth = w->width();
        jog.wheelHeight = w->height();
    }
    // One row per deck with its three mouse handlers, so both wheels are wired by the same loop.
    const struct {
        int deck;
        MouseHandler down, up;
        void (Tform1::*move)(QObject*, Qt::KeyboardModifiers, int, int);
    } wheels[] = {{1, &Tform1::vrwheelaMouseDown, &Tform1::vrwheelaMouseUp, &Tform1::vrwheelaMouseMove},
                  {2, &Tform1::vrWheelbMouseDown, &Tform1::vrWheelbMouseUp, &Tform1::vrWheelbMouseMove}};
    for (const auto& e : wheels) {
        auto* w = get<TQuorDial>(QLatin1String(wheelName(e.deck)));
        if (!w) continue;
        // Each lambda passes the wheel itself as sender, matching the handlers' form-event
        // signature.
        connect(w, &TQuorDial::mouseDown, this,
                [this, w, h = e.down](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, b, m, x, y); });
        connect(w, &TQuorDial::mouseMove, this,
                [this, w, h = e.move](Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, m, x, y); });
        connect(w, &TQuorDial::mouseUp, this,
                [this, w, h = e.up](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, b, m, x, y); });
    }
    const struct {
        const char* name;
        MouseHandler down, up;
        void (Tform1::*move)(QObject*, Qt::KeyboardModifiers, int, int);
    } displays[] = {
        {"display1grande", &Tform1::display1grandeMouseDown, &Tform1::display1grandeMouseUp, &Tform1::display1grandeMouseMove},
        {"display2grande", &Tform1::display2grandeMouseDown, &Tform1::display2grandeMouseUp, &Tform1::display2grandeMouseMove}};
    for (const auto& e : displays) {
        auto* w = get<QWidget>(QLatin1String(e.name));
        if (!w) continue;
        // For each display a MouseRelay on the widget calls the three handlers, each with that
        // display as sender.
        new MouseRelay(
            w, [this, w, h = e.down](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, b, m, x, y); },
            [this, w, h = e.move](Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, m, x, y); },
            [this, w, h = e.up](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { (this->*h)(w, b, m, x, y); });
    }
}
