// Effects and sampler controls: per deck the dry and wet dials, the echo, flanger and auto-wah
// switches and the beat fractions (EffectControls); the two samplers on deck players 3 and 4
// (SamplerControls); the centre selectors (CentreSelectors).
#include <QLabel>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/tform1.h"

namespace {

// A deck's effect setters: the player the deck holds now (none before the engine exists).
class DeckEffectTarget : public EffectTarget {
public:
    // The target keeps a reference to the deck, so the deck must outlive it; the deck's player is
    // looked up again on every call.
    explicit DeckEffectTarget(DeckControls& d) : d_(d) {}
    // Returns 0.0 when the deck holds no player or the player has nothing loaded, so callers never
    // read a tempo from an empty deck.
    double bpm() const override
    {
        carga* p = d_.player();
        return p && p->loaded ? p->fbpm.load() : 0.0;
    }
    // Each setter passes its values straight to the deck's current player; with no player the call
    // is dropped and nothing here keeps it to apply later.
    void UpdateWah(float mix, float input, bool on) override
    {
        if (carga* p = d_.player()) p->UpdateWah(mix, input, on);
    }
    void UpdateFlange(float level, float speed, bool on) override
    {
        if (carga* p = d_.player()) p->UpdateFlange(level, speed, on);
    }
    void UpdateEcho(float mix, float level, float delay, bool on) override
    {
        if (carga* p = d_.player()) p->UpdateEcho(mix, level, delay, on);
    }

private:
    // Held by reference, not owned; the player behind it can change between calls.
    DeckControls& d_;
};

// A sampler's deck player (3 or 4).
class DeckSampler : public SamplerPlayer {
public:
    // n is the player number handed to adj->deck() on every call (3 or 4 for the samplers), so no
    // player pointer is cached here.
    DeckSampler(Tform1& w, int n) : w_(w), n_(n) {}
    bool playing() const override
    {
        carga* p = player();
        // Reads as playing only while the player's basseqfx status equals sPlay; a missing player
        // reads as stopped.
        return p && p->basseqfx->Fstatus == sPlay;
    }
    void stop() override
    {
        if (carga* p = player()) p->Stop();
    }
    QString fileName() const override
    {
        carga* p = player();
        // An empty QString when there is no player.
        return p ? p->filename.get() : QString();
    }
    void load(const QString& file) override
    {
        // The name is stored on the player before the file is loaded; with no player neither step
        // happens.
        if (carga* p = player()) {
            p->filename.set(file);
            p->Load(file);
        }
    }
    void setVolume(int v) override
    {
        if (carga* p = player()) p->SetVolume(v);
    }
    void play() override
    {
        if (carga* p = player()) p->Play();
    }

private:
    // Null until the window's adj exists, which is what makes every method above a no-op before
    // the engine starts.
    carga* player() const { return w_.adj ? w_.adj->deck(n_) : nullptr; }
    Tform1& w_;
    int n_;
};

}  // namespace

// The caller owns the returned target; it reads the deck's player lazily, so it can be made before
// the engine exists.
std::unique_ptr<EffectTarget> Tform1::deckEffectTarget(DeckControls& deck)
{
    return std::make_unique<DeckEffectTarget>(deck);
}

// The caller owns the returned sampler; player is the deck player number it will resolve through
// adj.
std::unique_ptr<SamplerPlayer> Tform1::deckSampler(Tform1& w, int player)
{
    return std::make_unique<DeckSampler>(w, player);
}

void Tform1::wireEffects()
{
    // Side 0 is the left sampler (buttons "vl…", volume "samplevolume"), side 1 the right one
    // ("vr…", "samplevolume2").
    for (int s = 0; s < 2; ++s) {
        SamplerControls::Side& side = samplers.side[size_t(s)];
        const QString pad = s == 0 ? QStringLiteral("vl") : QStringLiteral("vr");
        // Pads 1 to 6 fill pads[0..5], e.g. "vr3" lands in pads[2] of side 1.
        for (int i = 0; i < 6; ++i) side.pads[size_t(i)] = buttonView(pad + QString::number(i + 1));
        // The seventh button of each side is its stop button, e.g. "vl7".
        side.stop = buttonView(pad + QStringLiteral("7"));
        side.volume = positionView(s == 0 ? QStringLiteral("samplevolume") : QStringLiteral("samplevolume2"));
    }

    selectors.bmix = buttonView(QStringLiteral("bmix"));
    selectors.bfx = buttonView(QStringLiteral("bfx"));
    selectors.bax = buttonView(QStringLiteral("bax"));
    selectors.bsampler = buttonView(QStringLiteral("bsampler"));
    selectors.effects = controlView(QStringLiteral("effects"));
    selectors.pautomix = controlView(QStringLiteral("pautomix"));
    selectors.sampler = controlView(QStringLiteral("sampler"));
    selectors.bifx = controlView(QStringLiteral("bifx"));
    selectors.biautomix = controlView(QStringLiteral("biautomix"));
    selectors.bisampler = controlView(QStringLiteral("bisampler"));
    selectors.pancentral = controlView(QStringLiteral("pancentral"));
    // a moved section is shown exactly while the window holds any of it (a parked one lies in
    // the side strip, outside a 1024-pixel window)
    selectors.raise = [this](ControlView* v) {
        // Only the one of the three sections whose view is v is brought to the front; a v matching
        // none raises nothing.
        for (const char* n : {"effects", "pautomix", "sampler"})
            if (controlView(QLatin1String(n)) == v)
                if (QWidget* w = get<QWidget>(QLatin1String(n))) w->raise();
        // The side strip is refitted after every raise, matched or not.
        form_->fitSideStrip();
    };
    selectors.lower = [this](ControlView* v) {
        QWidget* todo = get<QWidget>(QStringLiteral("todo"));
        for (const char* n : {"effects", "pautomix", "sampler"})
            if (controlView(QLatin1String(n)) == v)
                if (QWidget* w = get<QWidget>(QLatin1String(n)); w && todo && w->parentWidget() == todo->parentWidget())
                    w->stackUnder(todo);
        form_->fitSideStrip();
    };
    // Brings the clock panel above whatever a selector raised.
    selectors.raiseClock = [this] {
        if (QWidget* w = get<QWidget>(QStringLiteral("PANELRELOJ"))) w->raise();
    };
    // Shows the Playlists panel alone: the flags and the three panel buttons' pressed states are
    // set to match before alineopanels lays the panels out again.
    selectors.playlistsAlone = [this] {
        panels.vex = false;
        panels.vgr = false;
        panels.vpl = true;
        if (panels.bpexplorer) panels.bpexplorer->setDown(false);
        if (panels.bggrupos) panels.bggrupos->setDown(false);
        if (panels.bpplaylist) panels.bpplaylist->setDown(true);
        alineopanels();
    };

    // the effect switches, beat fractions and pads are wired with the controllers' table
    onMouseDown(QStringLiteral("bmix"), &Tform1::bmixMouseDown);
    onMouseDown(QStringLiteral("bfx"), &Tform1::bfxMouseDown);
    onMouseDown(QStringLiteral("bax"), &Tform1::baxMouseDown);
    onMouseDown(QStringLiteral("bsampler"), &Tform1::bsamplerMouseDown);
}

// Deck 2 selects effectsB; any other value, 1 included, selects effectsA.
EffectControls& Tform1::deckEffects(int deck) { return deck == 2 ? effectsB : effectsA; }

// The side argument is unused; with withSamples the window's sp entries are copied into
// samplers.sp first, so samplers.sp must hold at least sp.size() entries.
SamplerControls& Tform1::samplerSide(int, bool withSamples)
{
    if (withSamples)
        for (size_t i = 0; i < sp.size(); ++i) samplers.sp[i] = sp[i];
    return samplers;
}

// clang-format off
void Tform1::dry1Change(QObject*) { deckEffects(1).dryChange(); }
void Tform1::dry2Change(QObject*) { deckEffects(2).dryChange(); }
void Tform1::updateecho() { deckEffects(1).updateecho(); }
void Tform1::updateecho2() { deckEffects(2).updateecho(); }
// senderButton(Sender) gives the effect switch that was pressed, so one handler per deck serves
// all its switches.
void Tform1::echoMouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { deckEffects(1).effectMouseDown(senderButton(Sender)); }
void Tform1::echo2MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { deckEffects(2).effectMouseDown(senderButton(Sender)); }
// Releasing an effect switch hands the keyboard focus back through devuelvofoco.
void Tform1::echoMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { devuelvofoco(); }
// The beat-fraction buttons likewise pass the pressed button to the deck's EffectControls.
void Tform1::t1MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { deckEffects(1).beatMouseDown(senderButton(Sender)); }
void Tform1::t12MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { deckEffects(2).beatMouseDown(senderButton(Sender)); }
// clang-format on

void Tform1::playsample(int player, int number)
{
    // The sample list is copied in before playing so samplers plays the window's current entries;
    // player 4 maps to side 1 and any other number, 3 included, to side 0.
    for (size_t i = 0; i < sp.size(); ++i) samplers.sp[i] = sp[i];
    samplers.playsample(player == 4 ? 1 : 0, number);
}

// clang-format off
void Tform1::vl1MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { samplerSide(0, true).padMouseDown(0, senderButton(Sender)); }
// The pressed pad comes from senderButton; the side index tells which sampler plays it.
void Tform1::vr1MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { samplerSide(1, true).padMouseDown(1, senderButton(Sender)); }
void Tform1::vl7MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { samplers.stopMouseDown(0); }
void Tform1::vr7MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { samplers.stopMouseDown(1); }
void Tform1::vl1MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { devuelvofoco(); }
void Tform1::vr1MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { devuelvofoco(); }
// Volume changes skip the sample copy, as they only set the sampler player's level.
void Tform1::samplevolumeChange(QObject*) { samplerSide(0, false).volumeChange(0); }
void Tform1::samplevolume2Change(QObject*) { samplerSide(1, false).volumeChange(1); }
// clang-format on

void Tform1::bmixMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { selectors.bmixMouseDown(); }
void Tform1::bfxMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { selectors.bfxMouseDown(); }
void Tform1::baxMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { selectors.baxMouseDown(); }
void Tform1::bsamplerMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    selectors.bsamplerMouseDown();
}
