/*
 * Builds the library panels and two library file dialogs offscreen, the way the main window builds
 * them, so end-to-end tests can find where buttons, grid rows, the grid and the tree sit. The
 * panels read a temporary SQLite database that the constructor fills with numbered test songs. A
 * private Rig owns the database, the fake main services, one window per panel kind and the lazily
 * made dialogs. Every query first fetches or rebuilds its panel at the requested host size, then
 * maps the widget's rectangle into the host panel's coordinates. A query that finds nothing
 * returns an empty QRect.
 */
#include "tests/e2e/libraryplaces.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <map>

#include "base/precord.h"
#include "library/panels/snskinfiles.h"
#include "library/panels/snskinplay.h"
#include "library/tsqlitetable.h"
#include "library/shell/filedialogs.h"
#include "library/songgridrow.h"
#include "library/tmsql.h"
#include "mainwindow/logic/paneltextsize.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/quor/tquortreeview.h"
#include "tests/e2e/dialogplaces.h"
#include "tests/library/panelwidgets/panelhost.h"
#include "tests/support/fakemainservices.h"

namespace e2e {

namespace {

// Several passes of the event loop, because events posted while one pass is handled, such as
// layout and resize follow-ups, are only delivered in a later pass.
void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Returns w's rectangle in root's coordinates, from w's mapped top-left corner and its own size;
// root must be one of w's ancestors for mapTo to work.
QRect placeIn(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

}  // namespace

// The temporary folder is declared before the database so it is destroyed after it, and the
// database file inside it is closed before the folder is removed.
struct LibraryPlaces::Rig {
    QTemporaryDir dir;
    std::unique_ptr<Tmsql> sql;
    FakeMainServices main;
    struct Shown {
        std::unique_ptr<QWidget> window;
        TQuorPanel* host = nullptr;
        SongPanel* panel = nullptr;
    };
    // One built panel per kind; operator[] creates an empty entry the first time a kind is asked
    // for.
    std::map<Panel, Shown> shown;
    std::unique_ptr<TTquorfilesdir2> filesDir;
    std::unique_ptr<TTquorsavedialog2> recording;

    // the panel built as the window builds it (made with the window's setup, the host's style,
    // the start-up text size), in a host of `size`
    Shown& in(Panel which, QSize size)
    {
        // The cached panel is reused only at the same host size; any other size rebuilds
        // everything, and replacing the window deletes the old host and panel with it, since they
        // are its Qt children.
        Shown& s = shown[which];
        if (s.host && s.host->size() == size) return s;
        s.window = std::make_unique<QWidget>();
        s.window->resize(size);
        s.host = new TQuorPanel(s.window.get());
        s.host->setGeometry(QRect(QPoint(0, 0), size));
        s.host->init();
        LibraryPanelSetup setup = windowSetup(*sql, *s.window, main);
        // The setup name is the only thing here that differs between the groups panel and the
        // other panel.
        setup.name = which == Panel::groups ? QStringLiteral("ep") : QStringLiteral("ep3");
        SongPanel* p = nullptr;
        // Panel::groups gets the files panel; every other Panel value gets the play panel with
        // idle decks.
        if (which == Panel::groups) p = new Tnskinfiles(s.host, setup);
        else p = new Tnskinplay(s.host, setup, idleDecks(s.window.get()));
        s.panel = p;
        s.host->setColor(QColor(0, 0, 0));
        s.host->setbordercolor(QColor(0, 0, 0));
        s.host->SetShowtitle(false);
        const PanelTextSize text = PanelTextSize::of(2);
        p->setTextSize(text.font, text.rowHeight, text.statusHeight, text.searchFont);
        s.window->show();
        // The window is shown and settled before scrolling so the grid has its real size, and
        // settled again so the rectangles read afterwards reflect the scrolled-to-top position.
        settle();
        p->sg->scrollToTop();
        settle();
        return s;
    }
};

LibraryPlaces::LibraryPlaces(int groupsRows, int playlistRows) : rig_(std::make_unique<Rig>())
{
    ensureOffscreenApplication();
    // The database lives in the temporary folder and is removed with it.
    rig_->sql = std::make_unique<Tmsql>(rig_->dir.filePath(QStringLiteral("korvanta.db")));
    // the first playlist, which the Playlists panel lists at start
    double playlist = 0;
    // When no group of tipo 1 exists, the playlist rows are filed under group 0.
    if (auto t = rig_->sql->dametabla(QStringLiteral("SELECT id FROM grupos WHERE tipo = 1")); t && !t->GetEOF())
        playlist = t->FieldAsDouble(0);
    // Each row gets a path and artist padded to two digits; for example tipo 1, row 3 gives
    // "1-03.mp3" and "Artist 03". Only tipo 1 rows pass their index as the third argument, every
    // other row passes 0.
    const auto add = [&](int rows, int tipo, double group) {
        for (int i = 1; i <= rows; ++i) {
            QStringList r = songgridrow::blank();
            r[gridcol::path] = rig_->dir.filePath(QStringLiteral("%1-%2.mp3").arg(tipo).arg(i, 2, 10, QLatin1Char('0')));
            r[gridcol::artist] = QStringLiteral("Artist %1").arg(i, 2, 10, QLatin1Char('0'));
            r[gridcol::title] = QStringLiteral("Title");
            rig_->sql->altadesg(r, tipo, tipo == 1 ? i : 0, group, group);
        }
    };
    add(groupsRows, 0, 1);
    add(playlistRows, 1, playlist);
}

LibraryPlaces::~LibraryPlaces() = default;

// Only the first visible button among B1 to B5 whose caption matches counts; missing or hidden
// buttons are skipped.
QRect LibraryPlaces::button(Panel panel, QSize host, const QString& caption)
{
    Rig::Shown& s = rig_->in(panel, host);
    for (TQuorSwitch1* b : {s.panel->B1, s.panel->B2, s.panel->B3, s.panel->B4, s.panel->B5})
        if (b && b->isVisible() && b->Caption() == caption) return placeIn(b, s.host);
    return {};
}

// Rows are counted from 1 and map to model row row-1, so with RowCount() 11 the valid rows are 1
// to 10. The cell in the artist column is the one measured.
QRect LibraryPlaces::row(Panel panel, QSize host, int row)
{
    Rig::Shown& s = rig_->in(panel, host);
    TquorGrid* sg = s.panel->sg;
    if (row < 1 || row >= sg->RowCount()) return {};
    // visualRect is in viewport coordinates, which is why the mapping below starts from the
    // viewport and not from the grid.
    const QRect cell = sg->visualRect(sg->model()->index(row - 1, gridcol::artist));
    if (!cell.isValid()) return {};
    return QRect(sg->viewport()->mapTo(s.host, cell.topLeft()), cell.size());
}

QRect LibraryPlaces::grid(Panel panel, QSize host)
{
    Rig::Shown& s = rig_->in(panel, host);
    return placeIn(s.panel->sg->viewport(), s.host);
}

QRect LibraryPlaces::tree(Panel panel, QSize host)
{
    Rig::Shown& s = rig_->in(panel, host);
    return placeIn(s.panel->dt->viewport(), s.host);
}

namespace {

// a control of a library file dialog, shown offscreen once
template <class Form>
QRect formControl(std::unique_ptr<Form>& form, const QString& name)
{
    // Each form is created and shown once, then kept in the Rig, so later calls measure the same
    // widget.
    if (!form) {
        form = std::make_unique<Form>();
        form->show();
        settle();
    }
    // Only the names "tffd" and "bffd1" resolve; any other name gives an empty rectangle.
    const QWidget* w = name == QLatin1String("tffd") ? static_cast<QWidget*>(form->tffd)
                       : name == QLatin1String("bffd1") ? static_cast<QWidget*>(form->bffd1)
                                                        : nullptr;
    return w ? placeIn(w, form.get()) : QRect();
}

}  // namespace

QRect LibraryPlaces::filesDirControl(const QString& name) { return formControl(rig_->filesDir, name); }

QRect LibraryPlaces::recordingControl(const QString& name) { return formControl(rig_->recording, name); }

}  // namespace e2e
