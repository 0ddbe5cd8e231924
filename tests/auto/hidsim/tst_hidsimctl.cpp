// hidsimctl drives the virtual devices from a shell while a library (here the
// test itself) runs on the same simulator folder.
#include "HidSimTestKit.h"

#include <QProcess>
#include <QTemporaryDir>

using kit::HidSimControl;
using kit::Report;
using kit::Reports;

namespace {

// Counts change callbacks. It is atomic because the library calls onChange while waitUntil reads
// the count on the test thread.
std::atomic<int> g_changes{0};
void onChange()
{
    ++g_changes;
}

// Stays at exitCode -1 with empty output when the tool did not finish within 10 s.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the hidsimctl tool from the program's build folder and blocks until it ends.
Run hidsimctl(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(DESKLINK_APP_DIR) + "/hidsimctl", args);
    Run r;
    if (!tool.waitForFinished(10000))
        return r;
    // A crash also gives -1, so it can never match the 0, 1 or 2 the tests expect.
    r.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return r;
}

}  // namespace

class tst_HidSimCtl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plugAndUnplug();
    void powerOffAndOn();
    void buttonPress();
    void dump();
    void failUpdateAndBootLoader();
    void holdUpdate();
    void profile();
    void switchIsToldBeforeTheNextAnswer();
    void errors_data();
    void errors();
    void brokenScenarioFile_data();
    void brokenScenarioFile();
    void newFolderStartsFromTheSample();
};

void tst_HidSimCtl::initTestCase()
{
    kit::useTemporaryFolderUnlessSet();
    QVERIFY2(QFile::exists(QStringLiteral(DESKLINK_APP_DIR) + "/hidsimctl"), "hidsimctl is built beside the program");
}

// An empty scenario resets the folder to the sample. A time scale of 0.05 shortens the simulated
// delays.
void tst_HidSimCtl::init()
{
    QString error;
    QVERIFY2(HidSimControl::reset(QByteArray(), &error), qPrintable(error));
    HidSimControl::setTimeScale(0.05);
    Reports::clear();
    g_changes = 0;
}

void tst_HidSimCtl::cleanup()
{
    // Stops the change watcher and the link, so no callback from this test lands in the next one.
    StopUsbChanged();
    UsbServer_Exit();
}

void tst_HidSimCtl::plugAndUnplug()
{
    // Registering brings one change at once, and each tool command after it adds one more.
    StartUsbChanged(onChange, 600);
    QVERIFY(kit::waitUntil([] { return g_changes == 1; }));

    QCOMPARE(hidsimctl({"unplug", "r8"}).exitCode, 0);
    QVERIFY(kit::waitUntil([] { return g_changes == 2; }, 3000));
    // The tool runs in another process, yet this process must see the unplug through the shared
    // folder.
    QVERIFY(HidSimControl::path("r8").isEmpty());

    QCOMPARE(hidsimctl({"plug", "r23"}).exitCode, 0);
    QVERIFY(kit::waitUntil([] { return g_changes == 3; }, 3000));
    const QByteArray r23 = HidSimControl::path("r23");
    QVERIFY(!r23.isEmpty());
    QVERIFY(UsbFinderC_GetDeviceOnLine(r23.constData()));
}

void tst_HidSimCtl::powerOffAndOn()
{
    // In the sample, r17's mouse m17 starts switched off.
    const QByteArray path = kit::openLink("r17");
    QVERIFY(!UsbFinderC_GetDeviceOnLine(path.constData()));
    QCOMPARE(hidsimctl({"power", "m17", "on"}).exitCode, 0);
    QVERIFY(Reports::waitFor(9));  // the link sees the mouse come back
    QVERIFY(UsbFinderC_GetDeviceOnLine(path.constData()));
    QCOMPARE(hidsimctl({"power", "m17", "off"}).exitCode, 0);
    QVERIFY(kit::waitUntil([&path] { return !UsbFinderC_GetDeviceOnLine(path.constData()); }, 3000));
}

void tst_HidSimCtl::buttonPress()
{
    kit::openLink("r8");
    QCOMPARE(hidsimctl({"press", "m8", "rate"}).exitCode, 0);
    Report r;
    // Each button press arrives as a one-byte report of type 10: the rate button gives 0x02 and
    // the light button 0x20.
    QVERIFY(Reports::waitFor(10, &r, -1, -1, 3000));
    QCOMPARE(r.data, QByteArray(1, 0x02));
    Reports::clear();
    QCOMPARE(hidsimctl({"press", "m8", "light"}).exitCode, 0);
    QVERIFY(Reports::waitFor(10, &r, -1, -1, 3000));
    QCOMPARE(r.data, QByteArray(1, 0x20));
    QCOMPARE(hidsimctl({"battery", "m8", "20", "charging"}).exitCode, 0);
    // The battery command adds a second type-10 report after the light one.
    QVERIFY(kit::waitUntil([] { return Reports::count(10) == 2; }, 3000));
    // There is no wheel button, so the tool exits with 1.
    QCOMPARE(hidsimctl({"press", "m8", "wheel"}).exitCode, 1);
}

void tst_HidSimCtl::dump()
{
    kit::openLink("m7");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    // Button 3 is written over the link, then read back, so the flash already holds it when the
    // tool dumps it.
    image.buttons[3] = ButtonMapping{4, 20, 2};
    QVERIFY(ProtocolDataUpdate(&image));
    QVERIFY(kit::readImage(&image));

    // The tool prints the bytes at offset 83 in hex. The mapping {4, 20, 2} shows as "04 14 02",
    // since 20 is 0x14.
    Run one = hidsimctl({"dump", "m7", "83", "3"});
    QCOMPARE(one.exitCode, 0);
    QCOMPARE(one.out, QString("04 14 02\n"));
    // The offset may also be given in hex: 0x53 is 83, and with no count the tool prints only the
    // first byte.
    QCOMPARE(hidsimctl({"dump", "m7", "0x53"}).out, QString("04\n"));

    const Run all = hidsimctl({"dump", "m7"});
    QCOMPARE(all.exitCode, 0);
    const QStringList lines = all.out.split('\n', Qt::SkipEmptyParts);
    // A full dump prints 16 bytes per line. For 10428 bytes that is (10428 + 15) / 16 = 652 lines,
    // the last one partly filled.
    QCOMPARE(lines.size(), (10428 + 15) / 16);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromHex(line.section(':', 1).toLatin1());
    QCOMPARE(bytes, kit::bytesOf(image));
    QVERIFY(lines[5].startsWith("00080: "));
}

static std::atomic<int> g_endResult{-1};
// Upgrade messages carry a kind in byte 0 and a stage in byte 1. Kind 7 with stage 2 marks the
// end, and byte 2 is then the result.
static void onUpgrade(unsigned char* m)
{
    if (m[0] == 7 && m[1] == 2)
        g_endResult = m[2];
}

void tst_HidSimCtl::failUpdateAndBootLoader()
{
    const QByteArray image = kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 5);
    const auto* data = reinterpret_cast<const unsigned char*>(image.constData());

    // Kept in the folder, so a program running on it sees the fault.
    QCOMPARE(hidsimctl({"fail-update", "40"}).exitCode, 0);
    QVERIFY(HidSimControl::scenario().contains("\"failUpdateAt\": 40"));
    QVERIFY(UsbUpgrade_Start(data, onUpgrade, 10000));
    QVERIFY(kit::waitUntil([] { return g_endResult >= 0; }, 5000));
    QCOMPARE(g_endResult.load(), 0);
    // The key is gone after the failed transfer, so the failure hits only one transfer.
    QVERIFY(!HidSimControl::scenario().contains("failUpdateAt"));  // one transfer only
    QVERIFY(hidsimctl({"list"}).out.contains(QRegularExpression("\\nm7 .* boot-loader ")));

    // Taking m7 out of its boot loader returns it to the device list, so no boot device is found
    // for the image.
    QCOMPARE(hidsimctl({"bootloader", "m7", "off"}).exitCode, 0);
    QVERIFY(kit::waitUntil([data] {
        int count = 5;
        return UsbUpgradeC_FindBootDevices(data, &count) == 0;
    }, 3000));
    QVERIFY(!HidSimControl::path("m7").isEmpty());
    QCOMPARE(hidsimctl({"bootloader", "r11", "on"}).exitCode, 0);
    QVERIFY(kit::waitUntil([] { return HidSimControl::path("r11").isEmpty(); }, 3000));
    QVERIFY(hidsimctl({"list"}).out.contains(QRegularExpression("\\nr11 .* boot-loader ")));
    // Takes the failure back off, so later tests are not affected.
    QCOMPARE(hidsimctl({"fail-update", "off"}).exitCode, 0);
}

// Held from another process, a transfer waits at its percent until that
// process takes the hold off.
void tst_HidSimCtl::holdUpdate()
{
    const QByteArray image = kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 5);
    // Reset because failUpdateAndBootLoader leaves 0 here.
    g_endResult = -1;
    QCOMPARE(hidsimctl({"hold-update", "m7", "30"}).exitCode, 0);
    QVERIFY(HidSimControl::scenario().contains("\"holdUpdate\""));
    QVERIFY(UsbUpgrade_Start(reinterpret_cast<const unsigned char*>(image.constData()), onUpgrade, 10000));
    // Passes the simulator's held check as the condition to wait for.
    QVERIFY(kit::waitUntil(&HidSimControl::firmwareTransferHeld, 10000));
    QCOMPARE(g_endResult.load(), -1);
    QVERIFY(hidsimctl({"list"}).out.contains(QRegularExpression("\\nm7 .* boot-loader ")));

    QCOMPARE(hidsimctl({"hold-update", "m7", "off"}).exitCode, 0);
    QVERIFY(kit::waitUntil([] { return g_endResult >= 0; }, 10000));
    QCOMPARE(g_endResult.load(), 1);
    QVERIFY(!HidSimControl::scenario().contains("holdUpdate"));
    // After the hold is released the transfer succeeds. The image built with 1, 5 makes the mouse
    // list as v1.5.
    QVERIFY(hidsimctl({"list"}).out.contains(QRegularExpression("\\nm7 .* v1\\.5 ")));
}

void tst_HidSimCtl::profile()
{
    kit::openLink("r8");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    image.debounceTime = 7;
    // The write goes to profile 0 only, so the other profiles keep their own debounce time.
    QVERIFY(ProtocolDataUpdate(&image));  // profile 0 only
    // The write reaches the flash before the switch below: a read queued behind
    // it on the link is answered only once it has landed.
    QVERIFY(kit::readImage(&image));
    QCOMPARE(int(image.debounceTime), 7);
    QCOMPARE(hidsimctl({"profile", "m8"}).out, QString("0\n"));

    // A switch at the mouse tells the link the new profile and asks for a refresh.
    Reports::clear();
    QCOMPARE(hidsimctl({"profile", "m8", "2"}).exitCode, 0);
    Report r;
    // The switch made by the tool sends a type-14 report with the new profile, then a type-10
    // report with 0x04.
    QVERIFY(Reports::waitFor(14, &r, -1, -1, 3000));
    QCOMPARE(r.data, QByteArray(1, 2));
    QVERIFY(Reports::waitFor(10, &r, -1, -1, 3000));
    QCOMPARE(r.data, QByteArray(1, 0x04));
    QCOMPARE(hidsimctl({"profile", "m8"}).out, QString("2\n"));
    QVERIFY(kit::readImage(&image));
    // Profile 2's image was not touched by the write to profile 0.
    QVERIFY(image.debounceTime != 7);

    // A switch asked over the link shows in the tool.
    UsbServer_SetCurrentConfig(0);
    // Switching over the link must show up in the tool, and profile 0 must still hold the 7.
    QVERIFY(kit::waitUntil([] { return HidSimControl::currentProfile("m8") == 0; }, 3000));
    QCOMPARE(hidsimctl({"profile", "m8"}).out, QString("0\n"));
    QVERIFY(kit::readImage(&image));
    QCOMPARE(int(image.debounceTime), 7);
}

// A switch made by another process is told to the link as it takes effect:
// before the answer to any request made after it, not at the library's next
// look at the folder.
void tst_HidSimCtl::switchIsToldBeforeTheNextAnswer()
{
    kit::openLink("r8");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    // Switches to 2, 1 and 0 in turn. After each switch the first three reports must be the
    // profile report (14), the refresh (10) and only then the battery answer (4).
    for (const char* profile : {"2", "1", "0"}) {
        Reports::clear();
        QCOMPARE(hidsimctl({"profile", "m8", profile}).exitCode, 0);
        UsbServer_ReadBatteryLevel();
        QVERIFY(Reports::waitFor(4));
        QVector<int> types;
        for (const Report& r : Reports::all())
            types << r.type();
        QCOMPARE(types.mid(0, 3), (QVector<int>{14, 10, 4}));
        // The first report carries the profile number the tool was given.
        QCOMPARE(Reports::all().first().data, QByteArray(1, char(QByteArray(profile).toInt())));
    }
}

void tst_HidSimCtl::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown device") << QStringList{"plug", "nothing"} << 2 << "no device \"nothing\"";
    QTest::newRow("power without state") << QStringList{"power", "m7"} << 1 << "usage:";
    QTest::newRow("battery above 100") << QStringList{"battery", "m8", "101"} << 2 << "0..100";
    QTest::newRow("dump past the image") << QStringList{"dump", "m8", "10428"} << 2 << "10428 bytes";
    QTest::newRow("pair a wired model") << QStringList{"pair", "m7"} << 2 << "wired model";
    QTest::newRow("profile past the last") << QStringList{"profile", "m8", "4"} << 2 << "profiles 0..3";
    QTest::newRow("profile of a switched-off mouse") << QStringList{"profile", "m17", "1"} << 2 << "switched off";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 1 << "unknown command";
    QTest::newRow("fail-update above 100") << QStringList{"fail-update", "101"} << 1 << "0..100";
    QTest::newRow("hold-update at 0") << QStringList{"hold-update", "m7", "0"} << 1 << "1..100";
    QTest::newRow("boot loader of nothing") << QStringList{"bootloader", "nothing", "on"} << 2 << "no device";
    QTest::newRow("unplug a mouse that is not on its cable") << QStringList{"unplug", "m8"} << 2 << "not on its cable";
    QTest::newRow("unplug a receiver that is not plugged in") << QStringList{"unplug", "r23"} << 2 << "not plugged in";
}

void tst_HidSimCtl::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QByteArray before = HidSimControl::scenario();
    const Run r = hidsimctl(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The scenario file must be unchanged after a failing command.
    QCOMPARE(HidSimControl::scenario(), before);
}

// A scenario file that does not read (a hand edit gone wrong): every command
// says so and fails, and none writes over the file.
void tst_HidSimCtl::brokenScenarioFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("broken");
    const QByteArray cut = "{ \"mice\": [ {\"id\": \"m8\", ";
    QTest::newRow("list") << QStringList{"list"} << cut;
    QTest::newRow("unplug") << QStringList{"unplug", "r8"} << cut;
    QTest::newRow("power") << QStringList{"power", "m8", "off"} << cut;
    QTest::newRow("dump") << QStringList{"dump", "m8"} << cut;
    // A number no int can hold, where a whole number is expected.
    QTest::newRow("huge battery") << QStringList{"list"}
                                  << QByteArray("{ \"mice\": [ {\"id\": \"m8\", \"battery\": 4e44 } ] }");
}

void tst_HidSimCtl::brokenScenarioFile()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, broken);
    QTemporaryDir dir;
    // A first list creates the folder from the sample, and the test then overwrites its scenario
    // file.
    QVERIFY(hidsimctl({"--dir", dir.path(), "list"}).exitCode == 0);  // the folder from the sample
    const QString file = dir.path() + "/scenario.json";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(broken);
    f.close();

    const Run r = hidsimctl(QStringList{"--dir", dir.path()} + args);
    // Any command must fail on the broken file, with an error naming the tool and the file, and
    // must leave the file's bytes as they were.
    QVERIFY2(r.exitCode > 0, qPrintable(r.out));
    QVERIFY2(r.err.contains("hidsimctl: ") && r.err.contains("scenario.json"), qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), broken);
}

// A list on a folder that does not exist yet creates it from the sample: all nine devices are
// listed, r17 as offline, and the scenario file is written.
void tst_HidSimCtl::newFolderStartsFromTheSample()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/fresh";
    const Run r = hidsimctl({"--dir", folder, "list"});
    QCOMPARE(r.exitCode, 0);
    for (const char* id : {"m7", "m8", "m9", "m11", "m17", "r8", "r9", "r11", "r17"})
        QVERIFY2(r.out.contains(QRegularExpression(QString("\\n%1 ").arg(id))), id);
    QVERIFY(r.out.contains(QRegularExpression("\\nr17 .* offline ")));
    QVERIFY(QFile::exists(folder + "/scenario.json"));
}

QTEST_GUILESS_MAIN(tst_HidSimCtl)
#include "tst_hidsimctl.moc"
