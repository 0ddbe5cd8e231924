/*
 * Builds the file system shapes a test needs at a path, using direct POSIX calls so links are made
 * and read exactly as they stand, and describes what is there before and after a write. make()
 * first disarms any swap and creation hook left from an earlier test, then creates the shape. Far
 * ends go in the caller's folder or, for the cross-file-system case, on a tmpfs that
 * OtherFileSystem mounts once per run. standing(), modeAtEnd(), contentAtEnd() and the owner
 * queries read the result back. swapForFifoMeanwhile() and its creation hook share the file-scope
 * Swap, and the hook acts at most once per arming.
 */
#include "PathShape.h"

#include "core/FileCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Converts to the local 8-bit file name encoding the POSIX calls take.
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// Always returns false so callers can write `return failed(...)`; it reads errno at once, so it
// must come straight after the failing call. `why` may be null.
bool failed(QString* why, const QString& what)
{
    if (why)
        *why = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Truncates and writes the three bytes "old", then sets the mode with chmod so the umask cannot
// change it: under a 077 umask the new file would otherwise be 0600 where 0640 was asked.
bool writeFile(const QString& path, mode_t mode, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("old") != 3)
        return failed(why, path);
    file.close();
    if (::chmod(local(path).constData(), mode) != 0)
        return failed(why, path);
    return true;
}

// Makes `at` a symbolic link whose text is `to` exactly, relative or absolute as given; it fails
// if anything already stands at `at`.
bool link(const QString& to, const QString& at, QString* why)
{
    if (::symlink(local(to).constData(), local(at).constData()) != 0)
        return failed(why, at);
    return true;
}

// Makes a special file of `type`, a character device or a socket here; `device` is used only for
// device nodes.
bool node(const QString& path, mode_t type, dev_t device, QString* why)
{
    if (::mknod(local(path).constData(), type | 0666, device) != 0)
        return failed(why, path);
    // mknod's mode passes through the umask; the node is made as a system's is.
    ::chmod(local(path).constData(), 0666);
    return true;
}

// Every entry's name, hidden ones included, comma-joined, so standing() shows any file a writer
// left beside its target.
QString folderListing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(',');
}

// A small tmpfs of the run's own, mounted at its first use and gone at exit.
class OtherFileSystem
{
public:
    // Built at the first call, which is the only time the mount is tried; a failure stays in `why`
    // for the whole run.
    static OtherFileSystem& instance()
    {
        static OtherFileSystem fileSystem;
        return fileSystem;
    }
    // The body runs before m_dir is destroyed, so the lazy detach comes before the temporary
    // folder is removed.
    ~OtherFileSystem()
    {
        if (!folder.isEmpty())
            ::umount2(local(folder).constData(), MNT_DETACH);
    }

    QString folder;  // empty when none could be mounted
    QString why;

private:
    // Mounts only as root, on a fresh temporary folder, nosuid and nodev, 1 MiB; `folder` is set
    // only after success, so empty means no tmpfs.
    OtherFileSystem()
    {
        if (::geteuid() != 0) {
            why = QStringLiteral("a file system can only be mounted as root");
            return;
        }
        if (!m_dir.isValid()) {
            why = QStringLiteral("no folder to mount a file system on");
            return;
        }
        if (::mount("desklink-test", local(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m,mode=0755")
            != 0) {
            why = QStringLiteral("no tmpfs could be mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        folder = m_dir.path();
    }
    QTemporaryDir m_dir;
};

// Ids of the "nobody" account, or 65534 for both when it is not in the password database.
void otherUserIds(uid_t* uid, gid_t* gid)
{
    const passwd* entry = ::getpwnam("nobody");
    *uid = entry ? entry->pw_uid : 65534;
    *gid = entry ? entry->pw_gid : 65534;
}

bool giveToOtherUser(const QString& path, QString* why)
{
    uid_t uid;
    gid_t gid;
    otherUserIds(&uid, &gid);
    if (::chown(local(path).constData(), uid, gid) != 0)
        return failed(why, path);
    return true;
}

QString ownerOf(const struct stat& st)
{
    return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
}

// The swap armed by swapForFifoMeanwhile().
struct Swap
{
    // The hook's exchange(false) lets only one call act per arming.
    std::atomic<bool> armed{false};
    QByteArray end;
    // The start of a temporary name beside the target, e.g. ".m1.txt." for m1.txt.
    QByteArray tempPrefix;
};
// The hook lambda is captureless, so it reads its state here.
Swap s_swap;
}  // namespace

// Shapes where a write lands in, or creates, a regular file: an empty spot, a regular or another
// user's file, or a link ending at a regular file.
bool PathShape::writable(Shape shape)
{
    return shape == Absent || shape == Regular || linkToFile(shape) || shape == OtherUsersFile
        || shape == InOtherUsersFolder;
}

bool PathShape::absent(Shape shape)
{
    return shape == Absent || shape == InOtherUsersFolder;
}

bool PathShape::linkToFile(Shape shape)
{
    return shape == LinkToFile || shape == LinkChain || shape == LinkAcrossFileSystems;
}

// Root checks come first; for LinkAcrossFileSystems the call may mount the tmpfs, and `why` is
// empty once mounted.
QString PathShape::unavailable(Shape shape)
{
    if ((shape == DeviceNode || shape == LinkToDeviceNode) && ::geteuid() != 0)
        return QStringLiteral("a private device node can only be made as root");
    if ((shape == OtherUsersFile || shape == InOtherUsersFolder) && ::geteuid() != 0)
        return QStringLiteral("a file can only be given to another user as root");
    if (shape == LinkAcrossFileSystems)
        return OtherFileSystem::instance().why;
    return QString();
}

// Indexed by the enum value, so the order must match Shape's declaration.
QString PathShape::name(Shape shape)
{
    static const char* const names[] = {"nothing",       "regular file",      "link to a 0600 file",
                                        "chain of relative links", "dangling link", "link loop",
                                        "device node",   "link to a device node", "FIFO",
                                        "link to a FIFO", "socket",           "folder",
                                        "link onto another file system", "another user's file",
                                        "nothing, in another user's folder"};
    return QString::fromLatin1(names[shape]);
}

QList<PathShape::Shape> PathShape::all()
{
    return {Absent, Regular,  LinkToFile, LinkChain, DanglingLink, LinkLoop, DeviceNode, LinkToDeviceNode,
            Fifo,   LinkToFifo, Socket,   Folder,       LinkAcrossFileSystems, OtherUsersFile,  InOtherUsersFolder};
}

bool PathShape::make(Shape shape, const QString& path, const QString& elsewhere, QString* why)
{
    // Disarms any swap and removes the hook before anything is made, so a swap armed in an earlier
    // test cannot fire on this one's files.
    s_swap.armed = false;
    FileCreation::setCreatedHookForTests({});
    // The parent folder comes first, so every shape can be made at a nested path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The shape number keeps far ends of different shapes apart in one `elsewhere`: "/e" with
    // LinkToFifo gives "/e/far-9".
    const QString far = elsewhere + QStringLiteral("/far-") + QString::number(int(shape));
    switch (shape) {
    case Absent:
        return true;
    case Regular:
        return writeFile(path, 0640, why);
    case LinkToFile:
        return writeFile(far, 0600, why) && link(far, path, why);
    case LinkChain: {
        // Both links are relative: for path /t/a/f, elsewhere /t/e and shape 3, far-3.middle holds
        // "far-3" and f holds "../e/far-3.middle".
        const QString middle = far + QStringLiteral(".middle");
        return writeFile(far, 0600, why) && link(QFileInfo(far).fileName(), middle, why)
            && link(QDir(QFileInfo(path).absolutePath()).relativeFilePath(middle), path, why);
    }
    case DanglingLink:
        return link(far, path, why);
    case LinkLoop:
        // `far` points back at `path` and `path` at `far`, so following either never ends.
        return link(path, far, why) && link(far, path, why);
    case DeviceNode:
        return node(path, S_IFCHR, makedev(1, 3), why);
    case LinkToDeviceNode:
        return node(far, S_IFCHR, makedev(1, 3), why) && link(far, path, why);
    case Fifo:
        if (::mkfifo(local(path).constData(), 0644) != 0)
            return failed(why, path);
        return true;
    case LinkToFifo:
        if (::mkfifo(local(far).constData(), 0644) != 0)
            return failed(why, far);
        return link(far, path, why);
    case Socket:
        return node(path, S_IFSOCK, 0, why);
    case Folder:
        // Made with an entry inside, so the folder is not empty.
        return QDir().mkpath(path + QStringLiteral("/inside"));
    case LinkAcrossFileSystems: {
        // The tmpfs lasts the whole run, so each call takes a new name; unavailable() must be
        // checked first, because `folder` is empty without a mount.
        static int made = 0;
        const QString onOther = OtherFileSystem::instance().folder + QStringLiteral("/far-") + QString::number(++made);
        return writeFile(onOther, 0600, why) && link(onOther, path, why);
    }
    case OtherUsersFile:
        return writeFile(path, 0640, why) && giveToOtherUser(path, why);
    case InOtherUsersFolder:
        // Only the parent folder changes owner; nothing is made at the path.
        return giveToOtherUser(QFileInfo(path).absolutePath(), why);
    }
    return false;
}

QString PathShape::otherUser()
{
    uid_t uid;
    gid_t gid;
    otherUserIds(&uid, &gid);
    return QStringLiteral("%1:%2").arg(uid).arg(gid);
}

// stat follows links, so a dangling link or a loop gives an empty string.
QString PathShape::ownerAtEnd(const QString& path)
{
    struct stat st;
    return ::stat(local(path).constData(), &st) == 0 ? ownerOf(st) : QString();
}

// An existing file keeps its owner. A new file made as root takes the parent folder's owner unless
// root owns that folder. Not being root, or having no parent to stat, gives an empty string.
QString PathShape::ownerAfterWrite(const QString& path)
{
    struct stat st;
    if (::stat(local(path).constData(), &st) == 0)
        return ownerOf(st);
    if (::geteuid() != 0 || ::stat(local(QFileInfo(path).absolutePath()).constData(), &st) != 0 || st.st_uid == 0)
        return QString();
    return ownerOf(st);
}

void PathShape::swapForFifoMeanwhile(const QString& path)
{
    s_swap.end = local(path);
    s_swap.tempPrefix = '.' + local(QFileInfo(path).fileName()) + '.';
    s_swap.armed = true;
    // Receives each created path and compares only the base name after the last '/'. The first
    // match wins the exchange, and the entry at `path` is then unlinked and replaced by a FIFO.
    FileCreation::setCreatedHookForTests([](const char* made) {
        const QByteArray name = QByteArray(made).mid(QByteArray(made).lastIndexOf('/') + 1);
        if (!name.startsWith(s_swap.tempPrefix) || !s_swap.armed.exchange(false))
            return;
        ::unlink(s_swap.end.constData());
        ::mkfifo(s_swap.end.constData(), 0644);
    });
}

QString PathShape::standing(const QString& path)
{
    QString out;
    QString at = path;
    QStringList folders;
    // At most 8 hops, so a link loop ends after 8 entries instead of running forever.
    for (int hop = 0; hop < 8; ++hop) {
        folders << QFileInfo(at).absolutePath();
        struct stat st;
        // lstat describes the link itself, not its target; a missing entry ends the chain.
        if (::lstat(local(at).constData(), &st) != 0) {
            out += at + QStringLiteral(" absent");
            break;
        }
        // Type and permission bits in octal, then the device number and inode; a changed inode
        // shows a replaced file even when the content is equal.
        out += QStringLiteral("%1 type %2 mode %3 rdev %4 ino %5")
                   .arg(at)
                   .arg(st.st_mode & S_IFMT, 0, 8)
                   .arg(st.st_mode & 07777, 0, 8)
                   .arg(quint64(st.st_rdev))
                   .arg(quint64(st.st_ino));
        if (S_ISLNK(st.st_mode)) {
            // An empty target ends the chain; otherwise the next hop starts from it.
            const QString target = QFileInfo(at).symLinkTarget();
            out += QStringLiteral(" -> ") + target + '\n';
            if (target.isEmpty())
                break;
            at = target;
            continue;
        }
        // Content is read only from regular files, so FIFOs and devices are never opened.
        if (S_ISREG(st.st_mode))
            out += QStringLiteral(" content ") + QString::fromLatin1(contentAtEnd(at).toHex());
        break;
    }
    folders.removeDuplicates();
    for (const QString& folder : folders)
        out += QStringLiteral("\n%1: %2").arg(folder, folderListing(folder));
    return out;
}

// stat follows links; 07777 keeps the setuid, setgid and sticky bits along with the permissions.
int PathShape::modeAtEnd(const QString& path)
{
    struct stat st;
    if (::stat(local(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The type is checked first, so a FIFO, whose open would block, is never opened.
QByteArray PathShape::contentAtEnd(const QString& path)
{
    struct stat st;
    if (::stat(local(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PathShape::isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}
