// The audio files the library takes, one list for the adding paths, the folder scan and the
// "Add files" dialog: mp3, wav, ogg, mp1, mp2, wma, flac and aiff, in the order a folder scan
// lists a folder's files. A file's type is the extension after the last dot of its name,
// in any case.
#pragma once

#include <iterator>

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace audiotypes {

inline constexpr const char* kTypes[] = {"mp3", "wav", "ogg", "mp1", "mp2", "wma", "flac", "aiff"};

// the place of the file's type in kTypes, -1 for a type the library does not take
inline int rank(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return -1;
    const QString ext = name.mid(dot + 1);
    for (int i = 0; i < int(std::size(kTypes)); ++i)
        if (ext.compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

inline bool accepted(const QString& path) { return rank(path) >= 0; }

// "*.mp3", "*.wav", ...: the name patterns of the dialogs' file lists (matched ignoring case)
inline QStringList patterns()
{
    QStringList p;
    for (const char* t : kTypes) p << QStringLiteral("*.") + QLatin1String(t);
    return p;
}

}  // namespace audiotypes
