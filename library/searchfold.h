// The letter case of the library's searches: simple Unicode case folding, for every letter
// (é finds É, ö finds Ö, ñ finds Ñ), one character for one, so "ss" does not find "ß".
// casefold(x) is the same folding as an SQL function. The trigram index that narrows a
// search folds by SQLite's own table, older than Qt's: indexAgrees says whether that table
// folds every character that has the same folding as a letter of the text alike, so that the
// index never leaves out a row the folding finds.
#pragma once

#include <QString>

struct sqlite3;

namespace searchfold {

// registers casefold(x) on the connection (NULL stays NULL; other values fold as text)
bool install(sqlite3* db);

inline QString fold(const QString& s) { return s.toCaseFolded(); }

// The search boxes' capitals, letter by letter: a letter whose capital is one letter takes it
// (é gives É, ø gives Ø); one whose capital is more than one (ß, whose capital is "SS") stays
// as it is, so that what the box shows still folds to what the user typed.
QString upperEach(const QString& s);

// true when the trigram index finds every row that holds `folded` (a folded text)
bool indexAgrees(const QString& folded);

}  // namespace searchfold
