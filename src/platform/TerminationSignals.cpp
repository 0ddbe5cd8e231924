#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {
int s_writeFd = -1;

void onTerminationSignal(int sig)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Full or closed: the byte already waiting there ends the program too.
    (void)!::write(s_writeFd, &byte, 1);
    errno = savedErrno;
}
}  // namespace

TerminationSignals* TerminationSignals::install()
{
    // One per application object; the socket pair and the handlers stay for
    // the life of the process (a signal that comes after the event loop has
    // ended only leaves its byte unread).
    static QPointer<TerminationSignals> installed;
    static int readFd = -1;
    if (installed)
        return installed;
    if (readFd < 0) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
            return nullptr;
        readFd = fds[0];
        s_writeFd = fds[1];
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
            // Ignored when the program started (nohup, a background job): it
            // was started to outlive that, so it stays ignored.
            struct sigaction inherited = {};
            if (::sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
                continue;
            ::sigaction(sig, &action, nullptr);
        }
    }
    installed = new TerminationSignals(readFd);
    installed->setParent(QCoreApplication::instance());
    return installed;
}

TerminationSignals::TerminationSignals(int readFd)
    : m_readFd(readFd)
    , m_notifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(m_readFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit requested(bytes[i]);
    }
}
