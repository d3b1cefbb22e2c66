// The window on a 1024 x 768 screen at the screen's resolution (offscreen: screen1024.json at 96
// pixels per inch, screen1024dpi120.json at 120, where the form is 120/157 of its designed size):
// files dropped on the window load on the deck whose designed zone holds the point, and the side
// buttons share the browser between as many panels as at the designed size.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "base/microsf.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "mainwindow/form/formbuilder.h"
#include "snkins/vs/tvsbutton.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

// The screen's resolution as the program reads it; the test runs at 96 or 120.
int screenResolution()
{
    int x = 0, y = 0;
    GetSystemDPI(x, y);
    return x;
}

}  // namespace

// Drops at the designed points (100,100), (700,100), (530,100) and (100,400), each at the place
// the form's scale gives it, and at the middle of each deck's waveform: deck A, deck B, nothing,
// nothing, deck A, deck B.
TEST(ScreenScale, AFileDroppedLoadsOnTheDeckItsDesignedPointNames)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    const int dpi = screenResolution();
    ASSERT_TRUE(dpi == 96 || dpi == 120) << dpi;
    const DpiRescale& s = f.form().scale();
    ASSERT_EQ(s.active(), dpi == 120);
    const auto scaled = [&](int x, int y) { return QPoint(s(x), s(y)); };
    const auto middle = [&](const char* name) {
        QWidget* w = f.get<QWidget>(QLatin1String(name));
        return w ? w->mapTo(&f, w->rect().center()) : QPoint(-1, -1);
    };
    const struct {
        const char* what;
        QPoint at;
        int deck;  // 0: nothing loads
    } rows[] = {
        {"designed 100,100", scaled(100, 100), 1},          {"designed 700,100", scaled(700, 100), 2},
        {"designed 530,100", scaled(530, 100), 0},          {"designed 100,400", scaled(100, 400), 0},
        {"deck A's waveform", middle("display1grande"), 1}, {"deck B's waveform", middle("display2grande"), 2},
    };
    carga* decks[] = {f.adj->carga1, f.adj->carga2};
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << " at " << r.at.x() << "," << r.at.y() << " (" << dpi << " dpi)");
        const QString path = rig.dir.filePath(QStringLiteral("Drop Band - Song %1.wav").arg(++n));
        ASSERT_TRUE(deckrig::tone(path, 44100, 1, 440, 0.3));
        const QString before[] = {decks[0]->filename.get(), decks[1]->filename.get()};
        dropFiles(&f, r.at, {path});
        // the LOAD press is made at the drop
        for (int d : {1, 2}) EXPECT_EQ(f.loader.loading(d), d == r.deck) << "deck " << d;
        if (r.deck) {
            carga* c = decks[r.deck - 1];
            ASSERT_TRUE(waitUntil([&] { return !f.loader.loading(r.deck) && c->loaded && c->filename.get() == path; }));
        } else {
            waitUntil([] { return false; }, 100);
        }
        for (int d : {1, 2}) {
            if (d == r.deck) continue;
            EXPECT_EQ(decks[d - 1]->filename.get(), before[d - 1]) << "deck " << d << " took the file";
        }
    }
}

// Playlists alone in the browser, then GROUPS pressed: on a 768-pixel screen both panels share
// the browser, at 120 pixels per inch as at 96.
TEST(ScreenScale, ThePanelsShareTheBrowserAsAtTheDesignedSize)
{
    WindowRig rig([](const QString& profile) {
        QDir().mkpath(profile);
        Tmsql sql(profile + QStringLiteral("korvanta.db"));
        sql.db().ExecSQL(QStringLiteral("UPDATE config SET wexp = 3"));  // Playlists alone
    });
    Tform1& f = *rig.form;
    ASSERT_TRUE(f.panels.vpl);
    ASSERT_FALSE(f.panels.vgr);
    ASSERT_FALSE(f.panels.vex);
    auto* groups = f.get<TVsButton>(QStringLiteral("bggrupos"));
    ASSERT_NE(groups, nullptr);
    groups->SetDown(true);  // the button flips itself before its click event
    emit groups->OnClick(groups);
    EXPECT_EQ(f.panels.muestropanel, 2) << "browser " << f.get<QWidget>(QStringLiteral("todo"))->height() << " high at "
                                        << screenResolution() << " dpi";
    EXPECT_TRUE(f.panels.vpl) << "Groups took the place of Playlists";
    EXPECT_TRUE(f.panels.vgr);
    for (const char* host : {"playlist", "grupos"}) EXPECT_GT(f.get<QWidget>(QLatin1String(host))->height(), 0) << host;
}
