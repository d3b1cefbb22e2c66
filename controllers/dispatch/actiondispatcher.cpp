/*
 * Holds one entry per control code and runs it when an input event arrives. The constructor fills
 * the table by calling each family's add function. Those functions register codes through set.
 * updatecontroler looks up the event's code and calls the stored member function with that entry's
 * deck and arg.
 */
#include "controllers/dispatch/actiondispatcher.h"

#include "controllers/controlnames.h"
#include "platform/sys/threadrules.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

ActionDispatcher::ActionDispatcher(ControllerSurface& surface, ControllerValues& values, DispatcherState& state,
                                   ControllerTables& tables)
    : surface_(surface), state_(state), values_(values), tables_(tables)
{
    addTransportActions();
    addHotCueLoopActions();
    addPitchJogActions();
    addMixerActions();
    addEffectsActions();
    addPadActions();
    addBrowserActions();
}

bool ActionDispatcher::hasNoAction(int code)
{
    threads::uiThreadOnly();
    // Out-of-range codes count as having no action, which also keeps set and updatecontroler from
    // indexing table_ out of bounds.
    if (code < 0 || code >= kCodes) return true;
    static constexpr int kNone[] = {
        ctl::code("BTNUNKNOWN"),      ctl::code("BTNMICTALKOVER"),    ctl::code("BTNMICONAIR"),
        ctl::code("BTNTIMECODEA"),    ctl::code("BTNTIMECODEB"),      ctl::code("BTNAUTOLOOPMENOSA"),
        ctl::code("BTNFXSYNCMASA"),   ctl::code("BTNFXSYNCMENOSA"),   ctl::code("BTNCUEMASA"),
        ctl::code("BTNCUEMENOSA"),    ctl::code("BTNAUTOLOOPMENOSB"), ctl::code("BTNFXSYNCMASB"),
        ctl::code("BTNFXSYNCMENOSB"), ctl::code("BTNCUEMASB"),        ctl::code("BTNCUEMENOSB"),
        ctl::code("POTMASTER"),       ctl::code("BTNSELECTSONGS"),    ctl::code("BTNTOTHRU"),
    };
    return std::find(std::begin(kNone), std::end(kNone), code) != std::end(kNone);
}

void ActionDispatcher::set(int code, Action run, int deck, int arg)
{
    threads::uiThreadOnly();
    // A family that registers one of the no-action codes is ignored here. A later set for the same
    // code replaces the earlier entry.
    if (hasNoAction(code)) return;
    table_[std::size_t(code)] = Entry{run, deck, arg};
}

void ActionDispatcher::updatecontroler(TInfo& info)
{
    threads::uiThreadOnly();
    if (hasNoAction(info.accion)) return;
    const Entry& entry = table_[std::size_t(info.accion)];
    if (!entry.run) return;
    // The action works on a copy, so only the oldvalor it leaves is passed back to the caller's
    // event.
    TInfo e = info;
    (this->*entry.run)(e, entry.deck, entry.arg);
    info.oldvalor = e.oldvalor;
}
