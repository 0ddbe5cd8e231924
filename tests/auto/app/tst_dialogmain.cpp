/*
 * Drives the main window through its page switches, keys, mouse drags, offline notices, tray and
 * minimise paths against a simulated HID library, checking the window's state and the device calls
 * it logs. One window, built in initTestCase, is shared by every test: init resets the globals,
 * the registry key and the call log, and showList or showHome put the stack on page 0 or 1 with
 * device polling set to match. Modal dialogs are answered by callbacks given to a
 * ModalDialogDriver per dialog name, so a dialog's text, position and buttons are handled while it
 * is open. The tray's Exit ends its process, so main runs it in a child process when the probe
 * variable is set.
 */
#include "DeviceLinkFixture.h"
#include "ModalDialogDriver.h"

#include "app/DialogMain.h"
#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "device/DeviceDiscovery.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "core/WriteQueue.h"
#include "device/Worker.h"
#include "platform/Registry.h"
#include "ui/home/Dialog.h"
#include "ui/home/DialogChange.h"
#include "device/UpdateRecords.h"

#include <HidSimControl.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

using hidsim::HidSimControl;

namespace {

// When main finds this variable set, it runs runExitProbe instead of the test suite;
// trayExitEndsTheProcess sets it for its child.
const char kExitProbeVariable[] = "DESKLINK_TRAY_EXIT_PROBE";
// Simulator setup with no mice and no receivers, so no device is listed when the window starts;
// each test fills g_DeviceList itself.
const char kNoDevices[] = R"({"vendorId": "3A7C", "mice": [], "receivers": []})";

// Collects the simulator's logged calls whose function name starts with prefix, each as
// "name(arguments)"; the default empty prefix keeps every call.
QStringList libraryCalls(const QString& prefix = QString())
{
    QStringList calls;
    for (const hidsim::CallRecord& r : HidSimControl::callLog()) {
        if (r.function.startsWith(prefix))
            calls << r.function + "(" + r.arguments + ")";
    }
    return calls;
}

QStringList linkCalls()
{
    return DeviceLinkFixture::linkCalls();
}

// Builds a mouse event with its global position mapped from the widget and delivers it
// synchronously, so the window's handler has run when sendEvent returns.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A one-row device entry as the list keeps it; only the connection type and receiver version vary
// between rows.
DeviceAllInfo receiverEntry(int connectionType, const QString& receiverVersion)
{
    DeviceAllInfo d;
    d.path = "virtual-receiver";
    d.cid = 51;
    d.mid = 16;
    d.connectionType = static_cast<quint8>(connectionType);
    // Derived from the connection type rather than set, so the entry's direct flag agrees with its
    // connection type.
    d.direct = DeviceAllInfo::isDirectConnection(d.connectionType);
    d.modelIndex = 5;  // "Drive6": model id 16, mouse and 4K-receiver images in "bin"
    d.receiverVersion = receiverVersion;
    return d;
}

} // namespace

// QtTest runs the private slots in declaration order; every slot shares m_window, so a slot that
// leaves the window hidden or on another page must be undone by init or by the next showList or
// showHome.
class tst_DialogMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsOnTheList();
    void pageSwitching();
    void backArrowReturnsToTheList();
    void keys_data();
    void keys();
    void spaceOnTheList_data();
    void spaceOnTheList();
    void spaceOnTheHomePage();
    void spaceOnTheHomePageKeepsTheDeviceChanges();
    void dragging_data();
    void dragging();
    void offlineNoticeIsNotStacked();
    void aNoticeRaisedInAPressEndsThatPress();
    void trayFromTheHomePage();
    void trayCyclesAndMenu();
    void trayRestoreCallsOnlyForTheHomePage_data();
    void trayRestoreCallsOnlyForTheHomePage();
    void trayMenuFollowsTheLanguage();
    void trayIconOutlivesItsOwnSignal_data();
    void trayIconOutlivesItsOwnSignal();
    void minimiseWithoutATray_data();
    void minimiseWithoutATray();
    void trayExitEndsTheProcess();
    void closingANoticeInTheTrayKeepsRunning();
    void closingTheWindowEndsTheProgram();

private:
    void showList();
    void showHome();
    void activateTray(QSystemTrayIcon::ActivationReason reason);
    // Looked up by object name on every call; null if the main stack is ever renamed.
    QStackedWidget* stack() const { return m_window->findChild<QStackedWidget*>("stackedWidgetMain"); }

    // Created once in initTestCase and shown again by init whenever a test left it hidden.
    DialogMain* m_window = nullptr;
};

void tst_DialogMain::initTestCase()
{
    // Path lookups resolve under DESKLINK_APP_DIR, where the model images and language tables used
    // below are found.
    AppPaths::setApplicationDirOverride(DESKLINK_APP_DIR);
    // The offscreen platform has no tray; the tray's own road is tested as on
    // a desktop that has one.
    DialogMain::setTrayAvailabilityForTests([] { return true; });
    // Settings and simulator are reset before the window exists, so its start-up reads no stored
    // state and sees no devices.
    ConfigSettings::resetForTests();
    QVERIFY(HidSimControl::reset(kNoDevices));
    m_window = new DialogMain();
    // A known origin: later position checks compute their expected points from 100, 100.
    m_window->move(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The list's first scan (of no devices) is over before a test fills the list.
    QTRY_VERIFY(m_window->listPage()->firstScanDone());
}

void tst_DialogMain::init()
{
    g_MacroRecording = false;
    g_DeviceList.clear();
    // spaceOnTheList writes this key for its mouse-version rows; removing it here gives each row
    // the "never connected" state unless it sets a version.
    Registry::remove(Registry::mouseDriveTestKeyPath(), "MouseVer5116");
    // The tray and close tests can leave the window hidden; each test starts with it exposed.
    if (!m_window->isVisible()) {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    // Cleared last, so the calls made by showing the window are not counted by the test.
    HidSimControl::clearCallLog();
}

void tst_DialogMain::showList()
{
    g_DevicePollingEnabled = true;
    // The page is switched only when needed, since each switch logs device calls; the log is
    // cleared afterwards so tests count only their own calls.
    if (stack()->currentIndex() != 0)
        m_window->SlotChangeMainDialog(0);
    HidSimControl::clearCallLog();
}

void tst_DialogMain::showHome()
{
    // No device is open: keep the device thread's scan from returning to the
    // list in the middle of a test.
    g_DevicePollingEnabled = false;
    if (stack()->currentIndex() != 1)
        m_window->SlotChangeMainDialog(1);
    HidSimControl::clearCallLog();
}

void tst_DialogMain::startsOnTheList()
{
    QCOMPARE(stack()->currentIndex(), 0);
    QCOMPARE(stack()->currentWidget(), static_cast<QWidget*>(m_window->listPage()));
    QCOMPARE(stack()->widget(1), static_cast<QWidget*>(m_window->homePage()));
    // Size, minimum and maximum all 1020 by 700: the window cannot be resized, and the centring
    // checks below rely on that size.
    QCOMPARE(m_window->size(), QSize(1020, 700));
    QCOMPARE(m_window->minimumSize(), QSize(1020, 700));
    QCOMPARE(m_window->maximumSize(), QSize(1020, 700));
    QCOMPARE(m_window->windowTitle(), QString("Orvex DeskLink"));
    QCOMPARE(int(m_window->windowFlags() & ~Qt::WindowType_Mask), 0x6800);
    // The program must not end when its last window closes, or hiding into the tray would end it.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    QVERIFY(!m_window->trayIcon()->isVisible());
    QCOMPARE(m_window->trayIcon()->toolTip(), g_AppName);
}

void tst_DialogMain::pageSwitching()
{
    QStringList events;
    PostMsg* bus = PostMsg::GetInstance();
    QObject scope;  // the connections end with this test, even when a check fails
    connect(bus, &PostMsg::SigSecondPageChange, &scope, [&] { events << "SecondPageChange"; });
    connect(bus, &PostMsg::SigMainPageChange, &scope, [&] {
        events << QString("MainPageChange link=%1").arg(g_LinkEnabled.load());
    });

    // Cleared first, so the check after the page change proves the change set it.
    g_UiReady = false;
    bus->PostChangeMainDialog(1);
    QVERIFY(g_UiReady);
    QCOMPARE(stack()->currentIndex(), 1);
    // Entering the home page registers the device-change callback exactly once.
    QCOMPARE(libraryCalls("StartUsbChanged").size(), 1);

    HidSimControl::clearCallLog();
    // Set to 1 so the MainPageChange event shows it already reset to 0 when the signal went out.
    g_LinkEnabled = 1;
    bus->PostChangeMainDialog(0);
    QCOMPARE(stack()->currentIndex(), 0);
    // Order matters: the second page is told before the main page change is signalled.
    QCOMPARE(events, QStringList({"SecondPageChange", "MainPageChange link=0"}));
    const QStringList calls = libraryCalls();
    // The link closes before the device-change callback is registered again; if StartUsbChanged is
    // absent its index is -1 and the check fails.
    QVERIFY2(calls.indexOf("UsbServer_Exit()") >= 0 && calls.indexOf(QRegularExpression("^StartUsbChanged.*"))
                 > calls.indexOf("UsbServer_Exit()"),
             qPrintable(calls.join(' ')));

    HidSimControl::clearCallLog();
    g_UiReady = false;
    // 5 names no page: the stack stays on the list, g_UiReady is still set and no link call is
    // made.
    bus->PostChangeMainDialog(5);
    QVERIFY(g_UiReady);
    QCOMPARE(stack()->currentIndex(), 0);
    QCOMPARE(linkCalls(), QStringList());
}

void tst_DialogMain::backArrowReturnsToTheList()
{
    showHome();
    g_LinkEnabled = 1;
    QSignalSpy macroPage(PostMsg::GetInstance(), &PostMsg::SigSetMacroPage);
    // Clicking the back arrow disables the link, sends one SigSetMacroPage and tells the device
    // the driver is inactive first.
    QTest::mouseClick(m_window->homePage()->findChild<QToolButton*>("UpArrow"), Qt::LeftButton);
    QCOMPARE(stack()->currentIndex(), 0);
    QCOMPARE(g_LinkEnabled.load(), 0);
    QCOMPARE(macroPage.count(), 1);
    const QStringList calls = linkCalls();
    QCOMPARE(calls.first(), QString("UsbServer_SetPCDriverStatus(0)"));
    // The list's device-change callback is registered again, last.
    QVERIFY2(calls.last().startsWith("StartUsbChanged"), qPrintable(calls.join(' ')));
}

void tst_DialogMain::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("recording");
    // Expected number of SigEnterKey emissions for the key.
    QTest::addColumn<int>("enterSignals");

    // Escape and F12 must neither close the window nor emit Enter; Return and Enter emit it once
    // unless a macro is being recorded.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << 0;
    QTest::newRow("F12") << int(Qt::Key_F12) << false << 0;
    QTest::newRow("Return") << int(Qt::Key_Return) << false << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false << 1;
    QTest::newRow("Return while recording") << int(Qt::Key_Return) << true << 0;
    QTest::newRow("Space while recording") << int(Qt::Key_Space) << true << 0;
    QTest::newRow("other key") << int(Qt::Key_A) << false << 0;
}

void tst_DialogMain::keys()
{
    QFETCH(int, key);
    QFETCH(bool, recording);
    QFETCH(int, enterSignals);

    // A receiver alone on the list: Space would act if it were not ignored.
    showList();
    // One receiver listed, so Space would open a dialog if the window handled it while recording.
    g_DeviceList = {receiverEntry(1, "v1.3")};
    g_MacroRecording = recording;
    QSignalSpy enter(PostMsg::GetInstance(), &PostMsg::SigEnterKey);
    ModalDialogDriver driver;
    // Any dialog that opens counts as a failure.
    driver.forbidDialogs(true);

    QTest::keyClick(m_window, Qt::Key(key));
    // Lets any queued reaction to the key run before the signal count is read.
    QTest::qWait(30);

    QCOMPARE(enter.count(), enterSignals);
    QVERIFY(m_window->isVisible());
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
}

void tst_DialogMain::spaceOnTheList_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("connectionType");
    QTest::addColumn<QString>("mouseVersion");     // recorded in the registry; empty: none
    QTest::addColumn<QString>("receiverVersion");
    // Names of the modal dialogs expected, in the order they open.
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("confirmUpdate");
    // Whether UsbServerC_Start is expected once, which happens only on the pairing rows.
    QTest::addColumn<bool>("linkRestarted");
    QTest::addColumn<bool>("inCatalogue");

    const QStringList none;
    const QStringList pairing{"Match"};
    // The images in "bin" for this model are version 1.4 for mouse and receiver.
    QTest::newRow("no device") << 0 << 1 << "v1.3" << "v1.3" << none << false << false << true;
    QTest::newRow("two devices") << 2 << 1 << "v1.3" << "v1.3" << none << false << false << true;
    QTest::newRow("one mouse on its cable") << 1 << 2 << "v1.3" << "v1.3" << none << false << false << true;
    // Pairing opens when the registry has no mouse version, or when mouse and receiver are both at
    // 1.4 or both older.
    QTest::newRow("never connected: pair") << 1 << 1 << "" << "v1.3" << pairing << false << true << true;
    QTest::newRow("no update: pair") << 1 << 1 << "v1.4" << "v1.4" << pairing << false << true << true;
    QTest::newRow("both updates: pair") << 1 << 1 << "v1.3" << "v1.3" << pairing << false << true << true;
    // Only the mouse older than the 1.4 image: the update warning instead of pairing.
    QTest::newRow("mouse update: warning") << 1 << 1 << "v1.3" << "v1.4" << QStringList{"UpDateWarning"} << false
                                           << false << true;
    // Only the receiver older: the reset confirmation, which opens the update dialog when
    // confirmed.
    QTest::newRow("receiver update declined") << 1 << 1 << "v1.4" << "v1.3" << QStringList{"ContainReset"} << false
                                              << false << true;
    QTest::newRow("receiver update confirmed")
        << 1 << 1 << "v1.4" << "v1.3" << QStringList{"ContainReset", "UpDateRepair"} << true << false << true;
    QTest::newRow("receiver kind without an image name: mouse update warns")
        << 1 << 5 << "v1.3" << "v1.3" << QStringList{"UpDateWarning"} << false << false << true;
    // Listed with no connection type of its own: Space has nothing to act on.
    QTest::newRow("receiver outside the catalogue") << 1 << 0 << "" << "v1.3" << none << false << false << false;
}

void tst_DialogMain::spaceOnTheList()
{
    QFETCH(int, devices);
    QFETCH(int, connectionType);
    QFETCH(QString, mouseVersion);
    QFETCH(QString, receiverVersion);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, confirmUpdate);
    QFETCH(bool, linkRestarted);
    QFETCH(bool, inCatalogue);

    showList();
    for (int i = 0; i < devices; ++i) {
        g_DeviceList << receiverEntry(connectionType, receiverVersion);
        if (!inCatalogue)
            g_DeviceList.last().modelIndex = DeviceDiscovery::DeviceTotal();
    }
    // An empty version leaves the key removed by init.
    if (!mouseVersion.isEmpty())
        Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVer5116", mouseVersion);
    g_UpdateWarningText = "update the mouse first";
    g_ReceiverUpdateText = "update the receiver?";
    // 7 is a mode the window does not write here, so the Match callback sees whether the window
    // set 0 on the list or 1 on the home page.
    g_MatchMode = 7;

    QStringList messages;
    QString updateStatus;
    bool updateBarShown = false;
    int matchMode = -1;
    QPoint shownAt;
    QSize shownSize;
    ModalDialogDriver driver;
    for (const QString& name : dialogs) {
        // Each expected dialog records its position and size, then answers it the way its row
        // asks.
        driver.expect(name, [&, name](QWidget* d) {
            shownAt = d->pos();
            shownSize = d->size();
            if (name == "Match") {
                matchMode = g_MatchMode;
                ModalDialogDriver::click(d, "CloseButton");
            } else if (name == "ContainReset") {
                messages << ModalDialogDriver::labelText(d, "label");
                ModalDialogDriver::click(d, confirmUpdate ? "OK" : "Cancel");
            } else if (name == "UpDateWarning") {
                messages << ModalDialogDriver::labelText(d, "label");
                ModalDialogDriver::click(d, "CloseButton");
            } else {
                // The update dialog comes up showing its run, not the form's own texts.
                updateStatus = ModalDialogDriver::labelText(d, "ToolText_2");
                updateBarShown = d->findChild<QProgressBar*>("progressBar_2")->isVisible();
                // Rejected without waiting for the update dialog's run to end.
                static_cast<QDialog*>(d)->reject();
            }
        });
    }
    // With no dialog expected, any dialog that opens is a failure.
    if (dialogs.isEmpty())
        driver.forbidDialogs(true);

    QTest::keyClick(m_window, Qt::Key_Space);
    QTest::qWait(20);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    // The order must match too, so the reset confirmation precedes the update dialog.
    QCOMPARE(driver.seen(), dialogs);

    const QPoint centre = m_window->pos();
    if (dialogs == QStringList{"Match"}) {
        QCOMPARE(matchMode, 0);
        // Centred on the window: a 400 by 300 dialog with the window at 100, 100 lands at 100 +
        // 620/2 = 410 and 100 + 400/2 = 300.
        QCOMPARE(shownAt, QPoint(centre.x() + (1020 - shownSize.width()) / 2,
                                 centre.y() + (700 - shownSize.height()) / 2));
    }
    if (dialogs.value(0) == "UpDateWarning") {
        QCOMPARE(messages, QStringList{g_UpdateWarningText});
        // The warning is centred the same way, then 20 pixels further left.
        QCOMPARE(shownAt, QPoint(centre.x() + (1020 - shownSize.width()) / 2 - 20,
                                 centre.y() + (700 - shownSize.height()) / 2));
    }
    if (dialogs.value(0) == "ContainReset")
        QCOMPARE(messages, QStringList{g_ReceiverUpdateText});
    if (dialogs.contains("UpDateRepair")) {
        // No receiver answers here: the start is refused and the dialog says so.
        const QStringList shown{LanguageTables::text(LanguageSection::Progress, 0, 0),
                                LanguageTables::text(LanguageSection::Progress, 0, 2)};
        // The run may be read at either of the two texts, so either is accepted.
        QVERIFY2(shown.contains(updateStatus), qPrintable(updateStatus));
        QVERIFY(updateBarShown);
        // The start is asked for once its record is on disk, and takes the record back.
        QTRY_COMPARE(UpdateRecords::failure(), QString());
    }
    // Only the pairing rows restart the link.
    QCOMPARE(libraryCalls("UsbServerC_Start").size(), linkRestarted ? 1 : 0);
}

void tst_DialogMain::spaceOnTheHomePage()
{
    showHome();
    g_MatchMode = 7;
    int matchMode = -1;
    ModalDialogDriver driver;
    driver.expect("Match", [&](QWidget* d) {
        matchMode = g_MatchMode;
        ModalDialogDriver::click(d, "CloseButton");
    });
    QTest::keyClick(m_window, Qt::Key_Space);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    // From the home page the pairing dialog sees mode 1, where the list's rows above see 0.
    QCOMPARE(matchMode, 1);
    QCOMPARE(libraryCalls("UsbServerC_Start").size(), 1);
    showList();
}

// The pairing dialog gives the device changes to the list when it closes; the
// open device page takes them back, so its device leaving still returns to the
// list.
void tst_DialogMain::spaceOnTheHomePageKeepsTheDeviceChanges()
{
    showHome();
    QVERIFY(g_Worker);
    DeviceAllInfo gone;
    gone.path = "a device that is no longer listed";
    // The selected device is not in g_DeviceList, so once polling resumes the device thread finds
    // it gone.
    PostMsg::GetInstance()->PostSelectMouseInfo(gone);
    ModalDialogDriver driver;
    driver.expect("Match", [&](QWidget* d) {
        // From here the device thread would return to the list.
        g_DevicePollingEnabled = true;
        ModalDialogDriver::click(d, "CloseButton");
    });
    QTest::keyClick(m_window, Qt::Key_Space);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    // Two registrations: one handing the changes to the list as the dialog closes, one taking them
    // back for the page.
    QCOMPARE(libraryCalls("StartUsbChanged").size(), 2);
    // The return to the list comes from the device thread, so the check polls.
    QTRY_COMPARE(stack()->currentIndex(), 0);
}

void tst_DialogMain::dragging_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QPoint>("moved");

    // A left-button drag moves the window by the pointer's 30, 20 offset; a press at the top-left
    // pixel, a right button or two buttons leave it in place.
    QTest::newRow("left button drags") << QPoint(50, 40) << int(Qt::LeftButton) << QPoint(30, 20);
    QTest::newRow("top-left pixel does not") << QPoint(0, 0) << int(Qt::LeftButton) << QPoint(0, 0);
    QTest::newRow("right button does not") << QPoint(50, 40) << int(Qt::RightButton) << QPoint(0, 0);
    QTest::newRow("two buttons do not") << QPoint(50, 40) << int(Qt::LeftButton | Qt::RightButton) << QPoint(0, 0);
}

void tst_DialogMain::dragging()
{
    QFETCH(QPoint, pressAt);
    QFETCH(int, buttons);
    QFETCH(QPoint, moved);

    m_window->move(100, 100);
    const QPoint start = m_window->pos();
    const auto held = Qt::MouseButtons(buttons);
    // The button reported for the press and release: left whenever the held set includes it.
    const Qt::MouseButton first = held & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton;
    sendMouse(m_window, QEvent::MouseButtonPress, pressAt, first, held);
    // Events carry global positions: the window's own move must not feed back.
    const QPoint globalPress = m_window->mapToGlobal(pressAt);
    // The global position is built from the press's global point, so the expected move is exactly
    // 30, 20 whatever the window did in between.
    QMouseEvent move(QEvent::MouseMove, pressAt + QPoint(30, 20), globalPress + QPoint(30, 20), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(m_window, &move);
    QCOMPARE(m_window->pos() - start, moved);

    sendMouse(m_window, QEvent::MouseButtonRelease, pressAt, first, Qt::NoButton);
    const QPoint afterRelease = m_window->pos();
    // After the release, a move that still reports the left button held must not move the window:
    // the drag ends with the release.
    QMouseEvent late(QEvent::MouseMove, QPoint(5, 5), globalPress + QPoint(90, 90), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(m_window, &late);
    QCOMPARE(m_window->pos(), afterRelease);
    // Restores the shared window's position for later position checks.
    m_window->move(100, 100);
}

void tst_DialogMain::offlineNoticeIsNotStacked()
{
    m_window->move(100, 100);
    // Both flags cleared, so the checks below prove the report set them.
    g_OfflineNoticeOpen = false;
    g_RefreshPending = false;
    int noticesOpen = 0;
    QString message;
    QStringList updatedMessages;
    QPoint shownAt;
    bool flagsSet = false;
    ModalDialogDriver driver;
    driver.expect("MouseOffLine", [&](QWidget* d) {
        message = ModalDialogDriver::labelText(d, "label");
        shownAt = d->pos();
        flagsSet = g_OfflineNoticeOpen && g_RefreshPending;
        // Further reports while it is open: the open notice says what the
        // latest one says.
        PostMsg::GetInstance()->PostMouseOffLineo(0);
        updatedMessages << ModalDialogDriver::labelText(d, "label");
        PostMsg::GetInstance()->PostMouseOffLineo(1);
        updatedMessages << ModalDialogDriver::labelText(d, "label");
        // Exactly one visible notice must exist while further reports arrive.
        for (QWidget* w : QApplication::topLevelWidgets())
            noticesOpen += (w->inherits("MouseOffLine") && w->isVisible()) ? 1 : 0;
        // The device answers again.
        PostMsg::GetInstance()->PostCloseOffOnline();
    });
    PostMsg::GetInstance()->PostMouseOffLineo(1);
    // It opens once the slot that met the mouse away has returned, never
    // inside it: its modal loop would run the mouse's next read there.
    QCOMPARE(driver.handledCount(), 0);
    QVERIFY(g_OfflineNoticeOpen && g_RefreshPending);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(noticesOpen, 1);
    QVERIFY(flagsSet);
    QCOMPARE(message, LanguageTables::text(LanguageSection::MouseOffLine, g_LanguageIndex, 1));
    QVERIFY(!message.isEmpty());
    QCOMPARE(updatedMessages, QStringList({LanguageTables::text(LanguageSection::MouseOffLine, g_LanguageIndex, 0),
                                           LanguageTables::text(LanguageSection::MouseOffLine, g_LanguageIndex, 1)}));
    // With the notice at 300 by 140, the expected point is x = 100 + 720/2 = 460 and y = 80 +
    // 560/2 = 360, 20 pixels above centre.
    QCOMPARE(shownAt, QPoint(100 + (1020 - 300) / 2, 100 - 20 + (700 - 140) / 2));

    // Once closed, the next report opens a notice again.
    QString nextMessage;
    ModalDialogDriver again;
    again.expect("MouseOffLine", [&](QWidget* d) {
        nextMessage = ModalDialogDriver::labelText(d, "label");
        // NewHong closes the notice; a following report must open a fresh one.
        ModalDialogDriver::click(d, "NewHong");
    });
    PostMsg::GetInstance()->PostMouseOffLineo(0);
    QVERIFY2(again.waitAllHandled(), qPrintable(again.failures().join('\n')));
    QCOMPARE(nextMessage, LanguageTables::text(LanguageSection::MouseOffLine, g_LanguageIndex, 0));
}

void tst_DialogMain::aNoticeRaisedInAPressEndsThatPress()
{
    // A control that steps while the button is held (a slider's groove), whose
    // step the offline mouse refuses.
    QSlider slider(Qt::Horizontal);
    slider.setRange(1, 10);
    slider.setPageStep(1);
    slider.setTracking(false);
    // Range 1 to 10, page step 1, start at 5: a single groove press steps the value to 6.
    slider.setValue(5);
    slider.setGeometry(300, 300, 200, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    int steps = 0;
    // Every step posts an offline report, as a refused step would.
    connect(&slider, &QSlider::valueChanged, &slider, [&steps] {
        ++steps;
        PostMsg::GetInstance()->PostMouseOffLineo(0);
    });
    // The groove point lies to the right of the handle at value 5, so the press pages up.
    const QPoint groove(180, 10);
    QCursor::setPos(slider.mapToGlobal(groove));

    ModalDialogDriver driver;
    driver.expect("MouseOffLine", [&](QWidget* d) {
        // The button comes up while the notice is open: the slider never sees it.
        QTest::mouseRelease(slider.windowHandle(), Qt::LeftButton, Qt::NoModifier, groove);
        ModalDialogDriver::click(d, "NewHong");
    });
    QTest::mousePress(slider.windowHandle(), Qt::LeftButton, Qt::NoModifier, groove);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

    // Still held, the groove would step again once its repeat delay is over,
    // and each step would raise the notice once more.
    driver.forbidDialogs(true);
    // Waits past the groove's auto-repeat; any further step would raise a notice, which
    // forbidDialogs reports.
    QTest::qWait(1500);
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
    // Exactly one step and one notice.
    QCOMPARE(steps, 1);
    QCOMPARE(slider.value(), 6);
}

// The window acts on the tray's signal once the signal has returned.
void tst_DialogMain::activateTray(QSystemTrayIcon::ActivationReason reason)
{
    // Emitting the signal directly stands in for the tray; the window's handling is queued, so
    // posted meta calls are delivered before the test checks anything.
    emit m_window->trayIcon()->activated(reason);
    QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
}

void tst_DialogMain::trayFromTheHomePage()
{
    showHome();
    // Action 0 from the home page tells the device the driver is inactive and hides the window
    // into the tray.
    PostMsg::GetInstance()->PostChangeSize(0);
    QCOMPARE(linkCalls(), QStringList({"UsbServer_SetPCDriverStatus(0)"}));
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_window->trayIcon()->isVisible());

    HidSimControl::clearCallLog();
    activateTray(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->trayIcon()->isVisible());
    // Restoring onto the home page tells the device the driver is active again.
    QCOMPARE(linkCalls(), QStringList({"UsbServer_SetPCDriverStatus(1)"}));
    showList();

    // From the list: no device call on the way out.
    PostMsg::GetInstance()->PostChangeSize(2);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(linkCalls(), QStringList());
    // Brings the window back for the next test.
    activateTray(QSystemTrayIcon::Trigger);
}

void tst_DialogMain::trayCyclesAndMenu()
{
    showList();
    // Three hide and restore cycles: the tray keeps working after each.
    for (int i = 0; i < 3; ++i) {
        m_window->SlotChangeSize(2);
        QVERIFY(m_window->trayIcon()->isVisible());
        activateTray(QSystemTrayIcon::Trigger);
        QVERIFY(m_window->isVisible());
    }
    m_window->SlotChangeSize(2);

    QStringList entries;
    ModalDialogDriver driver;
    // The context menu is captured when it opens: restore text, a separator shown as "-", then the
    // exit text.
    driver.expect("QMenu", [&](QWidget* menu) {
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QString("-") : a->text());
        menu->close();
    });
    activateTray(QSystemTrayIcon::Context);
    driver.forbidDialogs(true);
    // Lets the queued menu open before the driver's results are read.
    QTest::qWait(50);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(driver.handledCount(), 1);
    QCOMPARE(entries, QStringList({LanguageTables::text(LanguageSection::DialogMain, g_LanguageIndex, 0), "-",
                                   LanguageTables::text(LanguageSection::DialogMain, g_LanguageIndex, 1)}));
    QVERIFY(!m_window->isVisible());

    // The restore entry brings the window back.
    m_window->trayMenu()->actions().first()->trigger();
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->trayIcon()->isVisible());
}

void tst_DialogMain::trayRestoreCallsOnlyForTheHomePage_data()
{
    QTest::addColumn<bool>("home");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QStringList>("calls");

    const QStringList active{"UsbServer_SetPCDriverStatus(1)"};
    // Only a single click on the home page sends status 1; a double click restores without a call,
    // and a middle click leaves the window in the tray.
    QTest::newRow("click on the home page") << true << int(QSystemTrayIcon::Trigger) << true << active;
    QTest::newRow("double click on the home page") << true << int(QSystemTrayIcon::DoubleClick) << true
                                                   << QStringList();
    QTest::newRow("click on the list") << false << int(QSystemTrayIcon::Trigger) << true << QStringList();
    QTest::newRow("middle click does nothing") << true << int(QSystemTrayIcon::MiddleClick) << false
                                               << QStringList();
}

void tst_DialogMain::trayRestoreCallsOnlyForTheHomePage()
{
    QFETCH(bool, home);
    QFETCH(int, reason);
    QFETCH(bool, restored);
    QFETCH(QStringList, calls);

    home ? showHome() : showList();
    m_window->SlotChangeSize(2);
    HidSimControl::clearCallLog();
    activateTray(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(m_window->isVisible(), restored);
    QCOMPARE(m_window->trayIcon()->isVisible(), !restored);
    QCOMPARE(linkCalls(), calls);
    showList();
}

void tst_DialogMain::trayMenuFollowsTheLanguage()
{
    showList();
    const int before = g_LanguageIndex;
    // Language 2 is set and broadcast; the tray menu must then show table 2's texts, which differ
    // from table 0's.
    g_LanguageIndex = 2;
    PostMsg::GetInstance()->PostAllLanguage(2);
    m_window->SlotChangeSize(2);
    const QList<QAction*> actions = m_window->trayMenu()->actions();
    QCOMPARE(actions.first()->text(), LanguageTables::text(LanguageSection::DialogMain, 2, 0));
    QCOMPARE(actions.last()->text(), LanguageTables::text(LanguageSection::DialogMain, 2, 1));
    QVERIFY(actions.first()->text() != LanguageTables::text(LanguageSection::DialogMain, 0, 0));
    // Restores the window, then puts the language back for later tests.
    m_window->slotActionMain();
    g_LanguageIndex = before;
    PostMsg::GetInstance()->PostAllLanguage(before);
}

void tst_DialogMain::trayIconOutlivesItsOwnSignal_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<int>("menus");

    QTest::newRow("click restores") << int(QSystemTrayIcon::Trigger) << true << 0;
    QTest::newRow("double click restores") << int(QSystemTrayIcon::DoubleClick) << true << 0;
    QTest::newRow("right click opens the menu") << int(QSystemTrayIcon::Context) << false << 1;
}

// A desktop tray sends the signal from the icon's own widget, inside its mouse
// handler, and hiding the icon destroys that widget: a restore or an Exit
// chosen from a menu run inside the signal crashed the program on its way out.
void tst_DialogMain::trayIconOutlivesItsOwnSignal()
{
    QFETCH(int, reason);
    QFETCH(bool, restored);
    QFETCH(int, menus);

    showList();
    m_window->SlotChangeSize(2);
    // Brings the window back even when a check below fails.
    const auto back = qScopeGuard([this] {
        if (!m_window->isVisible())
            m_window->slotActionMain();
    });
    ModalDialogDriver driver;
    if (menus)
        driver.expect("QMenu", [](QWidget* menu) { menu->close(); });
    // Emitted without delivering posted events: the window must not act inside the signal, so it
    // stays in the tray and no menu has opened yet.
    emit m_window->trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QVERIFY(m_window->trayIcon()->isVisible());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(driver.handledCount(), 0);

    // Once the event loop runs, the queued handling restores the window or opens and closes the
    // menu.
    QTRY_COMPARE(driver.handledCount(), menus);
    QTRY_COMPARE(m_window->isVisible(), restored);
    QCOMPARE(m_window->trayIcon()->isVisible(), !restored);
}

void tst_DialogMain::minimiseWithoutATray_data()
{
    QTest::addColumn<bool>("home");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("callsOut");
    QTest::addColumn<QStringList>("callsBack");

    const QStringList inactive{"UsbServer_SetPCDriverStatus(0)"};
    const QStringList active{"UsbServer_SetPCDriverStatus(1)"};
    QTest::newRow("home page, page button") << true << 0 << inactive << active;
    QTest::newRow("home page, window button") << true << 2 << QStringList() << active;
    QTest::newRow("device list") << false << 2 << QStringList() << QStringList();
}

// On a desktop without a tray the window is minimised, never hidden: it stays
// the user's way back, and coming back tells the device as the tray does.
void tst_DialogMain::minimiseWithoutATray()
{
    QFETCH(bool, home);
    QFETCH(int, action);
    QFETCH(QStringList, callsOut);
    QFETCH(QStringList, callsBack);
    // No tray for this one action; availability is set back right after it so later tests have a
    // tray.
    DialogMain::setTrayAvailabilityForTests([] { return false; });
    home ? showHome() : showList();

    // Action 0 on the home page tells the device inactive; action 2 sends nothing; the list sends
    // nothing either way.
    m_window->SlotChangeSize(action);
    DialogMain::setTrayAvailabilityForTests([] { return true; });
    QCOMPARE(linkCalls(), callsOut);
    QVERIFY(!m_window->isHidden());
    QVERIFY(m_window->isMinimized());
    QVERIFY(!m_window->trayIcon()->isVisible());

    HidSimControl::clearCallLog();
    m_window->showNormal();
    QVERIFY(!m_window->isMinimized());
    // Polled, since the active-status call on coming back may be queued.
    QTRY_COMPARE(linkCalls(), callsBack);
    // Only the way back from that minimise tells the device.
    HidSimControl::clearCallLog();
    // A minimise and restore not started by SlotChangeSize sends no call.
    m_window->showMinimized();
    m_window->showNormal();
    QTest::qWait(20);
    QCOMPARE(linkCalls(), QStringList());
    showList();
}

void tst_DialogMain::trayExitEndsTheProcess()
{
    // Cleared first, so the value read afterwards can only come from the child's write.
    Registry::remove(Registry::mouseDriveTestKeyPath(), "MouseVerExitProbe");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kExitProbeVariable, "1");
    child.setProcessEnvironment(env);
    // The child is this same program; with the probe variable set, main runs runExitProbe.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // "page close 1" shows the menu's exit went through SigChangeSize with action 1, as the page's
    // close button does.
    QVERIFY2(out.contains("in the tray") && out.contains("page close 1\n")
                 && out.contains("event loop ended, tray icon hidden"),
             out.constData());
    // Device changes off first, the link closed last.
    const QStringList calls = QString::fromLatin1(out.mid(out.indexOf("calls: ") + 7)).trimmed().split(' ');
    QVERIFY2(calls.contains("StopUsbChanged()"), out.constData());
    QCOMPARE(calls.last(), QString("UsbServer_Exit()"));
    // The child's HOME is this test's: the same registry file.
    QCOMPARE(Registry::value(Registry::mouseDriveTestKeyPath(), "MouseVerExitProbe").toString(), QString("v9.8"));
    Registry::remove(Registry::mouseDriveTestKeyPath(), "MouseVerExitProbe");
}

void tst_DialogMain::closingANoticeInTheTrayKeepsRunning()
{
    showList();
    ModalDialogDriver driver;
    // The scenario runs inside the QApplication::exec started below, so a program end would show
    // as exec returning early.
    QTimer::singleShot(0, this, [&] {
        // The window goes to the tray first, so each closed dialog is the last visible window.
        m_window->SlotChangeSize(2);
        driver.expect("MouseOffLine", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        PostMsg::GetInstance()->PostMouseOffLineo(0);
        driver.waitAllHandled();
        // Any parentless dialog: with the window in the tray it is the last
        // visible window when it closes.
        QDialog plain;
        plain.setObjectName("plain");
        driver.expect("plain", [](QWidget* d) { d->close(); });
        // The driver closes this dialog as soon as it opens.
        plain.exec();
        // Still here after both closed: end the loop ourselves.
        QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(7); });
    });
    QCOMPARE(QApplication::exec(), 7);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    // Restores the window from the tray for the next test.
    m_window->slotActionMain();
}

void tst_DialogMain::closingTheWindowEndsTheProgram()
{
    showHome();
    // Action 1 from the home page closes the window; the 10-second timer ends the loop with 9 if
    // the close does not end it.
    QTimer::singleShot(0, this, [&] { PostMsg::GetInstance()->PostChangeSize(1); });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(9); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!m_window->isVisible());
    const QStringList calls = linkCalls();
    // Device inactive first, device changes stopped, link closed last.
    QCOMPARE(calls.first(), QString("UsbServer_SetPCDriverStatus(0)"));
    QVERIFY(calls.indexOf("StopUsbChanged()") >= 0);
    QCOMPARE(calls.last(), QString("UsbServer_Exit()"));
}

// The real exit of the tray menu, in a child process (an end at once would
// end this test too), from the device page in the tray: with a settings write
// still queued (slow, as on a busy disk) it ends as the page's close button
// does. Reports the page's close, the event loop's end and the link calls.
static int runExitProbe(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppPaths::setApplicationDirOverride(DESKLINK_APP_DIR);
    HidSimControl::reset(kNoDevices);
    DialogMain::setTrayAvailabilityForTests([] { return true; });
    DialogMain window;
    window.show();
    // Polling off with no device open, as showHome does, so the device thread does not return to
    // the list.
    g_DevicePollingEnabled = false;
    window.SlotChangeMainDialog(1);
    // Into the tray from the device page with action 0.
    window.SlotChangeSize(0);
    std::printf("in the tray\n");
    // Flushed, so the parent reads each marker even if the child ends abruptly.
    std::fflush(stdout);
    WriteQueue::instance().post([] {
        QThread::msleep(400);
        // Returns the write's result to the queue; the parent reads "v9.8" back to prove the write
        // finished.
        return Registry::setValue(Registry::mouseDriveTestKeyPath(), "MouseVerExitProbe", "v9.8");
    });
    // From here only the exit's own calls are logged.
    HidSimControl::clearCallLog();
    QObject::connect(PostMsg::GetInstance(), &PostMsg::SigChangeSize, [](int action) {
        std::printf("page close %d\n", action);
    });
    // Triggers the tray menu's last entry, Exit, from the event loop once it runs.
    QTimer::singleShot(0, &window, [&window] { window.trayMenu()->actions().last()->trigger(); });
    const int code = app.exec();
    // Reported after exec returns: the icon's state and the calls made during the exit.
    std::printf("event loop ended, tray icon %s\n", window.trayIcon()->isVisible() ? "shown" : "hidden");
    std::printf("calls: %s\n", qPrintable(linkCalls().join(' ')));
    std::fflush(stdout);
    return code;
}

int main(int argc, char** argv)
{
    // In the probe child, main skips the test suite and runs the exit probe.
    if (qEnvironmentVariableIsSet(kExitProbeVariable))
        return runExitProbe(argc, argv);
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps the sizes and positions compared above independent of the screen's
    // scaling.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_DialogMain tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_dialogmain.moc"
