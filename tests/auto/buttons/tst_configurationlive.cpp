// The profile choice and the factory reset as a person runs them from the
// button page, with the device thread linked to a virtual mouse and the real
// sensor and button pages. The box shows the mouse's profile after a connect,
// and a choice shows the chosen profile's values. Once a reset's wait is over
// the mouse, the working image and the selectors all show what the model
// leaves the factory with (its "KeyParam" functions, a stored multimedia key
// included); a receiver pulled out during the wait ends with the offline notice.

#include "DeviceLinkFixture.h"
#include "ImageBytes.h"
#include "ModalDialogDriver.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/PostMsg.h"
#include "device/DeviceWriters.h"
#include "device/ImageFieldCodes.h"
#include "device/ReportHandler.h"
#include "device/SensorDpiTables.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"
#include "ui/buttons/Buttoninterface.h"
#include "ui/buttons/Ui_Buttoninterface.h"
#include "ui/sensor/MyConmboBox.h"
#include "ui/sensor/Sensor.h"
#include "ui/sensor/SensorRate.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>

using hidsim::HidSimControl;

namespace {

// A mouse whose model leaves the factory with a multimedia key on its sixth button.
const char kScenario[] = R"({ "vendorId": "3A7C", "mice": [
  {"id":"m11","cid":51,"mid":11,"usbPid":"0A01","receiverKind":1,"cable":false,"pairedTo":"r11"}],
 "receivers": [
  {"id":"r11","kind":1,"address":"1C1101","plugged":true}] })";

// Selectors top to bottom (device buttons 0, 1, 2, 4, 3, 5).
const char* const kSelectors[6] = {"FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic"};

} // namespace

class tst_ConfigurationLive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resetFromTheButtonPage_data();
    void resetFromTheButtonPage();
    void profileChoiceShowsThatProfile();
    void rateClickJustAfterTheMouseSwitchedProfile();

private:
    // Builds the pages before the device is opened, as the program does, then opens it.
    bool openWithPages()
    {
        m_sensor.reset(new Sensor);
        m_buttons.reset(new Buttoninterface);
        m_buttons->SlotAllLanguage(0);
        m_buttons->show();
        if (!QTest::qWaitForWindowExposed(m_buttons.get()))
            return false;
        g_DeviceModelId = 11;
        return m_fixture.openDevice("r11");
    }
    QStringList labels() const
    {
        QStringList out;
        for (const char* name : kSelectors)
            out << m_buttons->form()->button(QLatin1String(name))->text();
        return out;
    }

    DeviceLinkFixture m_fixture;
    std::unique_ptr<Sensor> m_sensor;
    std::unique_ptr<Buttoninterface> m_buttons;
    QStringList m_notices;
    QMetaObject::Connection m_connection;
};

void tst_ConfigurationLive::init()
{
    QVERIFY(m_fixture.setUpShipped(QByteArray(kScenario)));
    g_SensorDefineNames.clear();
    g_SensorDefineValues.clear();
    g_UiReady = true;
    m_connection = connect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, this,
                           [this](int k) { m_notices << QStringLiteral("MouseOffLineo(%1)").arg(k); });
}

void tst_ConfigurationLive::cleanup()
{
    disconnect(m_connection);
    m_notices.clear();
    m_buttons.reset();
    m_sensor.reset();
    m_fixture.tearDown();
    LanguageTables::clear();
    g_SelectedFlashDataFile.clear();
    g_DeviceModelId = 0;
}

void tst_ConfigurationLive::resetFromTheButtonPage_data()
{
    QTest::addColumn<bool>("pullOut");
    QTest::newRow("confirmed: the factory settings on the mouse and the pages") << false;
    QTest::newRow("receiver pulled out during the wait: the offline notice") << true;
}

void tst_ConfigurationLive::resetFromTheButtonPage()
{
    QFETCH(bool, pullOut);

    const QByteArray factory = HidSimControl::configImage("m11");  // fresh from the scenario
    const QStringList factoryLabels{"Left button",    "Right button", "Middle button",
                                    "Forward button", "Back button",  "Next track"};

    QVERIFY(openWithPages());
    QTRY_COMPARE(labels(), factoryLabels);

    // The user's own settings on the mouse, shown on the pages by a new read.
    QVERIFY(WriteButtonToDevice(0, 1, 0x02, 0));  // right click
    QVERIFY(WriteButtonToDevice(3, 3, 0x01, 0));  // scroll left
    QVERIFY(WriteDebounceToDevice(5));
    QTRY_VERIFY(HidSimControl::configImage("m11") != factory);
    RequestFullRead();
    QTRY_COMPARE(labels(), (QStringList{"Right button", "Right button", "Middle button", "Forward button",
                                        "Scroll left", "Next track"}));

    // The wait dialog ends on its own timer. Hold that timer until the pages
    // took the new image (or, pulled out, until the device is gone), so that
    // the outcome does not hang on how fast this machine restarts the mouse.
    QTimer gate;
    bool held = false;
    bool released = false;
    bool pulled = false;
    QElapsedTimer since;
    connect(&gate, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits("UpDataParam"))
            return;
        auto* timer = modal->findChild<QTimer*>();
        if (!timer)
            return;
        if (released)
            return;
        if (!held) {
            held = true;
            timer->stop();
            since.start();
            if (pullOut)
                pulled = HidSimControl::unplug("r11");
            return;
        }
        const bool ready = pullOut ? !UsbFinderC_GetDeviceOnLine(g_DevicePath.load())
                                   : g_SensorPageApplied && g_ButtonPageApplied;
        // A limit only for a test whose image never comes: the outcome then fails below.
        if (!ready && since.elapsed() < 60000)
            return;
        released = true;
        timer->start(0);
    });
    gate.start(10);

    ModalDialogDriver driver;
    driver.expect("ContainReset", [](QWidget* d) { ModalDialogDriver::click(d, "OK"); });
    QTest::mouseClick(m_buttons->form()->Reset, Qt::LeftButton);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    QVERIFY(held);
    QVERIFY(!g_ApplyingSettings);

    if (pullOut) {
        QVERIFY(pulled);
        QVERIFY2(m_notices.contains("MouseOffLineo(0)"), qPrintable(m_notices.join(' ')));
        return;
    }
    QCOMPARE(m_notices, QStringList());
    QCOMPARE(HidSimControl::configImage("m11"), factory);
    QVERIFY(WorkingImage::isCurrent());
    QCOMPARE(imageBytes(currentFlashData()), factory);
    QCOMPARE(labels(), factoryLabels);
}

void tst_ConfigurationLive::profileChoiceShowsThatProfile()
{
    // The mouse is on its third profile when the device is opened.
    QVERIFY(HidSimControl::switchProfile("m11", 2));
    QVERIFY(openWithPages());
    MyConmboBox* box = m_buttons->form()->ProjectChoose;
    QTRY_COMPARE(box->currentIndex(), 2);

    // A value of this profile only.
    QVERIFY(WriteButtonToDevice(0, 1, 0x02, 0));  // right click
    QTRY_COMPARE(uchar(HidSimControl::configImage("m11").at(75)), uchar(2));
    RequestFullRead();
    QTRY_COMPARE(labels().value(0), QStringLiteral("Right button"));

    // A person picks the first profile: the mouse switches, the pages show its
    // values; and back again at once, well within the 3 s in which further
    // refresh requests of the mouse are dropped.
    auto choose = [box](int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    choose(0);
    QTRY_COMPARE(HidSimControl::currentProfile("m11"), 0);
    QTRY_COMPARE(labels().value(0), QStringLiteral("Left button"));
    QCOMPARE(box->currentIndex(), 0);
    choose(2);
    QTRY_COMPARE(HidSimControl::currentProfile("m11"), 2);
    QTRY_COMPARE(labels().value(0), QStringLiteral("Right button"));
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(m_notices, QStringList());
}

// The person presses the mouse's own profile button and at once clicks a
// report rate on the sensor page. The mouse answers, so nothing says it is
// offline: the wait notice is asked for as soon as the switch is told, the
// click is refused and reaches no profile, and the page then shows the new
// profile's rate. A click once that profile is read lands in it alone.
void tst_ConfigurationLive::rateClickJustAfterTheMouseSwitchedProfile()
{
    QVERIFY(HidSimControl::switchProfile("m11", 2));  // profile 2's rate differs
    QVERIFY(HidSimControl::pressRateButton("m11"));
    QVERIFY(HidSimControl::switchProfile("m11", 0));
    QList<QByteArray> before;
    for (int p = 0; p < 4; ++p)
        before << HidSimControl::flash("m11", p);
    const int rate0 = ImageFieldCodes::rateIndex(quint8(HidSimControl::configImage("m11").at(0)));
    QVERIFY(openWithPages());
    m_sensor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sensor.get()));
    auto* rates = m_sensor->findChild<SensorRate*>();
    QVERIFY(rates);
    QTRY_COMPARE(rates->checkedIndex(), rate0);
    // Only the switch itself may start the read of the new profile; that
    // read's pass, once it has asked for the wait notice, waits until the
    // click is made.
    g_WorkerPollTimer->stop();
    QTRY_VERIFY(!g_Worker->passActive());
    QList<int> waits;
    const QMetaObject::Connection waitNotices =
        connect(PostMsg::GetInstance(), &PostMsg::SigUpDataParam, this, [&waits](int k) { waits << k; });
    auto clickMade = std::make_shared<QSemaphore>();
    auto held = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection hold = connect(
        PostMsg::GetInstance(), &PostMsg::SigUpDataParam, this,
        [clickMade, held](int) {
            *held = true;
            clickMade->acquire();
        },
        Qt::DirectConnection);
    auto guard = qScopeGuard([&] {
        disconnect(waitNotices);
        disconnect(hold);
        clickMade->release();
    });

    QVERIFY(HidSimControl::switchProfile("m11", 2));
    QTRY_VERIFY(*held);
    QVERIFY(!WorkingImage::isCurrent());
    const int rate2 = ImageFieldCodes::rateIndex(quint8(HidSimControl::configImage("m11").at(0)));
    QVERIFY(rate2 != rate0);
    int clicked = 0;
    while (clicked == rate0 || clicked == rate2)
        ++clicked;
    QTest::mouseClick(rates->button(clicked), Qt::LeftButton);
    QCOMPARE(m_notices, QStringList());
    disconnect(hold);  // a further pass is not held
    clickMade->release();
    QTRY_COMPARE(waits, QList<int>{1});
    QTRY_VERIFY_WITH_TIMEOUT(WorkingImage::isCurrent(), 15000);
    QTRY_COMPARE(rates->checkedIndex(), rate2);
    for (int p = 0; p < 4; ++p)
        QCOMPARE(HidSimControl::flash("m11", p), before[p]);

    QTest::mouseClick(rates->button(clicked), Qt::LeftButton);
    QTRY_COMPARE(ImageFieldCodes::rateIndex(quint8(HidSimControl::configImage("m11").at(0))), clicked);
    QCOMPARE(HidSimControl::currentProfile("m11"), 2);
    for (int p = 0; p < 4; ++p) {
        if (p != 2)
            QCOMPARE(HidSimControl::flash("m11", p), before[p]);
    }
    QCOMPARE(m_notices, QStringList());
    QCOMPARE(waits, QList<int>{1});
}

QTEST_MAIN(tst_ConfigurationLive)
#include "tst_configurationlive.moc"
