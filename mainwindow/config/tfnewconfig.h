// The configuration dialog (caption "Configuration"): a borderless window of 939 x 660 in the
// surface's colours, a titled frame panel, a page control of eight pages (two never shown) and
// OK / CANCEL. Its logic is ConfigDialogModel's; this class shows the model's state and hands it
// the user's choices.
//
// Use: create it (its creation steps run), then open(): it shows window-modal over its parent,
// runs its activation steps and returns at once. When it has closed, whatever closed it, the
// main loop pause is lifted, configClosed() is emitted and the dialog deletes itself. Only one
// exists at a time (fnewconfig()).
#pragma once

#include <array>
#include <deque>
#include <memory>

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>

#include "mainwindow/config/configdialogmodel.h"
#include "snkins/quor/dpirescale.h"

class DialogPrompts;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TQuorPanel;
class TQuorSwitch1;
class TTabsheet;
class TquorButton;

class Tfnewconfig : public QDialog {
    Q_OBJECT
  public:
    // `services.prompts` may be left empty: the dialog then asks and warns with its own boxes.
    Tfnewconfig(QWidget* parent, ConfigDialogModel::Services services);
    ~Tfnewconfig() override;

    // the dialog while it exists, nullptr otherwise
    static Tfnewconfig* fnewconfig();

    ConfigDialogModel& model() { return *model_; }

    // frame
    TQuorPanel* QuorPanel1;
    QTabWidget* JvPageControl1;
    std::array<TTabsheet*, ConfigDialogModel::kPages> pages{};
    TQuorSwitch1* JvHTButton2 = nullptr; // OK
    TQuorSwitch1* JvHTButton1 = nullptr; // CANCEL
    // Audio Setup
    TquorButton *rdm1 = nullptr, *rdm2 = nullptr;
    QLabel *Label67 = nullptr, *Label68 = nullptr;
    QGroupBox* workmode = nullptr;
    std::array<QRadioButton*, 6> rw{};
    QLabel *titledc = nullptr, *lab1 = nullptr, *lab2 = nullptr, *lab3 = nullptr, *lab4 = nullptr, *lab5 = nullptr;
    std::array<QComboBox*, 3> dev{}, cha{};
    TQuorSwitch1* JvHTButton4 = nullptr;
    // AUtomix/Brake
    QLineEdit *auto1 = nullptr, *auto2 = nullptr;
    QComboBox *cbrake = nullptr, *bend = nullptr, *keylockonoff = nullptr, *cutedb = nullptr;
    // Samples
    std::array<QLineEdit*, 6> s{};
    std::array<TQuorSwitch1*, 6> jb{}, del{};
    QFileDialog* op2 = nullptr;
    // Midi Controller, HID Controller (indexed by ControllerPages::List)
    std::array<QTreeWidget*, ControllerPages::kLists> lists{};
    TQuorSwitch1 *JvHTButton12 = nullptr, *JvHTButton10 = nullptr;
    // System Performance
    QRadioButton *ph = nullptr, *pm = nullptr, *pl = nullptr;
    QComboBox* updatescom = nullptr;
    // Rec / Mic, Skin
    QComboBox *record_sel = nullptr, *ComboBox2 = nullptr;
    QTreeWidget* ListView2 = nullptr;

    // the model's state into the widgets of the pages made (no handler runs)
    void showModel();
    // Every page made now. Made with ConfigDialogModel::Services::stagedPages, the dialog makes
    // the Audio Setup page at once and the others after its first show, one after the other, each
    // over a few turns of the event loop (buildNextPage), or when their tab is chosen; their
    // widgets are null until then.
    void buildPages();
    bool pagesBuilt() const;
    // Opened (window-modal) in a turn of its own, once the window's timers overdue by then have
    // had their turn, and once a dialog made with staged pages has been painted off the screen:
    // the turn that made the dialog does not also hold its show, and its first paint finds
    // everything ready. Not opened when it closed meanwhile.
    void openSoon();

signals:
    // after the dialog closed: accepted for OK; cambioskin when OK changed the skin
    void configClosed(bool accepted, bool cambioskin);

public:
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void buildFrame();
    void buildAudio(QWidget* page);
    void buildAutomix(QWidget* page);
    void buildSamples(QWidget* page);
    void buildControllers(QWidget* page, bool hid);
    void buildPerformance(QWidget* page);
    void buildRecording(QWidget* page);
    void buildSkin(QWidget* page);
    void layoutAudioRows();
    void makePage(int page);
    void buildPage(int page);
    void buildNextPage();
    void warmNextSlice();
    void prepareWindow();
    void centre();
    static void polishUntil(std::deque<QPointer<QWidget>>& queue, const QElapsedTimer& slice);
    void bindModel();
    void bindPage(int page);
    void jb1Click();
    void JvHTButton3Click();
    void startDrag();
    void finishedClose(int result);

    std::unique_ptr<DialogPrompts> ownPrompts_;
    std::unique_ptr<ConfigDialogModel> model_;
    std::array<bool, ConfigDialogModel::kPages> made_{};   // widgets made and bound
    std::array<bool, ConfigDialogModel::kPages> built_{};  // and shown with the model's state
    // the widgets of the page being made in steps that are still to be polished
    static constexpr int kPolishSliceMs = 8;
    std::deque<QPointer<QWidget>> unpolished_;
    // before the first show: the widgets still to be polished, then painted, off the screen
    // (warmNextSlice)
    std::deque<QPointer<QWidget>> unwarmedPolish_, unwarmedPaint_;
    QImage warmCanvas_;
    DpiRescale rescale_;  // the 120-DPI rescale, each page as it is made
    bool filled_ = false; // the model has been shown once
    bool activated_ = false;
    bool closing_ = false;
    bool warming_ = false;     // being painted off the screen (warmNextSlice)
    bool openWanted_ = false;  // openSoon() asked while warming
    // dragging by hand where the window system does not move the window itself
    bool dragging_ = false;
    QPoint dragOffset_;
};
