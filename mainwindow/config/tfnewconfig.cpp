/*
 * Builds the frameless configuration dialog over a ConfigDialogModel: widgets signal the model's
 * handlers, and showModel copies the model back into every widget that exists. The first page is
 * made with the frame. The rest are made either in the constructor, or, when pages are staged,
 * after the first show, one step per event-loop turn through buildNextPage. A staged dialog is
 * polished and painted off screen in time-limited slices before it opens (warmNextSlice, then
 * prepareWindow), and openSoon defers an open until that ends. When the dialog finishes,
 * finishedClose runs once, tells the model, emits configClosed and deletes the dialog later.
 */
#include "mainwindow/config/tfnewconfig.h"

#include <algorithm>

#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "mainwindow/config/configstyle.h"
#include "mainwindow/config/dialogprompts.h"
#include "mainwindow/config/pendingchoices.h"
#include "mainwindow/config/routingpictures.h"
#include "mainwindow/config/ttabsheet.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/quor/kitpicture.h"
#include "snkins/quor/dpirescale.h"
#include "snkins/quor/filedialogcompletion.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/windowmove.h"

namespace {

// The live dialog handed out by fnewconfig(); cleared by the destructor and by finishedClose, and
// by QPointer itself when the dialog is destroyed.
QPointer<Tfnewconfig> theDialog;

using P = ControllerPages;
using M = ConfigDialogModel;

// The kit's on and off pictures are widened to the button's width less 2 pixels (a 120-wide button
// takes 118-wide pictures), and black is transparent in both states.
TQuorSwitch1* pushButton(QWidget* parent, const char* name, const QString& caption, const QRect& r,
                         const QColor& back) {
    auto* b = new TQuorSwitch1(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCaption(caption);
    b->setGlyphOn(widened(kitPicture("bon3"), r.width() - 2));
    b->setGlyphOff(widened(kitPicture("boff3"), r.width() - 2));
    b->setTransparentColor(0, qRgb(0, 0, 0));
    b->setTransparentColor(1, qRgb(0, 0, 0));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setBold(true);
    b->setFont(f);
    setKitColours(b, back, ConfigStyle::text);
    b->setGeometry(r);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, const QRect& r, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

// Each page's heading at the same place, named "title" so the style can select it.
QLabel* title(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, text, QRect(20, 10, 600, 28), "title");
    return l;
}

QComboBox* combo(QWidget* parent, const char* name, const QRect& r, const QStringList& items = {}) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setGeometry(r);
    return c;
}

QGroupBox* group(QWidget* parent, const QString& caption, const QRect& r, const char* name = nullptr) {
    auto* g = new QGroupBox(caption, parent);
    if (name) g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(r);
    return g;
}

// Draws the check box of a list entry in the dialog's colours: a light frame, and the lit blue
// with a check mark when checked.
class CheckDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The default paint comes first, then the box is drawn over the style's indicator: 13 by 13
    // pixels centred on it, with the edge moved in half a pixel so the 1-pixel pen falls on whole
    // pixels.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // An entry without a check state, like the "…" of a waiting port list, keeps its default
        // look.
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return;
        const QWidget* w = opt.widget;
        const QStyle* style = w ? w->style() : QApplication::style();
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        const QRectF box = QRectF(r.center().x() - 6.5, r.center().y() - 6.5, 13, 13);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool on = opt.checkState == Qt::Checked;
        p->setPen(QPen(on ? ConfigStyle::lit : QColor(0x8A, 0x8A, 0x8A), 1));
        p->setBrush(on ? ConfigStyle::lit : QColor(0x1A, 0x1A, 0x1A));
        p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (on) {
            p->setPen(QPen(QColor(0x11, 0x11, 0x11), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF o = box.topLeft();
            p->drawPolyline(QPolygonF{o + QPointF(3, 6.8), o + QPointF(5.6, 9.4), o + QPointF(10.2, 3.8)});
        }
        p->restore();
    }
};

// A one-column tree without branch decoration serves as a list of check boxes; CheckDelegate draws
// the boxes.
QTreeWidget* checkList(QWidget* parent, const char* name, const QString& header, const QRect& r) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnCount(1);
    t->setHeaderLabels({header});
    t->setRootIsDecorated(false);
    t->setAlternatingRowColors(true);
    t->setUniformRowHeights(true);
    t->header()->setStretchLastSection(true);
    t->setItemDelegate(new CheckDelegate(t));
    t->setGeometry(r);
    return t;
}

// Signals are blocked while the model's state is written in. The items are rebuilt only when their
// texts differ, so a repeated show leaves an unchanged combo's items alone.
void syncCombo(QComboBox* c, const Selector& s) {
    const QSignalBlocker b(c);
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    if (shown != s.items) {
        c->clear();
        c->addItems(s.items);
    }
    c->setCurrentIndex(s.index);
    c->setVisible(s.visible);
}

// Blocked signals matter here: each setCheckState would otherwise emit itemChanged and run the
// model's setCheck again. Items are rebuilt only when the count differs; otherwise texts and marks
// are rewritten in place.
void syncList(QTreeWidget* t, const CheckList& l) {
    const QSignalBlocker b(t);
    if (t->topLevelItemCount() != l.size()) {
        t->clear();
        for (int i = 0; i < l.size(); ++i) {
            auto* item = new QTreeWidgetItem(t, QStringList{l.items[i]});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < l.size(); ++i) {
        QTreeWidgetItem* item = t->topLevelItem(i);
        item->setText(0, l.items[i]);
        item->setCheckState(0, l.isChecked(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void syncCaption(QLabel* label, const Caption& c) {
    label->setText(c.text);
    label->setVisible(c.visible);
}

} // namespace

Tfnewconfig* Tfnewconfig::fnewconfig() {
    return theDialog.data();
}

// Order matters: the model must exist before buildFrame, since binding the first page uses it, and
// the OK and Cancel buttons that bindModel connects are made by buildFrame.
Tfnewconfig::Tfnewconfig(QWidget* parent, ConfigDialogModel::Services services)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fnewconfig"));
    setWindowTitle(QStringLiteral("Configuration"));
    // The designed size; scaleWindow below shrinks it on a 120-DPI screen.
    setFixedSize(939, 660);
    setWindowModality(Qt::WindowModal);
    ConfigStyle::apply(this);
    // Without prompts from the caller, the dialog owns its own and keeps them alive as long as it
    // lives.
    if (!services.prompts) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        services.prompts = ownPrompts_.get();
    }
    // Without pending choices from the caller, the unit-level ones are used.
    if (!services.pending) services.pending = &PendingChoices::unit();
    model_ = std::make_unique<ConfigDialogModel>(services);
    theDialog = this;

    buildFrame();
    // a 120-DPI screen: the dialog and its frame smaller; each page as it is made
    rescale_ = dpiRescale();
    scaleWindow(this, rescale_);
    bindModel();
    connect(this, &QDialog::finished, this, &Tfnewconfig::finishedClose);
    // the pages the user does not see first are made after the first show, one an event-loop turn
    if (!services.stagedPages) buildPages();
    // Runs after the pages exist (all of them, or only the first when staged); showModel writes
    // the first page's widgets without checking, and buildFrame has made them.
    model_->create();
    // made to be shown later: polished and painted off the screen meanwhile, a slice a turn (the
    // polish requests each widget made posted itself would polish them all in the next turn)
    if (services.stagedPages) {
        // Each widget made has posted itself a polish request; removing them keeps the next turn
        // from polishing the whole dialog at once, leaving it to the warm slices.
        for (QWidget* w : findChildren<QWidget*>()) QCoreApplication::removePostedEvents(w, QEvent::PolishRequest);
        QCoreApplication::removePostedEvents(this, QEvent::PolishRequest);
        warming_ = true;
        QTimer::singleShot(1, this, &Tfnewconfig::warmNextSlice);
    }
}

// Cleared only if it still points here; a newer dialog keeps its own entry.
Tfnewconfig::~Tfnewconfig() {
    if (theDialog == this) theDialog = nullptr;
}

// ---- building

void Tfnewconfig::buildFrame() {
    // Covers the whole dialog in the window colour and, through the event filter, serves as a drag
    // area.
    QuorPanel1 = new TQuorPanel(this);
    QuorPanel1->setObjectName(QStringLiteral("QuorPanel1"));
    QuorPanel1->setGeometry(rect());
    QuorPanel1->tbackcolor = ConfigStyle::window;
    QuorPanel1->setColor(ConfigStyle::window);
    QuorPanel1->setbordercolor(ConfigStyle::window);
    QuorPanel1->tcaptioncolor = ConfigStyle::window;
    QuorPanel1->tcaptionfcolor = Qt::black;
    QuorPanel1->ttitlecaption = QStringLiteral("Configuration");
    QuorPanel1->tpform = this;
    QuorPanel1->init();
    QuorPanel1->SetShowtitle(false);
    QuorPanel1->installEventFilter(this);

    // The filters on the tab widget and on its tab bar make them drag areas too.
    JvPageControl1 = new QTabWidget(QuorPanel1);
    JvPageControl1->setObjectName(QStringLiteral("JvPageControl1"));
    JvPageControl1->setGeometry(10, 10, width() - 20, 612);
    JvPageControl1->setDocumentMode(false);
    JvPageControl1->installEventFilter(this);
    JvPageControl1->tabBar()->installEventFilter(this);
    static const char* const names[] = {"TabSheet1", "TabSheet8", "TabSheet6", "TabSheet2",
                                        "TabSheet3", "TabSheet5", "TabSheet7", "TabSheet4"};
    // Object names follow the model's page indexes; a page the model hides gets no colour and a
    // hidden tab.
    for (int p = 0; p < M::kPages; ++p) {
        auto* page = new TTabsheet;
        page->setObjectName(QString::fromLatin1(names[p]));
        if (M::pageShown(p)) page->SetColor(ConfigStyle::page);
        JvPageControl1->addTab(page, M::pageCaption(p));
        JvPageControl1->setTabVisible(p, M::pageShown(p));
        pages[size_t(p)] = page;
    }
    // The skin page stays disabled whatever the model holds.
    pages[M::TabSheet4]->setEnabled(false);
    JvPageControl1->setCurrentIndex(M::TabSheet1);

    // Only the first page is made with the frame; the others wait for buildPages or buildNextPage.
    buildPage(M::TabSheet1);

    JvHTButton2 = pushButton(QuorPanel1, "JvHTButton2", QStringLiteral("OK"), QRect(20, 628, 120, 24),
                             ConfigStyle::window);
    // Cancel is kept 140 pixels from the right edge: x is 799 at the designed width of 939.
    JvHTButton1 = pushButton(QuorPanel1, "JvHTButton1", QStringLiteral("CANCEL"),
                             QRect(width() - 140, 628, 120, 24), ConfigStyle::window);
}

// A page's widgets, made once, scaled and bound to the model (not shown yet).
void Tfnewconfig::makePage(int p)
{
    // made_ keeps a page from being made, and its signals connected, twice.
    if (made_[size_t(p)]) return;
    made_[size_t(p)] = true;
    QWidget* page = pages[size_t(p)];
    switch (p) {
    case M::TabSheet1: buildAudio(page); break;
    case M::TabSheet8: buildRecording(page); break;
    case M::TabSheet6: buildAutomix(page); break;
    case M::TabSheet2: buildSamples(page); break;
    case M::TabSheet3: buildControllers(page, false); break;
    case M::TabSheet5: buildControllers(page, true); break;
    case M::TabSheet7: buildPerformance(page); break;
    case M::TabSheet4: buildSkin(page); break;
    default: break;
    }
    // Scaled first, so bindPage and any later show work on the final geometry.
    scaleChildren(page, rescale_);
    bindPage(p);
}

// A page made (if it is not yet) and, once the model has filled, shown.
void Tfnewconfig::buildPage(int p)
{
    // makePage and built_ are separate because a staged page is made and polished turns before it
    // is marked built and filled.
    if (p < 0 || p >= M::kPages || built_[size_t(p)]) return;
    makePage(p);
    built_[size_t(p)] = true;
    QWidget* page = pages[size_t(p)];
    // made into a page already shown (its tab chosen): shown, but for what is hidden on purpose
    if (page->isVisible())
        for (QWidget* w : page->findChildren<QWidget*>())
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    // filled_ is set by the first showModel: a page built after it gets the model's state at once,
    // and one built before it is filled by that first show.
    if (filled_) showModel();
}

void Tfnewconfig::buildPages() {
    for (int p = 0; p < M::kPages; ++p)
        buildPage(p);
}

// Polishes the widgets of `queue` from its front until it is empty or `slice` has run
// kPolishSliceMs.
void Tfnewconfig::polishUntil(std::deque<QPointer<QWidget>>& queue, const QElapsedTimer& slice)
{
    // The time is checked before each widget, so a slice already spent polishes nothing; widgets
    // destroyed meanwhile are skipped by their QPointer.
    while (!queue.empty() && slice.elapsed() < kPolishSliceMs) {
        const QPointer<QWidget> w = queue.front();
        queue.pop_front();
        if (w) w->ensurePolished();
    }
}

// The next page not built yet, in three kinds of event-loop turns: its widgets made; then
// polished, innermost first, for at most kPolishSliceMs a turn (a combo box taking the dialog's
// style sheet makes its list popup for its font); then filled with the model's state. Then the
// page after. Each turn waits for a timer of a millisecond, after the timers overdue by then: a
// chain of queued calls would hold the window's timers back until it ended.
void Tfnewconfig::buildNextPage() {
    // The first page is absent because buildFrame has built it; the rest come in this order.
    static const int order[] = {M::TabSheet6, M::TabSheet2, M::TabSheet3, M::TabSheet5,
                                M::TabSheet7, M::TabSheet8, M::TabSheet4};
    // Each turn does one step for the first page not built: make it, polish one slice, or build
    // it. It then re-arms the timer, and once every page is built no timer is set and the chain
    // ends.
    for (int p : order) {
        if (built_[size_t(p)]) continue;
        if (!made_[size_t(p)]) {
            makePage(p);
            const QList<QWidget*> all = pages[size_t(p)]->findChildren<QWidget*>();
            // The queue only ever holds the page made last; a page whose tab the user chose in the
            // meantime is built by buildPage, and the loop moves on.
            unpolished_.clear();
            for (auto it = all.crbegin(); it != all.crend(); ++it) {
                // each widget made posted itself a polish request, and a group box's polishes
                // all inside it: left posted, they would polish the whole page in one turn
                QCoreApplication::removePostedEvents(*it, QEvent::PolishRequest);
                unpolished_.push_back(*it);
            }
        } else if (!unpolished_.empty()) {
            QElapsedTimer slice;
            slice.start();
            polishUntil(unpolished_, slice);
        } else {
            buildPage(p);
        }
        QTimer::singleShot(1, this, &Tfnewconfig::buildNextPage);
        return;
    }
}

// A dialog made some turns before its first show polishes its widgets, innermost first, then
// paints them off the screen, one at a time, for at most kPolishSliceMs a turn: the first paint
// on the screen then finds the widgets polished and the fonts' glyphs, the style's pictures and
// the painting code already loaded, so the show's turn holds only that paint. Each slice waits
// for a timer of a millisecond, after the timers overdue by then. A dialog already shown stops.
void Tfnewconfig::warmNextSlice()
{
    // Showing or closing ends the warming and frees its queues and canvas.
    if (isVisible() || closing_) {
        unwarmedPolish_.clear();
        unwarmedPaint_.clear();
        warmCanvas_ = QImage();
        warming_ = false;
        return;
    }
    // First slice only: a canvas the dialog's size, a polish queue with the children in reverse
    // and the dialog last, and a paint queue with the dialog first and then the children.
    if (warmCanvas_.isNull()) {
        warmCanvas_ = QImage(size(), QImage::Format_RGB32);
        const QList<QWidget*> all = findChildren<QWidget*>();
        for (auto it = all.crbegin(); it != all.crend(); ++it) unwarmedPolish_.push_back(*it);
        unwarmedPolish_.push_back(this);
        unwarmedPaint_.push_back(this);
        for (QWidget* w : all) unwarmedPaint_.push_back(w);
    }
    QElapsedTimer slice;
    slice.start();
    polishUntil(unwarmedPolish_, slice);
    // Painting starts only when every widget is polished, and shares the same time limit.
    while (unwarmedPolish_.empty() && !unwarmedPaint_.empty() && slice.elapsed() < kPolishSliceMs) {
        const QPointer<QWidget> w = unwarmedPaint_.front();
        unwarmedPaint_.pop_front();
        // what stays hidden when the dialog shows (hidden on purpose, popups) is not painted
        if (!w || (w != this && !w->isVisibleTo(this))) continue;
        // Each widget renders into the same canvas at its origin; what it draws is thrown away,
        // only the loading counts.
        w->render(&warmCanvas_, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    // Once all is painted, the canvas goes and the window is made a turn later; an open asked for
    // during warming is honoured only then.
    if (unwarmedPaint_.empty()) {
        warmCanvas_ = QImage();
        // the window made in a turn of its own, then the open asked for meanwhile in another
        QTimer::singleShot(1, this, [this] {
            if (!isVisible() && !closing_) prepareWindow();
            warming_ = false;
            if (openWanted_) openSoon();
        });
        return;
    }
    QTimer::singleShot(1, this, &Tfnewconfig::warmNextSlice);
}

// The dialog's window and its backing store (a buffer the size of the dialog, shared with the
// display server) made, and the buffer written once, before the first show: the show and its
// first paint then do not pay for them.
void Tfnewconfig::prepareWindow()
{
    // Centred before the window exists, so the window is made at the centred place.
    centre();
    create();
    QBackingStore* store = backingStore();
    // With no backing store there is nothing to fill, and the show pays for it instead.
    if (!store) return;
    store->resize(size());
    store->beginPaint(QRegion(rect()));
    if (QPaintDevice* device = store->paintDevice()) QPainter(device).fillRect(rect(), ConfigStyle::window);
    store->endPaint();
}

bool Tfnewconfig::pagesBuilt() const {
    return std::all_of(built_.begin(), built_.end(), [](bool b) { return b; });
}

// Driver switches carry tags 1 and 2; the two labels beside them act as clickable captions through
// the event filter, which calls the model's Label67Click and Label68Click.
void Tfnewconfig::buildAudio(QWidget* page) {
    title(page, QStringLiteral("A U D I O      S E T U P "));
    const QColor back = ConfigStyle::page;

    QGroupBox* driver = group(page, QStringLiteral("  DRIVER MODE"), QRect(20, 48, 410, 92));
    auto driverSwitch = [&](const char* name, int tag, int x) {
        auto* b = new TquorButton(driver);
        b->setObjectName(QString::fromLatin1(name));
        b->Tag = tag;
        b->Style = TquorButton::bsSwitch;
        b->setcaption(QStringLiteral("\u25CF"));
        b->setcaption_colorup(QColor(0x60, 0x60, 0x60));
        b->setcaption_colorover(ConfigStyle::secondary);
        b->setcaption_colordown(ConfigStyle::lit);
        b->move(x, 28);
        return b;
    };
    rdm1 = driverSwitch("rdm1", 1, 16);
    rdm2 = driverSwitch("rdm2", 2, 206);
    Label67 = label(driver, QStringLiteral("     JACK"), QRect(60, 40, 100, 24), "Label67");
    Label68 = label(driver, QStringLiteral("     ALSA"), QRect(250, 40, 100, 24), "Label68");
    for (QLabel* l : {Label67, Label68}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px;"));
        l->installEventFilter(this);
    }

    workmode = group(page, QStringLiteral("  ALSA WORK MODE "), QRect(20, 152, 410, 410), "workmode");
    for (int i = 0; i < 6; ++i) {
        // Rows are 62 pixels apart: row 1 at 30, row 6 at 340.
        const int y = 30 + i * 62;
        auto* pic =
            label(workmode, QString(), QRect(14, y, RoutingPictures::kWidth, RoutingPictures::kHeight));
        pic->setPixmap(RoutingPictures::picture(i + 1));
        rw[size_t(i)] = new QRadioButton(AudioSetupPage::modeCaption(i + 1), workmode);
        rw[size_t(i)]->setObjectName(QStringLiteral("rw%1").arg(i + 1));
        rw[size_t(i)]->setGeometry(112, y + 10, 290, 24);
    }

    QGroupBox* devices = group(page, QStringLiteral("  DEVICES && CHANNELS"), QRect(446, 48, 448, 514));
    // These labels and combos get empty geometry here; layoutAudioRows places them from the work
    // mode, at build and on every show.
    titledc = label(devices, QString(), QRect(16, 28, 410, 24), "titledc");
    lab1 = label(devices, QStringLiteral("Device:"), QRect(), "lab1");
    lab2 = label(devices, QStringLiteral("Channel"), QRect(), "lab2");
    lab3 = label(devices, QString(), QRect(), "lab3");
    lab4 = label(devices, QString(), QRect(), "lab4");
    lab5 = label(devices, QStringLiteral("Sampler:"), QRect(), "lab5");
    for (int k = 0; k < 3; ++k) {
        // Made with an empty name and then named dev1..dev3 and cha1..cha3.
        dev[size_t(k)] = combo(devices, "", QRect());
        dev[size_t(k)]->setObjectName(QStringLiteral("dev%1").arg(k + 1));
        cha[size_t(k)] = combo(devices, "", QRect());
        cha[size_t(k)]->setObjectName(QStringLiteral("cha%1").arg(k + 1));
    }
    auto* note = label(devices,
                       QStringLiteral("Changing the driver or refreshing the list stops the music;\n"
                                      "it plays on through the new output when the dialog closes."),
                       QRect(16, 410, 420, 36));
    note->setProperty("class", QStringLiteral("hint"));
    JvHTButton4 = pushButton(devices, "JvHTButton4", QStringLiteral("Refresh Audio Device List"),
                             QRect(16, 464, 230, 24), back);
    layoutAudioRows();
}

// the rows of the device group as the work mode places them
void Tfnewconfig::layoutAudioRows() {
    // With no model yet, the mode-1 layout is used.
    const int mode = model_ ? model_->audio.mode : 1;
    // the designed places, rescaled as the rest of the dialog is
    const auto put = [this](QWidget* w, int x, int y, int width, int height) {
        // Every designed coordinate passes through the same rescale as the rest of the dialog,
        // since these places are set after scaleChildren.
        w->setGeometry(rescale_(x), rescale_(y), rescale_(width), rescale_(height));
    };
    // Modes 5 and 6 put three device and channel pairs side by side, row k at 94 + 40k (row 2 at
    // 174). Other modes have one wide device row, the three channels stacked at 120, 160 and 200,
    // and two more devices at 250 and 290.
    if (mode >= 5) {
        put(lab1, 120, 66, 190, 20);
        put(lab2, 318, 66, 110, 20);
        put(lab3, 16, 94, 100, 26);
        put(lab4, 16, 134, 100, 26);
        put(lab5, 16, 174, 100, 26);
        for (int k = 0; k < 3; ++k) {
            put(dev[size_t(k)], 120, 94 + 40 * k, 190, 26);
            put(cha[size_t(k)], 318, 94 + 40 * k, 114, 26);
        }
    } else {
        put(lab1, 16, 70, 100, 26);
        put(dev[0], 120, 70, 312, 26);
        put(lab3, 16, 120, 100, 26);
        put(lab4, 16, 160, 100, 26);
        put(lab5, 16, 200, 100, 26);
        put(dev[1], 120, 250, 240, 26);
        put(dev[2], 120, 290, 240, 26);
        for (int k = 0; k < 3; ++k) put(cha[size_t(k)], 120, 120 + 40 * k, 240, 26);
    }
}

void Tfnewconfig::buildAutomix(QWidget* page) {
    title(page, QStringLiteral("A U T O M I X  /  B R A K E"));
    QGroupBox* am = group(page, QStringLiteral("A U T O M I X"), QRect(20, 48, 430, 120));
    label(am, QStringLiteral("Down volume when remain  (seconds) "), QRect(16, 34, 280, 24));
    auto1 = new QLineEdit(am);
    auto1->setObjectName(QStringLiteral("auto1"));
    auto1->setGeometry(310, 32, 90, 26);
    label(am, QStringLiteral("Launch song when remain (seconds)"), QRect(16, 74, 280, 24));
    auto2 = new QLineEdit(am);
    auto2->setObjectName(QStringLiteral("auto2"));
    auto2->setGeometry(310, 72, 90, 26);

    QGroupBox* br = group(page, QStringLiteral("B R A K E"), QRect(466, 48, 428, 120));
    label(br, QStringLiteral("Brake Duration   (seconds) "), QRect(16, 34, 220, 24));
    // The brake and pitch entries come from the model through syncCombo; none are given here.
    cbrake = combo(br, "cbrake", QRect(250, 32, 90, 26));
    label(br, QStringLiteral("Pitch +/-"), QRect(16, 74, 220, 24));
    bend = combo(br, "bend", QRect(250, 72, 90, 26));
    label(br, QStringLiteral("%"), QRect(348, 74, 20, 24));

    // rows that are never shown: their values are still filled and read
    QGroupBox* kl = group(page, QStringLiteral("U S E    K E Y L O C K"), QRect(20, 184, 430, 80));
    label(kl, QStringLiteral("Use KeyLock"), QRect(16, 34, 200, 24));
    keylockonoff = combo(kl, "keylockonoff", QRect(250, 32, 90, 26));
    kl->hide();
    QGroupBox* kc = group(page, QStringLiteral("K I L L    C U T"), QRect(466, 184, 428, 80));
    label(kc, QStringLiteral("Kill Cut dB"), QRect(16, 34, 200, 24));
    cutedb = combo(kc, "cutedb", QRect(220, 32, 180, 26));
    kc->hide();
    auto* addPlayed =
        label(page, QStringLiteral("Enable Add played song to Playlist "), QRect(20, 280, 300, 24));
    addPlayed->hide();
}

void Tfnewconfig::buildSamples(QWidget* page) {
    title(page, QStringLiteral("S A M P L E S"));
    auto* hint =
        label(page, QStringLiteral("Click on the left button to load a new sample"), QRect(20, 44, 600, 24));
    hint->setProperty("class", QStringLiteral("hint"));
    // Rows are 52 pixels apart: row 1 at 86, row 6 at 346.
    for (int i = 0; i < 6; ++i) {
        const int y = 86 + i * 52;
        const QString row = QString::number(i + 1);
        label(page, QStringLiteral("Sample %1:").arg(i + 1), QRect(20, y, 90, 26));
        // Made without a name, then named jb1..jb6; the delete buttons take their names from the
        // table below.
        jb[size_t(i)] =
            pushButton(page, "", QStringLiteral("..."), QRect(112, y + 1, 44, 24), ConfigStyle::page);
        jb[size_t(i)]->setObjectName(QStringLiteral("jb%1").arg(i + 1));
        s[size_t(i)] = new QLineEdit(page);
        s[size_t(i)]->setObjectName(QStringLiteral("s%1").arg(i + 1));
        s[size_t(i)]->setGeometry(166, y, 610, 26);
        static const char* const deletes[] = {"JvHTButton3", "JvHTButton5", "JvHTButton6",
                                              "JvHTButton7", "JvHTButton8", "JvHTButton9"};
        del[size_t(i)] = pushButton(page, deletes[i], QStringLiteral("delete"), QRect(790, y + 1, 90, 24),
                                    ConfigStyle::page);
        // a row's three controls carry its number as their Hint
        for (QWidget* w : std::initializer_list<QWidget*>{jb[size_t(i)], s[size_t(i)], del[size_t(i)]})
            w->setProperty("Hint", row);
    }
}

// One method makes either controller page: two groups side by side, x at 20 and 466, each with a
// port list above and a map list below.
void Tfnewconfig::buildControllers(QWidget* page, bool hid) {
    title(page, QStringLiteral("C O N T R O L L E R"));
    for (int n = 0; n < 2; ++n) {
        const QString caption =
            (hid ? QStringLiteral("HID PORT / MAP %1") : QStringLiteral("MIDI PORT / MAP %1")).arg(n + 1);
        QGroupBox* g = group(page, caption, QRect(20 + n * 446, 48, 428, 474));
        label(g, hid ? QStringLiteral("H.I.D. -CONTROLLERS") : QStringLiteral("MIDI-CONTROLLERS"),
              QRect(16, 26, 300, 22));
        label(g, hid ? QStringLiteral("H.I.D.-MAPS") : QStringLiteral("MIDI-MAPS"), QRect(16, 254, 300, 22));
        // MIDI ports go in listview1 and ListView4 and HID devices in ListView7 and ListView9; the
        // map lists are ListView3 and ListView5, and ListView6 and ListView8.
        const P::List ports =
            hid ? (n == 0 ? P::ListView7 : P::ListView9) : (n == 0 ? P::listview1 : P::ListView4);
        const P::List maps =
            hid ? (n == 0 ? P::ListView6 : P::ListView8) : (n == 0 ? P::ListView3 : P::ListView5);
        // Indexed by ControllerPages::List, in the same order as that enum, so lists[l] and the
        // model's list(l) stand for the same list.
        static const char* const names[] = {"listview1", "ListView3", "ListView4", "ListView5",
                                            "ListView6", "ListView7", "ListView8", "ListView9"};
        lists[size_t(ports)] =
            checkList(g, names[ports], hid ? QStringLiteral("HID DEVICES") : QStringLiteral("MIDI DEVICES"),
                      QRect(16, 50, 396, 190));
        lists[size_t(maps)] =
            checkList(g, names[maps], hid ? QStringLiteral("HID MAPS") : QStringLiteral("MIDI MAPS"),
                      QRect(16, 278, 396, 180));
    }
    // The button lands in JvHTButton10 or JvHTButton12, the members that bindPage and showModel
    // use for that page.
    TQuorSwitch1* refresh = pushButton(page, hid ? "JvHTButton10" : "JvHTButton12",
                                       hid ? QStringLiteral("Refresh HID Device List")
                                           : QStringLiteral("Refresh MIDI Device List"),
                                       QRect(20, 536, 230, 24), ConfigStyle::page);
    (hid ? JvHTButton10 : JvHTButton12) = refresh;
}

void Tfnewconfig::buildPerformance(QWidget* page) {
    title(page, QStringLiteral("S Y S T E M    P E R F O R M A N C E"));
    QGroupBox* g = group(page, QStringLiteral("  SYSTEM PERFORMANCE"), QRect(20, 48, 874, 330));
    const struct {
        const char* name;
        const char* caption;
        const char* lines[3];
    } rows[] = {
        {"ph",
         "High Performance",
         {"High performance Machines. ", "Without Latency", "Full Graphics enabled."}},
        {"pm",
         "Medium Performance",
         {"Medium performance Machines or Netbooks", "Low Latency", "Medium Graphics enabled."}},
        {"pl", "Low Performance", {"Low performance Machines. ", "Medium Latency", "Low Graphics enabled."}},
    };
    QRadioButton* made[3];
    // Rows are 96 pixels apart. The first line of each row is plain and the other two carry the
    // hint class; the radios stand for performance 0, 1 and 2 in bindPage and showModel.
    for (int i = 0; i < 3; ++i) {
        const int y = 34 + i * 96;
        made[i] = new QRadioButton(QString::fromLatin1(rows[i].caption), g);
        made[i]->setObjectName(QString::fromLatin1(rows[i].name));
        made[i]->setGeometry(20, y + 24, 220, 24);
        made[i]->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px;"));
        for (int l = 0; l < 3; ++l) {
            QLabel* line = label(g, QString::fromLatin1(rows[i].lines[l]), QRect(280, y + l * 24, 560, 22));
            if (l > 0) line->setProperty("class", QStringLiteral("hint"));
        }
    }
    ph = made[0];
    pm = made[1];
    pl = made[2];
    label(page, QStringLiteral("Check for updates when program starts"), QRect(24, 400, 300, 26));
    updatescom = combo(page, "updatescom", QRect(330, 400, 90, 26));
}

void Tfnewconfig::buildRecording(QWidget* page) {
    title(page, QStringLiteral("R E C O R D I N G"));
    record_sel = combo(page, "record_sel", QRect(20, 60, 300, 26));
    ComboBox2 = combo(page, "ComboBox2", QRect(20, 100, 300, 26));
}

void Tfnewconfig::buildSkin(QWidget* page) {
    title(page, QStringLiteral("V I S U A L    S K I N "));
    // The one list on the disabled skin page; its marks come from the model's ListView2 through
    // syncList.
    ListView2 = checkList(page, "ListView2", QStringLiteral("AVAIBLE SKINS"), QRect(20, 60, 400, 300));
}

// ---- the model's handlers behind the widgets

void Tfnewconfig::bindModel() {
    // Connections that span pages are made once, before any page is bound.
    ConfigDialogModel& m = *model_;
    connect(&m, &M::changed, this, &Tfnewconfig::showModel);
    connect(&m, &M::focusRequested, this, [this](const QString& name) {
        if (QWidget* w = findChild<QWidget*>(name)) w->setFocus(Qt::OtherFocusReason);
    });
    // Turning busy off with no override cursor set does nothing, so an unmatched off is harmless.
    connect(&m, &M::busy, this, [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
    // The model closes the dialog through done(), which emits finished and so reaches
    // finishedClose.
    connect(&m, &M::closeRequested, this, [this](bool accepted) { done(accepted ? Accepted : Rejected); });
    connect(JvHTButton2, &Tjvswitch2::clicked, this, [this] { model_->ok(); });
    connect(JvHTButton1, &Tjvswitch2::clicked, this, [this] { model_->cancel(); });
    // The model follows the tab, and a page not yet built is built when it is chosen.
    connect(JvPageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        model_->page = i;
        buildPage(i);
    });
}

// The handlers of one page's widgets: a handler of the model, then the model shown again.
void Tfnewconfig::bindPage(int p) {
    ConfigDialogModel& m = *model_;
    // Wraps a model handler so the widgets show the model's state after it, including any fields
    // the handler changed elsewhere.
    auto after = [this](auto fn) {
        return [this, fn] {
            fn();
            showModel();
        };
    };
    auto afterIndex = [this](auto fn) {
        return [this, fn](int i) {
            fn(i);
            showModel();
        };
    };
    // activated is emitted only by the user's choice; the index goes to the model with no new
    // show, since nothing else depends on it.
    auto choose = [this](QComboBox* box, Selector* sel) {
        connect(box, &QComboBox::activated, this, [sel](int i) { sel->setIndex(i); });
    };
    auto bindLists = [this](std::initializer_list<P::List> which) {
        for (P::List l : which) {
            // The row's index and its new mark go to the model's setCheck. Showing again then
            // writes back every mark, including those the model's rules changed in other entries.
            connect(lists[size_t(l)], &QTreeWidget::itemChanged, this, [this, l](QTreeWidgetItem* item, int) {
                QTreeWidget* t = lists[size_t(l)];
                model_->controllers.setCheck(l, t->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
                showModel();
            });
        }
    };
    switch (p) {
    case M::TabSheet1:
        connect(rdm1, &TquorButton::clicked, this, after([&m] { m.audio.rdm1Click(); }));
        connect(rdm2, &TquorButton::clicked, this, after([&m] { m.audio.rdm2Click(); }));
        for (int i = 0; i < 6; ++i)
            connect(rw[size_t(i)], &QRadioButton::clicked, this, after([&m, i] { m.audio.chooseMode(i + 1); }));
        for (int k = 0; k < 3; ++k) {
            connect(dev[size_t(k)], &QComboBox::activated, this,
                    afterIndex([&m, k](int i) { m.audio.chooseDevice(k, i); }));
            connect(cha[size_t(k)], &QComboBox::activated, this,
                    afterIndex([&m, k](int i) { m.audio.chooseChannel(k, i); }));
        }
        connect(JvHTButton4, &Tjvswitch2::clicked, this, after([&m] { m.audio.JvHTButton4Click(); }));
        break;
    case M::TabSheet6:
        // Typed text goes straight into the model's strings without a show, so the box being typed
        // in is not rewritten.
        connect(auto1, &QLineEdit::textEdited, this, [&m](const QString& t) { m.settings.auto1 = t; });
        connect(auto2, &QLineEdit::textEdited, this, [&m](const QString& t) { m.settings.auto2 = t; });
        choose(cbrake, &m.settings.cbrake);
        choose(bend, &m.settings.bend);
        choose(keylockonoff, &m.settings.keylockonoff);
        choose(cutedb, &m.settings.cutedb);
        break;
    case M::TabSheet2:
        for (int i = 0; i < 6; ++i) {
            connect(s[size_t(i)], &QLineEdit::textEdited, this,
                    [&m, i](const QString& t) { m.settings.s[size_t(i)] = t; });
            // Both slots find the row from the sender's Hint, so each of the six rows shares them.
            connect(jb[size_t(i)], &Tjvswitch2::clicked, this, &Tfnewconfig::jb1Click);
            connect(del[size_t(i)], &Tjvswitch2::clicked, this, &Tfnewconfig::JvHTButton3Click);
        }
        break;
    case M::TabSheet3:
        bindLists({P::listview1, P::ListView3, P::ListView4, P::ListView5});
        connect(JvHTButton12, &Tjvswitch2::clicked, this, after([&m] { m.controllers.JvHTButton12Click(); }));
        break;
    case M::TabSheet5:
        bindLists({P::ListView6, P::ListView7, P::ListView8, P::ListView9});
        connect(JvHTButton10, &Tjvswitch2::clicked, this, after([&m] { m.controllers.JvHTButton10Click(); }));
        break;
    case M::TabSheet7:
        connect(ph, &QRadioButton::clicked, this, [&m] { m.settings.performance = 0; });
        connect(pm, &QRadioButton::clicked, this, [&m] { m.settings.performance = 1; });
        connect(pl, &QRadioButton::clicked, this, [&m] { m.settings.performance = 2; });
        choose(updatescom, &m.settings.updatescom);
        break;
    case M::TabSheet8:
        choose(record_sel, &m.settings.record_sel);
        choose(ComboBox2, &m.settings.ComboBox2);
        break;
    case M::TabSheet4:
        connect(ListView2, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
            model_->settings.setSkinCheck(ListView2->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
            showModel();
        });
        break;
    default:
        break;
    }
}

void Tfnewconfig::jb1Click() {
    const int row = sender()->property("Hint").toInt();
    // One file dialog is made on the first click and reused, window-modal, for every row.
    if (!op2) {
        op2 = new QFileDialog(this, QString(), QString(),
                              QStringLiteral("All Media Format (*.wav *.mp3 *.ogg *.wma *.flac)"));
        op2->setObjectName(QStringLiteral("op2"));
        op2->setFileMode(QFileDialog::ExistingFile);
        op2->setDefaultSuffix(QStringLiteral("mp3"));
        op2->setWindowModality(Qt::WindowModal);
        closeCompletionWithDialog(op2);
    }
    // Without this, each click would add another fileSelected handler, and a chosen file would
    // also reach rows chosen earlier.
    op2->disconnect(this);
    connect(op2, &QFileDialog::fileSelected, this, [this, row](const QString& file) {
        // the box whose Hint equals the button's
        for (QLineEdit* box : s)
            if (box->property("Hint").toInt() == row) model_->settings.jb1Click(row, file);
        showModel();
    });
    // open() returns at once; the result arrives through fileSelected.
    op2->open();
}

void Tfnewconfig::JvHTButton3Click() {
    // A Hint outside 1..6 clears nothing in the model.
    model_->settings.JvHTButton3Click(sender()->property("Hint").toInt());
    showModel();
}

// ---- the model into the widgets

void Tfnewconfig::showModel() {
    // Set first, so pages built from here on are filled as soon as they are made.
    filled_ = true;
    const ConfigDialogModel& m = *model_;
    const AudioSetupPage& a = m.audio;
    // the page in front is made first (a failed check brings a page to the front and focuses
    // one of its fields)
    if (!built_[size_t(m.page)]) buildPage(m.page);
    {
        // Blocked so that setting the tab does not run the currentChanged handler back into the
        // model.
        const QSignalBlocker b(JvPageControl1);
        JvPageControl1->setCurrentIndex(m.page);
    }
    rdm1->SetDown(a.rdm1);
    rdm2->SetDown(a.rdm2);
    workmode->setTitle(a.workmode);
    for (int i = 0; i < 6; ++i) {
        const QSignalBlocker b(rw[size_t(i)]);
        rw[size_t(i)]->setChecked(a.mode == i + 1);
    }
    syncCaption(titledc, a.titledc);
    syncCaption(lab1, a.lab1);
    syncCaption(lab2, a.lab2);
    syncCaption(lab3, a.lab3);
    syncCaption(lab4, a.lab4);
    syncCaption(lab5, a.lab5);
    // Laid out again on every show, since a chosen mode may have moved the rows.
    layoutAudioRows();
    for (int k = 0; k < 3; ++k) {
        syncCombo(dev[size_t(k)], a.dev[k]);
        syncCombo(cha[size_t(k)], a.cha[k]);
    }
    // until the device lists arrive the page shows the stored choices, greyed
    for (QWidget* w : std::initializer_list<QWidget*>{rdm1, rdm2, Label67, Label68, JvHTButton4})
        w->setEnabled(!a.waiting);
    for (QRadioButton* r : rw)
        r->setEnabled(!a.waiting);
    for (int k = 0; k < 3; ++k) {
        dev[size_t(k)]->setEnabled(!a.waiting);
        cha[size_t(k)]->setEnabled(!a.waiting);
    }

    const SettingsPages& st = m.settings;
    // Widgets of a page not built yet do not exist, so each page's part is guarded by built_.
    if (built_[M::TabSheet6]) {
        // Written only when it differs, because setText would move the cursor of a box being
        // edited.
        if (auto1->text() != st.auto1) auto1->setText(st.auto1);
        if (auto2->text() != st.auto2) auto2->setText(st.auto2);
        syncCombo(cbrake, st.cbrake);
        syncCombo(bend, st.bend);
        syncCombo(keylockonoff, st.keylockonoff);
        syncCombo(cutedb, st.cutedb);
    }
    if (built_[M::TabSheet2])
        for (int i = 0; i < 6; ++i)
            if (s[size_t(i)]->text() != st.s[size_t(i)]) s[size_t(i)]->setText(st.s[size_t(i)]);
    if (built_[M::TabSheet7]) {
        for (QRadioButton* r : {ph, pm, pl}) {
            const QSignalBlocker b(r);
            r->setChecked((r == ph && st.performance == 0) || (r == pm && st.performance == 1) ||
                          (r == pl && st.performance == 2));
        }
        syncCombo(updatescom, st.updatescom);
    }
    if (built_[M::TabSheet8]) {
        syncCombo(record_sel, st.record_sel);
        syncCombo(ComboBox2, st.ComboBox2);
    }
    if (built_[M::TabSheet4]) syncList(ListView2, st.ListView2);
    // While a read is waiting, the port lists show the stored port from waitingList instead of the
    // model's list.
    const bool waitingMidi = m.controllers.readingPorts();
    const bool waitingHid = m.controllers.readingHid();
    for (int l = 0; l < P::kLists; ++l) {
        const bool midiPort = l == P::listview1 || l == P::ListView4;
        const bool hidPort = l == P::ListView7 || l == P::ListView9;
        const bool port = midiPort || hidPort;
        const bool waiting = (midiPort && waitingMidi) || (hidPort && waitingHid);
        const bool hidList = l == P::ListView6 || l == P::ListView7 || l == P::ListView8 || l == P::ListView9;
        // Lists on a controller page not built yet are skipped.
        if (!built_[hidList ? M::TabSheet5 : M::TabSheet3]) continue;
        QTreeWidget* t = lists[size_t(l)];
        const CheckList shown =
            waiting && port ? m.controllers.waitingList(P::List(l)) : m.controllers.list(P::List(l));
        syncList(t, shown);
        if (!port) continue;
        // waiting: greyed, and the "…" of no stored port (the one unchecked entry) without a check box
        t->setEnabled(!waiting);
        // Blocked because changing an item's colour or check data would emit itemChanged and call
        // setCheck.
        const QSignalBlocker b(t);
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = t->topLevelItem(i);
            item->setForeground(0, waiting ? QBrush(QColor(0x8A, 0x8A, 0x8A)) : QBrush());
            // Removing the check state removes the box; CheckDelegate then draws nothing over that
            // entry.
            if (waiting && !shown.isChecked(i)) item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    // Each refresh button stays disabled while its own read is waiting.
    if (built_[M::TabSheet3]) JvHTButton12->setEnabled(!waitingMidi);
    if (built_[M::TabSheet5]) JvHTButton10->setEnabled(!waitingHid);
}

// ---- showing, closing, dragging

void Tfnewconfig::setVisible(bool visible)
{
    // Centred on every show until the first activation; later shows keep the place the user
    // dragged it to.
    if (visible && !activated_) centre();
    QDialog::setVisible(visible);
}

// Centred on the screen before it is shown or its window is made: a move from the show itself
// reaches the widget but not its window, whose place then reads as the screen's corner (lists and
// boxes of the dialog would open offset by the dialog's place).
void Tfnewconfig::centre()
{
    // The parent's screen first, then the primary screen; with neither, the dialog keeps its
    // place.
    if (const QScreen* screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
        move(screen->geometry().center() - rect().center());
}

// Only the first show activates the model; staged pages begin building a millisecond later, after
// the show's own turn.
void Tfnewconfig::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (activated_) return;
    activated_ = true;
    model_->activate();
    if (!pagesBuilt()) QTimer::singleShot(1, this, &Tfnewconfig::buildNextPage);
}

void Tfnewconfig::openSoon()
{
    // During warming the open is only remembered; the warm chain's last timer calls openSoon
    // again.
    if (warming_) {
        openWanted_ = true;
        return;
    }
    QTimer::singleShot(1, this, [this] {
        // A turn later, unless the dialog is closing or already shown by then.
        if (!closing_ && !isVisible()) open();
    });
}

void Tfnewconfig::finishedClose(int result) {
    // finished may come more than once; the close runs only the first time.
    if (closing_) return;
    closing_ = true;
    // An override cursor left by an unmatched busy signal is taken down here.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    model_->closed();
    if (theDialog == this) theDialog = nullptr;
    // The second flag is true only when the dialog was accepted and the model reports a skin
    // change.
    emit configClosed(result == Accepted, result == Accepted && model_->cambioskin);
    deleteLater();
}

// Queued from the press, it goes ahead only if the left button is still held. The platform's
// window move is tried first; if it declines, a manual drag keeps the cursor's offset from the
// frame, and eventFilter follows the mouse.
void Tfnewconfig::startDrag() {
    if (!(QApplication::mouseButtons() & Qt::LeftButton)) return;
    if (startWindowMove(windowHandle())) return;
    dragging_ = true;
    dragOffset_ = QCursor::pos() - frameGeometry().topLeft();
}

// Both labels act on release and return false, so the labels still receive their events; for the
// drag areas the press queues startDrag, letting a tab first select its page.
bool Tfnewconfig::eventFilter(QObject* watched, QEvent* e) {
    const bool dragArea =
        watched == QuorPanel1 || watched == JvPageControl1 || watched == JvPageControl1->tabBar();
    if (watched == Label67 || watched == Label68) {
        if (e->type() == QEvent::MouseButtonRelease) {
            if (watched == Label67)
                model_->audio.Label67Click();
            else
                model_->audio.Label68Click();
            showModel();
        }
        return false;
    }
    if (!dragArea) return QDialog::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // a tab both selects its page and starts the drag
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, &Tfnewconfig::startDrag, Qt::QueuedConnection);
        break;
    case QEvent::MouseMove:
        // Keeps the grab offset: with the cursor at (500, 300) and an offset of (40, 10), the
        // dialog moves to (460, 290).
        if (dragging_) move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - dragOffset_);
        break;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
    default:
        break;
    }
    return false;
}
