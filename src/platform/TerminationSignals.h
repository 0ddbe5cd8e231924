#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end a
// program at once by default, losing what is still queued for the disk and a
// transfer still running to the mouse. Installed, they are turned into the
// signal requested() on the event loop, where the program ends in its orderly
// way. The signal handler itself only writes one byte to a socket pair. A
// signal the program was started with ignored (nohup) stays ignored.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers (once per process; later calls return the same
    // object). GUI thread, with the application object built.
    static TerminationSignals* install();

signals:
    // One of the signals arrived (once per arrival; the receiver ignores
    // repeats while it is already ending the program).
    void requested(int signalNumber);

private:
    explicit TerminationSignals(int readFd);
    void readSignals();

    int m_readFd;
    QSocketNotifier* m_notifier;
};
