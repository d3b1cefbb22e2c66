// What the three library panels share on screen: built inside an empty host panel of the
// main window, a titled tree panel (pdt) on the left, a 3-pixel splitter (separa), and on
// the right the grid panel (psg) holding the song grid (sg) over a bar (StatusBar1) whose
// right end holds the "Search:" label and the search box (Edit1). A panel adds its own
// widgets at the bar's left end (barLeft()) and its tree into pdt->client().
//
// The search box: upper-case input, black text on RGB 192,192,192, no border; its focus
// goes to searchFocus() (the panel's logic writes "NOKEY" / "KEY" to the main window's
// mailbox); its keys go to buscarpress(). A key pressed in the tree or the grid goes to
// mKeyDown(), which types into the box what typedKey() answers.
//
// Use (a panel's constructor): the frame takes the main window's LibraryPanelSetup, then the
// panel calls buildFrame(...) with its texts and sizes, then fills the tree and lists.
//
// What the main window hands each library panel is bound when the panel is made: the library,
// the window, its services, and the panel's look. A panel that is not given them does not
// compile.
#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "snkins/quor/dpirescale.h"

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSplitter;
class TQuorPanel;
class TquorGrid;
class TID3v2;
class Tmsql;

class MainServices;
class QWidget;

// What the main window hands a library panel when it makes it.
struct LibraryPanelSetup {
    Tmsql& mquorsql;        // the library
    QWidget& mainform;      // the window the panel's boxes and forms are centred on
    MainServices& main;     // the main loop pause and the mailbox ("NOKEY" / "KEY")
    QString name;           // empty: the panel's own
    QColor ptitle;          // the tree panel's title line; invalid: the panel's own
    QColor colnor, colpar;  // the rows' colours; invalid: the panel's own
    bool hide3dborder = false;
    // the main window's rescale on a 120-DPI screen, which the panel's sizes and fonts follow
    DpiRescale rescale;
};

class LibraryPanelFrame : public QObject {
    Q_OBJECT
public:
    LibraryPanelFrame(TQuorPanel* host, const LibraryPanelSetup& setup);
    ~LibraryPanelFrame() override;

    // bound when the panel is made (LibraryPanelSetup)
    TQuorPanel* xmpanel1;
    Tmsql& mquorsql;
    QWidget* mainform;
    QColor colnor, colpar;  // invalid: the panel's default
    QColor ptitle;          // the tree panel's title line
    QImage img1, img2;      // the panels' frame strips, when set
    QImage sgst1, sgst2, sgst3;  // the grid's title pieces, when set
    bool hide3dborder = false;
    QString name;
    DpiRescale rescale;
    // a wide-text ID3v2 reader and writer of the panel's own, for the files it lists
    std::unique_ptr<TID3v2> filetag;

    // built by buildFrame
    QSplitter* separa = nullptr;
    TQuorPanel* pdt = nullptr;
    TQuorPanel* psg = nullptr;
    TQuorPanel* StatusBar1 = nullptr;
    QLabel* spSkinStdLabel1 = nullptr;  // "Search:"
    QLineEdit* Edit1 = nullptr;
    TquorGrid* sg = nullptr;

    // Once the panel is built: its widgets' places, sizes, fonts and style
    // sheets, the grid's row height and column widths and the tree's width scaled by `rescale`.
    void applyRescale();

    // Clears the search box, focuses it and types `text` into it, caret after.
    void typeIntoSearch(const QString& text);

protected:
    struct Frame {
        QString treeTitle;               // "Browser", "Groups", "Playlists"
        int treeWidth = 165;
        int barHeight = 32;              // 26 in the Explorer
        QStringList headers;             // row 0 of the grid (25 texts)
        QList<int> widths;               // column widths (the rest 0)
        QString gridName;                // "sgexplorer", "sggroups", "sg"
        QString searchFont;              // the search box's font family, empty for the default
        QColor defaultColnor, defaultColpar;
    };
    void buildFrame(const Frame& f);
    // a designed length in pixels, and a designed font size in points, at the window's scale
    int scaled(int pixels) const { return rescale(pixels); }
    double scaledPoints(int points) const { return double(points) * rescale.m / rescale.d; }
    QHBoxLayout* barLeft() const { return barLeft_; }

    // the search box gains (true) or loses the focus
    virtual void searchFocus(bool focused) = 0;
    // a key pressed in the search box; true when taken
    virtual bool buscarpress(QKeyEvent* e) = 0;
    // what a key pressed in the tree or the grid types into the search box, if anything
    virtual std::optional<QString> typedKey(int key) const = 0;
    // a key pressed in the tree or the grid (not consumed)
    void mKeyDown(int key);

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QHBoxLayout* barLeft_ = nullptr;
    int treeWidth_ = 165;  // the tree's designed width
};
