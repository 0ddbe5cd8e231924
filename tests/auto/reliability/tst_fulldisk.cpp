#include "FullDisk.h"
#include "ProgramWriters.h"
#include "TestHome.h"

#include "core/AppPaths.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The files of a folder other than the one written: a temporary file left behind.
QStringList othersBeside(const QString& path)
{
    QStringList names = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(path).fileName());
    names.removeAll(QFileInfo(path).fileName() + QStringLiteral(".lock"));
    return names;
}

}  // namespace

// Every file the program stores, written on a full disk: the old file stays
// whole and the writer says the write failed.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void oldFileStaysWhole_data()
    {
        QTest::addColumn<ProgramWriter>("writer");
        for (const ProgramWriter& writer : programWriters(m_home.path()))
            QTest::newRow(qPrintable(writer.name)) << writer;
    }

    void oldFileStaysWhole()
    {
        QFETCH(ProgramWriter, writer);
        QDir().mkpath(AppPaths::dataDir());
        const QString path = writer.path();
        QFile::remove(path);
        SettingsStore::resetForTests();

        QVERIFY(writer.write(false));
        const QByteArray old = contentOf(path);
        QVERIFY(!old.isEmpty());
        const QStringList othersBefore = othersBeside(path);

        QCOMPARE(FullDisk::run(old.size() + writer.room, [&] { return writer.write(true); }),
                 FullDisk::Outcome::Refused);
        QCOMPARE(contentOf(path), old);
        QCOMPARE(othersBeside(path), othersBefore);

        // With room enough, the same write is done.
        QCOMPARE(FullDisk::run(64 * 1024 * 1024, [&] { return writer.write(true); }), FullDisk::Outcome::Written);
        QVERIFY(contentOf(path) != old);
        SettingsStore::resetForTests();
    }

    void settingsReadWithoutRoom_data()
    {
        QTest::addColumn<bool>("registry");
        QTest::newRow("Macro.ini: the language") << false;
        QTest::newRow("Registry.ini: a firmware record to repair") << true;
    }

    // A settings file that is there is read on a full disk, the temporary
    // folders full too: the language shown and the firmware record that
    // offers the repair are not lost for want of room to write.
    void settingsReadWithoutRoom()
    {
        QFETCH(bool, registry);
        const QString key = Registry::mouseDriveTestKeyPath();
        SettingsStore::resetForTests();
        QVERIFY(registry ? Registry::setValue(key, "UpdateFailInfo", "211,4,51,11")
                         : SettingsStore::instance()->setValue("Language", "Language", "4"));
        SettingsStore::resetForTests();
        const auto read = [&] {
            if (registry)
                return Registry::readable() && Registry::value(key, "UpdateFailInfo").toString() == "211,4,51,11";
            return SettingsStore::instance()->readable()
                && SettingsStore::instance()->value("Language", "Language") == "4";
        };
        QCOMPARE(FullDisk::run(0, read), FullDisk::Outcome::Written);
    }

private:
    TestHome m_home;
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
