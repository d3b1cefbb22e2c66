/*
 * Builds upper-cased copies of the input and output name tables once, so each look-up upper-cases
 * only the name it is asked for. It also reads a definition document row by row for the loaders
 * and routes any parse error to showError or to the surface. HexToByte reads a two-digit hex byte.
 */
#include "controllers/tcontroladora.h"

#include <chrono>
#include <thread>

#include <QFileInfo>

#include "controllers/controlnames.h"
#include "controllers/definitionrow.h"
#include "controllers/dispatch/controllersurface.h"
#include "platform/sys/threadrules.h"
#include "platform/xml/xmldocument.h"

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// For example, "7f" gives 7*16+15 = 127 and "FF00" gives 255, since characters after the second
// are ignored; "1G" and "A" give nothing.
std::optional<int> HexToByte(const QString& text)
{
    if (text.size() < 2) return std::nullopt;
    const int hi = hexDigit(text[0]), lo = hexDigit(text[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return hi * 16 + lo;
}

TControladora::TControladora(ControllerTables& form, ControllerSurface& surface, const QString& profile)
    : mmform(form), surface_(surface), profile_(profile)
{
    for (int i = 0; i < kInputCodes; ++i) {
        midiconst[size_t(i)] = latin1(ctl::kInputNames[size_t(i)]);
        inputUpper_[size_t(i)] = upperAscii(midiconst[size_t(i)]);
    }
    for (int i = 0; i < kOutputCodes; ++i) {
        midiconstl[size_t(i)] = latin1(ctl::kOutputNames[size_t(i)]);
        outputUpper_[size_t(i)] = upperAscii(midiconstl[size_t(i)]);
    }
}

QString TControladora::upperAscii(const QString& s)
{
    // This requires the UI thread, so the constructor, which calls it for every name, must run
    // there too.
    threads::uiThreadOnly();
    QString u = s;
    for (QChar& c : u)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return u;
}

// the last code whose name matches, walking the whole table
template <size_t N>
static int lookup(const std::array<QString, N>& upper, const QString& name)
{
    const QString u = TControladora::upperAscii(name);
    // 0 doubles as the not-found result, so an unknown name and the name of code 0 give the same
    // code.
    int code = 0;
    for (size_t i = 0; i < N; ++i)
        if (upper[i] == u) code = int(i);
    return code;
}

int TControladora::damecontrol(const QString& name) const { return lookup(inputUpper_, name); }

int TControladora::damecontrolou(const QString& name) const { return lookup(outputUpper_, name); }

void TControladora::readRows(const QString* path, const QByteArray* data,
                             const std::function<void(const DefinitionRow&)>& each)
{
    threads::uiThreadOnly();
    XmlDocument doc;
    try {
        // Data wins when both are given; a failed parse is thrown as a row error so that one
        // handler shows the message for both.
        if (!(data ? doc.loadData(*data) : doc.loadFile(*path))) throw DefinitionRow::Error();
        XmlElement row = doc.root().firstChild("ROW");
        if (row.isNull()) throw DefinitionRow::Error();
        for (; !row.isNull(); row = row.nextSibling()) each(DefinitionRow(row));
    } catch (const DefinitionRow::Error&) {
        const QString message = QStringLiteral("XML Error...Not Loaded");
        if (showError) showError(message);
        else surface_.ShowMessage(message);
    }
}

void TControladora::pause() const
{
    // A value of zero or less means no sleep.
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
}
