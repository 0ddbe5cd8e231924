#include "DeviceLinkFixture.h"
#include "ImageBytes.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/PostMsg.h"
#include "platform/Registry.h"
#include "ui/settings/UpDateRepair.h"
#include "ui/settings/UpdateLog.h"
#include "device/UpdateRecords.h"

#include <HidSimControl.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QtEndian>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// The repair check of the update dialog: the interrupted-update record, the
// listed devices, the firmware images and the devices waiting in boot mode
// decide whether a repair can start, and what the status line says otherwise.
class tst_UpDateRepair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void repairCheck_data();
    void repairCheck();
    void modes();
    void closeCaptionCloses();
    void repairTransfer_data();
    void repairTransfer();
    void progressReadsOnTheDialog_data();
    void progressReadsOnTheDialog();
    void awayMouseIsAskedForWhole_data();
    void awayMouseIsAskedForWhole();

private:
    void writeImage(quint8 type, const QByteArray& name);

    DeviceLinkFixture m_link;
};

static QString catalogue()
{
    QFile file(QStringLiteral(DESKLINK_TEST_DATA_DIR) + "/home/Config.ini");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "wired:<mid>" a mouse on its cable, "recv:<mid>:<pid>" a 1K receiver,
// "online:<mid>:<pid>" one whose mouse is online.
static DeviceAllInfo entry(const QString& described)
{
    const QStringList p = described.split(':');
    DeviceAllInfo d;
    d.path = "path-" + described;
    d.cid = 51;
    d.mid = quint8(p.at(1).toInt());
    d.direct = p.at(0) == "wired" ? 1 : 0;
    d.connectionType = d.direct ? 2 : 0;
    d.pid = p.value(2, "0A01");
    d.online = p.at(0) == "online" ? 1 : 0;
    return d;
}

// Simulated mice of model 8 waiting in boot mode on their cables, and a 1K
// receiver of model 8 waiting in its boot loader.
static QByteArray bootMice(int count, bool bootReceiver = false)
{
    QJsonArray mice;
    for (int i = 0; i < count; ++i)
        mice.append(QJsonObject{{"id", QStringLiteral("b%1").arg(i)}, {"cid", 51}, {"mid", 8}, {"usbPid", "0A01"},
                                {"receiverKind", 1}, {"firmware", "v1.3"}, {"cable", true}, {"powered", true},
                                {"battery", 50}, {"charging", false}, {"pairedTo", ""}, {"bootLoader", true}});
    QJsonArray receivers;
    if (bootReceiver)
        receivers.append(QJsonObject{{"id", "r8"}, {"kind", 1}, {"cid", 51}, {"mid", 8}, {"address", "1C0801"},
                                     {"firmware", "v1.3"}, {"plugged", true}, {"bootLoader", true}});
    return QJsonDocument(QJsonObject{{"vendorId", "3A7C"}, {"mice", mice}, {"receivers", receivers}}).toJson();
}

void tst_UpDateRepair::initTestCase()
{
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(QString());
}

void tst_UpDateRepair::cleanup()
{
    m_link.tearDown();
    QDir(m_link.appDir() + "/bin").removeRecursively();
}

void tst_UpDateRepair::writeImage(quint8 type, const QByteArray& name)
{
    QVERIFY(QDir().mkpath(m_link.appDir() + "/bin"));
    QByteArray bytes(728, '\0');
    bytes.replace(0, 8, "ORVXFW01");
    qToLittleEndian<quint32>(0x0104, reinterpret_cast<uchar*>(bytes.data()) + 0x10);
    bytes[0x14] = char(type);
    bytes[0x15] = char(51);
    bytes[0x16] = char(8);
    bytes.replace(0x57, name.size(), name);
    QFile f(m_link.appDir() + QStringLiteral("/bin/%1.bin").arg(type));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void tst_UpDateRepair::repairCheck_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("images");  // "mouse", "receiver" (model 8, 1K receiver)
    QTest::addColumn<int>("bootMice");
    QTest::addColumn<bool>("bootReceiver");   // model 8's 1K receiver waits in its boot loader
    QTest::addColumn<bool>("canStart");
    QTest::addColumn<int>("status");          // AutoRepair text
    QTest::addColumn<bool>("kept");           // else the record is taken back

    const QStringList both{"mouse", "receiver"};
    QTest::newRow("nothing listed") << "211,1,51,8" << QStringList{} << QStringList{"receiver"} << 0 << false
                                    << false << 2 << true;
    QTest::newRow("two wired mice") << "211,1,51,8" << QStringList{"wired:8", "wired:7"} << QStringList{} << 0
                                    << false << false << 10 << true;
    QTest::newRow("two receivers") << "210,1,51,8" << QStringList{"recv:8:1A01", "recv:9:2A01"} << QStringList{}
                                   << 0 << false << false << 11 << true;
    // One wired mouse and one receiver: what stands in the way is the device of
    // another model, not a second one of a kind.
    QTest::newRow("mouse repair beside a wired mouse of another model")
        << "210,1,51,8" << QStringList{"wired:7", "recv:8:1A01"} << QStringList{} << 0 << false << false << 13 << true;
    QTest::newRow("mouse repair: one waiting, a wired mouse of another model beside")
        << "210,1,51,8" << QStringList{"recv:8:1A01", "wired:11"} << QStringList{"mouse"} << 1 << false << false << 13
        << true;
    QTest::newRow("receiver repair beside a receiver of another model")
        << "211,1,51,8" << QStringList{"wired:8", "recv:9:2A01"} << QStringList{} << 0 << false << false << 13 << true;
    QTest::newRow("receiver repair needs the mouse on its cable first")
        << "211,1,51,8" << QStringList{} << QStringList{"receiver"} << 0 << true << false << 6 << true;
    QTest::newRow("mouse repair needs its receiver first")
        << "210,1,51,8" << QStringList{} << QStringList{"mouse"} << 1 << false << false << 5 << true;
    QTest::newRow("receiver repair: the receiver waits beside its mouse")
        << "211,1,51,8" << QStringList{"wired:8"} << QStringList{"receiver"} << 0 << true << true << 12 << true;
    QTest::newRow("receiver repair: the receiver is of another kind")
        << "211,4,51,8" << QStringList{"wired:8", "recv:8:1A01"} << QStringList{"receiver4k"} << 0 << false << false
        << 2 << true;
    QTest::newRow("receiver repair without an image")
        << "211,1,51,8" << QStringList{"wired:8"} << QStringList{"mouse"} << 0 << false << false << 8 << true;
    QTest::newRow("mouse repair: one mouse waiting in boot mode")
        << "210,1,51,8" << QStringList{"recv:8:1A01"} << QStringList{"mouse"} << 1 << false << true << 12 << true;
    QTest::newRow("mouse repair: two mice waiting in boot mode")
        << "210,1,51,8" << QStringList{"recv:8:1A01"} << QStringList{"mouse"} << 2 << false << false << 3 << true;
    // The mouse the record names is away: it is asked for on its cable, as a
    // missing receiver is asked for.
    QTest::newRow("mouse repair: the mouse is away from its cable")
        << "210,1,51,8" << QStringList{"recv:8:1A01"} << both << 0 << false << false << 14 << true;
    QTest::newRow("mouse repair: nothing listed")
        << "210,1,51,8" << QStringList{} << QStringList{"mouse"} << 0 << false << false << 14 << true;
    QTest::newRow("mouse repair: the mouse is away, no image for it")
        << "210,1,51,8" << QStringList{"recv:8:1A01"} << QStringList{"receiver"} << 0 << false << false << 8 << true;

    // A record whose device is listed and answering is no longer in need.
    QTest::newRow("stale receiver record, its receiver listed")
        << "211,1,51,8" << QStringList{"wired:8", "recv:8:1A01"} << QStringList{"receiver"} << 0 << false << false
        << 2 << false;
    QTest::newRow("stale mouse record, its mouse on the cable beside its receiver")
        << "210,1,51,8" << QStringList{"wired:8", "recv:8:1A01"} << both << 0 << false << false << 2 << false;
    QTest::newRow("stale mouse record, its mouse online behind its receiver")
        << "210,1,51,8" << QStringList{"online:8:1A01"} << both << 0 << false << false << 2 << false;

    // A record that names no device of the catalogue is never a pending repair.
    for (const char* damaged : {"211,4,51", "abc", "1,2,3,4", "210,1,51,99", "211,2,51,8", "211,1,52,8"})
        QTest::addRow("damaged record \"%s\"", damaged)
            << damaged << QStringList{"wired:8", "recv:9:2A01"} << both << 0 << false << false << 2 << false;

    // Found by the shipped images: a device in its boot loader is repaired
    // whatever the record says, or without one.
    QTest::newRow("no record, a mouse waiting in boot mode")
        << "" << QStringList{"recv:8:1A01"} << QStringList{"mouse"} << 1 << false << true << 12 << true;
    QTest::newRow("damaged record, a mouse waiting in boot mode")
        << "1,2,3,4" << QStringList{"recv:8:1A01"} << QStringList{"mouse"} << 1 << false << true << 12 << false;
    QTest::newRow("an away receiver's record, a mouse waiting in boot mode")
        << "211,8,51,23" << QStringList{"recv:8:1A01"} << QStringList{"mouse"} << 1 << false << true << 12 << true;
    QTest::newRow("an away receiver's record, nothing waiting")
        << "211,8,51,23" << QStringList{"wired:8"} << both << 0 << false << false << 8 << true;
    QTest::newRow("no record, nothing waiting") << "" << QStringList{"wired:8"} << both << 0 << false << false << 2
                                                << true;
}

void tst_UpDateRepair::repairCheck()
{
    QFETCH(QString, record);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, images);
    QFETCH(int, bootMice);
    QFETCH(bool, bootReceiver);
    QFETCH(bool, canStart);
    QFETCH(int, status);
    QFETCH(bool, kept);

    QVERIFY(m_link.setUp(::bootMice(bootMice, bootReceiver), catalogue()));
    if (!record.isEmpty())
        QVERIFY(Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", record));
    for (const QString& described : devices) {
        g_DeviceList.append(entry(described));
        g_DeviceListB.append(entry(described));
    }
    if (images.contains("mouse"))
        writeImage(210, "ORX-M8");
    if (images.contains("receiver"))
        writeImage(211, "ORX-R1K");
    if (images.contains("receiver4k"))
        writeImage(211, "ORX-R4K");

    UpDateRepair dialog;
    dialog.ShowRepairMode();
    dialog.SetLabelText("before");
    PostMsg::GetInstance()->PostRepairCheckUpdate();

    auto* statusLine = dialog.findChild<QLabel*>("ToolText_2");
    auto* start = dialog.findChild<QToolButton*>("NewHong_2");
    QCOMPARE(statusLine->text(), LanguageTables::text(LanguageSection::AutoRepair, 0, status));
    // A refusal offers only to close: no Start that cannot act.
    QCOMPARE(start->text(), canStart ? LanguageTables::text(LanguageSection::AutoRepair, 0, 4)
                                     : LanguageTables::text(LanguageSection::DialogChange, 0, 4));
    QCOMPARE(dialog.RepairCheck(), canStart);
    QCOMPARE(UpdateRecords::failure(), kept ? record : QString());
}

void tst_UpDateRepair::modes()
{
    QVERIFY(m_link.setUp(::bootMice(0), catalogue()));
    UpDateRepair dialog;
    auto* bar = dialog.findChild<QProgressBar*>("progressBar_2");
    auto* cancel = dialog.findChild<QToolButton*>("NewHong");
    auto* start = dialog.findChild<QToolButton*>("NewHong_2");
    auto* statusLine = dialog.findChild<QLabel*>("ToolText_2");

    // Before any mode: no text of the form's own, no bar.
    QCOMPARE(statusLine->text(), QString());
    QVERIFY(bar->isHidden());
    QCOMPARE(start->text(), LanguageTables::text(LanguageSection::AutoRepair, 0, 4));

    dialog.SlotAutoRepairProgress(40);
    dialog.SetLabelText("old status");
    dialog.ShowRepairMode();
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->isHidden());
    QCOMPARE(statusLine->text(), QString());
    QCOMPARE(start->text(), LanguageTables::text(LanguageSection::AutoRepair, 0, 4));
    QCOMPARE(cancel->text(), LanguageTables::text(LanguageSection::AutoRepair, 0, 1));

    dialog.ShowUpdateMode();
    QCOMPARE(statusLine->text(), LanguageTables::text(LanguageSection::AutoRepair, 0, 12));
    dialog.SetLabelText("kept");
    dialog.ShowIdleMode();
    QCOMPARE(statusLine->text(), QString("kept"));
    QCOMPARE(start->text(), LanguageTables::text(LanguageSection::DialogChange, 0, 4));

    dialog.SlotProgress(0, 2);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(statusLine->text(), LanguageTables::text(LanguageSection::Progress, 0, 1));
    dialog.SlotProgress(0, 5);
    QCOMPARE(bar->value(), 50);
    QCOMPARE(statusLine->text(), LanguageTables::text(LanguageSection::Progress, 0, 2));
}

void tst_UpDateRepair::closeCaptionCloses()
{
    QVERIFY(m_link.setUp(::bootMice(0), catalogue()));
    UpDateRepair dialog;
    QSignalSpy updateStart(PostMsg::GetInstance(), &PostMsg::SigUpdateStart);
    dialog.ShowIdleMode();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(updateStart.count(), 0);

    // Opened for the settings page's update, Start hands the run to that page,
    // even with no device page linked any more (the device went, the list is back).
    dialog.SetServesUpdate(true);
    g_LinkEnabled = 0;
    dialog.ShowUpdateMode();
    dialog.show();
    QTest::mouseClick(dialog.findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QCOMPARE(updateStart.count(), 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog.isVisible());
}

// Model 8 with its 1K receiver r8 left in the boot loader and the mouse on its
// cable, as after a failed receiver update.
static const char kBootReceiver[] = R"({"vendorId": "3A7C",
 "mice": [{"id": "m8", "cid": 51, "mid": 8, "usbPid": "0A01", "receiverKind": 1, "firmware": "v1.3",
           "cable": true, "powered": true, "battery": 80, "pairedTo": "r8"}],
 "receivers": [{"id": "r8", "kind": 1, "address": "1C0801", "firmware": "v1.3", "plugged": true,
                "bootLoader": true}]})";

static QString line(const QString& id)
{
    for (const QString& l : hidsim::HidSimControl::describe().split('\n'))
        if (l.startsWith(id + ' '))
            return l;
    return QString();
}

void tst_UpDateRepair::repairTransfer_data()
{
    QTest::addColumn<QStringList>("images");   // "receiver", "mouse", "damaged receiver", "damaged mouse"
    QTest::addColumn<int>("failAt");           // -1: no fault
    QTest::addColumn<bool>("receiverRepaired");
    QTest::addColumn<QString>("end");          // "done", "failed", "failed, nothing waits"
    QTest::addColumn<bool>("startAgain");      // Start offered again for the device still waiting
    QTest::addColumn<int>("button");           // the list's Repair button told: -1 nothing, 0 kept, 1 gone
    QTest::addColumn<int>("lastProgress");
    QTest::addColumn<QString>("recordAfter");

    QTest::newRow("receiver alone") << QStringList{"receiver"} << -1 << true << "done" << false << 1 << 100 << "";
    QTest::newRow("receiver, then the mouse")
        << QStringList{"receiver", "mouse"} << -1 << true << "done" << false << 1 << 100 << "";
    // Each failed end follows the devices: the receiver still waits in its
    // boot loader, so Start is offered again under the failure.
    QTest::newRow("fails at 40 %") << QStringList{"receiver"} << 40 << false << "failed" << true << 0 << 40
                                   << "211,1,51,8";
    QTest::newRow("damaged image is not sent")
        << QStringList{"damaged receiver"} << -1 << false << "failed" << true << -1 << 0 << "211,1,51,8";
    // The receiver repaired, the mouse's image refused: nothing waits any more,
    // and the dialog says so after the failure.
    QTest::newRow("receiver, then a damaged mouse image")
        << QStringList{"receiver", "damaged mouse"} << -1 << true << "failed, nothing waits" << false << 1 << 50
        << "";
}

void tst_UpDateRepair::repairTransfer()
{
    QFETCH(QStringList, images);
    QFETCH(int, failAt);
    QFETCH(bool, receiverRepaired);
    QFETCH(QString, end);
    QFETCH(bool, startAgain);
    QFETCH(int, button);
    QFETCH(int, lastProgress);
    QFETCH(QString, recordAfter);

    QVERIFY(m_link.setUp(QByteArray(kBootReceiver), catalogue()));
    QVERIFY(QDir().mkpath(m_link.appDir() + "/bin"));
    auto put = [this](const QString& file, const QByteArray& bytes) {
        QFile f(m_link.appDir() + "/bin/" + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (images.contains("receiver"))
        put("r.bin", firmwareImageFile(211, 51, 8, "ORX-R1K", 0x0106, 4096));
    if (images.contains("damaged receiver"))
        put("r.bin", firmwareImageFile(211, 51, 8, "ORX-R1K", 0x0106, 4096, true));
    if (images.contains("mouse"))
        put("m.bin", firmwareImageFile(210, 51, 8, "ORX-M8", 0x0107, 4096));
    if (images.contains("damaged mouse"))
        put("m.bin", firmwareImageFile(210, 51, 8, "ORX-M8", 0x0107, 4096, true));
    hidsim::HidSimControl::failNextFirmwareTransfer(failAt);
    QFile::remove(UpdateLog::filePath());
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "211,1,51,8");
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVer518", "v1.3");
    g_DeviceList = {m_link.listEntry("m8")};
    QVERIFY(g_DeviceList.first().direct);

    UpDateRepair dialog;
    QVERIFY(dialog.RepairCheck());
    dialog.ShowUpdateMode();
    dialog.show();
    QList<int> progress;
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, &dialog, [&](int p) { progress << p; });
    QSignalSpy buttons(PostMsg::GetInstance(), &PostMsg::SigUpDateButton);

    auto* start = dialog.findChild<QToolButton*>("NewHong_2");
    auto* bar = dialog.findChild<QProgressBar*>("progressBar_2");
    QTest::mouseClick(start, Qt::LeftButton);
    auto* status = dialog.findChild<QLabel*>("ToolText_2");
    const QString working = LanguageTables::text(LanguageSection::Progress, 0, 0);
    const QString done = LanguageTables::text(LanguageSection::Progress, 0, 1);
    const QString failed = LanguageTables::text(LanguageSection::Progress, 0, 2);
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != working; }, 10000));
    const QString expected = end == "done"     ? done
                             : end == "failed" ? failed
                                               : failed + ' ' + LanguageTables::text(LanguageSection::AutoRepair, 0, 2);
    QCOMPARE(status->text(), expected);
    // A success shows its full bar; a failure leaves the run for what the
    // devices now allow: Start again, or only Close.
    QCOMPARE(bar->isVisible(), end == "done");
    QCOMPARE(start->text(), startAgain ? LanguageTables::text(LanguageSection::AutoRepair, 0, 4)
                                       : LanguageTables::text(LanguageSection::DialogChange, 0, 4));
    // Every end leaves the dialog closable.
    QVERIFY(!UpDateRepair::transferInProgress());
    QVERIFY(dialog.findChild<QToolButton*>("CloseButton")->isEnabled());
    QVERIFY(g_DevicePollingEnabled);
    QCOMPARE(UpdateRecords::failure(), recordAfter);
    QCOMPARE(buttons.isEmpty() ? -1 : int(buttons.last().at(0).toBool()), button);

    // Progress rises and, with two devices, the receiver fills the first half.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    if (!progress.isEmpty())
        QVERIFY2(progress.last() >= lastProgress - 1 && progress.last() <= lastProgress, qPrintable(QString::number(progress.last())));
    if (images.contains("mouse")) {
        QVERIFY(progress.contains(50));
        QVERIFY(line("m8").contains(" v1.7 "));
    }
    // The mouse's recorded version follows what the mouse now runs.
    QCOMPARE(UpdateRecords::mouseVersion("51", "8"),
             QString(images.contains("mouse") ? "v1.7" : "v1.3"));

    QFile log(UpdateLog::filePath());
    if (failAt >= 0 || receiverRepaired) {
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(receiverRepaired ? "Repair of the receiver done" : "Repair of the receiver failed"), qPrintable(text));
    }
    if (receiverRepaired)
        QVERIFY2(line("r8").contains(" v1.6 ") && !line("r8").contains("boot-loader"), qPrintable(line("r8")));
    else
        QVERIFY2(line("r8").contains(" boot-loader "), qPrintable(line("r8")));
    if (images.contains("damaged receiver"))
        QVERIFY(line("r8").contains(" v1.3 "));
    if (images.contains("damaged mouse"))
        QVERIFY(line("m8").contains(" v1.3 ") && !line("m8").contains("boot-loader"));
    g_DeviceList.clear();
}

void tst_UpDateRepair::progressReadsOnTheDialog_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("status");  // what SigProgress reported after the value; 0: still running

    const struct { const char* name; int language; } languages[] = {
        {"English", 0}, {"German", 1}, {"Traditional Chinese", 8}};
    const struct { const char* name; int value; int status; } moments[] = {
        {"running", 37, 0}, {"failed halfway", 50, 1}, {"done", 100, 2}};
    for (const auto& l : languages)
        for (const auto& m : moments)
            QTest::newRow(qPrintable(QString("%1, %2").arg(l.name, m.name))) << l.language << m.value << m.status;
}

static int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The progress bar on the dark dialog: no light bar glares from it, and its
// percentage stands on one colour with a clear contrast, whatever the value;
// the status line above it stays red and shows its whole text.
void tst_UpDateRepair::progressReadsOnTheDialog()
{
    QFETCH(int, language);
    QFETCH(int, value);
    QFETCH(int, status);

    QVERIFY(m_link.setUpShipped(::bootMice(0)));
    UpDateRepair dialog;
    dialog.SlotAllLanguage(language);
    dialog.ShowProgressMode();
    dialog.SlotProgress(value, 0);
    if (status)
        dialog.SlotProgress(0, status);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* bar = dialog.findChild<QProgressBar*>("progressBar_2");
    auto* statusLine = dialog.findChild<QLabel*>("ToolText_2");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), value);

    const QImage shot = dialog.grab().toImage();
    bar->setTextVisible(false);
    const QImage bare = dialog.grab().toImage();
    bar->setTextVisible(true);

    const QRect area(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
    int brightestBare = 0;
    QRect text;
    int contrast = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            brightestBare = qMax(brightestBare, luminance(bare.pixel(x, y)));
            if (shot.pixel(x, y) != bare.pixel(x, y)) {
                text |= QRect(x, y, 1, 1);
                contrast = qMax(contrast, qAbs(luminance(shot.pixel(x, y)) - luminance(bare.pixel(x, y))));
            }
        }
    }
    QVERIFY2(brightestBare < 180, qPrintable(QString("a light bar (%1)").arg(brightestBare)));
    QVERIFY2(!text.isEmpty(), "no percentage");
    int darkest = 255;
    int lightest = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            darkest = qMin(darkest, luminance(bare.pixel(x, y)));
            lightest = qMax(lightest, luminance(bare.pixel(x, y)));
        }
    }
    QVERIFY2(lightest - darkest < 40, qPrintable(QString("the percentage lies on %1..%2").arg(darkest).arg(lightest)));
    QVERIFY2(contrast >= 120, qPrintable(QString("contrast %1").arg(contrast)));

    // The status line: red, and not cut off in this language.
    const QRect line(statusLine->mapTo(&dialog, QPoint(0, 0)), statusLine->size());
    int red = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            red += qRed(shot.pixel(x, y)) > 180 && qGreen(shot.pixel(x, y)) < 80 && qBlue(shot.pixel(x, y)) < 80;
    QVERIFY2(red > 20, qPrintable(statusLine->text()));
    QVERIFY2(statusLine->heightForWidth(statusLine->width()) <= statusLine->height(), qPrintable(statusLine->text()));
}

void tst_UpDateRepair::awayMouseIsAskedForWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("afterFailure");
    const char* const names[] = {"English", "German", "French", "Spanish", "Italian",
                                 "Dutch", "Polish", "Romanian", "Traditional Chinese", "Ukrainian"};
    for (int l = 0; l < 10; ++l) {
        QTest::addRow("%s", names[l]) << l << false;
        QTest::addRow("%s, after a failed repair", names[l]) << l << true;
    }
}

// What the repair waits for is read whole in every language, also after the
// failure that stays said ahead of it.
void tst_UpDateRepair::awayMouseIsAskedForWhole()
{
    QFETCH(int, language);
    QFETCH(bool, afterFailure);

    QVERIFY(m_link.setUpShipped(::bootMice(0)));
    UpDateRepair dialog;
    dialog.SlotAllLanguage(language);
    const QString asked = LanguageTables::text(LanguageSection::AutoRepair, language, 14);
    QVERIFY(!asked.isEmpty());
    dialog.SetLabelText(afterFailure ? LanguageTables::text(LanguageSection::Progress, language, 2) + ' ' + asked
                                     : asked);
    dialog.ShowIdleMode();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* statusLine = dialog.findChild<QLabel*>("ToolText_2");
    QVERIFY2(statusLine->heightForWidth(statusLine->width()) <= statusLine->height(), qPrintable(statusLine->text()));
    // Clear of the buttons below it.
    const QRect line(statusLine->mapTo(&dialog, QPoint(0, 0)), statusLine->size());
    for (const char* name : {"NewHong", "NewHong_2"}) {
        auto* button = dialog.findChild<QToolButton*>(name);
        QVERIFY(!line.intersects(QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size())));
    }
}

QTEST_MAIN(tst_UpDateRepair)
#include "tst_updaterepair.moc"
