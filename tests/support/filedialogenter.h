// A name typed into an open file dialog as a user types it, the completer's list shown, then Enter
// and a click given through the window system (so that Qt's popup handling sees them, as on X11).
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "tests/support/waituntil.h"

// Types `name` into the dialog's name box and waits until its completer lists it; then Enter.
// False when no list came.
inline bool typeNameAndEnter(QFileDialog* dialog, const QString& name)
{
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!box) return false;
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, name);
    const auto shown = [box] {
        QCompleter* c = box->completer();
        return c && c->popup() && c->popup()->isVisible();
    };
    // the completer lists the folder's entries once its model has read them: until then the
    // last letter is typed again
    const bool listed = waitUntil(
        [&] {
            if (shown()) return true;
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClick(box, name.back().toLatin1());
            return shown();
        },
        10000);
    if (!listed) return false;
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    return true;
}

// A click of the left button in the middle of `w`, through its window.
inline void clickThroughWindow(QWidget* w)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      w->mapTo(w->window(), w->rect().center()));
}
