// A saved macro reaches its mouse whatever the person does next. The device
// page as a whole (its button page, macro editor and link), the mouse m8
// behind r8 playing "alpha" on its right button and "beta" on its middle one:
// alpha is edited and saved, and then comes one way on. Each row looks at the
// file, at the record of saves the mouse has not taken (Macro.ini) and at
// what the mouse holds.

#include "DeviceLinkFixture.h"
#include "ImageBytes.h"
#include "ModalDialogDriver.h"
#include "QueuedCalls.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/HeldChanges.h"
#include "core/PostMsg.h"
#include "core/SettingsStore.h"
#include "core/Timing.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"
#include "platform/TerminationSignals.h"
#include "ui/buttons/Buttoninterface.h"
#include "ui/buttons/Ui_Buttoninterface.h"
#include "ui/home/Dialog.h"
#include "ui/macro/Macro.h"
#include "ui/macro/MacroDelivery.h"
#include "ui/macro/MacroFolder.h"
#include "ui/macro/PendingMacroSaves.h"
#include "ui/sensor/MyConmboBox.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

using hidsim::HidSimControl;

namespace {

const char kScenario[] = R"({ "vendorId": "3A7C", "mice": [
  {"id":"m8","cid":51,"mid":8,"receiverKind":1,"cable":false,"pairedTo":"r8"},
  {"id":"m11","cid":51,"mid":11,"receiverKind":4,"cable":false,"pairedTo":"r11"}],
 "receivers": [
  {"id":"r8","kind":1,"address":"1C0801","plugged":true},
  {"id":"r11","kind":4,"address":"4C1104","plugged":true}] })";

QByteArray ev(int up, int kind, int code, quint32 delay) { return macroEventBytes(up, kind, code, delay); }

// alpha as the mouse holds it at the start, and after each edit.
const char kAlpha[] = "1\n0x04 1 0\n10ms\n0x04 1 1\n10ms\n0x05 1 0\n";
const char kAlphaSaved[] = "1\n0x04 1 0\n10ms\n0x04 1 1\n";
const char kAlphaSavedTwice[] = "1\n0x04 1 0\n10ms\n0x04 1 1\n10ms\n0x01 4 0\n10ms\n0x01 4 1\n";
QByteArray alphaEvents() { return ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 10) + ev(0, 1, 0x05, 0); }
QByteArray savedEvents() { return ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 0); }
QByteArray savedTwiceEvents()
{
    return ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 10) + ev(0, 4, 0x01, 10) + ev(1, 4, 0x01, 0);
}
const char kBeta[] = "1\n0x05 1 0\n10ms\n0x05 1 1\n";
const char kBetaSaved[] = "1\n0x05 1 0\n10ms\n0x05 1 1\n10ms\n0x01 4 0\n10ms\n0x01 4 1\n";
QByteArray betaEvents() { return ev(0, 1, 0x05, 10) + ev(1, 1, 0x05, 0); }
QByteArray betaSavedEvents()
{
    return ev(0, 1, 0x05, 10) + ev(1, 1, 0x05, 10) + ev(0, 4, 0x01, 10) + ev(1, 4, 0x01, 0);
}

constexpr int kAlphaButton = 1;
constexpr int kBetaButton = 2;

int mappingOffset(int button) { return 74 + 3 * button; }
int recordOffset(int button) { return 956 + 592 * button; }

// The patch that puts `record` on `button` as a macro with repeat count 1.
QList<int> macroOn(int button, const QByteArray& record)
{
    QList<int> patch{mappingOffset(button), 6, mappingOffset(button) + 1, button, mappingOffset(button) + 2, 1};
    for (int k = 0; k < record.size(); ++k)
        patch << recordOffset(button) + k << uchar(record[k]);
    return patch;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_MacroDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aSaveReachesItsMouseWhateverComesNext_data();
    void aSaveReachesItsMouseWhateverComesNext();

private:
    // Puts `patch` on a mouse through its own link, closed again afterwards.
    bool putOnMouse(const QString& listed, const QString& mouse, const QList<int>& patch);
    Macro* editor() const { return m_page->findChild<Macro*>(); }
    // The button page has shown the image read: the right button plays `name`.
    bool buttonPageShows(const QString& name) const
    {
        return QTest::qWaitFor([this, name] {
            return m_page->findChild<Buttoninterface*>()->form()->button("RightKey")->text().endsWith(name);
        }, 30000);
    }
    QListWidget* macroList() const { return editor()->findChild<QListWidget*>("listWidgetHong"); }
    QListWidget* eventList() const { return editor()->findChild<QListWidget*>("listWidgetKey"); }
    QToolButton* saveButton() const { return editor()->findChild<QToolButton*>("Save"); }
    QStringList shownRows() const
    {
        QStringList rows;
        for (int i = 0; i < eventList()->count(); ++i)
            rows << eventList()->item(i)->text();
        return rows;
    }
    // The person's clicks on the editor.
    void select(const QString& name);
    void removeLastEvent();
    void appendLeftClick();
    void clickSave() { QTest::mouseClick(saveButton(), Qt::LeftButton); }
    bool sleep(bool asleep);
    bool switchAtTheMouse(int profile);
    // The Buttons page's profile box, as the person chooses there.
    bool chooseInTheProgram(int profile);
    // The program closed (on m8's pages) and started again with m8 on `profile`.
    bool startAgainOn(int profile);
    // The right button given `name` on the Buttons page.
    void bindOnTheRightButton(const QString& name);

    QByteArray mouseRecord(const QString& mouse, int button) const
    {
        return HidSimControl::configImage(mouse).mid(recordOffset(button), 592);
    }
    QByteArray profileRecord(int profile, int button) const;
    QString macroPath(const QString& name) const { return MacroFolder::defaultPath() + "/" + name + ".ini"; }
    // The macros whose saves the record holds, as "name@profile".
    static QStringList recorded();

    DeviceLinkFixture m_fixture;
    std::unique_ptr<Dialog> m_page;
};

void tst_MacroDelivery::initTestCase()
{
    // As the program does: a termination signal ends it through the device
    // page's close.
    QVERIFY(TerminationSignals::install());
}

void tst_MacroDelivery::init()
{
    QVERIFY(m_fixture.setUpShipped(QByteArray(kScenario)));
    g_LanguageIndex = 0;
    QDir(MacroFolder::defaultPath()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder::defaultPath()));
    QFile::remove(AppPaths::macroIniPath());
    SettingsStore::resetForTests();
    MacroDelivery::instance()->resetForTests();
    QVERIFY(writeFile(macroPath("alpha"), kAlpha));
    QVERIFY(writeFile(macroPath("beta"), kBeta));
    QVERIFY(putOnMouse("r8", "m8",
                       macroOn(kAlphaButton, macroRecordBytes("alpha", 3, alphaEvents()))
                           + macroOn(kBetaButton, macroRecordBytes("beta", 2, betaEvents()))));
    // m11 plays a macro of the same name with other events.
    QVERIFY(putOnMouse("r11", "m11", macroOn(kAlphaButton, macroRecordBytes("alpha", 1, ev(0, 1, 0x06, 0)))));
    // The top window's part in a notice that the mouse is away: once the
    // mouse answers again, it is read.
    connect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, this, [] { g_RefreshPending = true; });
    // As the top window leaves them once the device list has been shown.
    g_UiReady = true;
    g_DeviceModelId = 8;
    // The rows of a save made where no button plays alpha start on Profile 2.
    const bool onProfileTwo = QByteArray(QTest::currentDataTag()).startsWith("saved where nothing plays it");
    QVERIFY(HidSimControl::switchProfile("m8", onProfileTwo ? 1 : 0));
    m_page.reset(new Dialog);
    m_page->show();
    QVERIFY(m_fixture.openDevice("r8"));
    if (!onProfileTwo)
        QVERIFY(buttonPageShows("alpha"));
    QCOMPARE(PendingMacroSaves::Target::current().profile, onProfileTwo ? 1 : 0);
    QCOMPARE(macroList()->count(), 2);
}

void tst_MacroDelivery::cleanup()
{
    HidSimControl::failWrites(0);
    disconnect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, this, nullptr);
    m_page.reset();
    MacroDelivery::instance()->resetForTests();
    m_fixture.tearDown();
    HeldChanges::resetForTests();
    g_DeviceModelId = 0;
    LanguageTables::clear();
}

bool tst_MacroDelivery::putOnMouse(const QString& listed, const QString& mouse, const QList<int>& patch)
{
    if (!m_fixture.linkWithoutReports(listed, mouse))
        return false;
    const bool put = DeviceLinkFixture::sendPatchedImage(mouse, patch);
    UsbServer_Exit();
    if (!QTest::qWaitFor([] { return HidSimControl::callbacksIdle(); }, 5000))
        return false;
    DeviceLinkFixture::resetDeviceLinkState();
    return put;
}

void tst_MacroDelivery::select(const QString& name)
{
    const QList<QListWidgetItem*> found = macroList()->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    const QRect row = macroList()->visualItemRect(found.first());
    QTest::mouseClick(macroList()->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(macroList()->currentItem(), found.first());
}

void tst_MacroDelivery::removeLastEvent()
{
    eventList()->setCurrentRow(eventList()->count() - 1);
    QTest::mouseClick(editor()->findChild<QToolButton*>("DeleteKey"), Qt::LeftButton);
}

void tst_MacroDelivery::appendLeftClick()
{
    eventList()->setCurrentRow(eventList()->count() - 1);
    editor()->on_ChooseEvent_activated(4);
}

bool tst_MacroDelivery::sleep(bool asleep)
{
    return HidSimControl::setPowered("m8", !asleep)
        && QTest::qWaitFor([asleep] { return UsbFinderC_GetDeviceOnLine(g_DevicePath.load()) != asleep; }, 15000);
}

bool tst_MacroDelivery::switchAtTheMouse(int profile)
{
    const int forms = m_fixture.pages()->count("Form");
    return HidSimControl::switchProfile("m8", profile) && QTest::qWaitFor([this, forms, profile] {
        const PendingMacroSaves::Target now = PendingMacroSaves::Target::current();
        return m_fixture.pages()->count("Form") > forms && now.imageRead && now.profile == profile;
    }, 15000);
}

bool tst_MacroDelivery::chooseInTheProgram(int profile)
{
    const int forms = m_fixture.pages()->count("Form");
    emit m_page->findChild<Buttoninterface*>()->form()->ProjectChoose->activated(profile);
    return QTest::qWaitFor([this, forms, profile] {
        const PendingMacroSaves::Target now = PendingMacroSaves::Target::current();
        return m_fixture.pages()->count("Form") > forms && now.imageRead && now.profile == profile;
    }, 15000);
}

bool tst_MacroDelivery::startAgainOn(int profile)
{
    m_page->on_CloseButton_clicked();
    UsbServer_Exit();
    m_page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!QTest::qWaitFor([] { return HidSimControl::callbacksIdle(); }, 5000))
        return false;
    DeviceLinkFixture::resetDeviceLinkState();
    HeldChanges::resetForTests();
    MacroDelivery::instance()->resetForTests();
    // As a new process reads the person's settings.
    SettingsStore::resetForTests();
    if (!HidSimControl::switchProfile("m8", profile))
        return false;
    g_UiReady = true;
    m_page.reset(new Dialog);
    m_page->show();
    return m_fixture.openDevice("r8") && QTest::qWaitFor([this] { return macroList()->count() > 0; }, 15000);
}

void tst_MacroDelivery::bindOnTheRightButton(const QString& name)
{
    Ui_Buttoninterface* ui = m_page->findChild<Buttoninterface*>()->form();
    QTest::mouseClick(ui->button("RightKey"), Qt::LeftButton);
    QVERIFY(ui->button("RightKey")->isChecked());
    QTest::mouseClick(ui->button("DPI_10"), Qt::LeftButton);
    auto* macro = m_page->findChild<QToolButton*>("Macro_" + name);
    QVERIFY2(macro, qPrintable(name));
    QTest::mouseClick(macro, Qt::LeftButton);
}

QByteArray tst_MacroDelivery::profileRecord(int profile, int button) const
{
    FlashDataMap image;
    const QByteArray flash = HidSimControl::flash("m8", profile);
    if (flash.size() != 6912 || !ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash.constData()), &image))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(&image.macros[button]), int(sizeof image.macros[button]));
}

QStringList tst_MacroDelivery::recorded()
{
    QStringList found;
    for (const QString& device : {PendingMacroSaves::deviceKey(51, 8), PendingMacroSaves::deviceKey(51, 11)}) {
        for (int profile = -1; profile < 4; ++profile) {
            for (const PendingMacroSaves::Save& save : PendingMacroSaves::waiting(device, profile)) {
                const QString entry = save.name + "@" + (device.endsWith("08") ? "m8/" : "m11/")
                    + QString::number(save.profile);
                if (!found.contains(entry))
                    found << entry;
            }
        }
    }
    return found;
}

void tst_MacroDelivery::aSaveReachesItsMouseWhateverComesNext_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("macro");       // the macro the person ends with
    QTest::addColumn<QByteArray>("file");     // its file then
    QTest::addColumn<QByteArray>("onMouse");  // its record on the mouse then
    QTest::addColumn<QStringList>("record");  // what still waits then

    const QByteArray saved = macroRecordBytes("alpha", 2, savedEvents());
    const QByteArray old = macroRecordBytes("alpha", 3, alphaEvents());
    QTest::newRow("a second save") << "second save" << "alpha" << QByteArray(kAlphaSavedTwice)
                                   << macroRecordBytes("alpha", 4, savedTwiceEvents()) << QStringList();
    QTest::newRow("the back arrow") << "back arrow" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("a second save, then the back arrow")
        << "second save, back arrow" << "alpha" << QByteArray(kAlphaSavedTwice)
        << macroRecordBytes("alpha", 4, savedTwiceEvents()) << QStringList();
    QTest::newRow("a second save, then close") << "second save, close" << "alpha" << QByteArray(kAlphaSavedTwice)
                                               << macroRecordBytes("alpha", 4, savedTwiceEvents()) << QStringList();
    QTest::newRow("SIGTERM") << "sigterm" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("the mouse asleep before the save")
        << "asleep before" << "alpha" << QByteArray(kAlphaSaved) << old << QStringList{"alpha@m8/0"};
    QTest::newRow("the mouse asleep before the save, then woken")
        << "asleep before, woken" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("the mouse asleep during the wait, then woken")
        << "asleep during, woken" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("a profile switch and back")
        << "profile switch" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("rename, then save") << "rename, save" << "gamma" << QByteArray(kAlphaSavedTwice)
                                       << macroRecordBytes("gamma", 4, savedTwiceEvents()) << QStringList();
    QTest::newRow("delete, then save") << "delete, save" << "alpha" << QByteArray("<missing>")
                                       << QByteArray(592, '\0') << QStringList();
    QTest::newRow("another macro selected and shown again")
        << "another macro" << "beta" << QByteArray(kBetaSaved) << macroRecordBytes("beta", 4, betaSavedEvents())
        << QStringList();
    QTest::newRow("the mouse's older copy read during the wait")
        << "older copy" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("another mouse's copy of the same name")
        << "another mouse" << "alpha" << QByteArray(kAlphaSaved) << old << QStringList{"alpha@m8/0"};
    QTest::newRow("a refusal by a full mouse") << "refused" << "alpha" << QByteArray(kAlphaSaved) << old
                                               << QStringList();
    // Saved on Profile 2, where no button plays alpha: it waits for a profile
    // that does, whatever comes next.
    QTest::newRow("saved where nothing plays it, then the playing profile chosen in the program")
        << "not played, chosen in the program" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("saved where nothing plays it, then the playing profile chosen on the mouse")
        << "not played, chosen on the mouse" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("saved where nothing plays it, then closed and started on the playing profile")
        << "not played, started again" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("saved where nothing plays it, renamed, then the playing profile")
        << "not played, renamed, switched" << "gamma" << QByteArray(kAlphaSaved)
        << macroRecordBytes("gamma", 2, savedEvents()) << QStringList();
    // Nothing of the save is left; the mouse's macro becomes a file again.
    QTest::newRow("saved where nothing plays it, deleted, then the playing profile")
        << "not played, deleted, switched" << "alpha" << QByteArray(kAlpha) << old << QStringList();
    QTest::newRow("saved where nothing plays it, then given to a button there")
        << "not played, bound" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    // The mouse away: the rename is not done, the delete is; the mouse is
    // woken, and read, inside the offline notice the click raised.
    QTest::newRow("the mouse asleep before the save, renamed, woken inside the notice")
        << "asleep before, renamed, woken inside the notice" << "alpha" << QByteArray(kAlphaSaved) << saved
        << QStringList();
    QTest::newRow("the mouse asleep before the save, deleted, woken inside the notice")
        << "asleep before, deleted, woken inside the notice" << "alpha" << QByteArray(kAlpha) << old
        << QStringList();
    // Moved away by hand while the save waits for a sleeping mouse: the mouse's
    // older copy neither ends the save nor takes the file's place; put back,
    // the file reaches the mouse at its next read.
    QTest::newRow("the mouse asleep before the save, its file moved away, woken, the file put back")
        << "asleep before, moved away and back" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
    QTest::newRow("renamed, the mouse gone as the write reaches it")
        << "renamed, gone mid-write" << "alpha" << QByteArray(kAlphaSaved) << saved << QStringList();
}

void tst_MacroDelivery::aSaveReachesItsMouseWhateverComesNext()
{
    QFETCH(QString, way);
    QFETCH(QString, macro);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, onMouse);
    QFETCH(QStringList, record);
    const QByteArray old = macroRecordBytes("alpha", 3, alphaEvents());
    const bool asleepBefore = way.startsWith("asleep before") || way == "another mouse";
    // The hold between a save and its delivery, made to last while what comes
    // next is set up, and then ended as its time would end it.
    QTimer* hold = MacroDelivery::instance()->findChild<QTimer*>("macroSaveHold");
    QVERIFY(hold);
    auto holdLong = [hold] { hold->start(10 * 60 * 1000); };
    auto holdOver = [hold] {
        hold->start(0);
        return QTest::qWaitFor([hold] { return !hold->isActive(); }, 15000);
    };
    const bool notPlayed = way.startsWith("not played");
    ModalDialogDriver driver;
    // The name asked, or the delete confirmed, as the click comes (a read's
    // wait dialog may come before).
    auto answerTheQuestion = [&driver, way] {
        if (way == "rename, save" || way.contains("renamed"))
            driver.expect("QuestionDialog", [](QWidget* d) {
                QTest::keyClicks(d->findChild<QLineEdit*>(), "gamma");
                ModalDialogDriver::click(d, "NewHong");
            });
        else if (way == "delete, save" || way.contains("deleted"))
            driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
    };
    if (way == "refused")
        driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    else if (!notPlayed && !way.contains("inside the notice"))
        answerTheQuestion();

    select("alpha");
    removeLastEvent();
    if (asleepBefore)
        QVERIFY(sleep(true));
    if (way == "refused")
        HidSimControl::failWrites(1);
    const int offlineNotices = m_fixture.pages()->count("MouseOffLineo");

    // What comes next runs as soon as the click has returned (the click
    // itself waits for nothing).
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        if (way.startsWith("second save")) {
            appendLeftClick();
            clickSave();
        }
        if (way.endsWith("back arrow")) {
            m_page->on_UpArrow_clicked();
        } else if (way.endsWith("close")) {
            // Then the program closes the link, as its end does.
            m_page->on_CloseButton_clicked();
            UsbServer_Exit();
        } else if (way == "sigterm") {
            QObject listening;
            bool requested = false;
            connect(TerminationSignals::install(), &TerminationSignals::requested, &listening, [&] {
                requested = true;
                m_page->on_CloseButton_clicked();
                UsbServer_Exit();
            });
            ::raise(SIGTERM);
            QVERIFY(QTest::qWaitFor([&] { return requested; }, 15000));
        } else if (way == "asleep during, woken") {
            holdLong();
            QVERIFY(sleep(true));
            QVERIFY(holdOver());
        } else if (way == "profile switch") {
            holdLong();
            QVERIFY(switchAtTheMouse(2));
            QVERIFY(holdOver());
            QVERIFY(switchAtTheMouse(0));
        } else if (way == "older copy") {
            holdLong();
            QVERIFY(DeviceLinkFixture::postButtonImage("m8"));
            QVERIFY(holdOver());
        } else if (way == "rename, save") {
            editor()->RenameMacro();
            appendLeftClick();
            clickSave();
        } else if (way == "delete, save") {
            QTest::mouseClick(editor()->findChild<QToolButton*>("DeleteHong"), Qt::LeftButton);
            clickSave();
        } else if (way == "another macro") {
            select("beta");
            appendLeftClick();
            clickSave();
            select("alpha");
            select("beta");
        } else if (notPlayed) {
            // Its delivery finds no button of this profile playing it: the
            // save waits, for any profile that plays it.
            QVERIFY(holdOver());
            QVERIFY(runQueuedCalls());
            QCOMPARE(recorded(), QStringList{"alpha@m8/-1"});
            QCOMPARE(fileBytes(macroPath("alpha")), QByteArray(kAlphaSaved));
            answerTheQuestion();
            if (way.contains("renamed"))
                editor()->RenameMacro();
            else if (way.contains("deleted"))
                QTest::mouseClick(editor()->findChild<QToolButton*>("DeleteHong"), Qt::LeftButton);
            if (way.endsWith("in the program"))
                QVERIFY(chooseInTheProgram(0));
            else if (way.endsWith("on the mouse") || way.endsWith("switched"))
                QVERIFY(switchAtTheMouse(0));
            else if (way.endsWith("started again"))
                QVERIFY(startAgainOn(0));
            else if (way.endsWith("bound"))
                bindOnTheRightButton("alpha");
        } else if (way.endsWith("woken inside the notice")) {
            // The save's own delivery meets the mouse away.
            QVERIFY(holdOver());
            QVERIFY(runQueuedCalls());
            // The top window's notice opens once the click that raised it has
            // returned; the person wakes the mouse there, and it is read.
            QObject notice;
            bool woken = false;
            connect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, &notice, [&] {
                if (woken)
                    return;
                woken = true;
                const int forms = m_fixture.pages()->count("Form");
                QVERIFY(sleep(false));
                QVERIFY(QTest::qWaitFor([&] { return m_fixture.pages()->count("Form") > forms; }, 15000));
                QVERIFY(runQueuedCalls());
            }, Qt::QueuedConnection);
            answerTheQuestion();
            if (way.contains("renamed"))
                editor()->RenameMacro();
            else
                QTest::mouseClick(editor()->findChild<QToolButton*>("DeleteHong"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(woken, 30000);
        } else if (way == "asleep before, moved away and back") {
            QVERIFY(holdOver());
            QVERIFY(runQueuedCalls());
            const QString away = macroPath("alpha") + ".away";
            QVERIFY(QFile::rename(macroPath("alpha"), away));
            const int forms = m_fixture.pages()->count("Form");
            QVERIFY(sleep(false));
            QVERIFY(QTest::qWaitFor([&] { return m_fixture.pages()->count("Form") > forms; }, 15000));
            QVERIFY(runQueuedCalls());
            QCOMPARE(recorded(), QStringList{"alpha@m8/0"});
            QCOMPARE(fileBytes(macroPath("alpha")), QByteArray("<missing>"));
            QCOMPARE(mouseRecord("m8", kAlphaButton).toHex(' '), old.toHex(' '));
            QVERIFY(QFile::rename(away, macroPath("alpha")));
            QVERIFY(switchAtTheMouse(2));
            QVERIFY(switchAtTheMouse(0));
        } else if (way == "renamed, gone mid-write") {
            holdLong();
            HidSimControl::loseMouseAtWrite(1);
            editor()->RenameMacro();
            QVERIFY(QFile::exists(macroPath("alpha")));
            QCOMPARE(recorded(), QStringList{"alpha@m8/0"});
            const int forms = m_fixture.pages()->count("Form");
            QVERIFY(sleep(false));
            QVERIFY(QTest::qWaitFor([&] { return m_fixture.pages()->count("Form") > forms; }, 15000));
            QVERIFY(holdOver());
        } else if (way == "another mouse") {
            // Left for r11, whose mouse plays its own alpha.
            m_page->on_UpArrow_clicked();
            DeviceLinkFixture::resetDeviceLinkState();
            QVERIFY(m_fixture.openDevice("r11"));
            QVERIFY(buttonPageShows("alpha"));
        }
        ran = true;
    });
    clickSave();
    QTRY_VERIFY_WITH_TIMEOUT(ran, 60000);
    if (QTest::currentTestFailed())
        return;
    if (way.endsWith("woken")) {
        // Told the mouse is away; read again once it answers.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.pages()->count("MouseOffLineo") > offlineNotices, 15000);
        const int forms = m_fixture.pages()->count("Form");
        QVERIFY(sleep(false));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.pages()->count("Form") > forms, 15000);
    }
    const bool deleted = way == "delete, save";
    const bool tellsNothing
        = !(asleepBefore || way == "asleep during, woken" || way == "refused" || way.endsWith("mid-write"));
    // What the last step set going (a notice asked for) has run.
    QVERIFY(runQueuedCalls());
    if (way != "refused")
        QVERIFY2(!driver.seen().contains("KeyNumberLimit"), qPrintable(driver.seen().join(',')));
    if (way != "another mouse" && way != "asleep before") {
        // Whatever was to go has gone: the record settles.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), record, 15000);
        const int button = macro == "beta" ? kBetaButton : kAlphaButton;
        QTRY_COMPARE_WITH_TIMEOUT(mouseRecord("m8", button).toHex(' '), onMouse.toHex(' '), 15000);
        // Given to a button of Profile 2, Profile 1 keeps the copy it plays.
        QCOMPARE(profileRecord(0, button).toHex(' '), (way.endsWith("bound") ? old : onMouse).toHex(' '));
        // The button's own function follows the cleared record in a write of its own.
        if (deleted)
            QTRY_COMPARE_WITH_TIMEOUT(HidSimControl::configImage("m8").mid(mappingOffset(kAlphaButton), 3).toHex(' '),
                                      QByteArray("01 02 00"), 15000);
    } else {
        // Nothing reached m8 while it was away (nor m11): the save waits.
        QTest::qWait(Timing::scaled(MacroDelivery::kHoldMs) * 2);
        QCOMPARE(recorded(), record);
        QCOMPARE(mouseRecord("m8", kAlphaButton).toHex(' '), onMouse.toHex(' '));
        QCOMPARE(mouseRecord("m11", kAlphaButton).toHex(' '),
                 macroRecordBytes("alpha", 1, ev(0, 1, 0x06, 0)).toHex(' '));
    }
    QCOMPARE(fileBytes(macroPath(macro)), file);
    if (macro == "gamma")
        QVERIFY(!QFile::exists(macroPath("alpha")));
    if (way.contains("renamed") && macro == "alpha")
        QVERIFY(!QFile::exists(macroPath("gamma")));
    if (way == "older copy" || way.contains("second save")) {
        QCOMPARE(macroList()->currentItem()->text(), QString("alpha"));
        QCOMPARE(shownRows().join(','), QString(way == "older copy" ? "A,10ms,A" : "A,10ms,A,10ms,Left button,10ms,Left button"));
        QVERIFY(!saveButton()->isEnabled());
    }
    if (way == "another macro") {
        QCOMPARE(macroList()->currentItem()->text(), QString("beta"));
        QCOMPARE(shownRows(), (QStringList{"B", "10ms", "B", "10ms", "Left button", "10ms", "Left button"}));
    }
    if (way == "refused") {
        // Said once; the rows stay on show, unsaved.
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownRows(), (QStringList{"A", "10ms", "A"}));
        QVERIFY(saveButton()->isEnabled());
    }
    if (tellsNothing)
        QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), offlineNotices);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
}

QTEST_MAIN(tst_MacroDelivery)
#include "tst_macrodelivery.moc"
