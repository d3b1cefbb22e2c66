/*
 * Folds letter case for the library's searches in two places: an SQL function registered on each
 * connection, and a check on the trigram index. casefoldSql lowers ASCII text byte by byte and
 * sends any other text through Qt's case folding. probe opens a throwaway in-memory database and
 * asks FTS5's trigram tokenizer how it folds each character that has a folding of its own. It
 * records each folding that the tokenizer and Qt disagree on. indexAgrees runs that probe once, on
 * its first call, and refuses any text that holds one of those foldings.
 */
#include "library/searchfold.h"

#include <string>

#include <QSet>

#include <sqlite3.h>

namespace searchfold {

namespace {

void casefoldSql(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    // A null pointer for a value that is not NULL means SQLite could not produce the text, which
    // it reports as out of memory.
    if (!p) return sqlite3_result_error_nomem(ctx);
    bool ascii = true;
    // The scan stops at the first byte of 0x80 or above, so only pure ASCII takes the byte-wise
    // path below.
    for (int i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(p[i]) < 0x80;
    if (ascii) {
        thread_local std::string out;
        out.assign(p, size_t(n));
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        // The thread_local buffer is reused by the next call on this thread, so SQLITE_TRANSIENT
        // has SQLite copy the result first.
        sqlite3_result_text(ctx, out.data(), n, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray f = QString::fromUtf8(p, n).toCaseFolded().toUtf8();
    sqlite3_result_text(ctx, f.constData(), int(f.size()), SQLITE_TRANSIENT);
}

// What the trigram tokenizer makes of the character c, read from the middle of the one
// token of "xcx"; 0 when it could not be asked.
struct TrigramFold {
    fts5_tokenizer tok{};
    Fts5Tokenizer* t = nullptr;

    explicit TrigramFold(sqlite3* db)
    {
        fts5_api* api = nullptr;
        sqlite3_stmt* st = nullptr;
        // The statement fills api through the bound pointer; if preparing fails, api stays null
        // and the check below gives up.
        if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        void* user = nullptr;
        // Any failure here leaves t null, so ok() is false and probe records nothing.
        if (!api || api->iVersion < 2 || api->xFindTokenizer(api, "trigram", &user, &tok) != SQLITE_OK) return;
        // With case sensitivity off, the tokenizer applies its own folding, which is what is
        // compared against Qt's.
        const char* args[] = {"case_sensitive", "0"};
        if (tok.xCreate(user, args, 2, &t) != SQLITE_OK) t = nullptr;
    }
    ~TrigramFold()
    {
        if (t) tok.xDelete(t);
    }
    bool ok() const { return t != nullptr; }

    char32_t operator()(char32_t c) const
    {
        // With "x" on both sides, three characters make exactly one trigram, whose middle
        // character is what the tokenizer made of c.
        const char32_t text[] = {U'x', c, U'x'};
        const QByteArray in = QString::fromUcs4(text, 3).toUtf8();
        QByteArray token;
        tok.xTokenize(t, &token, FTS5_TOKENIZE_DOCUMENT, in.constData(), int(in.size()),
                      [](void* out, int, const char* p, int n, int, int) {
                          auto* b = static_cast<QByteArray*>(out);
                          // Only the first token is kept; any later ones are ignored.
                          if (b->isEmpty()) *b = QByteArray(p, n);
                          return SQLITE_OK;
                      });
        const QList<uint> u = QString::fromUtf8(token).toUcs4();
        // A token that is not three characters long yields 0, so two such characters compare as
        // equal.
        return u.size() == 3 ? char32_t(u[1]) : 0;
    }
};

struct Disagreement {
    bool probed = false;
    QSet<char32_t> folded;  // foldings some of whose characters the index folds apart
};

// Every character with a folding other than itself is asked once per process.
Disagreement probe()
{
    Disagreement d;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
        const TrigramFold trigram(db);
        if (trigram.ok()) {
            d.probed = true;
            for (char32_t c = 1; c <= 0x10FFFF; ++c) {
                if (c >= 0xD800 && c <= 0xDFFF) continue;
                const char32_t f = QChar::toCaseFolded(c);
                // The folding f is stored rather than c, because indexAgrees is given folded text.
                // If c and its folding f come out of the tokenizer differently, a search for f
                // could miss rows that hold c.
                if (f != c && trigram(c) != trigram(f)) d.folded.insert(f);
            }
        }
    }
    sqlite3_close(db);
    return d;
}

}  // namespace

bool install(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, casefoldSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool indexAgrees(const QString& folded)
{
    // The static is initialised on the first call only, so the full scan of every code point runs
    // once per process.
    static const Disagreement d = probe();
    // If the tokenizer could not be asked, no text is trusted to the index.
    if (!d.probed) return false;
    for (char32_t c : folded.toUcs4())
        if (d.folded.contains(c)) return false;
    return true;
}

QString upperEach(const QString& s)
{
    QList<uint> letters = s.toUcs4();
    for (uint& c : letters) c = QChar::toUpper(char32_t(c));  // the one-letter capital, or c itself
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size());
}

}  // namespace searchfold
