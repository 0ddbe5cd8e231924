#include "FullDisk.h"
#include "ProgramWriters.h"
#include "TestHome.h"

#include "core/AppPaths.h"
#include "core/SettingsStore.h"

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

private:
    TestHome m_home;
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
