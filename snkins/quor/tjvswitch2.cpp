/*
 * Implements a two-state switch widget. For each state, the user's glyph or the kit's default is
 * turned into a copy keyed on its transparent colour plus a greyed disabled copy, and both are
 * rebuilt whenever the glyph or the key changes. paintEvent fills the background, draws an
 * optional border and places the glyph on the side opposite the caption, drawn through shownGlyph
 * for the screen's pixel ratio. It then adds the focus frame and the caption in the space left
 * over. A left press or ToggleKey flips the state and emits OnOn or OnOff, while the caption's
 * mnemonic only moves focus.
 */
#include "snkins/quor/tjvswitch2.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include "snkins/quor/kitcolours.h"
#include "snkins/quor/kitpicture.h"
#include "snkins/vs/screenpicture.h"

Tjvswitch2::Tjvswitch2(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(50, 60);
    // Null images load the kit's defaults for both states.
    setGlyph(0, QImage());
    setGlyph(1, QImage());
}

void Tjvswitch2::setStateOn(bool v)
{
    if (v == FStateOn) return;
    FStateOn = v;
    // repaint draws the new state at once, before OnOn or OnOff is emitted.
    repaint();
    if (v)
        emit OnOn();
    else
        emit OnOff();
}

void Tjvswitch2::setGlyph(int index, const QImage& img)
{
    if (img.isNull()) {
        FBitmaps[index] = kitPicture(index == 0 ? "jvswitchOFF" : "jvswitchON");
        // Bit `index` of FUserBitmaps records a glyph given by the user. A new glyph drops any
        // transparent colour that was set, so the key falls back to the bottom-left pixel's.
        FUserBitmaps &= ~(1u << index);
    } else {
        FBitmaps[index] = img;
        FUserBitmaps |= 1u << index;
    }
    keySet[index] = false;
    rebuildGlyph(index);
    update();
}

void Tjvswitch2::setTransparentColor(int index, QRgb colour)
{
    keys[index] = colour;
    keySet[index] = true;
    rebuildGlyph(index);
    update();
}

namespace {

// The greyed copy of a glyph: grey levels, lifted towards the middle and dimmed; the key kept.
QImage greyed(const QImage& g, QRgb key)
{
    QImage grey = g.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) continue;
            // Levels run from 64 to 149: white 255 becomes 149 and black becomes 64. Pixels equal
            // to the key in RGB, ignoring alpha, are left alone so they stay transparent.
            const int v = 64 + qGray(line[x]) / 3;
            line[x] = qRgb(v, v, v);
        }
    }
    return grey;
}

}  // namespace

void Tjvswitch2::rebuildGlyph(int index)
{
    const QImage& g = FBitmaps[index];
    if (!keySet[index]) keys[index] = bottomLeftColour(g);
    drawn[index] = KeyedImage(g, keys[index]);
    // A zero ratio matches no screen, so the next shownGlyph call remakes the screen copies.
    shownRatio = 0;
    FDisableBitmaps[index] = QImage();
    drawnDisabled[index] = QImage();
    // An empty glyph leaves the disabled copies null, so paintEvent then draws the enabled copy
    // even while the switch is disabled.
    if (g.isNull()) return;
    FDisableBitmaps[index] = greyed(g, keys[index]);
    drawnDisabled[index] = KeyedImage(FDisableBitmaps[index], keys[index]);
}

const QImage& Tjvswitch2::shownGlyph(int state, bool disabled, qreal ratio)
{
    const QImage& plain = disabled ? drawnDisabled[state] : drawn[state];
    // At ratio 1 the prepared copies are used as they are. Any other ratio remakes both states'
    // copies whenever it differs from the cached one, since only one ratio is kept.
    if (ratio == 1.0 || plain.isNull()) return plain;
    if (ratio != shownRatio) {
        shownRatio = ratio;
        for (int i = 0; i < 2; ++i) {
            // the glyph's pixels at the screen's (its twin's where it has one)
            const QImage& g = FBitmaps[i];
            const ScreenPart part = screenPart(g, g.rect(), ratio);
            const QImage pixels = part.image.isNull() ? QImage() : part.image.copy(part.rect);
            shown[i][0] = KeyedImage(pixels, keys[i]);
            shown[i][1] = pixels.isNull() ? QImage() : KeyedImage(greyed(pixels, keys[i]), keys[i]);
        }
    }
    return shown[state][disabled ? 1 : 0];
}

void Tjvswitch2::setCaption(const QString& text)
{
    // The previous mnemonic shortcut is released before a new one is grabbed; a mnemonicId of 0
    // means there is none.
    if (mnemonicId) releaseShortcut(mnemonicId);
    caption = text;
    mnemonicId = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (!mnemonic.isEmpty()) mnemonicId = grabShortcut(mnemonic);
    update();
}

void Tjvswitch2::setTextPosition(TTextPos p)
{
    if (p == FTextPosition) return;
    FTextPosition = p;
    update();
}

void Tjvswitch2::setBorderStyle(TBorderStyle s)
{
    if (s == FBorderStyle) return;
    FBorderStyle = s;
    update();
}

void Tjvswitch2::setShowFocus(bool v)
{
    if (v == FShowFocus) return;
    FShowFocus = v;
    update();
}

void Tjvswitch2::setColor(const QColor& c)
{
    setKitColours(this, c, QColor());
    // paintEvent fills the whole widget with Color() itself, as the widget is marked opaque.
    setAutoFillBackground(false);  // the paint fills it
    update();
}

void Tjvswitch2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect text = rect();
    p.fillRect(rect(), Color());
    if (FBorderStyle == bsSingle) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        text = rect().adjusted(1, 1, -1, -1);
    }
    const int state = FStateOn ? 1 : 0;
    const bool disabled = !isEnabled() && !drawnDisabled[state].isNull();
    const QImage& glyph = disabled ? drawnDisabled[state] : drawn[state];
    const int W = width(), H = height(), gw = glyph.width(), gh = glyph.height();
    QPoint at;
    switch (FTextPosition) {
    // The glyph takes the side away from the text: with W 50, H 60 and a 20 by 20 glyph, tpLeft
    // puts it at (30, 20) and narrows the text area by 20.
    case tpNone: at = QPoint((W - gw) / 2, (H - gh) / 2); break;
    case tpLeft: at = QPoint(W - gw, (H - gh) / 2); text.setRight(text.right() - gw); break;
    case tpRight: at = QPoint(0, (H - gh) / 2); text.setLeft(text.left() + gw); break;
    case tpAbove: at = QPoint((W - gw) / 2, H - gh); text.setBottom(text.bottom() - gh); break;
    case tpBelow: at = QPoint((W - gw) / 2, 0); text.setTop(text.top() + gh); break;
    }
    // The target is the glyph's own logical size, so the screen-resolution copy fills exactly the
    // same area.
    if (!glyph.isNull()) p.drawImage(QRect(at, glyph.size()), shownGlyph(state, disabled, paintRatio(p)));
    lastGlyph = QRect(at, glyph.size());
    // The dotted frame starts one pixel outside the glyph's top-left corner and is drawn only with
    // focus, ShowFocus and a tab stop.
    if (hasFocus() && FShowFocus && TabStop()) {
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(lastGlyph.adjusted(-1, -1, 0, 0));
    }
    if (caption.isEmpty()) return;
    // one line, the height of "W", centred in what is left
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The line's height is that of "W", centred in what is left; TextDontClip lets a longer
    // caption run past it.
    const int lineH = QFontMetrics(font()).boundingRect(QStringLiteral("W")).height();
    const QRect line(text.left(), text.top() + (text.height() - lineH) / 2, text.width(), lineH);
    p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::TextDontClip,
               caption);
}

void Tjvswitch2::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The switch toggles on press. clicked is emitted on release, only after a left press on
        // this widget and only when the release lands inside it.
        pressedLeft = true;
        if (TabStop()) setFocus(Qt::MouseFocusReason);
        ToggleSwitch();
    }
    const QPoint at = e->position().toPoint();
    emit mouseDown(e->button(), e->modifiers(), at.x(), at.y());
}

void Tjvswitch2::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    emit mouseUp(e->button(), e->modifiers(), at.x(), at.y());
    if (e->button() == Qt::LeftButton && pressedLeft) {
        pressedLeft = false;
        if (rect().contains(at)) emit clicked();
    }
}

void Tjvswitch2::keyPressEvent(QKeyEvent* e)
{
    emit keyDown(e->key(), e->modifiers());
    // keyDown is emitted for every key first. ToggleKey, Space by default, toggles and stops
    // there; other keys go on to QWidget.
    if (QKeySequence(e->keyCombination()) == ToggleKey) {
        ToggleSwitch();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Tjvswitch2::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == mnemonicId) {
        // Alt and the caption's letter focus the switch; they do not toggle it
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::event(e);
}

void Tjvswitch2::focusInEvent(QFocusEvent* e)
{
    update();
    QWidget::focusInEvent(e);
}

void Tjvswitch2::focusOutEvent(QFocusEvent* e)
{
    update();
    QWidget::focusOutEvent(e);
}

void Tjvswitch2::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}
