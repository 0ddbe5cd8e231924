/*
 * Tests the home page widget (Dialog) against a simulated HID layer. One Dialog is built in
 * initTestCase inside a KeyRecorder host and shared by every test, so the shown page, battery
 * display and model layout carry over from one test to the next. Tests drive it by clicking its
 * named tool buttons, by calling its public slots, or by emitting PostMsg singleton signals,
 * sometimes from a worker thread. They then check widgets found by object name, signal spies, the
 * simulator's call log and the device cache file on disk. init clears the call log and the
 * recording flag before each test, and cleanup resets held changes after it.
 */
#include "ModalDialogDriver.h"

#include "app/Globals.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/HeldChanges.h"
#include "core/PostMsg.h"
#include "device/DeviceCache.h"
#include "device/WorkingImage.h"
#include "ui/buttons/Buttoninterface.h"
#include "ui/home/Dialog.h"
#include "ui/light/LampLight.h"
#include "ui/macro/Macro.h"
#include "ui/sensor/Sensor.h"
#include "ui/settings/FormSetting.h"
#include "ui/settings/UpDataParam.h"

#include <HidSimControl.h>

#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using hidsim::HidSimControl;

namespace {

// Stands in for the top window: records the keys the home page passes on.
class KeyRecorder : public QWidget
{
public:
    // Keys that reached the host, in arrival order; escapeAndF12AreSwallowed clears it before
    // checking.
    QList<int> keys;

protected:
    // As the page's parent, the host receives only the key presses the page leaves unaccepted,
    // because Qt passes ignored key events up to the parent.
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

// Emits on a thread of its own, as the device side does (the battery signal is
// a blocking connection), and serves the GUI thread meanwhile.
void emitFromThread(std::function<void()> emitter)
{
    // QThread::create runs the callable on the new thread; the unique_ptr deletes the thread only
    // after wait has seen it finish.
    std::unique_ptr<QThread> thread(QThread::create(std::move(emitter)));
    thread->start();
    // Polling with a 1 ms wait and processing events in between lets the GUI thread serve a
    // blocking queued call from the emitter; a plain wait() here would leave both threads stuck.
    while (!thread->wait(1))
        QCoreApplication::processEvents();
}

} // namespace

// QtTest runs each private slot as a test in declaration order, and a slot ending in _data
// supplies the rows for the slot of the same name.
class tst_Dialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void startsOnTheButtonPage();
    void batteryDisplay_data();
    void batteryDisplay();
    void openedDeviceShowsNoLevelUntilItReports_data();
    void openedDeviceShowsNoLevelUntilItReports();
    void pageButtons_data();
    void pageButtons();
    void modelLayout_data();
    void modelLayout();
    void recordingLock();
    void leavingTheDevice();
    void leavingKeepsAStaleImageOutOfTheCache();
    void leavingSendsAHeldChangeFirst_data();
    void leavingSendsAHeldChangeFirst();
    void closeAndMinimise();
    void escapeAndF12AreSwallowed();
    void waitDialogKeepsTheRefreshFlag();

private:
    // Searches all descendants of the page by object name, so buttons nested in layouts or frames
    // are found too.
    QToolButton* button(const char* name) const { return m_page->findChild<QToolButton*>(name); }
    QWidget* currentPage() const { return m_page->findChild<QStackedWidget*>("stackedWidgetDialog")->currentWidget(); }

    // The host is the page's Qt parent, so deleting it in cleanupTestCase deletes the page as
    // well.
    KeyRecorder* m_host = nullptr;
    Dialog* m_page = nullptr;
};

void tst_Dialog::initTestCase()
{
    AppPaths::setApplicationDirOverride(DESKLINK_APP_DIR);
    ConfigSettings::resetForTests();
    // The simulator starts with a vendor id and no mice or receivers; a failed reset fails
    // initTestCase and with it the whole run.
    QVERIFY(HidSimControl::reset(R"({"vendorId": "3A7C", "mice": [], "receivers": []})"));
    m_host = new KeyRecorder;
    m_page = new Dialog(m_host);
    // The host takes the page's size, which startsOnTheButtonPage expects to be 1020 by 700.
    m_host->resize(m_page->size());
    m_host->move(100, 100);
    m_host->show();
    // Mouse clicks and key clicks in later tests need the window to be mapped and exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
}

void tst_Dialog::cleanupTestCase()
{
    delete m_host;
}

void tst_Dialog::init()
{
    // Clearing the log lets each test read only the simulator calls that it caused itself.
    HidSimControl::clearCallLog();
    g_MacroRecording = false;
}

void tst_Dialog::cleanup()
{
    // The close button ends the program; the next test starts with it running.
    HeldChanges::resetForTests();
}

void tst_Dialog::startsOnTheButtonPage()
{
    // Runs first, so it sees the page as constructed, before any other test has switched pages.
    QVERIFY(qobject_cast<Buttoninterface*>(currentPage()));
    QVERIFY(button("ButtonMain")->isChecked());
    QVERIFY(m_page->findChild<QLabel*>("label")->isHidden());
    QVERIFY(m_page->findChild<QLabel*>("label_2")->isHidden());
    QVERIFY(m_page->findChild<QLabel*>("label_3")->isHidden());
    QCOMPARE(m_page->size(), QSize(1020, 700));
    QVERIFY(g_Worker);

    // Stack order: buttons, sensor, macros, lighting, settings.
    auto* stack = m_page->findChild<QStackedWidget*>("stackedWidgetDialog");
    QCOMPARE(stack->count(), 5);
    QVERIFY(qobject_cast<Buttoninterface*>(stack->widget(0)));
    QVERIFY(qobject_cast<Sensor*>(stack->widget(1)));
    QVERIFY(qobject_cast<Macro*>(stack->widget(2)));
    QVERIFY(qobject_cast<LampLight*>(stack->widget(3)));
    QVERIFY(qobject_cast<FormSetting*>(stack->widget(4)));
}

void tst_Dialog::batteryDisplay_data()
{
    QTest::addColumn<bool>("charging");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");

    // Row 15 expects red and row 16 expects green, which fixes the boundary between the two
    // colours at 15 and 16.
    const QString red = "rgb(152,43,34)";
    const QString green = "rgb(0,255,153)";
    // Each row follows a report of 50 % while charging.
    QTest::newRow("15 is low") << false << 15 << true << 15 << "15%" << red;
    QTest::newRow("16 is not") << false << 16 << true << 16 << "16%" << green;
    QTest::newRow("full with percent") << false << 100 << true << 100 << "100%" << green;
    QTest::newRow("full without percent") << false << 100 << false << 100 << "100" << green;
    QTest::newRow("charging stays shown") << true << 70 << true << 70 << "70%" << green;
    QTest::newRow("empty") << false << 0 << true << 0 << "0%" << red;
    // With 150 the bar keeps the 50 from the preceding report, while the text still shows the raw
    // 150%.
    QTest::newRow("above range: bar unchanged") << false << 150 << true << 50 << "150%" << green;
    // With -3 the bar also stays at 50; the text has no % sign because percent is false, and the
    // fill is red.
    QTest::newRow("below range: bar unchanged") << false << -3 << false << 50 << "-3" << red;
}

void tst_Dialog::batteryDisplay()
{
    QFETCH(bool, charging);
    QFETCH(int, level);
    QFETCH(bool, percent);
    QFETCH(int, bar);
    QFETCH(QString, text);
    QFETCH(QString, fill);

    auto* chargeSymbol = m_page->findChild<QLabel*>("label");
    auto* progress = m_page->findChild<QProgressBar*>("progressBar");
    // A charging report at 50 first puts every row in the same known state: symbol shown, bar at
    // 50.
    emitFromThread([] { PostMsg::GetInstance()->PostBattery(true, 50, true); });
    QVERIFY(!chargeSymbol->isHidden());

    emitFromThread([=] { PostMsg::GetInstance()->PostBattery(charging, level, percent); });
    QCOMPARE(chargeSymbol->isHidden(), !charging);
    QCOMPARE(progress->value(), bar);
    QCOMPARE(m_page->findChild<QLabel*>("label_2")->text(), text);
    QVERIFY2(progress->styleSheet().contains("::chunk{background-color:" + fill), qPrintable(progress->styleSheet()));
    // The text is set, yet the label itself stays hidden, as it was on the first page shown.
    QVERIFY(m_page->findChild<QLabel*>("label_2")->isHidden());
}

void tst_Dialog::openedDeviceShowsNoLevelUntilItReports_data()
{
    QTest::addColumn<bool>("charging");  // the previous device's last report
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("modelIndex");  // of the device opened next

    // Per modelLayout, model 0 keeps the lighting button and model 1 hides it, so both layouts are
    // covered.
    QTest::newRow("charging, then a model without lighting") << true << 40 << 1;
    QTest::newRow("low, then a model with lighting") << false << 10 << 0;
    QTest::newRow("full, then the same model") << false << 100 << 0;
}

// Opening a device clears what the device before it reported: a mouse that is
// switched off never reports, and must not show another mouse's battery.
void tst_Dialog::openedDeviceShowsNoLevelUntilItReports()
{
    QFETCH(bool, charging);
    QFETCH(int, level);
    QFETCH(int, modelIndex);
    auto* chargeSymbol = m_page->findChild<QLabel*>("label");
    auto* progress = m_page->findChild<QProgressBar*>("progressBar");
    emitFromThread([=] { PostMsg::GetInstance()->PostBattery(charging, level, true); });
    // Confirms that the old device's level was shown before the switch.
    QCOMPARE(progress->value(), level);

    // Posted on the GUI thread, so the page handles it before the checks below.
    PostMsg::GetInstance()->PostMouseIndex(modelIndex);
    QVERIFY(chargeSymbol->isHidden());
    // A value under the minimum means the bar shows no level at all, not an empty one.
    QVERIFY2(progress->value() < progress->minimum(), qPrintable(QString::number(progress->value())));
    QCOMPARE(m_page->findChild<QLabel*>("label_2")->text(), QString());

    emitFromThread([] { PostMsg::GetInstance()->PostBattery(false, 70, true); });
    QCOMPARE(progress->value(), 70);
    QCOMPARE(m_page->findChild<QLabel*>("label_2")->text(), QString("70%"));
}

void tst_Dialog::pageButtons_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<int>("macroButtonRebuilds");

    QTest::newRow("sensor") << "SensorButton" << "Sensor" << 0;
    QTest::newRow("macros") << "MacroButton" << "Macro" << 0;
    QTest::newRow("lighting") << "LightsButton" << "LampLight" << 0;
    QTest::newRow("settings") << "FormSetting" << "FormSetting" << 0;
    // Rows run in order, and only the return to the button page emits SigAddMacroButton, once.
    // This last row leaves the button page shown for later tests.
    QTest::newRow("buttons") << "ButtonMain" << "Buttoninterface" << 1;
}

void tst_Dialog::pageButtons()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, pageClass);
    QFETCH(int, macroButtonRebuilds);

    QSignalSpy rebuilds(PostMsg::GetInstance(), &PostMsg::SigAddMacroButton);
    // The temporary QByteArray lives until the end of the full expression, so the name pointer
    // stays valid for the lookup.
    QToolButton* b = button(buttonName.toLatin1().constData());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
    QCOMPARE(rebuilds.count(), macroButtonRebuilds);

    // Exactly one page button carries the mark.
    int checked = 0;
    for (const char* name : {"ButtonMain", "SensorButton", "MacroButton", "LightsButton", "FormSetting"})
        checked += button(name)->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QVERIFY(b->isChecked());
}

void tst_Dialog::modelLayout_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("lightsShown");
    QTest::addColumn<QString>("buttonPagePicture");

    // Maps model index to picture number: index 1 expects mouse4.png, and index 5 expects
    // mouse8.png.
    const int pictureOf[] = {0, 4, 5, 6, 7, 8, 9};
    for (int i : {1, 2, 4, 5, 6})
        QTest::addRow("model %d hides the lighting button", i) << i << false
                                                               << QString("mouse%1.png").arg(pictureOf[i]);
    for (int i : {0, 3})
        QTest::addRow("model %d keeps it", i) << i << true << QString("mouse%1.png").arg(pictureOf[i]);
    // Indexes without a layout leave the picture of the model before (2).
    for (int i : {7, -1})
        QTest::addRow("model %d keeps it", i) << i << true << QString("mouse5.png");
}

void tst_Dialog::modelLayout()
{
    QFETCH(int, index);
    QFETCH(bool, lightsShown);
    QFETCH(QString, buttonPagePicture);

    // From the other layout each time, so that every row changes something.
    PostMsg::GetInstance()->PostMouseIndex(lightsShown ? 2 : 0);
    PostMsg::GetInstance()->PostMouseIndex(index);

    QCOMPARE(button("LightsButton")->isHidden(), !lightsShown);
    QCOMPARE(m_page->findChild<QFrame*>("line_6")->isHidden(), !lightsShown);
    // Without lighting, the settings button moves 75 pixels left, from 545 to 470, into the
    // lighting button's place.
    QCOMPARE(button("FormSetting")->pos(), QPoint(lightsShown ? 545 : 470, 60));
    QCOMPARE(button("LightsButton")->pos(), QPoint(470, 60));

    // The button page shows the model, and its six markers keep their own look.
    auto* buttonPage = m_page->findChild<Buttoninterface*>();
    const QString holderSheet = buttonPage->findChild<QWidget*>("widget")->styleSheet();
    // The leading slash makes the picture name match as a whole file name, not as the tail of a
    // longer name.
    QVERIFY2(holderSheet.contains("/" + buttonPagePicture), qPrintable(holderSheet));
    for (int n = 1; n <= 6; ++n) {
        const QString marker = buttonPage->findChild<QToolButton*>(QString("Number%1").arg(n))->styleSheet();
        QVERIFY2(marker.contains("NumberOrigin.png"), qPrintable(QString("Number%1: %2").arg(n).arg(marker)));
    }
}

void tst_Dialog::recordingLock()
{
    const char* names[] = {"ButtonMain", "SensorButton", "MacroButton", "LightsButton", "FormSetting"};
    auto allEnabled = [&](bool enabled) {
        for (const char* n : names) {
            if (button(n)->isEnabled() != enabled)
                return false;
        }
        return true;
    };

    // Traced: 0 disables all five buttons, 2 leaves them as they are, 1 enables them, and a second
    // 2 again changes nothing.
    PostMsg::GetInstance()->PostStartRecord(0);
    QVERIFY(allEnabled(false));
    PostMsg::GetInstance()->PostStartRecord(2);
    QVERIFY(allEnabled(false));
    PostMsg::GetInstance()->PostStartRecord(1);
    QVERIFY(allEnabled(true));
    PostMsg::GetInstance()->PostStartRecord(2);
    QVERIFY(allEnabled(true));

    // A recording still running when the device is left: the back arrow unlocks.
    PostMsg::GetInstance()->PostStartRecord(0);
    g_MacroRecording = true;
    // Called directly rather than clicked, which cannot happen while the buttons are disabled.
    m_page->on_UpArrow_clicked();
    QVERIFY(allEnabled(true));
    QVERIFY(!g_MacroRecording);
}

void tst_Dialog::leavingTheDevice()
{
    const QString name = DeviceCacheFileName(0x33, 0x10);
    // Removing any earlier file means a cache found later was written by this test.
    QFile::remove(DeviceCacheFilePath(name));
    FlashDataMap image;
    // Zeroing the image and marking its first and last bytes makes the comparison at the switch
    // cover both ends of the struct.
    std::memset(&image, 0, sizeof image);
    reinterpret_cast<unsigned char*>(&image)[0] = 0x08;
    reinterpret_cast<unsigned char*>(&image)[sizeof image - 1] = 0x5A;
    replaceFlashData(image);
    {
        QMutexLocker lock(&g_FlashDataMutex);
        g_FlashDataFile = name;
        // Marking the image as the current device's is what allows it to be cached; the
        // stale-image test sets false and expects no file.
        WorkingImage::setCurrentLocked(true);
    }
    // Moving off the button page lets the snapshot show that leaving checks ButtonMain again.
    QTest::mouseClick(button("SensorButton"), Qt::LeftButton);

    // What had happened when the top window was asked for the list.
    QStringList callsAtSwitch;
    bool cachedAtSwitch = false;
    bool homeCheckedAtSwitch = false;
    QStringList order;
    PostMsg* bus = PostMsg::GetInstance();
    QObject scope;  // the connections end with this test, even when a check fails
    // Takes a snapshot at the moment the page change is signalled: the simulator calls made so
    // far, whether the cache on disk equals the image byte for byte, and whether ButtonMain is
    // already checked.
    connect(bus, &PostMsg::SigChangeMainDialog, &scope, [&](int page) {
        order << QString("SigChangeMainDialog(%1)").arg(page);
        for (const hidsim::CallRecord& r : HidSimControl::callLog())
            callsAtSwitch << r.function + "(" + r.arguments + ")";
        FlashDataMap cached;
        cachedAtSwitch = LoadDeviceCache(name, &cached) && std::memcmp(&cached, &image, sizeof image) == 0;
        homeCheckedAtSwitch = button("ButtonMain")->isChecked();
    });
    connect(bus, &PostMsg::SigSetMacroPage, &scope, [&] { order << "SigSetMacroPage"; });

    QTest::mouseClick(button("UpArrow"), Qt::LeftButton);

    QCOMPARE(order, QStringList({"SigChangeMainDialog(0)", "SigSetMacroPage"}));
    // Only UsbServer_ calls are compared, and exactly these two, in this order, must come before
    // the switch.
    QCOMPARE(callsAtSwitch.filter("UsbServer_").join(' '),
             QString("UsbServer_SetPCDriverStatus(0) UsbServer_Exit()"));
    QVERIFY(cachedAtSwitch);
    QVERIFY(homeCheckedAtSwitch);

    // The top window's return to the list resets the page to the button page.
    bus->PostSecondPageChange();
    QVERIFY(qobject_cast<Buttoninterface*>(currentPage()));
}

void tst_Dialog::leavingKeepsAStaleImageOutOfTheCache()
{
    // A device that was opened but never read: the working image is another
    // device's (here: the one left before) and must not be stored.
    const QString name = DeviceCacheFileName(0x33, 0x11);
    QFile::remove(DeviceCacheFilePath(name));
    {
        QMutexLocker lock(&g_FlashDataMutex);
        g_FlashDataFile = name;
        WorkingImage::setCurrentLocked(false);
    }
    m_page->on_UpArrow_clicked();
    // The close button sets the program-ending state, which cleanup resets afterwards.
    m_page->on_CloseButton_clicked();
    QVERIFY(!QFile::exists(DeviceCacheFilePath(name)));
}

// A change held back in a wait (a saved macro) is sent before the page is
// left: before the link is told the program is gone, closed or the cache
// written. The close button is the program's end.
void tst_Dialog::leavingSendsAHeldChangeFirst_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("ends");
    QTest::newRow("back arrow") << "UpArrow" << false;
    QTest::newRow("close button") << "CloseButton" << true;
}

void tst_Dialog::leavingSendsAHeldChangeFirst()
{
    QFETCH(QString, way);
    QFETCH(bool, ends);
    const QString name = DeviceCacheFileName(0x33, 0x13);
    QFile::remove(DeviceCacheFilePath(name));
    {
        QMutexLocker lock(&g_FlashDataMutex);
        g_FlashDataFile = name;
        WorkingImage::setCurrentLocked(true);
    }
    // Either signal firing before the held change is sent would mean the page was left too early.
    QSignalSpy size(PostMsg::GetInstance(), &PostMsg::SigChangeSize);
    QSignalSpy main(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    int sent = 0;
    QStringList before;
    // The callback records everything that had already happened when the held change went out; the
    // test expects nothing.
    HeldChanges::Hold held([&] {
        ++sent;
        for (const hidsim::CallRecord& r : HidSimControl::callLog())
            before << r.function;
        if (QFile::exists(DeviceCacheFilePath(name)))
            before << "cache written";
        if (size.count() || main.count())
            before << "page left";
    });
    QTest::mouseClick(button(qPrintable(way)), Qt::LeftButton);
    QCOMPARE(sent, 1);
    QCOMPARE(before, QStringList());
    // Only the close button marks the program as ending.
    QCOMPARE(HeldChanges::programEnding(), ends);
    // The close button emits SigChangeSize and the back arrow SigChangeMainDialog, so either way
    // exactly one leaving signal fires.
    QCOMPARE(size.count() + main.count(), 1);
    // Returns to the button page, as the top window would, so later tests start from there.
    PostMsg::GetInstance()->PostSecondPageChange();
}

void tst_Dialog::closeAndMinimise()
{
    QSignalSpy size(PostMsg::GetInstance(), &PostMsg::SigChangeSize);
    const QString name = DeviceCacheFileName(0x33, 0x12);
    QFile::remove(DeviceCacheFilePath(name));
    {
        QMutexLocker lock(&g_FlashDataMutex);
        g_FlashDataFile = name;
        WorkingImage::setCurrentLocked(true);
    }
    QTest::mouseClick(button("MinButton"), Qt::LeftButton);
    QTest::mouseClick(button("CloseButton"), Qt::LeftButton);
    // Minimise emits SigChangeSize with 0, and close emits it with 1.
    QCOMPARE(size.count(), 2);
    QCOMPARE(size.at(0).at(0).toInt(), 0);
    QCOMPARE(size.at(1).at(0).toInt(), 1);
    // The current flag is true, so closing writes the cache.
    QVERIFY(QFile::exists(DeviceCacheFilePath(name)));
}

void tst_Dialog::escapeAndF12AreSwallowed()
{
    m_host->keys.clear();
    QTest::keyClick(m_page, Qt::Key_Escape);
    QTest::keyClick(m_page, Qt::Key_F12);
    QTest::keyClick(m_page, Qt::Key_A);
    // Escape and F12 are accepted by the page; only A passes through to the host.
    QCOMPARE(m_host->keys, QList<int>({Qt::Key_A}));
    // The host staying visible shows that Escape did not close the window.
    QVERIFY(m_host->isVisible());
}

void tst_Dialog::waitDialogKeepsTheRefreshFlag()
{
    UpDataParam* wait = m_page->waitDialog();
    QVERIFY(!wait->waitForPages);
    const QPoint pageTopLeft = m_page->mapToGlobal(QPoint(0, 0));
    // Centred on the 1020 by 700 page and raised 20 pixels: for a 400 by 200 dialog with the page
    // at global (100,100), that is x = 100 + 310 = 410 and y = 100 - 20 + 250 = 330.
    const QPoint expected(pageTopLeft.x() + (1020 - wait->width()) / 2,
                          pageTopLeft.y() - 20 + (700 - wait->height()) / 2);

    // Both refresh values must set waitForPages while the dialog is shown.
    for (int refresh : {1, 0}) {
        QPoint shownAt;
        bool flagWhileShown = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (wait->isVisible()) {
                shownAt = wait->pos();
                flagWhileShown = wait->waitForPages;
            }
        });
        // The probe fires every 5 ms during the blocking call below, which works only because
        // events are processed while the dialog is up.
        probe.start(5);
        // Returns when the dialog has done its work and closed itself.
        m_page->SlotUpDataParam(refresh);
        QVERIFY(!wait->isVisible());
        QCOMPARE(shownAt, expected);
        QVERIFY(flagWhileShown);
    }
}

// QTEST_MAIN creates the application object and runs every slot of tst_Dialog.
QTEST_MAIN(tst_Dialog)
#include "tst_dialog.moc"
