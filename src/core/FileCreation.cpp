#include "core/FileCreation.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(const char*)> s_createdHook;

// The folder part of `path` into `out`; false when it does not fit.
bool folderOf(const char* path, char* out, std::size_t size)
{
    const char* slash = std::strrchr(path, '/');
    const char* from = slash ? path : ".";
    const std::size_t length = !slash || slash == path ? 1 : std::size_t(slash - path);
    if (length + 1 > size)
        return false;
    std::memcpy(out, from, length);
    out[length] = '\0';
    return true;
}

// The process's umask, read without changing it: umask(2) can only be read by
// setting it, which would widen what other threads create meanwhile. Where it
// cannot be read, the narrowest usual one.
mode_t currentUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 077;
    char text[4096];
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + length, sizeof text - 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += std::size_t(n);
        if (length == sizeof text - 1)
            break;
    }
    ::close(fd);
    text[length] = '\0';
    const char* at = std::strstr(text, "\nUmask:");
    if (!at)
        return 077;
    at += 7;
    while (*at == ' ' || *at == '\t')
        ++at;
    mode_t mask = 0;
    bool any = false;
    for (; *at >= '0' && *at <= '7'; ++at, any = true)
        mask = mask * 8 + mode_t(*at - '0');
    return any ? mask & 0777 : 077;
}

// As root, whom a new entry in `folder` goes to: the folder's owner and group,
// unless root owns the folder (then the entry is root's as the system makes it).
bool ownerFor(const char* folder, uid_t* uid, gid_t* gid)
{
    if (::geteuid() != 0)
        return false;
    struct stat st;
    if (::stat(folder, &st) != 0 || st.st_uid == 0)
        return false;
    *uid = st.st_uid;
    *gid = st.st_gid;
    return true;
}

// One folder whose parent stands.
bool makeFolder(const char* path)
{
    struct stat st;
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    char parent[PATH_MAX];
    if (!folderOf(path, parent, sizeof parent)) {
        errno = ENAMETOOLONG;
        return false;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    const bool give = ownerFor(parent, &uid, &gid);
    if (::mkdir(path, give ? 0700 : 0777) != 0) {
        const int error = errno;
        // Made meanwhile by someone else: as good.
        if (error == EEXIST && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        errno = error;
        return false;
    }
    if (s_createdHook)
        s_createdHook(path);
    if (!give)
        return true;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only the folder just made (root's, and private) is given away.
    bool given = ::fstat(fd, &st) == 0 && st.st_uid == 0;
    if (!given)
        errno = EEXIST;
    given = given && ::fchown(fd, uid, gid) == 0 && ::fchmod(fd, 0777 & ~currentUmask()) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return given;
}
}  // namespace

int FileCreation::createFile(const char* path, int flags, mode_t mode, const struct stat* like)
{
    uid_t uid = 0;
    gid_t gid = 0;
    bool give = false;
    bool setMode = false;
    mode_t last = mode & 0777;
    if (like) {
        give = ::geteuid() == 0;
        uid = like->st_uid;
        gid = like->st_gid;
        last = like->st_mode & 07777;
        setMode = true;
    } else {
        char folder[PATH_MAX];
        if (!folderOf(path, folder, sizeof folder)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        give = ownerFor(folder, &uid, &gid);
        if (give) {
            last &= ~currentUmask();
            setMode = true;
        }
    }
    // Until it has its owner, open to root alone; and never wider than it ends.
    const mode_t first = give ? (last & 0700) : (last & 0777);
    int fd;
    do {
        fd = ::open(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, first);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (s_createdHook)
        s_createdHook(path);
    // Made under another file-system identity than root's, the file is as the
    // system made it; one that already has its owner and group is not given.
    struct stat made;
    if (give && ::fstat(fd, &made) == 0 && (made.st_uid != 0 || (made.st_uid == uid && made.st_gid == gid)))
        give = false;
    if ((give && ::fchown(fd, uid, gid) != 0) || (setMode && ::fchmod(fd, last) != 0)) {
        const int error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
        return -1;
    }
    return fd;
}

bool FileCreation::makeFolders(const char* folder)
{
    char part[PATH_MAX];
    const std::size_t length = std::strlen(folder);
    if (length == 0) {
        errno = ENOENT;
        return false;
    }
    if (length >= sizeof part) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(part, folder, length + 1);
    // Each leading part in turn, up to the whole.
    for (std::size_t i = 1; i <= length; ++i) {
        if ((i < length && part[i] != '/') || part[i - 1] == '/')
            continue;
        const char kept = part[i];
        part[i] = '\0';
        const bool made = makeFolder(part);
        part[i] = kept;
        if (!made)
            return false;
    }
    return true;
}

bool FileCreation::makeFolders(const QString& folder, QString* error)
{
    if (makeFolders(QFile::encodeName(folder).constData()))
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

void FileCreation::setCreatedHookForTests(std::function<void(const char* path)> hook)
{
    s_createdHook = std::move(hook);
}
