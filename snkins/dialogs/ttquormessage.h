// The program's message box: a borderless box with a caption, a text, Accept (and Cancel),
// and an optional time-out. MessageDlg keeps its caller waiting, in a QEventLoop of its own,
// until this box is answered: true for Accept or time-out, false for Cancel. Timers and input
// go on meanwhile, so a second box may open while one waits: each box keeps its own answer,
// and nested waits end innermost first (a caller whose box closed while a box opened later
// still waits resumes when that box closes).
//
// From a thread other than the box's, MessageDlg posts the box to the box's thread and returns
// true at once. The box pauses the main loop when it is created and lets it run when it
// closes (mainloophook.h).
//
// A box shown while a modal window of the program is open belongs to the topmost one, over
// which it is answered at once; a dialog that opens modally while the box waits takes it over
// the same way. A box (this kit's or a message box) opened after it stays on top of it and is
// answered first. Without a modal window the box stays on top of the main form. Return
// answers Accept. A text longer than its four lines makes the box taller: none of it is cut.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "engine/deckmessagebox.h"

class QEventLoop;
class QKeyEvent;
class QWindow;
class TQuorPanel;
class TQuorSwitch1;

class Ttquormessage : public QWidget, public DeckMessageBox {
    Q_OBJECT
public:
    // mainForm: the window the box is centred on (none: the screen)
    explicit Ttquormessage(QWidget* mainForm = nullptr);
    ~Ttquormessage() override;

    // `defaultButton` has no effect; `buttons` 2 shows Cancel beside Accept
    bool MessageDlg(const QString& caption, const QString& text, int timeoutMs, int defaultButton,
                    int buttons) override;
    bool InputQuery(const QString& caption, const QString& text, QString& value, int buttons);

    bool waiting() const { return loop != nullptr; }

    TQuorPanel* pdt;
    QLabel* Label1;
    TQuorSwitch1* bffd1;  // Accept
    TQuorSwitch1* bffd2;  // Cancel
    QTimer* closetime;

    void bffd1Click();
    void bffd2Click();
    void closetimeTimer();

signals:
    // the box was shown and now waits (for tests and hosts that watch it)
    void shownWaiting();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void answer(int value);
    void centre();
    void fitText();
    // the box belongs to `owner` (a modal window), or to the main form when it is null
    void belongTo(QWidget* owner);

    QPointer<QWidget> mainForm;
    QPointer<QWidget> owner_;  // the modal window the box belongs to
    bool blocked_ = false;     // a box opened after it is answered first
    int result = 0;  // 0 while waiting, 1 Accept or time-out, 2 Cancel
    QEventLoop* loop = nullptr;
};
