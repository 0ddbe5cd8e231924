// Leaving the device page (its close button, or back to the device list) with
// a change still on its way to the mouse: the link is closed only once the
// mouse has taken it, and only what it took is kept as its configuration.
// A mouse asleep when the page is left keeps in the cache what it took before.
#include "DeviceLinkFixture.h"

#include "app/Globals.h"
#include "core/HeldChanges.h"
#include "core/Timing.h"
#include "device/DeviceCache.h"
#include "device/DeviceWriters.h"
#include "device/WorkingImage.h"
#include "ui/home/Dialog.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QFile>
#include <QtTest>

#include <memory>

using hidsim::HidSimControl;

namespace {
constexpr quint8 k125Hz = 8;
}  // namespace

class tst_DialogLeaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeInFlight_data();
    void writeInFlight();
    void mouseAsleepWhenLeft_data();
    void mouseAsleepWhenLeft();

private:
    DeviceLinkFixture m_fixture;
    std::unique_ptr<Dialog> m_page;
};

void tst_DialogLeaving::init()
{
    QVERIFY(m_fixture.setUpShipped(HidSimControl::sampleScenario()));
    g_UiReady = true;
    g_DeviceModelId = 11;
    m_page.reset(new Dialog);
    QVERIFY(m_fixture.openDevice("r11"));
}

void tst_DialogLeaving::cleanup()
{
    HidSimControl::setExtraLatencyUs(0);
    m_page.reset();
    m_fixture.tearDown();
    g_DeviceModelId = 0;
    // The close button ends the program; the next test starts with it running.
    HeldChanges::resetForTests();
}

void tst_DialogLeaving::writeInFlight_data()
{
    QTest::addColumn<bool>("toTheList");
    QTest::addColumn<bool>("mouseStays");
    QTest::newRow("close button") << false << true;
    QTest::newRow("back to the device list") << true << true;
    QTest::newRow("close button, mouse switched off during the write") << false << false;
    QTest::newRow("back to the list, mouse switched off during the write") << true << false;
}

void tst_DialogLeaving::writeInFlight()
{
    QFETCH(bool, toTheList);
    QFETCH(bool, mouseStays);
    const QString cache = DeviceCacheFileName(51, 11);
    QFile::remove(DeviceCacheFilePath(cache));
    const quint8 before = quint8(HidSimControl::configImage("m11").at(0));
    QVERIFY(before != k125Hz);

    // A slow link, and the program's own waits at their real length (the
    // transfer is still on its way when the page is left).
    const double scale = Timing::scale();
    Timing::setScale(1.0);
    HidSimControl::setExtraLatencyUs(250000);
    QVERIFY(WriteReportRateToDevice(k125Hz));
    if (!mouseStays)
        QVERIFY(HidSimControl::setPowered("m11", false));
    toTheList ? m_page->on_UpArrow_clicked() : m_page->on_CloseButton_clicked();
    Timing::setScale(scale);
    HidSimControl::setExtraLatencyUs(0);

    // What the mouse holds the moment the link is closed.
    const quint8 held = quint8(HidSimControl::configImage("m11").at(0));
    FlashDataMap cached{};
    const bool kept = LoadDeviceCache(cache, &cached);
    if (mouseStays) {
        QCOMPARE(held, k125Hz);
        QVERIFY(kept);
        QCOMPARE(cached.reportRate, k125Hz);
    } else {
        // The change that never arrived is not kept as the mouse's; what the
        // mouse held before it is.
        QCOMPARE(held, before);
        QVERIFY(kept);
        QCOMPARE(cached.reportRate, before);
    }
}

// The mouse took the change, the program heard back, and then the mouse went
// to sleep (as a wireless mouse does) before the page is left.
void tst_DialogLeaving::mouseAsleepWhenLeft_data()
{
    QTest::addColumn<bool>("toTheList");
    QTest::newRow("close button") << false;
    QTest::newRow("back to the device list") << true;
}

void tst_DialogLeaving::mouseAsleepWhenLeft()
{
    QFETCH(bool, toTheList);
    const QString cache = DeviceCacheFileName(51, 11);
    QFile::remove(DeviceCacheFilePath(cache));
    QVERIFY(quint8(HidSimControl::configImage("m11").at(0)) != k125Hz);

    const int shown = m_fixture.pages()->count("UpDataReportRate");
    QVERIFY(WriteReportRateToDevice(k125Hz));
    QTRY_COMPARE_WITH_TIMEOUT(quint8(HidSimControl::configImage("m11").at(0)), k125Hz, 15000);
    // The mouse's answer to what the program asked behind the write (the
    // cache below tells whether it came).
    const bool answered = QTest::qWaitFor([&] { return m_fixture.pages()->count("UpDataReportRate") > shown; }, 15000);
    QVERIFY(HidSimControl::setPowered("m11", false));
    QTRY_VERIFY_WITH_TIMEOUT(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()), 15000);
    toTheList ? m_page->on_UpArrow_clicked() : m_page->on_CloseButton_clicked();

    FlashDataMap cached{};
    QVERIFY(LoadDeviceCache(cache, &cached));
    QCOMPARE(cached.reportRate, k125Hz);
    QVERIFY(answered);
}

QTEST_MAIN(tst_DialogLeaving)
#include "tst_dialog_leaving.moc"
