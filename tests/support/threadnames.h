// The threads of a process by name, as the system lists them (/proc/PID/task/*/comm), and the
// check that each thread the program starts has a name of its own: none but the main thread
// carries the main thread's name, which every thread inherits until it names itself.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <map>
#include <sys/types.h>

// Thread id -> name, for every thread of `pid` alive now.
inline std::map<int, QString> threadNames(pid_t pid)
{
    std::map<int, QString> names;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) names[tid.toInt()] = QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// The threads of `pid` besides the main one that carry the main thread's name, as
// "name/tid", and the names of all as "name/tid" in *all.
inline QStringList unnamedThreads(pid_t pid, QStringList* all = nullptr)
{
    const std::map<int, QString> names = threadNames(pid);
    const auto main = names.find(int(pid));
    QStringList unnamed;
    for (const auto& [tid, name] : names) {
        if (all) all->append(name + QLatin1Char('/') + QString::number(tid));
        if (tid != int(pid) && main != names.end() && name == main->second)
            unnamed.append(name + QLatin1Char('/') + QString::number(tid));
    }
    return unnamed;
}
