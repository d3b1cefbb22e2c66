/*
 * Carries a load through two worker steps and three UI steps. start copies the source row and sets
 * loadpending, and a worker checks the file. checked resets the deck and fills its record and the
 * panels, and a second worker calls Load. loaded fixes the time and the controller copies, and
 * settle stops the deck. Workers hand their results back through post, which queues each step in
 * handed_ under handedLock_ and wakes takeHanded once per step. Each deck has its own worker slot,
 * so a deck's steps stay in order while the two decks overlap. Each end of a load, refused or
 * done, goes through finish.
 */
#include "mainwindow/logic/songloader.h"

#include <algorithm>
#include <chrono>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "engine/decklibrary.h"
#include "base/mainservices.h"
#include "base/precord.h"
#include "controllers/dispatch/controllervalues.h"
#include "mainwindow/logic/browserpanel.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/droppedfile.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/mixercontrols.h"
#include "mainwindow/logic/playlistpanel.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/songgrid.h"
#include "platform/sys/threadrules.h"

// Everything a load needs, taken at LOAD and copied into each step, so later changes to the grid
// or the load source do not reach a load under way.
struct SongLoader::Request {
    int deck = 1;
    bool empty = false;  // the deck showed "No Song" at LOAD
    SongGrid* source = nullptr;
    int rowIndex = 0;
    QStringList row;     // the source row's cells, copied at LOAD
    bool fromPlaylists = false;
    QString path;
};

namespace {
// a grid cell read as a number; empty or not a number reads 0
double number(const QString& cell)
{
    bool ok = false;
    // " 12.5 " reads 12.5; "" and "abc" read 0.
    const double v = cell.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

bool refusedExtension(const QString& path)
{
    // Only the first three letters of the suffix count, upper-cased: "avi" and "mpg4" are refused,
    // while "mpeg" ("MPE") is not.
    const QString ext = QFileInfo(path).suffix().left(3).toUpper();
    return ext == QLatin1String("AVI") || ext == QLatin1String("MPG");
}

bool onCdrom(const QString& path)
{
    // Judged by the file system of the mount that holds the path, compared lower-cased.
    const QByteArray fs = QStorageInfo(path).fileSystemType().toLower();
    return fs == "iso9660" || fs == "udf";
}
}  // namespace

SongLoader::SongLoader(DeckControls& deckA, DeckControls& deckB, MixerControls& mixer, LoadSource& source,
                       MainServices& main, Host& host, HandOver handOver)
    : isCdrom(onCdrom),
      a_(deckA),
      b_(deckB),
      mixer_(mixer),
      source_(source),
      main_(main),
      host_(host),
      handOver_(std::move(handOver))
{
}

// Joins the workers before the members that their lambdas reach through this go away.
SongLoader::~SongLoader() { shutdown(); }

void SongLoader::shutdown()
{
    // closing_ is set before the joins, so any step a worker still hands over is dropped by
    // takeHanded instead of touching the window.
    closing_ = true;
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

bool SongLoader::loading(int n) const
{
    // Any deck number other than 2 means deck A; a deck with no player reads as not loading.
    const carga* p = (n == 2 ? b_ : a_).player();
    return p && p->loadpending;
}

// Automix is read from deck A's audiobase for both decks.
bool SongLoader::automix() const { return a_.adj.autoenable; }

std::array<BrowserPanel*, 3> SongLoader::panels() const { return {ep3, ep2, ep}; }

void SongLoader::run(int n, std::function<void()> work)
{
    // Slot 0 serves deck A (any n but 2) and slot 1 serves deck B, so each deck's work runs
    // serially while the two decks overlap.
    std::thread& t = workers_[size_t(n == 2)];
    // the deck's previous step has handed its result over and is ending
    if (t.joinable()) t.join();
    // The old std::thread was joined first, since assigning over a joinable thread terminates the
    // program.
    t = std::thread([n, work = std::move(work)] {
        threads::setName(n == 2 ? "song-load-B" : "song-load-A");
        work();
    });
}

// The step crosses to the UI thread under our own lock; the queued call only wakes it, one
// call for each step, so the steps run in the order they were delivered.
void SongLoader::post(int deck, std::function<void()> step)
{
    // deliver may run on the worker (with no HandOver) or wherever the HandOver calls it; it only
    // queues the step and never runs it.
    std::function<void()> deliver = [this, step = std::move(step)] {
        {
            const std::lock_guard<std::mutex> lock(handedLock_);
            handed_.push_back(step);
        }
        QMetaObject::invokeMethod(this, &SongLoader::takeHanded, Qt::QueuedConnection);
    };
    // Without a HandOver, the step is delivered at once from the worker that made it.
    if (handOver_) handOver_(deck, std::move(deliver));
    else deliver();
}

void SongLoader::takeHanded()
{
    std::function<void()> step;
    {
        const std::lock_guard<std::mutex> lock(handedLock_);
        if (handed_.empty()) return;
        step = std::move(handed_.front());
        handed_.pop_front();
    }
    // The step runs outside the lock, so it may itself post or start the next worker; once
    // closing_ is set, it is dropped.
    if (!closing_) step();
}

void SongLoader::btnloadMouseDown(int n)
{
    DeckControls& d = deck(n);
    carga* p = d.player();
    // A deck with no player, or with a load pending or under way, ignores LOAD.
    if (!p || p->loadpending || p->loading) return;
    host_.updatemidilights();
    // Resets the six hot cue graphics. Deck 1 gets cb1.bmp .. cb6.bmp and its buttons are also
    // released; deck 2 gets cbv1.bmp .. cbv6.bmp.
    for (int i = 0; i < 6; ++i) {
        ButtonView* cue = d.cue[size_t(i)];
        if (!cue) continue;
        cue->setGraphicName(QStringLiteral("%1%2.bmp").arg(n == 1 ? QStringLiteral("cb") : QStringLiteral("cbv")).arg(i + 1));
        if (n == 1) cue->setDown(false);
    }
    start(n);
}

void SongLoader::start(int n)
{
    DeckControls& d = deck(n);
    Request r;
    r.deck = n;
    // empty is decided from the artist label, not from the player; it later selects the double
    // Load.
    r.empty = d.artist->caption() == QLatin1String("No Song");
    if (r.empty) {
        d.displaygrande->fillParent();
        d.displaypeq->fillParent();
    }
    r.source = source_.msender;
    // With no load source, a row of empty cells is used; its empty path fails the worker's
    // existence check, and the load ends as failed.
    if (r.source) {
        r.rowIndex = r.source->currentRow();
        r.row = r.source->row(r.rowIndex);
    } else {
        for (int c = 0; c < gridcol::count; ++c) r.row << QString();
    }
    r.fromPlaylists = ep3 && r.source && r.source == ep3->grid();
    r.path = r.row.value(gridcol::path);
    // Set before the worker starts, so a second LOAD of this deck is refused until finish.
    d.player()->loadpending = true;
    run(n, [this, r] {
        // Only the existence check runs off the UI thread here; its result travels back through
        // post to checked.
        const bool exists = QFileInfo(r.path).isFile();
        post(r.deck, [this, r, exists] { checked(r, exists); });
    });
}

void SongLoader::finish(int n, bool ok)
{
    // loadpending is cleared before the host is told, so loadFinished already sees the deck as not
    // loading.
    if (carga* p = deck(n).player()) p->loadpending = false;
    host_.loadFinished(n, ok);
}

// The file checked: the deck stopped and cleared, the row's values into the deck and the panels, the
// load started on the deck's worker; on the UI thread
void SongLoader::checked(const Request& r, bool exists)
{
    const int n = r.deck;
    DeckControls& d = deck(n);
    carga* p = d.player();
    // A missing file or player posts ECARGACANCION1/2 as a hint, but only under automix; either
    // way the load ends as failed.
    if (!exists || !p) {
        if (automix()) main_.postHint(n == 1 ? QStringLiteral("ECARGACANCION1") : QStringLiteral("ECARGACANCION2"));
        finish(n, false);
        return;
    }
    PRecord& rec = *p->basseqfx;
    // A deck that plays or is paused is not reloaded; the load ends as failed, with nothing
    // changed.
    if (rec.Fstatus != sStop) {
        finish(n, false);
        return;
    }

    // loop and effect reset: no loop stored, the lit states off, the effects off as well
    p->syncloop[0] = 100;
    p->syncloop[1] = 100;
    rec.freloop = false;
    for (ButtonView* b : {d.loopreloop, d.echo, d.flange, d.wah, d.loopa, d.loopb})
        if (b) b->setTag(0);
    p->UpdateEcho(p->echomix, 0, p->echodelay, false);
    p->UpdateFlange(0, p->flangerspeed, false);
    p->UpdateWah(p->wahmix, p->wahinput, false);
    d.loop = 0;

    // Checked again on the UI thread, since the file may have gone since the worker looked; the
    // loop and effect reset above stays in place.
    if (!QFileInfo(r.path).isFile()) {
        finish(n, false);
        return;
    }

    // From here on the deck's old track is gone, and the load ends through settle, either directly
    // or after loaded.
    p->Unload();
    d.followsThis() = false;
    d.diseq = true;

    // Adds the row to the CURRENT playlist unless it came from Playlists or lies on a CD-ROM; in
    // those cases only the track label takes the row's order cell.
    if (ep3 && !r.fromPlaylists && !(isCdrom && isCdrom(r.path))) ep3->altadeplaylist(n, r.row);
    else d.track->setCaption(r.row.value(gridcol::order));

    if (!d.panelwheel->visible()) d.panelwheel->setVisible(true);
    p->filename = r.path;
    d.fichero = r.path;
    d.artist->setCaption(r.row.value(gridcol::artist));
    d.title->setCaption(r.row.value(gridcol::title));

    const double bpm = number(r.row.value(gridcol::bpm));
    const int volume = d.trackvolume->position();
    // The fader's 0..100 is scaled by 127/100 and capped at 100: 50 gives 63, and 80 gives 101,
    // which becomes 100.
    rec.vol = std::clamp(volume * 127 / 100, 0, 100);
    rec.duration = r.row.value(gridcol::time);
    rec.tag[tagslot::bpm] = bpm;
    // Slots 1 .. cue11 take the row's numbers through tagSlotColumn; an empty cell gives 0.
    for (int slot = 1; slot <= tagslot::cue11; ++slot) rec.tag[size_t(slot)] = number(r.row.value(tagSlotColumn(slot)));
    // Tone controls start flat and gain starts at 10; loaded turns these into the controller
    // copies 15, 15, 15 and 10.
    rec.bas = 0;
    rec.mid = 0;
    rec.tre = 0;
    rec.gain = 10;

    // the record carries the row's count too: every write of the record into the database
    // (a corrected time, a tempo found) keeps the stored count
    const int veces = int(number(r.row.value(gridcol::veces)));
    rec.veces = veces;
    (n == 1 ? d.adj.veces1 : d.adj.veces2) = veces;
    // The playlist's track number is the row's order only for a row from Playlists; otherwise it
    // is 0.
    if (ep3) ep3->setntrack(n, r.fromPlaylists ? int(number(r.row.value(gridcol::order))) : 0);

    for (BrowserPanel* panel : panels())
        if (panel) {
            panel->setDeckFile(n, r.path);
            panel->load();
        }
    host_.trackfrequencyChange(n);
    host_.scroll(n, d.artist->caption() + QStringLiteral(" - ") + d.title->caption());

    // An AVI or MPG file keeps the texts set above but is never opened; settle ends the load with
    // the player's own loaded flag.
    if (refusedExtension(r.path)) {
        settle(r);
        return;
    }
    run(n, [this, r, p] {
        // an empty deck loads twice (the second load starts its peaks worker); a file the
        // first load could not read is not read again, so its message shows once
        const bool unreadable = r.empty && !p->Load(r.path) && p->dioerror;
        bool ok = false;
        if (!unreadable) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ok = p->Load(r.path);
        }
        post(r.deck, [this, r, ok] { loaded(r, ok); });
    });
}

// The file opened (or not): the corrected time, the controllers' copies and the pitch ruler; on
// the UI thread
void SongLoader::loaded(const Request& r, bool ok)
{
    const int n = r.deck;
    DeckControls& d = deck(n);
    carga* p = d.player();
    if (!ok) {
        if (automix()) main_.postHint(n == 1 ? QStringLiteral("CARGACANCION1") : QStringLiteral("CARGACANCION2"));
        d.diseq = false;
        finish(n, false);
        return;
    }
    PRecord& rec = *p->basseqfx;
    const QString duration = rec.duration;
    // The record holds the time that Load found. When it differs from the row's time, the grid
    // cell is corrected only if that row still holds this path, and the record is saved with
    // salvatag in either case.
    if (r.row.value(gridcol::time) != duration) {
        if (r.source && r.source->cell(gridcol::path, r.rowIndex) == r.path)
            r.source->setCell(gridcol::time, r.rowIndex, duration);
        d.adj.mquorsql->salvatag(rec, r.path);
    }
    (n == 1 ? d.adj.posada1 : d.adj.posada2) = false;
    // No hot cue stays lit after a new load.
    p->cargacue = 0;
    ControllerValues& v = d.values;
    (n == 1 ? v.quorgain1 : v.quorgain2) = rec.gain;
    (n == 1 ? v.quorbass1 : v.quorbass2) = rec.bas + 15;
    (n == 1 ? v.quormid1 : v.quormid2) = rec.mid + 15;
    (n == 1 ? v.quortre1 : v.quortre2) = rec.tre + 15;
    // The pitch ruler's range comes from the player's dmcslidermin and dmcslidermax and is set
    // while the ruler is disabled.
    if (PositionView* ruler = d.dmcslider) {
        ruler->setEnabled(false);
        ruler->setMaximum(p->dmcslidermin);
        ruler->setMinimum(p->dmcslidermax);
        ruler->setMaximum(p->dmcslidermin);
        ruler->setEnabled(true);
    }
    settle(r);
}

// The load ends: the deck stopped at its start, its lights, the crossfader, automix's first play;
// on the UI thread
void SongLoader::settle(const Request& r)
{
    const int n = r.deck;
    DeckControls& d = deck(n);
    carga* p = d.player();
    // Runs for refused files too, so the pitch handler, the lights and the crossfader are brought
    // up to date whether or not Load ran.
    host_.trackfrequencyChange(n);
    d.diseq = false;
    p->Stop();
    host_.lucescues(n);
    host_.lucesloop(n);
    audiobase& adj = d.adj;
    if (mixer_.crossfader) adj.setcrossfader(mixer_.crossfader->position());

    // The first automix play needs the deck named in primeraautomix and both decks stopped;
    // primeraautomix is cleared only when that play happens.
    if (adj.autoenable && primeraautomix == n) {
        carga* x = a_.player();
        carga* y = b_.player();
        if (x && y && x->basseqfx->Fstatus == sStop && y->basseqfx->Fstatus == sStop) {
            p->Play();
            primeraautomix = 0;
        }
    }
    // After a drop or the demo songs moved the load source to sgdrag, the earlier source comes
    // back here.
    if (source_.msender != source_.msenderold) source_.msender = source_.msenderold;
    // The result is the player's own loaded flag, not whether this load called Load.
    finish(n, p->loaded);
}

void SongLoader::dragDrop(int n, SongGrid* source)
{
    if (!source) return;
    source_.msender = source;
    // For the Playlists grid, the current row is set to ep3->originaldrag() before LOAD copies the
    // row.
    if (ep3 && source == ep3->grid() && source->currentRow() != ep3->originaldrag())
        source->setCurrentRow(ep3->originaldrag());
    btnloadMouseDown(n);
    source->takeFocus();
}

void SongLoader::dropFiles(const QStringList& files, QPoint at)
{
    if (!sgdrag || files.isEmpty()) return;
    // Row 0 is the title row, so the dropped file always goes in row 1, and the grid is grown to
    // two rows if needed.
    if (sgdrag->rowCount() < 2) sgdrag->setRowCount(2);
    const QStringList blank = DroppedFile::blankRow();
    for (int c = 0; c < gridcol::count; ++c) sgdrag->setCell(c, 1, blank[c]);
    // The load source is saved so that settle can put it back after the load.
    source_.msenderold = source_.msender;
    source_.msender = sgdrag;
    const QStringList row = DroppedFile::row(files.first());
    for (int c = 0; c < gridcol::count; ++c) sgdrag->setCell(c, 1, row[c]);
    sgdrag->setCurrentRow(1);
    // Only the first file is used. A zone of 0 fills sgdrag without loading, and msender then
    // stays on sgdrag.
    if (const int zone = DroppedFile::zone(at)) btnloadMouseDown(zone);
}

void SongLoader::altademosongs(const QString& profile)
{
    const QDir folder(profile + QStringLiteral("demosongs/"));
    if (!sgdrag || !folder.exists()) return;
    // Files only, sorted by name; each becomes row i + 1, below the title row.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    source_.msenderold = source_.msender;
    source_.msender = sgdrag;
    // With an empty folder, the grid keeps only its title row.
    sgdrag->setRowCount(int(files.size()) + 1);
    for (int i = 0; i < files.size(); ++i) {
        const QStringList row = DroppedFile::row(files[i].absoluteFilePath(), true);
        for (int c = 0; c < gridcol::count; ++c) sgdrag->setCell(c, i + 1, row[c]);
        // The current row moves with each file and ends on the last one; msender stays on sgdrag.
        sgdrag->setCurrentRow(i + 1);
        if (ep3) ep3->altademosong(row);
    }
}
