/*
 * Builds the controller set and reads the keyboard map. The constructor passes a lambda that calls
 * dispatcher.updatecontroler to the keyboard, MIDI and HID inputs, so every input event ends in
 * the dispatcher. loadKeyboardMap reads devices/teclado.key through a TControladora that lives
 * only for that call.
 */
#include "controllers/controllerset.h"

#include <memory>

#include "controllers/profilepath.h"
#include "controllers/tcontroladora.h"

// Members are built in their header order, not in the order of this list, so dispatcher exists
// before keyboard, midi and hid are given lambdas that call it. lights comes after midi and hid,
// so it can take them.
ControllerSet::ControllerSet(ControllerSurface& surface, DispatcherState& flags, ControllerValues& copies,
                             PSoundConfig& config, midi::Backend& backend, const QString& profile,
                             hid::Backend& hidBackend)
    : values(copies),
      state(flags),
      dispatcher(surface, values, state, tables),
      keyboard(tables, bp, surface, [this](TInfo& e) { dispatcher.updatecontroler(e); }),
      midi(
          tables, state, surface, config, bp, bp2, [this](TInfo& e) { dispatcher.updatecontroler(e); }, backend,
          profile),
      hid(
          tables, state, surface, config, bp, [this](TInfo& e) { dispatcher.updatecontroler(e); },
          [this] { return lights.lightText(); }, hidBackend, profile),
      valueCopy(surface, values, state),
      lights(tables, state, surface, config, midi, &hid),
      surface_(surface),
      profile_(profile)
{
}

void ControllerSet::loadKeyboardMap()
{
    // The loader is handed the shared tables and is freed when this function returns.
    auto controla2 = std::make_unique<TControladora>(tables, surface_, profile_);
    controla2->loadteclado(ProfilePath::find(profile_, QStringLiteral("devices/teclado.key")));
}
