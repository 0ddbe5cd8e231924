#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The shapes a path of the program may take on a person's machine, made in a
// test's own folder: a regular file, a link to a 0600 file elsewhere (what
// dotfiles managers make), a dangling link, a link loop, a private device node
// (as root only, made with mknod; never a real /dev node), a FIFO, a socket, a
// folder. What stands at the path and at the far end of its links can be taken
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
    };

    // True for the shapes a write goes through (to a regular file at the end).
    static bool writable(Shape shape);
    static bool needsRoot(Shape shape);
    static QString name(Shape shape);
    static QList<Shape> all();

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
