#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The shapes a path of the program may take on a person's machine, made in a
// test's own folder: a regular file, a link to a 0600 file elsewhere (what
// dotfiles managers make), a dangling link, a link loop, a private device node
// (as root only, made with mknod; never a real /dev node), a FIFO, a socket, a
// folder; as root also a link onto another file system and another user's
// file and folder. What stands at the path and at the far end of its links can be taken
// before and after a write and compared.
class PathShape
{
public:
    enum Shape {
        Absent,
        Regular,          // mode 0640, content "old"
        LinkToFile,       // link to a 0600 file in another folder, content "old"
        LinkChain,        // relative link to a relative link to a 0600 file
        DanglingLink,
        LinkLoop,
        DeviceNode,       // needs root
        LinkToDeviceNode, // needs root
        Fifo,
        LinkToFifo,
        Socket,
        Folder,
        LinkAcrossFileSystems, // link to a 0600 file on another file system; needs root (a tmpfs is mounted)
        OtherUsersFile,        // mode 0640, content "old", another user's; needs root
        InOtherUsersFolder,    // nothing, in a folder of another user's; needs root
    };

    // True for the shapes a write goes through (to a regular file at the end).
    static bool writable(Shape shape);
    // True for the shapes with no file at the end of the path.
    static bool absent(Shape shape);
    // True for the shapes that are a link to a regular file.
    static bool linkToFile(Shape shape);
    // Why `shape` cannot be made in this run (empty when it can).
    static QString unavailable(Shape shape);
    static QString name(Shape shape);
    static QList<Shape> all();

    // The other user files and folders are given to (nobody), as "uid:gid".
    static QString otherUser();
    // The owner of what is at the end of `path`'s links, as "uid:gid" (empty when nothing).
    static QString ownerAtEnd(const QString& path);
    // The owner a file the program makes at `path` must end with: what stands
    // there keeps its owner; a new one, made as root in someone else's folder,
    // is that folder's owner's. Empty when the system decides (not root).
    static QString ownerAfterWrite(const QString& path);

    // At the first new file made beside the file at the end of `path` (a
    // writer's file that is to take its place), that file is swapped for a
    // FIFO, as a person's tool might do between a writer's look and its
    // replace. Disarmed by the next make().
    static void swapForFifoMeanwhile(const QString& path);

    // Makes `shape` at `path`; its far end, if any, in `elsewhere` (a folder that
    // exists). False, with `why`, when it could not be made.
    static bool make(Shape shape, const QString& path, const QString& elsewhere, QString* why = nullptr);

    // A description of what stands at `path`: the chain of links, and the type,
    // mode, device number and content of what is at the end; every file beside
    // each of them. Equal before and after means nothing was touched.
    static QString standing(const QString& path);
    // The file's mode bits at the end of `path`'s links (-1 when none).
    static int modeAtEnd(const QString& path);
    // The content at the end of `path`'s links, read only from a regular file.
    static QByteArray contentAtEnd(const QString& path);
    // Whether `path` itself is a symbolic link.
    static bool isLink(const QString& path);
};

Q_DECLARE_METATYPE(PathShape::Shape)
