#include "platform/TerminationSignals.h"

#include "ProbeProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// The program ended as its close button ends it: device changes off, the link
// closed last, the window closed. An end that skips it (the event loop quit at
// once) leaves the link and the window as they were.
void verifyOrderlyEnd(const ProbeProcess& probe)
{
    const QString calls = probe.lineStartingWith("calls:");
    const QStringList list = calls.mid(6).split(' ', Qt::SkipEmptyParts);
    QVERIFY2(list.contains("StopUsbChanged()"), qPrintable(calls));
    QVERIFY2(!list.isEmpty() && list.last() == "UsbServer_Exit()", qPrintable(calls));
    QCOMPARE(list.count("UsbServer_Exit()"), 1);
    // Device changes are not taken again once stopped.
    QVERIFY2(list.lastIndexOf(QRegularExpression("^StartUsbChanged.*")) < list.indexOf("StopUsbChanged()"),
             qPrintable(calls));
    QVERIFY2(!probe.lineStartingWith("window closed").isNull(), qPrintable(probe.lines().join('\n')));
}

// Model 23's mouse on its cable beside its 8K receiver: the shipped images
// update both, the receiver first.
const char kPairOnCable[] = R"({"vendorId": "3A7C",
    "mice": [{"id": "m23", "cid": 51, "mid": 23, "usbPid": "0A01", "receiverKind": 8, "firmware": "v1.3",
              "cable": true, "powered": true, "battery": 91, "charging": false, "pairedTo": "r23"}],
    "receivers": [{"id": "r23", "kind": 8, "address": "8C2308", "firmware": "v1.3", "plugged": true}]})";

// What "hidsimctl list" prints for one device of the simulator folder.
QString listed(const QString& simDir, const QString& id)
{
    QProcess tool;
    tool.start(QStringLiteral(DESKLINK_APP_DIR) + "/hidsimctl", {"--dir", simDir, "list"});
    if (!tool.waitForFinished(30000))
        return QString();
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(id + ' '))
            return line;
    }
    return QString();
}

// Signals to send, one after the other.
using SignalList = QList<int>;

} // namespace

Q_DECLARE_METATYPE(SignalList)

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void arriveOnTheEventLoop();
    void programEndsInOrder_data();
    void programEndsInOrder();
    void ignoredAtStartStaysIgnored_data();
    void ignoredAtStartStaysIgnored();
    void transferFinishesFirst_data();
    void transferFinishesFirst();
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
    verifyOrderlyEnd(probe);
    qInfo("ended %lld ms after the signal", took);
}

void tst_TerminationSignals::ignoredAtStartStaysIgnored_data()
{
    QTest::addColumn<int>("ignored");
    QTest::newRow("SIGHUP under nohup") << int(SIGHUP);
    QTest::newRow("SIGINT of a background job") << int(SIGINT);
}

// Started with a signal ignored, the program never takes it (it was started to
// outlive a closed terminal); the others still end it in order.
void tst_TerminationSignals::ignoredAtStartStaysIgnored()
{
    QFETCH(int, ignored);
    QTemporaryDir dir(QDir::homePath() + "/signal-XXXXXX");
    const QString home = dir.path() + "/home";
    ProbeProcess probe(home, makeProbeAppDir(dir.path() + "/app"));
    // Ignored dispositions are inherited through exec, as nohup passes them on.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    QCOMPARE(::sigaction(ignored, &ignore, &before), 0);
    probe.start();
    ::sigaction(ignored, &before, nullptr);
    QVERIFY2(probe.waitForLine("running"), qPrintable(probe.errors()));

    QCOMPARE(::kill(pid_t(probe.processId()), ignored), 0);
    QCOMPARE(::kill(pid_t(probe.processId()), SIGTERM), 0);
    QVERIFY2(probe.finish(30000), "the program did not end after SIGTERM");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines = probe.lines();
    QVERIFY2(lines.contains(QString("requested %1").arg(SIGTERM)), qPrintable(lines.join('\n')));
    QVERIFY2(!lines.contains(QString("requested %1").arg(ignored)), qPrintable(lines.join('\n')));
    verifyOrderlyEnd(probe);
}

void tst_TerminationSignals::transferFinishesFirst_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<SignalList>("signalList");
    for (const char* stage : {"receiver", "mouse"}) {
        QTest::addRow("SIGTERM at the %s stage", stage) << stage << SignalList{SIGTERM};
        QTest::addRow("SIGHUP then SIGTERM at the %s stage", stage) << stage << SignalList{SIGHUP, SIGTERM};
        QTest::addRow("SIGINT twice at the %s stage", stage) << stage << SignalList{SIGINT, SIGINT};
    }
}

// A logout, a closed terminal or Ctrl+C while the firmware update's transfer
// runs: the transfer finishes (a second signal does not cut it short), then the
// program ends in order; no device is left in its boot loader and no record
// of an interrupted update stays. No further transfer starts.
void tst_TerminationSignals::transferFinishesFirst()
{
    QFETCH(QString, stage);
    QFETCH(SignalList, signalList);
    QTemporaryDir dir(QDir::homePath() + "/signal-XXXXXX");
    const QString home = dir.path() + "/home";
    const QString simDir = home + "/hidsim";
    QVERIFY(QDir().mkpath(simDir));
    // The stage's transfer waits a quarter of the way until the signals are in.
    const QString device = stage == "receiver" ? "r23" : "m23";
    QJsonObject world = QJsonDocument::fromJson(kPairOnCable).object();
    world["holdUpdate"] = QJsonObject{{"device", device}, {"atPercent", 25}};
    QFile scenario(simDir + "/scenario.json");
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write(QJsonDocument(world).toJson());
    scenario.close();

    // The update's texts (its captions are compared) come from the shipped language files.
    const QString appDir = makeProbeAppDir(dir.path() + "/app");
    QVERIFY(QDir(appDir + "/Language").removeRecursively());
    QVERIFY(QFile::link(QStringLiteral(DESKLINK_APP_DIR) + "/Language", appDir + "/Language"));
    ProbeProcess probe(home, appDir, "update");
    probe.start();
    QVERIFY2(probe.waitForLine("update "), qPrintable(probe.lines().join('\n') + probe.errors()));
    QVERIFY2(!probe.lineStartingWith("update started").isNull(), qPrintable(probe.lines().join('\n')));
    QVERIFY2(probe.waitForLine("stage " + stage), qPrintable(probe.lines().join('\n') + probe.errors()));
    QVERIFY2(listed(simDir, device).contains("boot-loader"),
             qPrintable(listed(simDir, "r23") + '\n' + listed(simDir, "m23")));

    QElapsedTimer clock;
    clock.start();
    for (int sig : signalList)
        QCOMPARE(::kill(pid_t(probe.processId()), sig), 0);
    // Let go once the end waits for the transfer; the program has said nothing
    // of it since the hold, so this comes well within its silence limit.
    QVERIFY2(probe.waitForLine("end begun"), qPrintable(probe.lines().join('\n') + probe.errors()));
    QProcess release;
    release.start(QStringLiteral(DESKLINK_APP_DIR) + "/hidsimctl", {"--dir", simDir, "hold-update", device, "off"});
    QVERIFY(release.waitForFinished(30000));
    QCOMPARE(release.exitCode(), 0);
    QVERIFY2(probe.finish(60000), "the program did not end after the signal");
    const qint64 took = clock.elapsed();
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    verifyOrderlyEnd(probe);

    const QString receiver = listed(simDir, "r23");
    const QString mouse = listed(simDir, "m23");
    const QString both = receiver + '\n' + mouse;
    QVERIFY2(!receiver.isEmpty() && !mouse.isEmpty(), qPrintable(both));
    QVERIFY2(!both.contains("boot-loader"), qPrintable(both));
    // The stage under way finished; the mouse's, after the receiver's, does
    // not start once the end has begun.
    QVERIFY2(receiver.contains(" v1.4 "), qPrintable(both));
    QCOMPARE(!probe.lineStartingWith("stage mouse").isNull(), stage == "mouse");
    QVERIFY2(mouse.contains(stage == "mouse" ? " v1.4 " : " v1.3 "), qPrintable(both));
    QVERIFY2(!registryText(home).contains("UpdateFailInfo"), registryText(home).constData());
    qInfo("ended %lld ms after the signal", took);
}

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_terminationsignals.moc"
