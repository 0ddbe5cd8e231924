#include "PathShape.h"
#include "ProgramWriters.h"
#include "TestHome.h"

#include "core/AppPaths.h"
#include "core/FileCreation.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Runs `write` on a thread of its own; a write that has not returned long
// after any write could (it blocked opening a FIFO) is let go by opening the
// FIFO's other end, and counts as blocked.
bool writeWithoutBlocking(const std::function<bool()>& write, const QString& path, bool* blocked)
{
    std::packaged_task<bool()> task(write);
    std::future<bool> result = task.get_future();
    std::thread thread(std::move(task));
    *blocked = result.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    while (*blocked && result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    thread.join();
    return result.get();
}
}  // namespace

// Every writer of the program over every shape its path may take on a
// person's machine: they all go through the one writer, so a link to a
// regular file is written through and keeps its mode, and nothing else (a
// device node, a FIFO, a dangling link, a loop, a folder) is ever opened,
// replaced or removed; the write says it failed.
class TestPathShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void everyWriterOverEveryShape_data()
    {
        QTest::addColumn<ProgramWriter>("writer");
        QTest::addColumn<PathShape::Shape>("shape");
        for (const ProgramWriter& writer : programWriters(m_home.path())) {
            if (writer.name.startsWith(QStringLiteral("update log, shortened")))
                continue;  // the same file as the appended log
            for (const PathShape::Shape shape : PathShape::all())
                QTest::newRow(qPrintable(writer.name + QStringLiteral(" over ") + PathShape::name(shape)))
                    << writer << shape;
        }
    }

    void everyWriterOverEveryShape()
    {
        QFETCH(ProgramWriter, writer);
        QFETCH(PathShape::Shape, shape);
        const QString unavailable = PathShape::unavailable(shape);
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        const QString path = prepare(writer);
        QString why;
        QVERIFY2(PathShape::make(shape, path, m_elsewhere, &why), qPrintable(why));
        const QString before = PathShape::standing(path);
        const int modeBefore = PathShape::absent(shape) ? 0644 : PathShape::modeAtEnd(path);
        const QString owner = PathShape::ownerAfterWrite(path);
        const mode_t oldMask = ::umask(022);

        bool blocked = false;
        const bool written = writeWithoutBlocking(
            [&writer] {
                // The settings store reads its file when it is made.
                SettingsStore::resetForTests();
                return writer.write(false);
            },
            path, &blocked);
        ::umask(oldMask);
        const QString after = PathShape::standing(path);
        SettingsStore::resetForTests();

        QVERIFY2(!blocked, qPrintable(after));
        if (!PathShape::writable(shape)) {
            QVERIFY2(!written, qPrintable(after));
            QCOMPARE(after, before);
            return;
        }
        QVERIFY2(written, qPrintable(after));
        QVERIFY2(!PathShape::contentAtEnd(path).isEmpty() && PathShape::contentAtEnd(path) != "old", qPrintable(after));
        QCOMPARE(PathShape::isLink(path), PathShape::linkToFile(shape));
        QCOMPARE(PathShape::modeAtEnd(path), modeBefore);
        if (!owner.isEmpty())
            QCOMPARE(PathShape::ownerAtEnd(path), owner);
    }

    void everyWriterOverAFileSwappedMeanwhile_data()
    {
        QTest::addColumn<ProgramWriter>("writer");
        for (const ProgramWriter& writer : programWriters(m_home.path()))
            QTest::newRow(qPrintable(writer.name)) << writer;
    }

    // The file is swapped for a FIFO between the writer's look and its
    // replace: the write fails and the FIFO stays, unopened.
    void everyWriterOverAFileSwappedMeanwhile()
    {
        QFETCH(ProgramWriter, writer);
        const QString path = prepare(writer);
        QString why;
        QVERIFY2(PathShape::make(PathShape::Regular, path, m_elsewhere, &why), qPrintable(why));
        PathShape::swapForFifoMeanwhile(path);
        bool blocked = false;
        const bool written = writeWithoutBlocking(
            [&writer] {
                SettingsStore::resetForTests();
                return writer.write(false);
            },
            path, &blocked);
        FileCreation::setCreatedHookForTests({});
        SettingsStore::resetForTests();
        const QString after = PathShape::standing(path);
        QVERIFY2(!blocked, qPrintable(after));
        QVERIFY2(!written, qPrintable(after));
        struct stat st;
        QVERIFY2(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode), qPrintable(after));
        QVERIFY2(!after.contains(QStringLiteral(".new")), qPrintable(after));
    }

private:
    // The writer's path cleared, with a folder of its own for far ends.
    QString prepare(const ProgramWriter& writer)
    {
        QDir().mkpath(AppPaths::dataDir());
        const QString path = writer.path();
        QFile::remove(path);
        QDir(path).removeRecursively();
        // The folder is the test's own again, whoever a row before gave it to.
        if (::geteuid() == 0)
            ::chown(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), ::geteuid(), ::getegid());
        // The autostart entry is taken back when the registry cannot be written.
        QFile::remove(Registry::filePath());
        m_elsewhere = m_home.path() + QStringLiteral("/dotfiles-") + QString::number(++m_case);
        QDir().mkpath(m_elsewhere);
        return path;
    }

    TestHome m_home;
    int m_case = 0;
    QString m_elsewhere;
};

QTEST_MAIN(TestPathShapes)
#include "tst_pathshapes.moc"
