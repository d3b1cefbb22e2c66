// Test rig for song loading: an engine rendering offline with its four decks (deck A and B
// count their Load calls), fake views for both decks and the mixer, the three panels with fake
// grids, the hidden grid and the loader, all on the test's UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "engine/audiobase.h"
#include "engine/cargaasio.h"
#include "engine/deckbuilder.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/mixercontrols.h"
#include "mainwindow/logic/songloader.h"
#include "tests/engine/deck/deckfakes.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/fakeviews.h"
#include "tests/support/fakemainservices.h"
#include "tests/support/waituntil.h"

namespace loadrig {

using ::waitUntil;

inline QCoreApplication& app()
{
    static int argc = 1;
    static char arg0[] = "mainlogic_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                               : new QCoreApplication(argc, argv);
    return *static_cast<QCoreApplication*>(a);
}

// A deck player that counts its Load calls.
class CountingDeck : public cargaasio {
public:
    using cargaasio::cargaasio;
    bool Load(const QString& path) override
    {
        ++loads;
        if (onLoad) onLoad();
        return cargaasio::Load(path);
    }
    std::atomic<int> loads{0};
    std::function<void()> onLoad;  // runs on the loading thread
};

// A speed slider written from the loading thread.
struct SafeSpeedSlider : SpeedSlider {
    void setRange(int, int) override {}
    void setPosition(int p) override { pos = p; }
    int position() const override { return pos; }
    std::atomic<int> pos{0};
};

// The loader's host: records the steps the window would take. As the mixer's host it has no
// MIDI controller in display layout mode 0.
struct Rig : SongLoader::Host, MixerControls::Host {
    Rig()
    {
        engine->offlinerender = true;
        PSoundConfig& c = *engine->soundcfg;
        c.devicework = 3;
        c.usekeylock = false;
        deckrig::freshPitchRange(c);
        const DeckParts parts{c, library, worker, worker, true};
        for (int n = 1; n <= 4; ++n) {
            DeckShown shown{deckbox};
            shown.speed = &sliders[n - 1];
            decks.push_back(deckbuilder::build<CountingDeck>(n, parts, shown));
        }
        deckbuilder::attach(*engine, decks[0].get(), decks[1].get(), decks[2].get(), decks[3].get());
        engine->initds();

        mixer.crossfader = &crossfader;
        loader = std::make_unique<SongLoader>(deckA, deckB, mixer, source, services, *this);
        loader->ep3 = &playlists;
        loader->ep = &groups;
        loader->ep2 = &explorer;
        loader->sgdrag = &sgdrag;
        loader->isCdrom = [this](const QString& p) { return p.startsWith(cdrom); };
    }
    ~Rig() override
    {
        loader->shutdown();
        loader.reset();
        engine->desinit();
        engine.reset();
        decks.clear();
    }

    void trackfrequencyChange(int deck) override { steps << QStringLiteral("pitch%1").arg(deck); }
    void lucescues(int deck) override { steps << QStringLiteral("cues%1").arg(deck); }
    void lucesloop(int deck) override { steps << QStringLiteral("loops%1").arg(deck); }
    void updatemidilights() override { steps << QStringLiteral("lights"); }
    void scroll(int deck, const QString& text) override { scrolls.push_back({deck, text}); }
    void loadFinished(int deck, bool ok) override
    {
        finished.push_back({deck, ok});
        if (afterLoad) afterLoad(deck, ok);
    }
    bool midiDisplayModeZero() override { return false; }

    QString tone(const QString& name, double seconds = 3, double hz = 500)
    {
        const QString path = dir.filePath(name);
        deckrig::tone(path, 44100, seconds, hz, 0.4);
        return path;
    }

    // row r of grid g holds the file with the given artist, title and BPM
    static void put(FakeSongGrid& g, int r, const QString& path, const QString& artist = QStringLiteral("Artist"),
                    const QString& title = QStringLiteral("Title"), const QString& bpm = QStringLiteral("120.000"))
    {
        g.setRow(r, {{gridcol::path, path}, {gridcol::artist, artist}, {gridcol::title, title}, {gridcol::bpm, bpm},
                     {gridcol::order, QStringLiteral("0007")}, {gridcol::time, QStringLiteral("0:00:03:00")}});
        g.setCurrentRow(r);
    }

    CountingDeck& deck(int n) { return *decks[size_t(n - 1)]; }
    FakeDeckViews& views(int n) { return n == 1 ? viewsA : viewsB; }
    size_t finishedCount() const { return finished.size(); }
    // presses LOAD of deck n on the row and waits until the load ends
    bool load(int n)
    {
        const size_t before = finished.size();
        loader->btnloadMouseDown(n);
        return waitUntil([&] { return finished.size() > before; });
    }

    QCoreApplication& application = app();  // before anything that makes a QObject
    QTemporaryDir dir;
    QString cdrom = QStringLiteral("/media/cdrom/");
    FakeMainServices services;
    FakeMessageBox enginebox, deckbox;
    SafeSpeedSlider sliders[4];
    FakeLibrary library;
    FakePeaksWorker worker;
    std::unique_ptr<audiobase> engine =
        std::make_unique<audiobase>(services, library, enginebox, [](const QString&) {});
    std::vector<std::unique_ptr<CountingDeck>> decks;
    ControllerValues values;
    DispatcherState state;  // the deck flags both decks share
    DeckControls deckA{1, state, *engine, values}, deckB{2, state, *engine, values};
    FakeDeckViews viewsA{deckA}, viewsB{deckB};
    MixerControls mixer{*this, *engine, values};
    FakePosition crossfader{-1, 127, 63};
    LoadSource source;
    FakePanel playlists{QStringLiteral("sg")}, groups{QStringLiteral("sggroups")}, explorer{QStringLiteral("sgexplorer")};
    FakeSongGrid sgdrag{QStringLiteral("sgdrag")};
    std::unique_ptr<SongLoader> loader;
    std::vector<std::pair<int, bool>> finished;
    std::function<void(int deck, bool ok)> afterLoad;  // a test's own step after each load's end
    QStringList steps;
    std::vector<std::pair<int, QString>> scrolls;  // the controller display texts given
};

}  // namespace loadrig
