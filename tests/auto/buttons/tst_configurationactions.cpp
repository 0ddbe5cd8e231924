/*
 * Drives the button page's configuration actions (profile choice, factory reset, import and
 * export) against the simulated mouse m8 linked through DeviceLinkFixture. Each test checks what
 * the actions send, which notices PostMsg raises and which files they write. Every test runs
 * between init, which links the fixture afresh with an edited catalogue, and cleanup, which
 * unhooks the notice recorder and tears the link down. ModalDialogDriver answers or forbids the
 * dialogs the actions open. The file picker is swapped once for a lambda returning m_chosen, so a
 * test picks a file by setting that field first.
 */
#include "DeviceLinkFixture.h"
#include "ImageBytes.h"
#include "ModalDialogDriver.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/HeldChanges.h"
#include "core/PostMsg.h"
#include "device/DeviceCache.h"
#include "device/WorkingImage.h"
#include "ui/buttons/ConfigurationActions.h"
#include "ui/buttons/ConfigurationFile.h"
#include "ui/sensor/MyConmboBox.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using hidsim::HidSimControl;

// The profile choice, the factory reset and the file actions below the button
// page's selectors, against the linked mouse "m8".
class tst_ConfigurationActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void profileChoice_data();
    void profileChoice();
    void resetDeclinedSendsNothing();
    void resetWithoutNewImageEndsOffline();
    void importCancelled();
    void aHeldChangeGoesFirst_data();
    void aHeldChangeGoesFirst();
    void exportSource_data();
    void exportSource();
    void exportNameFindsTheImport_data();
    void exportNameFindsTheImport();

private:
    // Relinked for each test; its call log is what most checks count.
    DeviceLinkFixture m_link;
    // Lives for the whole run, so a file one test writes in it is still there for the next.
    QTemporaryDir m_dir;
    QWidget m_page;
    // Each SigMouseOffLineo raised during a test, in order, as "MouseOffLineo(k)".
    QStringList m_notices;
    QMetaObject::Connection m_connection;
    // What the replaced picker returns; importCancelled leaves it empty, so the picker yields no
    // file.
    QString m_chosen;
};

void tst_ConfigurationActions::initTestCase()
{
    // The language tables are read from the build's application directory, then the override is
    // dropped so later lookups use the normal paths.
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(QString());
    m_page.resize(800, 600);
    // The lambda ignores both arguments, so the open and the save picker alike return m_chosen for
    // the whole run.
    ConfigurationActions::chooseFile = [this](QWidget*, bool) { return m_chosen; };
}

void tst_ConfigurationActions::init()
{
    QString catalogue = DeviceLinkFixture::fixtureCatalogue();
    // Adds a Sensor and a DPIMaxGrade line to Drive2; replace only acts if the catalogue holds
    // exactly this text.
    catalogue.replace("[Drive2]\nMID=8\n", "[Drive2]\nMID=8\nSensor=Mzk1MA==\nDPIMaxGrade=6\n");
    QVERIFY(m_link.setUp(QByteArray(), catalogue));
    QVERIFY(m_link.linkWithoutReports("r8", "m8"));
    m_connection = connect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, this,
                           [this](int k) { m_notices << QStringLiteral("MouseOffLineo(%1)").arg(k); });
    // Calls made while linking are dropped, so each test counts only what its own action sends.
    DeviceLinkFixture::clearCalls();
}

void tst_ConfigurationActions::cleanup()
{
    // Disconnecting before teardown keeps notices raised by tearing the link down out of the
    // recorded list.
    disconnect(m_connection);
    m_notices.clear();
    m_chosen.clear();
    m_link.tearDown();
}

void tst_ConfigurationActions::profileChoice_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("filling");
    QTest::addColumn<int>("boxAfter");
    QTest::addColumn<int>("mouseProfile");
    QTest::addColumn<QStringList>("notices");
    // Traced per row: SetCurrentConfig is called once online, never offline, and once offline
    // while filling, yet the mouse stays on profile 0 there.
    QTest::newRow("online: the mouse switches") << true << false << 2 << 2 << QStringList();
    QTest::newRow("offline: the box goes back, nothing is sent")
        << false << false << 1 << 0 << QStringList{"MouseOffLineo(0)"};
    QTest::newRow("offline while a page is filled: no notice")
        << false << true << 2 << 0 << QStringList();
}

void tst_ConfigurationActions::profileChoice()
{
    QFETCH(bool, online);
    QFETCH(bool, filling);
    QFETCH(int, boxAfter);
    QFETCH(int, mouseProfile);
    QFETCH(QStringList, notices);

    MyConmboBox box;
    for (int k = 0; k < 4; ++k)
        box.addItem(QStringLiteral("Profile %1").arg(k + 1));
    // pressIndex 1 is where the box returns when the choice is refused, as the offline row
    // expects.
    box.pressIndex = 1;
    box.setCurrentIndex(2);  // what the user picked
    if (!online) {
        QVERIFY(HidSimControl::setPowered("m8", false));
        // Waits until the finder reports the device path offline, so chooseProfile sees the mouse
        // gone.
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()));
    }
    // Reset right after the call so no later test runs with the page marked as filling.
    g_ButtonPageFilling = filling;
    ConfigurationActions::chooseProfile(&box, 2);
    g_ButtonPageFilling = false;

    QCOMPARE(box.currentIndex(), boxAfter);
    QCOMPARE(m_notices, notices);
    QCOMPARE(DeviceLinkFixture::callCount("UsbServer_SetCurrentConfig"), online || filling ? 1 : 0);
    // Online the simulator may take a moment to switch, hence the retrying compare; offline it
    // must already read 0.
    if (online)
        QTRY_COMPARE(HidSimControl::currentProfile("m8"), mouseProfile);
    else
        QCOMPARE(HidSimControl::currentProfile("m8"), mouseProfile);
}

void tst_ConfigurationActions::resetDeclinedSendsNothing()
{
    ModalDialogDriver driver;
    // Cancel on the reset confirmation must leave the mouse untouched and raise no notice.
    driver.expect("ContainReset", [](QWidget* d) { ModalDialogDriver::click(d, "Cancel"); });
    ConfigurationActions::factoryReset(&m_page);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(DeviceLinkFixture::callCount("UsbServer_SetClearSetting"), 0);
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
    QCOMPARE(DeviceLinkFixture::callCount("UsbServer_SetBatteryOptimizeEnable"), 0);
    QVERIFY(!g_ApplyingSettings);
    QCOMPARE(m_notices, QStringList());
}

void tst_ConfigurationActions::resetWithoutNewImageEndsOffline()
{
    // Flags left from an earlier image: the wait must not pass on them. No
    // device thread reads the new image here, so the pages never confirm.
    const QByteArray factory = HidSimControl::configImage("m8");  // fresh from the fixture
    // Raising debounce by 2 makes the working image differ from the factory bytes captured above.
    FlashDataMap changed = currentFlashData();
    changed.debounceTime = quint8(changed.debounceTime + 2);
    replaceFlashData(changed);
    g_SensorPageApplied = true;
    g_ButtonPageApplied = true;
    ModalDialogDriver driver;
    driver.expect("ContainReset", [](QWidget* d) { ModalDialogDriver::click(d, "OK"); });
    ConfigurationActions::factoryReset(&m_page);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));

    // The filter keeps only these three calls in the order made: battery optimize, data update,
    // then clear setting.
    QCOMPARE(DeviceLinkFixture::calls().filter(QRegularExpression("^(UsbServer_SetBatteryOptimizeEnable|"
                                                                  "ProtocolDataUpdate|UsbServer_SetClearSetting)$")),
             (QStringList{"UsbServer_SetBatteryOptimizeEnable", "ProtocolDataUpdate", "UsbServer_SetClearSetting"}));
    // With no confirmation from the pages the reset ends with one offline notice for index 0.
    QCOMPARE(m_notices, QStringList{"MouseOffLineo(0)"});
    QVERIFY(!g_ApplyingSettings);
    // The simulator's image must come back to the factory bytes, retried until it does.
    QTRY_COMPARE(HidSimControl::configImage("m8"), factory);
}

void tst_ConfigurationActions::importCancelled()
{
    ModalDialogDriver driver;
    // Any dialog fails the test: with m_chosen empty the import must stop right after the picker.
    driver.forbidDialogs(true);
    ConfigurationActions::importFile(&m_page);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    QVERIFY(!g_ApplyingSettings);
    // Both flags back at rest show the import left nothing in progress.
    QCOMPARE(g_ImportMode.load(), 0);
}

void tst_ConfigurationActions::aHeldChangeGoesFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("factory reset") << "reset";
    QTest::newRow("import") << "import";
}

// A change held back in a wait (a saved macro) reaches the mouse before a
// reset or an import replaces its configuration, not onto the new one.
void tst_ConfigurationActions::aHeldChangeGoesFirst()
{
    QFETCH(QString, action);
    m_chosen = m_dir.path() + "/held.bin";
    // The import row needs a readable file, so the current image is written where the picker will
    // point.
    QVERIFY(ConfigurationActions::writeExport(m_chosen, currentFlashData()));
    int sent = 0;
    QStringList before;
    // The callback counts its runs and records any data-update or clear call already made; both
    // must be absent when it fires.
    HeldChanges::Hold held([&] {
        ++sent;
        before = DeviceLinkFixture::calls().filter(QRegularExpression("^(ProtocolDataUpdate|UsbServer_SetClearSetting)$"));
    });
    ModalDialogDriver driver;
    if (action == "reset") {
        driver.expect("ContainReset", [](QWidget* d) { ModalDialogDriver::click(d, "OK"); });
        ConfigurationActions::factoryReset(&m_page);
    } else {
        ConfigurationActions::importFile(&m_page);
    }
    QCOMPARE(sent, 1);
    QCOMPARE(before, QStringList());
    // The action still went on to send data after the held change.
    QVERIFY(DeviceLinkFixture::callCount("ProtocolDataUpdate") > 0);
}

void tst_ConfigurationActions::exportSource_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("written");  // debounce byte of the written image; -1: no file
    // The working image holds debounce 9 and the cache 4, so the byte read back tells which source
    // was exported.
    QTest::newRow("the open mouse's image") << true << true << 9;
    QTest::newRow("offline: its cached image") << false << true << 4;
    QTest::newRow("nothing of this mouse: the failure notice") << false << false << -1;
}

void tst_ConfigurationActions::exportSource()
{
    QFETCH(bool, current);
    QFETCH(bool, cached);
    QFETCH(int, written);

    FlashDataMap working = currentFlashData();
    working.debounceTime = 9;
    replaceFlashData(working);
    // false marks the working image as not the open mouse's, which sends export to the cache.
    WorkingImage::setCurrent(current);
    {
        QMutexLocker lock(&g_FlashDataMutex);
        // The same name the cached row saves to below, set with g_FlashDataMutex held.
        g_SelectedFlashDataFile = DeviceCacheFileName(51, 8);
    }
    if (cached) {
        FlashDataMap stored = working;
        stored.debounceTime = 4;
        SaveDeviceCache(DeviceCacheFileName(51, 8), stored);
    }
    m_chosen = m_dir.path() + "/export.bin";
    // Removed because m_dir outlives each row; an earlier row's file would otherwise pass the
    // exists check.
    QFile::remove(m_chosen);

    QString notice;
    ModalDialogDriver driver;
    if (written < 0)
        driver.expect("UpDateWarning", [&](QWidget* d) {
            notice = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
    else
        driver.forbidDialogs(true);
    ConfigurationActions::exportFile(&m_page);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));

    QFile file(m_chosen);
    QCOMPARE(file.exists(), written >= 0);
    if (written < 0) {
        // The notice must be entry 2 of the InportFail section in the current language.
        QCOMPARE(notice, LanguageTables::text(LanguageSection::InportFail, g_LanguageIndex, 2));
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    FlashDataMap back{};
    // The file must decode as accepted for the current model before its debounce byte is compared.
    QCOMPARE(ConfigurationFile::decode(file.readAll(), ConfigurationFile::currentModel(), &back),
             ConfigurationFile::Accepted);
    QCOMPARE(int(back.debounceTime), written);
}

void tst_ConfigurationActions::exportNameFindsTheImport_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // Only a missing .bin is added: "team.v2" keeps its dot and gains .bin, and "m8-config.bin" is
    // not doubled.
    QTest::newRow("typed without extension") << "m8-config" << "m8-config.bin";
    QTest::newRow("typed with it") << "m8-config.bin" << "m8-config.bin";
    QTest::newRow("a dot of the name's own") << "team.v2" << "team.v2.bin";
}

// The name typed in the save dialog becomes a file that the import's own
// filter lists.
void tst_ConfigurationActions::exportNameFindsTheImport()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    WorkingImage::setCurrent(true);
    // A fresh folder per row, so entryList sees exactly the one file this export wrote.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    m_chosen = folder.filePath(typed);

    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    ConfigurationActions::exportFile(&m_page);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));

    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
    QFile file(folder.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    FlashDataMap back{};
    QCOMPARE(ConfigurationFile::decode(file.readAll(), ConfigurationFile::currentModel(), &back),
             ConfigurationFile::Accepted);
}

// Builds the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(tst_ConfigurationActions)
#include "tst_configurationactions.moc"
