#include "platform/TerminationSignals.h"

#include "ProbeProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// The program's registry file below a probe's HOME; empty when there is none.
QByteArray registryText(const QString& home)
{
    QDirIterator it(home, {"Registry.ini"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return QByteArray();
    QFile f(it.next());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void arriveOnTheEventLoop();
    void programEndsInOrder_data();
    void programEndsInOrder();
};

// In this process: the signal becomes a call on the event loop, repeats too,
// and the process goes on.
void tst_TerminationSignals::arriveOnTheEventLoop()
{
    TerminationSignals* termination = TerminationSignals::install();
    QVERIFY(termination);
    QCOMPARE(TerminationSignals::install(), termination);
    QSignalSpy requested(termination, &TerminationSignals::requested);
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    QTRY_COMPARE(requested.count(), 2);
    QCOMPARE(requested.at(0).at(0).toInt(), int(SIGTERM));
    QCOMPARE(requested.at(1).at(0).toInt(), int(SIGHUP));
}

void tst_TerminationSignals::programEndsInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The real program's start-up in a process of its own, with a settings write
// still queued (slow, as on a busy disk) when the signal comes: the program
// ends normally, the write is on disk, and the end does not hang.
void tst_TerminationSignals::programEndsInOrder()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir(QDir::homePath() + "/signal-XXXXXX");
    const QString home = dir.path() + "/home";
    const QString appDir = makeProbeAppDir(dir.path() + "/app");

    ProbeProcess probe(home, appDir, "queue-write");
    probe.start();
    QVERIFY2(probe.waitForLine("queued"), qPrintable(probe.errors()));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(probe.processId()), signalNumber), 0);
    QVERIFY2(probe.finish(30000), "the program did not end after the signal");
    const qint64 took = clock.elapsed();
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, qPrintable(probe.errors()));
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(registryText(home).contains("MouseVerProbe=v9.9"), registryText(home).constData());
    qInfo("ended %lld ms after the signal", took);
}

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_terminationsignals.moc"
