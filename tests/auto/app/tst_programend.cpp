#include "../home/tst_dialogchangefixture.h"

#include "app/DialogMain.h"
#include "core/FileCreation.h"
#include "core/HeldChanges.h"
#include "core/Timing.h"
#include "device/CurrentDevice.h"
#include "device/DeviceWriters.h"
#include "device/WorkingImage.h"
#include "device/Worker.h"
#include "ui/home/Dialog.h"
#include "ui/settings/FormSetting.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace listtest;

// The program's end as the top window runs it, with one mouse on its cable
// listed: it runs once, however often it is asked for, and nothing it stopped
// starts again, neither from a click while its waits keep the window alive
// nor from a dialog whose modal run it ended.
class tst_ProgramEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endRunsOnce_data();
    void endRunsOnce();
    void nothingStartsAgain_data();
    void nothingStartsAgain();

private:
    void showHome();
    // Opens the listed mouse by its card, as a person does.
    void openByCard();
    // The device thread's last pass has returned: all it asked of the link is logged.
    static void waitForTheDeviceThread();
    // Runs `act` on the event loop until the end has ended it; the loop's exit code.
    int runUntilTheEnd(const std::function<void()>& act);

    ListFixture m_fx;
    std::unique_ptr<DialogMain> m_window;
};

namespace {

// Runs `act` on the event loop inside the next modal dialog's run.
void inNextModalRun(const std::function<void()>& act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (!QApplication::activeModalWidget())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(5);
}

} // namespace

void tst_ProgramEnd::init()
{
    g_ProgramEnding = false;
    QVERIFY(m_fx.setUp(scenario({wiredMouse("m7", 7)})));
    m_fx.link.provideTopWindowFiles();
    // The top window loads the language files itself.
    LanguageTables::clear();
    m_window.reset(new DialogMain);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->listPage()->findChild<QToolButton*>("btn0"));
    HidSimControl::clearCallLog();
}

void tst_ProgramEnd::cleanup()
{
    HidSimControl::setExtraLatencyUs(0);
    DialogMain::setTrayAvailabilityForTests(nullptr);
    StopUsbChanged();
    UsbServer_Exit();
    m_window.reset();
    CurrentDevice::set(DeviceAllInfo());
    g_DeviceList.clear();
    g_WorkerDeviceList.clear();
    g_LinkEnabled = 0;
    g_DevicePollingEnabled = true;
    // Each test ends its own window; the process goes on.
    g_ProgramEnding = false;
    m_fx.tearDown();
}

void tst_ProgramEnd::showHome()
{
    // No device is open: keep the device thread's scan from returning to the
    // list in the middle of a test.
    g_DevicePollingEnabled = false;
    m_window->SlotChangeMainDialog(1);
    HidSimControl::clearCallLog();
}

void tst_ProgramEnd::openByCard()
{
    auto* card = m_window->listPage()->findChild<QToolButton*>("btn0");
    QVERIFY(card);
    QTest::mouseClick(card, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<QStackedWidget*>("stackedWidgetMain")->currentWidget() == m_window->homePage()
                                 && g_FullReadDone && WorkingImage::isCurrent(), 30000);
    // The opening's wait notice is gone.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    HidSimControl::clearCallLog();
}

void tst_ProgramEnd::waitForTheDeviceThread()
{
    if (g_Worker)
        QVERIFY(g_Worker->wait(30000));
}

int tst_ProgramEnd::runUntilTheEnd(const std::function<void()>& act)
{
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(9); });
    limit.start(60000);
    QTimer::singleShot(0, this, act);
    return QApplication::exec();
}

void tst_ProgramEnd::endRunsOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A change is still on its way to an open mouse: the end waits for it.
    QTest::addColumn<bool>("mouseBusy");
    QTest::newRow("a signal while it waits") << "signal" << "signal during" << false;
    QTest::newRow("a signal after it, as the loop winds down") << "signal" << "signal after" << false;
    QTest::newRow("the close button after it") << "signal" << "close after" << false;
    QTest::newRow("the tray's Exit after it") << "signal" << "exit after" << false;
    QTest::newRow("the minimise while the mouse takes the last change") << "signal" << "minimise during" << true;
    QTest::newRow("the close button while the mouse takes the last change") << "signal" << "close during" << true;
    QTest::newRow("the close button, then a signal while the mouse takes the last change")
        << "close button" << "signal during" << true;
    QTest::newRow("the close button twice, the second while the mouse takes the last change")
        << "close button" << "close during" << true;
}

// A second way out, while the end waits or once it is done but the program
// still runs (its caller's own wait goes on): the link is stopped and closed
// once, the device page's close runs once, and the device cache is not written
// once the link is closed (a second close run inside the first one's wait
// ended the program under it).
void tst_ProgramEnd::endRunsOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, mouseBusy);
    if (mouseBusy)
        openByCard();
    else
        showHome();
    // Whether the link was still open at each write of the device cache.
    QVector<bool> cacheWrittenWhileOpen;
    FileCreation::setCreatedHookForTests([&cacheWrittenWhileOpen](const char* path) {
        if (QString::fromLocal8Bit(path).contains("/Device_Info/"))
            cacheWrittenWhileOpen << !DeviceLinkFixture::linkCalls().contains("UsbServer_Exit()");
    });
    const auto noHook = qScopeGuard([] { FileCreation::setCreatedHookForTests({}); });
    const int code = runUntilTheEnd([&] {
        auto click = [&](const char* button) {
            m_window->homePage()->findChild<QToolButton*>(button)->click();
        };
        if (mouseBusy) {
            // The mouse is slow to answer: the change is still on its way when
            // the end begins, and the second way out comes while the end waits for it.
            HidSimControl::setExtraLatencyUs(300000);
            QVERIFY(WriteReportRateToDevice(8));
        }
        if (second == "minimise during")
            QTimer::singleShot(0, m_window.get(), [&] { click("MinButton"); });
        else if (second == "close during")
            QTimer::singleShot(0, m_window.get(), [&] { click("CloseButton"); });
        else if (second == "signal during")
            QTimer::singleShot(0, m_window.get(), [&] { m_window->endInOrder(); });
        if (first == "close button")
            click("CloseButton");
        else
            m_window->endInOrder();
        if (second == "signal after")
            m_window->endInOrder();
        else if (second == "close after")
            PostMsg::GetInstance()->PostChangeSize(1);
        else if (second == "exit after")
            m_window->slotActionExitApp();
    });
    QCOMPARE(code, 0);
    QVERIFY(!m_window->isVisible());
    const QStringList calls = DeviceLinkFixture::linkCalls();
    QCOMPARE(calls.count("UsbServer_SetPCDriverStatus(0)"), 1);
    QCOMPARE(calls.count("StopUsbChanged()"), 1);
    QCOMPARE(calls.count("UsbServer_Exit()"), 1);
    QCOMPARE(calls.last(), QString("UsbServer_Exit()"));
    // The cache keeps what the mouse took, written before its link closed.
    if (mouseBusy)
        QVERIFY(!cacheWrittenWhileOpen.isEmpty());
    QVERIFY(!cacheWrittenWhileOpen.contains(false));
}

void tst_ProgramEnd::nothingStartsAgain_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("a device card clicked while the end waits") << "card";
    QTest::newRow("the open mouse unplugged as the end begins") << "unplugged";
    QTest::newRow("pairing from the device page (Space), ended by the end") << "space";
    QTest::newRow("pairing from the settings page, ended by the end") << "settings";
    QTest::newRow("pairing dialog closed while the end waits") << "space, closed";
    QTest::newRow("the device page's back arrow, a signal in its wait") << "back arrow";
    QTest::newRow("the device page's back arrow, a signal while it sends a held change") << "back arrow, held";
    QTest::newRow("the device page's back arrow clicked while the end waits") << "back arrow, during";
    // The window is away and comes back after the end told the mouse the
    // program is gone: the mouse is not told it is there again.
    QTest::newRow("the tray icon clicked while the end waits") << "tray click";
    QTest::newRow("the tray's Restore while the end waits") << "tray restore";
    QTest::newRow("the tray icon's menu asked for while the end waits") << "tray menu";
    QTest::newRow("the window back from a minimise without a tray while the end waits") << "unminimised";
}

// What the end stopped (device changes, the report link) is not started again,
// no device page opens and the list does not come back for a device gone: the
// link calls end with the end's own.
void tst_ProgramEnd::nothingStartsAgain()
{
    QFETCH(QString, road);
    auto* pages = m_window->findChild<QStackedWidget*>("stackedWidgetMain");
    const int pageBefore = road == "card" ? 0 : 1;
    if (road == "unplugged") {
        openByCard();
    } else if (road != "card") {
        showHome();
        // A device page with its device, as the pairing dialog's callers expect.
        CurrentDevice::set(m_fx.link.listEntry("m7"));
    }
    // Menus that came up while the end ran (each closed at once, so the end
    // does not wait for the person to close it).
    int menusShown = 0;
    QTimer menuCloser;
    connect(&menuCloser, &QTimer::timeout, [&menusShown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++menusShown;
            popup->close();
        }
    });
    menuCloser.start(0);
    const int code = runUntilTheEnd([&] {
        if (road == "card") {
            // Delivered inside the end's first wait; a person's press (not
            // click(), which sends none) has the device page built by then.
            QTimer::singleShot(0, m_window.get(), [&] {
                QTest::mouseClick(m_window->listPage()->findChild<QToolButton*>("btn0"), Qt::LeftButton);
            });
            m_window->endInOrder();
            return;
        }
        if (road.startsWith("back arrow")) {
            auto* back = m_window->homePage()->findChild<QToolButton*>("UpArrow");
            auto signal = [&] { QTimer::singleShot(0, m_window.get(), [&] { m_window->endInOrder(); }); };
            if (road == "back arrow, during") {
                QTimer::singleShot(0, back, &QToolButton::click);
                m_window->endInOrder();
                return;
            }
            // A saved macro still held back goes first; its send waits for the mouse.
            HeldChanges::Hold held([&] {
                if (road == "back arrow, held") {
                    signal();
                    Timing::pumpEvents(50);
                }
            });
            // The back arrow checks the first page's button just before its
            // own wait: the signal comes then. Another page is shown first.
            m_window->homePage()->findChild<QToolButton*>("SensorButton")->click();
            auto* first = m_window->homePage()->findChild<QToolButton*>("ButtonMain");
            const auto checked = connect(first, &QToolButton::toggled, m_window.get(), [&] {
                if (road == "back arrow")
                    signal();
            });
            back->click();
            disconnect(checked);
            return;
        }
        if (road.startsWith("tray") || road == "unminimised") {
            DialogMain::setTrayAvailabilityForTests([road] { return road != "unminimised"; });
            m_window->homePage()->findChild<QToolButton*>("MinButton")->click();
            HidSimControl::clearCallLog();
            // The window comes back once the end has told the mouse the
            // program is gone, in the waits the end runs after that.
            auto* poll = new QTimer(m_window.get());
            connect(poll, &QTimer::timeout, m_window.get(), [this, road, poll] {
                if (!DeviceLinkFixture::linkCalls().contains("UsbServer_SetPCDriverStatus(0)"))
                    return;
                poll->stop();
                if (road == "tray click")
                    emit m_window->trayIcon()->activated(QSystemTrayIcon::Trigger);
                else if (road == "tray restore")
                    m_window->slotActionMain();
                else if (road == "tray menu")
                    emit m_window->trayIcon()->activated(QSystemTrayIcon::Context);
                else
                    m_window->showNormal();
            });
            poll->start(0);
            if (road == "unminimised")
                m_window->endInOrder();
            else
                m_window->slotActionExitApp();
            return;
        }
        if (road == "unplugged") {
            // The device change the library reports for it is handled while the end waits.
            QVERIFY(HidSimControl::unplug("m7"));
            Worker::OnUsbDeviceChanged();
            m_window->endInOrder();
            return;
        }
        // The signal comes while the pairing dialog runs.
        inNextModalRun([&] {
            if (road == "space, closed") {
                // Its close clicked while the end's wait keeps the window alive.
                QPointer<QDialog> pairing = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QTimer::singleShot(0, m_window.get(), [pairing] {
                    if (pairing)
                        pairing->reject();
                });
            }
            m_window->endInOrder();
        });
        if (road.startsWith("space")) {
            QTest::keyClick(m_window.get(), Qt::Key_Space);
        } else {
            auto* settings = m_window->homePage()->findChild<FormSetting*>();
            settings->findChild<QPushButton*>("pushButton_2")->click();
        }
    });
    QCOMPARE(code, 0);
    // What the end's waits left queued (the tray's click is handled later).
    QCoreApplication::processEvents();
    menuCloser.stop();
    QCOMPARE(menusShown, 0);
    waitForTheDeviceThread();
    QCOMPARE(pages->currentIndex(), pageBefore);
    const QStringList calls = DeviceLinkFixture::linkCalls();
    const int stopped = calls.indexOf("StopUsbChanged()");
    QVERIFY2(stopped >= 0, qPrintable(calls.join('\n')));
    QVERIFY2(calls.mid(stopped + 1).filter(QRegularExpression("^(StartUsbChanged|UsbServerC_Start)")).isEmpty(),
             qPrintable(calls.join('\n')));
    // Nothing touches the link once the end has stopped the device changes
    // (what the back arrow still had to do, the window coming back telling the
    // mouse the program is there): the end's own close of the link is all.
    QVERIFY2(calls.mid(stopped + 1) == QStringList{"UsbServer_Exit()"}, qPrintable(calls.join('\n')));
    QCOMPARE(calls.last(), QString("UsbServer_Exit()"));
}

QTEST_MAIN(tst_ProgramEnd)
#include "tst_programend.moc"
