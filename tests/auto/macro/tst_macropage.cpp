/*
 * Drives the Macro page the way a user would and checks the files and signals that result. Widgets
 * are found by object name. Modal dialogs are answered by ModalDialogDriver handlers, which are
 * registered with expect() before the call that opens them and checked with waitAllHandled(); file
 * dialogs are replaced through Macro::setFileChooser. Every slot starts from init(): an emptied
 * macro folder, a Macro.ini with known bytes, g_MacroRecording cleared and a new page shown on
 * screen. Results are read back as exact file bytes, as the rows shown in the event list, and as
 * QSignalSpy counts on the PostMsg singleton.
 */
#include "ModalDialogDriver.h"
#include "PathShape.h"
#include "TestHome.h"
#include "UnwritableFolder.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "device/MacroRecord.h"
#include "ui/macro/Macro.h"
#include "ui/macro/MacroExchangeFile.h"
#include "ui/macro/MacroFolder.h"
#include "ui/macro/MacroRecorder.h"
#include "ui/macro/MacroRecordCodec.h"
#include "ui/sensor/MyConmboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include <unistd.h>

namespace {

// An unopenable file yields "<missing>", which never matches any expected bytes, empty ones
// included.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The QFile closes when it goes out of scope here, so the bytes are on disk before the caller
// reads the file or lists the folder.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An image whose record 0 holds the macro `name` with `rows`, on a macro button.
FlashDataMap imageWithMacro(const QString& name, const QVector<MacroRow>& rows)
{
    FlashDataMap image{};
    MacroRecordCodec::build(name, rows, &image.macros[0]);
    image.buttons[0] = ButtonMapping{ButtonMapping::kMacroType, 0, 1};
    return image;
}

} // namespace

// The macro page as a person uses it: choosing, editing, saving, naming,
// importing and exporting macros, and recording from key reports.
class TestMacroPage : public QObject
{
    Q_OBJECT

private:
    TestHome m_home;
    // Held by pointer so that rebuild() can destroy the page and build a new one that reads the
    // folder afresh.
    std::unique_ptr<Macro> m_page;
    QString m_folder;
    // Path of Macro.ini; several slots compare it byte for byte to show that names and imports
    // never reach it.
    QString m_macroIni;

    // qFatal ends the whole run as soon as an object name is missing, instead of letting each slot
    // go on with a null widget.
    template <typename T>
    T* child(const char* name) const
    {
        T* w = m_page->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    // The list of macro names, and below it the list of rows of the current macro.
    QListWidget* macros() const { return child<QListWidget>("listWidgetHong"); }
    QListWidget* events() const { return child<QListWidget>("listWidgetKey"); }

    // Encodes each row the way the slots write them. An item of type 1 gets "-" (release), text
    // containing "ms" gets no prefix (pause), and anything else gets "+" (press). So the file rows
    // 0x04 1 0, 10ms, 0x04 1 1 show as "+A", "10ms", "-A".
    QStringList shownEvents() const
    {
        QStringList out;
        for (int i = 0; i < events()->count(); ++i)
            out << (events()->item(i)->type() == 1 ? "-" : events()->item(i)->text().contains("ms") ? "" : "+")
                       + events()->item(i)->text();
        return out;
    }

    QStringList shownMacros() const
    {
        QStringList out;
        for (int i = 0; i < macros()->count(); ++i)
            out << macros()->item(i)->text();
        return out;
    }

    // The page is shown and waited on until it is exposed, so item rectangles are real and mouse
    // clicks land on the items they aim at.
    void rebuild()
    {
        m_page.reset(new Macro);
        m_page->move(100, 100);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Exactly one item must match. The item is made current and then clicked at its centre, so the
    // page gets both the selection change and the click that a user would cause.
    void select(const QString& name)
    {
        const QList<QListWidgetItem*> found = macros()->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        macros()->setCurrentItem(found.first());
        const QRect r = macros()->visualItemRect(found.first());
        QTest::mouseClick(macros()->viewport(), Qt::LeftButton, {}, r.center());
    }

    // setCurrentIndex does not emit activated, which Qt emits only for user interaction, so the
    // signal is emitted by hand to reach the page's handler.
    void choose(int entry)
    {
        auto* box = child<MyConmboBox>("ChooseEvent");
        box->setCurrentIndex(entry);
        emit box->activated(entry);
    }

    // Answers the name dialog with `typed` (or cancels it when empty).
    void answerName(ModalDialogDriver& driver, const QString& typed)
    {
        // The dialog is matched by its object name, and the typed text goes into its line edit.
        driver.expect("QuestionDialog", [typed](QWidget* d) {
            if (typed.isEmpty()) {
                ModalDialogDriver::click(d, "CloseButton");
                return;
            }
            QTest::keyClicks(d->findChild<QLineEdit*>(), typed);
            ModalDialogDriver::click(d, "NewHong");
        });
    }

private slots:
    // The application folder is taken from the build, so LanguageTables::load finds the shipped
    // texts. Language 0 is the one whose texts the assertions compare against.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
        ConfigSettings::resetForTests();
        LanguageTables::load();
        g_LanguageIndex = 0;
        m_folder = MacroFolder::defaultPath();
        m_macroIni = AppPaths::macroIniPath();
        QVERIFY(QDir().mkpath(m_folder));
    }

    // Each slot starts clean: the files from the previous slot are gone, Macro.ini is rewritten,
    // no recording is left running, the file chooser is back to its default, and a new page reads
    // the empty folder.
    void init()
    {
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        writeFile(m_macroIni, "[Language]\nLanguage=0\n");
        g_MacroRecording = false;
        Macro::setFileChooser(nullptr);
        rebuild();
    }

    void cleanup()
    {
        // The page is destroyed and the global recording flag cleared even when a slot stops early
        // on a failed check.
        m_page.reset();
        g_MacroRecording = false;
    }

    void listShowsMacroFilesOnly()
    {
        // The page is rebuilt after the files are written, because the list shown is the one taken
        // when the page is built.
        m_page.reset();
        for (const char* f : {"b.ini", "A.ini", "xml tricks.ini", "Macro.xml", "notes.txt", ".hidden.ini"})
            writeFile(m_folder + "/" + f, "1\n");
        rebuild();
        QCOMPARE(shownMacros(), (QStringList{"A", "b", "xml tricks"}));
    }

    // Insertion traced: "until click7" on an empty list writes a press, 10ms and a release, while
    // "+Tab 20ms -Tab click8" shows that a click added after existing rows starts with its own 10
    // ms pause. A bare "+" adds a key with an empty name, which is written as 0x00.
    void saveWritesTheFile_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QByteArray>("expected");
        // Steps: "+X" press of key X, "-X" release, "<n>ms" pause, "click<k>" mouse entry k of the
        // insert choice, "count<n>" repeat count n, "until" 253, "loose" 254, "click" 255.
        QTest::newRow("A held, once") << "+A 10ms -A" << QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1\n");
        QTest::newRow("shifted 1, 250 times") << "count250 +LShift 5ms +1 65535ms -1 0ms -LShift"
                                              << QByteArray("250\n0x02 0 0\n5ms\n0x1E 1 0\n65535ms\n0x1E 1 1\n0ms\n0x02 0 1\n");
        QTest::newRow("forward click, until any key") << "until click7"
                                                       << QByteArray("253\n0x10 4 0\n10ms\n0x10 4 1\n");
        QTest::newRow("back click after Tab, while held")
            << "loose +Tab 20ms -Tab click8"
            << QByteArray("254\n0x2B 1 0\n20ms\n0x2B 1 1\n10ms\n0x08 4 0\n10ms\n0x08 4 1\n");
        QTest::newRow("nothing, until clicked again") << "clickmode" << QByteArray("255\n");
        QTest::newRow("Clear key and arrows") << "count2 + 10ms +→ 10ms -←"
                                              << QByteArray("2\n0x00 1 0\n10ms\n0x4F 1 0\n10ms\n0x50 1 1\n");
    }

    // The steps are applied in order to a freshly listed, empty m.ini. "clickmode" is tested
    // before the "click" prefix because both start with "click". For click<k>, the last row is
    // made current so that the entry is added at the end.
    void saveWritesTheFile()
    {
        QFETCH(QString, steps);
        QFETCH(QByteArray, expected);
        writeFile(m_folder + "/m.ini", "");
        m_page->LoadMacroList();
        select("m");
        for (const QString& step : steps.split(' ')) {
            if (step.startsWith("count")) {
                child<QCheckBox>("ReNumber")->click();
                child<QSpinBox>("NumberEdit")->setValue(step.mid(5).toInt());
            } else if (step == "until") {
                child<QCheckBox>("ReUntil")->click();
            } else if (step == "loose") {
                child<QCheckBox>("ReUntilLoose")->click();
            } else if (step == "clickmode") {
                child<QCheckBox>("ReUntilClick")->click();
            } else if (step.startsWith("click")) {
                events()->setCurrentRow(events()->count() - 1);
                choose(step.mid(5).toInt());
            } else if (step.endsWith("ms")) {
                // Pauses go through AddDelayItem and keys through AddKeyItem, where a leading "+"
                // means pressed.
                m_page->AddDelayItem(step.chopped(2).toDouble());
            } else {
                m_page->AddKeyItem(step.mid(1), step.startsWith('+'));
            }
        }
        const QStringList shownBefore = shownEvents();
        QSignalSpy saved(PostMsg::GetInstance(), SIGNAL(SigUpDataMacro(QString, int)));
        auto* save = child<QToolButton>("Save");
        save->setEnabled(true);
        QTest::mouseClick(save, Qt::LeftButton);
        // A successful save switches Save off until the next change.
        QCOMPARE(fileBytes(m_folder + "/m.ini"), expected);
        QVERIFY(!save->isEnabled());
        const int savedOnce = saved.size();

        // Selecting it again shows what was saved, without counting as a change.
        select("m");
        QCOMPARE(shownEvents(), shownBefore);
        QVERIFY(!save->isEnabled());
        // A second save must leave the bytes as they were and emit no further SigUpDataMacro.
        m_page->on_Save_clicked();
        QCOMPARE(fileBytes(m_folder + "/m.ini"), expected);
        QCOMPARE(saved.size(), savedOnce);
    }

    // Loading a file fills the rows and the repeat count without switching Save on, and a Save
    // with nothing changed emits no SigUpDataMacro. After a row is added and the repeat mode is
    // changed, one Save emits the signal twice for "s", first with 0 and then with 1. A further
    // Save emits nothing.
    void saveSignals()
    {
        writeFile(m_folder + "/s.ini", "3\n0x04 1 0\n10ms\n0x04 1 1\n");
        m_page->LoadMacroList();
        select("s");
        QCOMPARE(shownEvents(), (QStringList{"+A", "10ms", "-A"}));
        QCOMPARE(child<QSpinBox>("NumberEdit")->value(), 3);
        QVERIFY(!child<QToolButton>("Save")->isEnabled());

        QSignalSpy saved(PostMsg::GetInstance(), SIGNAL(SigUpDataMacro(QString, int)));
        m_page->on_Save_clicked();
        QCOMPARE(saved.size(), 0);  // loading changed nothing

        choose(4);  // left click
        child<QCheckBox>("ReUntil")->click();
        QVERIFY(child<QToolButton>("Save")->isEnabled());
        m_page->on_Save_clicked();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0), (QVariantList{"s", 0}));
        QCOMPARE(saved.at(1), (QVariantList{"s", 1}));
        m_page->on_Save_clicked();
        QCOMPARE(saved.size(), 2);
    }

    // Nothing that arrives while Save runs (a click on another macro, a device
    // image) can change which macro or which rows it writes: it takes them
    // first and writes them in one step, without running the event loop.
    void saveIsNotInterrupted()
    {
        writeFile(m_folder + "/one.ini", "1\n0x04 1 0\n10ms\n0x04 1 1\n");
        writeFile(m_folder + "/two.ini", "2\n0x05 1 0\n10ms\n0x05 1 1\n");
        m_page->LoadMacroList();
        select("one");
        choose(5);
        bool switched = false;
        // The lambda can only run once the event loop does, so switched still being false after
        // on_Save_clicked shows that Save ran no events. QTRY_VERIFY then spins the loop so the
        // lambda runs, and two.ini must still hold its own bytes.
        QTimer::singleShot(0, this, [&] {
            switched = true;
            select("two");
            emit PostMsg::GetInstance()->SigButtonToMacro(FlashDataMap{}, 0);
        });
        m_page->on_Save_clicked();
        QVERIFY(!switched);
        // one.ini holds its own rows plus entry 5 appended as 10ms, press, 10ms, release.
        QCOMPARE(fileBytes(m_folder + "/one.ini"),
                 QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1\n10ms\n0x02 4 0\n10ms\n0x02 4 1\n"));
        QTRY_VERIFY(switched);
        QCOMPARE(fileBytes(m_folder + "/two.ini"), QByteArray("2\n0x05 1 0\n10ms\n0x05 1 1\n"));
    }

    // A mouse row's text is entry 7 of the Buttoninterface section and follows the language. Save
    // after switching to language 1 still writes 0x10 4, so the row keeps its code and is not
    // looked up again from its text. The final switch back to language 0 keeps later slots on the
    // texts they compare against.
    void mouseRowsKeepTheirCodesAcrossLanguages()
    {
        writeFile(m_folder + "/mouse.ini", "1\n0x10 4 0\n10ms\n0x10 4 1\n");
        m_page->LoadMacroList();
        select("mouse");
        const QString english = LanguageTables::text(LanguageSection::Buttoninterface, 0, 7);
        QCOMPARE(events()->item(0)->text(), english);
        m_page->SlotAllLanguage(1);
        const QString german = LanguageTables::text(LanguageSection::Buttoninterface, 1, 7);
        QVERIFY(german != english);
        QCOMPARE(events()->item(0)->text(), german);
        m_page->on_Save_clicked();
        child<QCheckBox>("ReNumber")->click();
        child<QSpinBox>("NumberEdit")->setValue(2);
        m_page->on_Save_clicked();
        QCOMPARE(fileBytes(m_folder + "/mouse.ini"), QByteArray("2\n0x10 4 0\n10ms\n0x10 4 1\n"));
        m_page->SlotAllLanguage(0);
    }

    // One ModalDialogDriver serves the whole slot: each block registers the dialogs it expects,
    // calls the action, and checks that every dialog appeared. New creates an empty file and makes
    // it current. Rename moves the file and emits SigMacroRename with the old and new names.
    // Delete, once confirmed, removes the file and emits SigDeleteMacroButton with the name after
    // entry 19 of the Macro section.
    void newRenameDelete()
    {
        ModalDialogDriver driver;
        answerName(driver, "first");
        m_page->on_NewHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownMacros(), QStringList{"first"});
        QCOMPARE(fileBytes(m_folder + "/first.ini"), QByteArray());
        QCOMPARE(macros()->currentItem()->text(), QString("first"));

        // The same name again: the notice, nothing else.
        answerName(driver, "first");
        driver.expect("SameMacro", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        m_page->on_NewHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownMacros(), QStringList{"first"});

        // Cancelled: nothing.
        answerName(driver, QString());
        m_page->on_NewHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownMacros(), QStringList{"first"});

        QSignalSpy renamed(PostMsg::GetInstance(), SIGNAL(SigMacroRename(QString, QString)));
        answerName(driver, "second");
        m_page->RenameMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownMacros(), QStringList{"second"});
        QVERIFY(!QFile::exists(m_folder + "/first.ini"));
        QVERIFY(QFile::exists(m_folder + "/second.ini"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0), (QVariantList{"first", "second"}));

        // Renaming to its own name is refused with the notice.
        answerName(driver, "second");
        driver.expect("SameMacro", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        m_page->RenameMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

        QSignalSpy deleted(PostMsg::GetInstance(), SIGNAL(SigDeleteMacroButton(QString)));
        driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        m_page->on_DeleteHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QVERIFY(shownMacros().isEmpty());
        QVERIFY(!QFile::exists(m_folder + "/second.ini"));
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.at(0).at(0).toString(),
                 LanguageTables::text(LanguageSection::Macro, 0, 19) + QStringLiteral("second"));
    }

    // Names typed by the user never reach the file system raw: the name dialog
    // drops what cannot be in a file name, the page refuses what is left over,
    // and Macro.ini stays byte for byte.
    void hostileNamesTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("up to Macro.ini") << "../../Macro";
        QTest::newRow("backslashes") << "..\\..\\Macro";
        QTest::newRow("leading dot") << ".Macro";
        QTest::newRow("dot dot") << "..";
    }

    // init() emptied the folder, so any entry in it afterwards came from this New: each must be a
    // .ini whose stem passes isSafeName and is shown in the list. Macro.ini and the listings of
    // home and the data folder must not change.
    void hostileNamesTyped()
    {
        QFETCH(QString, typed);
        const QByteArray ini = fileBytes(m_macroIni);
        const QStringList home = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QStringList data = QDir(AppPaths::dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ModalDialogDriver driver;
        answerName(driver, typed);
        m_page->on_NewHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        for (const QString& file : QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QVERIFY2(file.endsWith(".ini") && MacroFolder::isSafeName(file.chopped(4)), qPrintable(file));
            QVERIFY(shownMacros().contains(file.chopped(4)));
        }
        QCOMPARE(fileBytes(m_macroIni), ini);
        QCOMPARE(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), home);
        QCOMPARE(QDir(AppPaths::dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), data);
    }

    // A macro with repeat code 254 and rows of kinds 0, 1 and 4 is exported and then imported
    // back. The chooser answers only the expected caption and direction, so any other file dialog
    // gets an empty path. An import while combo still exists only shows the notice. After the
    // delete, ReNumber is clicked so that the repeat controls differ from the file, and the import
    // must restore ReUntilLoose. The outcome is the same bytes, rows and list, with no
    // SigUpDataMacro emitted.
    void exportImportRoundTrip()
    {
        const QByteArray original("254\n0x02 0 0\n30ms\n0x04 1 0\n500ms\n0x04 1 1\n10ms\n0x02 0 1\n10ms\n0x01 4 0\n10ms\n0x01 4 1\n");
        writeFile(m_folder + "/combo.ini", original);
        m_page->LoadMacroList();
        select("combo");
        const QStringList shown = shownEvents();
        const QString exchange = m_home.path() + "/combo-export.ini";
        Macro::setFileChooser([&](QWidget*, const QString& caption, bool save) {
            return (save && caption == "FileSave") || (!save && caption == "SelectFile") ? exchange : QString();
        });
        // Written in German, read in English: the mouse buttons stay buttons.
        m_page->SlotAllLanguage(1);
        m_page->ExPortMacro();
        m_page->SlotAllLanguage(0);
        QVERIFY(QFile::exists(exchange));

        // Importing while the name is taken: the notice, nothing else.
        ModalDialogDriver driver;
        driver.expect("SameMacro", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        m_page->InPortMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

        driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        m_page->on_DeleteHong_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        child<QCheckBox>("ReNumber")->click();

        QSignalSpy bus(PostMsg::GetInstance(), SIGNAL(SigUpDataMacro(QString, int)));
        m_page->InPortMacro();
        QCOMPARE(shownMacros(), QStringList{"combo"});
        QCOMPARE(fileBytes(m_folder + "/combo.ini"), original);
        QCOMPARE(shownEvents(), shown);
        QVERIFY(child<QCheckBox>("ReUntilLoose")->isChecked());
        QCOMPARE(bus.size(), 0);
    }

    // An exchange file named without extension is written as one, so that the
    // import's filter lists it.
    void exportNameFindsTheImport()
    {
        writeFile(m_folder + "/combo.ini", "1\n0x04 1 0\n10ms\n0x04 1 1\n");
        m_page->LoadMacroList();
        select("combo");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Macro::setFileChooser([&](QWidget*, const QString&, bool save) {
            return save ? folder.filePath("combo-export") : QString();
        });
        m_page->ExPortMacro();
        // The file gets .ini added, so a *.ini filter finds it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"combo-export.ini"});
        QCOMPARE(QDir(folder.path()).entryList({"*.ini"}, QDir::Files), QStringList{"combo-export.ini"});
    }

    // Each exchange file is three length-prefixed fields followed by a tail. field() writes n as
    // four big-endian bytes, made by padding its hex form to eight digits, then writes t padded
    // with NULs to n bytes. For example, field(name, 48) gives 00 00 00 30 followed by 48 bytes.
    // Going by the row names, the tail carries a count: zero, a 1 with too few bytes after it, or
    // 0x7fffffff.
    void badImportsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        auto exchange = [](const QByteArray& name, const QByteArray& repeat, const QByteArray& tail) {
            QByteArray d;
            auto field = [&](const QByteArray& t, int n) {
                d += QByteArray::fromHex(QByteArray::number(n, 16).rightJustified(8, '0'));
                d += t + QByteArray(n - t.size(), '\0');
            };
            field("Vemlo", 12);
            field(name, 48);
            field(repeat, 12);
            return d + tail;
        };
        QTest::newRow("name up to Macro.ini") << exchange("../../Macro", "1", QByteArray::fromHex("00000000"));
        QTest::newRow("name with backslash") << exchange("..\\..\\Macro", "1", QByteArray::fromHex("00000000"));
        QTest::newRow("truncated") << exchange("t", "1", QByteArray::fromHex("00000001000000"));
        QTest::newRow("huge count") << exchange("h", "1", QByteArray::fromHex("7fffffff"));
        QTest::newRow("bad repeat") << exchange("r", "252", QByteArray::fromHex("00000000"));
        QTest::newRow("not an exchange file") << QByteArray("1\n0x04 1 0\n");
        QTest::newRow("huge file") << QByteArray(2 * 1024 * 1024, 'x');
    }

    // keep.ini gives the list and the folder a known state to compare against after the refusal,
    // and the chooser returns the bad file for any dialog. The refusal must show entry 25 of the
    // Macro section. The folder, listed with hidden files included, must still hold only keep.ini,
    // and Macro.ini must be unchanged.
    void badImportsAreRefused()
    {
        QFETCH(QByteArray, data);
        const QByteArray ini = fileBytes(m_macroIni);
        writeFile(m_folder + "/keep.ini", "1\n");
        m_page->LoadMacroList();
        const QString path = m_home.path() + "/bad.ini";
        writeFile(path, data);
        Macro::setFileChooser([&](QWidget*, const QString&, bool) { return path; });
        ModalDialogDriver driver;
        QString text;
        driver.expect("MacroFileRefused", [&](QWidget* d) {
            text = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
        m_page->InPortMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(text, LanguageTables::text(LanguageSection::Macro, 0, 25));
        QCOMPARE(shownMacros(), QStringList{"keep"});
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.ini"});
        QCOMPARE(fileBytes(m_macroIni), ini);
    }

    // 69 key rows with a 10 ms pause between each pair make 137 rows. A click adds two key events,
    // which on top of 69 would exceed the limit by one, so the page shows the limit notice and
    // adds nothing.
    void handInsertedRowsStopAtTheLimit()
    {
        writeFile(m_folder + "/full.ini", "");
        m_page->LoadMacroList();
        select("full");
        for (int i = 0; i < 69; ++i) {
            if (i)
                m_page->AddDelayItem(10);
            m_page->AddKeyItem("A", i % 2 == 0);
        }
        ModalDialogDriver driver;
        driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        events()->setCurrentRow(events()->count() - 1);
        choose(4);  // a click is two key events: one too many
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(events()->count(), 69 * 2 - 1);
    }

    // With DefaultDelay on, every recorded event after the first is preceded by the DelayTime
    // pause. UpdateCapslockTip takes a key value, whether the key is down, and whether the report
    // is a held repeat; a repeat adds no row. The five reports below therefore give four events
    // and three pauses.
    void recordingFromKeyReports()
    {
        writeFile(m_folder + "/rec.ini", "1\n0x05 1 0\n");
        m_page->LoadMacroList();
        QSignalSpy lock(PostMsg::GetInstance(), SIGNAL(SigStartRecord(int)));

        // Without a selected macro: the notice, no recording.
        ModalDialogDriver driver;
        driver.expect("ExeIsRun", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        m_page->on_StartRecord_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QVERIFY(!g_MacroRecording);

        select("rec");
        child<QCheckBox>("DefaultDelay")->click();
        child<QSpinBox>("DelayTime")->setValue(25);
        QTest::mouseClick(child<QPushButton>("StartRecord"), Qt::LeftButton);
        QVERIFY(g_MacroRecording);
        QCOMPARE(lock.size(), 1);
        QCOMPARE(lock.at(0).at(0).toInt(), 0);
        QVERIFY(events()->count() == 0);
        QVERIFY(!macros()->isEnabled());
        QVERIFY(!child<MyConmboBox>("ChooseEvent")->isEnabled());
        QVERIFY(child<QPushButton>("StartRecord")->isHidden());
        QVERIFY(child<QSpinBox>("DelayTime")->isHidden());

        // Edits during a recording only show the stop notice.
        driver.expect("ExeIsRun", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        m_page->on_Save_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));

        m_page->UpdateCapslockTip(0xA0, true, false);  // LShift
        m_page->UpdateCapslockTip(0x41, true, false);
        m_page->UpdateCapslockTip(0x41, true, true);   // held
        m_page->UpdateCapslockTip(0x41, false, false);
        m_page->UpdateCapslockTip(0xA0, false, false);
        QCOMPARE(shownEvents(), (QStringList{"+LShift", "25ms", "+A", "25ms", "-A", "25ms", "-LShift"}));

        // Up to 70 key events, then the limit notice; the page keeps its recording look.
        driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        // The calls for i = 4 to 79 alternate B down and up. With 4 events already recorded, 66
        // more reach 70, giving 70 key rows and 69 pauses. The recording then stops, but the page
        // keeps its recording controls and sends no second SigStartRecord until Stop is clicked.
        for (int i = 4; i < 80; ++i)
            m_page->UpdateCapslockTip(0x42, i % 2 == 0, false);
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QVERIFY(!g_MacroRecording);
        QCOMPARE(events()->count(), 70 + 69);
        QVERIFY(child<QPushButton>("StartRecord")->isHidden());
        QCOMPARE(lock.size(), 1);

        // Stop emits SigStartRecord with 1, enables the list again and leaves Save on for the
        // recorded rows; the file stays untouched until Save.
        QTest::mouseClick(child<QPushButton>("StopRecord"), Qt::LeftButton);
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.at(1).at(0).toInt(), 1);
        QVERIFY(macros()->isEnabled());
        QVERIFY(child<QToolButton>("Save")->isEnabled());
        QVERIFY(!child<QPushButton>("StartRecord")->isHidden());
        QCOMPARE(fileBytes(m_folder + "/rec.ini"), QByteArray("1\n0x05 1 0\n"));  // unsaved until Save

        // Leaving the device ends a recording.
        QTest::mouseClick(child<QPushButton>("StartRecord"), Qt::LeftButton);
        QVERIFY(g_MacroRecording);
        // PostSetMacroPage ends the recording just as Stop does.
        PostMsg::GetInstance()->PostSetMacroPage();
        QVERIFY(!g_MacroRecording);
        QCOMPARE(lock.last().at(0).toInt(), 1);
        QVERIFY(child<MyConmboBox>("ChooseEvent")->isEnabled());
        QVERIFY(child<QToolButton>("Save")->isEnabled());  // the emptied list is not saved yet
        QVERIFY(macros()->isEnabled());
    }

    // However a recording ends, no key stays pressed in the rows it leaves:
    // keys still down are released at that moment, the last pressed first, and
    // at the limit a press whose release would not fit ends the recording
    // there. The rows are then an unsaved edit, and Save writes them.
    void recordingEndsWithEveryKeyReleased_data()
    {
        // road selects how the recording ends. An empty expected list means that only the held-key
        // and event-count checks apply.
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("shiftHeld");  // else A is typed once, nothing stays down
        QTest::addColumn<QStringList>("expected");
        const QStringList held{"+LShift", "10ms", "+A", "10ms", "-A", "10ms", "-LShift"};
        QTest::newRow("Stop clicked while Shift and A are held") << "stop" << true << held;
        QTest::newRow("limit reached on a press while Shift is held") << "limit" << true << QStringList();
        QTest::newRow("leaving the device while Shift and A are held") << "leave" << true << held;
        QTest::newRow("leaving the device, nothing held")
            << "leave" << false << QStringList{"+A", "10ms", "-A"};
        QTest::newRow("language changed, then Stop") << "language" << true << held;
        QTest::newRow("keyboard lost, then Stop") << "lost" << true << held;
    }

    void recordingEndsWithEveryKeyReleased()
    {
        QFETCH(QString, road);
        QFETCH(bool, shiftHeld);
        QFETCH(QStringList, expected);
        writeFile(m_folder + "/rec.ini", "1\n0x05 1 0\n");
        m_page->LoadMacroList();
        select("rec");
        child<QCheckBox>("DefaultDelay")->click();
        child<QSpinBox>("DelayTime")->setValue(10);
        QTest::mouseClick(child<QPushButton>("StartRecord"), Qt::LeftButton);
        QVERIFY(g_MacroRecording);
        // With a 10 ms default pause, the rows start with Shift and A both pressed, or with A
        // typed once.
        if (shiftHeld) {
            m_page->UpdateCapslockTip(0xA0, true, false);  // LShift
            m_page->UpdateCapslockTip(0x41, true, false);
        } else {
            m_page->UpdateCapslockTip(0x41, true, false);
            m_page->UpdateCapslockTip(0x41, false, false);
        }

        ModalDialogDriver driver;
        if (road == "limit") {
            // Typing on with Shift held: A up, then B, A, B ... until the limit.
            driver.expect("KeyNumberLimit", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
            // After A goes up there are 3 events, and each B or A typed adds 2, reaching 69 after
            // 33 pairs. The next press would leave no room for both its own release and the Shift
            // release, so the recorder ends there and adds -LShift as the 70th event. The loop
            // checks g_MacroRecording so that it stops once this happens.
            m_page->UpdateCapslockTip(0x41, false, false);
            for (int i = 1; i < 100 && g_MacroRecording; ++i) {
                const int key = i % 2 ? 0x42 : 0x41;
                m_page->UpdateCapslockTip(key, true, false);
                m_page->UpdateCapslockTip(key, false, false);
            }
            QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        } else if (road == "leave") {
            PostMsg::GetInstance()->PostSetMacroPage();
        } else {
            // Neither a language change nor the application going inactive may end the recording;
            // Stop must still be clicked.
            if (road == "language")
                m_page->SlotAllLanguage(1);
            if (road == "lost")
                emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            QVERIFY(g_MacroRecording);
            QTest::mouseClick(child<QPushButton>("StopRecord"), Qt::LeftButton);
            // Back to language 0, so later checks and slots read the texts they expect.
            m_page->SlotAllLanguage(0);
        }
        QVERIFY(!g_MacroRecording);

        const QStringList rows = shownEvents();
        if (!expected.isEmpty())
            QCOMPARE(rows, expected);
        // Each release must remove a matching earlier press, nothing may remain down at the end,
        // and the number of key events must stay within the recorder's limit.
        QStringList down;
        int keyEvents = 0;
        for (const QString& row : rows) {
            if (row.startsWith('+'))
                down << row.mid(1);
            else if (row.startsWith('-'))
                QVERIFY2(down.removeOne(row.mid(1)), qPrintable(row));
            keyEvents += row.endsWith("ms") ? 0 : 1;
        }
        QVERIFY2(down.isEmpty(), qPrintable("still down: " + down.join(' ')));
        QVERIFY(keyEvents <= MacroRecorder::kMaxKeyEvents);
        if (road == "limit") {
            QCOMPARE(keyEvents, MacroRecorder::kMaxKeyEvents);
            QCOMPARE(rows.last(), QString("-LShift"));
        }

        // The rows are an unsaved edit: Save writes them as shown.
        auto* save = child<QToolButton>("Save");
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!save->isEnabled());
        // At the limit the page still shows its recording controls, so Stop is clicked before the
        // macro is selected again.
        if (road == "limit")
            QTest::mouseClick(child<QPushButton>("StopRecord"), Qt::LeftButton);
        select("rec");
        QCOMPARE(shownEvents(), rows);
    }

    // Whatever makes another macro current shows it; Save then writes that
    // macro's own rows, never the rows of the one shown before.
    void theCurrentMacroIsTheOneShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << "right";
        QTest::newRow("arrow key") << "down";
        QTest::newRow("left click") << "left";
    }

    // a gets an unsaved click, then b is made current by a right click, an arrow key or a left
    // click. b's rectangle is taken before the switch, and the arrow key works because b follows a
    // in the list. The page must show b's rows and repeat count with Save off. Save must leave b's
    // file as it is, and a's unsaved edit is not written.
    void theCurrentMacroIsTheOneShown()
    {
        QFETCH(QString, how);
        const QByteArray a("1\n0x04 1 0\n10ms\n0x04 1 1\n");
        const QByteArray b("2\n0x05 1 0\n10ms\n0x05 1 1\n");
        writeFile(m_folder + "/a.ini", a);
        writeFile(m_folder + "/b.ini", b);
        m_page->LoadMacroList();
        select("a");
        choose(4);  // a left click added to a, not saved
        QListWidgetItem* target = macros()->findItems("b", Qt::MatchExactly).first();
        const QPoint at = macros()->visualItemRect(target).center();
        if (how == "down") {
            macros()->setFocus();
            QTest::keyClick(macros(), Qt::Key_Down);
        } else {
            QTest::mouseClick(macros()->viewport(), how == "right" ? Qt::RightButton : Qt::LeftButton, {}, at);
        }
        QCOMPARE(macros()->currentItem()->text(), QString("b"));
        QCOMPARE(shownEvents(), (QStringList{"+B", "10ms", "-B"}));
        QCOMPARE(child<QSpinBox>("NumberEdit")->value(), 2);
        QVERIFY(!child<QToolButton>("Save")->isEnabled());
        m_page->on_Save_clicked();
        QCOMPARE(fileBytes(m_folder + "/b.ini"), b);
        QCOMPARE(fileBytes(m_folder + "/a.ini"), a);
    }

    // "Edit event" answered after an image from the mouse reloaded the rows:
    // the answer was for a row that is gone and changes nothing.
    void editEventAfterTheRowsWereReloaded()
    {
        writeFile(m_folder + "/m.ini", "1\n0x04 1 0\n10ms\n0x04 1 1\n");
        m_page->LoadMacroList();
        select("m");
        events()->setCurrentRow(1);
        const QVector<MacroRow> mouseRows{MacroRow::key("0x05", 1, false), MacroRow::delay(30),
                                          MacroRow::key("0x05", 1, true)};
        ModalDialogDriver driver;
        // Row 1 is the pause, so Edit opens AddDelayTime. The handler sends the mouse image first
        // and answers afterwards, so the rows and m.ini come from the image and Save stays off.
        driver.expect("AddDelayTime", [&](QWidget* d) {
            emit PostMsg::GetInstance()->SigButtonToMacro(imageWithMacro("m", mouseRows), 0);
            QTest::keyClicks(d->findChild<QSpinBox*>("spinBox"), "250");
            ModalDialogDriver::click(d, "NewHong");
        });
        m_page->on_Amend_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownEvents(), (QStringList{"+B", "30ms", "-B"}));
        QVERIFY(!child<QToolButton>("Save")->isEnabled());
        QCOMPARE(fileBytes(m_folder + "/m.ini"), QByteArray("1\n0x05 1 0\n30ms\n0x05 1 1\n"));
    }

    // "Edit event" closed without an answer changes nothing, and there is
    // nothing to save.
    void editEventLeftUnansweredChangesNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("pause, closed with its cross") << 1 << "AddDelayTime" << "CloseButton";
        QTest::newRow("pause, cancelled") << 1 << "AddDelayTime" << "NewHong_2";
        QTest::newRow("key, closed with its cross") << 0 << "addKey" << "CloseButton";
        QTest::newRow("key, cancelled") << 0 << "addKey" << "NewHong_2";
    }

    // Row 0 is a key and opens addKey; row 1 is a pause and opens AddDelayTime. Closing with the
    // title-bar cross and pressing the second button must both leave the rows as loaded.
    void editEventLeftUnansweredChangesNothing()
    {
        QFETCH(int, row);
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        const QByteArray file("1\n0x04 1 0\n10ms\n0x04 1 1\n");
        writeFile(m_folder + "/m.ini", file);
        m_page->LoadMacroList();
        select("m");
        events()->setCurrentRow(row);
        ModalDialogDriver driver;
        driver.expect(dialog, [button](QWidget* d) { ModalDialogDriver::click(d, button); });
        m_page->on_Amend_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(shownEvents(), (QStringList{"+A", "10ms", "-A"}));
        QVERIFY(!child<QToolButton>("Save")->isEnabled());
    }

    // A file put into the macro folder after the list was read is a macro of
    // that name all the same: New and Import say the name exists and leave
    // the file as it is.
    void newAndImportKeepAFileTheListDoesNotShow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("new") << "new";
        QTest::newRow("import") << "import";
    }

    // late.ini is exported to get an exchange file for the name late, then removed, and the list
    // is reloaded so it is empty. late.ini is then written again without reloading, so New and
    // Import must check the folder itself, not the list.
    void newAndImportKeepAFileTheListDoesNotShow()
    {
        QFETCH(QString, action);
        const QString exchange = m_home.path() + "/late-export.ini";
        writeFile(m_folder + "/late.ini", "1\n0x05 1 0\n10ms\n0x05 1 1\n");
        m_page->LoadMacroList();
        select("late");
        Macro::setFileChooser([&](QWidget*, const QString&, bool) { return exchange; });
        m_page->ExPortMacro();
        QVERIFY(QFile::remove(m_folder + "/late.ini"));
        m_page->LoadMacroList();
        QVERIFY(shownMacros().isEmpty());

        // Put there while the program runs: the list does not show it.
        const QByteArray late("3\n0x04 1 0\n10ms\n0x04 1 1\n");
        writeFile(m_folder + "/late.ini", late);
        ModalDialogDriver driver;
        if (action == "new")
            answerName(driver, "late");
        driver.expect("SameMacro", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
        if (action == "new")
            m_page->on_NewHong_clicked();
        else
            m_page->InPortMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(fileBytes(m_folder + "/late.ini"), late);
    }

    // A short list cleared whole is an edit: the save tells the button page.
    void clearingAShortListIsAnEdit()
    {
        writeFile(m_folder + "/s.ini", "1\n0x04 1 0\n10ms\n0x04 1 1\n");
        m_page->LoadMacroList();
        select("s");
        QSignalSpy saved(PostMsg::GetInstance(), SIGNAL(SigUpDataMacro(QString, int)));
        // DeleteKey empties the whole three-row list here. Saving then writes only the repeat line
        // and emits SigUpDataMacro once, for "s" with 0.
        m_page->on_DeleteKey_clicked();
        QVERIFY(shownEvents().isEmpty());
        m_page->on_Save_clicked();
        QCOMPARE(fileBytes(m_folder + "/s.ini"), QByteArray("1\n"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0), (QVariantList{"s", 0}));
    }

    // A macro file that cannot be read whole is refused with the notice, and
    // neither Save nor a macro from the mouse ever writes over it.
    void filesNotReadWholeAreNeverReplaced_data()
    {
        QTest::addColumn<int>("keyRows");
        QTest::newRow("20,000 rows: too large to read") << 10000;
        QTest::newRow("7,000 rows: more events than a macro holds") << 3500;
    }

    // big alternates press and release of 0x04 with 5 ms between rows and begins 1, 0x04 1 0, 5ms,
    // 0x04 1 1. Selecting it shows the refusal and no rows. An edit followed by Save shows the
    // refusal again. A macro image from the mouse for big must not rewrite the file either.
    void filesNotReadWholeAreNeverReplaced()
    {
        QFETCH(int, keyRows);
        QByteArray big("1\n");
        for (int i = 0; i < keyRows; ++i)
            big += QByteArray(i ? "5ms\n" : "") + "0x04 1 " + (i % 2 ? "1" : "0") + "\n";
        writeFile(m_folder + "/big.ini", big);
        m_page->LoadMacroList();
        const QString refused = LanguageTables::text(LanguageSection::Macro, 0, 25);
        ModalDialogDriver driver;
        QStringList texts;
        auto answer = [&](QWidget* d) {
            texts << ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        };
        driver.expect("MacroFileRefused", answer);
        select("big");
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QVERIFY(shownEvents().isEmpty());

        driver.expect("MacroFileRefused", answer);
        choose(4);
        m_page->on_Save_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(texts, (QStringList{refused, refused}));
        emit PostMsg::GetInstance()->SigButtonToMacro(imageWithMacro("big", {MacroRow::key("0x05", 1, false)}), 0);
        QCOMPARE(fileBytes(m_folder + "/big.ini"), big);
    }

    // The listed macro's file is swapped for something that is no macro file
    // before Save: the notice says it is no macro file (not that the folder or
    // disk is at fault), and nothing at the path or beyond its links changes.
    void saveOverAFileThatIsNoMacroFile_data()
    {
        QTest::addColumn<PathShape::Shape>("shape");
        for (PathShape::Shape shape : {PathShape::DanglingLink, PathShape::LinkLoop, PathShape::LinkToDeviceNode,
                                       PathShape::Fifo, PathShape::LinkToFifo, PathShape::Folder})
            QTest::newRow(qPrintable(PathShape::name(shape))) << shape;
    }

    // unavailable() gives a reason when the shape cannot be made here, and the row is then skipped
    // with that reason. The file is removed and replaced after the page has listed it, so Save
    // aims at whatever now stands there. standing() records what is at the path before and after,
    // and the two must match.
    void saveOverAFileThatIsNoMacroFile()
    {
        QFETCH(PathShape::Shape, shape);
        const QString unavailable = PathShape::unavailable(shape);
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        const QString path = m_folder + "/s.ini";
        writeFile(path, "1\n");
        m_page->LoadMacroList();
        select("s");
        QVERIFY(QFile::remove(path));
        QTemporaryDir elsewhere(m_home.path() + "/elsewhere-XXXXXX");
        QString why;
        QVERIFY2(PathShape::make(shape, path, elsewhere.path(), &why), qPrintable(why));
        const QString before = PathShape::standing(path);

        ModalDialogDriver driver;
        QString text;
        driver.expect("MacroFileRefused", [&](QWidget* d) {
            text = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
        choose(4);
        m_page->on_Save_clicked();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(text, LanguageTables::text(LanguageSection::Macro, 0, 25));
        QCOMPARE(PathShape::standing(path), before);
    }

    // An export onto a path where no file stands says what stands there (not
    // that the folder or the disk is at fault), and leaves it as it is.
    void exportOntoWhatIsNoFile_data()
    {
        QTest::addColumn<PathShape::Shape>("shape");
        QTest::addColumn<int>("standing");  // text position of what the notice says stands there
        QTest::newRow("FIFO") << PathShape::Fifo << 28;
        QTest::newRow("link to a FIFO") << PathShape::LinkToFifo << 28;
        QTest::newRow("device node") << PathShape::DeviceNode << 29;
        QTest::newRow("folder") << PathShape::Folder << 30;
        QTest::newRow("socket") << PathShape::Socket << 31;
        QTest::newRow("dangling link") << PathShape::DanglingLink << 32;
        QTest::newRow("link loop") << PathShape::LinkLoop << 32;
    }

    // The expected notice is entry 27 of the Macro section, filled with the native path and with
    // the text at the data row's position. Every language must have a non-empty text at that
    // position.
    void exportOntoWhatIsNoFile()
    {
        QFETCH(PathShape::Shape, shape);
        QFETCH(int, standing);
        const QString unavailable = PathShape::unavailable(shape);
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        writeFile(m_folder + "/s.ini", "1\n0x04 1 0\n10ms\n0x04 1 1\n");
        m_page->LoadMacroList();
        select("s");
        QTemporaryDir elsewhere(m_home.path() + "/elsewhere-XXXXXX");
        const QString path = elsewhere.path() + "/out.ini";
        QString why;
        QVERIFY2(PathShape::make(shape, path, elsewhere.path(), &why), qPrintable(why));
        const QString before = PathShape::standing(path);

        ModalDialogDriver driver;
        QString text;
        driver.expect("MacroFileRefused", [&](QWidget* d) {
            text = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
        Macro::setFileChooser([&](QWidget*, const QString&, bool) { return path; });
        m_page->ExPortMacro();
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        for (int language = 0; language < kLanguageCount; ++language)
            QVERIFY(!LanguageTables::text(LanguageSection::Macro, language, standing).isEmpty());
        QCOMPARE(text, LanguageTables::text(LanguageSection::Macro, 0, 27)
                           .arg(QDir::toNativeSeparators(path), LanguageTables::text(LanguageSection::Macro, 0, standing)));
        QCOMPARE(PathShape::standing(path), before);
    }

    // A macro folder that cannot be written: each change says so and the list
    // keeps showing what is on disk.
    void unwritableFolderChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("new") << "new";
        QTest::newRow("save") << "save";
        QTest::newRow("delete") << "delete";
        QTest::newRow("rename") << "rename";
        QTest::newRow("import") << "import";
    }

    // For import, an exchange file for "other" is exported first and other.ini is then removed, so
    // the import has a free name and only the folder can stop it. readOnly lives in its own block
    // around the action. Each action must show entry 26 and leave the same files, the same list
    // and kept.ini unchanged.
    void unwritableFolderChangesNothing()
    {
        QFETCH(QString, action);
        const QByteArray kept("1\n0x04 1 0\n10ms\n0x04 1 1\n");
        writeFile(m_folder + "/kept.ini", kept);
        m_page->LoadMacroList();
        select("kept");
        const QString exchange = m_home.path() + "/other.ini";
        if (action == "import") {
            writeFile(m_folder + "/other.ini", "1\n");
            m_page->LoadMacroList();
            select("other");
            Macro::setFileChooser([&](QWidget*, const QString&, bool) { return exchange; });
            m_page->ExPortMacro();
            QVERIFY(QFile::remove(m_folder + "/other.ini"));
            m_page->LoadMacroList();
            select("kept");
        }
        const QStringList before = QDir(m_folder).entryList(QDir::Files);
        ModalDialogDriver driver;
        if (action == "new" || action == "rename")
            answerName(driver, "fresh");
        if (action == "delete")
            driver.expect("DeleteConfirm", [](QWidget* d) { ModalDialogDriver::click(d, "NewHong"); });
        QString text;
        driver.expect("MacroFileRefused", [&](QWidget* d) {
            text = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "NewHong");
        });
        {
            UnwritableFolder readOnly(m_folder);
            if (action == "new") {
                m_page->on_NewHong_clicked();
            } else if (action == "save") {
                choose(4);
                m_page->on_Save_clicked();
            } else if (action == "delete") {
                m_page->on_DeleteHong_clicked();
            } else if (action == "rename") {
                m_page->RenameMacro();
            } else {
                m_page->InPortMacro();
            }
            QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        }
        QCOMPARE(text, LanguageTables::text(LanguageSection::Macro, 0, 26));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), before);
        QCOMPARE(shownMacros(), QStringList{"kept"});
        QCOMPARE(fileBytes(m_folder + "/kept.ini"), kept);
    }

    // For each language, every label, checkbox and button is measured against its size: a one-line
    // label by its text advance against its contents width, a wrapping label by its height for its
    // width, a checkbox by its size hint, and any other button by its text advance plus 8 px.
    // QCheckBox is tested before QAbstractButton because a checkbox is also an abstract button,
    // and its hint includes the box. Every shortfall is collected, so one run lists them all.
    void shippedTextsFit()
    {
        QStringList cut;
        for (int language = 0; language < kLanguageCount; ++language) {
            m_page->SlotAllLanguage(language);
            for (QWidget* w : m_page->findChildren<QWidget*>()) {
                int needed = 0;
                if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
                    needed = label->fontMetrics().horizontalAdvance(label->text()) - label->contentsRect().width();
                else if (auto* label = qobject_cast<QLabel*>(w))
                    needed = label->heightForWidth(label->width()) - label->height();
                else if (auto* box = qobject_cast<QCheckBox*>(w))
                    needed = box->sizeHint().width() - box->width();
                else if (auto* button = qobject_cast<QAbstractButton*>(w))
                    needed = button->fontMetrics().horizontalAdvance(button->text()) + 8 - button->width();
                if (needed > 0)
                    cut << QString("%1 %2: \"%3\" lacks %4 px")
                               .arg(language)
                               .arg(w->objectName(), w->property("text").toString())
                               .arg(needed);
            }
        }
        // Language 0 is restored before QVERIFY2, which returns on failure and would otherwise
        // skip the reset.
        m_page->SlotAllLanguage(0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestMacroPage)
#include "tst_macropage.moc"
