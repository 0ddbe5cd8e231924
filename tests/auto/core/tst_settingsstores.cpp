/*
 * Tests two settings layers against files in temporary folders. One is a read-only catalogue
 * (ConfigSettings), found under an overridden application folder, in which some values are Base64
 * text. The other is a per-user store (SettingsStore) under the test home that writes each change
 * through to disk. The tests also cover the SettingsFile reader and writer and the IniText
 * formatter beneath them, checked byte for byte and value for value against QSettings.
 * initTestCase writes the catalogue and resets both singletons before any test asks for an
 * instance. Each test that swaps paths or files calls resetForTests so that the next instance()
 * reads the disk again.
 */
#include "app/Globals.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/IniText.h"
#include "core/SettingsFile.h"
#include "core/SettingsStore.h"

#include "PathShape.h"
#include "TestHome.h"
#include "UnreadableFile.h"
#include "UnwritableFolder.h"

#include <QtTest>

#include <QColor>
#include <QDate>
#include <QRect>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Encodes text the way the catalogue holds its encoded values: UTF-8 bytes, then Base64, whose
// output is plain ASCII and so converts losslessly from Latin-1.
QString b64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

void writeFile(const QString& path, const QString& text)
{
    // Creates the parent folders first, so a path such as usersetting/Config.ini can be written
    // into a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY records the failure against the running test and returns from this helper
    // only.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A path that cannot be opened (missing, a folder, unreadable) reads as an empty array, so a
    // check that expects no file compares against empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// Qt runs these slots in the order they are declared. storeWritesThrough expects Language to be
// unset, so it relies on running before the later store tests that set it.
class tst_SettingsStores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void configValue_data();
    void configValue();
    void configList_data();
    void configList();
    void colour_data();
    void colour();
    void missingConfigFile();

    void storeWritesThrough();
    void storeValuesSurviveReopen();
    void eachWriteReportsItsOwnResult_data();
    void eachWriteReportsItsOwnResult();
    void concurrentUse();

    void textAsQtWritesIt_data();
    void textAsQtWritesIt();
    void readsAsQtReadsIt_data();
    void readsAsQtReadsIt();
    void handEditedFileStaysUsable_data();
    void handEditedFileStaysUsable();
    void writeThroughALinkMakesNothingBesideIt_data();
    void writeThroughALinkMakesNothingBesideIt();
    void aFifoSwappedInHoldsNoRead();

private:
    // The per-user store's file lies under this home's path, as storeWritesThrough checks.
    TestHome m_home;
    // Application folder whose usersetting/Config.ini serves as the catalogue. It is removed when
    // the test object goes.
    QTemporaryDir m_appDir;
};

void tst_SettingsStores::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_appDir.isValid());
    AppPaths::setApplicationDirOverride(m_appDir.path());
    // Encoded values go in through arg() as their Base64 form, and %3 is used twice. Every other
    // entry is literal, including deliberately bad ones (stray characters, only two colour items,
    // the value 256) that rows below expect to be skipped or refused.
    const QString ini = QStringLiteral(
        "[Option]\n"
        "VID=%1\n"
        "DeviceTotal=5\n"
        "CID=%2\n"
        "USB_PID=%3, %4\n"
        "Wireless_PID=%5\n"
        "Wireless2_PID=%3, @@@, MHgw*MD!Az\n"
        "Wireless4_PID=\n"
        "InterfaceId=MTIz\n"
        "Transition=not base64!\n"
        "LabelColor=255, 128, 0\n"
        "ButtonColor=10,20,30,40\n"
        "SliderColor=1,2\n"
        "ComboxTextColor=red,green,blue\n"
        "LinEditColor=0,256,0\n"
        "[Drive1]\n"
        "MID=27\n"
        "Sensor=%6\n"
        "MM=%7\n"
        "DM=OE*st!UjE=\n"
        "DPIRange=100,26000,50\n"
        "KeyParam1=0x05,1,2\n"
        "KeyParam2=\n"
        "XIn1=\"a, b\"\n"
        "Name=\u9f20\u6807\n")
        .arg(b64("0x1A2B"), b64("5"), b64("0x0001"), b64("0x0002"), b64("0x00F1"),
             b64(" PAW 33\r\n95\n"), b64("M\u9f20-1"));
    // Written before either singleton exists, so the first instance() reads this text.
    writeFile(m_appDir.path() + "/usersetting/Config.ini", ini);
    QCOMPARE(AppPaths::configIniPath(), m_appDir.path() + "/usersetting/Config.ini");
    // Drops any instance made earlier, so the next instance() reads the file just written under
    // the overridden folder.
    ConfigSettings::resetForTests();
    SettingsStore::resetForTests();
}

void tst_SettingsStores::cleanupTestCase()
{
    ConfigSettings::resetForTests();
    SettingsStore::resetForTests();
    AppPaths::setApplicationDirOverride(QString());
}

// Only the keys whose catalogue values were stored encoded come back decoded. InterfaceId holds
// "MTIz", which looks like Base64, yet it is returned unchanged, so decoding depends on the key
// and not on the text. Sensor shows the clean-up: " PAW 33\r\n95\n" decodes, and its spaces and
// line breaks are dropped, giving "PAW3395".
void tst_SettingsStores::configValue_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Base64 vendor id") << "Option" << "VID" << "0x1A2B";
    QTest::newRow("Base64 customer id") << "Option" << "CID" << "5";
    QTest::newRow("plain integer") << "Option" << "DeviceTotal" << "5";
    QTest::newRow("plain key holding Base64-like text stays") << "Option" << "InterfaceId" << "MTIz";
    QTest::newRow("plain key with odd text stays") << "Option" << "Transition" << "not base64!";
    QTest::newRow("decoded spaces and line breaks removed") << "Drive1" << "Sensor" << "PAW3395";
    QTest::newRow("Base64 of UTF-8 text") << "Drive1" << "MM" << "M\u9f20-1";
    QTest::newRow("characters outside Base64 skipped") << "Drive1" << "DM" << "8K-R1";
    QTest::newRow("plain UTF-8 text") << "Drive1" << "Name" << "\u9f20\u6807";
    QTest::newRow("quoted text with comma") << "Drive1" << "XIn1" << "a, b";
    QTest::newRow("list read as text") << "Drive1" << "DPIRange" << "100,26000,50";
    QTest::newRow("missing key") << "Option" << "Nothing" << "";
    QTest::newRow("missing group") << "Drive9" << "MID" << "";
    QTest::newRow("keys are case-sensitive") << "option" << "VID" << "";
}

void tst_SettingsStores::configValue()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ConfigSettings::instance()->value(group, key), expected);
}

// Items are split on commas and decoded one by one. In Wireless2_PID, "@@@" becomes an empty item
// rather than being dropped, so the list keeps three entries. An empty or missing value gives an
// empty list, not one empty item. The single MID gives a one-item list.
void tst_SettingsStores::configList_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two Base64 ids") << "Option" << "USB_PID" << QStringList{"0x0001", "0x0002"};
    QTest::newRow("one Base64 id") << "Option" << "Wireless_PID" << QStringList{"0x00F1"};
    QTest::newRow("characters outside Base64 skipped item by item")
        << "Option" << "Wireless2_PID" << QStringList{"0x0001", "", "0x0003"};
    QTest::newRow("empty value") << "Option" << "Wireless4_PID" << QStringList{};
    QTest::newRow("missing") << "Option" << "Wireless8_PID" << QStringList{};
    QTest::newRow("plain list") << "Drive1" << "DPIRange" << QStringList{"100", "26000", "50"};
    QTest::newRow("plain list not decoded") << "Drive1" << "KeyParam1" << QStringList{"0x05", "1", "2"};
    QTest::newRow("empty plain list") << "Drive1" << "KeyParam2" << QStringList{};
    QTest::newRow("single plain value") << "Drive1" << "MID" << QStringList{"27"};
}

void tst_SettingsStores::configList()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    QCOMPARE(ConfigSettings::instance()->valueList(group, key), expected);
}

// Only a key is given, and these keys sit in the catalogue's Option group. At least three items
// are needed, and items after the third are ignored: "10,20,30,40" gives "10,20,30". Each item
// must be a number from 0 to 255, so "0,256,0" is refused. Spaces are trimmed, so "255, 128, 0"
// reads as "255,128,0".
void tst_SettingsStores::colour_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("three items") << "LabelColor" << true << "255,128,0";
    QTest::newRow("extra items ignored") << "ButtonColor" << true << "10,20,30";
    QTest::newRow("two items") << "SliderColor" << false << "";
    QTest::newRow("missing") << "LinEditColorSecond" << false << "";
    QTest::newRow("not numbers") << "ComboxTextColor" << false << "";
    QTest::newRow("out of range") << "LinEditColor" << false << "";
}

void tst_SettingsStores::colour()
{
    QFETCH(QString, key);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    // Sentinel values that let the else-branch prove a refused lookup leaves both outputs
    // untouched.
    QColor c(Qt::magenta);
    QString t = QStringLiteral("unchanged");
    QCOMPARE(ConfigSettings::instance()->colour(key, &c), ok);
    QCOMPARE(ConfigSettings::instance()->colourText(key, &t), ok);
    if (ok) {
        QCOMPARE(t, text);
        // Rebuilds the text from the QColor channels, so colour() and colourText() must agree with
        // each other.
        QCOMPARE(QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()), text);
    } else {
        QCOMPARE(c, QColor(Qt::magenta));
        QCOMPARE(t, QStringLiteral("unchanged"));
    }
}

void tst_SettingsStores::missingConfigFile()
{
    // A folder with no usersetting/Config.ini, making the catalogue missing for this test only.
    QTemporaryDir empty;
    AppPaths::setApplicationDirOverride(empty.path());
    ConfigSettings::resetForTests();
    ConfigSettings* cfg = ConfigSettings::instance();
    QCOMPARE(cfg->filePath(), empty.path() + "/usersetting/Config.ini");
    QCOMPARE(cfg->value("Option", "VID"), QString());
    // A missing value is an empty string, and toInt() of that is 0, so callers reading counts get
    // 0.
    QCOMPARE(cfg->value("Option", "DeviceTotal").toInt(), 0);
    QVERIFY(cfg->valueList("Option", "USB_PID").isEmpty());
    // The lookup fails on the missing file, and nullptr is passed as the output here.
    QVERIFY(!cfg->colour("LabelColor", nullptr));
    // Reading must not create the catalogue.
    QVERIFY(!QFile::exists(cfg->filePath()));

    // Points back at the real catalogue and resets, so that later tests read it again. The VID
    // check shows the reread happened.
    AppPaths::setApplicationDirOverride(m_appDir.path());
    ConfigSettings::resetForTests();
    QCOMPARE(ConfigSettings::instance()->value("Option", "VID"), QStringLiteral("0x1A2B"));
}

void tst_SettingsStores::storeWritesThrough()
{
    SettingsStore* store = SettingsStore::instance();
    // The store's file is derived from the test home, not from the application folder override.
    QCOMPARE(store->filePath(), m_home.path() + "/AppData/Local/Orvex DeskLink/Macro.ini");
    QCOMPARE(store->value("Language", "Language"), QString());
    // An unset value reads as an empty string, so toInt() gives 0.
    QCOMPARE(store->value("Language", "Language").toInt(), 0);

    QVERIFY(store->setValue("Language", "Language", "3"));
    // Reads the disk directly, to show setValue wrote the file before returning rather than only
    // keeping the value in memory.
    const QByteArray onDisk = readFile(store->filePath());
    QVERIFY2(onDisk.contains("[Language]") && onDisk.contains("Language=3"), onDisk.constData());

    // remove() also rewrites the file, so the old line must be gone from disk as well as from
    // value().
    QVERIFY(store->remove("Language", "Language"));
    QVERIFY(!readFile(store->filePath()).contains("Language=3"));
    QCOMPARE(store->value("Language", "Language"), QString());
}

void tst_SettingsStores::storeValuesSurviveReopen()
{
    SettingsStore* store = SettingsStore::instance();
    QVERIFY(store->setValue("AutoStart", "Enable", "1"));
    QVERIFY(store->setValue("FindNew", "IsShow", "a, b \u9f20"));
    // Drops the singleton, so the new instance can only know these values by reading the file.
    SettingsStore::resetForTests();
    store = SettingsStore::instance();
    QCOMPARE(store->value("AutoStart", "Enable"), QStringLiteral("1"));
    // A value with a comma, spaces and text outside ASCII must come back as one string, not as a
    // list.
    QCOMPARE(store->value("FindNew", "IsShow"), QStringLiteral("a, b \u9f20"));
}

void tst_SettingsStores::eachWriteReportsItsOwnResult_data()
{
    QTest::addColumn<bool>("unreadable");  // else a folder stands in the file's place
    QTest::addColumn<bool>("removing");
    QTest::newRow("value set after a failed write") << false << false;
    QTest::newRow("value removed after a failed write") << false << true;
    QTest::newRow("value set after a file that could not be read") << true << false;
    QTest::newRow("value removed after a file that could not be read") << true << true;
}

// A write that fails says so, and the next one, which succeeds, says that:
// one failure does not mark the store failed for good. The value that could
// not be stored is not written later behind the user's back either.
// A file that is there but could not be read stands for settings the store
// does not know: a write built on that empty read would replace every one of
// them, so it fails and leaves the file alone; once the file can be read, the
// next write keeps what it holds.
void tst_SettingsStores::eachWriteReportsItsOwnResult()
{
    QFETCH(bool, unreadable);
    QFETCH(bool, removing);
    // Starts from a fresh instance that reads whatever file earlier tests left.
    SettingsStore::resetForTests();
    SettingsStore* store = SettingsStore::instance();
    // Two stored keys: the later checks show that the key not being changed survives the failure.
    QVERIFY(store->setValue("Language", "Language", "2"));
    QVERIFY(store->setValue("AutoStart", "Enable", "1"));

    const QString ini = store->filePath();
    // Snapshot used to prove that a refused write left an unreadable file's bytes alone.
    const QByteArray before = readFile(ini);
    if (unreadable) {
        // Reset before the guard, so the new instance's first read meets the unreadable file. The
        // guard lives only inside this block.
        SettingsStore::resetForTests();
        UnreadableFile guard(ini);
        store = SettingsStore::instance();
        // The unreadable file reads as empty, which is exactly why a write built on it is refused.
        QCOMPARE(store->value("Language", "Language"), QString());
        QVERIFY(!store->setValue("Language", "Language", "5"));
        QVERIFY(!store->remove("AutoStart", "Enable"));
    } else {
        // A folder in the file's place: no write can succeed, not even as root.
        QVERIFY(QFile::remove(ini));
        // A folder holding an entry occupies the file's path, so the write at the next step cannot
        // put a file there.
        QVERIFY(QDir().mkpath(ini + "/x"));
        QVERIFY(!store->setValue("Language", "Language", "5"));
        // After the folder goes, no file exists at all. Yet Language=2 is expected on disk later,
        // so the next write rebuilds the file from what the store already holds.
        QVERIFY(QDir(ini).removeRecursively());
    }
    // Only in the unreadable case is there still a file whose bytes can be compared.
    if (unreadable)
        QCOMPARE(readFile(ini), before);

    if (removing)
        QVERIFY(store->remove("AutoStart", "Enable"));
    else
        QVERIFY(store->setValue("AutoStart", "Enable", "0"));
    // In both cases the refused value 5 is absent: Language still reads 2.
    QCOMPARE(store->value("Language", "Language"), QStringLiteral("2"));
    const QByteArray onDisk = readFile(ini);
    QVERIFY2(onDisk.contains("Language=2"), onDisk.constData());
    // Setting writes Enable=0, while removing leaves no Enable line at all. In neither case does
    // the old Enable=1 remain.
    QVERIFY2(onDisk.contains("Enable=0") == !removing && !onDisk.contains("Enable=1"), onDisk.constData());
    // A fresh instance reads the disk, confirming the file itself holds the surviving value.
    SettingsStore::resetForTests();
    QCOMPARE(SettingsStore::instance()->value("Language", "Language"), QStringLiteral("2"));
}

void tst_SettingsStores::concurrentUse()
{
    // Start from no instances so that creation itself races too.
    ConfigSettings::resetForTests();
    SettingsStore::resetForTests();
    // Six threads of forty rounds each, so every thread's last write is the value 39.
    const int threads = 6;
    const int rounds = 40;
    QVector<ConfigSettings*> configs(threads);
    QVector<SettingsStore*> stores(threads);
    std::atomic<int> wrong{0};
    QList<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        // Captures the shared vectors and counter by reference, and t by value, since the loop
        // variable changes while the threads run.
        workers << QThread::create([&, t] {
            configs[t] = ConfigSettings::instance();
            stores[t] = SettingsStore::instance();
            for (int i = 0; i < rounds; ++i) {
                if (configs[t]->value("Option", "VID") != QLatin1String("0x1A2B"))
                    ++wrong;
                if (configs[t]->valueList("Option", "USB_PID").size() != 2)
                    ++wrong;
                // Each thread has a key of its own, so its read-back must equal its own latest
                // write whatever the other threads store.
                const QString key = QStringLiteral("T%1").arg(t);
                stores[t]->setValue("Threads", key, QString::number(i));
                if (stores[t]->value("Threads", key) != QString::number(i))
                    ++wrong;
            }
        });
        workers.last()->start();
    }
    for (QThread* w : workers) {
        // A 30-second bound turns a deadlock into a failure instead of a hung run.
        QVERIFY(w->wait(30000));
        delete w;
    }
    QCOMPARE(wrong.load(), 0);
    // Every thread must have received the same instance, showing the race on creation still
    // produced one singleton.
    for (int t = 1; t < threads; ++t) {
        QCOMPARE(configs[t], configs[0]);
        QCOMPARE(stores[t], stores[0]);
    }
    SettingsStore::resetForTests();
    // After the reset, each key read from disk must hold rounds - 1, that is 39, its final write.
    for (int t = 0; t < threads; ++t)
        QCOMPARE(SettingsStore::instance()->value("Threads", QStringLiteral("T%1").arg(t)),
                 QString::number(rounds - 1));
}

// Keys are "group/key" paths as QSettings takes them. "top" has no slash, so it lands in the
// file's General section. The rows cover quoting, escapes, names that need percent-encoding,
// tagged types and lists.
void tst_SettingsStores::textAsQtWritesIt_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::newRow("groups") << QVariantMap{{"Language/Language", "3"}, {"AutoStart/Enable", "1"},
                                           {"FindNew/IsShow", "0"}, {"top", "level"}};
    QTest::newRow("nested key path") << QVariantMap{{"Orvex DeskLink/Orvex DeskLink/Mouse Drive Test/MouseVer0105", "1.02"},
                                                    {"Microsoft/Windows/CurrentVersion/Run/desklink", "/opt/a b/desklink"}};
    QTest::newRow("special characters")
        << QVariantMap{{"G r=p/k;e y", " lead, trail "}, {"G/quote", "say \"hi\" = \\x ;#"},
                       {"G/\u9f20\u6807", "\u00e9\u00df\u9f20\t\n"}, {"G/empty", ""}, {"G/at", "@Variant(x)"}};
    QTest::newRow("lists and numbers")
        << QVariantMap{{"G/list", QStringList{"a", "b, c", ""}}, {"G/one", QStringList{"x"}}, {"G/int", 42},
                       {"G/bool", true}, {"G/bytes", QByteArray("\x00\x01z", 3)}};
    QTest::newRow("escapes and characters outside ASCII")
        << QVariantMap{{"E/nul then digits", QString::fromUtf16(u"a\0" "0f9z", 6)},
                       {"E/controls", QString::fromUtf16(u"\a\b\f\v\x01\x1f\x7f!", 8)},
                       {"E/latin", "\u00ff\u0080 caf\u00e9"}, {"E/emoji", QString::fromUtf8("\xf0\x9f\x90\xad x")},
                       {"E/hex after escape", "\x01" "abcG"}, {"E/only blanks", "  "}, {"E/tab end", "x\t"},
                       {"E/backslash end", "x\\"}, {"E/semicolon", "a;b"}};
    QTest::newRow("group and key names")
        << QVariantMap{{"General/g", "1"}, {"general/h", "2"}, {"%General/i", "3"}, {"a%b/c d", "4"},
                       {"\u9f20/\u6807%U0041", "5"}, {"x/y/z", "6"}, {"_.-/ok", "7"}, {"[b]/k", "8"}};
    QTest::newRow("tagged values")
        << QVariantMap{{"T/rect", QRect(1, -2, 30, 40)}, {"T/size", QSize(5, 6)}, {"T/point", QPoint(-7, 8)},
                       {"T/invalid", QVariant()}, {"T/double", 2.5}, {"T/float", 1.5f},
                       {"T/date", QDate(2024, 2, 29)}, {"T/colour", QVariant::fromValue(QColor(1, 2, 3))},
                       {"T/at at", "@@x"}, {"T/string with nul", QString::fromUtf16(u"a\0b", 3)},
                       {"T/long", Q_INT64_C(-9000000000)}, {"T/unsigned", 4000000000u}};
    QTest::newRow("lists of values")
        << QVariantMap{{"L/empty", QStringList{}}, {"L/one value", QVariantList{7}},
                       {"L/values", QVariantList{1, "two", QByteArray("3")}}, {"L/tagged", QStringList{"@a", "b"}},
                       {"L/quoted", QStringList{" x", "y ", "a\"b", "c,d"}}, {"L/no values", QVariantList{}}};
}

namespace {
// What QSettings itself reads of a file, key by key, under the name it looks
// each key up by ("a//b/" as "a/b"). It keeps what it read or wrote of a file
// by its name, for the life of the process: it is given a copy under a name of
// its own.
QVariantMap qtRead(const QString& file, QSettings::Format format, const char* codec)
{
    // A counter gives every call a copy with a fresh name, such as "file.ini.qt-1" and then
    // "file.ini.qt-2". This keeps QSettings' per-process memory of a path from answering with
    // stale content.
    static int s_copies = 0;
    const QString copy = QStringLiteral("%1.qt-%2").arg(file).arg(++s_copies);
    // On failure the result is a map with a marker key that no expected map contains, so the
    // comparison fails instead of passing on empty maps.
    if (!QFile::copy(file, copy))
        return {{"copy failed", file}};
    QSettings qt(copy, format);
    if (codec)
        qt.setIniCodec(codec);
    QVariantMap values;
    for (const QString& key : qt.allKeys()) {
        // SkipEmptyParts collapses empty segments, so "a//b/" becomes "a/b". A key made only of
        // slashes gives an empty name and is left out.
        const QString name = key.split('/', Qt::SkipEmptyParts).join('/');
        if (!name.isEmpty())
            values.insert(name, qt.value(key));
    }
    return values;
}

void compareValues(const QVariantMap& ours, const QVariantMap& qt)
{
    // Compares the key sets first, then each value by type and by value. The type check stops, for
    // instance, a QString "1" from passing for an int 1 through QVariant's own conversion.
    QCOMPARE(ours.keys(), qt.keys());
    for (auto it = qt.cbegin(); it != qt.cend(); ++it) {
        const QVariant mine = ours.value(it.key());
        QVERIFY2(mine.userType() == it.value().userType() && mine == it.value(),
                 qPrintable(QStringLiteral("%1: %2 (%3), QSettings %4 (%5)")
                                .arg(it.key(), mine.toString(), QLatin1String(mine.typeName()),
                                     it.value().toString(), QLatin1String(it.value().typeName()))));
    }
}
}  // namespace

// Existing files read the same and new ones are written as they always were:
// the bytes are those QSettings writes of the same values to a file of its own,
// and they read back as QSettings reads them.
void tst_SettingsStores::textAsQtWritesIt()
{
    QFETCH(QVariantMap, values);
    QTemporaryDir dir(m_home.path() + "/qt-XXXXXX");
    // Both formats are tried. On Linux, NativeFormat also writes INI text, and only IniFormat
    // takes the UTF-8 codec.
    for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat}) {
        const char* codec = format == QSettings::IniFormat ? "UTF-8" : nullptr;
        const QString direct = dir.filePath(QStringLiteral("direct-%1.ini").arg(int(format)));
        {
            QSettings qt(direct, format);
            if (codec)
                qt.setIniCodec(codec);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                qt.setValue(it.key(), it.value());
        }
        const QByteArray qtText = readFile(direct);
        // IniText must produce exactly the bytes QSettings wrote for the same values.
        QCOMPARE(IniText::text(values, QTextCodec::codecForName(codec)), qtText);
        // Written, unless a value would not read back as it was given (a
        // group "general" reads back as "General", say).
        const bool readsBack = qtRead(direct, format, codec) == values;
        const QString path = dir.filePath(QStringLiteral("ours-%1.ini").arg(int(format)));
        const SettingsFile file(path, format, codec);
        QString error;
        // SettingsFile must write exactly when QSettings would read the values back unchanged.
        // When it refuses, no file may appear, and readFile of the missing path gives empty bytes.
        QVERIFY2(file.write(values, &error) == readsBack, qPrintable(error));
        QCOMPARE(readFile(path), readsBack ? qtText : QByteArray());

        QVariantMap back;
        // Reading QSettings' own file through SettingsFile must give what QSettings itself reads
        // from it.
        QVERIFY(SettingsFile(direct, format, codec).read(&back));
        compareValues(back, qtRead(direct, format, codec));
        // Stops after the first failing format, so one row gives one failure report.
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_SettingsStores::readsAsQtReadsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("comments, blanks and lines that are no setting")
        << QByteArray("; note\n\n  [A]  \n\tb = 1 ; said\nno equals sign\n;c=2\n  d\t=\t 3 \t\n[B\ne=4\n[]\nf=5\n");
    QTest::newRow("line ends of every kind")
        << QByteArray("[A]\r\nb=1\r\nc=2\rd=3\n\re=\"x\r\ny\"\nf=a\\\r\nb\ng=a\\\n\rb\n");
    QTest::newRow("quotes, escapes and lists")
        << QByteArray("[Q]\na=\"  x  \"\nb=\"a,b\", c ,\"\"\nc=\\x41\\x4a2 \\101\\7!\\q\\\nd=\\x\nd2=x\\\n"
                      "e=a\\tb\\\"c\\?\\'\nf= , \nf2=,\ng=@@at\nh=a \"b\" c\ni=\"unended\nj=x\\xZ\nk=a;b\n"
                      "n=\\x123456789abcDEF0 \\1234567\n");
    QTest::newRow("tagged values")
        << QByteArray("[T]\nr=@Rect(1 2 3 4)\nr2=@Rect(1 2)\ns=@Size(5 6)\np=@Point(7 8)\nn=@Invalid()\n"
                      "b=@ByteArray(\\0\\x1z)\nst=@String(a\\0b)\nv=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1-)\n"
                      "l=@Invalid(), x\nm=@@a, @b\nu=@Unknown(1)\nw=@Rect\n");
    QTest::newRow("groups and key names")
        << QByteArray("top=1\n[General]\ng=2\n[%General]\nh=3\n[general]\ni=4\n[a%20b]\nc%3Dd=5\n"
                      "[%U9F20\\x]\n%U6807=6\n[A]\nk=7\n[B]\nk=8\n[A]\nk=9\nl=10\n[A]\nl=11\n"
                      "[/lead]\nm=12\n[n]\no\\\\p=13\n/q=14\n%zz=15\n%=16\n%U12=17\n=18\n");
    QTest::newRow("a key both outside and in its group") << QByteArray("[General]\na\\b=1\n[a]\nb=2\n");
    QTest::newRow("text outside ASCII")
        << QByteArray("[X]\nutf8=\xe9\xbc\xa0 caf\xc3\xa9\nlatin=caf\xe9\nkey\xc3\xa9=1\nlist=\xe9\xbc\xa0, \xc3\xa9\n");
    QTest::newRow("byte order mark, then a group") << QByteArray("\xEF\xBB\xBF[U]\na=\xe9\xbc\xa0\n");
    QTest::newRow("byte order mark, then a key") << QByteArray("\xEF\xBB\xBF" "a=\xe9\xbc\xa0\nb=2\n");
}

// Files made or changed by hand, or by other programs, read as QSettings reads them.
void tst_SettingsStores::readsAsQtReadsIt()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir(m_home.path() + "/qt-XXXXXX");
    // The raw bytes are written untouched, so line ends, the byte order mark and invalid UTF-8
    // reach both readers as given.
    const QString path = dir.filePath("file.ini");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
    }
    for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat}) {
        const char* codec = format == QSettings::IniFormat ? "UTF-8" : nullptr;
        QVariantMap ours;
        // The same file is read by both readers in each format, and the results must match key by
        // key.
        QVERIFY(SettingsFile(path, format, codec).read(&ours));
        compareValues(ours, qtRead(path, format, codec));
        if (QTest::currentTestFailed())
            return;
    }
}

// Each row holds a damaged entry beside a sound Language entry. The expected map shows the damaged
// key is still listed, holding an invalid QVariant.
void tst_SettingsStores::handEditedFileStaysUsable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVariantMap>("expected");
    // A streamed list whose count was changed to two thousand million: read
    // as it stood, it would have room set aside for that many before a single
    // item, and end the program.
    QTest::newRow("a list of texts with a count past its bytes")
        << QByteArray("[Language]\nLanguage=4\n[X]\nl=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n")
        << QVariantMap{{"Language/Language", "4"}, {"X/l", QVariant()}};
    QTest::newRow("a list inside a list with a count past its bytes")
        << QByteArray("[Language]\nLanguage=4\n[X]\n"
                      "l=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\t\\x7f\\xff\\xff\\xf0)\n")
        << QVariantMap{{"Language/Language", "4"}, {"X/l", QVariant()}};
    // Known by the name every lookup uses (and, as QSettings reads it, with
    // no value under that name), so the file still takes a write.
    QTest::newRow("a key with a stray slash")
        << QByteArray("[Language]\nLanguage=4\n[AutoStart]\n/Enable/=true\n")
        << QVariantMap{{"Language/Language", "4"}, {"AutoStart/Enable", QVariant()}};
}

// A settings file edited by hand is read without harm, and what was read of it
// can be written back with a change: the person's next choice is kept.
void tst_SettingsStores::handEditedFileStaysUsable()
{
    QFETCH(QByteArray, text);
    QFETCH(QVariantMap, expected);
    QTemporaryDir dir(m_home.path() + "/edited-XXXXXX");
    const QString path = dir.filePath("Macro.ini");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
    }
    const SettingsFile file(path, QSettings::IniFormat, "UTF-8");
    QVariantMap values;
    // The read succeeds despite the damaged entries, instead of failing or allocating for the
    // stated count.
    QVERIFY(file.read(&values));
    QCOMPARE(values, expected);
    values.insert("Language/Language", 1);
    QString error;
    // The map still holds invalid values for the damaged keys, and writing it must succeed.
    QVERIFY2(file.write(values, &error), qPrintable(error));
    QVariantMap back;
    QVERIFY(file.read(&back));
    QCOMPARE(back.value("Language/Language").toInt(), 1);
    // The key set is unchanged after the round trip, so the damaged entries are neither dropped
    // nor duplicated.
    QCOMPARE(back.keys(), expected.keys());
}

void tst_SettingsStores::writeThroughALinkMakesNothingBesideIt_data()
{
    QTest::addColumn<bool>("linkFolderTakesNoFile");
    QTest::newRow("link into another folder") << false;
    QTest::newRow("link out of a full data folder") << true;
}

// Macro.ini as a link into a folder of another disk, the data folder perhaps
// taking no file (full, or read-only as here) while the target's folder has
// room. Only the target is replaced, through the one writer; nothing else is
// made beside the link or beside the target (no copy with the umask's mode,
// no lock file), nor in the temporary folders, which may be full: the file is
// read and its text made in memory.
void tst_SettingsStores::writeThroughALinkMakesNothingBesideIt()
{
    QFETCH(bool, linkFolderTakesNoFile);
    SettingsStore::resetForTests();
    const QString ini = AppPaths::macroIniPath();
    // Clears whatever earlier store tests left, so a link can be made at this path.
    QFile::remove(ini);
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    QTemporaryDir elsewhere(m_home.path() + "/other-disk-XXXXXX");
    // Writable by the nobody the read-only folder's checks run as under root.
    QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777) == 0);
    QString why;
    // Makes ini a link to a file inside elsewhere, and reports why on failure.
    QVERIFY2(PathShape::make(PathShape::LinkToFile, ini, elsewhere.path(), &why), qPrintable(why));
    const QString target = QFileInfo(ini).symLinkTarget();
    // Captured so the end of the test can show the write kept the mode of the file the link
    // reaches.
    const int mode = PathShape::modeAtEnd(ini);

    // Non-blocking, so the read loop below ends once the queued events are used up instead of
    // waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Watches both the link's folder and the target's folder, plus the temporary folders.
    // XDG_RUNTIME_DIR may be unset and is then skipped.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(ini).path()).constData(), IN_CREATE) >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(target).path()).constData(), IN_CREATE) >= 0);
    for (const QByteArray& temporary : {QFile::encodeName(QDir::tempPath()), qgetenv("XDG_RUNTIME_DIR")}) {
        if (!temporary.isEmpty())
            QVERIFY(::inotify_add_watch(watch, temporary.constData(), IN_CREATE) >= 0);
    }
    bool written = false;
    if (linkFolderTakesNoFile) {
        // The folder is unwritable only while this block runs, that is, during the one write.
        UnwritableFolder full(QFileInfo(ini).path());
        written = SettingsStore::instance()->setValue("Language", "Language", "4");
    } else {
        written = SettingsStore::instance()->setValue("Language", "Language", "4");
    }
    QStringList made;
    // Room for 64 events with the longest names. alignas lets the buffer be read as inotify_event
    // records.
    alignas(struct inotify_event) char buffer[64 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(at);
            made << QFile::decodeName(event->name);
            // Each record is a fixed header followed by len bytes of name, so this steps to the
            // next record.
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    ::close(watch);
    // Drops the instance made through the link, so later tests start from a fresh one.
    SettingsStore::resetForTests();

    // The one writer's own temporary file, beside the target, is all.
    const QRegularExpression own(QStringLiteral("^\\.%1\\.[0-9a-f]+\\.new$")
                                     .arg(QRegularExpression::escape(QFileInfo(target).fileName())));
    for (const QString& name : made)
        QVERIFY2(own.match(name).hasMatch(), qPrintable(made.join(", ")));
    QVERIFY(written);
    QVERIFY(PathShape::isLink(ini));
    QVERIFY2(readFile(target).contains("Language=4"), readFile(target).constData());
    QCOMPARE(PathShape::modeAtEnd(ini), mode);
    QFile::remove(ini);
}

// Whatever is put at the path between the look at it and the read, no read
// opens a FIFO: with a file and a FIFO swapped at the path, every read either
// gives the file's values or fails. A read caught opening the FIFO would wait
// for ever; it is let go by opening the FIFO's other end, and then took the
// FIFO for an empty settings file.
void tst_SettingsStores::aFifoSwappedInHoldsNoRead()
{
    QTemporaryDir dir(m_home.path() + "/swap-XXXXXX");
    // Registry.ini starts as a second hard link to the settings file, and is then replaced in turn
    // by the FIFO or the file.
    const QByteArray path = QFile::encodeName(dir.filePath("Registry.ini"));
    const QByteArray file = QFile::encodeName(dir.filePath("file"));
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
    const QByteArray step = QFile::encodeName(dir.filePath("step"));
    writeFile(QFile::decodeName(file), "[A]\nb=1\n");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    QVERIFY(::link(file.constData(), path.constData()) == 0);

    constexpr int kReads = 1000;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::thread reader([&] {
        // A single SettingsFile reads the same path a thousand times while the main thread keeps
        // swapping what the path names.
        const SettingsFile settings(QFile::decodeName(path), QSettings::NativeFormat);
        for (int i = 0; i < kReads; ++i) {
            QVariantMap values;
            // A refused read counts only as refused. Only a read that succeeds with the wrong
            // value counts against the test.
            if (!settings.read(&values))
                ++failed;
            else if (values.value("A/b").toString() != QLatin1String("1"))
                ++wrong;
        }
        done = true;
    });
    // Even swaps put the FIFO at the path, and odd swaps put the file.
    for (int swaps = 0; !done; ++swaps) {
        // The next node is hard-linked as step and then renamed over the path, so the path always
        // exists and changes in one step. The old step is unlinked first, because link() fails on
        // an existing name.
        const QByteArray& next = swaps % 2 ? file : fifo;
        ::unlink(step.constData());
        if (::link(next.constData(), step.constData()) == 0)
            ::rename(step.constData(), path.constData());
        // A non-blocking open of the write end succeeds only while some reader has the FIFO open.
        // Opening and closing it frees a read stuck in open(), which then sees end of file, an
        // empty file.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    reader.join();
    // The message also reports how many reads were refused, which the test allows.
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 reads took the FIFO for the file (%3 refused)")
                                        .arg(wrong.load()).arg(kReads).arg(failed.load())));
}

// Runs the tests under a QCoreApplication, since none of them needs a GUI.
QTEST_GUILESS_MAIN(tst_SettingsStores)
#include "tst_settingsstores.moc"
