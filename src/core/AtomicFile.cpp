#include "core/AtomicFile.h"

#include "core/FileCreation.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

struct Target
{
    AtomicFile::Kind kind = AtomicFile::Kind::Missing;
    QByteArray path;  // the file a write replaces or creates
    struct stat st = {};
    QString why;
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shapeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device node");
    return QStringLiteral("not a regular file");
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Follows the links at `path` one by one, looking at each with lstat(2), so
// that what stands at the end is known before anything is opened.
Target resolve(const QString& path)
{
    Target t;
    t.path = QFile::encodeName(path);
    const QString shown = QFile::decodeName(t.path);
    for (int links = 0;; ++links) {
        if (::lstat(t.path.constData(), &t.st) != 0) {
            const int error = errno;
            if (error == ENOENT && links == 0) {
                t.kind = AtomicFile::Kind::Missing;
            } else if (error == ENOENT) {
                t.kind = AtomicFile::Kind::DanglingLink;
                t.why = QStringLiteral("%1 is a link to %2, which does not exist")
                            .arg(shown, QFile::decodeName(t.path));
            } else if (error == ELOOP) {
                t.kind = AtomicFile::Kind::LinkLoop;
                t.why = QStringLiteral("%1 is a link loop").arg(shown);
            } else {
                t.kind = AtomicFile::Kind::Unreachable;
                t.why = QStringLiteral("%1: %2").arg(shown, errnoText(error));
            }
            return t;
        }
        if (S_ISREG(t.st.st_mode)) {
            t.kind = AtomicFile::Kind::Regular;
            return t;
        }
        if (!S_ISLNK(t.st.st_mode)) {
            t.kind = AtomicFile::Kind::NotAFile;
            t.why = links == 0 ? QStringLiteral("%1 is %2").arg(shown, shapeName(t.st.st_mode))
                               : QStringLiteral("%1 is a link to %2, which is %3")
                                     .arg(shown, QFile::decodeName(t.path), shapeName(t.st.st_mode));
            return t;
        }
        if (links == kMaxLinks) {
            t.kind = AtomicFile::Kind::LinkLoop;
            t.why = QStringLiteral("%1 is a link loop").arg(shown);
            return t;
        }
        QByteArray link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(t.path.constData(), link.data(), size_t(link.size()));
        if (size < 0 || size >= link.size()) {
            t.kind = AtomicFile::Kind::Unreachable;
            t.why = QStringLiteral("%1: %2").arg(shown, errnoText(size < 0 ? errno : ENAMETOOLONG));
            return t;
        }
        link.truncate(int(size));
        t.path = link.startsWith('/') ? link : folderOf(t.path) + '/' + link;
    }
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

// A reader that takes a file of unchanged size and time for unchanged (QSettings
// does, to the millisecond) must see the new one as changed.
void stampAfter(int fd, const struct stat& old)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return;
    const qint64 oldMs = qint64(old.st_mtim.tv_sec) * 1000 + old.st_mtim.tv_nsec / 1000000;
    const qint64 newMs = qint64(now.st_mtim.tv_sec) * 1000 + now.st_mtim.tv_nsec / 1000000;
    if (newMs > oldMs)
        return;
    const qint64 ms = oldMs + 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long(ms % 1000) * 1000000;
    ::futimens(fd, times);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts `temp` at `target`, where nothing stood when the write began; a file
// that has appeared there since is left alone.
bool placeNew(const QByteArray& temp, const QByteArray& target, int* error)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    *error = errno;
    if (*error != EINVAL && *error != ENOSYS)
        return false;
    // A file system without that rename: a hard link fails on anything there too.
    if (::link(temp.constData(), target.constData()) != 0) {
        *error = errno;
        return false;
    }
    ::unlink(temp.constData());
    return true;
}
}  // namespace

AtomicFile::Kind AtomicFile::kindOf(const QString& path, QString* why)
{
    const Target t = resolve(path);
    if (why)
        *why = t.why;
    return t.kind;
}

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    const Target target = resolve(path);
    const bool replacing = target.kind == Kind::Regular;
    if (!replacing && target.kind != Kind::Missing)
        return fail(error, target.why);

    const QByteArray folder = folderOf(target.path);
    const QByteArray name = target.path.mid(target.path.lastIndexOf('/') + 1);
    QByteArray temp;
    int fd = -1;
    // New files get 0666 less the umask, as any other program's would; a file
    // replaced passes its mode and owner on (never those of anything a link
    // passed through).
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + "/." + name + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".new";
        fd = FileCreation::createFile(temp.constData(), O_WRONLY, 0666, replacing ? &target.st : nullptr);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(error, QStringLiteral("%1: %2").arg(QFile::decodeName(folder), errnoText(errno)));

    int failure = 0;
    // Where the file system reports a lack of room only when the data goes to
    // the disk, the sync is the first to see it.
    if (!failure && (!writeAll(fd, bytes) || ::fsync(fd) != 0))
        failure = errno ? errno : EIO;
    if (!failure && replacing)
        stampAfter(fd, target.st);
    if (::close(fd) != 0 && !failure)
        failure = errno;

    if (!failure) {
        if (replacing) {
            // What stood there may have been swapped since it was looked at.
            struct stat now;
            if (::lstat(target.path.constData(), &now) != 0 || !S_ISREG(now.st_mode) || !sameFile(now, target.st))
                failure = EBUSY;
            else if (std::rename(temp.constData(), target.path.constData()) != 0)
                failure = errno;
        } else if (!placeNew(temp, target.path, &failure)) {
            failure = failure ? failure : EEXIST;
        }
    }
    if (failure) {
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("%1: %2").arg(QFile::decodeName(target.path), errnoText(failure)));
    }
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool AtomicFile::read(const QString& path, QByteArray* bytes, bool* exists, QString* error, qint64 limit)
{
    bytes->clear();
    if (exists)
        *exists = false;
    const Target target = resolve(path);
    if (target.kind == Kind::Missing || target.kind == Kind::DanglingLink)
        return true;
    if (target.kind != Kind::Regular)
        return fail(error, target.why);
    // Non-blocking, so that whatever may have been put there since it was
    // looked at cannot hold the open; then it must still be a regular file.
    const int fd = ::open(target.path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("%1: %2").arg(path, errnoText(errno)));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("%1 is %2").arg(path, shapeName(st.st_mode)));
    }
    if (exists)
        *exists = true;
    QByteArray data;
    char chunk[65536];
    for (;;) {
        size_t want = sizeof chunk;
        if (limit >= 0)
            want = size_t(qMin<qint64>(qint64(want), limit - data.size()));
        if (want == 0)
            break;
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(error, QStringLiteral("%1: %2").arg(path, errnoText(e)));
        }
        if (n == 0)
            break;
        data.append(chunk, int(n));
    }
    ::close(fd);
    *bytes = data;
    return true;
}
