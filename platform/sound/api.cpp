// The free functions of sound.h over the graph objects (graph.h says who may touch what).
//
// A call on a control thread holds the graph lock. It reads and changes the control view
// (handles, links, lists) in place, and reaches the render state of a free object in place
// too; that of a rendered object by a command, keeping what it asked for until the command is
// applied, so that its own reads see it. A call on an audio thread reaches rendered objects
// in place; it takes the lock for anything else, and fails with Error::Busy when a control
// thread holds it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <kissfft/kiss_fftr.h>

#include "platform/sound/decoder.h"
#include "platform/sound/errorstate.h"
#include "platform/sound/graph.h"
#include "platform/sound/mixer.h"
#include "platform/sound/nosoundclock.h"
#include "platform/sound/pushstream.h"
#include "platform/sound/realtime.h"
#include "platform/sound/reversestream.h"
#include "platform/sound/sound.h"
#include "platform/sound/stream.h"
#include "platform/sound/tempostream.h"

namespace sound {

namespace {

Graph& graph() { return Graph::instance(); }

constexpr unsigned kMailKilled = 1;    // taken out of the render by an audio thread
constexpr unsigned kMailDetached = 2;  // a stream left its mixer on an audio thread
constexpr unsigned kMailDispose = 4;   // done with in the render while its mail waits: the control threads destroy it

bool isStreamKind(Kind k)
{
    return k == Kind::Decoder || k == Kind::Reverse || k == Kind::Tempo || k == Kind::Mixer || k == Kind::Push;
}

bool rendered(const Object* o) { return o->rendered.load(std::memory_order_seq_cst); }

// This thread may touch o's render state now: the render domain's own, or a free object of
// the control threads'.
bool inPlace(const Object* o) { return Graph::inRender() || !rendered(o); }

bool ok() { setError(Error::Ok); return true; }

// ---- lookups

// The object behind h for this call: any listed one on a control thread; on an audio thread
// a rendered one, or any once the call holds the lock (else Error::Busy).
Object* lookup(Entry& e, Handle h)
{
    Object* o = graph().find(h);
    if (!o) { setError(Error::Handle); return nullptr; }
    if (!e.audio()) return o;
    if (!rendered(o) && !e.control()) { setError(Error::Busy); return nullptr; }
    if (o->dead) { setError(Error::Handle); return nullptr; }
    return o;
}

Stream* findStream(Entry& e, Handle h)
{
    Object* o = lookup(e, h);
    if (!o) return nullptr;
    if (!isStreamKind(o->kind)) { setError(Error::WrongKind); return nullptr; }
    return static_cast<Stream*>(o);
}

template <class T>
T* findAs(Entry& e, Handle h, Kind k)
{
    Object* o = lookup(e, h);
    if (!o) return nullptr;
    if (o->kind != k) { setError(Error::WrongKind); return nullptr; }
    return static_cast<T*>(o);
}

Attachment* findAttachment(Entry& e, Handle h, Kind k)
{
    Object* o = lookup(e, h);
    if (!o) return nullptr;
    if (o->kind != k && !(k == Kind::Fx && o->kind == Kind::Dsp)) { setError(Error::WrongKind); return nullptr; }
    return static_cast<Attachment*>(o);
}

// A call that changes the control view: on an audio thread only with the lock.
bool mayChange(Entry& e)
{
    if (e.control()) return true;
    setError(Error::Busy);
    return false;
}

// ---- the control view's trees

Stream* topOf(Stream* s)
{
    for (;;) {
        Stream* up = s->cMixer ? s->cMixer : s->cOwner;
        if (!up) return s;
        s = up;
    }
}

// Calls f on every object of the tree below s (s, its attachments, its sources).
template <class F>
void visit(Stream* s, F& f)
{
    f(s);
    for (SyncEntry* e : s->cSyncs) f(e);
    for (ProcessorEntry* e : s->cProcessors) f(e);
    if (s->kind == Kind::Mixer)
        for (Mixer::Slot* slot : static_cast<Mixer*>(s)->cSlots) visit(slot->cs, f);
    if (s->cSource) visit(s->cSource, f);
}

template <class F>
void forTree(Stream* s, F f)
{
    visit(topOf(s), f);
}

std::vector<Object*> treeOf(Stream* s)
{
    std::vector<Object*> nodes;
    forTree(s, [&](Object* o) { nodes.push_back(o); });
    return nodes;
}

// trees that reach no output any more and may go back to the control threads
std::vector<Handle>& loose()
{
    static auto* v = new std::vector<Handle>;
    return *v;
}

// The tree of s after a change of the control view: rendered, every node of it, as soon as
// it reaches an output; else, when it was rendered, given back once its commands are applied.
void settle(Stream* s)
{
    if (!s) return;
    bool routed = false, any = false;
    forTree(s, [&](Object* o) {
        if (isStreamKind(o->kind) && static_cast<Stream*>(o)->cRoutes > 0) routed = true;
        if (rendered(o)) any = true;
    });
    if (routed) {
        forTree(s, [](Object* o) {
            if (!rendered(o)) o->rendered.store(true, std::memory_order_seq_cst);
        });
    } else if (any) {
        loose().push_back(topOf(s)->handle);
    }
}

// Marks the trees of these streams and these objects as touched by the batch being gathered.
void touch(std::initializer_list<Object*> objects)
{
    const std::uint64_t seq = graph().batchSeq();
    for (Object* o : objects) {
        if (!o) continue;
        o->lastSeq = seq;
        if (isStreamKind(o->kind))
            forTree(static_cast<Stream*>(o), [seq](Object* n) { n->lastSeq = seq; });
    }
}

// Runs f on the render state now where this thread may, else hands it over as a command.
// The objects are those whose render state f touches.
template <class F>
void change(std::initializer_list<Object*> objects, F&& f)
{
    bool now = true;
    for (Object* o : objects)
        if (o && !inPlace(o)) now = false;
    if (now) {
        f();
        return;
    }
    touch(objects);
    graph().post(new FnCommand<std::decay_t<F>>(std::forward<F>(f)));
}

bool asked(std::uint64_t seq) { return seq != 0 && !graph().applied(seq); }

// ---- the render side of taking things out

enum class Dispose { Mail, Retire, Later };  // an audio thread alone; the render domain; a control thread

// An object whose mail is still on its way is destroyed by the control threads once they have
// read it; true when o was one.
bool leaveToMail(Object* o)
{
    unsigned f = o->mailFlags.load(std::memory_order_acquire);
    while (f != 0)
        if (o->mailFlags.compare_exchange_weak(f, f | kMailDispose, std::memory_order_acq_rel)) return true;
    return false;
}

void dispose(Object* o, Dispose how)
{
    switch (how) {
    case Dispose::Mail: graph().mail(o, kMailKilled); break;
    case Dispose::Retire:
        if (!leaveToMail(o)) graph().retire(o);
        break;
    case Dispose::Later: graph().destroyLater(o); break;
    }
}

Dispose disposeHere(const Object* o)
{
    if (!Graph::inRender() || !rendered(o)) return Dispose::Later;
    return GraphMutex::holdsHere() > 0 ? Dispose::Retire : Dispose::Mail;
}

void killAttachment(Attachment* a, Dispose how)
{
    if (a->dead) return;
    a->stream->dropAttachment(a);  // dead; out of the lists unless they are being walked
    dispose(a, how);
}

// Takes s out of the render: out of its mixer, its sources out of it, its syncs and
// processors, its source (freed with it under FreeSource).
void killStream(Stream* s, Dispose how)
{
    if (s->dead) return;
    if (s->mixer)
        s->mixer->removeSource(s);
    if (s->kind == Kind::Mixer)
        static_cast<Mixer*>(s)->removeAllSources();  // no list made: this may run on an audio thread
    for (SyncEntry* e : s->syncs)
        if (!e->dead) { e->dead = true; dispose(e, how); }
    for (ProcessorEntry* e : s->processors)
        if (!e->dead) { e->dead = true; dispose(e, how); }
    if (s->iterating == 0) {
        s->syncs.clear();
        s->processors.clear();
    }
    if (s->owner) {
        s->owner->source = nullptr;
        s->owner = nullptr;
    }
    Stream* src = s->source;
    const bool freeSource = s->flags & FreeSource;
    if (src) {
        src->owner = nullptr;
        s->source = nullptr;
    }
    s->dead = true;
    dispose(s, how);  // s stays allocated until the hold or the render section is over
    if (src && freeSource)
        killStream(src, how);
}

// ---- the control side of taking things out

void unlistAttachment(Attachment* a)
{
    if (graph().find(a->handle) == a) graph().unlist(a);
    Stream* s = a->stream;
    s->cSyncs.erase(std::remove(s->cSyncs.begin(), s->cSyncs.end(), a), s->cSyncs.end());
    s->cProcessors.erase(std::remove(s->cProcessors.begin(), s->cProcessors.end(), a), s->cProcessors.end());
}

void leaveMixerView(Stream* s)
{
    Mixer* m = s->cMixer;
    if (!m) return;
    auto gone = [s](Mixer::Slot* e) {
        if (e->cs != s) return false;
        Mixer::dropSlot(e);
        return true;
    };
    m->cSlots.erase(std::remove_if(m->cSlots.begin(), m->cSlots.end(), gone), m->cSlots.end());
    s->cMixer = nullptr;
    settle(m);
}

// Takes s out of the handle table and the control view: out of its mixer, its sources out of
// it (they settle), its syncs and processors out of the table (added to `attachments`), its
// owner's and its source's links. Returns its source.
Stream* dropStreamView(Stream* s, std::vector<Object*>& attachments)
{
    if (graph().find(s->handle) == s) graph().unlist(s);
    leaveMixerView(s);
    if (s->kind == Kind::Mixer) {
        auto* m = static_cast<Mixer*>(s);
        for (Mixer::Slot* slot : m->cSlots) {
            slot->cs->cMixer = nullptr;
            settle(slot->cs);
            Mixer::dropSlot(slot);
        }
        m->cSlots.clear();
    }
    for (SyncEntry* e : s->cSyncs) { graph().unlist(e); attachments.push_back(e); }
    for (ProcessorEntry* e : s->cProcessors) { graph().unlist(e); attachments.push_back(e); }
    s->cSyncs.clear();
    s->cProcessors.clear();
    if (s->cOwner) {
        s->cOwner->cSource = nullptr;
        s->cOwner = nullptr;
    }
    Stream* src = s->cSource;
    if (src) {
        src->cOwner = nullptr;
        s->cSource = nullptr;
    }
    return src;
}

// Takes s (with its attachments and, under FreeSource, its source) out of the control view and
// the handle table; the trees it leaves behind settle. `gone` gets what leaves the table.
void unlistStream(Stream* s, std::vector<Object*>& gone)
{
    gone.push_back(s);
    NoSoundClock::instance().stop(s->handle);
    Stream* src = dropStreamView(s, gone);
    if (!src) return;
    if (s->flags & FreeSource) unlistStream(src, gone);
    else settle(src);
}

void freeStreamHere(Stream* s)
{
    const bool now = inPlace(s);
    if (!now) touch({s});  // the whole tree: the kill takes s out of its mixer and its sources out of s
    std::vector<Object*> gone;
    unlistStream(s, gone);
    if (now) {
        killStream(s, disposeHere(s));
        return;
    }
    for (Object* o : gone) o->lastSeq = graph().batchSeq();
    graph().post(new FnCommand([s] { killStream(s, Dispose::Retire); }));
}

// ---- mail from audio threads and trees given back (the start of each control hold)

// what the audio threads took out, destroyed once the commands on them are applied
std::vector<Object*>& mailedOut()
{
    static auto* v = new std::vector<Object*>;
    return *v;
}

void takeMail()
{
    std::vector<Object*> killed;
    for (Object* o = graph().takeMail(); o;) {
        Object* next = o->mailNext;
        const unsigned f = o->mailFlags.exchange(0, std::memory_order_acq_rel);
        if (f & kMailDispose) {
            // taken out by a command of ours meanwhile: out of the table already
            if (graph().find(o->handle) == o) graph().unlist(o);
            mailedOut().push_back(o);
        } else if (f & kMailKilled) {
            killed.push_back(o);
        } else if (f & kMailDetached) {
            auto* s = static_cast<Stream*>(o);
            if (graph().find(s->handle) == s) {
                Mixer* m = s->cMixer;
                leaveMixerView(s);
                settle(s);
                settle(m);
            }
        }
        o = next;
    }
    // attachments before streams: their streams' lists are still there
    std::stable_partition(killed.begin(), killed.end(), [](Object* o) { return !isStreamKind(o->kind); });
    for (Object* o : killed) {
        if (isStreamKind(o->kind)) {
            auto* s = static_cast<Stream*>(o);
            if (graph().find(s->handle) == s) {
                NoSoundClock::instance().stop(s->handle);
                // what is left of its attachments the render never had (added by a command that
                // found the stream dead); its source, freed with it, has mail of its own
                std::vector<Object*> left;
                if (Stream* src = dropStreamView(s, left)) settle(src);
                for (Object* a : left) {
                    a->lastSeq = std::max(a->lastSeq, s->lastSeq);
                    mailedOut().push_back(a);
                }
            }
        } else {
            unlistAttachment(static_cast<Attachment*>(o));
        }
        mailedOut().push_back(o);
    }
}

void upkeep()
{
    const std::uint64_t quiet = graph().renderSeq();
    takeMail();
    auto& out = mailedOut();
    if (!out.empty()) {
        const std::uint64_t done = graph().appliedSeq();
        auto ready = std::stable_partition(out.begin(), out.end(), [done](Object* o) { return o->lastSeq > done; });
        for (auto it = ready; it != out.end(); ++it) graph().destroyLater(*it);
        out.erase(ready, out.end());
    }
    auto& trees = loose();
    if (trees.empty()) return;
    const std::uint64_t done = graph().appliedSeq();
    std::vector<Handle> keep;
    for (Handle h : trees) {
        auto* s = dynamic_cast<Stream*>(graph().find(h));
        if (!s || std::find(keep.begin(), keep.end(), topOf(s)->handle) != keep.end()) continue;
        std::vector<Object*> nodes = treeOf(s);
        bool routed = false, pending = false, any = false;
        for (Object* o : nodes) {
            if (isStreamKind(o->kind) && static_cast<Stream*>(o)->cRoutes > 0) routed = true;
            if (o->lastSeq > done) pending = true;
            if (rendered(o)) any = true;
        }
        if (routed || !any) continue;
        if (pending || !graph().release(nodes, quiet)) keep.push_back(topOf(s)->handle);
    }
    trees.swap(keep);
}

// ---- scratch blocks, one set per domain, one block per nesting level (callbacks may render)

float* scratch(int depth)
{
    static std::vector<float> control[16];
    static std::vector<float>* render = [] {
        auto* r = new std::vector<float>[16];
        for (int d = 0; d < 16; ++d) r[d].assign(std::size_t(Stream::kMaxBlock) * 2, 0.0f);
        return r;
    }();
    depth = std::clamp(depth, 0, 15);
    std::vector<float>* blocks = GraphMutex::holdsHere() > 0 ? control : render;
    if (blocks[depth].empty())
        blocks[depth].assign(std::size_t(Stream::kMaxBlock) * 2, 0.0f);
    return blocks[depth].data();
}

// Allocates the first scratch blocks before any output thread needs them (control).
void prepareScratch()
{
    for (int d = 0; d < 4; ++d)
        scratch(d);
}

float toFloat(std::int16_t v) { return float(v) * (1.0f / 32768.0f); }

std::int16_t toShort(float v)
{
    float x = std::nearbyint(v * 32768.0f);
    if (x > 32767.0f) return 32767;
    if (x < -32768.0f) return -32768;
    return std::int16_t(x);
}

// The length through the stream's sources, as this thread sees them.
std::int64_t lengthOf(Stream* s)
{
    const bool view = GraphMutex::holdsHere() > 0;
    while (s && (s->kind == Kind::Reverse || s->kind == Kind::Tempo))
        s = view ? s->cSource : s->source;
    return s ? s->lengthFrames() : -1;
}

Stream* sourceOf(Stream* s) { return GraphMutex::holdsHere() > 0 ? s->cSource : s->source; }

}  // namespace

bool startOnDevice(Stream* s);
void stopOnDevice(Stream* s);

// Renders frames of s into out (stereo float, or mono when the stream is mono), with the
// stream's own volume and pan when it is played.
int renderInto(Stream* s, float* out, int frames, bool applyVolume)
{
    RenderScope rs;
    int got = s->read(out, frames);
    if (got < frames)
        std::memset(out + 2 * got, 0, sizeof(float) * 2 * std::size_t(frames - got));
    if (applyVolume && !s->volume.sliding() && !s->pan.sliding()) {
        const float v = s->volume.value, p = s->pan.value;
        const float gl = v * (p > 0 ? 1 - p : 1), gr = v * (p < 0 ? 1 + p : 1);
        if (gl != 1.0f || gr != 1.0f)
            for (int k = 0; k < frames; ++k) {
                out[2 * k] *= gl;
                out[2 * k + 1] *= gr;
            }
    } else if (applyVolume) {
        for (int k = 0; k < frames; ++k) {
            float v = s->volume.sliding() ? s->volume.advance(1) : s->volume.value;
            float p = s->pan.sliding() ? s->pan.advance(1) : s->pan.value;
            out[2 * k] *= v * (p > 0 ? 1 - p : 1);
            out[2 * k + 1] *= v * (p < 0 ? 1 + p : 1);
        }
    }
    return got;
}

void rootAdded(Stream* s)
{
    ++s->cRoutes;
    settle(s);
}

void rootDropped(Handle stream)
{
    auto* s = dynamic_cast<Stream*>(graph().find(stream));
    if (!s || s->cRoutes == 0) return;
    --s->cRoutes;
    settle(s);
}

void setPlayState(Stream* s, State st)
{
    if (!inPlace(s)) s->askedState = {graph().batchSeq(), st};
    change({s}, [s, st] { s->playState.store(st, std::memory_order_relaxed); });
}

void controlUpkeep() { upkeep(); }

void endAttachment(Attachment* a)
{
    const Dispose how = disposeHere(a);
    if (how != Dispose::Mail) unlistAttachment(a);
    killAttachment(a, how);
}

Kind kindOf(Handle h)
{
    Entry e;
    Object* o = lookup(e, h);
    return o ? o->kind : Kind::None;
}

bool freeStream(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    if (e.audio() && !e.control()) {
        killStream(s, Dispose::Mail);  // the control threads take it out of their view
        return ok();
    }
    freeStreamHere(s);
    return ok();
}

void freeAll()
{
    std::uint64_t seq = 0;
    {
        Entry e;
        if (!mayChange(e)) return;
        NoSoundClock::instance().stopAll();
        for (Object* o : graph().all())
            if (graph().find(o->handle) == o && isStreamKind(o->kind))  // streams first: their attachments and sources go along
                freeStreamHere(static_cast<Stream*>(o));
        for (Object* o : graph().all())
            if (!isStreamKind(o->kind)) graph().removeFree(o);
        seq = graph().gathering() ? graph().batchSeq() : 0;
    }
    // no callback of what was freed runs once this returns (a render that took the batch has ended)
    if (seq && !renderingInRealTime) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!graph().applied(seq) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    setError(Error::Ok);
}

// ---- decoders

static Handle registerStream(Stream* d, Error err)
{
    if (!d) { setError(err); return 0; }
    Entry e;
    if (!mayChange(e)) { delete d; return 0; }
    prepareScratch();
    Handle h = graph().add(d);
    if (!h) { setError(Error::Memory); return 0; }
    setError(Error::Ok);
    return h;
}

Handle openFile(const std::string& path, unsigned flags)
{
    OpenOptions o;
    o.flags = flags;
    return openFile(path, o);
}

Handle openFile(const std::string& path, const OpenOptions& options)
{
    if (path.empty()) { setError(Error::FileOpen); return 0; }
    Error err = Error::Ok;
    Decoder* d = Decoder::open(path, nullptr, 0, options, err);
    return registerStream(d, err);
}

Handle openMemory(const void* data, std::size_t size, const OpenOptions& options)
{
    if (!data || size == 0) { setError(Error::Format); return 0; }
    Error err = Error::Ok;
    Decoder* d = Decoder::open({}, data, size, options, err);
    return registerStream(d, err);
}

bool getInfo(Handle h, StreamInfo& out)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    out = StreamInfo{};
    out.kind = s->kind;
    out.rate = s->rate;
    out.channels = s->outChannels();
    out.flags = s->flags;
    if (s->kind == Kind::Decoder) {
        auto* d = static_cast<Decoder*>(s);
        out.fileChannels = d->fileChannels;
        out.codec = d->codec;
    }
    return ok();
}

std::int64_t getLength(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return -1;
    std::int64_t f = lengthOf(s);
    if (f < 0) { setError(Error::Unsupported); return -1; }
    ok();
    return f * s->bytesPerFrame();
}

double bytesToSeconds(Handle h, std::int64_t bytes)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return -1;
    ok();
    return double(bytes / s->bytesPerFrame()) / double(s->rate);
}

std::int64_t secondsToBytes(Handle h, double seconds)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return -1;
    if (!(seconds >= 0)) { setError(Error::Param); return -1; }
    ok();
    return std::int64_t(std::floor(seconds * s->rate)) * s->bytesPerFrame();
}

// ---- reverse and tempo

static Stream* takeSource(Entry& e, Handle source, bool mayBeMixed = false)
{
    Stream* src = findStream(e, source);
    if (!src) return nullptr;
    if (!(src->flags & Decode)) { setError(Error::NotDecode); return nullptr; }
    if (src->cOwner || (src->cMixer && !mayBeMixed)) { setError(Error::Busy); return nullptr; }
    if (lengthOf(src) < 0) { setError(Error::Param); return nullptr; }
    return src;
}

// Streams and mixer slots are built before the graph lock is taken (their blocks are large
// enough to fault pages in); one that is not taken is destroyed on the way out.
static int rateOf(Handle source)
{
    Entry e;
    Stream* src = findStream(e, source);
    return src ? src->rate : 0;
}

Handle createReverse(Handle source, double, unsigned flags)
{
    const int rate = rateOf(source);
    if (!rate) return 0;
    auto r = std::make_unique<ReverseStream>(rate, flags);
    Entry e;
    if (!mayChange(e)) return 0;
    Stream* src = takeSource(e, source);
    if (!src) return 0;
    prepareScratch();
    ReverseStream* rs = r.get();
    Handle h = graph().add(r.release());
    if (!h) { setError(Error::Memory); return 0; }
    rs->cSource = src;
    src->cOwner = rs;
    settle(rs);
    change({rs, src}, [rs, src] {
        if (!rs->dead && !src->dead) rs->attach(src);
    });
    ok();
    return h;
}

Handle createTempo(Handle source, unsigned flags)
{
    const int rate = rateOf(source);
    if (!rate) return 0;
    auto t = std::make_unique<TempoStream>(rate, flags & ~TakePlace);
    Entry e;
    if (!mayChange(e)) return 0;
    Stream* src = takeSource(e, source, flags & TakePlace);
    if (!src) return 0;
    prepareScratch();
    TempoStream* ts = t.get();
    Handle h = graph().add(t.release());
    if (!h) { setError(Error::Memory); return 0; }
    Mixer* m = src->cMixer;
    ts->cSource = src;
    src->cOwner = ts;
    if (m) {
        for (Mixer::Slot* slot : m->cSlots)
            if (slot->cs == src) slot->cs = ts;
        ts->cMixer = m;
        src->cMixer = nullptr;
    }
    settle(ts);
    if (!inPlace(src)) {
        // what it will report once it takes over: where its source is heard now
        const std::uint64_t seq = graph().batchSeq();
        ts->askedPos = {seq, asked(src->askedPos.seq) ? src->askedPos.value : src->shownPos.load()};
        ts->shownPos.store(ts->askedPos.value, std::memory_order_relaxed);
    }
    change({ts, src, m}, [ts, src, m] {
        if (ts->dead || src->dead) return;
        ts->attach(src);
        if (m && !m->dead) m->replaceSource(src, ts);
    });
    ok();
    return h;
}

Handle tempoSource(Handle tempo)
{
    Entry e;
    auto* t = findAs<TempoStream>(e, tempo, Kind::Tempo);
    if (!t) return 0;
    Stream* src = sourceOf(t);
    if (!src) { setError(Error::Handle); return 0; }
    ok();
    return src->handle;
}

// ---- attributes

static Param* slidable(Stream* s, Attribute a)
{
    switch (a) {
    case Attribute::Freq: return &s->freq;
    case Attribute::Volume: return &s->volume;
    case Attribute::Pan: return &s->pan;
    default: return nullptr;
    }
}

bool setAttribute(Handle h, Attribute a, float v)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    if (!std::isfinite(v)) return fail(Error::Param, false);
    switch (a) {
    case Attribute::Freq:
        if (v < 1 || v > 100000) return fail(Error::Param, false);
        break;
    case Attribute::Volume: v = std::max(0.0f, v); break;
    case Attribute::Pan: v = std::clamp(v, -1.0f, 1.0f); break;
    case Attribute::Tempo:
        if (s->kind != Kind::Tempo) return fail(Error::WrongKind, false);
        v = std::clamp(v, -95.0f, 5000.0f);
        break;
    case Attribute::Direction:
        if (s->kind != Kind::Reverse) return fail(Error::WrongKind, false);
        v = v < 0 ? -1.0f : 1.0f;
        break;
    }
    if (!inPlace(s)) s->askedAttr[int(a)] = {graph().batchSeq(), v, false};
    change({s}, [s, a, v] {
        if (Param* p = slidable(s, a)) p->set(v);
        else if (a == Attribute::Tempo) static_cast<TempoStream*>(s)->setTempo(v);
        else static_cast<ReverseStream*>(s)->dir.store(int(v), std::memory_order_relaxed);
    });
    return ok();
}

bool getAttribute(Handle h, Attribute a, float& v)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    if ((a == Attribute::Tempo && s->kind != Kind::Tempo) || (a == Attribute::Direction && s->kind != Kind::Reverse))
        return fail(Error::WrongKind, false);
    const Stream::AskedAttr& q = s->askedAttr[int(a)];
    if (!inPlace(s) && asked(q.seq) && !q.slide) {
        v = q.value;
        return ok();
    }
    switch (a) {
    case Attribute::Freq: v = s->freq.shown.load(std::memory_order_relaxed); break;
    case Attribute::Volume: v = s->volume.shown.load(std::memory_order_relaxed); break;
    case Attribute::Pan: v = s->pan.shown.load(std::memory_order_relaxed); break;
    case Attribute::Tempo: v = static_cast<TempoStream*>(s)->tempo.load(std::memory_order_relaxed); break;
    case Attribute::Direction: v = float(static_cast<ReverseStream*>(s)->dir.load(std::memory_order_relaxed)); break;
    }
    return ok();
}

// Slides run in the time of whoever mixes the stream: its mixer's rate, or its own rate when played.
static int mixRate(Stream* s)
{
    Stream* m = GraphMutex::holdsHere() > 0 ? s->cMixer : s->mixer;
    return m ? m->rate : s->rate;
}

bool slideAttribute(Handle h, Attribute a, float v, int ms)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    if (!slidable(s, a)) return fail(Error::Param, false);
    if (!std::isfinite(v)) return fail(Error::Param, false);
    if (a == Attribute::Freq) v = std::clamp(v, 1.0f, 100000.0f);
    if (a == Attribute::Volume) v = std::max(0.0f, v);
    if (a == Attribute::Pan) v = std::clamp(v, -1.0f, 1.0f);
    const std::int64_t frames = std::int64_t(std::max(0, ms)) * mixRate(s) / 1000;
    if (!inPlace(s)) s->askedAttr[int(a)] = {graph().batchSeq(), v, frames > 0};
    change({s}, [s, a, v, frames] { slidable(s, a)->slide(v, frames); });
    return ok();
}

bool isSliding(Handle h, Attribute a)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    Param* p = slidable(s, a);
    if (!p) return fail(Error::Param, false);
    ok();
    const Stream::AskedAttr& q = s->askedAttr[int(a)];
    if (!inPlace(s) && asked(q.seq)) return q.slide;
    return p->shownSliding.load(std::memory_order_relaxed);
}

// ---- mixers

Handle createMixer(int rate, int channels, unsigned flags)
{
    if (rate < 1 || rate > 384000 || (channels != 1 && channels != 2)) { setError(Error::Param); return 0; }
    return registerStream(new Mixer(rate, channels, flags), Error::Ok);
}

// The list storage a render list may grow into, built here: larger than the list can be.
template <class T>
static std::vector<T> room(std::size_t count)
{
    std::vector<T> v;
    v.reserve(std::max<std::size_t>(16, 2 * count + 8));
    return v;
}

bool mixerAdd(Handle mixer, Handle source, unsigned flags)
{
    auto slot = std::make_unique<Mixer::Slot>();
    Entry e;
    if (!mayChange(e)) return false;
    auto* m = findAs<Mixer>(e, mixer, Kind::Mixer);
    if (!m) return false;
    Stream* s = findStream(e, source);
    if (!s) return false;
    if (!(s->flags & Decode)) return fail(Error::NotDecode, false);
    if (s->cMixer || s->cOwner) return fail(Error::AlreadyInMixer, false);
    for (Stream* up = m; up; up = up->cMixer)  // no cycles
        if (up == s) return fail(Error::Param, false);
    Mixer::Slot* sl = slot.release();
    sl->cs = s;
    m->cSlots.push_back(sl);
    s->cMixer = m;
    const bool wasFree = inPlace(s);
    settle(m);
    if (!inPlace(s)) {
        State st = wasFree ? s->playState.load() : (asked(s->askedState.seq) ? s->askedState.value : s->playState.load());
        if (flags & Paused) st = State::Paused;
        else if (st == State::Stopped) st = State::Playing;
        s->askedState = {graph().batchSeq(), st};
    }
    std::vector<Mixer::Slot*> larger = inPlace(m) ? std::vector<Mixer::Slot*>{} : room<Mixer::Slot*>(m->cSlots.size());
    change({m, s}, [m, sl, s, flags, larger = std::move(larger)]() mutable {
        if (m->dead || s->dead) {
            Mixer::dropSlot(sl);  // the render never takes it
            return;
        }
        m->add(sl, s, flags, larger);
    });
    return ok();
}

bool mixerRemove(Handle source)
{
    Entry e;
    Stream* s = findStream(e, source);
    if (!s) return false;
    if (e.audio() && !e.control()) {
        if (!s->mixer) return fail(Error::NotInMixer, false);
        s->mixer->removeSource(s);
        graph().mail(s, kMailDetached);
        return ok();
    }
    Mixer* m = s->cMixer;
    if (!m) return fail(Error::NotInMixer, false);
    leaveMixerView(s);
    settle(s);
    change({m, s}, [m, s] { m->removeSource(s); });
    return ok();
}

bool mixerReplace(Handle old, Handle with)
{
    Entry e;
    if (!mayChange(e)) return false;
    Stream* o = findStream(e, old);
    Stream* w = o ? findStream(e, with) : nullptr;
    if (!o || !w) return false;
    Mixer* m = o->cMixer;
    if (!m) return fail(Error::NotInMixer, false);
    if (!(w->flags & Decode)) return fail(Error::NotDecode, false);
    if (w->cMixer) return fail(Error::AlreadyInMixer, false);
    if (w->cOwner && w->cOwner != o) return fail(Error::Busy, false);
    for (Stream* up = m; up; up = up->cMixer)  // no cycles
        if (up == w) return fail(Error::Param, false);
    if (w->cOwner == o) {
        o->cSource = nullptr;
        w->cOwner = nullptr;
    }
    for (Mixer::Slot* slot : m->cSlots)
        if (slot->cs == o) slot->cs = w;
    w->cMixer = m;
    o->cMixer = nullptr;
    const bool wasFree = inPlace(w);
    settle(m);
    settle(o);
    if (!inPlace(w)) {
        State st = wasFree ? w->playState.load() : (asked(w->askedState.seq) ? w->askedState.value : w->playState.load());
        if (st == State::Stopped) st = State::Playing;
        w->askedState = {graph().batchSeq(), st};
    }
    change({m, o, w}, [m, o, w] {
        if (m->dead || w->dead) return;
        if (w->owner == o) {
            o->source = nullptr;
            w->owner = nullptr;
        }
        m->replaceSource(o, w);
    });
    return ok();
}

Handle mixerOf(Handle source)
{
    Entry e;
    Stream* s = findStream(e, source);
    if (!s) return 0;
    Stream* m = GraphMutex::holdsHere() > 0 ? s->cMixer : s->mixer;
    if (!m) { setError(Error::NotInMixer); return 0; }
    ok();
    return m->handle;
}

std::vector<Handle> mixerSources(Handle mixer)
{
    Entry e;
    std::vector<Handle> v;
    auto* m = findAs<Mixer>(e, mixer, Kind::Mixer);
    if (!m) return v;
    for (Stream* s : GraphMutex::holdsHere() > 0 ? m->cSources() : m->sources())
        v.push_back(s->handle);
    ok();
    return v;
}

// ---- channel control

bool play(Handle h, bool restart)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    const bool device = !(s->flags & Decode);
    if (device && !mayChange(e)) return false;
    if (restart && device)
        change({s}, [s] { s->resetBuffers(); });
    setPlayState(s, State::Playing);
    if (device)
        return startOnDevice(s) ? ok() : false;
    return ok();
}

bool pause(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    const bool device = !(s->flags & Decode);
    if (device && !mayChange(e)) return false;
    setPlayState(s, State::Paused);
    if (device)
        stopOnDevice(s);
    return ok();
}

bool stop(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    const bool device = !(s->flags & Decode);
    if (device && !mayChange(e)) return false;
    setPlayState(s, device ? State::Stopped : State::Paused);
    if (device)
        stopOnDevice(s);
    return ok();
}

State state(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return State::Stopped;
    ok();
    if (!inPlace(s) && asked(s->askedState.seq)) return s->askedState.value;
    return s->playState.load(std::memory_order_relaxed);
}

std::int64_t getPosition(Handle h)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return -1;
    ok();
    if (inPlace(s)) return s->positionFrames() * s->bytesPerFrame();
    if (asked(s->askedPos.seq)) return s->askedPos.value * s->bytesPerFrame();
    return s->shownPos.load(std::memory_order_relaxed) * s->bytesPerFrame();
}

// The seek itself, with what is buffered above the stream dropped.
static bool seekHere(Stream* s, std::int64_t f)
{
    if (s->dead || !s->seek(f)) return false;
    for (Stream* o = s->owner; o; o = o->owner) {
        o->resetBuffers();
        o->publishPosition();
    }
    return true;
}

bool setPosition(Handle h, std::int64_t bytes)
{
    Entry e;
    Stream* s = findStream(e, h);
    if (!s) return false;
    if (bytes < 0) return fail(Error::Position, false);
    const std::int64_t len = lengthOf(s);
    const std::int64_t f = bytes / s->bytesPerFrame();
    if (len >= 0 && f > len) return fail(Error::Position, false);
    if ((s->kind == Kind::Reverse || s->kind == Kind::Tempo) && !sourceOf(s)) return fail(Error::Position, false);
    if (inPlace(s)) return seekHere(s, f) ? ok() : fail(Error::Position, false);
    const std::uint64_t seq = graph().batchSeq();
    s->askedPos = {seq, f};
    for (Stream* o = s->cOwner; o; o = o->cOwner) o->askedPos = {seq, f};
    for (Stream* o = s->cSource; o; o = o->cSource) o->askedPos = {seq, f};  // reverse and tempo seek their source
    change({s}, [s, f] { seekHere(s, f); });
    return ok();
}

namespace {
thread_local int userLocks = 0;
thread_local int renderLocks = 0;
}

bool lock(Handle h, bool on)
{
    const bool held = GraphMutex::holdsHere() > 0;
    Entry e;
    if (e.audio() && !held && Graph::renderNesting() <= 1)
        forbidOnAudioThread("sound::lock");  // a lock of its own, taken fresh
    if (!findStream(e, h)) return false;
    if (e.audio() && !held) {
        // inside a render a sequence of calls is atomic already
        if (on) ++renderLocks;
        else if (renderLocks == 0) return fail(Error::Param, false);
        else --renderLocks;
        return ok();
    }
    if (on) {
        graph().mutex.lock();
        ++userLocks;
    } else {
        if (userLocks == 0) return fail(Error::Param, false);
        --userLocks;
        graph().mutex.unlock();
    }
    return ok();
}

// ---- syncs and DSP

Handle setSync(Handle h, SyncType type, std::int64_t position, SyncCallback cb, bool oneTime)
{
    Entry e;
    if (!mayChange(e)) return 0;
    Stream* s = findStream(e, h);
    if (!s) return 0;
    if (!cb || (type == SyncType::Position && position < 0)) { setError(Error::Param); return 0; }
    auto* se = new SyncEntry(s);
    se->type = type;
    se->frame = position / s->bytesPerFrame();
    se->oneTime = oneTime;
    se->callback = std::move(cb);
    se->rendered.store(rendered(s), std::memory_order_seq_cst);
    Handle sh = graph().add(se);
    if (!sh) { setError(Error::Memory); return 0; }
    s->cSyncs.push_back(se);
    std::vector<SyncEntry*> larger = inPlace(s) ? std::vector<SyncEntry*>{} : room<SyncEntry*>(s->cSyncs.size());
    change({s, se}, [s, se, larger = std::move(larger)]() mutable {
        if (s->dead) return;
        if (s->syncs.size() == s->syncs.capacity() && larger.capacity() > s->syncs.size()) {
            larger.assign(s->syncs.begin(), s->syncs.end());
            s->syncs.swap(larger);
        }
        s->syncs.push_back(se);
    });
    ok();
    return sh;
}

// Takes a sync or processor entry off its stream.
static bool removeAttachment(Entry& e, Stream* s, Attachment* a)
{
    if (a->stream != s) return fail(Error::Handle, false);
    if (e.audio() && !e.control()) {
        killAttachment(a, Dispose::Mail);
        return ok();
    }
    unlistAttachment(a);
    if (inPlace(a)) {
        killAttachment(a, disposeHere(a));
        return ok();
    }
    touch({s, a});
    graph().post(new FnCommand([a] { killAttachment(a, Dispose::Retire); }));
    return ok();
}

bool removeSync(Handle stream, Handle sync)
{
    Entry e;
    Stream* s = findStream(e, stream);
    if (!s) return false;
    auto* se = static_cast<SyncEntry*>(findAttachment(e, sync, Kind::Sync));
    if (!se) return false;
    return removeAttachment(e, s, se);
}

namespace {
class DspTap : public Processor {
public:
    DspTap(DspCallback cb) : cb_(std::move(cb)) {}
    void process(float* frames, int count, int) override { cb_(self, stream, frames, count); }
    Handle self = 0, stream = 0;
private:
    DspCallback cb_;
};
}  // namespace

Handle addProcessor(Handle stream, std::shared_ptr<Processor> p, int priority, Kind kind)
{
    Entry e;
    if (!mayChange(e)) return 0;
    Stream* s = findStream(e, stream);
    if (!s) return 0;
    if (!p || (kind != Kind::Fx && kind != Kind::Dsp && kind != Kind::Encoder)) { setError(Error::Param); return 0; }
    auto* pe = new ProcessorEntry(kind, s);
    pe->priority = priority;
    pe->order = s->nextOrder++;
    pe->processor = std::move(p);
    pe->rendered.store(rendered(s), std::memory_order_seq_cst);
    Handle h = graph().add(pe);
    if (!h) { setError(Error::Memory); return 0; }
    auto at = std::find_if(s->cProcessors.begin(), s->cProcessors.end(),
                           [&](ProcessorEntry* q) { return q->priority < priority; });
    s->cProcessors.insert(at, pe);
    std::vector<ProcessorEntry*> larger =
        inPlace(s) ? std::vector<ProcessorEntry*>{} : room<ProcessorEntry*>(s->cProcessors.size());
    change({s, pe}, [s, pe, larger = std::move(larger)]() mutable {
        if (s->dead) return;
        if (s->processors.size() == s->processors.capacity() && larger.capacity() > s->processors.size()) {
            larger.assign(s->processors.begin(), s->processors.end());
            s->processors.swap(larger);
        }
        s->addProcessor(pe);
    });
    ok();
    return h;
}

bool removeProcessor(Handle stream, Handle proc)
{
    Entry e;
    Stream* s = findStream(e, stream);
    if (!s) return false;
    Object* o = lookup(e, proc);
    if (!o) return false;
    auto* pe = dynamic_cast<ProcessorEntry*>(o);  // an input's encoder is no processor
    if (!pe) return fail(Error::WrongKind, false);
    return removeAttachment(e, s, pe);
}

std::shared_ptr<Processor> processorOf(Handle proc, Kind kind)
{
    Entry e;
    Object* o = graph().find(proc);
    if (!o) return fail(Error::Handle, nullptr);
    auto* pe = dynamic_cast<ProcessorEntry*>(o);
    if (!pe || pe->kind != kind) return fail(Error::WrongKind, nullptr);
    ok();
    return pe->processor;
}

bool withProcessor(Handle proc, const std::function<void(Processor&)>& fn)
{
    // 0 waiting, 1 running, 2 done, 3 given up
    auto state = std::make_shared<std::atomic<int>>(0);
    {
        Entry e;
        Object* o = lookup(e, proc);
        if (!o) return false;
        auto* pe = dynamic_cast<ProcessorEntry*>(o);
        if (!pe) return fail(Error::WrongKind, false);
        if (inPlace(pe)) {
            if (fn) fn(*pe->processor);
            return ok();
        }
        if (e.audio()) return fail(Error::Busy, false);
        // rendered: fn runs in the render, at the start of its next callback
        touch({pe->stream, pe});
        graph().post(new FnCommand([pe, &fn, state] {
            int waiting = 0;
            if (!state->compare_exchange_strong(waiting, 1)) return;
            if (!pe->dead && fn) fn(*pe->processor);
            state->store(2, std::memory_order_release);
        }));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (state->load(std::memory_order_acquire) != 2) {
        int waiting = 0;
        if (std::chrono::steady_clock::now() > end && state->compare_exchange_strong(waiting, 3))
            return fail(Error::Busy, false);  // no audio thread came by
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ok();
}

bool resetProcessors(Handle stream)
{
    Entry e;
    if (!mayChange(e)) return false;
    Stream* s = findStream(e, stream);
    if (!s) return false;
    // each processor hands its cleared state over to the render itself
    for (ProcessorEntry* pe : s->cProcessors)
        pe->processor->reset();
    return ok();
}

Handle streamOfProcessor(Handle proc)
{
    Entry e;
    Object* o = lookup(e, proc);
    if (!o) return 0;
    auto* pe = dynamic_cast<ProcessorEntry*>(o);
    if (!pe) { setError(Error::WrongKind); return 0; }
    ok();
    return pe->stream->handle;
}

Handle setDsp(Handle stream, DspCallback cb, int priority)
{
    if (!cb) { setError(Error::Param); return 0; }
    auto tap = std::make_shared<DspTap>(std::move(cb));
    Entry e;
    if (!mayChange(e)) return 0;
    Handle h = addProcessor(stream, tap, priority, Kind::Dsp);
    if (h) {
        tap->self = h;
        tap->stream = stream;
    }
    return h;
}

bool removeDsp(Handle stream, Handle dsp)
{
    Entry e;
    Object* o = lookup(e, dsp);
    if (o && o->kind != Kind::Dsp) return fail(Error::WrongKind, false);
    return removeProcessor(stream, dsp);
}

// ---- push streams

Handle createPushStream(int rate, int channels, unsigned flags, int capacityFrames)
{
    if (rate < 1 || rate > 384000 || (channels != 1 && channels != 2)) { setError(Error::Param); return 0; }
    if (capacityFrames <= 0) capacityFrames = PushStream::defaultCapacity(rate);
    return registerStream(new PushStream(rate, channels, flags, capacityFrames), Error::Ok);
}

// A push stream's producer side needs no lock: any listed push stream will do.
static PushStream* findPush(Handle h)
{
    Object* o = graph().find(h);
    if (!o) return fail(Error::Handle, nullptr);
    if (o->kind != Kind::Push) return fail(Error::WrongKind, nullptr);
    return static_cast<PushStream*>(o);
}

int pushFloat(Handle h, const float* frames, int count)
{
    Entry e;
    auto* p = findPush(h);
    if (!p) return -1;
    if (!frames || count < 0) return fail(Error::Param, -1);
    ok();
    return p->push(frames, count);
}

int pushData(Handle h, const void* data, int bytes)
{
    Entry e;
    auto* p = findPush(h);
    if (!p) return -1;
    if (!data || bytes < 0) return fail(Error::Param, -1);
    const auto* in = static_cast<const std::int16_t*>(data);
    int frames = bytes / (2 * p->channels);
    float* buf = scratch(graph().renderDepth() + 1);
    int q = p->queued();
    while (frames > 0) {
        int k = std::min(frames, Stream::kMaxBlock);
        for (int i = 0; i < k; ++i) {
            if (p->channels == 1) {
                buf[2 * i] = buf[2 * i + 1] = toFloat(in[i]);
            } else {
                buf[2 * i] = toFloat(in[2 * i]);
                buf[2 * i + 1] = toFloat(in[2 * i + 1]);
            }
        }
        q = p->push(buf, k);
        in += k * p->channels;
        frames -= k;
    }
    ok();
    return q;
}

int pushQueued(Handle h)
{
    Entry e;
    auto* p = findPush(h);
    if (!p) return -1;
    ok();
    return p->queued();
}

int pushFill(Handle h)
{
    Entry e;
    auto* p = findPush(h);
    if (!p) return -1;
    ok();
    return p->fill();
}

// ---- levels and FFT (the history is published by whoever renders)

bool getLevel(Handle h, Level& out)
{
    Entry e;
    Object* o = graph().find(h);
    if (!o) return fail(Error::Handle, false);
    if (!isStreamKind(o->kind)) return fail(Error::WrongKind, false);
    auto* s = static_cast<Stream*>(o);
    int n = std::clamp(s->rate / 50, 1, Stream::kMaxBlock);
    float* buf = scratch(graph().renderDepth() + 1);
    s->recent(buf, n);
    float pl = 0, pr = 0;
    for (int i = 0; i < n; ++i) {
        pl = std::max(pl, std::fabs(buf[2 * i]));
        pr = std::max(pr, std::fabs(buf[2 * i + 1]));
    }
    out.left = int(std::min(32768.0f, std::nearbyint(pl * 32768.0f)));
    out.right = int(std::min(32768.0f, std::nearbyint(pr * 32768.0f)));
    return ok();
}

bool getFft(Handle h, float* out, int size)
{
    if (!out || size < 256 || size > Stream::kHistory || (size & (size - 1))) { setError(Error::Param); return false; }
    Entry e;
    if (!mayChange(e)) return false;  // the plans and blocks below are the control threads'
    Object* o = graph().find(h);
    if (!o) return fail(Error::Handle, false);
    if (!isStreamKind(o->kind)) return fail(Error::WrongKind, false);
    auto* s = static_cast<Stream*>(o);
    // kept for the life of the process (output threads may still ask at exit)
    static auto* plans = new std::map<int, kiss_fftr_cfg>;
    static auto& frames = *new std::vector<float>;
    static auto& mono = *new std::vector<float>;
    static auto& window = *new std::vector<float>;
    static auto& spec = *new std::vector<kiss_fft_cpx>;
    kiss_fftr_cfg& cfg = (*plans)[size];
    if (!cfg) cfg = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    if (!cfg) return fail(Error::Memory, false);
    frames.resize(std::size_t(size) * 2);
    mono.resize(std::size_t(size));
    spec.resize(std::size_t(size) / 2 + 1);
    if (int(window.size()) != size) {
        window.resize(std::size_t(size));
        for (int i = 0; i < size; ++i)
            window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / size));
    }
    s->recent(frames.data(), size);
    for (int i = 0; i < size; ++i)
        mono[std::size_t(i)] = 0.5f * (frames[2 * std::size_t(i)] + frames[2 * std::size_t(i) + 1]) * window[std::size_t(i)];
    kiss_fftr(cfg, mono.data(), spec.data());
    const float scale = 4.0f / float(size);  // window sum is size/2; a sine splits into two bins
    for (int k = 0; k <= size / 2; ++k)
        out[k] = std::hypot(spec[std::size_t(k)].r, spec[std::size_t(k)].i) * scale * (k == 0 || k == size / 2 ? 0.5f : 1.0f);
    return ok();
}

// ---- render

// A stream this call may render: the render domain's own, or a free one on the lock's side.
// A stream that an output let go of a moment ago (a recorder drained after its stop) is
// taken back first, once the audio threads have applied what was asked of it.
static Stream* renderable(Entry& e, Handle h)
{
    Stream* s = findStream(e, h);
    if (!s || e.audio() || !rendered(s)) return s;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool routed = false;
        forTree(s, [&](Object* o) {
            if (isStreamKind(o->kind) && static_cast<Stream*>(o)->cRoutes > 0) routed = true;
        });
        if (routed) break;
        upkeep();
        if (!rendered(s)) return s;
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    setError(Error::Busy);  // an output pulls it
    return nullptr;
}

int getData(Handle h, void* buffer, int bytes)
{
    if (!renderingInRealTime)
        Decoder::awaitAhead(h, bytes);
    Entry e;
    Stream* s = renderable(e, h);
    if (!s) return -1;
    if (!buffer || bytes < 0) return fail(Error::Param, -1);
    const bool fl = s->flags & FloatOut;
    const int ch = s->outChannels();
    const int fb = ch * (fl ? 4 : 2);
    int frames = bytes / fb;
    int done = 0;
    float* buf = scratch(graph().renderDepth() + 1);
    RenderScope rs;  // s stays allocated until the call ends, even if a callback frees it
    while (done < frames) {
        int k = std::min(frames - done, Stream::kMaxBlock);
        int got = s->read(buf, k);
        if (got <= 0) break;
        if (fl) {
            float* o = static_cast<float*>(buffer) + std::size_t(done) * ch;
            for (int i = 0; i < got; ++i) {
                if (ch == 1) o[i] = 0.5f * (buf[2 * i] + buf[2 * i + 1]);
                else { o[2 * i] = buf[2 * i]; o[2 * i + 1] = buf[2 * i + 1]; }
            }
        } else {
            std::int16_t* o = static_cast<std::int16_t*>(buffer) + std::size_t(done) * ch;
            for (int i = 0; i < got; ++i) {
                if (ch == 1) o[i] = toShort(0.5f * (buf[2 * i] + buf[2 * i + 1]));
                else { o[2 * i] = toShort(buf[2 * i]); o[2 * i + 1] = toShort(buf[2 * i + 1]); }
            }
        }
        done += got;
        if (got < k || s->dead) break;
    }
    ok();
    return done * fb;
}

int renderFloat(Handle h, float* out, int frames)
{
    Entry e;
    Stream* s = renderable(e, h);
    if (!s) {
        if (out && frames > 0) std::memset(out, 0, sizeof(float) * std::size_t(frames) * 2);
        return -1;
    }
    if (!out || frames < 0) return fail(Error::Param, -1);
    const int ch = s->outChannels();
    float* buf = scratch(graph().renderDepth() + 1);
    RenderScope rs;
    int done = 0, total = 0;
    while (done < frames) {
        int k = std::min(frames - done, Stream::kMaxBlock);
        int got = renderInto(s, buf, k, true);
        float* o = out + std::size_t(done) * ch;
        for (int i = 0; i < k; ++i) {
            if (ch == 1) o[i] = 0.5f * (buf[2 * i] + buf[2 * i + 1]);
            else { o[2 * i] = buf[2 * i]; o[2 * i + 1] = buf[2 * i + 1]; }
        }
        total += got;
        done += k;
        if (s->dead) break;
    }
    if (done < frames)
        std::memset(out + std::size_t(done) * ch, 0, sizeof(float) * std::size_t(frames - done) * ch);
    ok();
    return total;
}

}  // namespace sound
