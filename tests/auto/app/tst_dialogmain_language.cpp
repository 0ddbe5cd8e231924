/*
 * Checks which language the main window starts in, given a language index left in the registry at
 * installation and a "Language" entry in Macro.ini, and how it reports settings files it cannot
 * read. prepare sets up both sources and clears the language state. startWindow builds a
 * DialogMain and records the three language broadcasts plus the tray and list page texts. Each
 * test compares these with the stored entry, the registry and g_LanguageIndex. The registry value
 * must be gone after any start, and a later stored choice must outlast the next start.
 */
#include "app/DialogMain.h"
#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"
#include "ui/home/DialogChange.h"

#include "ModalDialogDriver.h"
#include "UnreadableFile.h"

#include <HidSimControl.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

// The language chosen at installation is taken over once; the stored language
// is what every window starts in.
class tst_DialogMainLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startLanguage_data();
    void startLanguage();
    void handOverHappensOnce();
    void unusableSettingsAreSaidOnceAtStart_data();
    void unusableSettingsAreSaidOnceAtStart();

private:
    // What one window start produced: the language broadcasts in the order they came, the tray
    // menu's first entry and the list page's hint label.
    struct Start
    {
        // Tagged by signal, e.g. language 3 gives "A3", "B3", "All3".
        QStringList broadcasts;
        QString trayRestoreText;
        QString listHint;
    };
    static Start startWindow();
    static void prepare(const QVariant& installed, const QString& stored);
    static QString storedLanguage()
    {
        return SettingsStore::instance()->value("Language", "Language");
    }
};

void tst_DialogMainLanguage::initTestCase()
{
    AppPaths::setApplicationDirOverride(DESKLINK_APP_DIR);
    // The tray menu's texts are read below.
    DialogMain::setTrayAvailabilityForTests([] { return true; });
    ConfigSettings::resetForTests();
    QVERIFY(hidsim::HidSimControl::reset(R"({"vendorId": "3A7C", "mice": [], "receivers": []})"));
}

// A null stored leaves Macro.ini without a language entry and an invalid installed leaves no
// registry value. g_LanguageIndex is set to -1 so a start that never sets it fails the comparison.
void tst_DialogMainLanguage::prepare(const QVariant& installed, const QString& stored)
{
    // Deleted before the store is reset, so the only language entry afterwards is the one written
    // below.
    QFile::remove(AppPaths::macroIniPath());
    SettingsStore::resetForTests();
    if (!stored.isNull())
        SettingsStore::instance()->setValue("Language", "Language", stored);
    Registry::remove(Registry::languageKeyPath(), "LanguageIndex");
    if (installed.isValid())
        Registry::setValue(Registry::languageKeyPath(), "LanguageIndex", installed);
    LanguageTables::clear();
    g_LanguageIndex = -1;
}

tst_DialogMainLanguage::Start tst_DialogMainLanguage::startWindow()
{
    Start start;
    // Owns the three connections: they go when it is destroyed at return, so no later broadcast
    // writes into the by-reference captured start.
    QObject scope;
    PostMsg* bus = PostMsg::GetInstance();
    connect(bus, &PostMsg::SigLanguageSameA, &scope, [&](int l) { start.broadcasts << QString("A%1").arg(l); });
    connect(bus, &PostMsg::SigLanguageSameB, &scope, [&](int l) { start.broadcasts << QString("B%1").arg(l); });
    connect(bus, &PostMsg::SigAllLanguage, &scope, [&](int l) { start.broadcasts << QString("All%1").arg(l); });

    std::unique_ptr<DialogMain> window(new DialogMain());
    window->SlotChangeSize(2);
    // Compared later with entry 0 of the DialogMain language section.
    start.trayRestoreText = window->trayMenu()->actions().first()->text();
    start.listHint = window->listPage()->findChild<QLabel*>("label_3")->text();
    window->slotActionMain();
    return start;
}

void tst_DialogMainLanguage::startLanguage_data()
{
    QTest::addColumn<QVariant>("installed");  // registry value; invalid: none
    QTest::addColumn<QString>("stored");      // Macro.ini before; null: none
    QTest::addColumn<QString>("storedAfter"); // empty: not written
    QTest::addColumn<int>("language");

    // The registry index is copied into Macro.ini as text: here "3" is written and the window
    // starts in 3.
    QTest::newRow("installed 3") << QVariant(3) << QString() << "3" << 3;
    QTest::newRow("installed 3 replaces a stored 5") << QVariant(3) << "5" << "3" << 3;
    // Index 0 is taken as the start language, yet no entry is written to Macro.ini.
    QTest::newRow("installed 0 writes nothing") << QVariant(0) << QString() << "" << 0;
    QTest::newRow("nothing installed, stored 5") << QVariant() << "5" << "5" << 5;
    QTest::newRow("nothing at all") << QVariant() << QString() << "" << 0;
    QTest::newRow("stored text that is no number") << QVariant() << "abc" << "abc" << 0;
    // The text "42" is kept in the file, but no language has that index, so the window starts in
    // 0.
    QTest::newRow("stored index without a language") << QVariant() << "42" << "42" << 0;
    // A hand-over that names none of the ten languages is dropped; the stored
    // choice stays and is what the windows start in.
    QTest::newRow("installed 99 beside a stored 2") << QVariant(99) << "2" << "2" << 2;
    QTest::newRow("installed -1 beside a stored 2") << QVariant(-1) << "2" << "2" << 2;
    QTest::newRow("installed 10 beside a stored 2") << QVariant(10) << "2" << "2" << 2;
    QTest::newRow("installed text beside a stored 2") << QVariant("fr") << "2" << "2" << 2;
}

void tst_DialogMainLanguage::startLanguage()
{
    QFETCH(QVariant, installed);
    QFETCH(QString, stored);
    QFETCH(QString, storedAfter);
    QFETCH(int, language);

    prepare(installed, stored);
    const Start start = startWindow();

    // Empty storedAfter marks rows where the table expects no entry written.
    QCOMPARE(storedLanguage(), storedAfter);
    // Holds for every row, including the dropped hand-overs 99, -1, 10 and "fr".
    QVERIFY(!Registry::contains(Registry::languageKeyPath(), "LanguageIndex"));
    QCOMPARE(g_LanguageIndex, language);
    // Exactly one broadcast of each kind, in the order A, B, All, all carrying the chosen index.
    QCOMPARE(start.broadcasts, QStringList({QString("A%1").arg(language), QString("B%1").arg(language),
                                            QString("All%1").arg(language)}));
    QCOMPARE(start.trayRestoreText, LanguageTables::text(LanguageSection::DialogMain, language, 0));
    QCOMPARE(start.listHint, LanguageTables::text(LanguageSection::DialogChange, language, 1));
    // Without this, two empty texts would pass the comparisons above.
    QVERIFY(!start.trayRestoreText.isEmpty());
}

void tst_DialogMainLanguage::handOverHappensOnce()
{
    prepare(QVariant(3), QString());
    startWindow();
    QCOMPARE(storedLanguage(), QString("3"));

    // The user picks another language; the next start must keep it.
    SettingsStore::instance()->setValue("Language", "Language", "6");
    // Drops the tables the first start loaded, as prepare does, so the second start loads them
    // again.
    LanguageTables::clear();
    startWindow();
    QCOMPARE(storedLanguage(), QString("6"));
    QCOMPARE(g_LanguageIndex, 6);
}

void tst_DialogMainLanguage::unusableSettingsAreSaidOnceAtStart_data()
{
    QTest::addColumn<bool>("macroIni");     // Macro.ini unusable
    QTest::addColumn<bool>("registryIni");  // Registry.ini unusable
    // The dangling-link row also sets this; the data tag tells the two apart.
    QTest::addColumn<bool>("fifo");         // a FIFO (or dangling link) in its place, else an unreadable file
    QTest::newRow("Macro.ini unreadable") << true << false << false;
    QTest::newRow("Registry.ini unreadable") << false << true << false;
    QTest::newRow("both unreadable") << true << true << false;
    QTest::newRow("Macro.ini a FIFO") << true << false << true;
    QTest::newRow("Registry.ini a FIFO") << false << true << true;
    QTest::newRow("Macro.ini a dangling link") << true << false << true;
    QTest::newRow("both readable") << false << false << false;
}

// A settings file that cannot be read (or is no file at all) is said once,
// when the window comes up, naming the file; the window comes up on the
// defaults, and the file is left as it was. A FIFO in its place blocks nothing.
void tst_DialogMainLanguage::unusableSettingsAreSaidOnceAtStart()
{
    QFETCH(bool, macroIni);
    QFETCH(bool, registryIni);
    QFETCH(bool, fifo);
    // A readable Macro.ini therefore starts the window in language 2.
    prepare(QVariant(), "2");
    // The record of a receiver that is away: it stays until that receiver is back.
    QVERIFY(Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "211,8,51,23"));
    SettingsStore::resetForTests();
    const QString macroPath = AppPaths::macroIniPath();
    const QString registryPath = Registry::filePath();
    auto contentOf = [](const QString& path) {
        QFile file(path);
        return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    const QByteArray macroBefore = contentOf(macroPath);
    const QByteArray registryBefore = contentOf(registryPath);
    QStringList unusable;
    if (macroIni)
        unusable << macroPath;
    if (registryIni)
        unusable << registryPath;
    std::vector<std::unique_ptr<UnreadableFile>> unreadable;
    for (const QString& path : unusable) {
        if (fifo) {
            // The real file is set aside and put back once the window is gone.
            QVERIFY(QFile::rename(path, path + ".kept"));
            if (QByteArray(QTest::currentDataTag()).contains("dangling"))
                QVERIFY(QFile::link(path + ".nothing", path));
            else
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else {
            unreadable.emplace_back(new UnreadableFile(path));
        }
    }

    QStringList told;
    ModalDialogDriver driver;
    // Any dialog other than the expected notice fails the test.
    driver.forbidDialogs(true);
    if (!unusable.isEmpty()) {
        driver.expect("SettingsNotSaved", [&](QWidget* d) {
            told << ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "CloseButton");
        });
    }
    {
        // Scoped so the window is destroyed before files are restored and compared.
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
        // Once: the window goes on without asking again.
        QTest::qWait(50);
        QCOMPARE(driver.seen().size(), unusable.isEmpty() ? 0 : 1);
        // What the unreadable Macro.ini holds is unknown: the window shows English.
        QCOMPARE(g_LanguageIndex, macroIni ? 0 : 2);
    }
    if (!unusable.isEmpty()) {
        QCOMPARE(told.size(), 1);
        for (const QString& path : unusable)
            QVERIFY2(told.first().contains(QDir::toNativeSeparators(path)), qPrintable(told.first()));
    }
    unreadable.clear();
    for (const QString& path : unusable) {
        if (fifo) {
            QVERIFY(QFileInfo(path).isSymLink() || (QFileInfo(path).exists() && !QFileInfo(path).isFile()));
            // Checks the link's target was never created by following it.
            QVERIFY(!QFileInfo::exists(path + ".nothing"));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + ".kept", path));
        }
    }
    QCOMPARE(contentOf(macroPath), macroBefore);
    QCOMPARE(contentOf(registryPath), registryBefore);
    // Leaves no settings state from this row to the next.
    SettingsStore::resetForTests();
}

QTEST_MAIN(tst_DialogMainLanguage)
#include "tst_dialogmain_language.moc"
