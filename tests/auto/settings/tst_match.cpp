/*
 * Qt Test cases that drive the pairing dialog Match against the simulated link that
 * DeviceLinkFixture provides. Each test first sets the globals Match reads: g_CurrentDevice under
 * g_CurrentDeviceMutex, g_SelectedDevice, g_DeviceList, g_LinkEnabled and g_MatchMode. It then
 * builds a Match and calls ResetPairPage so the dialog picks its target from them. The pairing
 * tests click the pair button and end the attempt in one of two ways: through the simulator, or by
 * passing reports to Match::OnPairReport from another thread. They then check the status, the
 * button's text and look, and that closing hands "600" to StartUsbChanged and restores
 * g_LinkEnabled. init sets up the fixture and cleanup tears it down and zeroes the globals the
 * tests change, so no test inherits another's state.
 */
#include "DeviceLinkFixture.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/PostMsg.h"
#include "core/Timing.h"
#include "device/Worker.h"
#include "ui/settings/FormSetting.h"
#include "ui/settings/Match.h"
#include "ui/settings/UpDateRepair.h"
#include "ModalDialogDriver.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <thread>

#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

// The pairing dialog as the device list, the settings page and the top window
// open it: which device it pairs, whether that one can be paired, its texts and
// its close button.
class tst_Match : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void target_data();
    void target();
    void closeHandsTheDeviceChangesBackToTheList();
    void texts();
    void pairing_data();
    void pairing();
    void reportsWithoutAResultChangeNothing();
    void escape();
    void settingsPageGetsTheDeviceChangesBack();

private:
    // Opens the receiver r11 (4K, its mouse m11) as a device page does.
    void openReceiver();
    // Set up in init and torn down in cleanup, so each test gets a fresh link; it also records
    // calls, which clearCalls and callArguments read.
    DeviceLinkFixture m_link;
};

// Builds a list entry with vendor 3A7C. A nonzero direct gives the cable pid 0A01 and
// connectionType 2, and zero gives the receiver pid 1A01 and connectionType 0; for example
// device("first", 1) yields pid 0A01, direct 1, connectionType 2.
static DeviceAllInfo device(const QString& path, quint8 direct)
{
    DeviceAllInfo d;
    d.path = path;
    d.vid = "3A7C";
    d.pid = direct ? "0A01" : "1A01";
    d.direct = direct;
    d.connectionType = direct ? 2 : 0;
    return d;
}

void tst_Match::initTestCase()
{
    // The override is set only around LanguageTables::load and is then replaced with an empty
    // QString.
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(QString());
}

void tst_Match::init()
{
    QVERIFY(m_link.setUp());
}

void tst_Match::cleanup()
{
    m_link.tearDown();
    // These globals are set by the tests and read by Match, so they go back to 0 before the next
    // test.
    g_LinkEnabled = 0;
    g_MatchMode = 0;
    g_LanguageIndex = 0;
}

void tst_Match::target_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("wired");
    QTest::addColumn<int>("firstModel");  // catalogue index of the first listed device
    QTest::addColumn<bool>("wiredOnly");

    // current: a receiver; selected: a receiver; first listed: a mouse on its
    // cable, of model 8 (sold with a receiver) or model 7 (none).
    QTest::newRow("a linked device page pairs the current device") << 1 << 1 << "current" << false << 1 << false;
    QTest::newRow("the device list's pairing check pairs its entry") << 0 << 1 << "selected" << false << 1 << false;
    QTest::newRow("otherwise the first listed device") << 0 << 0 << "first" << true << 1 << false;
    QTest::newRow("a mouse of a model without a receiver") << 0 << 0 << "first" << true << 0 << true;
    QTest::newRow("a linked page of a model without a receiver") << 1 << 0 << "current" << true << 0 << true;
}

void tst_Match::target()
{
    QFETCH(int, link);
    QFETCH(int, mode);
    QFETCH(QString, target);
    QFETCH(bool, wired);
    QFETCH(int, firstModel);
    QFETCH(bool, wiredOnly);

    DeviceAllInfo first = device("first", 1);
    first.modelIndex = firstModel;
    {
        QMutexLocker lock(&g_CurrentDeviceMutex);
        // For a wired current target, the current device is a copy of the wired first entry
        // (keeping its modelIndex) renamed "current"; otherwise it is a receiver entry. For
        // example, the last row (link 1, mode 0) expects target "current", wired, model 0, so the
        // button is hidden.
        g_CurrentDevice = target == "current" && wired ? first : device("current", 0);
        g_CurrentDevice.path = "current";
    }
    g_SelectedDevice = device("selected", 0);
    g_DeviceList = {first, device("second", 0)};
    g_LinkEnabled = link;
    g_MatchMode = quint8(mode);

    Match match;
    // The target is chosen here from the globals just set, so they must be in place before this
    // call.
    match.ResetPairPage();
    QCOMPARE(match.targetPath(), target);
    QCOMPARE(match.targetWired(), wired);

    // A wired target cannot be paired: the notice replaces the instructions.
    // A mouse that has a receiver is told to use it; one of a model without a
    // receiver is told so, and offered no button.
    auto* button = match.findChild<QToolButton*>("MatchButton");
    auto* notice = match.findChild<QLabel*>("label");
    QCOMPARE(notice->isHidden(), !wired);
    QCOMPARE(match.findChild<QTextEdit*>("textEdit")->isHidden(), wired);
    QCOMPARE(notice->text(), wiredOnly ? LanguageTables::text(LanguageSection::FormSetting, 0, 44)
                                       : LanguageTables::text(LanguageSection::Match, 0, 0));
    QCOMPARE(button->isHidden(), wiredOnly);
    QCOMPARE(button->isEnabled(), !wired);
    // The expected stylesheet contains "rgb(0,0,0)" exactly for a wired target, while the button
    // is also disabled.
    QCOMPARE(button->styleSheet().contains("rgb(0,0,0)"), wired);
    QCOMPARE(button->shortcut(), QKeySequence(Qt::Key_Space));
    // In another language as well.
    match.SlotAllLanguage(1);
    QCOMPARE(notice->text(), wiredOnly ? LanguageTables::text(LanguageSection::FormSetting, 1, 44)
                                       : LanguageTables::text(LanguageSection::Match, 1, 0));
}

void tst_Match::closeHandsTheDeviceChangesBackToTheList()
{
    g_DeviceList = {device("first", 0)};
    Match match;
    match.ResetPairPage();
    match.show();
    // Clears the recorded calls so that callArguments below sees only what the close click caused.
    m_link.clearCalls();
    QTest::mouseClick(match.findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    QVERIFY(!match.isVisible());
    QCOMPARE(m_link.callArguments("StartUsbChanged"), QStringList{"600"});
}

void tst_Match::texts()
{
    // Language 4 is set before construction so the first texts come from column 4; the later
    // PostAllLanguage(1) checks that the dialog follows the broadcast.
    g_LanguageIndex = 4;
    g_DeviceList = {device("first", 0)};
    Match match;
    match.ResetPairPage();
    QCOMPARE(match.findChild<QToolButton*>("MatchButton")->text(), LanguageTables::text(LanguageSection::Match, 4, 2));
    QCOMPARE(match.findChild<QLabel*>("label")->text(), LanguageTables::text(LanguageSection::Match, 4, 0));
    QCOMPARE(match.findChild<QTextEdit*>("textEdit")->toPlainText(), LanguageTables::text(LanguageSection::Match, 4, 1));
    // The dialog is expected at a fixed 458 x 242.
    QCOMPARE(match.size(), QSize(458, 242));

    PostMsg::GetInstance()->PostAllLanguage(1);
    QCOMPARE(match.findChild<QToolButton*>("MatchButton")->text(), LanguageTables::text(LanguageSection::Match, 1, 2));
    QCOMPARE(match.findChild<QToolButton*>("MatchButton")->shortcut(), QKeySequence(Qt::Key_Space));
}

using hidsim::HidSimControl;

// Leaves the state a device page leaves: r11's list entry as the current device (under the mutex),
// its path set for the device layer, and the link enabled.
void tst_Match::openReceiver()
{
    const DeviceAllInfo entry = m_link.listEntry("r11");
    QVERIFY(!entry.path.isEmpty());
    {
        QMutexLocker lock(&g_CurrentDeviceMutex);
        g_CurrentDevice = entry;
    }
    setDevicePath(entry.path);
    g_LinkEnabled = 1;
}

static QToolButton* matchButton(Match& match)
{
    return match.findChild<QToolButton*>("MatchButton");
}

void tst_Match::pairing_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("status");

    // The status column is 2 for success and 3 for failure; 2 expects text 5 and PairSuccess.png,
    // 3 expects text 4 and PairFail.png.
    QTest::newRow("the mouse enters pairing") << "pair" << 2;
    QTest::newRow("the receiver is unplugged") << "unplug" << 3;
    QTest::newRow("no answer") << "silence" << 3;
}

void tst_Match::pairing()
{
    QFETCH(QString, event);
    QFETCH(int, status);

    openReceiver();
    Match match;
    match.ResetPairPage();
    match.show();
    QVERIFY(QTest::qWaitForWindowExposed(&match));
    QCOMPARE(match.targetPath(), currentDeviceCopy().path);

    // Started before the click so the "silence" row can check that the attempt ran for the time
    // limit.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(matchButton(match), Qt::LeftButton);
    // Status 1 means an attempt is running.
    QCOMPARE(Match::pairStatus(), 1);
    QVERIFY(Match::pairingRunning());
    // The dialog owns the link meanwhile: the device thread keeps off it.
    QCOMPARE(g_LinkEnabled.load(), 0);
    QCOMPARE(matchButton(match)->text(), LanguageTables::text(LanguageSection::Match, 0, 3));
    // Closing is refused while pairing runs.
    QTest::mouseClick(match.findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    QVERIFY(match.isVisible());

    if (event == "pair")
        QVERIFY(HidSimControl::pair("m11"));
    else if (event == "unplug")
        QVERIFY(HidSimControl::unplug("r11"));
    else
        UsbServer_Exit();  // the receiver's answers never arrive
    // The attempt may end on another thread, so the test waits up to 10 s and then retries the
    // comparison until the status is set.
    QVERIFY(QTest::qWaitFor([] { return !Match::pairingRunning(); }, 10000));
    QTRY_COMPARE(Match::pairStatus(), status);

    const QString resultText = LanguageTables::text(LanguageSection::Match, 0, status == 2 ? 5 : 4);
    QTRY_COMPARE(matchButton(match)->text(), resultText);
    QCOMPARE(matchButton(match)->property("look").toString(), QString(status == 2 ? "PairSuccess.png" : "PairFail.png"));
    if (event == "silence")
        QVERIFY(clock.elapsed() >= Timing::scaled(Match::kPairTimeLimitMs) * 9 / 10);  // coarse timers
    if (event == "pair") {
        QVERIFY(HidSimControl::describe().contains(QRegularExpression("\\nm11 .*via r11")));
        // A paired dialog does not start again.
        QTest::qWait(Timing::scaled(300));
        // A second click after success must leave the status at 2.
        QTest::mouseClick(matchButton(match), Qt::LeftButton);
        QCOMPARE(Match::pairStatus(), 2);
    }

    // The dots stopped with the result.
    QTest::qWait(Timing::scaled(1200));
    // After 1200 scaled ms the text is still the result, so no further text updates followed.
    QCOMPARE(matchButton(match)->text(), resultText);

    m_link.clearCalls();
    QTest::mouseClick(match.findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    QVERIFY(!match.isVisible());
    QCOMPARE(m_link.callArguments("StartUsbChanged"), QStringList{"600"});
    // Every close gives the device thread its link back.
    QCOMPARE(g_LinkEnabled.load(), 1);
}

void tst_Match::reportsWithoutAResultChangeNothing()
{
    openReceiver();
    Match match;
    match.ResetPairPage();
    QTest::mouseClick(matchButton(match), Qt::LeftButton);
    // Stops the receiver's answers, so only the reports delivered below decide the outcome.
    UsbServer_Exit();

    // Puts the report type at header byte 1 and the answer at data byte 0. The call to
    // OnPairReport runs on a separate thread that is joined before events are processed, so queued
    // UI updates arrive before the checks.
    auto deliver = [](int type, int answer) {
        unsigned char header[5] = {0xA5, uchar(type), 0, 0, 0};
        unsigned char data[64] = {uchar(answer)};
        std::thread t([&] { Match::OnPairReport(header, 5, data, 1); });
        t.join();
        QCoreApplication::processEvents();
    };
    deliver(6, 1);  // still pairing
    deliver(6, 0);
    deliver(14, 3);  // another report type
    QVERIFY(Match::pairingRunning());
    QCOMPARE(Match::pairStatus(), 1);

    // Answer 2 to report type 6 ends the attempt as a failure: the status becomes 3, the button
    // shows text 4, and the link is handed back.
    deliver(6, 2);
    QVERIFY(!Match::pairingRunning());
    QTRY_COMPARE(matchButton(match)->text(), LanguageTables::text(LanguageSection::Match, 0, 4));
    QCOMPARE(g_LinkEnabled.load(), 1);

    // A late answer of the ended pairing changes nothing.
    deliver(6, 3);
    QCOMPARE(Match::pairStatus(), 3);

    // After a failure the user may start again.
    QTest::mouseClick(matchButton(match), Qt::LeftButton);
    QVERIFY(Match::pairingRunning());
    // In a new attempt, answer 3 ends it as a success with status 2.
    deliver(6, 3);
    QCOMPARE(Match::pairStatus(), 2);
}

void tst_Match::escape()
{
    openReceiver();
    Match match;
    match.ResetPairPage();
    match.show();
    QVERIFY(QTest::qWaitForWindowExposed(&match));
    QTest::mouseClick(matchButton(match), Qt::LeftButton);
    UsbServer_Exit();

    // Escape is ignored while pairing runs.
    QTest::keyClick(&match, Qt::Key_Escape);
    QVERIFY(match.isVisible());

    // The same failing report as in the test above ends the attempt, after which Escape closes the
    // dialog and hands the link back.
    unsigned char header[5] = {0xA5, 6, 0, 0, 0};
    unsigned char data[64] = {2};
    std::thread t([&] { Match::OnPairReport(header, 5, data, 1); });
    t.join();
    QTRY_VERIFY(!Match::pairingRunning());

    m_link.clearCalls();
    QTest::keyClick(&match, Qt::Key_Escape);
    QVERIFY(!match.isVisible());
    QCOMPARE(m_link.callArguments("StartUsbChanged"), QStringList{"600"});
}

// Pairing from the settings page of an open receiver; afterwards unplugging
// the receiver still takes the program back to the device list.
void tst_Match::settingsPageGetsTheDeviceChangesBack()
{
    FormSetting page;
    QVERIFY(m_link.openDevice("r11"));
    g_UiReady = true;

    // The dialog opened modally by pushButton_2 is expected under the name "Match" and closed
    // through its CloseButton; allHandled fails if it never appeared.
    ModalDialogDriver driver;
    driver.expect("Match", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    QTest::mouseClick(page.findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));

    // Counted before unplugging, so the wait only passes once a new ChangeMainDialog is recorded.
    const int returns = m_link.pages()->count("ChangeMainDialog");
    QVERIFY(HidSimControl::unplug("r11"));
    QVERIFY(QTest::qWaitFor([&] { return m_link.pages()->count("ChangeMainDialog") > returns; }, 5000));
    // Deleted and reset here because cleanup in this file does not touch g_UpDateRepairDialog.
    delete g_UpDateRepairDialog;
    g_UpDateRepairDialog = nullptr;
}

QTEST_MAIN(tst_Match)
#include "tst_match.moc"
