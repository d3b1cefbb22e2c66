/*
 * Free helpers for SQL literals, number texts, blank trimming, hex and file paths. Every number
 * text goes through the C locale, and QFloat and QN both format through FloatText, so their output
 * agrees.
 */
#include "base/microsf.h"

#include "platform/sys/screendpi.h"

#include <cmath>

#include <QFileInfo>
#include <QLocale>

QString QS(const QString& s)
{
    QString out = s;
    // Inner quotes are doubled, then the whole is wrapped: O'Neil becomes 'O''Neil'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString FloatText(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("0");
    // 15 significant digits, trailing zeros dropped: the general format of the stored texts
    QString t = QLocale::c().toString(v, 'g', 15);
    // The 'g' format prints negative zero as -0; it is folded so a zero is always stored as 0.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

QString QFloat(double v) { return QS(FloatText(v)); }

QString QN(const QString& s)
{
    bool ok = false;
    // Surrounding whitespace is ignored; text the C locale cannot read as a number becomes 0.
    const double v = QLocale::c().toDouble(s.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return QStringLiteral("0");
    return FloatText(v);
}

QString QSS(const QString& s) { return s; }

QString LTrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

QString ByteToHex(uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    return QString(QLatin1Char(digits[b >> 4])) + QLatin1Char(digits[b & 15]);
}

QString ShortFileName(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) return QString();
    return path;
}

QString LongFileName(const QString& path)
{
    // Linux names have one form only; "*", "?" and "\" are ordinary characters here
    if (path.isEmpty() || !QFileInfo::exists(path)) return QString();
    return path;
}

int64_t roundEven(double v)
{
    if (!std::isfinite(v)) return 0;
    // nearbyint follows the current rounding mode, by default nearest with ties to even: 2.5 gives
    // 2, 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(v));
}

int MinMaxInt(int value, int lo, int hi)
{
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

void GetSystemDPI(int& x, int& y)
{
    const sys::Dpi d = sys::screenDpi();
    x = d.x;
    y = d.y;
}

QString formatFixed(double v, int intDigits, int decimals)
{
    if (!std::isfinite(v)) v = 0;
    const double scale = std::pow(10.0, decimals);
    // The magnitude is rounded and the sign added after padding: -3.14159 with 2 and 2 gives r
    // 3.14, text "3.14", padded to "03.14", then "-03.14".
    const double r = std::nearbyint(std::fabs(v) * scale) / scale;
    QString s = QString::number(r, 'f', decimals);
    const int dot = s.indexOf(QLatin1Char('.'));
    const int have = dot < 0 ? int(s.size()) : dot;
    if (have < intDigits) s.prepend(QString(intDigits - have, QLatin1Char('0')));
    // A value that rounds to zero gets no minus: -0.001 at two decimals gives 00.00.
    if (v < 0 && r != 0) s.prepend(QLatin1Char('-'));
    return s;
}
