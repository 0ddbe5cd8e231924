#include "core/AtomicFile.h"
#include "core/FileCreation.h"

#include "PathShape.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The one writer of the program's files over every shape a path may take: what
// it writes through, what it refuses, which mode and owner the written file
// gets (and has at every moment before), and that nothing it refuses is
// opened, replaced or removed.
class tst_AtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void writeOverEveryShape_data();
    void writeOverEveryShape();
    void readOfEveryShape_data();
    void readOfEveryShape();
    void targetSwappedMeanwhile_data();
    void targetSwappedMeanwhile();
    void cleanup() { FileCreation::setCreatedHookForTests({}); }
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
    const QString unavailable = PathShape::unavailable(shape);
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/data/Settings.ini");
    const QString elsewhere = dir.path() + QStringLiteral("/dotfiles");
    QVERIFY(QDir().mkpath(elsewhere));
    QString why;
    QVERIFY2(PathShape::make(shape, path, elsewhere, &why), qPrintable(why));
    const QString before = PathShape::standing(path);
    const int modeBefore = PathShape::modeAtEnd(path);
    const QString owner = PathShape::ownerAfterWrite(path);

    // The file the new content goes to, as it is the moment it exists.
    struct stat made = {};
    bool seen = false;
    FileCreation::setCreatedHookForTests([&made, &seen](const char* temp) { seen = ::lstat(temp, &made) == 0; });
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
    QCOMPARE(PathShape::isLink(path), PathShape::linkToFile(shape));
    // The mode of the regular file replaced, else the umask's.
    const int mode = PathShape::absent(shape) ? 0666 & ~umask : modeBefore;
    QCOMPARE(PathShape::modeAtEnd(path), mode);
    // The owner of the file replaced; as root, a new file is the folder's owner's.
    if (!owner.isEmpty())
        QCOMPARE(PathShape::ownerAtEnd(path), owner);
    // Never open to more than the file it becomes, nor, while it is not yet
    // its owner's, to anyone but root.
    QVERIFY(seen);
    QVERIFY2((made.st_mode & 07777 & ~mode) == 0, qPrintable(QString::number(made.st_mode & 07777, 8)));
    if (QStringLiteral("%1:%2").arg(made.st_uid).arg(made.st_gid) != PathShape::ownerAtEnd(path))
        QVERIFY2((made.st_mode & 077) == 0, qPrintable(QString::number(made.st_mode & 07777, 8)));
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
    const QString unavailable = PathShape::unavailable(shape);
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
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
    const bool absent = PathShape::absent(shape) || shape == PathShape::DanglingLink;
    QCOMPARE(read, PathShape::writable(shape) || absent);
    QCOMPARE(exists, PathShape::writable(shape) && !absent);
    QCOMPARE(bytes, exists ? QByteArray("old") : QByteArray());
    if (!read)
        QVERIFY2(error.contains(said), qPrintable(error));
    QCOMPARE(PathShape::standing(path), before);
}

void tst_AtomicFile::targetSwappedMeanwhile_data()
{
    QTest::addColumn<QString>("swap");
    QTest::newRow("for another file") << QStringLiteral("file");
    QTest::newRow("for a FIFO") << QStringLiteral("fifo");
    QTest::newRow("for a link to a file elsewhere") << QStringLiteral("link");
}

// What stands at the path is swapped between the writer's look and its
// replace (another program's own write, or a person's tool): the writer
// refuses, and what was put there stays as it was put.
void tst_AtomicFile::targetSwappedMeanwhile()
{
    QFETCH(QString, swap);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/Settings.ini");
    QString why;
    QVERIFY2(PathShape::make(PathShape::Regular, path, dir.path(), &why), qPrintable(why));
    const QByteArray at = QFile::encodeName(path);
    const QByteArray far = QFile::encodeName(dir.path() + QStringLiteral("/elsewhere.ini"));
    QString swapped;
    FileCreation::setCreatedHookForTests([&](const char*) {
        if (!swapped.isEmpty())
            return;
        if (swap == QLatin1String("fifo")) {
            ::unlink(at.constData());
            ::mkfifo(at.constData(), 0644);
        } else {
            QFile file(QFile::decodeName(far));
            if (file.open(QIODevice::WriteOnly))
                file.write("theirs");
            file.close();
            if (swap == QLatin1String("file"))
                ::rename(far.constData(), at.constData());
            else if (::unlink(at.constData()) == 0)
                QFile::link(QFile::decodeName(far), path);
        }
        swapped = PathShape::standing(path);
    });

    QString error;
    QVERIFY2(!AtomicFile::write(path, "new", &error), qPrintable(PathShape::standing(path)));
    QVERIFY(!swapped.isEmpty());
    QVERIFY2(error.contains(path), qPrintable(error));
    // As it was put, and without the writer's new file, which is gone.
    swapped.remove(QRegularExpression(QStringLiteral("\\.Settings\\.ini\\.[0-9a-f]+\\.new,?")));
    QCOMPARE(PathShape::standing(path), swapped);
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
