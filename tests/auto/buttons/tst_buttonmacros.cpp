// Macros on the mouse: the button page's macro list, binding a saved macro to
// a button (the mapping and the 592-byte record in the virtual mouse), the
// macro editor answering a saved, renamed or deleted macro on every button that
// holds it, and macros found on the mouse becoming local macro files.

#include "DeviceLinkFixture.h"
#include "ImageBytes.h"
#include "ModalDialogDriver.h"
#include "QueuedCalls.h"
#include "UnwritableFolder.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/HeldChanges.h"
#include "core/PostMsg.h"
#include "core/SettingsStore.h"
#include "core/Timing.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/DeviceCache.h"
#include "device/ReportHandler.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"
#include "ui/buttons/Buttoninterface.h"
#include "ui/buttons/ConfigurationActions.h"
#include "ui/buttons/Ui_Buttoninterface.h"
#include "ui/macro/Macro.h"
#include "ui/macro/MacroDelivery.h"
#include "ui/macro/MacroFolder.h"
#include "ui/macro/PendingMacroSaves.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QButtonGroup>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

using hidsim::HidSimControl;

namespace {

// m11's model keeps a multimedia key (Next track, id B5) as the sixth button's
// stored function; m8's model has the plain defaults.
const char kScenario[] = R"({ "vendorId": "3A7C", "mice": [
  {"id":"m8","cid":51,"mid":8,"usbPid":"0A01","receiverKind":1,"cable":false,"pairedTo":"r8"},
  {"id":"m11","cid":51,"mid":11,"usbPid":"0A01","receiverKind":4,"cable":false,"pairedTo":"r11"}],
 "receivers": [
  {"id":"r8","kind":1,"address":"1C0801","plugged":true},
  {"id":"r11","kind":4,"address":"4C1104","plugged":true}] })";

// Selectors top to bottom and the device button each stands for.
const char* const kSelectors[6] = {"FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic"};
const int kDeviceOf[6] = {0, 1, 2, 4, 3, 5};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray ev(int up, int kind, int code, quint32 delay) { return macroEventBytes(up, kind, code, delay); }
QByteArray record(const QByteArray& name, int count, const QByteArray& events)
{
    return macroRecordBytes(name, count, events);
}

// The macro "m" most save tests edit: three key events, and the record of
// the two that removing its last event leaves.
const char kThreeKeys[] = "1\n0x04 1 0\n10ms\n0x04 1 1\n10ms\n0x05 1 0\n";
// What the save tests that also set the repeat count to 4 leave in m's file.
const char kSavedWithCountFour[] = "4\n0x04 1 0\n10ms\n0x04 1 1\n";
QByteArray threeKeysRecord() { return record("m", 3, ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 10) + ev(0, 1, 0x05, 0)); }
QByteArray twoKeysRecord() { return record("m", 2, ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 0)); }

// A file of n presses of A, 5 ms apart, and the record it makes.
QByteArray pressesFile(int n)
{
    QByteArray text("1\n");
    for (int i = 0; i < n; ++i)
        text += QByteArray(i ? "5ms\n" : "") + "0x04 1 0\n";
    return text;
}
QByteArray pressesEvents(int n)
{
    QByteArray events;
    for (int i = 0; i < n; ++i)
        events += ev(0, 1, 0x04, i + 1 < n ? 5 : 0);
    return events;
}

QList<int> mapping(int type, int code, int param) { return {type, code, param}; }

// The name question (a new macro, a rename) answered with `name`.
void answerName(ModalDialogDriver& driver, const QString& name)
{
    driver.expect("QuestionDialog", [name](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>(), name);
        ModalDialogDriver::click(d, "NewHong");
    });
}

} // namespace

class tst_ButtonMacros : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void macroList_data();
    void macroList();
    void bindingWritesMappingAndRecord_data();
    void bindingWritesMappingAndRecord();
    void bindingNeedsASelectorAndTheMouse();
    void reopeningShowsTheMacroAndKeepsItsFile();
    void switchingTheMouseOffAndOnKeepsTheBinding();
    void anotherFunctionReleasesTheMacro_data();
    void anotherFunctionReleasesTheMacro();
    void saveReachesEveryButton();
    void repeatChangeKeepsTheMouseRecord();
    void renameReachesEveryButton();
    void aSaveHeldBackIsSentBeforeItIsOvertaken_data();
    void aSaveHeldBackIsSentBeforeItIsOvertaken();
    void aSaveOnTheWayOutIsNotHeld_data();
    void aSaveOnTheWayOutIsNotHeld();
    void aSaveKeptAtTheEndReachesTheMouseAtTheNextStart_data();
    void aSaveKeptAtTheEndReachesTheMouseAtTheNextStart();
    void aSaveOvertakenByTheMousesProfileWaitsForThatProfile_data();
    void aSaveOvertakenByTheMousesProfileWaitsForThatProfile();
    void aWaitingSaveFollowsItsMacro_data();
    void aWaitingSaveFollowsItsMacro();
    void aSaveOfAnUnknownProfileWaitsForAProfileThatPlaysIt();
    void aRefusedWaitingSaveIsToldOnce_data();
    void aRefusedWaitingSaveIsToldOnce();
    void aWaitingSaveHoldsBackEveryMousesCopy();
    void aReadDuringTheHoldIsAnsweredByItsEnd();
    void theButtonPageDuringTheHold_data();
    void theButtonPageDuringTheHold();
    void aRenameTheMouseDidNotTakeKeepsTheOldName_data();
    void aRenameTheMouseDidNotTakeKeepsTheOldName();
    void deleteReachesEveryButton_data();
    void deleteReachesEveryButton();
    void macroFromTheMouseBecomesALocalMacro();
    void deviceNamesAreCheckedLikeTypedOnes_data();
    void deviceNamesAreCheckedLikeTypedOnes();
    void languageChangeOnlyRelabels();

private:
    bool link(const QString& listed);
    // The whole device link this time: device thread, reports, connect clean-up.
    bool openWholeLink();
    // The program ends (its link closed, its pages gone) and starts again:
    // new pages, the settings read from disk, the mouse opened and read.
    // `meanwhile` runs while no program runs.
    bool startAgain(const std::function<bool()>& meanwhile);
    // The mouse's own profile button; true once the pages show that profile.
    bool switchAtTheMouse(int profile);
    // The configuration of one of the mouse's profiles (FlashDataMap bytes).
    QByteArray profileImage(int profile) const;
    // Puts `patch` (offset, value, ...) on the mouse through the library.
    bool putOnMouse(const QList<int>& patch);
    void deliverMouseImage();
    QByteArray mouseImage() const { return HidSimControl::configImage(m_mouse); }
    QList<int> mouseMapping(int i) const
    {
        const QByteArray image = mouseImage();
        return {uchar(image[74 + 3 * i]), uchar(image[75 + 3 * i]), uchar(image[76 + 3 * i])};
    }
    QByteArray mouseRecord(int i) const { return mouseImage().mid(956 + 592 * i, 592); }
    QString label(int position) const { return m_buttons->form()->button(kSelectors[position])->text(); }
    QToolButton* macroButton(const QString& name) const;
    // A person's binding: the selector, then the macro in the list.
    void bind(int position, const QString& name);
    QListWidget* editorList() const { return m_editor->findChild<QListWidget*>("listWidgetHong"); }
    QListWidget* editorEvents() const { return m_editor->findChild<QListWidget*>("listWidgetKey"); }
    QStringList editorRows() const
    {
        QStringList rows;
        for (int i = 0; i < editorEvents()->count(); ++i)
            rows << editorEvents()->item(i)->text();
        return rows;
    }
    // Takes the mouse away ("off") or makes its next write fail ("refuses").
    bool breakTheMouse(const QString& how);
    // The macro "m" of `file` bound to the second button, the mouse holding `onMouse`.
    void bindToTheSecondButton(const QByteArray& file, const QByteArray& onMouse);
    void selectInEditor(const QString& name);
    // m (three keys) on the second button of the first profile, saved with
    // its last event taken out and a repeat count of 4 while the mouse
    // switches to its third profile: the save waits for the first.
    void saveWaitingForTheFirstProfile(QByteArray* profileBefore);
    static bool mouseAnswersNow()
    {
        return UsbFinderC_GetDeviceOnLine(g_DevicePath.load()) && WorkingImage::isCurrent();
    }
    QString macroPath(const QString& name) const { return m_folder + "/" + name + ".ini"; }
    // A save of the macro waits for m8 (in Macro.ini, whatever its profile).
    static bool aSaveWaits(const QString& name)
    {
        const QString device = PendingMacroSaves::deviceKey(51, 8) + "_P";
        const QString tail = "_" + QString::fromLatin1(name.toUtf8().toPercentEncoding());
        for (const QString& key : SettingsStore::instance()->keys("PendingMacroSaves")) {
            if (key.startsWith(device) && key.endsWith(tail) && key.size() == device.size() + 1 + tail.size())
                return true;
        }
        return false;
    }
    static QString prefix() { return LanguageTables::text(LanguageSection::Buttoninterface, 0, 48); }
    // The hold between a save and its delivery.
    static QTimer* holdTimer() { return MacroDelivery::instance()->findChild<QTimer*>("macroSaveHold"); }
    // The hold is over and what it set going has run.
    static bool deliveryOver()
    {
        if (!QTest::qWaitFor([] { return !holdTimer()->isActive(); }, 15000))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }

    DeviceLinkFixture m_fixture;
    double m_timeScale = 1.0;
    std::unique_ptr<Buttoninterface> m_buttons;
    std::unique_ptr<Macro> m_editor;
    QString m_mouse;
    QString m_folder;
};

void tst_ButtonMacros::init()
{
    QVERIFY(m_fixture.setUpShipped(QByteArray(kScenario)));
    g_UiReady = true;
    g_LanguageIndex = 0;
    m_folder = MacroFolder::defaultPath();
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
    // Saves an earlier test left waiting for a mouse are not this test's.
    QFile::remove(AppPaths::macroIniPath());
    SettingsStore::resetForTests();
    MacroDelivery::instance()->resetForTests();
    m_timeScale = Timing::scale();
}

void tst_ButtonMacros::cleanup()
{
    Macro::setFileChooser(nullptr);
    MacroDelivery::instance()->resetForTests();
    HeldChanges::resetForTests();
    Timing::setScale(m_timeScale);
    m_editor.reset();
    m_buttons.reset();
    m_fixture.tearDown();
    LanguageTables::clear();
    g_SelectedFlashDataFile.clear();
}

bool tst_ButtonMacros::link(const QString& listed)
{
    // The pages exist before any device is opened, as in the program.
    m_buttons.reset(new Buttoninterface);
    m_buttons->SlotAllLanguage(0);
    m_buttons->show();
    m_editor.reset(new Macro);
    m_mouse = "m" + listed.mid(1);
    if (!m_fixture.linkWithoutReports(listed, m_mouse))
        return false;
    return putOnMouse({});
}

bool tst_ButtonMacros::openWholeLink()
{
    m_buttons.reset(new Buttoninterface);
    m_buttons->SlotAllLanguage(0);
    m_buttons->show();
    m_editor.reset(new Macro);
    m_mouse = "m8";
    return m_fixture.openDevice("r8") && QTest::qWaitFor([] { return g_ButtonPageApplied.load(); }, 10000);
}

bool tst_ButtonMacros::startAgain(const std::function<bool()>& meanwhile)
{
    // The button page takes its device thread along (deleted later).
    m_editor.reset();
    m_buttons.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StopUsbChanged();
    UsbServer_Exit();
    if (!QTest::qWaitFor([] { return HidSimControl::callbacksIdle(); }, 5000)) {
        qWarning("the library's callbacks did not end");
        return false;
    }
    DeviceLinkFixture::resetDeviceLinkState();
    HeldChanges::resetForTests();
    if (!meanwhile()) {
        qWarning("the mouse could not be prepared");
        return false;
    }
    UsbServer_Exit();
    DeviceLinkFixture::resetDeviceLinkState();
    // Started once the mouse answers (an offline start shows the cache).
    if (!QTest::qWaitFor([this] { return m_fixture.listEntry("r8").online; }, 15000)) {
        qWarning("the mouse does not answer");
        return false;
    }
    DeviceLinkFixture::resetDeviceLinkState();
    SettingsStore::resetForTests();
    g_UiReady = true;
    if (!openWholeLink()) {
        qWarning("the mouse was not read");
        return false;
    }
    return true;
}

bool tst_ButtonMacros::switchAtTheMouse(int profile)
{
    // The pages have shown a configuration once the read's last page signal came.
    const int forms = m_fixture.pages()->count("Form");
    return HidSimControl::switchProfile(m_mouse, profile) && QTest::qWaitFor([this, forms, profile] {
        const PendingMacroSaves::Target now = PendingMacroSaves::Target::current();
        return m_fixture.pages()->count("Form") > forms && now.imageRead && now.profile == profile;
    }, 15000);
}

QByteArray tst_ButtonMacros::profileImage(int profile) const
{
    FlashDataMap image;
    const QByteArray flash = HidSimControl::flash(m_mouse, profile);
    if (flash.size() != 6912 || !ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash.constData()), &image))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(&image), sizeof image);
}

bool tst_ButtonMacros::putOnMouse(const QList<int>& patch)
{
    if (!DeviceLinkFixture::sendPatchedImage(m_mouse, patch))
        return false;
    DeviceLinkFixture::clearCalls();
    return true;
}

void tst_ButtonMacros::deliverMouseImage()
{
    QVERIFY(DeviceLinkFixture::postButtonImage(m_mouse));
}

QToolButton* tst_ButtonMacros::macroButton(const QString& name) const
{
    for (QToolButton* b : m_buttons->macroListButtons()) {
        if (b->isEnabled() && b->text() == name)
            return b;
    }
    return nullptr;
}

void tst_ButtonMacros::bind(int position, const QString& name)
{
    Ui_Buttoninterface* ui = m_buttons->form();
    QTest::mouseClick(ui->button(kSelectors[position]), Qt::LeftButton);
    QVERIFY(ui->button(kSelectors[position])->isChecked());
    // The selector opens the list at its function; the macro category shows the macros.
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_2);
    QTest::mouseClick(ui->button("DPI_10"), Qt::LeftButton);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->page_5);
    QToolButton* b = macroButton(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

void tst_ButtonMacros::selectInEditor(const QString& name)
{
    const QList<QListWidgetItem*> found = editorList()->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    editorList()->setCurrentItem(found.first());
    m_editor->on_listWidgetHong_clicked(editorList()->currentIndex());
}

// ---- The list ----

void tst_ButtonMacros::macroList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("fillers");

    QTest::newRow("empty folder: no button, no filler") << QStringList{} << QStringList{} << 0;
    QTest::newRow("three macros and four fillers")
        << QStringList{"b.ini", "A.ini", "c.ini"} << QStringList{"A", "b", "c"} << 4;
    QTest::newRow("eight macros, no filler")
        << QStringList{"1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini", "7.ini", "8.ini"}
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << 0;
    QTest::newRow("only the editor's macros: no other files")
        << QStringList{"Macro.xml", "notes.txt", "m.ini", "a.ini.ini"} << QStringList{"a.ini", "m"} << 5;
}

void tst_ButtonMacros::macroList()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, shown);
    QFETCH(int, fillers);
    QVERIFY(link("r8"));
    for (const QString& f : files)
        writeFile(m_folder + "/" + f, "1\n");
    // The home page asks for the list each time it shows the button page.
    PostMsg::GetInstance()->PostAddMacroButton();

    QStringList texts;
    int hiddenFillers = 0;
    for (QToolButton* b : m_buttons->macroListButtons()) {
        if (b->isEnabled()) {
            texts << b->text();
            QVERIFY(b->isCheckable());
            QVERIFY(m_buttons->macroGroup()->buttons().contains(b));
        } else {
            QVERIFY(b->text().isEmpty() && b->isHidden());
            QVERIFY(!m_buttons->macroGroup()->buttons().contains(b));
            ++hiddenFillers;
        }
    }
    QCOMPARE(texts, shown);
    QCOMPARE(hiddenFillers, fillers);
    // A long list scrolls: every macro lies inside the scrolled contents.
    QWidget* contents = m_buttons->form()->scrollArea_7->widget();
    for (QToolButton* b : m_buttons->macroListButtons()) {
        if (b->isEnabled())
            QVERIFY(contents->rect().contains(b->geometry()));
    }
    QVERIFY(m_buttons->macroGroup()->exclusive());
    // The editor, reading the same folder, lists the same macros in the same order.
    m_editor->LoadMacroList();
    QStringList editor;
    for (int i = 0; i < editorList()->count(); ++i)
        editor << editorList()->item(i)->text();
    QCOMPARE(editor, shown);
}

// ---- Binding ----

void tst_ButtonMacros::bindingWritesMappingAndRecord_data()
{
    QTest::addColumn<int>("position");     // selector, top to bottom
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("mapping");  // empty: refused
    QTest::addColumn<QByteArray>("record");

    // The first selector holds the mouse's only left click, which the page
    // never lets go; the others take macros.
    QTest::newRow("empty macro") << 2 << "empty" << QByteArray("1\n") << mapping(6, 2, 1)
                                 << record("empty", 0, {});
    QTest::newRow("a file without a first line repeats once")
        << 1 << "new" << QByteArray() << mapping(6, 1, 1) << record("new", 0, {});
    QTest::newRow("one key") << 5 << "one" << QByteArray("1\n0x04 1 0\n") << mapping(6, 5, 1)
                             << record("one", 1, ev(0, 1, 0x04, 0));
    QTest::newRow("key, delay, key on StartPause (device button 4)")
        << 3 << "kdk" << QByteArray("3\n0x04 1 0\n25ms\n0x04 1 1\n") << mapping(6, 4, 3)
        << record("kdk", 2, ev(0, 1, 0x04, 25) + ev(1, 1, 0x04, 0));
    QTest::newRow("mouse button until released, on TopMusic (device button 3)")
        << 4 << "click" << QByteArray("253\n0x02 0 0\n12ms\n0x01 4 0\n40ms\n0x01 4 1\n8ms\n0x02 0 1\n")
        << mapping(6, 3, 253)
        << record("click", 4, ev(0, 0, 0x02, 12) + ev(0, 4, 0x01, 40) + ev(1, 4, 0x01, 8)
                                  + ev(1, 0, 0x02, 0));
    QTest::newRow("30-byte name") << 1 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" << QByteArray("250\n0x05 1 0\n")
                                  << mapping(6, 1, 250)
                                  << record("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 1, ev(0, 1, 0x05, 0));
    QTest::newRow("40-byte name is cut to the name field")
        << 2 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd" << QByteArray("1\n") << mapping(6, 2, 1)
        << record("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0, {});
    QTest::newRow("multi-byte name cut between characters")
        << 5 << QString::fromUtf8("宏宏宏宏宏宏宏宏宏宏宏") << QByteArray("1\n") << mapping(6, 5, 1)
        << record(QString::fromUtf8("宏宏宏宏宏宏宏宏宏宏").toUtf8(), 0, {});
    QTest::newRow("70 events") << 1 << "seventy" << pressesFile(70) << mapping(6, 1, 1)
                               << record("seventy", 70, pressesEvents(70));
    QTest::newRow("71 events are refused") << 1 << "seventyone" << pressesFile(71) << QList<int>() << QByteArray();
}

void tst_ButtonMacros::bindingWritesMappingAndRecord()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, mapping);
    QFETCH(QByteArray, record);
    writeFile(macroPath(name), file);
    QVERIFY(link("r8"));
    deliverMouseImage();
    const int device = kDeviceOf[position];
    const QByteArray before = mouseImage();
    const QString oldLabel = label(position);

    ModalDialogDriver driver;
    if (mapping.isEmpty())
        driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    else
        driver.forbidDialogs(true);
    bind(position, name);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

    Ui_Buttoninterface* ui = m_buttons->form();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->page_9);
    if (mapping.isEmpty()) {
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(mouseImage(), before);
        QCOMPARE(label(position), oldLabel);
        QCOMPARE(m_buttons->recordedType(device), int(uchar(before[74 + 3 * device])));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(device), mapping, 15000);
    QCOMPARE(mouseRecord(device).toHex(' '), record.toHex(' '));
    QCOMPARE(label(position), prefix() + name);
    QCOMPARE(m_buttons->recordedType(device), 6);
    QCOMPARE(m_buttons->recordedCode(device), device);
    QCOMPARE(m_buttons->recordedParam(device), mapping.at(2));
    // Nothing else of the mouse changed.
    QByteArray expected = before;
    expected.replace(74 + 3 * device, 3, bytes({mapping[0], mapping[1], mapping[2]}));
    expected.replace(956 + 592 * device, 592, record);
    QCOMPARE(mouseImage(), expected);
}

void tst_ButtonMacros::bindingNeedsASelectorAndTheMouse()
{
    writeFile(macroPath("m"), "1\n0x04 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    Ui_Buttoninterface* ui = m_buttons->form();
    const QByteArray before = mouseImage();

    // No selector: nothing is sent, the list closes.
    ui->stackedWidget->setCurrentWidget(ui->page_2);
    ui->stackedWidget_2->setCurrentWidget(ui->page_5);
    QTest::mouseClick(macroButton("m"), Qt::LeftButton);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->page_9);
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);

    // A macro whose file went away since the list was built: nothing.
    writeFile(macroPath("gone"), "1\n");
    m_buttons->SlotAddMacroButton();
    QFile::remove(macroPath("gone"));
    bind(1, "gone");
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
    QCOMPARE(label(1), QString("Right button"));

    // A mouse that refuses the image (its macro memory is full): the
    // macro-limit notice, and nothing of the binding stays.
    HidSimControl::failWrites(1);
    ModalDialogDriver driver;
    driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    bind(1, "m");
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(label(1), QString("Right button"));
    QCOMPARE(m_buttons->recordedType(1), 1);
    QCOMPARE(imageBytes(currentFlashData()), before);
    QCOMPARE(mouseImage(), before);

    // Offline: the offline notice, the label and the record stay.
    QVERIFY(HidSimControl::setPowered(m_mouse, false));
    QVERIFY(QTest::qWaitFor([] { return !UsbFinderC_GetDeviceOnLine(g_DevicePath.load()); }, 15000));
    const int notices = m_fixture.pages()->count("MouseOffLineo");
    bind(1, "m");
    QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), notices + 1);
    QCOMPARE(label(1), QString("Right button"));
    QCOMPARE(m_buttons->recordedType(1), 1);
    QCOMPARE(imageBytes(currentFlashData()), before);
}

void tst_ButtonMacros::reopeningShowsTheMacroAndKeepsItsFile()
{
    const QByteArray file("3\n0x02 0 0\n12ms\n0x04 1 0\n25ms\n0x04 1 1\n8ms\n0x02 0 1\n");
    writeFile(macroPath("shifted"), file);
    QVERIFY(link("r8"));
    deliverMouseImage();
    bind(4, "shifted");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(3), mapping(6, 3, 3), 15000);

    // A new page, as after a restart, shows what the mouse holds.
    m_buttons.reset(new Buttoninterface);
    m_buttons->SlotAllLanguage(0);
    deliverMouseImage();
    QCOMPARE(label(4), prefix() + "shifted");
    QCOMPARE(m_buttons->recordedType(3), 6);
    QCOMPARE(fileBytes(macroPath("shifted")), file);
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{"shifted.ini"});
}

void tst_ButtonMacros::anotherFunctionReleasesTheMacro_data()
{
    QTest::addColumn<QString>("function");  // a function of the list, or keys for the key dialog
    QTest::addColumn<QString>("shown");

    QTest::newRow("a function of the list") << "MidKey" << "Middle button";
    QTest::newRow("a key combination") << "keys:Ctrl+A" << "Ctrl+A";
}

// A button that no longer holds a macro leaves no macro of the list marked,
// neither at once nor when its selector opens the list again.
void tst_ButtonMacros::anotherFunctionReleasesTheMacro()
{
    QFETCH(QString, function);
    QFETCH(QString, shown);
    writeFile(macroPath("held"), "1\n0x04 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    bind(4, "held");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(3), mapping(6, 3, 1), 15000);
    QCOMPARE(m_buttons->macroGroup()->checkedButton(), macroButton("held"));

    Ui_Buttoninterface* ui = m_buttons->form();
    QTest::mouseClick(ui->button(kSelectors[4]), Qt::LeftButton);
    if (function.startsWith("keys:")) {
        m_buttons->AssignKeyFunction(3, function.mid(5));
    } else {
        QVERIFY(ui->button(function)->isVisible());
        QTest::mouseClick(ui->button(function), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(label(4), shown, 15000);
    QCOMPARE(m_buttons->macroGroup()->checkedButton(), nullptr);
    QTest::mouseClick(ui->button(kSelectors[4]), Qt::LeftButton);
    QTest::mouseClick(ui->button("DPI_10"), Qt::LeftButton);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->page_5);
    QCOMPARE(m_buttons->macroGroup()->checkedButton(), nullptr);
}

void tst_ButtonMacros::switchingTheMouseOffAndOnKeepsTheBinding()
{
    writeFile(macroPath("kept"), "2\n0x04 1 0\n25ms\n0x04 1 1\n");
    QVERIFY(openWholeLink());
    bind(5, "kept");
    const QByteArray expected = record("kept", 2, ev(0, 1, 0x04, 25) + ev(1, 1, 0x04, 0));
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(5).toHex(' '), expected.toHex(' '), 15000);

    QVERIFY(HidSimControl::setPowered("m8", false));
    QTRY_VERIFY_WITH_TIMEOUT(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()), 10000);
    const int images = m_fixture.pages()->count("UpDataLightSensor");
    QVERIFY(HidSimControl::setPowered("m8", true));
    // The connect clean-up has run once the mouse's image reached the pages again.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.pages()->count("UpDataLightSensor") > images && !g_ConnectCleanupPending,
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(g_ButtonPageApplied, 10000);
    QCOMPARE(mouseMapping(5), mapping(6, 5, 2));
    QCOMPARE(mouseRecord(5).toHex(' '), expected.toHex(' '));
    QCOMPARE(imageBytes(currentFlashData()).mid(956 + 592 * 5, 592), expected);
    QCOMPARE(label(5), prefix() + "kept");
    QCOMPARE(fileBytes(macroPath("kept")), QByteArray("2\n0x04 1 0\n25ms\n0x04 1 1\n"));
}

// ---- Save, rename, delete ----

void tst_ButtonMacros::saveReachesEveryButton()
{
    writeFile(macroPath("m"), kThreeKeys);
    writeFile(macroPath("other"), "1\n0x05 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(1, "m");
    bind(4, "m");
    bind(2, "other");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(2), mapping(6, 2, 1), 15000);

    // Events and repeat count changed; another macro is selected before the
    // save is sent: what goes is the file's.
    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(4);
    m_editor->on_Save_clicked();
    QVERIFY(holdTimer()->isActive());
    selectInEditor("other");
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("4\n0x04 1 0\n10ms\n0x04 1 1\n"));
    QCOMPARE(editorList()->currentItem()->text(), QString("other"));

    const QByteArray expected = twoKeysRecord();
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), expected.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(3).toHex(' '), expected.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(1), mapping(6, 1, 4), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(3), mapping(6, 3, 4), 15000);
    // The other macro's button is left alone.
    QCOMPARE(mouseMapping(2), mapping(6, 2, 1));
    QCOMPARE(mouseRecord(2), record("other", 1, ev(0, 1, 0x05, 0)));
    QCOMPARE(label(1), prefix() + "m");
    QCOMPARE(label(4), prefix() + "m");
}

void tst_ButtonMacros::repeatChangeKeepsTheMouseRecord()
{
    writeFile(macroPath("m"), "1\n0x04 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(3, "m");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(4), mapping(6, 4, 1), 15000);
    const QByteArray held = mouseRecord(4);

    selectInEditor("m");
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(7);
    m_editor->on_Save_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(4), mapping(6, 4, 7), 15000);
    QCOMPARE(mouseRecord(4), held);

    // A button that no longer holds the macro on the mouse is not made one again.
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        g_FlashData.buttons[4] = ButtonMapping{1, 16, 0};
    }
    QVERIFY(putOnMouse({}));
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(9);
    m_editor->on_Save_clicked();
    QVERIFY(deliveryOver());
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
    QCOMPARE(mouseMapping(4), mapping(1, 16, 0));
}

void tst_ButtonMacros::renameReachesEveryButton()
{
    writeFile(macroPath("thirteenbytes"), "1\n0x04 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(1, "thirteenbytes");
    bind(4, "thirteenbytes");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(3), mapping(6, 3, 1), 15000);

    selectInEditor("thirteenbytes");
    ModalDialogDriver driver;
    driver.expect("QuestionDialog", [](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>(), "z");
        ModalDialogDriver::click(d, "NewHong");
    });
    m_editor->RenameMacro();
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

    const QByteArray expected = record("z", 1, ev(0, 1, 0x04, 0));
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), expected.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(3).toHex(' '), expected.toHex(' '), 15000);
    QCOMPARE(mouseMapping(1), mapping(6, 1, 1));
    QCOMPARE(mouseMapping(3), mapping(6, 3, 1));
    QCOMPARE(label(1), prefix() + "z");
    QCOMPARE(label(4), prefix() + "z");
    QCOMPARE(label(2), QString("Middle button"));
}

bool tst_ButtonMacros::breakTheMouse(const QString& how)
{
    if (how == "refuses") {
        HidSimControl::failWrites(1);
        return true;
    }
    return HidSimControl::setPowered(m_mouse, false)
        && QTest::qWaitFor([] { return !UsbFinderC_GetDeviceOnLine(g_DevicePath.load()); }, 15000);
}

void tst_ButtonMacros::bindToTheSecondButton(const QByteArray& file, const QByteArray& onMouse)
{
    writeFile(macroPath("m"), file);
    QVERIFY(link("r8"));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(1, "m");
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), onMouse.toHex(' '), 15000);
}

// A saved macro is held back for a while before it is sent. The program's
// end, leaving the device page (both close the link) or another profile
// chosen meanwhile have it sent first: the file keeps what was saved and the
// mouse, in the profile it was saved for, gets the events and the repeat
// count in one write; the hold ends then, not when its own time is up. With
// the mouse away at the end the file still keeps what was saved, the save
// waits for the mouse, and nothing is put to the person on the way out.
void tst_ButtonMacros::aSaveHeldBackIsSentBeforeItIsOvertaken_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("mouseAway");
    QTest::newRow("the program ends") << "end" << false;
    QTest::newRow("the program ends, the mouse away") << "end" << true;
    QTest::newRow("the device page is left") << "leave" << false;
    QTest::newRow("another profile is chosen") << "profile" << false;
}

void tst_ButtonMacros::aSaveHeldBackIsSentBeforeItIsOvertaken()
{
    QFETCH(QString, way);
    QFETCH(bool, mouseAway);
    const QByteArray oldRecord = threeKeysRecord();
    bindToTheSecondButton(kThreeKeys, oldRecord);
    QCOMPARE(HidSimControl::currentProfile(m_mouse), 0);
    const QByteArray otherProfile = HidSimControl::flash(m_mouse, 1);

    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(4);
    if (mouseAway)
        QVERIFY(breakTheMouse("off"));
    const int offline = m_fixture.pages()->count("MouseOffLineo");
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    DeviceLinkFixture::clearCalls();
    m_editor->on_Save_clicked();
    // Made long, so that it is seen to end well before its own time.
    holdTimer()->start(10 * 60 * 1000);
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
    if (way == "end")
        HeldChanges::finishForEnd();
    else if (way == "leave")
        HeldChanges::finishAll();
    else
        ConfigurationActions::chooseProfile(m_buttons->form()->ProjectChoose, 1);
    if (way != "profile")
        UsbServer_Exit();
    QVERIFY(!holdTimer()->isActive());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("4\n0x04 1 0\n10ms\n0x04 1 1\n"));
    if (mouseAway) {
        // No offline notice either, not even one asked for once the delivery
        // has returned: it would stop the end until someone closed it.
        QVERIFY(runQueuedCalls());
        QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), offline);
        QCOMPARE(mouseRecord(1).toHex(' '), oldRecord.toHex(' '));
        QVERIFY(aSaveWaits("m"));
        return;
    }
    QVERIFY(!m_editor->findChild<QToolButton*>("Save")->isEnabled());
    auto savedProfile = [this] {
        FlashDataMap image;
        const QByteArray flash = HidSimControl::flash(m_mouse, 0);
        if (flash.size() != 6912 || !ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash.constData()), &image))
            return QByteArray();
        return QByteArray(reinterpret_cast<const char*>(&image), sizeof image);
    };
    const QByteArray expected = twoKeysRecord();
    QTRY_COMPARE_WITH_TIMEOUT(savedProfile().mid(956 + 592, 592).toHex(' '), expected.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(savedProfile().mid(74 + 3, 3).toHex(' '), QByteArray("06 01 04"), 15000);
    if (way == "profile") {
        QTRY_COMPARE_WITH_TIMEOUT(HidSimControl::currentProfile(m_mouse), 1, 15000);
        QCOMPARE(HidSimControl::flash(m_mouse, 1), otherProfile);
    }
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 1);
}

// A save clicked once the program's end has begun (during its waits) goes at
// once: the link closes after them, and the end does not sit out a hold. One
// the mouse has no room for is not put to the person then: no one is left to
// answer, and the end would wait for them.
void tst_ButtonMacros::aSaveOnTheWayOutIsNotHeld_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("taken") << false;
    QTest::newRow("refused by a full mouse") << true;
}

void tst_ButtonMacros::aSaveOnTheWayOutIsNotHeld()
{
    QFETCH(bool, refused);
    bindToTheSecondButton(kThreeKeys, threeKeysRecord());
    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    HeldChanges::finishForEnd();
    DeviceLinkFixture::clearCalls();
    if (refused)
        HidSimControl::failWrites(1);
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    m_editor->on_Save_clicked();
    QVERIFY(!holdTimer()->isActive());
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 1);
    QVERIFY(runQueuedCalls());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    // Refused, the save no longer waits; the file keeps it.
    if (refused)
        QVERIFY(!aSaveWaits("m"));
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1\n"));
    const FlashDataMap sent = currentFlashData();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&sent.macros[1]), 592).toHex(' '),
             (refused ? threeKeysRecord() : twoKeysRecord()).toHex(' '));
}

// A save the mouse did not take because the program ended first (the mouse
// away: the end came during the hold, or while the offline notice was up)
// keeps its file, and waits for that mouse: at the next start
// the mouse, once read, gets the saved macro, and its older copy never
// replaces the file. A button that no longer plays the macro by then is left
// alone; the save waits for a button that plays it, and giving the macro to
// one sends what was saved.
void tst_ButtonMacros::aSaveKeptAtTheEndReachesTheMouseAtTheNextStart_data()
{
    QTest::addColumn<QString>("endComes");
    QTest::addColumn<bool>("stillPlayed");
    QTest::newRow("during the wait") << "wait" << true;
    QTest::newRow("while the offline notice is up") << "notice" << true;
    QTest::newRow("the button plays another function by then") << "wait" << false;
}

void tst_ButtonMacros::aSaveKeptAtTheEndReachesTheMouseAtTheNextStart()
{
    QFETCH(QString, endComes);
    QFETCH(bool, stillPlayed);
    const QByteArray old(kThreeKeys);
    const QByteArray edited(kSavedWithCountFour);
    const QByteArray oldRecord = threeKeysRecord();
    const QByteArray newRecord = twoKeysRecord();
    writeFile(macroPath("m"), old);
    QVERIFY(openWholeLink());
    bind(1, "m");
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), oldRecord.toHex(' '), 15000);

    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(4);
    QVERIFY(breakTheMouse("off"));
    QObject listening;
    // The end asked for while the notice waits for the person.
    if (endComes == "notice")
        connect(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo, &listening, [] { HeldChanges::finishForEnd(); });
    m_editor->on_Save_clicked();
    if (endComes == "wait")
        HeldChanges::finishForEnd();
    QTRY_VERIFY_WITH_TIMEOUT(HeldChanges::programEnding(), 15000);
    QVERIFY(aSaveWaits("m"));
    QCOMPARE(fileBytes(macroPath("m")), edited);
    QCOMPARE(mouseRecord(1).toHex(' '), oldRecord.toHex(' '));

    QVERIFY(startAgain([&] {
        if (!HidSimControl::setPowered(m_mouse, true))
            return false;
        // Meanwhile the button got another function (elsewhere).
        return stillPlayed || (m_fixture.linkWithoutReports("r8", m_mouse) && putOnMouse({77, 1, 78, 2, 79, 0}));
    }));
    if (!stillPlayed) {
        // Once what the read set going has run, the save still waits.
        QVERIFY(QTest::qWaitFor([this] { return m_fixture.pages()->count("Form") > 0; }, 15000));
        bool ran = false;
        QMetaObject::invokeMethod(m_editor.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
        QVERIFY(aSaveWaits("m"));
        // No longer for this profile alone: for the first one read that plays it.
        QCOMPARE(PendingMacroSaves::waiting(PendingMacroSaves::deviceKey(51, 8), -1).size(), 1);
        QCOMPARE(mouseMapping(1), mapping(1, 2, 0));
        QCOMPARE(fileBytes(macroPath("m")), edited);
        bind(1, "m");
    }
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), newRecord.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(1), mapping(6, 1, 4), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!aSaveWaits("m"), 15000);
    QCOMPARE(fileBytes(macroPath("m")), edited);
    selectInEditor("m");
    QCOMPARE(editorRows(), (QStringList{"A", "10ms", "A"}));

    // Taken: the mouse's copy is the file's again, and a copy that differs
    // (changed elsewhere) now replaces the file, as for any macro.
    if (stillPlayed) {
        const QByteArray other = record("m", 1, ev(0, 1, 0x05, 0));
        QList<int> patch;
        for (int k = 0; k < other.size(); ++k)
            patch << 956 + 592 + k << uchar(other[k]);
        QVERIFY(putOnMouse(patch));
        deliverMouseImage();
        QCOMPARE(fileBytes(macroPath("m")), QByteArray("4\n0x05 1 0\n"));
    }
}

// A save overtaken by the mouse's own profile button belongs to the profile
// it was made on: nothing goes to the profile switched to (even where a
// button there plays a macro of that name), nothing is put to the person, the
// file keeps what was saved, and the mouse's first profile gets it once the
// mouse is back on it. The other profiles stay as they were.
void tst_ButtonMacros::aSaveOvertakenByTheMousesProfileWaitsForThatProfile_data()
{
    QTest::addColumn<bool>("playedThereToo");
    QTest::newRow("no button of the other profile plays it") << false;
    QTest::newRow("a button of the other profile plays it too") << true;
}

void tst_ButtonMacros::aSaveOvertakenByTheMousesProfileWaitsForThatProfile()
{
    QFETCH(bool, playedThereToo);
    const QByteArray edited(kSavedWithCountFour);
    const QByteArray newRecord = twoKeysRecord();
    writeFile(macroPath("m"), kThreeKeys);
    QVERIFY(openWholeLink());
    QCOMPARE(HidSimControl::currentProfile(m_mouse), 0);
    if (playedThereToo) {
        QVERIFY(switchAtTheMouse(2));
        bind(1, "m");
        QTRY_COMPARE_WITH_TIMEOUT(profileImage(2).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 01"), 15000);
        QVERIFY(switchAtTheMouse(0));
    }
    bind(1, "m");
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 01"), 15000);
    QByteArray others[4];
    for (int p = 1; p < 4; ++p)
        others[p] = HidSimControl::flash(m_mouse, p);
    const QByteArray before = profileImage(0);

    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(4);
    const int offline = m_fixture.pages()->count("MouseOffLineo");
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    m_editor->on_Save_clicked();
    // The mouse's own profile button before the hold is over.
    holdTimer()->start(10 * 60 * 1000);
    QVERIFY(switchAtTheMouse(2));
    holdTimer()->start(0);
    QVERIFY(deliveryOver());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(m_fixture.pages()->count("MouseOffLineo"), offline);
    QCOMPARE(fileBytes(macroPath("m")), edited);
    QVERIFY(!m_editor->findChild<QToolButton*>("Save")->isEnabled());
    QCOMPARE(profileImage(0), before);

    QVERIFY(switchAtTheMouse(0));
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(956 + 592, 592).toHex(' '), newRecord.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 04"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!aSaveWaits("m"), 15000);
    QCOMPARE(fileBytes(macroPath("m")), edited);
    // Only the macro changed in the first profile.
    QByteArray expected = before;
    expected.replace(74 + 3, 3, QByteArray::fromHex("060104"));
    expected.replace(956 + 592, 592, newRecord);
    QCOMPARE(profileImage(0).toHex(' '), expected.toHex(' '));
    for (int p = 1; p < 4; ++p)
        QCOMPARE(HidSimControl::flash(m_mouse, p), others[p]);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
}

void tst_ButtonMacros::saveWaitingForTheFirstProfile(QByteArray* profileBefore)
{
    writeFile(macroPath("m"), kThreeKeys);
    QVERIFY(openWholeLink());
    bind(1, "m");
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 01"), 15000);
    if (profileBefore)
        *profileBefore = profileImage(0);
    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    m_editor->findChild<QSpinBox*>("NumberEdit")->setValue(4);
    m_editor->on_Save_clicked();
    holdTimer()->start(10 * 60 * 1000);
    QVERIFY(switchAtTheMouse(2));
    holdTimer()->start(0);
    QVERIFY(deliveryOver());
    QVERIFY(aSaveWaits("m"));
}

// A save waiting for the mouse's first profile (made while the mouse was on
// another one) follows its macro: renamed meanwhile, the button that plays it
// there gets the saved events under the new name once that profile is read,
// and no file of the old name comes back; deleted meanwhile, nothing of it is
// sent.
void tst_ButtonMacros::aWaitingSaveFollowsItsMacro_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("renamed") << "renamed";
    QTest::newRow("deleted") << "deleted";
}

void tst_ButtonMacros::aWaitingSaveFollowsItsMacro()
{
    QFETCH(QString, then);
    const QByteArray edited(kSavedWithCountFour);
    QByteArray before;
    saveWaitingForTheFirstProfile(&before);
    if (QTest::currentTestFailed())
        return;

    ModalDialogDriver driver;
    selectInEditor("m");
    if (then == "renamed") {
        answerName(driver, "gamma");
        m_editor->RenameMacro();
    } else {
        driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        m_editor->on_DeleteHong_clicked();
    }
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QVERIFY(!aSaveWaits("m"));
    QCOMPARE(aSaveWaits("gamma"), then == "renamed");

    driver.forbidDialogs(true);
    QVERIFY(switchAtTheMouse(0));
    if (then == "deleted") {
        // Let what the read set going run, then look: nothing was sent.
        bool ran = false;
        QMetaObject::invokeMethod(m_editor.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
        QCOMPARE(profileImage(0).toHex(' '), before.toHex(' '));
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        return;
    }
    const QByteArray renamed = record("gamma", 2, ev(0, 1, 0x04, 10) + ev(1, 1, 0x04, 0));
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(956 + 592, 592).toHex(' '), renamed.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 04"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!aSaveWaits("gamma"), 15000);
    QCOMPARE(label(1), prefix() + "gamma");
    QCOMPARE(fileBytes(macroPath("gamma")), edited);
    QVERIFY(!QFile::exists(macroPath("m")));
    QVERIFY(editorList()->findItems("m", Qt::MatchExactly).isEmpty());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
}

// A save kept before the mouse's profile was known waits for a profile in
// which a button plays the macro and is sent there; a profile read before
// that, where no button plays it, neither ends it nor has the mouse's copy
// replace the saved file.
void tst_ButtonMacros::aSaveOfAnUnknownProfileWaitsForAProfileThatPlaysIt()
{
    const QByteArray edited(kSavedWithCountFour);
    writeFile(macroPath("m"), kThreeKeys);
    QVERIFY(openWholeLink());
    bind(1, "m");
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 01"), 15000);
    const QByteArray otherProfile = HidSimControl::flash(m_mouse, 1);

    QVERIFY(startAgain([&] {
        // As the program left it after a save made on the cached pages (the
        // mouse away) and an end during its send.
        writeFile(macroPath("m"), edited);
        PendingMacroSaves::Target unknown;
        unknown.device = PendingMacroSaves::deviceKey(51, 8);
        return PendingMacroSaves::mark(unknown, "m") && HidSimControl::switchProfile(m_mouse, 1);
    }));
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.pages()->count("Form") > 0; }, 15000));
    bool ran = false;
    QMetaObject::invokeMethod(m_editor.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    QVERIFY(aSaveWaits("m"));
    QCOMPARE(fileBytes(macroPath("m")), edited);
    QCOMPARE(HidSimControl::flash(m_mouse, 1), otherProfile);

    QVERIFY(switchAtTheMouse(0));
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(956 + 592, 592).toHex(' '), twoKeysRecord().toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 04"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!aSaveWaits("m"), 15000);
    QCOMPARE(fileBytes(macroPath("m")), edited);
}

// A waiting save the mouse refuses when its profile is read (its events, or
// the new name of a macro renamed meanwhile) is said once and ends there: the
// file keeps what was saved, and the next read of that profile says nothing
// again.
void tst_ButtonMacros::aRefusedWaitingSaveIsToldOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("its events") << "m";
    QTest::newRow("the new name of the macro renamed meanwhile") << "gamma";
}

void tst_ButtonMacros::aRefusedWaitingSaveIsToldOnce()
{
    QFETCH(QString, name);
    const QByteArray edited(kSavedWithCountFour);
    saveWaitingForTheFirstProfile(nullptr);
    if (QTest::currentTestFailed())
        return;

    ModalDialogDriver driver;
    if (name != "m") {
        answerName(driver, name);
        selectInEditor("m");
        m_editor->RenameMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    }
    driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    HidSimControl::failWrites(1);
    QVERIFY(switchAtTheMouse(0));
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QVERIFY(!aSaveWaits(name));
    QCOMPARE(fileBytes(macroPath(name)), edited);

    driver.forbidDialogs(true);
    QVERIFY(switchAtTheMouse(2));
    QVERIFY(switchAtTheMouse(0));
    bool ran = false;
    QMetaObject::invokeMethod(m_editor.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
}

// A save waiting for one mouse holds back every mouse's copy of the macro:
// the file is the person's until that mouse has taken it. A macro no save
// waits for is replaced by the mouse's copy, as any macro found on a mouse.
void tst_ButtonMacros::aWaitingSaveHoldsBackEveryMousesCopy()
{
    writeFile(macroPath("m"), "4\n0x04 1 0\n10ms\n0x04 1 1\n");
    PendingMacroSaves::Target m11;
    m11.device = PendingMacroSaves::deviceKey(51, 11);
    m11.profile = 0;
    m11.imageRead = true;
    QVERIFY(PendingMacroSaves::mark(m11, "m"));
    QVERIFY(link("r8"));
    const QByteArray onMouse = record("m", 1, ev(0, 1, 0x05, 0));
    QList<int> patch{77, 6, 78, 1, 79, 2};
    for (int k = 0; k < onMouse.size(); ++k)
        patch << 956 + 592 + k << uchar(onMouse[k]);
    QVERIFY(putOnMouse(patch));
    deliverMouseImage();
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("4\n0x04 1 0\n10ms\n0x04 1 1\n"));

    PendingMacroSaves::forget("m");
    deliverMouseImage();
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("2\n0x05 1 0\n"));
}

// A configuration read during the hold after a save (the mouse back then)
// sends nothing yet; the end of the hold sends every save that waits for that
// mouse and profile: the one the mouse was away for and the new one.
void tst_ButtonMacros::aReadDuringTheHoldIsAnsweredByItsEnd()
{
    const QByteArray edited(kSavedWithCountFour);
    writeFile(macroPath("m"), kThreeKeys);
    writeFile(macroPath("other"), "1\n0x05 1 0\n10ms\n0x05 1 1\n");
    QVERIFY(openWholeLink());
    bind(1, "m");
    bind(2, "other");
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 6, 3).toHex(' '), QByteArray("06 02 01"), 15000);
    const QByteArray before = profileImage(0);
    QVERIFY(breakTheMouse("off"));
    // A save of m waits for this profile (made while the mouse was away).
    writeFile(macroPath("m"), edited);
    QVERIFY(PendingMacroSaves::mark(PendingMacroSaves::Target::current(), "m"));

    selectInEditor("other");
    editorEvents()->setCurrentRow(2);
    m_editor->on_ChooseEvent_activated(4);
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    DeviceLinkFixture::clearCalls();
    m_editor->on_Save_clicked();
    holdTimer()->start(10 * 60 * 1000);
    const int forms = m_fixture.pages()->count("Form");
    QVERIFY(HidSimControl::setPowered(m_mouse, true));
    QVERIFY(QTest::qWaitFor([&] { return m_fixture.pages()->count("Form") > forms && mouseAnswersNow(); }, 15000));
    // What the read set going has run: nothing was sent.
    bool ran = false;
    QMetaObject::invokeMethod(m_editor.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    QCOMPARE(profileImage(0).toHex(' '), before.toHex(' '));
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);

    DeviceLinkFixture::clearCalls();
    holdTimer()->start(0);
    QVERIFY(deliveryOver());
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(956 + 592, 592).toHex(' '), twoKeysRecord().toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(74 + 3, 3).toHex(' '), QByteArray("06 01 04"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(profileImage(0).mid(956 + 2 * 592, 592).toHex(' '),
                              record("other", 4, ev(0, 1, 0x05, 10) + ev(1, 1, 0x05, 10) + ev(0, 4, 0x01, 10)
                                                     + ev(1, 4, 0x01, 0)).toHex(' '),
                              15000);
    QTRY_VERIFY_WITH_TIMEOUT(!aSaveWaits("m") && !aSaveWaits("other"), 15000);
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 2);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
}

// The button page during the hold after a save: a function chosen for the
// saved macro's button meanwhile stays (nothing of the macro is sent to it),
// and the macro put on another button meanwhile plays what was saved there.
void tst_ButtonMacros::theButtonPageDuringTheHold_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("the saved macro's button given another function") << "middle button";
    QTest::newRow("the saved macro put on another button") << "bind m";
}

void tst_ButtonMacros::theButtonPageDuringTheHold()
{
    QFETCH(QString, click);
    const QByteArray oldRecord = threeKeysRecord();
    const QByteArray newRecord = twoKeysRecord();
    bindToTheSecondButton(kThreeKeys, oldRecord);
    selectInEditor("m");
    editorEvents()->setCurrentRow(4);
    m_editor->on_DeleteKey_clicked();
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    m_editor->on_Save_clicked();
    holdTimer()->start(10 * 60 * 1000);
    if (click == "middle button") {
        QTest::mouseClick(m_buttons->form()->button(kSelectors[1]), Qt::LeftButton);
        QTest::mouseClick(m_buttons->form()->button("MidKey"), Qt::LeftButton);
    } else {
        bind(3, "m");
    }
    holdTimer()->start(0);
    QVERIFY(deliveryOver());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1\n"));
    if (click == "middle button") {
        QTRY_COMPARE_WITH_TIMEOUT(label(1), QString("Middle button"), 15000);
        // Nothing of the saved macro was sent to it (the working image is
        // what went to the mouse).
        const FlashDataMap sent = currentFlashData();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&sent.macros[1]), int(sizeof sent.macros[1])).toHex(' '),
                 oldRecord.toHex(' '));
        QTRY_VERIFY_WITH_TIMEOUT(mouseMapping(1).at(0) != 6, 15000);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(1).toHex(' '), newRecord.toHex(' '), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseRecord(4).toHex(' '), newRecord.toHex(' '), 15000);
    QCOMPARE(mouseMapping(4), mapping(6, 4, 1));
    QCOMPARE(label(1), prefix() + "m");
}

// A rename the mouse does not take keeps the old name on the button, in the
// list and on disk, and says so; the mouse coming back brings no second file.
// When the file cannot be given its old name back (the folder turned read-only
// meanwhile), that is said too, and the list shows the file as it is on disk.
void tst_ButtonMacros::aRenameTheMouseDidNotTakeKeepsTheOldName_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rollBackFails");
    QTest::newRow("mouse switched off") << "off" << false;
    QTest::newRow("mouse refuses the write") << "refuses" << false;
    QTest::newRow("mouse refuses, the file cannot be renamed back") << "refuses" << true;
}

void tst_ButtonMacros::aRenameTheMouseDidNotTakeKeepsTheOldName()
{
    QFETCH(QString, how);
    QFETCH(bool, rollBackFails);
    writeFile(macroPath("m"), "1\n0x04 1 0\n");
    QVERIFY(link("r8"));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(1, "m");
    bind(4, "m");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(3), mapping(6, 3, 1), 15000);
    const QByteArray held = mouseImage();

    selectInEditor("m");
    QVERIFY(breakTheMouse(how));
    const int offline = m_fixture.pages()->count("MouseOffLineo");
    ModalDialogDriver driver;
    driver.expect("QuestionDialog", [](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>(), "z");
        ModalDialogDriver::click(d, "NewHong");
    });
    std::unique_ptr<UnwritableFolder> readOnly;
    QObject listening;
    // The folder turns read-only once the file has its new name and the
    // mouse's buttons have been written (after the button page's own slot).
    if (rollBackFails)
        connect(PostMsg::GetInstance(), &PostMsg::SigMacroRename, &listening,
                [&] { readOnly.reset(new UnwritableFolder(m_folder)); });
    // Said once the file has its name back (or could not get it back): no
    // notice runs in the middle of the rename.
    if (how == "refuses")
        driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    QString notChanged;
    if (rollBackFails) {
        driver.expect("MacroFileRefused", [&](QWidget* d) {
            notChanged = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
    }
    m_editor->RenameMacro();
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    readOnly.reset();
    QVERIFY(m_fixture.pages()->count("MouseOffLineo") >= offline + (how == "off" ? 1 : 0));
    if (rollBackFails)
        QCOMPARE(notChanged, LanguageTables::text(LanguageSection::Macro, 0, 26));

    const QString onDisk = rollBackFails ? "z" : "m";
    QCOMPARE(label(1), prefix() + "m");
    QCOMPARE(label(4), prefix() + "m");
    QCOMPARE(editorList()->currentItem()->text(), onDisk);
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{onDisk + ".ini"});
    QTRY_COMPARE_WITH_TIMEOUT(mouseImage(), held, 15000);

    if (how == "off") {
        QVERIFY(HidSimControl::setPowered(m_mouse, true));
        QVERIFY(QTest::qWaitFor([] { return UsbFinderC_GetDeviceOnLine(g_DevicePath.load()); }, 15000));
    }
    // The mouse's macro keeps (or gets back) a file of its name.
    deliverMouseImage();
    const QStringList files = rollBackFails ? QStringList{"m.ini", "z.ini"} : QStringList{"m.ini"};
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), files);
    QCOMPARE(label(1), prefix() + "m");
}

void tst_ButtonMacros::deleteReachesEveryButton_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QList<int>>("sixth");     // mapping of device button 5 afterwards
    QTest::addColumn<QByteArray>("sixthKeys");  // its key-event record (first 20 bytes)
    QTest::addColumn<QString>("sixthLabel");

    QTest::newRow("default DPI loop") << "r8" << mapping(2, 1, 0) << QByteArray(20, '\0') << "DPI loop";
    // The stored multimedia key: consumer usage 0x00B5 pressed and released.
    QTest::newRow("stored multimedia key")
        << "r11" << mapping(5, 0, 0)
        << (QByteArray::fromHex("02000000") + ev(0, 2, 0xB5, 10) + ev(1, 2, 0xB5, 10)) << "Next track";
}

void tst_ButtonMacros::deleteReachesEveryButton()
{
    QFETCH(QString, listed);
    QFETCH(QList<int>, sixth);
    QFETCH(QByteArray, sixthKeys);
    QFETCH(QString, sixthLabel);
    writeFile(macroPath("gone"), "1\n0x04 1 0\n");
    writeFile(macroPath("kept"), "1\n0x05 1 0\n");
    QVERIFY(link(listed));
    // Left-over key events under the second button, from an earlier function.
    QVERIFY(putOnMouse({176, 2, 180, 0, 181, 1, 182, 0x04}));
    deliverMouseImage();
    m_editor->LoadMacroList();
    bind(1, "gone");
    bind(5, "gone");
    bind(2, "kept");
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(2), mapping(6, 2, 1), 15000);

    selectInEditor("gone");
    ModalDialogDriver driver;
    driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
    m_editor->on_DeleteHong_clicked();
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(5), sixth, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mouseMapping(1), mapping(1, 2, 0), 15000);
    QCOMPARE(mouseImage().mid(124 + 52 * 5, 20).toHex(' '), sixthKeys.toHex(' '));
    QCOMPARE(mouseImage().mid(176, 52), QByteArray(52, '\0'));
    QCOMPARE(mouseRecord(1), QByteArray(592, '\0'));
    QCOMPARE(mouseRecord(5), QByteArray(592, '\0'));
    QCOMPARE(label(1), QString("Right button"));
    QCOMPARE(label(5), sixthLabel);
    QCOMPARE(m_buttons->recordedType(1), 1);
    QCOMPARE(m_buttons->recordedType(5), sixth.at(0));
    // The other macro stays; no selector stays selected; the list is closed.
    QCOMPARE(mouseMapping(2), mapping(6, 2, 1));
    QCOMPARE(mouseRecord(2), record("kept", 1, ev(0, 1, 0x05, 0)));
    QCOMPARE(label(2), prefix() + "kept");
    QVERIFY(!m_buttons->selectorGroup()->checkedButton());
    QCOMPARE(m_buttons->form()->stackedWidget->currentWidget(), m_buttons->form()->page);
    QCOMPARE(m_buttons->form()->stackedWidget_2->currentWidget(), m_buttons->form()->page_9);
}

// ---- Macros found on the mouse ----

void tst_ButtonMacros::macroFromTheMouseBecomesALocalMacro()
{
    writeFile(macroPath("local"), "1\n0x06 1 0\n");
    writeFile(macroPath("found"), "9\n0x07 1 0\n10ms\n0x07 1 0\n");  // an older copy, replaced whole
    QVERIFY(link("r8"));
    QList<int> patch{74 + 3 * 2, 6, 75 + 3 * 2, 2, 76 + 3 * 2, 254};
    const QByteArray found =
        record("found", 3, ev(0, 1, 0x04, 30) + ev(0, 4, 0x02, 15) + ev(1, 4, 0x02, 77));
    for (int k = 0; k < found.size(); ++k)
        patch << 956 + 592 * 2 + k << uchar(found[k]);
    // A second macro only the mouse has, with a count byte beyond the record.
    QByteArray onlyHere = record("only here", 1, ev(0, 1, 0x05, 0));
    onlyHere[31] = char(200);
    patch << 74 + 3 * 5 << 6 << 75 + 3 * 5 << 5 << 76 + 3 * 5 << 2;
    for (int k = 0; k < onlyHere.size(); ++k)
        patch << 956 + 592 * 5 + k << uchar(onlyHere[k]);
    QVERIFY(putOnMouse(patch));
    m_editor->LoadMacroList();
    selectInEditor("local");
    const QByteArray mouseBefore = mouseImage();

    deliverMouseImage();

    QCOMPARE(label(2), prefix() + "found");
    QCOMPARE(label(5), prefix() + "only here");
    QCOMPARE(fileBytes(macroPath("found")), QByteArray("254\n0x04 1 0\n30ms\n0x02 4 0\n15ms\n0x02 4 1\n"));
    QByteArray onlyHereFile("2\n0x05 1 0\n");
    for (int e = 1; e < 70; ++e)
        onlyHereFile += "0ms\n0x00 1 0\n";
    QCOMPARE(fileBytes(macroPath("only here")), onlyHereFile);
    // Listed in both pages; the editor keeps the macro it shows.
    QStringList names;
    for (int i = 0; i < editorList()->count(); ++i)
        names << editorList()->item(i)->text();
    QCOMPARE(names, (QStringList{"found", "local", "only here"}));
    QCOMPARE(editorList()->currentItem()->text(), QString("local"));
    QVERIFY(macroButton("found") && macroButton("only here") && macroButton("local"));
    // The editor shows its events.
    selectInEditor("found");
    QStringList rows;
    for (int i = 0; i < editorEvents()->count(); ++i)
        rows << editorEvents()->item(i)->text();
    QCOMPARE(rows, (QStringList{"A", "30ms", g_MouseButtonNames[1], "15ms", g_MouseButtonNames[1]}));
    QCOMPARE(mouseImage(), mouseBefore);
    QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);

    // The same image once more: the files hold these macros already and are
    // not written again (a write would be a new file in their place).
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t foundFile = inode(macroPath("found"));
    const ino_t onlyHereInode = inode(macroPath("only here"));
    QVERIFY(foundFile != 0 && onlyHereInode != 0);
    deliverMouseImage();
    QCOMPARE(inode(macroPath("found")), foundFile);
    QCOMPARE(inode(macroPath("only here")), onlyHereInode);
    QCOMPARE(fileBytes(macroPath("only here")), onlyHereFile);
}

void tst_ButtonMacros::deviceNamesAreCheckedLikeTypedOnes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent folders") << QByteArray("../../Macro");
    QTest::newRow("a path") << QByteArray("a/b");
    QTest::newRow("hidden file") << QByteArray(".hidden");
    QTest::newRow("control character") << QByteArray("tab\there");
    QTest::newRow("trailing space") << QByteArray("space ");
    QTest::newRow("invalid text") << QByteArray("\xff\xfe");
}

void tst_ButtonMacros::deviceNamesAreCheckedLikeTypedOnes()
{
    QFETCH(QByteArray, name);
    QVERIFY(link("r8"));
    QList<int> patch{74, 6, 75, 0, 76, 1};
    const QByteArray bytes = record(name, 1, ev(0, 1, 0x04, 0));
    for (int k = 0; k < bytes.size(); ++k)
        patch << 956 + k << uchar(bytes[k]);
    QVERIFY(putOnMouse(patch));
    const QString home = QDir::homePath() + "/AppData";
    QStringList before;
    for (QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        before << it.next();

    deliverMouseImage();

    QStringList after;
    for (QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        after << it.next();
    before.sort();
    after.sort();
    QCOMPARE(after, before);
    QVERIFY(!QFile::exists(m_folder + "/../../Macro.ini"));
    QCOMPARE(editorList()->count(), 0);
    // The button still shows what the mouse holds.
    QCOMPARE(label(0), prefix() + QString::fromLocal8Bit(name));
}

void tst_ButtonMacros::languageChangeOnlyRelabels()
{
    QVERIFY(link("r8"));
    QList<int> patch{74, 6, 75, 0, 76, 1};
    const QByteArray bytes = record("m", 1, ev(0, 1, 0x04, 0));
    for (int k = 0; k < bytes.size(); ++k)
        patch << 956 + k << uchar(bytes[k]);
    QVERIFY(putOnMouse(patch));
    deliverMouseImage();
    QCOMPARE(fileBytes(macroPath("m")), QByteArray("1\n0x04 1 0\n"));
    QVERIFY(QFile::remove(macroPath("m")));
    const DeviceAllInfo device = currentDeviceCopy();
    g_SelectedFlashDataFile = DeviceCacheFileName(device.cid, device.mid);
    SaveDeviceCache(g_SelectedFlashDataFile, currentFlashData());
    WorkingImage::setCurrent(true);

    int toEditor = 0;
    QMetaObject::Connection c = connect(PostMsg::GetInstance(), &PostMsg::SigButtonToMacro, this,
                                        [&toEditor](FlashDataMap, int) { ++toEditor; });
    g_DeviceOnline = true;
    m_buttons->SlotAllLanguage(1);
    disconnect(c);
    QCOMPARE(label(0), LanguageTables::text(LanguageSection::Buttoninterface, 1, 48) + "m");
    QCOMPARE(toEditor, 0);
    QVERIFY(!QFile::exists(macroPath("m")));
    m_buttons->SlotAllLanguage(0);
}

QTEST_MAIN(tst_ButtonMacros)
#include "tst_buttonmacros.moc"
