#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

struct stat;

// How every file and folder the program makes comes into being.
//
// A person's folders stay the person's when the program runs as root (device
// tools are often started with sudo -E, which keeps HOME and the XDG folders):
// as root, a new file or folder made in a folder that belongs to someone else
// is given to that folder's owner and group, and until it is given it is open
// to root alone. Made by anyone else, or in root's own folder, a new one is as
// the system makes it. A file that exists keeps its owner; what replaces one
// takes its owner and mode.
//
// The functions on `const char*` use system calls only and take no lock, so
// that the crash handler may call them from its signal handler.
class FileCreation
{
public:
    // Creates the file at `path`, where nothing may stand (a link there is not
    // followed), and opens it with `flags` added (O_WRONLY, O_RDWR ...). It
    // gets `mode` less the umask; or, when `like` is given (a file it is to
    // replace), like's mode and, as root, like's owner and group. At no moment
    // is it open to more than it ends with. -1 with errno set on failure, and
    // then nothing is left at `path`.
    static int createFile(const char* path, int flags, mode_t mode, const struct stat* like = nullptr);

    // As mkdir -p: makes `folder` and every missing folder above it, each with
    // 0777 less the umask. True when a folder (or a link to one) stands at
    // `folder` at the end; false with errno set otherwise.
    static bool makeFolders(const char* folder);
    // The same, saying in `error` (when given) which folder could not be made.
    static bool makeFolders(const QString& folder, QString* error = nullptr);

    // Tests look at a new file or folder, or change what stands around it, in
    // the moment it exists but has neither its owner nor its mode yet. Empty
    // to stop.
    static void setCreatedHookForTests(std::function<void(const char* path)> hook);
};
