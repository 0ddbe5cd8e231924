#include "core/AtomicFile.h"

#include "PathShape.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The one writer of the program's files over every shape a path may take: what
// it writes through, what it refuses, which mode the written file gets, and
// that nothing it refuses is opened, replaced or removed.
class tst_AtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void writeOverEveryShape_data();
    void writeOverEveryShape();
    void readOfEveryShape_data();
    void readOfEveryShape();
};

namespace {
// Names the rows after the shape; `said` is what the refusal must name.
void addShapeRows(bool withUmasks)
{
    QTest::addColumn<PathShape::Shape>("shape");
    QTest::addColumn<int>("umask");
    QTest::addColumn<QString>("said");
    const QMap<PathShape::Shape, QString> said{
        {PathShape::DanglingLink, "does not exist"}, {PathShape::LinkLoop, "link loop"},
        {PathShape::DeviceNode, "device node"},      {PathShape::LinkToDeviceNode, "device node"},
        {PathShape::Fifo, "FIFO"},                   {PathShape::LinkToFifo, "FIFO"},
        {PathShape::Socket, "socket"},               {PathShape::Folder, "folder"}};
    for (const PathShape::Shape shape : PathShape::all()) {
        const QList<int> umasks = withUmasks && PathShape::writable(shape) ? QList<int>{022, 077} : QList<int>{022};
        for (const int mask : umasks) {
            const QString tag = PathShape::name(shape) + QStringLiteral(", umask 0%1").arg(mask, 0, 8);
            QTest::newRow(qPrintable(tag)) << shape << mask << said.value(shape);
        }
    }
}
}  // namespace

void tst_AtomicFile::writeOverEveryShape_data()
{
    addShapeRows(true);
}

void tst_AtomicFile::writeOverEveryShape()
{
    QFETCH(PathShape::Shape, shape);
    QFETCH(int, umask);
    QFETCH(QString, said);
    if (PathShape::needsRoot(shape) && ::geteuid() != 0)
        QSKIP("a private device node can only be made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/data/Settings.ini");
    const QString elsewhere = dir.path() + QStringLiteral("/dotfiles");
    QVERIFY(QDir().mkpath(elsewhere));
    QString why;
    QVERIFY2(PathShape::make(shape, path, elsewhere, &why), qPrintable(why));
    const QString before = PathShape::standing(path);
    const int modeBefore = PathShape::modeAtEnd(path);

    const mode_t oldMask = ::umask(mode_t(umask));
    QString error;
    const bool written = AtomicFile::write(path, "new", &error);
    ::umask(oldMask);

    if (!PathShape::writable(shape)) {
        QVERIFY2(!written, qPrintable(PathShape::standing(path)));
        QVERIFY2(error.contains(said), qPrintable(error));
        QCOMPARE(PathShape::standing(path), before);
        return;
    }
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(PathShape::contentAtEnd(path), QByteArray("new"));
    // A link stays a link, and what it names is what was written.
    QCOMPARE(PathShape::isLink(path), shape == PathShape::LinkToFile || shape == PathShape::LinkChain);
    // The mode of the regular file replaced, else the umask's.
    QCOMPARE(PathShape::modeAtEnd(path), shape == PathShape::Absent ? 0666 & ~umask : modeBefore);
    // No file is left beside the one written.
    const QString after = PathShape::standing(path);
    QVERIFY2(!after.contains(QStringLiteral(".new")), qPrintable(after));
}

void tst_AtomicFile::readOfEveryShape_data()
{
    addShapeRows(false);
}

// Nothing at a path can hold a read: what is not a regular file is refused
// before it is opened, and a dangling link reads as nothing there.
void tst_AtomicFile::readOfEveryShape()
{
    QFETCH(PathShape::Shape, shape);
    QFETCH(QString, said);
    if (PathShape::needsRoot(shape) && ::geteuid() != 0)
        QSKIP("a private device node can only be made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/data/Settings.ini");
    QString why;
    QVERIFY2(PathShape::make(shape, path, dir.path(), &why), qPrintable(why));
    const QString before = PathShape::standing(path);

    QByteArray bytes("stale");
    bool exists = true;
    QString error;
    const bool read = AtomicFile::read(path, &bytes, &exists, &error);
    const bool absent = shape == PathShape::Absent || shape == PathShape::DanglingLink;
    QCOMPARE(read, PathShape::writable(shape) || absent);
    QCOMPARE(exists, PathShape::writable(shape) && !absent);
    QCOMPARE(bytes, exists ? QByteArray("old") : QByteArray());
    if (!read)
        QVERIFY2(error.contains(said), qPrintable(error));
    QCOMPARE(PathShape::standing(path), before);
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
