// Leaving the device page (its close button, or back to the device list) with
// a change still on its way to the mouse: the link is closed only once the
// mouse has taken it, and only what it took is kept as its configuration.
// A mouse asleep when the page is left keeps in the cache what it took before.
// An import or a factory reset that the program's end overtakes: the import
// is sent first, the reset leaves no cache of what it cleared, and neither's
// wait outlasts the end.
#include "DeviceLinkFixture.h"
#include "ImageBytes.h"
#include "ModalDialogDriver.h"

#include "app/Globals.h"
#include "core/HeldChanges.h"
#include "core/PostMsg.h"
#include "core/Timing.h"
#include "device/DeviceCache.h"
#include "device/DeviceWriters.h"
#include "device/WorkingImage.h"
#include "ui/buttons/ConfigurationActions.h"
#include "ui/home/Dialog.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using hidsim::HidSimControl;

namespace {
constexpr quint8 k125Hz = 8;

// The wait dialog tells the settings page to forget its update hints as it
// begins its work; the mouse's version answer (0) uses the same signal.
constexpr int kWaitBegins = 4;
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
    void importOrResetOvertakenByTheEnd_data();
    void importOrResetOvertakenByTheEnd();
    void aRefreshWaitOvertakenByTheEnd_data();
    void aRefreshWaitOvertakenByTheEnd();
    void aRefreshAskedDuringAnotherFollowsIt();

private:
    // The program's end as far as the device page and the link go: the page's
    // close (what every way out runs), then the link closed.
    void endTheProgram(bool realWaits);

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
    // The reads asked after the image (version, profile) answered too: on a
    // busy machine they would otherwise land in the middle of a row.
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.readAnswersIn(); }, 30000));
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

namespace {
// The scale of the wait dialog's own waits in the rows where the end comes
// while it works.
constexpr double kLongWaits = 4.0;
}

void tst_DialogLeaving::endTheProgram(bool realWaits)
{
    const double scale = Timing::scale();
    if (realWaits)
        Timing::setScale(1.0);
    m_page->on_CloseButton_clicked();
    Timing::setScale(scale);
    UsbServer_Exit();
}

void tst_DialogLeaving::importOrResetOvertakenByTheEnd_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("when");
    QTest::newRow("import, the end before its wait is over") << "import" << "waiting";
    QTest::newRow("import, the end while it is shown") << "import" << "working";
    QTest::newRow("import, the mouse away at the end") << "import" << "mouse away";
    QTest::newRow("import of a file that is none, the end before its wait is over") << "import" << "no file";
    QTest::newRow("reset, the end before the reset mouse is read") << "reset" << "waiting";
    QTest::newRow("reset, the end while it waits for the pages") << "reset" << "working";
}

// The end comes while the wait dialog of an import or a reset is up: during
// its 2.5 s, or while it works (the pause that shows an applied import, the
// wait for the pages to show the reset mouse). The import goes to the mouse
// and its cache before the link closes; with the mouse away, or a file that
// cannot be imported, both keep what the mouse held, and nothing is put to
// the person. After a reset the cache never holds the settings the mouse
// cleared. The wait dialog is gone once the page's close has run: it neither
// stays on screen nor makes the end sit out its waits.
void tst_DialogLeaving::importOrResetOvertakenByTheEnd()
{
    QFETCH(QString, action);
    QFETCH(QString, when);
    const QString cache = DeviceCacheFileName(51, 11);
    const QByteArray factory = HidSimControl::configImage("m11");  // fresh from the scenario
    if (action == "reset") {
        // A setting of the person's own, which the reset clears, and which the
        // mouse is known to hold.
        const int answers = m_fixture.pages()->count("UpDataReportRate");
        QVERIFY(WriteDebounceToDevice(5));
        QVERIFY(QTest::qWaitFor([&] { return m_fixture.pages()->count("UpDataReportRate") > answers; }, 15000));
        QVERIFY(HidSimControl::configImage("m11") != factory);
    }
    const quint8 before = quint8(HidSimControl::configImage("m11").at(0));
    QVERIFY(before != k125Hz);
    // What an earlier visit left in the cache: the mouse's settings now.
    const FlashDataMap held = currentFlashData();
    QCOMPARE(imageBytes(held), HidSimControl::configImage("m11"));
    QVERIFY(SaveDeviceCache(cache, held));

    QTemporaryDir folder;
    FlashDataMap imported = held;
    imported.reportRate = k125Hz;
    const QString file = folder.filePath("m11.bin");
    if (when == "no file") {
        QFile notOne(file);
        QVERIFY(notOne.open(QIODevice::WriteOnly) && notOne.write("not a configuration") > 0);
    } else {
        QVERIFY(ConfigurationActions::writeExport(file, imported));
    }
    const auto chooser = ConfigurationActions::chooseFile;
    ConfigurationActions::chooseFile = [file](QWidget*, bool) { return file; };
    auto restore = qScopeGuard([chooser] { ConfigurationActions::chooseFile = chooser; });

    const int offline = m_fixture.pages()->count("MouseOffLineo");
    const double scale = Timing::scale();
    bool ended = false;
    bool waitShownAfterTheEnd = true;
    bool waitTimerRunning = true;
    QByteArray mouseAtTheEnd;
    bool away = false;
    QElapsedTimer sinceTheEnd;
    auto theEnd = [&](QWidget* wait, bool realWaits) {
        endTheProgram(realWaits);
        sinceTheEnd.start();
        ended = true;
        waitShownAfterTheEnd = wait->isVisible();
        waitTimerRunning = wait->findChild<QTimer*>()->isActive();
        mouseAtTheEnd = HidSimControl::configImage("m11");
    };

    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    if (action == "reset") {
        driver.expect("ContainReset", [](QWidget* d) { ModalDialogDriver::click(d, "OK"); });
        // A slow link: the reset mouse's image is still on its way at the end.
        HidSimControl::setExtraLatencyUs(300000);
    }
    driver.expect("UpDataParam", [&](QWidget* wait) {
        auto* timer = wait->findChild<QTimer*>();
        if (when == "working") {
            // The end comes once the wait has begun its work: the import's
            // pause begins with the pages told, the reset's wait with SigSetver.
            QMetaObject::Connection begun;
            auto endSoon = [&, wait](int kind = kWaitBegins) {
                if (kind != kWaitBegins)
                    return;
                disconnect(begun);
                QTimer::singleShot(0, this, [&, wait] { theEnd(wait, true); });
            };
            begun = action == "import" ? connect(PostMsg::GetInstance(), &PostMsg::SigFormB, this, endSoon)
                                       : connect(PostMsg::GetInstance(), &PostMsg::SigSetver, this, endSoon);
            // Its waits at four times their real length, so that one the end
            // sat out would stand far above the few milliseconds it takes to
            // unwind (the end itself runs at real length).
            Timing::setScale(kLongWaits);
            timer->start(0);
            // Checked below.
            (void)QTest::qWaitFor([&] { return ended; }, 30000);
            return;
        }
        // Still running, but the end comes first.
        timer->start(60000);
        if (when == "mouse away") {
            away = HidSimControl::setPowered("m11", false)
                && QTest::qWaitFor([] { return !UsbFinderC_GetDeviceOnLine(g_DevicePath.load()); }, 15000);
        }
        // The reset's end keeps the program's waits short: the new image must not
        // come in before the end has looked at what to keep.
        theEnd(wait, action == "import");
    });
    m_page->findChild<QToolButton*>(action == "reset" ? "Reset" : "ImportData")->click();
    const qint64 waitedAfterTheEnd = sinceTheEnd.isValid() ? sinceTheEnd.elapsed() : -1;
    Timing::setScale(scale);
    QCOMPARE(driver.handledCount(), action == "reset" ? 2 : 1);
    QVERIFY(ended);
    QCOMPARE(away, when == "mouse away");

    FlashDataMap cached{};
    const bool kept = LoadDeviceCache(cache, &cached);
    if (action == "reset") {
        // No cache, or the reset mouse's own image once it was read.
        QVERIFY(!kept || std::memcmp(&cached, &held, sizeof held) != 0);
        if (kept)
            QCOMPARE(imageBytes(cached), mouseAtTheEnd);
        // With the program's own waits the reset reaches the mouse before the link closes.
        if (when == "working")
            QCOMPARE(mouseAtTheEnd, factory);
    } else {
        const quint8 expected = when == "mouse away" || when == "no file" ? before : k125Hz;
        QCOMPARE(quint8(mouseAtTheEnd.at(0)), expected);
        QVERIFY(kept);
        QCOMPARE(cached.reportRate, expected);
    }
    QVERIFY(!waitShownAfterTheEnd);
    QVERIFY(!waitTimerRunning);
    // The rest of the wait is not run out once the end came: what is left of
    // it (a second or more at real length) is far longer than its unwinding.
    if (when == "working")
        QVERIFY2(waitedAfterTheEnd < kLongWaits * 1000, qPrintable(QString::number(waitedAfterTheEnd)));
    QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), offline);
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
}

void tst_DialogLeaving::aRefreshWaitOvertakenByTheEnd_data()
{
    QTest::addColumn<int>("refresh");
    QTest::addColumn<bool>("pagesShown");
    QTest::newRow("the end during the pause after the pages are shown") << 1 << true;
    QTest::newRow("the end while it waits for the pages") << 0 << false;
}

// The end comes while the wait dialog of a refresh the mouse asked for (a
// profile switched at the mouse) is up: the wait ends with it, rather than
// running out its pause or its wait for the pages, and nothing is told.
void tst_DialogLeaving::aRefreshWaitOvertakenByTheEnd()
{
    QFETCH(int, refresh);
    QFETCH(bool, pagesShown);
    g_FullReadDone = true;
    g_SensorPageApplied = pagesShown;
    g_ButtonPageApplied = pagesShown;
    const int offline = m_fixture.pages()->count("MouseOffLineo");
    const double scale = Timing::scale();
    bool ended = false;
    bool waitShownAfterTheEnd = true;
    QElapsedTimer sinceItsWorkBegan;
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    driver.expect("UpDataParam", [&](QWidget* wait) {
        QMetaObject::Connection begun;
        begun = connect(PostMsg::GetInstance(), &PostMsg::SigSetver, this, [&, wait](int kind) {
            if (kind != kWaitBegins)
                return;
            disconnect(begun);
            sinceItsWorkBegan.start();
            QTimer::singleShot(0, this, [&, wait] {
                endTheProgram(true);
                ended = true;
                waitShownAfterTheEnd = wait->isVisible();
            });
        });
        // Its waits at four times their real length (two seconds and more
        // each), far above the few milliseconds the end takes to unwind.
        Timing::setScale(kLongWaits);
        wait->findChild<QTimer*>()->start(0);
        (void)QTest::qWaitFor([&] { return ended; }, 30000);
    });
    m_page->SlotUpDataParam(refresh);
    const qint64 waited = sinceItsWorkBegan.isValid() ? sinceItsWorkBegan.elapsed() : -1;
    Timing::setScale(scale);
    QVERIFY(ended);
    QVERIFY(!waitShownAfterTheEnd);
    QVERIFY2(waited >= 0 && waited < kLongWaits * 1000, qPrintable(QString::number(waited)));
    QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), offline);
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
}

// The mouse asks for another refresh while the wait of one is up (its profile
// switched twice in a row): the second wait comes once the first has ended,
// with its own timer, rather than being lost inside the first.
void tst_DialogLeaving::aRefreshAskedDuringAnotherFollowsIt()
{
    g_FullReadDone = true;
    g_SensorPageApplied = true;
    g_ButtonPageApplied = true;
    auto waitShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "UpDataParam" && w->isVisible())
                return true;
        }
        return false;
    };
    // Whether the wait was up as each refresh began its work.
    QList<bool> shownAtWork;
    QObject listening;
    connect(PostMsg::GetInstance(), &PostMsg::SigSetver, &listening, [&](int kind) {
        if (kind != kWaitBegins)
            return;
        shownAtWork << waitShown();
        // During the first wait's pause after the pages.
        if (shownAtWork.size() == 1)
            QTimer::singleShot(0, this, [this] { m_page->SlotUpDataParam(1); });
    });
    // The waits end by their own timers.
    m_page->SlotUpDataParam(1);
    QCOMPARE(shownAtWork, (QList<bool>{true, true}));
    QVERIFY(!waitShown());
}

QTEST_MAIN(tst_DialogLeaving)
#include "tst_dialog_leaving.moc"
