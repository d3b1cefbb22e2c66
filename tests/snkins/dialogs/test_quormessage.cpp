#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <thread>

#include "snkins/dialogs/mainloophook.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "tests/snkins/quor/kitapp.h"
#include "tests/support/fakemainservices.h"
#include "tests/support/inkedtext.h"

namespace {

class QuorMessage : public ::testing::Test {
protected:
    void SetUp() override
    {
        kitApp();
        setMainLoopHost(&main);
    }
    void TearDown() override { setMainLoopHost(nullptr); }

    // presses and releases a switch of the box, as the user does
    static void pressSwitch(TQuorSwitch1* b) { click(b, QPoint(40, 10)); }

    FakeMainServices main;
};

TEST_F(QuorMessage, CreationPausesTheMainLoop)
{
    Ttquormessage box;
    ASSERT_EQ(main.calls.size(), 1u);
    EXPECT_FALSE(main.calls[0]);
    EXPECT_FALSE(main.mainRunning());
    EXPECT_FALSE(box.isVisible());
}

TEST_F(QuorMessage, TimeOutAnswersTrueAndLetsTheMainLoopRun)
{
    Ttquormessage box;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Audio format not sopported !  "), 150, 0, 1));
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_TRUE(main.mainRunning());
    EXPECT_EQ(main.calls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.waiting());
}

// A text of more lines than the box has room for (a lost output and the take it stopped) makes
// the box taller, its button under the whole text; a short text after it gives the box its own
// size back.
TEST_F(QuorMessage, ALongTextMakesTheBoxTallerAndNothingOfItIsCut)
{
    Ttquormessage box;
    const QString lost = QStringLiteral(
        "The sound output JACK \"system\" was lost: the decks are paused. When it is back, press \"Refresh Audio "
        "Device List\" in the configuration, or choose another output.\nRecording stopped for the lost sound "
        "output.\nSaved as \"lost set.wav\"  ");
    QSize seen;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            seen = box.size();
            const QRect text = box.Label1->geometry();
            EXPECT_GE(text.height(), box.Label1->heightForWidth(text.width())) << "the text is cut";
            EXPECT_GT(box.bffd1->y(), text.bottom());
            EXPECT_GE(box.height(), box.bffd1->geometry().bottom() + 1);
            pressSwitch(box.bffd1);
        });
    });
    EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), lost, 0, 0, 1));
    EXPECT_GT(seen.height(), 163);
    EXPECT_EQ(seen.width(), 383);
    EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Audio format not sopported !  "), 0, 0, 1));
    EXPECT_EQ(seen, QSize(383, 163));
}

TEST_F(QuorMessage, TwoButtonsSitLeftAndRightAndCancelAnswersFalse)
{
    Ttquormessage box;
    bool checked = false;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            checked = true;
            EXPECT_TRUE(box.isVisible());
            EXPECT_EQ(box.pdt->tcaplabel->text(), QStringLiteral("Remove"));
            EXPECT_EQ(box.Label1->text(), QStringLiteral("Are you sure?"));
            EXPECT_TRUE(box.bffd1->isVisible());
            EXPECT_TRUE(box.bffd2->isVisible());
            EXPECT_EQ(box.bffd1->x(), 10);
            EXPECT_EQ(box.bffd2->x(), box.width() - 108);
            pressSwitch(box.bffd2);
        });
    });
    EXPECT_FALSE(box.MessageDlg(QStringLiteral("Remove"), QStringLiteral("Are you sure?"), 0, 1, 2));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main.mainRunning());
}

TEST_F(QuorMessage, OneButtonSitsInTheMiddleAndAcceptAnswersTrue)
{
    Ttquormessage box;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            EXPECT_FALSE(box.bffd2->isVisible());
            EXPECT_EQ(box.bffd1->x(), (box.width() - 98) / 2);
            pressSwitch(box.bffd1);
        });
    });
    EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Can't start Asio Output !  "), 0, 0, 1));
}

// Box B opens while box A waits. Each caller gets its own box's answer; the inner wait ends
// first whichever box is answered first.
TEST_F(QuorMessage, ABoxOpenedWhileAnotherWaitsKeepsItsOwnAnswer)
{
    for (bool innerFirst : {true, false}) {
        SCOPED_TRACE(innerFirst);
        Ttquormessage a, b;
        std::vector<QString> log;
        bool answerB = false;
        QObject::connect(&a, &Ttquormessage::shownWaiting, &a, [&] {
            QTimer::singleShot(0, &a, [&] {
                answerB = b.MessageDlg(QStringLiteral("B"), QStringLiteral("inner"), 0, 0, 2);
                log.push_back(QStringLiteral("B returned"));
            });
        });
        QObject::connect(&b, &Ttquormessage::shownWaiting, &b, [&] {
            QTimer::singleShot(0, &b, [&] {
                if (innerFirst) {
                    pressSwitch(b.bffd2);  // B: Cancel
                    QTimer::singleShot(0, &a, [&] { pressSwitch(a.bffd1); });  // then A: Accept
                } else {
                    pressSwitch(a.bffd1);  // A: Accept while B still waits
                    EXPECT_TRUE(b.waiting());
                    QTimer::singleShot(0, &b, [&] { pressSwitch(b.bffd2); });
                }
            });
        });
        const bool answerA = a.MessageDlg(QStringLiteral("A"), QStringLiteral("outer"), 0, 0, 2);
        log.push_back(QStringLiteral("A returned"));
        EXPECT_TRUE(answerA);
        EXPECT_FALSE(answerB);
        EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("B returned"), QStringLiteral("A returned")}));
        EXPECT_FALSE(a.waiting());
        EXPECT_FALSE(b.waiting());
    }
}

TEST_F(QuorMessage, TheSameBoxAskedAgainWhileItWaitsOpensASecondBox)
{
    Ttquormessage box;
    bool inner = true;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            // the second message times out by itself; then the first is cancelled
            inner = box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("second"), 50, 0, 1);
            EXPECT_EQ(box.Label1->text(), QStringLiteral("first"));
            pressSwitch(box.bffd2);
        });
    });
    EXPECT_FALSE(box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("first"), 0, 0, 2));
    EXPECT_TRUE(inner);
}

TEST_F(QuorMessage, AWorkerThreadsBoxOpensOnTheUiThreadAndTheWorkerGoesOn)
{
    Ttquormessage box;
    QSignalSpy shown(&box, &Ttquormessage::shownWaiting);
    bool answered = false;
    std::thread worker([&] {
        answered = box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Audio format not sopported !  "), 0, 0, 1);
    });
    worker.join();  // returned without anyone answering
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(box.isVisible());
    // the box opens when the UI thread takes the posted call; answer it from inside the wait
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            EXPECT_TRUE(box.isVisible());
            EXPECT_EQ(box.Label1->text(), QStringLiteral("Audio format not sopported !  "));
            pressSwitch(box.bffd1);
        });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1 && !box.waiting(); }, 5000));
    EXPECT_FALSE(box.isVisible());
}

TEST_F(QuorMessage, DestroyingAWaitingBoxLetsItsCallerGo)
{
    auto* box = new Ttquormessage;
    QObject::connect(box, &Ttquormessage::shownWaiting, box, [box] { QTimer::singleShot(0, [box] { delete box; }); });
    EXPECT_FALSE(box->MessageDlg(QStringLiteral("Warning "), QStringLiteral("gone"), 0, 0, 1));
}

}  // namespace

namespace {

// A click in the middle of a control and a key, as the window system delivers them: a window
// that a modal window blocks gets neither.
void clickAsThePointer(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, w->rect().center()));
}

void keyAsTheKeyboard(QWidget* w, Qt::Key key) { QTest::keyClick(w->window()->windowHandle(), key); }

// runs `f` once the event loop turns, `ms` from now
void later(QObject* ctx, int ms, std::function<void()> f) { QTimer::singleShot(ms, ctx, std::move(f)); }

}  // namespace

// A box shown over a window-modal dialog of the main form belongs to the dialog: Return and a
// click on Accept answer it at once, each in its turn.
TEST_F(QuorMessage, ABoxOverAModalDialogTakesReturnAndClicks)
{
    QWidget mainForm;
    mainForm.resize(600, 400);
    mainForm.show();
    QDialog dialog(&mainForm);
    dialog.resize(400, 300);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "a click on Accept");
        Ttquormessage box(&mainForm);
        bool shown = false;
        QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
            later(&box, 50, [&] {
                shown = box.isVisible();
                EXPECT_EQ(box.windowHandle()->transientParent(), dialog.windowHandle());
                if (byReturn) keyAsTheKeyboard(&box, Qt::Key_Return);
                else clickAsThePointer(box.bffd1);
            });
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &box, [&] { box.bffd2Click(); });
        guard.start(3000);
        EXPECT_TRUE(
            box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Can't start sound device x !  "), 0, 0, 2))
            << "the answer did not reach the box";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(guard.isActive());
    }
}

// A box that waits when a dialog opens modally over the main form is taken over by the dialog
// and answered by a click; with a question box of the dialog opened after it, the question is
// on top and answered first (a click on the older box does nothing meanwhile), then the older
// box is answered.
TEST_F(QuorMessage, ADialogOpenedWhileTheBoxWaitsTakesItAndTheNewerBoxIsAnsweredFirst)
{
    QWidget mainForm;
    mainForm.resize(600, 400);
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    QDialog dialog(&mainForm);
    dialog.resize(400, 300);
    dialog.setWindowModality(Qt::WindowModal);
    Ttquormessage box(&mainForm);
    std::vector<std::string> log;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        later(&box, 0, [&] { dialog.open(); });
        later(&box, 100, [&] {
            EXPECT_EQ(box.windowHandle()->transientParent(), dialog.windowHandle()) << "the dialog took the box";
            EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint) << "a newer box goes over it";
            auto* question =
                new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning "),
                                QStringLiteral(" This action will stop the music. Do you want to continue?"),
                                QMessageBox::Yes | QMessageBox::No, &dialog);
            question->setAttribute(Qt::WA_DeleteOnClose);
            question->setWindowModality(Qt::WindowModal);
            question->setDefaultButton(QMessageBox::Yes);
            QObject::connect(question, &QMessageBox::finished, &box, [&](int r) {
                log.push_back(r == QMessageBox::Yes ? "question: Yes" : "question: other");
            });
            question->open();
            later(&box, 100, [&, question] {
                clickAsThePointer(box.bffd1);  // the older box: blocked by the question
                log.push_back(box.waiting() ? "box still waits" : "box answered");
                keyAsTheKeyboard(question, Qt::Key_Return);
                later(&box, 100, [&] { clickAsThePointer(box.bffd1); });
            });
        });
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &box, [&] { box.bffd2Click(); });
    guard.start(4000);
    EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Can't start sound device x !  "), 0, 0, 1));
    log.push_back("box answered");
    EXPECT_EQ(log, (std::vector<std::string>{"box still waits", "question: Yes", "box answered"}));
}

// The texts the program sends: the short ones keep the box's designed 383 x 163; a longer one
// (an output lost or not started, with its device's name) makes the box taller by what its text
// needs, no wider, and every line it paints stands whole inside the box, above its buttons: as
// many lines as the text has when painted with room to spare.
TEST_F(QuorMessage, EveryLineOfTheTextStandsInsideTheBoxAboveItsButtons)
{
    const QString device = QStringLiteral("HDA Intel PCH: ALC892 Analog (hw:0,0)");
    const struct {
        const char* what;
        QString text;
        bool designed;  // the box keeps its designed size
    } rows[] = {
        {"no ASIO output", QStringLiteral("Can't start Asio Output !  "), true},
        {"a file that cannot be decoded", QStringLiteral("Audio format not sopported !  "), true},
        {"an output lost",
         QStringLiteral("The sound output %1 was lost: the decks are paused. When it is back, press "
                        "\"Refresh Audio Device List\" in the configuration, or choose another output.")
             .arg(device),
         false},
        {"two outputs that do not start",
         QStringLiteral("Can't start sound device %1 for the output \"Master\" !  \n"
                        "Can't start sound device USB Audio CODEC: Audio (hw:1,0) for the output \"Headphones\" !  \n"
                        "The playing decks are paused.")
             .arg(device),
         false},
    };
    Ttquormessage box;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bool checked = false;
        const auto connection = QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
            QTimer::singleShot(0, &box, [&] {
                checked = true;
                if (r.designed) {
                    EXPECT_EQ(box.size(), QSize(383, 163));
                }
                EXPECT_EQ(box.width(), 383);
                EXPECT_GE(box.height(), 163);
                EXPECT_EQ(box.Label1->text(), r.text);
                const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const int buttons = box.bffd1->y();
                EXPECT_GE(buttons, box.Label1->geometry().bottom());
                EXPECT_LE(box.bffd1->geometry().bottom(), box.height() - 10) << "the buttons inside the box";
                // the text's lines between the title strip and the buttons
                const QRect area(1, box.Label1->y(), box.width() - 2, buttons - box.Label1->y());
                const auto shown = inked::lines(shot, area);
                ASSERT_FALSE(shown.empty()) << "no text painted";
                EXPECT_LT(shown.back().second, buttons - 1) << "the last line reaches the buttons";
                // the same text painted in a label as wide, with room to spare
                const QImage whole = inked::withRoom(*box.Label1);
                const auto all = inked::lines(whole, whole.rect());
                EXPECT_EQ(shown.size(), all.size()) << "lines painted of the text's lines";
                if (shown.size() == all.size()) {
                    // the last line whole: as high as it is with room to spare
                    EXPECT_EQ(shown.back().second - shown.back().first, all.back().second - all.back().first);
                }
                pressSwitch(box.bffd1);
            });
        });
        EXPECT_TRUE(box.MessageDlg(QStringLiteral("Warning "), r.text, 0, 0, 1));
        QObject::disconnect(connection);
        EXPECT_TRUE(checked);
    }
    // back to a short text: the designed size again
    bool designed = false;
    QObject::connect(&box, &Ttquormessage::shownWaiting, &box, [&] {
        QTimer::singleShot(0, &box, [&] {
            designed = box.size() == QSize(383, 163) && box.bffd1->y() == 112;
            pressSwitch(box.bffd1);
        });
    });
    box.MessageDlg(QStringLiteral("Warning "), QStringLiteral("Can't start Asio Output !  "), 0, 0, 1);
    EXPECT_TRUE(designed);
}
