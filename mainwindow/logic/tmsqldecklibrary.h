// The library database as the decks write their tempo, cues and time back into it.
#pragma once

#include <memory>

#include "engine/decklibrary.h"

class Tmsql;

class TmsqlDeckLibrary : public DeckLibrary {
public:
    // `sql`: the window's database, made with the engine and opened at start-up before any deck
    // exists. A save while none is open throws std::logic_error.
    explicit TmsqlDeckLibrary(const std::unique_ptr<Tmsql>& sql) : sql_(sql) {}
    void salvatag(const PRecord& record, const QString& filename) override;

private:
    const std::unique_ptr<Tmsql>& sql_;
};
