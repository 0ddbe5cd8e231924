/*
 * Checks the macro text files end to end: MacroFile::write and createEmpty must produce exact
 * bytes, MacroFile::read and parse must turn bytes back into a repeat code and a MacroRow list,
 * and MacroFolder must map names to .ini paths and list the files in a folder. Each data-driven
 * slot pairs a *_data table with a slot that fetches one row at a time. All file slots work in
 * MacroFolder::defaultPath(), which initTestCase creates once, and they reuse fixed file names, so
 * each slot writes its file before it reads it. A file holds the repeat code on its first line,
 * then one line per row: "code kind flag" for a key event or "<n>ms" for a pause.
 */
#include "TestHome.h"

#include "ui/macro/MacroFile.h"
#include "ui/macro/MacroFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

// Registering both types lets QTest data columns and QFETCH carry single rows and whole row lists.
Q_DECLARE_METATYPE(MacroRow)
Q_DECLARE_METATYPE(QVector<MacroRow>)

namespace {

// The expected bytes below show the flag written as the third field, 0 for a press and 1 for a
// release; kind defaults to 1.
MacroRow press(const char* code, int kind = 1) { return MacroRow::key(code, kind, false); }
MacroRow release(const char* code, int kind = 1) { return MacroRow::key(code, kind, true); }
MacroRow pause(quint32 ms) { return MacroRow::delay(ms); }

// A file that cannot be opened yields "<missing>", so it never compares equal to an expected file,
// even an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The macro text files: exact bytes written, what the reader takes and drops,
// one atomic replacement per write, and names that must never become paths.
class TestMacroFile : public QObject
{
    Q_OBJECT

private:
    // Gives hostileNames the home folder whose listing and Macro.ini must stay unchanged;
    // initTestCase requires isValid().
    TestHome m_home;
    QString m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_folder = MacroFolder::defaultPath();
        QVERIFY(QDir().mkpath(m_folder));
    }

    // The rows cover the ends of each range: repeat 1, 250 and the codes 253 to 255; pauses of 0,
    // 65535 and 4294967295 ms, the largest quint32; kinds 0, 1 and 4; and a key row with an empty
    // code, which the writer leaves out.
    void writtenBytes_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QVector<MacroRow>>("rows");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("A held 10 ms, once")
            << 1 << QVector<MacroRow>{press("0x04"), pause(10), release("0x04")}
            << QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1\n");
        QTest::newRow("shifted key, repeat 250")
            << 250
            << QVector<MacroRow>{press("0x02", 0), pause(5), press("0x1E"), pause(65535), release("0x1E"), pause(0),
                                 release("0x02", 0)}
            << QByteArray("250\n0x02 0 0\n5ms\n0x1E 1 0\n65535ms\n0x1E 1 1\n0ms\n0x02 0 1\n");
        QTest::newRow("mouse click, until released")
            << 253 << QVector<MacroRow>{press("0x10", 4), pause(10), release("0x10", 4)}
            << QByteArray("253\n0x10 4 0\n10ms\n0x10 4 1\n");
        QTest::newRow("empty key and long pause, while held")
            << 254 << QVector<MacroRow>{press("0x00"), pause(4294967295u), release("0x00")}
            << QByteArray("254\n0x00 1 0\n4294967295ms\n0x00 1 1\n");
        QTest::newRow("no events, until clicked") << 255 << QVector<MacroRow>{} << QByteArray("255\n");
        QTest::newRow("a key row without a code is left out")
            << 2 << QVector<MacroRow>{press("0x04"), pause(10), MacroRow::key(QString(), 1, true)}
            << QByteArray("2\n0x04 1 0\n10ms\n");
    }

    // The file is created empty first because a plain write refuses a path where no file stands
    // (see refusedWrites). After the bytes are checked, the file is read back. The expected rows
    // are the input minus key rows whose code fails isCodeText, so in the last data row the
    // empty-code release drops out while the pause before it stays.
    void writtenBytes()
    {
        QFETCH(int, repeat);
        QFETCH(QVector<MacroRow>, rows);
        QFETCH(QByteArray, expected);
        const QString path = MacroFolder::filePath(m_folder, QStringLiteral("bytes"));
        QVERIFY(MacroFile::createEmpty(path));
        QCOMPARE(fileBytes(path), QByteArray());
        QVERIFY(MacroFile::write(path, repeat, rows));
        QCOMPARE(fileBytes(path), expected);

        MacroFile::Contents back;
        QVERIFY(MacroFile::read(path, &back));
        QCOMPARE(back.repeatCode, repeat);
        QVector<MacroRow> kept;
        for (const MacroRow& row : rows) {
            if (row.isDelay() || MacroFile::isCodeText(row.code))
                kept << row;
        }
        QCOMPARE(back.rows, kept);
    }

    // A plain write only replaces a file that already exists, while CreateOrReplace may also
    // create one. Repeat codes 0, 251, 252, 256 and -1 are refused and leave the earlier bytes in
    // place. An empty path, and a path that is a folder, are refused as well.
    void refusedWrites()
    {
        const QString path = MacroFolder::filePath(m_folder, QStringLiteral("refused"));
        QFile::remove(path);
        // A macro deleted meanwhile is not brought back by a late save.
        QVERIFY(!MacroFile::write(path, 1, {press("0x04")}));
        QVERIFY(!QFile::exists(path));
        QVERIFY(MacroFile::write(path, 1, {press("0x04")}, MacroFile::WriteMode::CreateOrReplace));
        for (int bad : {0, 251, 252, 256, -1}) {
            QVERIFY(!MacroFile::write(path, bad, {}));
            QCOMPARE(fileBytes(path), QByteArray("1\n0x04 1 0\n"));
        }
        QVERIFY(!MacroFile::write(QString(), 1, {}));
        QVERIFY(!MacroFile::write(m_folder, 1, {}, MacroFile::WriteMode::CreateOrReplace));
    }

    // An empty file gives repeat code -1 and no rows, and a repeat code that is refused or
    // unreadable becomes 1. A lower-case code, or a kind such as 2 or x, turns the row into the
    // empty key 0x00 but keeps its flag. Lines with a bad flag or the wrong number of parts are
    // dropped, and so are pauses that are negative, non-decimal or above quint32. CR before LF and
    // extra spaces are ignored.
    void reader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QVector<MacroRow>>("rows");

        QTest::newRow("empty file keeps the repeat controls") << QByteArray() << -1 << QVector<MacroRow>{};
        QTest::newRow("CR LF line ends")
            << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n") << 3
            << QVector<MacroRow>{press("0x04"), pause(10), release("0x04")};
        QTest::newRow("last line without line end is kept")
            << QByteArray("1\n0x04 1 0\n10ms\n0x04 1 1") << 1
            << QVector<MacroRow>{press("0x04"), pause(10), release("0x04")};
        QTest::newRow("repeat 251 and 0 read as 1") << QByteArray("251\n") << 1 << QVector<MacroRow>{};
        QTest::newRow("repeat 0") << QByteArray("0\n") << 1 << QVector<MacroRow>{};
        QTest::newRow("repeat 253 with spaces") << QByteArray("  253 \n") << 253 << QVector<MacroRow>{};
        QTest::newRow("repeat garbage") << QByteArray("x7\n") << 1 << QVector<MacroRow>{};
        QTest::newRow("lower-case code reads as the empty key")
            << QByteArray("1\n0x2b 1 0\n") << 1 << QVector<MacroRow>{press("0x00")};
        QTest::newRow("unknown kind reads as the empty key")
            << QByteArray("1\n0x04 2 1\n0x04 x 0\n") << 1 << QVector<MacroRow>{release("0x00"), press("0x00")};
        QTest::newRow("bad flag, two and four parts dropped")
            << QByteArray("1\n0x04 1 2\n0x04 1\n0x04 1 0 0\n0x05 1 1\n") << 1 << QVector<MacroRow>{release("0x05")};
        QTest::newRow("single parts other than pauses dropped")
            << QByteArray("1\nabc\n0\n-5ms\n12ms\n4294967296ms\n1e3ms\n") << 1 << QVector<MacroRow>{pause(12)};
        // The explicit size keeps the bytes after the embedded NUL, which the plain char*
        // constructor would cut off. The reader keeps the row before the NUL and ignores what
        // follows it.
        QTest::newRow("text after a NUL ignored")
            << QByteArray("1\n0x04 1 0\0garbage\n", 20) << 1 << QVector<MacroRow>{press("0x04")};
        QTest::newRow("extra spaces between parts")
            << QByteArray("1\n 0x04   4  1 \n") << 1 << QVector<MacroRow>{release("0x04", 4)};
    }

    // parse works on bytes alone, so these rows need no file on disk.
    void reader()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, repeat);
        QFETCH(QVector<MacroRow>, rows);
        const MacroFile::Contents contents = MacroFile::parse(text);
        QCOMPARE(contents.repeatCode, repeat);
        QCOMPARE(contents.rows, rows);
    }

    // 100 press-and-pause pairs go past the key event limit. The parser keeps kMaxKeyEvents keys
    // and stops on a key, so the pause after the last kept key is dropped; tooManyKeyEvents tells
    // the caller that the file was not taken whole. The same pattern at exactly the limit keeps
    // all 2 * kMaxKeyEvents rows, including the trailing pause.
    void readerStopsAtTheEventLimit()
    {
        QByteArray text("1\n");
        for (int i = 0; i < 100; ++i)
            text += "0x04 1 0\n10ms\n";
        const MacroFile::Contents contents = MacroFile::parse(text);
        int keys = 0;
        for (const MacroRow& row : contents.rows)
            keys += row.isDelay() ? 0 : 1;
        QCOMPARE(keys, MacroFile::kMaxKeyEvents);
        QVERIFY(!contents.rows.last().isDelay());
        QVERIFY(contents.tooManyKeyEvents);
        // Exactly the limit is a whole macro.
        QByteArray full("1\n");
        for (int i = 0; i < MacroFile::kMaxKeyEvents; ++i)
            full += "0x04 1 0\n10ms\n";
        QVERIFY(!MacroFile::parse(full).tooManyKeyEvents);
        QCOMPARE(MacroFile::parse(full).rows.size(), 2 * MacroFile::kMaxKeyEvents);

        // Larger than any macro: not read at all.
        const QString path = MacroFolder::filePath(m_folder, QStringLiteral("huge"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over kMaxFileBytes: read returns false for it, as it does for a file that is
        // absent.
        file.write(QByteArray(MacroFile::kMaxFileBytes + 1, '\n'));
        file.close();
        MacroFile::Contents untouched;
        QVERIFY(!MacroFile::read(path, &untouched));
        QVERIFY(!MacroFile::read(m_folder + QStringLiteral("/absent.ini"), &untouched));
    }

    // Each name would leave the folder, hide the file, or put a separator or a control character
    // (NUL, DEL, the C1 code U+0085) into a file name.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("leading dot") << QStringLiteral(".hidden");
        QTest::newRow("up to Macro.ini") << QStringLiteral("../../Macro");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x");
        QTest::newRow("backslash") << QStringLiteral("..\\..\\Macro");
        QTest::newRow("line feed") << QStringLiteral("a\nb");
        QTest::newRow("tab") << QStringLiteral("a\tb");
        QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("DEL") << QStringLiteral("a\x7f");
        QTest::newRow("C1 control") << QString::fromUtf16(u"a\u0085");
    }

    // A Macro.ini with known bytes is written under the home folder, and the home listing is
    // taken. isSafeName must reject each name, and filePath must then give an empty path. write,
    // even with CreateOrReplace, and createEmpty must both fail on that path, and the ini bytes
    // and the home listing must be unchanged afterwards.
    void hostileNames()
    {
        QFETCH(QString, name);
        const QString macroIni = m_home.path() + "/AppData/Local/Orvex DeskLink/Macro.ini";
        QFile ini(macroIni);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray iniBytes("[Language]\nLanguage=3\n");
        ini.write(iniBytes);
        ini.close();
        const QStringList before = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QVERIFY(!MacroFolder::isSafeName(name));
        const QString path = MacroFolder::filePath(m_folder, name);
        QVERIFY(path.isEmpty());
        QVERIFY(!MacroFile::write(path, 1, {press("0x04")}, MacroFile::WriteMode::CreateOrReplace));
        QVERIFY(!MacroFile::createEmpty(path));

        QCOMPARE(fileBytes(macroIni), iniBytes);
        QCOMPARE(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // These names look close to rejected ones but are accepted: inner dots, the word xml, and
    // non-ASCII text.
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Combo 1");
        QTest::newRow("contains xml") << QStringLiteral("xml helper");
        QTest::newRow("dots inside") << QStringLiteral("a..b.c");
        QTest::newRow("Chinese") << QString::fromUtf8("連招");
    }

    // For an accepted name, filePath is exactly folder/name.ini, and list() reports the name
    // without its extension. The file is removed so that the next row starts without it.
    void safeNames()
    {
        QFETCH(QString, name);
        const QString path = MacroFolder::filePath(m_folder, name);
        QCOMPARE(path, m_folder + "/" + name + ".ini");
        QVERIFY(MacroFile::createEmpty(path));
        QVERIFY(MacroFolder::list(m_folder).contains(name));
        QVERIFY(QFile::remove(path));
    }

    // Only entries ending in lower-case .ini that are regular files, or links to one, are listed.
    // c.INI, the folder sub.ini, .hidden.ini, Macro.xml, notes.txt and b.ini.tmp1234 are left out.
    // a.ini.ini loses only one suffix, and A sorts before a.ini.
    void listing()
    {
        const QString folder = m_home.path() + "/listing";
        QVERIFY(QDir().mkpath(folder + "/sub.ini"));
        for (const char* file : {"b.ini", "A.ini", "c.INI", "Macro.xml", "xml.ini", "notes.txt", ".hidden.ini",
                                 "a.ini.ini", "b.ini.tmp1234"}) {
            QFile f(folder + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A link to a macro file kept elsewhere is listed like any other; a
        // link to nothing, a loop and a FIFO are no macro files.
        QVERIFY(QDir().mkpath(m_home.path() + "/dotfiles"));
        QFile elsewhere(m_home.path() + "/dotfiles/kept.ini");
        QVERIFY(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.close();
        QVERIFY(QFile::link(m_home.path() + "/dotfiles/kept.ini", folder + "/link.ini"));
        QVERIFY(QFile::link(folder + "/nothing", folder + "/dangling.ini"));
        QVERIFY(QFile::link(folder + "/loop.ini", folder + "/loop.ini"));
        // mkfifo returns 0 on success; the FIFO carries the .ini suffix but must not be listed.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/fifo.ini").constData(), 0644), 0);
        QCOMPARE(MacroFolder::list(folder), (QStringList{"A", "a.ini", "b", "link", "xml"}));
    }
};

// No widgets are used, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(TestMacroFile)
#include "tst_macrofile.moc"
