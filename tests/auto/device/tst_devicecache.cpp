/*
 * Checks the on-disk cache of a mouse's flash image: how a cache file is named from its two ids,
 * that saving and loading round-trip, that malformed files never load, that a save interrupted
 * midway leaves the old file, what removal deletes, and that an empty name touches nothing. The
 * fixture gives each test its own empty "Device_Info" folder, so every test can compare the
 * folder's whole listing. The helpers build distinct images from a seed and write raw bytes to
 * stand in for a cache file. A saved file is a 4-byte big-endian length, 10428, followed by that
 * many image bytes.
 */
#include "DeviceLinkFixture.h"

#include "core/AppPaths.h"
#include "device/DeviceCache.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

Q_DECLARE_METATYPE(FlashDataMap)

namespace {
// Byte i is (i * 7 + seed) & 0xFF, so seed 1 starts 1, 8, 15 and seed 2 starts 2, 9, 16. Images
// from different small seeds differ at every byte, which lets a comparison tell which save was
// loaded.
FlashDataMap patternImage(int seed)
{
    FlashDataMap image;
    // The image is filled through its raw bytes, so the pattern covers all kSize bytes whatever
    // the fields are.
    auto* bytes = reinterpret_cast<unsigned char*>(&image);
    for (int i = 0; i < FlashDataMap::kSize; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
    return image;
}

bool sameImage(const FlashDataMap& a, const FlashDataMap& b)
{
    // Compares the objects byte for byte, padding included.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void writeRaw(const QString& name, const QByteArray& bytes)
{
    QFile file(DeviceCacheFilePath(name));
    // On failure QVERIFY records it and leaves this void helper early.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray lengthPrefix(quint32 length)
{
    QByteArray b;
    // QDataStream writes a quint32 big-endian by default, the same order the cache file is
    // expected to use.
    QDataStream out(&b, QIODevice::WriteOnly);
    out << length;
    return b;
}
}

class TestDeviceCache : public QObject
{
    Q_OBJECT

private:
    DeviceLinkFixture m_fixture;  // a temporary HOME with an empty "Device_Info"

private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void fileName_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<int>("mid");
        QTest::addColumn<QString>("name");
        QTest::newRow("small ids get a leading zero") << 5 << 0x1B << "Device_CID05_MID1B.bin";
        QTest::newRow("upper-case hex") << 0xAB << 0x0C << "Device_CIDAB_MID0C.bin";
        // 51 and 17 are 0x33 and 0x11: two upper-case hex digits each.
        QTest::newRow("catalogue line") << 51 << 17 << "Device_CID33_MID11.bin";
        QTest::newRow("zeros") << 0 << 0 << "Device_CID00_MID00.bin";
        QTest::newRow("largest") << 255 << 255 << "Device_CIDFF_MIDFF.bin";
    }
    void fileName()
    {
        QFETCH(int, cid);
        QFETCH(int, mid);
        QFETCH(QString, name);
        QCOMPARE(DeviceCacheFileName(quint8(cid), quint8(mid)), name);
    }

    void roundTripKeepsOnlyTheLastImage()
    {
        const QString name = DeviceCacheFileName(51, 7);
        // Saving twice under one name must replace the first image, not append to it.
        SaveDeviceCache(name, patternImage(1));
        SaveDeviceCache(name, patternImage(2));

        const QString path = DeviceCacheFilePath(name);
        // 4 bytes of length plus a 10428-byte image.
        QCOMPARE(QFileInfo(path).size(), qint64(10432));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), lengthPrefix(10428));  // big-endian length first

        // The load target starts as a third image, so a load that left it untouched would fail the
        // next check.
        FlashDataMap loaded = patternImage(9);
        QVERIFY(LoadDeviceCache(name, &loaded));
        QVERIFY(sameImage(loaded, patternImage(2)));
        // No temporary file is left beside it.
        QCOMPARE(QDir(AppPaths::dataSubdir("Device_Info")).entryList(QDir::Files), QStringList{name});
    }

    void malformedFilesAreRejected_data()
    {
        // A valid-sized body; only the length and framing around it vary from row to row.
        const QByteArray image(10428, '\x5A');
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // Only this row writes no file at all; every other row writes its content, even an empty
        // one.
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("length only") << lengthPrefix(10428) << true;
        QTest::newRow("torn block") << lengthPrefix(10428) + image.left(5000) << true;
        QTest::newRow("one byte short") << lengthPrefix(10428) + image.left(10427) << true;
        QTest::newRow("shorter block") << lengthPrefix(10427) + image.left(10427) << true;
        QTest::newRow("longer block") << lengthPrefix(10429) + image + "x" << true;
        // 0xFFFFFFFF is how QDataStream marks a null QByteArray, so no image follows it.
        QTest::newRow("null block") << lengthPrefix(0xFFFFFFFFu) << true;
        QTest::newRow("null block, padded") << lengthPrefix(0xFFFFFFFFu) + image << true;
        QTest::newRow("trailing byte") << lengthPrefix(10428) + image + "x" << true;
        // The length 10428 written low byte first.
        QTest::newRow("little-endian length") << QByteArray("\xBC\x28\x00\x00", 4) + image << true;
        QTest::newRow("second block after the first")
            << lengthPrefix(10428) + image + lengthPrefix(4) + "abcd" << true;
    }
    void malformedFilesAreRejected()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        const QString name = DeviceCacheFileName(51, 8);
        if (present)
            writeRaw(name, content);

        const FlashDataMap before = patternImage(3);
        FlashDataMap out = before;
        // Every row must fail to load and must leave the output exactly as it was.
        QVERIFY(!LoadDeviceCache(name, &out));
        QVERIFY(sameImage(out, before));
    }

    void failedSaveKeepsThePreviousFile()
    {
        const QString name = DeviceCacheFileName(51, 9);
        SaveDeviceCache(name, patternImage(4));

        // The next save runs out of room half-way through, as a full disk or a
        // crash would leave it.
        struct rlimit old;
        // The current limit is kept so it can be put back right after the save.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        // 5000 bytes is less than the 10432 a save needs, so the write stops midway.
        small.rlim_cur = 5000;
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the test run; ignored, the write
        // fails with an error instead.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        SaveDeviceCache(name, patternImage(5));
        // The limit is put back before the handler, so no oversized write can fall between them.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);

        FlashDataMap loaded{};
        // The interrupted save must leave the earlier image loadable, and the listing check after
        // it must find no leftover partial file.
        QVERIFY(LoadDeviceCache(name, &loaded));
        QVERIFY(sameImage(loaded, patternImage(4)));
        QCOMPARE(QDir(AppPaths::dataSubdir("Device_Info")).entryList(QDir::Files), QStringList{name});
    }

    // A reset removes the cache so that it cannot stand for the cleared mouse.
    // What stands at its path may have been put there by hand: a link goes,
    // whatever it leads to stays as it was, and what is no file is left alone.
    void removeTakesOnlyTheCacheItself_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("a link to a file") << "link to file" << true;
        QTest::newRow("a link to nothing") << "link to nothing" << true;
        QTest::newRow("a link to a folder") << "link to folder" << true;
        QTest::newRow("a link to a FIFO") << "link to fifo" << true;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
    }

    void removeTakesOnlyTheCacheItself()
    {
        QFETCH(QString, standing);
        QFETCH(bool, removed);
        const QString name = DeviceCacheFileName(51, 11);
        const QString path = DeviceCacheFilePath(name);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // The row's text picks what stands at the cache path: with "link" the real object goes in
        // another temporary folder and the cache path becomes a link to it.
        const bool link = standing.startsWith("link");
        const QString made = link ? elsewhere.filePath("target") : path;
        const QByteArray bytes("what the person keeps");
        // "link to nothing" matches none of these branches, so the link's target is never made.
        if (standing.endsWith("file")) {
            QFile file(made);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        } else if (standing.endsWith("folder")) {
            QVERIFY(QDir().mkpath(made));
            QFile inside(made + "/kept");
            QVERIFY(inside.open(QIODevice::WriteOnly));
        } else if (standing.endsWith("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        }
        if (link)
            QVERIFY(QFile::link(made, path));
        // lstat does not follow links, so this records the made object itself, not where a link
        // points.
        struct stat before {};
        const bool madeThere = ::lstat(QFile::encodeName(made).constData(), &before) == 0;
        QCOMPARE(madeThere, standing != "link to nothing");

        QCOMPARE(RemoveDeviceCache(name), removed);

        struct stat at {};
        // After removal the cache path itself must be gone exactly when removal reported true.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &at) == 0, !removed);
        // Nothing is left to check when no target was made, or when the removed path was the made
        // object.
        if (!madeThere || (made == path && removed))
            return;
        // What was made is still there, as it was.
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(made).constData(), &after), 0);
        // The object must keep its file type, and below its content, after the link to it was
        // removed.
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        if (S_ISREG(after.st_mode)) {
            QFile file(made);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        } else if (S_ISDIR(after.st_mode)) {
            QVERIFY(QFile::exists(made + "/kept"));
        }
    }

    void emptyNameIsNoFile()
    {
        // An empty name must not turn into a file in the folder, and loading it must fail without
        // touching the output.
        SaveDeviceCache(QString(), patternImage(6));
        QVERIFY(QDir(AppPaths::dataSubdir("Device_Info")).entryList(QDir::Files).isEmpty());
        FlashDataMap out = patternImage(7);
        QVERIFY(!LoadDeviceCache(QString(), &out));
        QVERIFY(sameImage(out, patternImage(7)));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDeviceCache)
#include "tst_devicecache.moc"
