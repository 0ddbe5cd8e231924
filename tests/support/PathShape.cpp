#include "PathShape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

bool failed(QString* why, const QString& what)
{
    if (why)
        *why = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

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

bool link(const QString& to, const QString& at, QString* why)
{
    if (::symlink(local(to).constData(), local(at).constData()) != 0)
        return failed(why, at);
    return true;
}

bool node(const QString& path, mode_t type, dev_t device, QString* why)
{
    if (::mknod(local(path).constData(), type | 0666, device) != 0)
        return failed(why, path);
    // mknod's mode passes through the umask; the node is made as a system's is.
    ::chmod(local(path).constData(), 0666);
    return true;
}

QString folderListing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(',');
}
}  // namespace

bool PathShape::writable(Shape shape)
{
    return shape == Absent || shape == Regular || shape == LinkToFile || shape == LinkChain;
}

bool PathShape::needsRoot(Shape shape)
{
    return shape == DeviceNode || shape == LinkToDeviceNode;
}

QString PathShape::name(Shape shape)
{
    static const char* const names[] = {"nothing",       "regular file",      "link to a 0600 file",
                                        "chain of relative links", "dangling link", "link loop",
                                        "device node",   "link to a device node", "FIFO",
                                        "link to a FIFO", "socket",           "folder"};
    return QString::fromLatin1(names[shape]);
}

QList<PathShape::Shape> PathShape::all()
{
    return {Absent, Regular,  LinkToFile, LinkChain, DanglingLink, LinkLoop, DeviceNode, LinkToDeviceNode,
            Fifo,   LinkToFifo, Socket,   Folder};
}

bool PathShape::make(Shape shape, const QString& path, const QString& elsewhere, QString* why)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString far = elsewhere + QStringLiteral("/far-") + QString::number(int(shape));
    switch (shape) {
    case Absent:
        return true;
    case Regular:
        return writeFile(path, 0640, why);
    case LinkToFile:
        return writeFile(far, 0600, why) && link(far, path, why);
    case LinkChain: {
        const QString middle = far + QStringLiteral(".middle");
        return writeFile(far, 0600, why) && link(QFileInfo(far).fileName(), middle, why)
            && link(QDir(QFileInfo(path).absolutePath()).relativeFilePath(middle), path, why);
    }
    case DanglingLink:
        return link(far, path, why);
    case LinkLoop:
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
        return QDir().mkpath(path + QStringLiteral("/inside"));
    }
    return false;
}

QString PathShape::standing(const QString& path)
{
    QString out;
    QString at = path;
    QStringList folders;
    for (int hop = 0; hop < 8; ++hop) {
        folders << QFileInfo(at).absolutePath();
        struct stat st;
        if (::lstat(local(at).constData(), &st) != 0) {
            out += at + QStringLiteral(" absent");
            break;
        }
        out += QStringLiteral("%1 type %2 mode %3 rdev %4 ino %5")
                   .arg(at)
                   .arg(st.st_mode & S_IFMT, 0, 8)
                   .arg(st.st_mode & 07777, 0, 8)
                   .arg(quint64(st.st_rdev))
                   .arg(quint64(st.st_ino));
        if (S_ISLNK(st.st_mode)) {
            const QString target = QFileInfo(at).symLinkTarget();
            out += QStringLiteral(" -> ") + target + '\n';
            if (target.isEmpty())
                break;
            at = target;
            continue;
        }
        if (S_ISREG(st.st_mode))
            out += QStringLiteral(" content ") + QString::fromLatin1(contentAtEnd(at).toHex());
        break;
    }
    folders.removeDuplicates();
    for (const QString& folder : folders)
        out += QStringLiteral("\n%1: %2").arg(folder, folderListing(folder));
    return out;
}

int PathShape::modeAtEnd(const QString& path)
{
    struct stat st;
    if (::stat(local(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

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
