/*
 * Lays out the three library panels in the browser area and moves the load source and the keyboard
 * focus between their grids. Each panel has a number, and panel, gridOf, button, host and flag map
 * that number to its panel, grid, side button, host view and shown flag, so the other methods can
 * loop over kStack. A side click sets the flags within the room that is available, then calls
 * alineopanels, which gives every host its bounds and sets lastcontrol. Entering a panel makes its
 * grid the load source, and mouse enter and leave move the focus to a grid and back to
 * lastcontrol.
 */
#include "mainwindow/logic/panelarrangement.h"

#include "mainwindow/logic/browserpanel.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/paneltextsize.h"
#include "mainwindow/logic/playlistpanel.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/songgrid.h"
#include "platform/sys/threadrules.h"

namespace {
// Any other number makes panel and gridOf return null, while button, host and flag fall through to
// Groups.
constexpr int kExplorer = 1, kPlaylists = 2, kGroups = 3;
// from the top
constexpr int kStack[] = {kPlaylists, kGroups, kExplorer};
}  // namespace

PanelArrangement::PanelArrangement(LoadSource& source) : source_(source) {}

BrowserPanel* PanelArrangement::panel(int p) const
{
    // The cast gives all three branches the BrowserPanel type; a panel that is not built yet gives
    // null.
    return p == kExplorer ? ep2 : p == kPlaylists ? static_cast<BrowserPanel*>(ep3) : p == kGroups ? ep : nullptr;
}

SongGrid* PanelArrangement::gridOf(int p) const
{
    BrowserPanel* b = panel(p);
    return b ? b->grid() : nullptr;
}

ButtonView* PanelArrangement::button(int p) const
{
    return p == kExplorer ? bpexplorer : p == kPlaylists ? bpplaylist : bggrupos;
}

ControlView* PanelArrangement::host(int p) const
{
    return p == kExplorer ? explorer : p == kPlaylists ? playlist : grupos;
}

// Returns a reference so that callers can assign a panel's flag, e.g. flag(lastexplorer) = true.
bool& PanelArrangement::flag(int p) { return p == kExplorer ? vex : p == kPlaylists ? vpl : vgr; }

void PanelArrangement::alineopanels()
{
    threads::uiThreadOnly();
    // With every panel hidden, the panel that lastexplorer names is shown again; flag falls back
    // to Groups for any other number, so n below is always at least 1.
    if (!vpl && !vgr && !vex) {
        flag(lastexplorer) = true;
        if (ButtonView* b = button(lastexplorer)) b->setDown(true);
    }
    // Each shown panel gets an equal share of the height, e.g. an area 600 high with two panels
    // shown puts them at tops 0 and 300, each 300 high.
    const int n = int(vpl) + int(vgr) + int(vex);
    const QRect area = todo ? todo->bounds() : QRect();
    // each panel gets its place once: a panel sized to nothing and back would lay out its
    // list twice
    int top = 0;
    // Walks from the top, so top adds up the heights of the shown panels above; the buttons are
    // brought into line with the flags as it goes.
    for (int p : kStack) {
        const bool on = flag(p);
        if (ButtonView* b = button(p)) b->setDown(on);
        QRect r(0, 0, 0, 0);  // a panel not shown takes no room
        if (on) {
            r = QRect(0, top, area.width() - 5, area.height() / n);
            top += r.height();
        }
        if (ControlView* h = host(p)) h->setBounds(r);
    }
    // lastcontrol becomes the grid of the topmost shown panel, where mouseLeave returns the focus.
    for (int p : kStack)
        if (flag(p)) {
            lastcontrol = gridOf(p);
            break;
        }
}

void PanelArrangement::sideClick(int p)
{
    threads::uiThreadOnly();
    const int h = todo ? todo->bounds().height() : 0;
    // Height 400 with panelRoom 150: 400/3 is 133, which is not more than 150, and 400/2 is 200,
    // which is, so 2 panels fit.
    muestropanel = h / 3 > panelRoom ? 3 : h / 2 > panelRoom ? 2 : 1;
    int others[2], k = 0;
    for (int q : kStack)
        if (q != p) others[k++] = q;
    // Only one panel fits, so the other two are hidden and their buttons released.
    if (muestropanel == 1) {
        for (int q : others) {
            flag(q) = false;
            if (ButtonView* b = button(q)) b->setDown(false);
        }
    } else if (muestropanel == 2 && flag(others[0]) && flag(others[1])) {
        // Two panels fit and the other two are already shown, so the click is refused: the button
        // is released and nothing is laid out again.
        flag(p) = false;
        if (ButtonView* b = button(p)) b->setDown(false);
        return;
    }
    ButtonView* b = button(p);
    // The button has already toggled itself, so its state becomes the flag; without a button the
    // flag is flipped.
    flag(p) = b ? b->down() : !flag(p);
    lastexplorer = p;
    alineopanels();
}

void PanelArrangement::bpplaylistClick() { sideClick(kPlaylists); }
void PanelArrangement::bggruposClick() { sideClick(kGroups); }
void PanelArrangement::bpexplorerClick() { sideClick(kExplorer); }

void PanelArrangement::setzoom(int n)
{
    threads::uiThreadOnly();
    const PanelTextSize size = PanelTextSize::of(n);
    for (int p : kStack)
        if (BrowserPanel* b = panel(p)) b->setTextSize(size);
}

void PanelArrangement::nzoomchange()
{
    threads::uiThreadOnly();
    if (nzoom) setzoom(nzoom->position());
}

void PanelArrangement::enter(int p)
{
    threads::uiThreadOnly();
    SongGrid* g = gridOf(p);
    source_.msender = g;
    source_.msenderold = g;
    // Any number other than 2 or 3 counts as Explorer here.
    source_.loadfrom = p == kPlaylists ? QStringLiteral("Playlist") : p == kGroups ? QStringLiteral("Grupos")
                                                                                  : QStringLiteral("Explorer");
    // Only the entered grid is marked as focused; the other built grids are cleared.
    for (int q : kStack)
        if (SongGrid* other = gridOf(q)) other->settienefoco(q == p);
}

void PanelArrangement::PlaylistEnter() { enter(kPlaylists); }
void PanelArrangement::gruposEnter() { enter(kGroups); }
void PanelArrangement::explorerEnter() { enter(kExplorer); }

void PanelArrangement::devuelvofoco()
{
    threads::uiThreadOnly();
    if (!source_.msender) return;
    // The sender is matched by its grid name; any other name leaves the focus where it is.
    const QString name = source_.msender->gridName();
    if (name == QLatin1String("sg")) focusea(gridOf(kPlaylists));
    else if (name == QLatin1String("sggroups")) focusea(gridOf(kGroups));
    else if (name == QLatin1String("sgexplorer")) focusea(gridOf(kExplorer));
}

void PanelArrangement::focusea(Focusable* c)
{
    threads::uiThreadOnly();
    if (!c || !c->canFocus()) return;
    if (!c->takeFocus() && focusWindow) focusWindow();
}

void PanelArrangement::mouseEnter(int p)
{
    threads::uiThreadOnly();
    // The grid that holds the focus now is remembered, so that mouseLeave can give it back.
    for (int q : kStack)
        if (SongGrid* g = gridOf(q); g && g->focused()) {
            lastcontrol = g;
            break;
        }
    if (SongGrid* g = gridOf(p)) {
        focusea(g);
        // With nfocus at "False", a later mouseLeave returns the focus to lastcontrol.
        g->setnfocus(QStringLiteral("False"));
    }
}

void PanelArrangement::mouseLeave(int p)
{
    threads::uiThreadOnly();
    SongGrid* g = gridOf(p);
    if (g && g->nfocus() == QLatin1String("True")) return;
    focusea(lastcontrol);
}

void PanelArrangement::epMouseEnter() { mouseEnter(kGroups); }
void PanelArrangement::epMouseleave() { mouseLeave(kGroups); }
void PanelArrangement::ep3MouseEnter() { mouseEnter(kPlaylists); }
void PanelArrangement::ep3Mouseleave() { mouseLeave(kPlaylists); }
void PanelArrangement::ep2MouseEnter() { mouseEnter(kExplorer); }
void PanelArrangement::ep2Mouseleave() { mouseLeave(kExplorer); }

void PanelArrangement::focusStart()
{
    threads::uiThreadOnly();
    // Each shown grid takes the focus in turn, so the last one in this order that accepts it keeps
    // it.
    if (vgr) focusea(gridOf(kGroups));
    if (vex) focusea(gridOf(kExplorer));
    if (vpl) focusea(gridOf(kPlaylists));
}

void PanelArrangement::wexpFlags(int wexp, bool& vex, bool& vpl, bool& vgr)
{
    threads::uiThreadOnly();
    // Each code is the sum wexpOf builds from 1 for Explorer, 3 for Playlists and 5 for Groups,
    // e.g. 1+5=6; 0 is treated like 1.
    switch (wexp) {
    case 0:
    case 1: vex = true, vpl = false, vgr = false; break;
    case 3: vex = false, vpl = true, vgr = false; break;
    case 4: vex = true, vpl = true, vgr = false; break;
    case 5: vex = false, vpl = false, vgr = true; break;
    case 6: vex = true, vpl = false, vgr = true; break;
    case 8: vex = false, vpl = true, vgr = true; break;
    case 9: vex = true, vpl = true, vgr = true; break;
    default: break;
    }
}
