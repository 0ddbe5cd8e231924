#pragma once

#include <QByteArray>
#include <QString>

// The one writer of every file the program keeps, and the way to read one
// without being blocked by what stands at its path.
//
// A write replaces a stored file in one step: the new bytes go to a file beside
// it, which takes the old one's place only once every byte is on disk. A write
// that stops short (a full disk, a file-size limit, a folder that cannot be
// written) leaves the old file as it was, or no file where there was none.
//
// What a path means is decided here, once, for every writer:
// - nothing there: a new file, with the mode the umask gives;
// - a regular file: replaced, keeping its mode;
// - a link (or chain of links) to a regular file: written through, the target
//   replaced in its own folder keeping its mode; the link stays;
// - a link to nothing (dangling): nothing is created at the far end, which
//   may lie anywhere; the write fails and says so;
// - a link loop, a folder, a FIFO, a socket or a device node: never opened,
//   replaced or removed; the write fails and says so.
//
// QSaveFile does not do this: it follows a link to whatever it names (a device
// node included) and renames over it, and copies the mode through the link.
// Nor does it report a failure of its last flush inside commit().
class AtomicFile
{
public:
    enum class Kind {
        Missing,       // nothing at the path
        Regular,       // a regular file, possibly behind links
        DanglingLink,  // a link whose end does not exist
        LinkLoop,      // links that never end
        NotAFile,      // a folder, FIFO, socket or device node, possibly behind links
        Unreachable,   // the path cannot be looked at (a folder on the way not searchable ...)
    };

    // What stands at `path`, links followed; `why` (when given) says it in words
    // for every kind but Missing and Regular.
    static Kind kindOf(const QString& path, QString* why = nullptr);

    // True once `bytes` are the file's whole content at `path` (or at the end of
    // the link at `path`). False when they could not all be written, or the path
    // is not one that may be written; `error` (when given) then says why.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // The whole content of the regular file at `path` (through links) into
    // *bytes, opened so that nothing at the path can block the read; at most
    // `limit` bytes when `limit` >= 0. Nothing there (or a dangling link) reads
    // as empty and sets *exists false. False, with *bytes empty, when the path
    // holds something that is not a regular file or cannot be read.
    static bool read(const QString& path, QByteArray* bytes, bool* exists = nullptr, QString* error = nullptr,
                     qint64 limit = -1);
};
