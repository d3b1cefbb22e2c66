// Browser navigation actions: the rows of the load-source grid, the tree of its panel, switching
// between row and tree browsing, and cycling the shown library panel. The load source (msender)
// is set by the panels; until one has set it (the MIDI set-up runs at start-up, before any panel
// does), every step that works on it does nothing.
#include <functional>
#include <optional>

#include "controllers/controlnames.h"
#include "controllers/dispatch/actiondispatcher.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/deckbuttons.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/potrules.h"

using namespace deckbuttons;

namespace {

// Each browser code registers browserAction with itself as arg, and the switch below tells them
// apart by these constants.
constexpr int folderUpDown = ctl::code("POTFOLDERUPDOWN"), folder = ctl::code("BTNFOLDER"),
              expUp = ctl::code("BTNEXPUP"), expDown = ctl::code("BTNEXPDOWN"), expLeft = ctl::code("BTNEXPLEFT"),
              expRight = ctl::code("BTNEXPRIGHT"), fileUpDown = ctl::code("POTFILEUPDOWN"),
              folderSel = ctl::code("BTNFOLDERSEL"), explorerView = ctl::code("BTNEXPLORER"),
              folderUp = ctl::code("BTNFOLDERUP"), folderDown = ctl::code("BTNFOLDERDOWN"),
              fileUpDown2 = ctl::code("POTFILEUPDOWN2"), folderUpDown2 = ctl::code("POTFOLDERUPDOWN2"),
              folderSel2 = ctl::code("BTNFOLDERSEL2"), dire = ctl::code("BTNDIRE"), file = ctl::code("BTNFILE"),
              file2 = ctl::code("BTNFILE2"), folder2 = ctl::code("BTNFOLDER2"), potFile = ctl::code("POTFILE"),
              potFile2 = ctl::code("POTFILE2");

// Maps the load-source name to its panel. Any other name gives no panel, and the tree steps then
// do nothing.
std::optional<LibraryPanel> panelOf(const QString& name)
{
    if (name == QLatin1String("sggroups")) return LibraryPanel::groups;
    if (name == QLatin1String("sg")) return LibraryPanel::playlists;
    if (name == QLatin1String("sgexplorer")) return LibraryPanel::explorer;
    return std::nullopt;
}

}  // namespace

void ActionDispatcher::addBrowserActions()
{
    // Deck is always 0 because browsing has no per-deck state.
    for (int code : {folderUpDown, folder, expUp, expDown, expLeft, expRight, fileUpDown, folderSel, explorerView,
                     folderUp, folderDown, fileUpDown2, folderUpDown2, folderSel2, dire, file, file2, folder2, potFile,
                     potFile2})
        set(code, &ActionDispatcher::browserAction, 0, code);
}

bool ActionDispatcher::haveSource() const { return !surface_.msenderName().isEmpty(); }

void ActionDispatcher::treeStep(bool down)
{
    if (const auto p = panelOf(surface_.msenderName())) down ? surface_.dtabajo(*p) : surface_.dtarriba(*p);
}

void ActionDispatcher::treeSelect()
{
    if (const auto p = panelOf(surface_.msenderName())) surface_.setselected(*p);
}

// For example, with 10 rows, a step down from row 9 and a step up from row 1 both leave the row
// unchanged.
void ActionDispatcher::rowStep(bool down)
{
    const int row = surface_.sourceRow();
    // row 0 is the title row: browsing stops at row 1
    if (down && row + 1 < surface_.sourceRowCount()) surface_.setSourceRow(row + 1);
    else if (!down && row >= 2) surface_.setSourceRow(row - 1);
}

// "sgexplorer": open the folder; "sg": list the playlist and go to its grid. The callers add the
// Groups panel's own step.
void ActionDispatcher::selectAndFocus()
{
    const auto p = panelOf(surface_.msenderName());
    if (p == LibraryPanel::explorer) {
        surface_.setselected(LibraryPanel::explorer);
    } else if (p == LibraryPanel::playlists) {
        surface_.setselected(LibraryPanel::playlists);
        state_.seledirectorio = 0;
        surface_.focusea(FocusTarget::sg);
    }
}

void ActionDispatcher::browsePot(const TInfo& e, bool tree)
{
    bool down;
    // Relative pots take their direction from PotRules. Absolute pots compare the value with the
    // last one kept in quorrow: 60 then 64 steps down and stores 64, while an equal or lower value
    // steps up.
    if (PotRules::relative(e)) {
        down = PotRules::up(e);
    } else {
        down = e.valor > values_.quorrow;
        values_.quorrow = e.valor;
    }
    tree ? treeStep(down) : rowStep(down);
}

// Playlists, then Groups, then Explorer
void ActionDispatcher::nextPanelView()
{
    const bool pl = surface_.panelShown(LibraryPanel::playlists);
    const bool gr = surface_.panelShown(LibraryPanel::groups);
    const bool ex = surface_.panelShown(LibraryPanel::explorer);
    // Shows exactly the chosen panel and hides the other two.
    const auto show = [&](LibraryPanel only) {
        for (LibraryPanel p : {LibraryPanel::groups, LibraryPanel::explorer, LibraryPanel::playlists})
            surface_.setPanelShown(p, p == only);
    };
    // Playlists are checked first, so with several panels shown the view moves to Groups. With
    // none shown, no panel changes, but alineopanels still runs.
    if (pl) show(LibraryPanel::groups);
    else if (gr) show(LibraryPanel::explorer);
    else if (ex) show(LibraryPanel::playlists);
    surface_.alineopanels();
}

void ActionDispatcher::focusShownPanels()
{
    const struct {
        LibraryPanel panel;
        FocusTarget container, grid;
    } kViews[] = {{LibraryPanel::groups, FocusTarget::grupos, FocusTarget::sggroups},
                  {LibraryPanel::explorer, FocusTarget::explorer, FocusTarget::sgexplorer},
                  {LibraryPanel::playlists, FocusTarget::playlist, FocusTarget::sg}};
    // All shown containers are focused first and their grids after, so focus ends on the grid of
    // the last shown panel in the order groups, explorer, playlists.
    for (const auto& v : kViews)
        if (surface_.panelShown(v.panel)) surface_.focusea(v.container);
    for (const auto& v : kViews)
        if (surface_.panelShown(v.panel)) surface_.focusea(v.grid);
}

void ActionDispatcher::alternateLoadSelect(int)
{
    // The deck argument is unused. Nothing happens until a panel has set the load source.
    if (!haveSource()) return;
    selectAndFocus();
    if (surface_.msenderName() == QLatin1String("sggroups")) surface_.setselected(LibraryPanel::groups);
}

void ActionDispatcher::browserAction(TInfo& e, int, int code)
{
    // Read once per event and shared by the lambdas below.
    const bool groups = surface_.msenderName() == QLatin1String("sggroups");
    const bool source = haveSource();
    // select and focus, then the Groups panel's own step: its tree focused, or its node selected
    const auto selectFocusTree = [&] {
        selectAndFocus();
        if (groups) surface_.focusea(FocusTarget::dt);
    };
    const auto selectGroups = [&] {
        selectAndFocus();
        if (groups) surface_.setselected(LibraryPanel::groups);
    };
    const auto thirdPress = [&] {
        const auto p = panelOf(surface_.msenderName());
        if (p == LibraryPanel::explorer || p == LibraryPanel::playlists) surface_.setselected(*p);
        else if (groups) surface_.focusea(FocusTarget::dt);
    };
    const auto modeUpdate = [&] {
        // Runs after each dire or file event: a nonzero seledirectorio means "EXPLORER" and zero
        // means "FILES".
        state_.muevoexplorer = state_.seledirectorio != 0 ? QStringLiteral("EXPLORER") : QStringLiteral("FILES");
    };
    const bool press = e.valor == kPress, alternate = e.valor == kAlternate, third = e.valor == kThird;

    switch (code) {
    case folderUpDown:
    case folderUpDown2:
        if (source) browsePot(e, true);
        break;
    case fileUpDown:
    case fileUpDown2:
        // The file pot walks the tree while seledirectorio is nonzero and the rows while it is
        // zero.
        if (source) browsePot(e, state_.seledirectorio != 0);
        break;
    case potFile:
    case potFile2:
        if (source) browsePot(e, false);
        break;
    case folder:
    case folder2: {
        if (!source) break;
        // BTNFOLDER focuses the Groups tree, and BTNFOLDER2 selects the Groups node.
        const std::function<void()> step =
            code == folder ? std::function<void()>(selectFocusTree) : std::function<void()>(selectGroups);
        if (press) {
            step();
            state_.seledirectorio = 1;
        } else if (alternate) {
            // The first alternate press only sets seledirectorio to 1, and a second one performs
            // the step. A plain press does both at once.
            if (state_.seledirectorio == 1) step();
            else state_.seledirectorio = 1;
        } else if (third) {
            thirdPress();
        }
        break;
    }
    case expUp:
    case expDown:
        if (!source) break;
        // A press walks the tree in EXPLORER mode and the rows otherwise. An alternate press
        // always walks the rows. The down code steps down.
        if (press && state_.muevoexplorer == QLatin1String("EXPLORER")) treeStep(code == expDown);
        else if (press || alternate) rowStep(code == expDown);
        break;
    case expLeft:
        // Needs no load source, since it only changes the mode.
        if (press) state_.muevoexplorer = QStringLiteral("EXPLORER");
        break;
    case expRight:
        if (press && source) {
            treeSelect();
            state_.muevoexplorer = QStringLiteral("FILES");
        }
        break;
    case folderSel:
    case folderSel2:
        if (press && source) {
            selectGroups();
        } else if (alternate) {
            nextPanelView();
            focusShownPanels();
        }
        break;
    case explorerView:
        if (press) nextPanelView();
        break;
    case folderUp:
    case folderDown:
        if (press && source) treeStep(code == folderDown);
        break;
    case dire:
        if (press) {
            // A press toggles: 0 becomes 1, and any nonzero value becomes 0. An alternate press
            // sets 1 first, then on the next press selects and focuses the tree.
            state_.seledirectorio = state_.seledirectorio == 0 ? 1 : 0;
        } else if (alternate) {
            if (state_.seledirectorio != 1) state_.seledirectorio = 1;
            else if (source) selectFocusTree();
        }
        modeUpdate();
        break;
    case file:
    case file2:
        // An alternate press always returns to row browsing (0).
        if (press) state_.seledirectorio = state_.seledirectorio == 0 ? 1 : 0;
        else if (alternate) state_.seledirectorio = 0;
        modeUpdate();
        break;
    default: break;
    }
}
