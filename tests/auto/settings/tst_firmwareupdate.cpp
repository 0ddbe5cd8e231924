#include "../home/tst_dialogchangefixture.h"
#include "GuiPulse.h"
#include "ImageBytes.h"
#include "UnwritableFolder.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/PostMsg.h"
#include "core/WriteQueue.h"
#include "device/CurrentDevice.h"
#include "device/FirmwareTransfer.h"
#include "device/Worker.h"
#include "platform/Registry.h"
#include "ui/settings/FormSetting.h"
#include "ui/settings/UpDateRepair.h"
#include "ui/settings/UpdateLog.h"
#include "device/UpdateRecords.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using hidsim::HidSimControl;
using namespace listtest;

// The firmware update run from the settings page against the simulated devices:
// a 4K receiver (r11) and its mouse (m11) on its cable, as the update asks for.
class tst_FirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoDeviceUpdate();
    void mouseAfterReceiverRefused();
    void failureAndRepair_data();
    void failureAndRepair();
    void interruptedRunIsRepaired_data();
    void interruptedRunIsRepaired();
    void interruptedRepairIsRepaired_data();
    void interruptedRepairIsRepaired();
    void secondDeviceFollowsWhateverTheListShows_data();
    void secondDeviceFollowsWhateverTheListShows();
    void keysDuringTransfer_data();
    void keysDuringTransfer();
    void noTransferStartsOnceTheEndBegan_data();
    void noTransferStartsOnceTheEndBegan();
    void endWaitsForTheTransferUnderWay_data();
    void endWaitsForTheTransferUnderWay();
    void transferWaitsForItsRecord_data();
    void transferWaitsForItsRecord();
    void transferNeedsItsRecord();
    void transferGoesToTheDeviceCounted_data();
    void transferGoesToTheDeviceCounted();
    void anotherDevicesRecordWaitsForItsRepair_data();
    void anotherDevicesRecordWaitsForItsRepair();
    void recordNotInNeedHoldsNothingBack_data();
    void recordNotInNeedHoldsNothingBack();
    void openRepairFollowsTheDevices();
    void failedRepairFollowsTheDevices_data();
    void failedRepairFollowsTheDevices();
    void recordHoweverWrittenIsRepaired_data();
    void recordHoweverWrittenIsRepaired();
    void updateOfferedWhereItCanRun_data();
    void updateOfferedWhereItCanRun();
    void refusals_data();
    void refusals();
    void versionsOffered_data();
    void versionsOffered();
    void unplugDuringTheUpdate_data();
    void unplugDuringTheUpdate();
    void repairWritesWhatIsDue_data();
    void repairWritesWhatIsDue();
    void dialogFollowsItsUpdate_data();
    void dialogFollowsItsUpdate();

private:
    bool openMouseOnCable(bool scanOnChanges);
    // Opens the simulated device as the device page's device; the number of
    // devices the scan then lists (-1: the device is not listed).
    int openDevice(const QString& id, bool scanOnChanges);
    void putImage(const QString& file, const QByteArray& bytes);
    // Model 11's receiver image v1.6 and mouse image v1.7.
    void putModelImages();
    // Waits for the run's end; the statuses the dialog got, in order.
    bool waitForRunEnd(FormSetting& page);
    // The device list offers the repair of what the record names; the repair
    // runs to its end and leaves no record and no device in its boot loader.
    void repairFromTheList();
    // The pair on its cable (mouse v1.3 on record), the device the failure
    // record names in its boot loader, the images of model 11 shipped.
    void pairLeftByRepair(const QString& record);
    // The device list, and its repair dialog open ready to start.
    void openRepairFromTheList();
    // The same, and then both devices run the shipped images (receiver v1.6,
    // mouse v1.7) and the device list reads the repair's mouse version.
    void repairToTheShippedVersions();
    // The dialog still says the run failed and offers only to close; closed.
    void failureStaysSaid();
    // Opens the update dialog for the update from the settings page (with the
    // page in `page`) or the repair of a receiver left in its boot loader.
    void openRunDialog(bool repair, std::unique_ptr<FormSetting>& page);
    // m23 on its cable, r23 in its boot loader (plugged or not) with its
    // record, the images of model 23 shipped; the device list open.
    void receiverOfModel23Waits(const QString& recordText, bool plugged);

    ListFixture m_fx;
    QList<QPair<int, int>> m_progress;  // (value, status)
};

static QByteArray pairOnCable()
{
    QJsonObject mouse = wiredMouse("m11", 11);
    mouse["receiverKind"] = 4;
    mouse["pairedTo"] = "r11";
    return scenario(QJsonArray{mouse}, QJsonArray{receiver("r11", 4, 11, "4C1104")});
}

static QString text(LanguageSection section, int position)
{
    return LanguageTables::text(section, 0, position);
}

// What "hidsimctl list" prints for one device.
static QString listed(const QString& id)
{
    QProcess tool;
    tool.start(QStringLiteral(DESKLINK_APP_DIR) + "/hidsimctl",
               {"--dir", HidSimControl::directory(), "list"});
    if (!tool.waitForFinished(30000))
        return QString();
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(id + ' '))
            return line;
    }
    return QString();
}

// How many transfers the library was asked to start.
static int upgradeStarts()
{
    const auto calls = HidSimControl::callLog();
    return int(std::count_if(calls.begin(), calls.end(),
                             [](const hidsim::CallRecord& r) { return r.function == "UsbUpgrade_Start"; }));
}

static QString record()
{
    return UpdateRecords::failure();
}

void tst_FirmwareUpdate::init()
{
    QVERIFY(m_fx.setUp(pairOnCable()));
    m_progress.clear();
    connect(PostMsg::GetInstance(), &PostMsg::SigProgress, this,
            [this](int value, int status) { m_progress.append({value, status}); });
    QFile::remove(UpdateLog::filePath());
}

void tst_FirmwareUpdate::cleanup()
{
    StopUsbChanged();
    disconnect(PostMsg::GetInstance(), &PostMsg::SigProgress, this, nullptr);
    delete g_UpDateRepairDialog;
    g_UpDateRepairDialog = nullptr;
    g_WorkerDeviceList.clear();
    g_DeviceList.clear();
    g_DeviceListB.clear();
    g_UpdateRunning = false;
    g_DevicePollingEnabled = true;
    // Set by a test of the end; the next test starts with the program running.
    g_ProgramEnding = false;
    m_fx.tearDown();
}

void tst_FirmwareUpdate::putImage(const QString& file, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(m_fx.link.appDir() + "/bin"));
    QFile f(m_fx.link.appDir() + "/bin/" + file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void tst_FirmwareUpdate::putModelImages()
{
    putImage("m11_receiver.bin", firmwareImageFile(211, 51, 11, "ORX-R4K", 0x0106, 4096));
    putImage("m11_mouse.bin", firmwareImageFile(210, 51, 11, "ORX-M11", 0x0107, 4096));
}

// The device opened as the list opens it, and the device scan that lists what
// is connected; with scanOnChanges the scan follows every change during the
// run, as while a device page is open.
int tst_FirmwareUpdate::openDevice(const QString& id, bool scanOnChanges)
{
    DeviceAllInfo device = m_fx.link.listEntry(id);
    if (device.path.isEmpty())
        return -1;
    device.firmwareVersion = "v1.3";
    CurrentDevice::set(device);
    setDevicePath(device.path);
    g_LinkEnabled = 1;
    Worker::HandleUsbDeviceChanged();
    if (scanOnChanges)
        StartUsbChanged(&Worker::OnUsbDeviceChanged, 600);
    return g_WorkerDeviceList.size();
}

// The wired mouse m11 beside its receiver.
bool tst_FirmwareUpdate::openMouseOnCable(bool scanOnChanges)
{
    return openDevice("m11", scanOnChanges) == 2;
}

bool tst_FirmwareUpdate::waitForRunEnd(FormSetting& page)
{
    return QTest::qWaitFor([&] { return !page.UpdateActive() && !g_UpdateRunning; }, 30000);
}

void tst_FirmwareUpdate::pairLeftByRepair(const QString& record)
{
    putModelImages();
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVer5111", "v1.3");
    const bool fromMouse = record.startsWith("210");
    QJsonObject mouse = wiredMouse("m11", 11);
    mouse["receiverKind"] = 4;
    mouse["pairedTo"] = "r11";
    mouse["bootLoader"] = fromMouse;
    QJsonObject dongle = receiver("r11", 4, 11, "4C1104");
    dongle["bootLoader"] = !fromMouse;
    QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse}, QJsonArray{dongle})));
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", record);
}

void tst_FirmwareUpdate::openRepairFromTheList()
{
    QVERIFY(m_fx.createPage());
    QTest::mouseClick(m_fx.page->findChild<QPushButton*>("Repair"), Qt::LeftButton);
    QVERIFY(g_UpDateRepairDialog->isVisible());
    QCOMPARE(g_UpDateRepairDialog->findChild<QLabel*>("ToolText_2")->text(), text(LanguageSection::AutoRepair, 12));
}

void tst_FirmwareUpdate::repairFromTheList()
{
    QVERIFY(m_fx.createPage());
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QVERIFY(repair->isVisible());
    QTest::mouseClick(repair, Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QVERIFY(dialog->isVisible());
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return status->text() == text(LanguageSection::Progress, 1)
                                         || status->text() == text(LanguageSection::Progress, 2); }, 30000));
    QTRY_VERIFY(!g_RepairRunning);
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QVERIFY(repair->isHidden());
    for (const QString& id : {QStringLiteral("r11"), QStringLiteral("m11")})
        QVERIFY2(!listed(id).contains("boot-loader"), qPrintable(listed(id)));
}

void tst_FirmwareUpdate::repairToTheShippedVersions()
{
    repairFromTheList();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
    QCOMPARE(UpdateRecords::mouseVersion("51", "11"), QString("v1.7"));
}

void tst_FirmwareUpdate::failureStaysSaid()
{
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>("ToolText_2")->text(), text(LanguageSection::Progress, 2));
    QCOMPARE(dialog->findChild<QToolButton*>("NewHong_2")->text(), text(LanguageSection::DialogChange, 4));
    QVERIFY(dialog->findChild<QToolButton*>("CloseButton")->isEnabled());
    QTest::mouseClick(dialog->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

static QList<int> statuses(const QList<QPair<int, int>>& progress)
{
    QList<int> result;
    for (const auto& p : progress) {
        if (p.second != 0)
            result << p.second;
    }
    return result;
}

void tst_FirmwareUpdate::twoDeviceUpdate()
{
    putModelImages();
    QVERIFY(openMouseOnCable(true));
    FormSetting page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PostMsg::GetInstance()->PostSetver(0);
    auto* receiverVersion = page.findChild<QLabel*>("label_5");
    auto* mouseVersion = page.findChild<QLabel*>("label_7");
    auto* update = page.findChild<QPushButton*>("Receive_2");
    QCOMPARE(receiverVersion->text(), QString("v1.3"));
    QCOMPARE(mouseVersion->text(), QString("v1.3"));
    QVERIFY(update->isVisible());
    QVERIFY(update->styleSheet().contains("WaitUpdate.png"));

    // The button opens the dialog ready to start; its Start runs the update.
    QTest::mouseClick(update, Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QVERIFY(dialog->isVisible());
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QString working;
    connect(PostMsg::GetInstance(), &PostMsg::SigProgress, dialog,
            [&](int, int) { if (working.isEmpty()) working = status->text(); });
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(page.UpdateActive());
    QVERIFY(!g_DevicePollingEnabled);
    QVERIFY(waitForRunEnd(page));

    QCOMPARE(working, text(LanguageSection::Progress, 0));
    // One final "completed", after progress 0..50 for the receiver and 50..100 for the mouse.
    QCOMPARE(statuses(m_progress), QList<int>{2});
    QCOMPARE(m_progress.last().second, 2);
    QList<int> values;
    for (const auto& p : m_progress) {
        if (p.second == 0)
            values << p.first;
    }
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(values.contains(50));
    QVERIFY(std::count_if(values.begin(), values.end(), [](int v) { return v > 0 && v < 50; }) > 5);
    QVERIFY(std::count_if(values.begin(), values.end(), [](int v) { return v > 50 && v < 100; }) > 5);
    QCOMPARE(values.last(), 100);

    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(dialog->findChild<QProgressBar*>("progressBar_2")->value(), 100);
    QCOMPARE(receiverVersion->text(), QString("v1.6"));
    QCOMPARE(mouseVersion->text(), QString("v1.7"));
    QCOMPARE(currentDeviceCopy().firmwareVersion, QString("v1.7"));
    QCOMPARE(FormSetting::receiverUpdateState(), 2);
    QCOMPARE(FormSetting::mouseUpdateState(), 2);
    QCOMPARE(UpdateRecords::mouseVersion("51", "11"), QString("v1.7"));
    QCOMPARE(record(), QString());
    QVERIFY(g_DevicePollingEnabled);
    QVERIFY(update->styleSheet().contains("Confirm.png"));
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));

    // A rescan after the run leaves its result in view; closing at 100 % marks the page up to date.
    Worker::HandleUsbDeviceChanged();
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(update->text(), text(LanguageSection::FormSetting, 18));
}

// The receiver is updated, then a second mouse appears: the mouse's step refuses
// with the notice, and the run ends closable with the reason, the receiver kept.
void tst_FirmwareUpdate::mouseAfterReceiverRefused()
{
    putModelImages();
    QVERIFY(openMouseOnCable(false));
    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    DeviceAllInfo second = g_WorkerDeviceList.first();
    second.path = "second-mouse";
    connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, &page, [&](int index, const QString&) {
        if (index == 0)
            g_WorkerDeviceList.append(second);
    });
    // The update dialog stays open below the notice, so the notice is answered
    // by its class rather than as the active modal window.
    QString notice;
    int notices = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("UpDateWarning") && w->isVisible()) {
                ++notices;
                notice = ModalDialogDriver::labelText(w, "label");
                ModalDialogDriver::click(w, "NewHong");
            }
        }
    });
    answer.start(20);

    QVERIFY(page.StartUpdate());
    QVERIFY(waitForRunEnd(page));
    QCOMPARE(notices, 1);
    const QString reason = text(LanguageSection::FormSetting, 17);
    QCOMPARE(notice, reason);
    QCOMPARE(FormSetting::receiverUpdateState(), 2);
    QCOMPARE(FormSetting::mouseUpdateState(), 0);
    QCOMPARE(statuses(m_progress), QList<int>{5});
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QCOMPARE(dialog->findChild<QLabel*>("ToolText_2")->text(), reason);
    QVERIFY(dialog->findChild<QToolButton*>("CloseButton")->isEnabled());
    QCOMPARE(dialog->findChild<QToolButton*>("NewHong_2")->text(), text(LanguageSection::DialogChange, 4));
    QCOMPARE(record(), QString());
    QVERIFY(g_DevicePollingEnabled);
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.3 "), qPrintable(listed("m11")));
}

void tst_FirmwareUpdate::failureAndRepair_data()
{
    QTest::addColumn<bool>("mouseImage");
    QTest::addColumn<bool>("failMouse");     // else the receiver fails
    QTest::addColumn<QString>("recordAfter");
    QTest::addColumn<QString>("bootDevice");
    QTest::addColumn<int>("lastValue");      // last progress before the end

    QTest::newRow("receiver of receiver and mouse") << true << false << "211,4,51,11" << "r11" << 20;
    QTest::newRow("mouse after its receiver") << true << true << "210,4,51,11" << "m11" << 70;
    QTest::newRow("receiver alone") << false << false << "211,4,51,11" << "r11" << 40;
}

void tst_FirmwareUpdate::failureAndRepair()
{
    QFETCH(bool, mouseImage);
    QFETCH(bool, failMouse);
    QFETCH(QString, recordAfter);
    QFETCH(QString, bootDevice);
    QFETCH(int, lastValue);

    putImage("m11_receiver.bin", firmwareImageFile(211, 51, 11, "ORX-R4K", 0x0106, 4096));
    if (mouseImage)
        putImage("m11_mouse.bin", firmwareImageFile(210, 51, 11, "ORX-M11", 0x0107, 4096));
    QVERIFY(openMouseOnCable(true));
    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    if (failMouse) {
        // The mouse's transfer, the one after the receiver's, fails.
        connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, &page, [](int index, const QString&) {
            if (index == 0)
                HidSimControl::failNextFirmwareTransfer(40);
        });
    } else {
        HidSimControl::failNextFirmwareTransfer(40);
    }

    QVERIFY(page.StartUpdate());
    QVERIFY(waitForRunEnd(page));
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QCOMPARE(statuses(m_progress), QList<int>{1});
    const QList<QPair<int, int>> before = m_progress.mid(0, m_progress.size() - 1);
    QVERIFY(!before.isEmpty());
    QVERIFY2(qAbs(before.last().first - lastValue) <= 1, qPrintable(QString::number(before.last().first)));
    QCOMPARE(dialog->findChild<QLabel*>("ToolText_2")->text(), text(LanguageSection::Progress, 2));
    QVERIFY(dialog->findChild<QToolButton*>("CloseButton")->isEnabled());
    QCOMPARE(record(), recordAfter);
    QCOMPARE(FormSetting::receiverUpdateState(), failMouse ? 2 : 3);
    QCOMPARE(FormSetting::mouseUpdateState(), failMouse ? 3 : 0);
    QVERIFY2(listed(bootDevice).contains(" boot-loader "), qPrintable(listed(bootDevice)));

    QFile log(UpdateLog::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    log.close();
    QVERIFY2(logText.contains(failMouse ? "Update of the mouse failed" : "Update of the receiver failed"), qPrintable(logText));
    QVERIFY2(logText.contains("Result: failed at 40 %"), qPrintable(logText));
    QVERIFY2(logText.contains("Device: " + QString(failMouse ? "mouse" : "receiver") + ' ' + bootDevice), qPrintable(logText));

    // Closing below 100 % leaves the device page for the device list.
    QSignalSpy leave(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    QTest::mouseClick(dialog->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(leave.count(), 1);
    QCOMPARE(leave.first().at(0).toInt(), 0);
    StopUsbChanged();
    g_LinkEnabled = 0;
    CurrentDevice::set(DeviceAllInfo());

    // The device list offers the repair, which then succeeds and drops the record.
    repairFromTheList();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    if (mouseImage)
        QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
    QFile after(UpdateLog::filePath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QString logAfter = QString::fromUtf8(after.readAll());
    // The repair's lines follow the failure's; nothing of the failure is lost.
    QVERIFY(logAfter.startsWith(logText));
    // The log says what the repair wrote: the device the record named, and the
    // receiver after its mouse only while it still differs from its image.
    QVERIFY2(logAfter.contains(failMouse ? "Repair of the mouse done" : "Repair of the receiver done"),
             qPrintable(logAfter));
    if (failMouse)
        QVERIFY2(!logAfter.contains("Repair of the receiver"), qPrintable(logAfter));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void tst_FirmwareUpdate::interruptedRunIsRepaired_data()
{
    QTest::addColumn<bool>("resume");       // the mouse waits in its boot loader from an earlier run
    QTest::addColumn<QString>("stage");     // the transfer that is interrupted: "receiver" or "mouse"
    QTest::addColumn<QString>("how");       // "fail", "stop library", "end program", "unplug", "power off"
    QTest::addColumn<QString>("recordAfter");
    QTest::addColumn<QStringList>("bootAfter");  // devices left in their boot loader

    QTest::newRow("resumed run whose receiver fails")
        << true << "receiver" << "fail" << "211,4,51,11" << QStringList{"r11"};
    QTest::newRow("library stopped mid-receiver")
        << false << "receiver" << "stop library" << "211,4,51,11" << QStringList{"r11"};
    QTest::newRow("library stopped mid-mouse")
        << false << "mouse" << "stop library" << "210,4,51,11" << QStringList{"m11"};
    QTest::newRow("program ended mid-receiver")
        << false << "receiver" << "end program" << "211,4,51,11" << QStringList{"r11"};
    QTest::newRow("program ended mid-mouse")
        << false << "mouse" << "end program" << "210,4,51,11" << QStringList{"m11"};
    QTest::newRow("receiver pulled out") << false << "receiver" << "unplug" << "211,4,51,11" << QStringList{"r11"};
    QTest::newRow("mouse cable pulled") << false << "mouse" << "unplug" << "210,4,51,11" << QStringList{"m11"};
    QTest::newRow("mouse switched off") << false << "mouse" << "power off" << "210,4,51,11" << QStringList{"m11"};
}

// However a transfer ends early, the device it left in its boot loader is named
// by the record, so the device list repairs it, also after a new start.
void tst_FirmwareUpdate::interruptedRunIsRepaired()
{
    QFETCH(bool, resume);
    QFETCH(QString, stage);
    QFETCH(QString, how);
    QFETCH(QString, recordAfter);
    QFETCH(QStringList, bootAfter);

    putModelImages();
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVer5111", "v1.3");
    if (resume) {
        // An earlier mouse update failed: the mouse waits in its boot loader,
        // its receiver alone is listed and opened.
        QJsonObject mouse = wiredMouse("m11", 11);
        mouse["receiverKind"] = 4;
        mouse["pairedTo"] = "r11";
        mouse["bootLoader"] = true;
        QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse}, QJsonArray{receiver("r11", 4, 11, "4C1104")})));
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "210,4,51,11");
        QCOMPARE(openDevice("r11", false), 1);
    } else {
        QVERIFY(openMouseOnCable(true));
    }
    std::unique_ptr<FormSetting> page(new FormSetting);
    page->show();
    PostMsg::GetInstance()->PostSetver(0);
    const QString id = stage == "receiver" ? "r11" : "m11";
    if (how == "fail" && resume)
        // The mouse the record names goes first; the receiver's transfer fails.
        connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, page.get(), [](int index, const QString&) {
            if (index == 1)
                HidSimControl::failNextFirmwareTransfer(40);
        });
    else if (how == "fail")
        HidSimControl::failNextFirmwareTransfer(40);
    else
        // The transfer to be cut waits a quarter of the way until the cut;
        // the receiver's runs first, the mouse's once it has ended.
        HidSimControl::holdFirmwareTransfer(id, 25);

    QVERIFY(page->StartUpdate());
    const bool programEnds = how == "stop library" || how == "end program";
    if (how != "fail")
        QVERIFY(QTest::qWaitFor(&HidSimControl::firmwareTransferHeld, 30000));
    if (how == "end program")
        page.reset();
    if (programEnds)
        QVERIFY(HidSimControl::reset(HidSimControl::scenario()));
    if (how == "unplug")
        QVERIFY(HidSimControl::unplug(id));
    if (how == "power off")
        QVERIFY(HidSimControl::setPowered(id, false));
    // Cut: the repair below runs through.
    HidSimControl::holdFirmwareTransfer(id, -1);

    if (!programEnds) {
        // The program saw the end: it says so and can be closed.
        QVERIFY(waitForRunEnd(*page));
        QCOMPARE(statuses(m_progress), QList<int>{1});
        // The device gone, the program falls back to the device list, whose
        // scan checks for a repair while the dialog is open.
        QVERIFY(m_fx.createPage());
        failureStaysSaid();
        if (how == "power off") {
            // Switched off, the mouse in its boot loader is not there to
            // repair: the repair asks for it on its cable.
            QTest::mouseClick(m_fx.page->findChild<QPushButton*>("Repair"), Qt::LeftButton);
            UpDateRepair* dialog = g_UpDateRepairDialog;
            QCOMPARE(dialog->findChild<QLabel*>("ToolText_2")->text(), text(LanguageSection::AutoRepair, 14));
            QCOMPARE(dialog->findChild<QToolButton*>("NewHong_2")->text(), text(LanguageSection::DialogChange, 4));
            dialog->close();
        }
    }
    QCOMPARE(record(), recordAfter);
    for (const QString& device : bootAfter)
        QVERIFY2(listed(device).contains(" boot-loader "), qPrintable(listed(device)));
    if (how == "unplug")
        QVERIFY(HidSimControl::plug(id));
    if (how == "power off")
        QVERIFY(HidSimControl::setPowered(id, true));

    StopUsbChanged();
    g_LinkEnabled = 0;
    CurrentDevice::set(DeviceAllInfo());
    g_WorkerDeviceList.clear();
    if (programEnds) {
        // A new start: nothing of the run is left but the record and the devices.
        page.reset();
        delete g_UpDateRepairDialog;
        g_UpDateRepairDialog = nullptr;
        g_UpdateRunning = false;
        g_DevicePollingEnabled = true;
        g_RepairRunning = false;
        page.reset(new FormSetting);
    }
    repairToTheShippedVersions();
}

void tst_FirmwareUpdate::interruptedRepairIsRepaired_data()
{
    QTest::addColumn<QString>("recordBefore");  // what the repair starts from
    QTest::addColumn<QString>("stage");         // the transfer that is cut: "receiver" or "mouse"
    QTest::addColumn<QString>("how");           // "end program", "unplug", "power off"
    QTest::addColumn<QString>("recordAfter");

    const QString mouse = "210,4,51,11";
    const QString dongle = "211,4,51,11";
    for (const QString& record : {mouse, dongle}) {
        const QString from = record == mouse ? "mouse record" : "receiver record";
        for (const QString& stage : {QStringLiteral("mouse"), QStringLiteral("receiver")}) {
            const QString after = stage == "mouse" ? mouse : dongle;
            for (const QString& how : {QStringLiteral("end program"), QStringLiteral("unplug"), QStringLiteral("power off")}) {
                if (stage == "receiver" && how == "power off")
                    continue;  // a receiver has no switch
                QTest::addRow("%s, %s's transfer, %s", qPrintable(from), qPrintable(stage), qPrintable(how))
                    << record << stage << how << after;
            }
        }
    }
}

// However a repair is broken off, in whichever of its transfers, the record
// names the device that transfer left in its boot loader, beside one that
// works, so the next repair from the device list finds it and brings both
// devices to the shipped versions.
void tst_FirmwareUpdate::interruptedRepairIsRepaired()
{
    QFETCH(QString, recordBefore);
    QFETCH(QString, stage);
    QFETCH(QString, how);
    QFETCH(QString, recordAfter);

    pairLeftByRepair(recordBefore);
    if (QTest::currentTestFailed())
        return;

    std::unique_ptr<FormSetting> page(new FormSetting);
    openRepairFromTheList();
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");

    // The device the record names is repaired first (0..50 %), the other next
    // (50..100 %); the transfer to be cut waits a quarter of the way until the cut.
    const QString id = stage == "receiver" ? "r11" : "m11";
    HidSimControl::holdFirmwareTransfer(id, 25);
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(&HidSimControl::firmwareTransferHeld, 30000));
    const bool programEnds = how == "end program";
    if (programEnds) {
        // Killed: nothing of the program runs on, the library stops.
        delete g_UpDateRepairDialog;
        g_UpDateRepairDialog = nullptr;
        page.reset();
        QVERIFY(HidSimControl::reset(HidSimControl::scenario()));
    } else if (how == "unplug") {
        QVERIFY(HidSimControl::unplug(id));
    } else {
        QVERIFY(HidSimControl::setPowered(id, false));
    }
    // Cut: the next repair runs through.
    HidSimControl::holdFirmwareTransfer(id, -1);

    if (!programEnds) {
        QTRY_VERIFY_WITH_TIMEOUT(!g_RepairRunning, 30000);
        // The failure is said, and what stands in the way: the device it left
        // is not there to repair, so Start is not offered. A mouse is asked
        // for on its cable.
        const QString said =
            text(LanguageSection::Progress, 2) + ' ' + text(LanguageSection::AutoRepair, stage == "mouse" ? 14 : 2);
        QCOMPARE(status->text(), said);
        auto* start = dialog->findChild<QToolButton*>("NewHong_2");
        QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
        // The device list checks on each device change, and the dialog follows.
        PostMsg::GetInstance()->PostRepairCheckUpdate();
        QCOMPARE(status->text(), said);
        QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
        QTest::mouseClick(dialog->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }
    QCOMPARE(record(), recordAfter);
    QVERIFY2(listed(id).contains(" boot-loader "), qPrintable(listed(id)));
    const QString other = id == "r11" ? "m11" : "r11";
    QVERIFY2(!listed(other).contains(" boot-loader "), qPrintable(listed(other)));
    if (how == "unplug")
        QVERIFY(HidSimControl::plug(id));
    if (how == "power off")
        QVERIFY(HidSimControl::setPowered(id, true));

    if (programEnds) {
        // A new start: nothing of the run is left but the record and the devices.
        g_RepairRunning = false;
        g_DevicePollingEnabled = true;
        page.reset(new FormSetting);
    }
    repairToTheShippedVersions();
}

void tst_FirmwareUpdate::secondDeviceFollowsWhateverTheListShows_data()
{
    QTest::addColumn<QString>("recordBefore");  // names the device repaired first
    QTest::newRow("mouse record") << "210,4,51,11";
    QTest::newRow("receiver record") << "211,4,51,11";
}

// The first device of a repair leaves its boot loader and the device list
// rescans before the repair hears of that transfer's end: with the mouse back
// on its cable the list shows the mouse alone, not its receiver. The other
// device of the pair is still repaired to the shipped version.
void tst_FirmwareUpdate::secondDeviceFollowsWhateverTheListShows()
{
    QFETCH(QString, recordBefore);

    const bool fromMouse = recordBefore.startsWith("210");
    pairLeftByRepair(recordBefore);
    if (QTest::currentTestFailed())
        return;

    FormSetting page;  // holds the update dialog
    openRepairFromTheList();
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");

    // At the first transfer's last progress (50 %) its end is yet to come:
    // without handling any event, wait for the library to take the device out
    // of its boot loader, and let the device list rescan first.
    const QString firstId = fromMouse ? "m11" : "r11";
    const char* list = fromMouse ? "mice" : "receivers";
    auto inBootLoader = [&] {
        for (const QJsonValue& d : QJsonDocument::fromJson(HidSimControl::scenario()).object()[list].toArray()) {
            if (d.toObject()["id"].toString() == firstId)
                return d.toObject()["bootLoader"].toBool();
        }
        return true;
    };
    bool rescanned = false;
    bool left = false;
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, dialog, [&](int value) {
        if (value < 50 || rescanned)
            return;
        rescanned = true;
        QElapsedTimer waited;
        waited.start();
        while (inBootLoader() && waited.elapsed() < 30000)
            QThread::msleep(2);
        left = !inBootLoader();
        DialogChange::HandleUsbChanged();
    });
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!g_RepairRunning, 30000);
    QVERIFY(rescanned);
    QVERIFY(left);
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
}

// The two roads to a transfer: the update from the settings page and the
// repair from the device list.
static void addRunRoads()
{
    QTest::addColumn<bool>("repair");  // else the update from the settings page
    QTest::newRow("update from the settings page") << false;
    QTest::newRow("repair from the device list") << true;
}

void tst_FirmwareUpdate::keysDuringTransfer_data()
{
    addRunRoads();
}

// Return, Enter and Escape in the middle of a transfer: the buttons they stand
// for are hidden, so nothing happens and the transfer's end is shown.
void tst_FirmwareUpdate::keysDuringTransfer()
{
    QFETCH(bool, repair);

    std::unique_ptr<FormSetting> page;
    openRunDialog(repair, page);
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    int value = 0;
    connect(PostMsg::GetInstance(), &PostMsg::SigProgress, dialog, [&](int v, int s) { value = s == 0 ? v : value; });
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, dialog, [&](int v) { value = v; });
    QSignalSpy leave(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    QSignalSpy started(PostMsg::GetInstance(), &PostMsg::SigUpdateStart);
    // The keys come in the middle of the receiver's transfer, held there until they are in.
    HidSimControl::holdFirmwareTransfer("r11", 20);

    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return value >= 10; }, 30000));
    QVERIFY(HidSimControl::firmwareTransferHeld());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(dialog, key);
        QVERIFY(dialog->isVisible());
    }
    QCOMPARE(status->text(), text(LanguageSection::Progress, 0));
    HidSimControl::holdFirmwareTransfer("r11", -1);
    QVERIFY(QTest::qWaitFor([&] { return status->text() != text(LanguageSection::Progress, 0); }, 30000));
    QTRY_VERIFY(!g_RepairRunning && !g_UpdateRunning && !page->UpdateActive());
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(dialog->findChild<QProgressBar*>("progressBar_2")->value(), 100);
    QCOMPARE(leave.count(), 0);
    QCOMPARE(started.count(), repair ? 0 : 1);
    QCOMPARE(record(), QString());
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
    // Once the end is shown, Return acts on the shown Close.
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
}

void tst_FirmwareUpdate::noTransferStartsOnceTheEndBegan_data()
{
    addRunRoads();
}

// The program's end waits for a transfer under way, not for one asked for
// during it: Start then sends nothing, the run ends, and the record stays as
// it was (the repair's record still names the receiver left in its boot loader).
void tst_FirmwareUpdate::noTransferStartsOnceTheEndBegan()
{
    QFETCH(bool, repair);

    std::unique_ptr<FormSetting> page;
    openRunDialog(repair, page);
    if (QTest::currentTestFailed())
        return;
    const QString before = record();
    g_ProgramEnding = true;  // cleared in cleanup()
    HidSimControl::clearCallLog();
    QTest::mouseClick(g_UpDateRepairDialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QTRY_VERIFY(!g_RepairRunning && !g_UpdateRunning && !page->UpdateActive());
    QVERIFY(WriteQueue::instance().drain());
    QCOMPARE(upgradeStarts(), 0);
    QCOMPARE(record(), before);
    QCOMPARE(listed("r11").contains("boot-loader"), repair);
    QVERIFY(!listed("m11").contains("boot-loader"));
}

void tst_FirmwareUpdate::endWaitsForTheTransferUnderWay_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("the update ended before") << "ended";
    QTest::newRow("the receiver's transfer under way") << "under way";
    // Last: the library never says that this transfer ended.
    QTest::newRow("the library falls silent mid-transfer") << "silent";
}

// What the program's end waits for (it has begun: nothing new starts). A
// transfer under way runs to its end, so its device leaves its boot loader; an
// update already over holds nothing up; a library that falls silent in the
// middle of a transfer is given up once it has said nothing for the limit, so
// the end still comes.
void tst_FirmwareUpdate::endWaitsForTheTransferUnderWay()
{
    QFETCH(QString, when);

    putModelImages();
    QVERIFY(openMouseOnCable(true));
    std::unique_ptr<FormSetting> page(new FormSetting);
    page->show();
    PostMsg::GetInstance()->PostSetver(0);
    // The receiver's transfer is met in its middle: held there until the end waits for it.
    if (when != "ended")
        HidSimControl::holdFirmwareTransfer("r11", 25);
    QVERIFY(page->StartUpdate());
    if (when == "ended") {
        QVERIFY(waitForRunEnd(*page));
        QCOMPARE(statuses(m_progress), QList<int>{2});
        QVERIFY(!FirmwareTransfer::underWay());
    } else {
        QVERIFY(QTest::qWaitFor(&HidSimControl::firmwareTransferHeld, 30000));
        QVERIFY(FirmwareTransfer::underWay());
        if (when == "silent")
            QVERIFY(HidSimControl::reset(HidSimControl::scenario()));
        else
            // Let go from inside the wait: the first timer its event pump runs.
            QTimer::singleShot(0, [] { HidSimControl::holdFirmwareTransfer("r11", -1); });
    }

    g_ProgramEnding = true;
    // A wait that never gives up fails here rather than hang the run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { qFatal("the end still waits for a transfer the library fell silent on"); });
    watchdog.start(30000);
    // Where the library falls silent, a short limit stands for its ten
    // seconds: the wait is given up on silence alone, however long.
    const bool none = when == "silent" ? FirmwareTransfer::waitForTransferUnderWay(300)
                                       : FirmwareTransfer::waitForTransferUnderWay();
    watchdog.stop();

    QCOMPARE(none, when != "silent");
    QCOMPARE(FirmwareTransfer::underWay(), when == "silent");
    if (when == "under way") {
        QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
        // The mouse's transfer is not started once the end has begun.
        QVERIFY2(listed("m11").contains(" v1.3 "), qPrintable(listed("m11")));
    }
}

void tst_FirmwareUpdate::openRunDialog(bool repair, std::unique_ptr<FormSetting>& page)
{
    putModelImages();
    if (repair) {
        QJsonObject mouse = wiredMouse("m11", 11);
        mouse["receiverKind"] = 4;
        mouse["pairedTo"] = "r11";
        QJsonObject dongle = receiver("r11", 4, 11, "4C1104");
        dongle["bootLoader"] = true;
        QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse}, QJsonArray{dongle})));
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "211,4,51,11");
        page.reset(new FormSetting);
        QVERIFY(m_fx.createPage());
        QTest::mouseClick(m_fx.page->findChild<QPushButton*>("Repair"), Qt::LeftButton);
    } else {
        QVERIFY(openMouseOnCable(true));
        page.reset(new FormSetting);
        page->show();
        PostMsg::GetInstance()->PostSetver(0);
        QTest::mouseClick(page->findChild<QPushButton*>("Receive_2"), Qt::LeftButton);
    }
    QVERIFY(QTest::qWaitForWindowActive(g_UpDateRepairDialog));
}

void tst_FirmwareUpdate::transferWaitsForItsRecord_data()
{
    QTest::addColumn<bool>("repair");     // else the update from the settings page
    QTest::addColumn<bool>("askerGone");  // the page or dialog that asked goes meanwhile
    QTest::newRow("update from the settings page") << false << false;
    QTest::newRow("repair from the device list") << true << false;
    QTest::newRow("settings page gone before its record was written") << false << true;
    QTest::newRow("repair dialog gone before its record was written") << true << true;
}

// A disk slow to take the failure record holds up the transfer, which must not
// start before its record is there, and not the window. A transfer whose asker
// is gone meanwhile never starts and leaves no record of its own.
void tst_FirmwareUpdate::transferWaitsForItsRecord()
{
    QFETCH(bool, repair);
    QFETCH(bool, askerGone);

    std::unique_ptr<FormSetting> page;
    openRunDialog(repair, page);
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QString recordAtFirstProgress;
    const auto firstProgress = [&] {
        if (recordAtFirstProgress.isEmpty())
            recordAtFirstProgress = Registry::value(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo").toString();
    };
    connect(PostMsg::GetInstance(), &PostMsg::SigProgress, dialog, [&](int v, int s) { if (s == 0 && v > 0) firstProgress(); });
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, dialog, [&](int v) { if (v > 0) firstProgress(); });

    // The disk takes nothing until the gate opens (also when the test fails).
    auto gate = std::make_shared<QSemaphore>();
    const auto openGate = qScopeGuard([gate] { gate->release(); });
    WriteQueue::instance().post([gate] {
        gate->acquire();
        return true;
    });
    const int startsBefore = upgradeStarts();
    GuiPulse pulse;
    pulse.start();
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    // The run reaches its transfer, and the window goes on being served.
    QVERIFY(QTest::qWaitFor([&] { return repair ? g_RepairRunning.load() : FormSetting::receiverUpdateState() == 1; }, 30000));
    QTest::qWait(300);
    pulse.stop();
    QVERIFY2(pulse.keptBeating(0.75), qPrintable(pulse.describe()));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 0));
    QCOMPARE(upgradeStarts(), startsBefore);
    const QString recordBefore = repair ? "211,4,51,11" : "";
    QCOMPARE(Registry::value(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo").toString(), recordBefore);

    if (askerGone) {
        if (repair) {
            delete g_UpDateRepairDialog;
            g_UpDateRepairDialog = nullptr;
        } else {
            page.reset();
        }
        gate->release();
        QTRY_COMPARE(record(), recordBefore);
        QTest::qWait(100);
        QCOMPARE(record(), recordBefore);
        QCOMPARE(upgradeStarts(), startsBefore);
        return;
    }
    gate->release();
    QVERIFY(QTest::qWaitFor([&] { return status->text() != text(LanguageSection::Progress, 0); }, 30000));
    QTRY_VERIFY(!g_RepairRunning && !g_UpdateRunning && !page->UpdateActive());
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(upgradeStarts(), startsBefore + 2);
    QCOMPARE(recordAtFirstProgress, QString("211,4,51,11"));
    QCOMPARE(record(), QString());
}

// A transfer whose record cannot be written (read-only folder, full disk) would
// leave a device it breaks off with no road back: it does not start, and the
// dialog says the update could not be started.
void tst_FirmwareUpdate::transferNeedsItsRecord()
{
    std::unique_ptr<FormSetting> page;
    openRunDialog(false, page);
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    // The records are written on the queue's thread: the folder is read-only there.
    const QString folder = QFileInfo(Registry::filePath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<UnwritableFolder> readOnly;
    WriteQueue::instance().post([&] {
        readOnly.reset(new UnwritableFolder(folder));
        return true;
    });
    const auto writable = qScopeGuard([&] {
        WriteQueue::instance().post([&] {
            readOnly.reset();
            return true;
        });
        WriteQueue::instance().drain();
    });
    const int startsBefore = upgradeStarts();

    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(waitForRunEnd(*page));
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 7));
    QCOMPARE(upgradeStarts(), startsBefore);
    QCOMPARE(record(), QString());
    QVERIFY(g_DevicePollingEnabled);
    QVERIFY(dialog->findChild<QToolButton*>("NewHong_2")->isEnabled());
    QVERIFY2(listed("r11").contains(" v1.3 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.3 "), qPrintable(listed("m11")));
}

void tst_FirmwareUpdate::transferGoesToTheDeviceCounted_data()
{
    addRunRoads();
}

// The library hands an image to a device waiting in its boot loader before any
// other: one plugged in while the record is being written would take the image
// meant for the receiver the run counted. The transfer does not start then.
void tst_FirmwareUpdate::transferGoesToTheDeviceCounted()
{
    QFETCH(bool, repair);

    std::unique_ptr<FormSetting> page;
    openRunDialog(repair, page);
    if (QTest::currentTestFailed())
        return;
    // Another receiver of the model, left in its boot loader, not yet plugged in.
    QJsonObject world = QJsonDocument::fromJson(HidSimControl::scenario()).object();
    QJsonArray receivers = world["receivers"].toArray();
    QJsonObject stranger = receiver("r11b", 4, 11, "4C1105");
    stranger["bootLoader"] = true;
    stranger["plugged"] = false;
    receivers.append(stranger);
    world["receivers"] = receivers;
    QVERIFY(HidSimControl::reset(QJsonDocument(world).toJson()));
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");

    auto gate = std::make_shared<QSemaphore>();
    const auto openGate = qScopeGuard([gate] { gate->release(); });
    WriteQueue::instance().post([gate] {
        gate->acquire();
        return true;
    });
    const int startsBefore = upgradeStarts();
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return repair ? g_RepairRunning.load() : FormSetting::receiverUpdateState() == 1; }, 30000));
    QVERIFY(HidSimControl::plug("r11b"));
    gate->release();
    QVERIFY(QTest::qWaitFor([&] { return status->text() != text(LanguageSection::Progress, 0); }, 30000));
    QTRY_VERIFY(!g_RepairRunning && !g_UpdateRunning && !page->UpdateActive());
    QCOMPARE(upgradeStarts(), startsBefore);
    QCOMPARE(record(), QString(repair ? "211,4,51,11" : ""));
    QVERIFY2(listed("r11b").contains(" boot-loader "), qPrintable(listed("r11b")));
    QVERIFY2(!listed("r11b").contains(" v1.6 "), qPrintable(listed("r11b")));
}

void tst_FirmwareUpdate::anotherDevicesRecordWaitsForItsRepair_data()
{
    QTest::addColumn<QString>("when");  // when the record of another device is there
    QTest::newRow("another model's record, at the check") << "check";
    QTest::newRow("another model's record, written after the check") << "start";
    QTest::newRow("the receiver's record, its removal not written") << "removal";
    // Found where the receiver's transfer would write its own, on a disk that
    // takes writes: no disk is blamed; the mouse answers on its cable, so the
    // record holds nothing back and goes with the mouse's transfer.
    QTest::newRow("the pair's mouse record, written after the check") << "pair";
}

// A record naming another device that waits in its boot loader here is that
// device's road back: an update never runs under it, never writes over it,
// and waits for its repair, saying so with the device list's own words. A
// record of the pair's own receiver that could not be taken back says the
// disk failed. Here the pair m11/r11 is updated from the settings page.
void tst_FirmwareUpdate::anotherDevicesRecordWaitsForItsRepair()
{
    QFETCH(QString, when);

    const QString otherModel = "211,1,51,8";
    if (when == "check")
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", otherModel);
    std::unique_ptr<FormSetting> page;
    if (when != "removal" && when != "pair") {
        // The other model's receiver waits in its boot loader here.
        QJsonObject world = QJsonDocument::fromJson(pairOnCable()).object();
        QJsonArray receivers = world["receivers"].toArray();
        QJsonObject waiting = receiver("r8", 1, 8, "1C0801");
        waiting["bootLoader"] = true;
        receivers.append(waiting);
        world["receivers"] = receivers;
        QVERIFY(HidSimControl::reset(QJsonDocument(world).toJson()));
        putImage("m08_receiver.bin", firmwareImageFile(211, 51, 8, "ORX-R1K", 0x0104, 2048));
    }
    openRunDialog(false, page);
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    const QString waits = text(LanguageSection::DialogChange, 2);
    const int startsBefore = upgradeStarts();
    if (when == "check") {
        QCOMPARE(status->text(), waits);
        QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(upgradeStarts(), startsBefore);
        QCOMPARE(record(), otherModel);
        return;
    }
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    if (when == "pair") {
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "210,4,51,11");
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(waitForRunEnd(*page));
        QCOMPARE(statuses(m_progress), QList<int>{2});
        QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
        QCOMPARE(upgradeStarts(), startsBefore + 2);
        QCOMPARE(record(), QString());
        QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
        QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
        return;
    }

    // The disk stops taking writes once the receiver is done, before its record goes.
    const QString folder = QFileInfo(Registry::filePath()).absolutePath();
    std::unique_ptr<UnwritableFolder> readOnly;
    const auto writable = qScopeGuard([&] {
        WriteQueue::instance().post([&] {
            readOnly.reset();
            return true;
        });
        WriteQueue::instance().drain();
    });
    if (when == "start") {
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", otherModel);
    } else {
        connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, dialog, [&](int index, const QString&) {
            if (index == 0)
                WriteQueue::instance().post([&] {
                    readOnly.reset(new UnwritableFolder(folder));
                    return true;
                });
        });
    }
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(waitForRunEnd(*page));
    QTRY_VERIFY(start->isVisible());
    // The receiver's record that could not be taken back: the disk is what failed.
    QCOMPARE(status->text(), when == "removal" ? text(LanguageSection::FileNotice, 1).arg(Registry::filePath()) : waits);
    if (when == "start") {
        QCOMPARE(upgradeStarts(), startsBefore);
        QCOMPARE(record(), otherModel);
        QVERIFY2(listed("r11").contains(" v1.3 "), qPrintable(listed("r11")));
    } else {
        // The receiver was updated; the mouse did not go under the receiver's record.
        QCOMPARE(upgradeStarts(), startsBefore + 1);
        QCOMPARE(statuses(m_progress), QList<int>{5});
        QCOMPARE(record(), QString("211,4,51,11"));
        QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    }
    QVERIFY2(listed("m11").contains(" v1.3 "), qPrintable(listed("m11")));
    QTest::mouseClick(dialog->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    if (when != "removal")
        return;

    // With the disk taking writes again, the device list takes the record of
    // the healthy receiver back and offers no repair.
    WriteQueue::instance().post([&] {
        readOnly.reset();
        return true;
    });
    StopUsbChanged();
    g_LinkEnabled = 0;
    CurrentDevice::set(DeviceAllInfo());
    g_WorkerDeviceList.clear();
    QVERIFY(m_fx.createPage());
    QTRY_COMPARE(record(), QString());
    QVERIFY(m_fx.page->findChild<QPushButton*>("Repair")->isHidden());
}

void tst_FirmwareUpdate::recordNotInNeedHoldsNothingBack_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("fail");          // the receiver's transfer fails
    QTest::addColumn<QString>("recordAfter");

    // What a lost removal leaves: the device it names runs normally.
    QTest::newRow("stale mouse record") << "210,4,51,11" << false << "";
    QTest::newRow("stale receiver record") << "211,4,51,11" << false << "";
    // Records that name no device of the catalogue.
    QTest::newRow("no such image type") << "1,2,3,4" << false << "";
    QTest::newRow("no such model") << "210,1,51,99" << false << "";
    QTest::newRow("no record at all") << "abc" << false << "";
    QTest::newRow("three parts") << "211,8,51" << false << "";
    // A receiver that is away: its record stays for when it comes back.
    QTest::newRow("away receiver's record") << "211,8,51,23" << false << "211,8,51,23";
    QTest::newRow("away receiver's record, this update fails") << "211,8,51,23" << true << "211,8,51,23";
}

// A record not in need never stands between a person and an update: the
// update of m11/r11 runs as with no record. A damaged or stale record is taken
// back; an away device's record stays, also when this update fails, and the
// device list still repairs the receiver this update left in its boot loader,
// found by the shipped images.
void tst_FirmwareUpdate::recordNotInNeedHoldsNothingBack()
{
    QFETCH(QString, onDisk);
    QFETCH(bool, fail);
    QFETCH(QString, recordAfter);

    Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", onDisk);
    std::unique_ptr<FormSetting> page;
    openRunDialog(false, page);
    if (QTest::currentTestFailed())
        return;
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    if (fail)
        HidSimControl::failNextFirmwareTransfer(40);
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(waitForRunEnd(*page));
    QCOMPARE(record(), recordAfter);
    if (!fail) {
        QCOMPARE(statuses(m_progress), QList<int>{2});
        QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
        QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
        QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
        return;
    }
    QCOMPARE(statuses(m_progress), QList<int>{1});
    QVERIFY2(listed("r11").contains(" boot-loader "), qPrintable(listed("r11")));
    QTest::mouseClick(dialog->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    StopUsbChanged();
    g_LinkEnabled = 0;
    CurrentDevice::set(DeviceAllInfo());
    g_WorkerDeviceList.clear();

    // The away receiver's record does not say which device waits here; the
    // shipped images do.
    QVERIFY(m_fx.createPage());
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QVERIFY(repair->isVisible());
    QTest::mouseClick(repair, Qt::LeftButton);
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != text(LanguageSection::Progress, 0); },
                            30000));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QVERIFY2(listed("r11").contains(" v1.6 "), qPrintable(listed("r11")));
    QVERIFY2(listed("m11").contains(" v1.7 "), qPrintable(listed("m11")));
    QCOMPARE(record(), recordAfter);
    // Still there for r23, the Repair button stays.
    QTRY_VERIFY(repair->isVisible());
}

// The repair dialog opened while the receiver the record names is away
// follows it being plugged in its boot loader and pulled out again, as the
// update dialog follows a mouse on its cable; then it repairs it.
void tst_FirmwareUpdate::openRepairFollowsTheDevices()
{
    QJsonObject mouse = wiredMouse("m23", 23);
    mouse["receiverKind"] = 8;
    mouse["pairedTo"] = "r23";
    QJsonObject away = receiver("r23", 8, 23, "8C2308");
    away["bootLoader"] = true;
    away["plugged"] = false;
    QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse}, QJsonArray{away})));
    putImage("m23_receiver.bin", firmwareImageFile(211, 51, 23, "ORX-R8K", 0x0104, 2048));
    putImage("m23_mouse.bin", firmwareImageFile(210, 51, 23, "ORX-M23", 0x0104, 4096));
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "211,8,51,23");

    std::unique_ptr<FormSetting> page(new FormSetting);
    QVERIFY(m_fx.createPage());
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QVERIFY(repair->isVisible());
    QTest::mouseClick(repair, Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    const QString none = text(LanguageSection::AutoRepair, 2);
    const QString ready = text(LanguageSection::AutoRepair, 12);
    QCOMPARE(status->text(), none);

    QVERIFY(HidSimControl::plug("r23"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), ready, 10000);
    QCOMPARE(start->text(), text(LanguageSection::AutoRepair, 4));
    QVERIFY(HidSimControl::unplug("r23"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), none, 10000);
    QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
    QVERIFY(HidSimControl::plug("r23"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), ready, 10000);

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != text(LanguageSection::Progress, 0); },
                            30000));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QVERIFY2(listed("r23").contains(" v1.4 "), qPrintable(listed("r23")));
    QVERIFY2(listed("m23").contains(" v1.4 "), qPrintable(listed("m23")));
    QTRY_VERIFY(repair->isHidden());
}

void tst_FirmwareUpdate::receiverOfModel23Waits(const QString& recordText, bool plugged)
{
    QJsonObject mouse = wiredMouse("m23", 23);
    mouse["receiverKind"] = 8;
    mouse["pairedTo"] = "r23";
    QJsonObject waiting = receiver("r23", 8, 23, "8C2308");
    waiting["bootLoader"] = true;
    waiting["plugged"] = plugged;
    QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse}, QJsonArray{waiting})));
    putImage("m23_receiver.bin", firmwareImageFile(211, 51, 23, "ORX-R8K", 0x0104, 2048));
    putImage("m23_mouse.bin", firmwareImageFile(210, 51, 23, "ORX-M23", 0x0104, 4096));
    Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", recordText);
    QVERIFY(m_fx.createPage());
}

void tst_FirmwareUpdate::failedRepairFollowsTheDevices_data()
{
    QTest::addColumn<QString>("how");  // "unplug": r23 pulled out during its transfer; "fail": the library fails
    QTest::newRow("the receiver unplugged during its repair") << "unplug";
    QTest::newRow("the library fails, the receiver stays") << "fail";
}

// After a failed repair the dialog says so, then follows the devices as before
// Start and offers Start again once the device is ready; the second Start
// repairs both devices.
void tst_FirmwareUpdate::failedRepairFollowsTheDevices()
{
    QFETCH(QString, how);

    std::unique_ptr<FormSetting> page(new FormSetting);
    receiverOfModel23Waits("211,8,51,23", true);
    QTest::mouseClick(m_fx.page->findChild<QPushButton*>("Repair"), Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    const QString ready = text(LanguageSection::AutoRepair, 12);
    const QString failed = text(LanguageSection::Progress, 2);
    const QString startCaption = text(LanguageSection::AutoRepair, 4);
    QCOMPARE(status->text(), ready);

    if (how == "fail")
        HidSimControl::failNextFirmwareTransfer(20);
    else
        HidSimControl::holdFirmwareTransfer("r23", 20);  // until it is pulled out
    QTest::mouseClick(start, Qt::LeftButton);
    if (how == "unplug") {
        QVERIFY(QTest::qWaitFor(&HidSimControl::firmwareTransferHeld, 30000));
        QVERIFY(HidSimControl::unplug("r23"));
        HidSimControl::holdFirmwareTransfer("r23", -1);
    }
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != text(LanguageSection::Progress, 0); },
                            30000));
    QCOMPARE(record(), QString("211,8,51,23"));
    if (how == "unplug") {
        // Nothing to start while r23 is away, and the failure stays said
        // ahead of that; r23 comes back in its boot loader.
        QCOMPARE(status->text(), failed + ' ' + text(LanguageSection::AutoRepair, 2));
        QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
        QVERIFY(HidSimControl::plug("r23"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), ready, 10000);
    } else {
        QCOMPARE(status->text(), failed);
    }
    // Still there: Start again, at once.
    QVERIFY(start->isVisible());
    QCOMPARE(start->text(), startCaption);

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != text(LanguageSection::Progress, 0); },
                            30000));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QVERIFY2(listed("r23").contains(" v1.4 "), qPrintable(listed("r23")));
    QVERIFY2(listed("m23").contains(" v1.4 "), qPrintable(listed("m23")));
}

void tst_FirmwareUpdate::recordHoweverWrittenIsRepaired_data()
{
    QTest::addColumn<QString>("recordText");
    QTest::newRow("as the program writes it") << "211,8,51,23";
    QTest::newRow("a leading zero in the kind") << "211,08,51,23";
    QTest::newRow("leading zeros everywhere") << "0211,08,051,023";
    QTest::newRow("leading zeros but in the kind") << "0211,8,051,023";
}

// A record is one meaning however its numbers are written: the repair the
// device list offers for it runs, and takes it back at its end.
void tst_FirmwareUpdate::recordHoweverWrittenIsRepaired()
{
    QFETCH(QString, recordText);

    std::unique_ptr<FormSetting> page(new FormSetting);
    receiverOfModel23Waits(recordText, true);
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QVERIFY(repair->isVisible());
    QTest::mouseClick(repair, Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !g_RepairRunning && status->text() != text(LanguageSection::Progress, 0); },
                            30000));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QVERIFY2(listed("r23").contains(" v1.4 "), qPrintable(listed("r23")));
    QVERIFY2(listed("m23").contains(" v1.4 "), qPrintable(listed("m23")));
    QTRY_VERIFY(repair->isHidden());
}

void tst_FirmwareUpdate::updateOfferedWhereItCanRun_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("receiverKind");  // of the simulated mouse; 0: a wired model
    QTest::addColumn<bool>("offered");

    // Model 7 has no receiver: the update, which needs one, can never run for it.
    QTest::newRow("wired model") << 7 << 0 << false;
    // Model 11 has a 4K receiver, not plugged in yet.
    QTest::newRow("receiver model on its cable alone") << 11 << 4 << true;
}

// A newer mouse image is offered only where the update can run. A model with
// a receiver keeps its update and pairing buttons, and a press says what is
// missing; a model without one is offered neither, and the page says why.
void tst_FirmwareUpdate::updateOfferedWhereItCanRun()
{
    QFETCH(int, model);
    QFETCH(int, receiverKind);
    QFETCH(bool, offered);

    const QString id = QStringLiteral("m%1").arg(model);
    QJsonObject mouse = wiredMouse(id, model);
    mouse["receiverKind"] = receiverKind;
    QVERIFY(HidSimControl::reset(scenario(QJsonArray{mouse})));
    putImage("mouse.bin", firmwareImageFile(210, 51, quint8(model), "ORX-M" + QByteArray::number(model), 0x0107, 4096));
    QCOMPARE(openDevice(id, false), 1);

    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    auto* update = page.findChild<QPushButton*>("Receive_2");
    QCOMPARE(page.findChild<QLabel*>("label_7")->text(), QString("v1.3"));
    QCOMPARE(update->styleSheet().contains("WaitUpdate.png"), offered);
    QCOMPARE(update->styleSheet().contains("Confirm.png"), !offered);
    // A rescan's answer for the list keeps to the same rule.
    page.SlotLabelTextB(QString(), "true");
    QCOMPARE(update->styleSheet().contains("WaitUpdate.png"), offered);

    auto* pair = page.findChild<QPushButton*>("pushButton_2");
    auto* notice = page.findChild<QLabel*>("NoReceiverNotice");
    const QString noReceiver = text(LanguageSection::FormSetting, 44);
    QCOMPARE(update->isVisible(), offered);
    QCOMPARE(pair->isVisible(), offered);
    QCOMPARE(notice->isVisible(), !offered);
    QCOMPARE(notice->text(), noReceiver);
    // Shown whole in the pairing section.
    QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());

    // However the update is reached, it answers with what stands in the way.
    QVERIFY(!page.StartUpdate());
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>("ToolText_2")->text(), offered ? text(LanguageSection::FormSetting, 23) : noReceiver);
    QCOMPARE(dialog->findChild<QToolButton*>("NewHong_2")->text(), text(LanguageSection::DialogChange, 4));
    QVERIFY(listed(id).contains(" v1.3 "));
    QTest::mouseClick(dialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void tst_FirmwareUpdate::refusals_data()
{
    QTest::addColumn<QString>("when");        // "check": refused before Start; "start": after it
    QTest::addColumn<QStringList>("devices"); // what the device scan lists instead of m11 and r11
    QTest::addColumn<QString>("failRecord");
    QTest::addColumn<QStringList>("images");  // "receiver", "mouse", "damaged"
    QTest::addColumn<QString>("expected");    // "FormSetting:<n>" or "AutoRepair:<n>"

    const QStringList both{"receiver", "mouse"};
    QTest::newRow("no device") << "check" << QStringList{"none"} << "" << both << "FormSetting:25";
    QTest::newRow("several receivers") << "check" << QStringList{"m11", "r11", "r11b"} << "" << both << "FormSetting:27";
    QTest::newRow("several mice") << "check" << QStringList{"m11", "m11b", "r11"} << "" << both << "FormSetting:26";
    QTest::newRow("two receivers") << "check" << QStringList{"r11", "r11b"} << "" << both << "FormSetting:24";
    QTest::newRow("wrong model beside the mouse") << "check" << QStringList{"m11", "r8"} << "" << both
                                                  << "FormSetting:23";
    // The mouse is on its cable: what is missing is its receiver.
    QTest::newRow("record names another model") << "check" << QStringList{"m11"} << "211,4,51,8" << both
                                                << "FormSetting:23";
    // On the receiver's page the update needs the mouse on its cable; a mouse
    // record is stale while the mouse answers behind its receiver, and one
    // whose mouse is not here asks for the mouse, not the receiver.
    QTest::newRow("stale mouse record, mouse online behind the receiver")
        << "check" << QStringList{"r11online"} << "210,4,51,11" << both << "FormSetting:24";
    QTest::newRow("mouse record, mouse not here") << "check" << QStringList{"r11offline"} << "210,4,51,11" << both
                                                  << "FormSetting:14";
    QTest::newRow("mouse alone without a record") << "check" << QStringList{"m11"} << "" << both << "FormSetting:23";
    QTest::newRow("record but no device in the boot loader") << "check" << QStringList{"m11"} << "211,4,51,11" << both
                                                             << "FormSetting:15";
    QTest::newRow("no image at the start") << "start" << QStringList{} << "" << QStringList{} << "FormSetting:18";
    QTest::newRow("no device at the start") << "start" << QStringList{"none"} << "" << both << "FormSetting:15";
    QTest::newRow("several receivers at the start") << "start" << QStringList{"m11", "r11", "r11b"} << "" << both
                                                    << "FormSetting:17";
    QTest::newRow("damaged images") << "start" << QStringList{} << "" << QStringList{"damaged"} << "AutoRepair:7";
}

// Devices the scan may list, besides the simulated m11 and r11.
static DeviceAllInfo scanEntry(const QString& name)
{
    DeviceAllInfo d;
    d.path = "path-" + name;
    d.cid = 51;
    d.mid = name == "r8" ? 8 : 11;
    d.modelIndex = 3;
    d.direct = name.startsWith('m') ? 1 : 0;
    d.connectionType = d.direct ? 2 : 1;
    d.pid = d.direct ? "0A01" : "4A01";
    if (!d.direct)
        d.address = {0x4C, 0x11, 0x05};
    return d;
}

void tst_FirmwareUpdate::refusals()
{
    QFETCH(QString, when);
    QFETCH(QStringList, devices);
    QFETCH(QString, failRecord);
    QFETCH(QStringList, images);
    QFETCH(QString, expected);

    putModelImages();
    QVERIFY(openMouseOnCable(false));
    const QList<DeviceAllInfo> real = g_WorkerDeviceList;
    auto scanList = [&] {
        QList<DeviceAllInfo> list;
        for (const QString& name : devices) {
            if (name == "m11")
                list << real.at(0);
            else if (name == "r11")
                list << real.at(1);
            else if (name.startsWith("r11")) {
                DeviceAllInfo r = real.at(1);
                r.online = name == "r11online" ? 1 : 0;
                list << r;
            }
            else if (name != "none")
                list << scanEntry(name);
        }
        return list;
    };
    if (!failRecord.isEmpty())
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", failRecord);
    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    if (when == "check" && !devices.isEmpty())
        g_WorkerDeviceList = scanList();

    auto* update = page.findChild<QPushButton*>("Receive_2");
    QTest::mouseClick(update, Qt::LeftButton);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    QVERIFY(dialog->isVisible());
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    if (when == "start") {
        QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
        if (!devices.isEmpty())
            g_WorkerDeviceList = scanList();
        if (images != QStringList{"receiver", "mouse"})
            QDir(m_fx.link.appDir() + "/bin").removeRecursively();
        if (images.contains("damaged")) {
            putImage("m11_receiver.bin", firmwareImageFile(211, 51, 11, "ORX-R4K", 0x0106, 4096, true));
            putImage("m11_mouse.bin", firmwareImageFile(210, 51, 11, "ORX-M11", 0x0107, 4096, true));
        }
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(waitForRunEnd(page));
    }

    const QStringList e = expected.split(':');
    const QString reason =
        text(e.at(0) == "AutoRepair" ? LanguageSection::AutoRepair : LanguageSection::FormSetting, e.at(1).toInt());
    QCOMPARE(status->text(), reason);
    // Closable: Close shown with its caption, the cross enabled, nothing sent.
    QVERIFY(start->isVisible());
    QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
    QVERIFY(dialog->findChild<QToolButton*>("CloseButton")->isEnabled());
    QVERIFY(!UpDateRepair::transferInProgress());
    QVERIFY(g_DevicePollingEnabled);
    QVERIFY(!g_UpdateRunning);
    QCOMPARE(statuses(m_progress), QList<int>{});
    QVERIFY(HidSimControl::describe().contains(" v1.3 "));
    QVERIFY(!HidSimControl::describe().contains("v1.6"));
    QVERIFY(!HidSimControl::describe().contains("v1.7"));
    // A stale record is taken back; any other stays.
    QCOMPARE(record(), devices.contains("r11online") ? QString() : failRecord);
    if (images.contains("damaged")) {
        QFile log(UpdateLog::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains("refused"));
    }
    QSignalSpy leave(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(leave.count(), 0);
}

void tst_FirmwareUpdate::versionsOffered_data()
{
    QTest::addColumn<QString>("receiverVersion");
    QTest::addColumn<QString>("mouseVersion");
    QTest::addColumn<int>("receiverImage");  // image version word; 0: none
    QTest::addColumn<int>("mouseImage");
    QTest::addColumn<bool>("receiverOffered");
    QTest::addColumn<bool>("mouseOffered");

    QTest::newRow("both newer") << "v1.3" << "v1.3" << 0x0106 << 0x0107 << true << true;
    QTest::newRow("both at the images' versions") << "v1.6" << "v1.7" << 0x0106 << 0x0107 << false << false;
    QTest::newRow("older image is offered too") << "v1.3" << "v1.3" << 0x0102 << 0x0103 << true << false;
    QTest::newRow("minor 10 is not minor a") << "v1.a" << "v1.10" << 0x0110 << 0x010A << true << true;
    QTest::newRow("leading zero of the minor") << "v1.05" << "v2.0" << 0x0105 << 0x0200 << false << false;
    QTest::newRow("major above 255") << "v298.3" << "v1.3" << 0x012A03 << 0 << false << false;
    QTest::newRow("no images") << "v1.3" << "v1.3" << 0 << 0 << false << false;
    QTest::newRow("receiver version unknown") << "" << "v1.3" << 0x0106 << 0x0103 << false << false;
}

void tst_FirmwareUpdate::versionsOffered()
{
    QFETCH(QString, receiverVersion);
    QFETCH(QString, mouseVersion);
    QFETCH(int, receiverImage);
    QFETCH(int, mouseImage);
    QFETCH(bool, receiverOffered);
    QFETCH(bool, mouseOffered);

    QVERIFY(QDir().mkpath(m_fx.link.appDir() + "/bin"));
    if (receiverImage)
        putImage("r.bin", firmwareImageFile(211, 51, 11, "ORX-R4K", quint32(receiverImage)));
    if (mouseImage)
        putImage("m.bin", firmwareImageFile(210, 51, 11, "ORX-M11", quint32(mouseImage)));
    // The 4K receiver is opened: its version and its mouse's.
    DeviceAllInfo device = m_fx.link.listEntry("r11");
    QVERIFY(!device.path.isEmpty());
    device.online = 1;
    device.receiverVersion = receiverVersion;
    device.firmwareVersion = mouseVersion;
    CurrentDevice::set(device);
    FormSetting page;
    PostMsg::GetInstance()->PostSetver(0);
    QCOMPARE(bool(g_DongleUpdateRequested), receiverOffered);
    QCOMPARE(bool(g_MouseUpdateRequested), mouseOffered);
    QCOMPARE(page.findChild<QPushButton*>("Receive_2")->styleSheet().contains("WaitUpdate.png"),
             receiverOffered || mouseOffered);
    QCOMPARE(page.findChild<QLabel*>("label_5")->text(), receiverVersion);
    QCOMPARE(page.findChild<QLabel*>("label_7")->text(), mouseVersion);
}

// m8 on its cable beside its 1K receiver r8, both on v1.3; the shipped mouse
// image v1.4 and a receiver image of the row's version.
static QByteArray model8OnCable()
{
    QJsonObject mouse = wiredMouse("m8", 8);
    mouse["receiverKind"] = 1;
    mouse["pairedTo"] = "r8";
    return scenario(QJsonArray{mouse}, QJsonArray{receiver("r8", 1, 8, "1C0801")});
}

// A device's field in the simulator's scenario.
static QJsonValue simField(const QString& id, const QString& field)
{
    const QJsonObject world = QJsonDocument::fromJson(HidSimControl::scenario()).object();
    for (const QString& list : {QStringLiteral("mice"), QStringLiteral("receivers")}) {
        for (const QJsonValue& d : world[list].toArray()) {
            if (d.toObject()["id"].toString() == id)
                return d.toObject()[field];
        }
    }
    return QJsonValue();
}

// The devices the library put in their boot loaders, from its log of the
// transfer under way: read at each of the run's signals, while no later
// transfer can have replaced it (the next one starts steps later).
class BootLoaderEntries : public QObject
{
public:
    explicit BootLoaderEntries(QObject* parent = nullptr)
        : QObject(parent)
    {
        connect(PostMsg::GetInstance(), &PostMsg::SigProgress, this, [this] { look(); });
        connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, this, [this] { look(); });
    }
    void look()
    {
        char** lines = UsbUpgradeC_GetLogs();
        if (!lines || QString::fromUtf8(lines[2]) != "Boot loader: entered")
            return;
        const QString id = QString::fromUtf8(lines[1]).section(' ', 2, 2);
        if (!ids.contains(id))
            ids << id;
    }
    QStringList ids;
};

void tst_FirmwareUpdate::unplugDuringTheUpdate_data()
{
    QTest::addColumn<QString>("unplugged");    // m8 (its cable) or r8
    QTest::addColumn<QString>("when");         // "receiver": before the receiver's transfer; "between": at
                                               // its end; "mouse": at its end, the list not rescanned
                                               // before the mouse's transfer
    QTest::addColumn<int>("receiverImage");    // 0x0103: the receiver is up to date
    QTest::addColumn<QStringList>("written");  // put in their boot loaders before the plug came back
    QTest::addColumn<int>("said");             // the settings page's text the run ends with

    QTest::newRow("cable out before the receiver's transfer, receiver up to date")
        << "m8" << "receiver" << 0x0103 << QStringList{} << 24;
    QTest::newRow("cable out before the receiver's transfer, receiver due")
        << "m8" << "receiver" << 0x0104 << QStringList{"r8"} << 24;
    QTest::newRow("cable out between the two") << "m8" << "between" << 0x0104 << QStringList{"r8"} << 24;
    QTest::newRow("cable out before the mouse's transfer, not yet rescanned")
        << "m8" << "mouse" << 0x0104 << QStringList{"r8"} << 24;
    QTest::newRow("receiver out before its transfer") << "r8" << "receiver" << 0x0104 << QStringList{} << 15;
}

// A device unplugged at one of the update's steps: only a device whose update
// is due, as read from the device itself, is put in its boot loader and
// written; the run says what it waits for, and once the plug is back the
// dialog offers Start again, which finishes the update.
void tst_FirmwareUpdate::unplugDuringTheUpdate()
{
    QFETCH(QString, unplugged);
    QFETCH(QString, when);
    QFETCH(int, receiverImage);
    QFETCH(QStringList, written);
    QFETCH(int, said);

    QVERIFY(HidSimControl::reset(model8OnCable()));
    putImage("m8_mouse.bin", firmwareImageFile(210, 51, 8, "ORX-M8", 0x0104, 4096));
    putImage("m8_receiver.bin", firmwareImageFile(211, 51, 8, "ORX-R1K", quint32(receiverImage), 2048));
    QCOMPARE(openDevice("m8", false), 2);
    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    BootLoaderEntries entries;

    // The list follows the unplug at once, as the device change does.
    auto unplug = [&](bool rescan) {
        QVERIFY(HidSimControl::unplug(unplugged));
        if (rescan)
            Worker::HandleUsbDeviceChanged();
    };
    // The receiver's transfer has landed: its success reached the page.
    QMetaObject::Connection atReceiverEnd;
    if (when != "receiver")
        atReceiverEnd = connect(PostMsg::GetInstance(), &PostMsg::SigLabelText, &page, [&](int index) {
            if (index == 0)
                unplug(when == "between");
        });
    QVERIFY(page.StartUpdate());
    if (when == "receiver")
        unplug(true);
    QVERIFY(waitForRunEnd(page));
    disconnect(atReceiverEnd);
    entries.look();
    QCOMPARE(entries.ids, written);
    QCOMPARE(simField("r8", "firmware").toString(), QString(written.contains("r8") ? "v1.4" : "v1.3"));
    QCOMPARE(simField("m8", "firmware").toString(), QString("v1.3"));
    QCOMPARE(status->text(), text(LanguageSection::FormSetting, said));
    QCOMPARE(record(), QString());

    // The plug comes back: Start is offered again.
    QVERIFY(HidSimControl::plug(unplugged));
    Worker::HandleUsbDeviceChanged();
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QCOMPARE(start->text(), text(LanguageSection::AutoRepair, 4));
    QVERIFY(start->isVisible());

    // And the update finishes: the mouse now, the receiver only if still due.
    entries.ids.clear();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(waitForRunEnd(page));
    entries.look();
    const bool receiverDue = receiverImage == 0x0104 && !written.contains("r8");
    QCOMPARE(entries.ids, receiverDue ? QStringList({"r8", "m8"}) : QStringList({"m8"}));
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(simField("m8", "firmware").toString(), QString("v1.4"));
    QCOMPARE(simField("r8", "firmware").toString(), QString(receiverImage == 0x0104 ? "v1.4" : "v1.3"));
    QVERIFY(!simField("r8", "bootLoader").toBool() && !simField("m8", "bootLoader").toBool());
}

void tst_FirmwareUpdate::repairWritesWhatIsDue_data()
{
    QTest::addColumn<int>("receiverImage");
    QTest::addColumn<bool>("receiverWritten");
    QTest::newRow("receiver on the shipped version") << 0x0103 << false;
    QTest::newRow("receiver behind the shipped version") << 0x0106 << true;
}

// The repair of a mouse left in its boot loader: the receiver beside it
// follows only when its own version, as it reports it, differs from the
// shipped one; the log says only what was done.
void tst_FirmwareUpdate::repairWritesWhatIsDue()
{
    QFETCH(int, receiverImage);
    QFETCH(bool, receiverWritten);

    pairLeftByRepair("210,4,51,11");
    if (QTest::currentTestFailed())
        return;
    putImage("m11_receiver.bin", firmwareImageFile(211, 51, 11, "ORX-R4K", quint32(receiverImage), 4096));
    FormSetting page;  // holds the update dialog
    BootLoaderEntries entries;
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, &entries, [&] { entries.look(); });
    QList<int> progress;
    connect(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress, &entries, [&](int p) { progress << p; });
    openRepairFromTheList();
    if (QTest::currentTestFailed())
        return;
    auto* status = g_UpDateRepairDialog->findChild<QLabel*>("ToolText_2");
    QTest::mouseClick(g_UpDateRepairDialog->findChild<QToolButton*>("NewHong_2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!g_RepairRunning, 30000);
    entries.look();
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(record(), QString());
    QCOMPARE(entries.ids, receiverWritten ? QStringList({"m11", "r11"}) : QStringList({"m11"}));
    QCOMPARE(simField("r11", "firmware").toString(), QString(receiverWritten ? "v1.6" : "v1.3"));
    QCOMPARE(simField("m11", "firmware").toString(), QString("v1.7"));
    // The devices written fill the bar between them, one alone all of it.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.last(), 100);

    QFile log(UpdateLog::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(log.readAll());
    QVERIFY2(said.contains("Repair of the mouse done"), qPrintable(said));
    QCOMPARE(said.contains("receiver"), receiverWritten);
}

void tst_FirmwareUpdate::dialogFollowsItsUpdate_data()
{
    QTest::addColumn<QStringList>("pulled");
    QTest::addColumn<QString>("when");     // "gap": the receiver's step found it up to date and the
                                           // mouse's is not started, so the device page lets go;
                                           // "mouse": the mouse's step has been started
    QTest::addColumn<bool>("toList");      // the program went back to the device list
    QTest::addColumn<int>("said");         // the settings page's text the run ends with
    QTest::addColumn<bool>("backEarly");   // plugged back as the notice opens, before the run's end

    QTest::newRow("cable out where the program goes back to the list")
        << QStringList{"m8"} << "gap" << true << 24 << false;
    QTest::newRow("cable and receiver out there") << QStringList{"m8", "r8"} << "gap" << true << 24 << false;
    QTest::newRow("cable out where the mouse's notice opens") << QStringList{"m8"} << "mouse" << false << 14 << false;
    QTest::newRow("cable back as that notice opens") << QStringList{"m8"} << "mouse" << false << 14 << true;
}

// m8 on its cable beside r8, both v1.3, only the mouse due. Its cable (and the
// receiver) pulled while the update runs: the dialog keeps following the
// update's devices, whichever page stands behind it, and offers Start once they
// are back; Start then updates the mouse alone. A notice over the dialog goes
// when what it asks for is there.
void tst_FirmwareUpdate::dialogFollowsItsUpdate()
{
    QFETCH(QStringList, pulled);
    QFETCH(QString, when);
    QFETCH(bool, toList);
    QFETCH(int, said);
    QFETCH(bool, backEarly);

    QVERIFY(HidSimControl::reset(model8OnCable()));
    putImage("m8_mouse.bin", firmwareImageFile(210, 51, 8, "ORX-M8", 0x0104, 4096));
    putImage("m8_receiver.bin", firmwareImageFile(211, 51, 8, "ORX-R1K", 0x0103, 2048));
    // The list stands behind the device pages; every device change is driven here.
    QVERIFY(m_fx.createPage());
    StopUsbChanged();
    // m8 opened from the list, as the device thread takes it.
    Worker worker;
    g_WorkerPollTimer->stop();
    DeviceAllInfo device = m_fx.link.listEntry("m8");
    device.firmwareVersion = "v1.3";
    worker.SlotSelectMouseInfo(device);
    g_LinkEnabled = 1;
    Worker::HandleUsbDeviceChanged();
    QCOMPARE(g_WorkerDeviceList.size(), 2);

    FormSetting page;
    page.show();
    PostMsg::GetInstance()->PostSetver(0);
    // The top window's part: the list replaces the device pages, and the list's
    // own scan follows at once, as the library reports on registration.
    bool onList = false;
    connect(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog, &page, [&](int to) {
        if (to != 0)
            return;
        onList = true;
        g_LinkEnabled = 0;
        QMetaObject::invokeMethod(&page, [] { DialogChange::HandleUsbChanged(); }, Qt::QueuedConnection);
    });
    auto deviceChange = [&] { onList ? DialogChange::HandleUsbChanged() : Worker::HandleUsbDeviceChanged(); };

    UpDateRepair* dialog = g_UpDateRepairDialog;
    auto* status = dialog->findChild<QLabel*>("ToolText_2");
    auto* start = dialog->findChild<QToolButton*>("NewHong_2");
    BootLoaderEntries entries;
    auto notice = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("UpDateWarning") && w->isVisible())
                return w;
        }
        return static_cast<QWidget*>(nullptr);
    };

    // The pull lands just after the step that opens its moment: a receiver
    // found up to date with the device polling let go, or the mouse's step
    // started with it held again.
    bool pulledOut = false;
    bool pluggedBack = false;
    auto plugBack = [&] {
        pluggedBack = true;
        for (const QString& id : pulled)
            QVERIFY(HidSimControl::plug(id));
        deviceChange();
    };
    for (QTimer* timer : page.findChildren<QTimer*>()) {
        connect(timer, &QTimer::timeout, &page, [&] {
            // Back while the notice is up, before the step that ends the run.
            if (backEarly && pulledOut && !pluggedBack && g_UpdateRunning && notice())
                plugBack();
            const bool receiverDone = FormSetting::receiverUpdateState() == 4 && g_UpdateRunning;
            const bool moment = when == "gap" ? receiverDone && g_DevicePollingEnabled
                                              : receiverDone && !g_DevicePollingEnabled
                                                  && FormSetting::mouseUpdateState() == 0;
            if (pulledOut || !moment)
                return;
            pulledOut = true;
            for (const QString& id : pulled)
                QVERIFY(HidSimControl::unplug(id));
            deviceChange();
        });
    }

    QVERIFY(page.StartUpdate());
    QVERIFY(waitForRunEnd(page));
    QVERIFY(pulledOut);
    QCOMPARE(onList, toList);
    entries.look();
    QCOMPARE(entries.ids, QStringList());
    if (!backEarly) {
        // The run ends saying what it waits for, closable; a notice says the same.
        QCOMPARE(status->text(), text(LanguageSection::FormSetting, said));
        QCOMPARE(start->text(), text(LanguageSection::DialogChange, 4));
        QVERIFY(start->isVisible());
        if (when == "mouse") {
            QVERIFY(notice());
            QCOMPARE(ModalDialogDriver::labelText(notice(), "label"), text(LanguageSection::FormSetting, said));
        }
        plugBack();
    }

    // Back in: the dialog offers Start, the notice has nothing left to ask.
    QVERIFY(!notice());
    QCOMPARE(status->text(), text(LanguageSection::AutoRepair, 12));
    QCOMPARE(start->text(), text(LanguageSection::AutoRepair, 4));
    QVERIFY(start->isVisible());

    // Start is the update's, whatever page stands behind: the mouse alone is written.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(waitForRunEnd(page));
    entries.look();
    QCOMPARE(entries.ids, QStringList{"m8"});
    QCOMPARE(status->text(), text(LanguageSection::Progress, 1));
    QCOMPARE(simField("m8", "firmware").toString(), QString("v1.4"));
    QCOMPARE(simField("r8", "firmware").toString(), QString("v1.3"));
}

QTEST_MAIN(tst_FirmwareUpdate)
#include "tst_firmwareupdate.moc"
