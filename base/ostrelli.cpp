/*
 * Builds the per-user data folder path under Documents, falling back to the home folder when
 * Documents is unknown.
 */
#include "base/ostrelli.h"

#include <QStandardPaths>

QString RemoveBackslash(const QString& s)
{
    // The first two characters are kept as they are, so a leading "//" survives the collapse.
    if (s.size() <= 2) return s;
    QString rest = s.mid(2);
    rest.replace(QStringLiteral("//"), QStringLiteral("/"));
    return s.left(2) + rest;
}

QString GetUserProfile()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return RemoveBackslash(docs + QStringLiteral("/OSTREL_KORVANTA/"));
}
