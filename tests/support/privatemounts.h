// Mounts for a test that runs in a mount namespace of its own (privatemounts.sh, the test's
// PRIVATE_MOUNTS): a file or folder bound read-only onto itself, a small tmpfs, a file system
// filled to its last byte. Each answers false with the reason when the machine does not allow
// it (the test then skips with that reason).
#pragma once

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QString>

namespace testsupport {

inline bool privateMounts(QString* why)
{
    if (qEnvironmentVariableIsSet("OSTREL_PRIVATE_MOUNTS")) return true;
    *why = QStringLiteral("the test does not run in a mount namespace of its own (unshare -rm is not allowed here)");
    return false;
}

inline bool failed(QString* why, const char* what, const QString& path)
{
    *why = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// `path` bound onto itself and made read-only: neither its owner nor root writes through it.
inline bool bindReadOnly(const QString& path, QString* why)
{
    if (!privateMounts(why)) return false;
    const QByteArray p = QFile::encodeName(path);
    struct statvfs vfs {};
    if (statvfs(p.constData(), &vfs) != 0) return failed(why, "statvfs", path);
    if (mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0) return failed(why, "bind", path);
    // the flags the mount had stay (a user namespace may not clear them)
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[] = {{ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                                                            {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                                                            {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [st, ms] : kept)
        if (vfs.f_flag & st) flags |= ms;
    if (mount(nullptr, p.constData(), nullptr, flags, nullptr) != 0) {
        const int e = errno;
        umount2(p.constData(), MNT_DETACH);
        errno = e;
        return failed(why, "read-only remount of", path);
    }
    return true;
}

// a tmpfs of `bytes` on `folder`
inline bool mountTmpfs(const QString& folder, qint64 bytes, QString* why)
{
    if (!privateMounts(why)) return false;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (mount("ostreltest", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return failed(why, "tmpfs on", folder);
    return true;
}

// A file `path` that takes every byte left on its file system.
inline bool fillUp(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return failed(why, "open", path);
    static const char block[4096] = {};
    for (size_t n = sizeof block; n > 0; n /= 2)
        while (::write(fd, block, n) == ssize_t(n)) {
        }
    ::close(fd);
    return true;
}

// Undone at once, whatever still has it open (the mount goes when nothing uses it).
inline void unmount(const QString& path) { umount2(QFile::encodeName(path).constData(), MNT_DETACH); }

}  // namespace testsupport
