#include "core/FileCreation.h"

#include "PathShape.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How every new file and folder comes into being: in someone else's folder,
// as root, it ends as that folder's owner's with the umask's mode, and until
// then it is open to root alone; otherwise it is as the system makes it.
class tst_FileCreation : public QObject
{
    Q_OBJECT

private slots:
    void newEntryEndsAsItsFoldersOwners_data();
    void newEntryEndsAsItsFoldersOwners();
    void cleanup() { FileCreation::setCreatedHookForTests({}); }
};

namespace {
struct Seen
{
    QString path;
    struct stat st;
};

QString ownerOf(const struct stat& st)
{
    return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
}
}  // namespace

void tst_FileCreation::newEntryEndsAsItsFoldersOwners_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("othersFolder");
    QTest::addColumn<int>("umask");
    for (const bool others : {true, false}) {
        for (const bool folder : {false, true}) {
            for (const int mask : {022, 077}) {
                const QString tag = QStringLiteral("%1 in %2 folder, umask 0%3")
                                        .arg(folder ? QStringLiteral("folders") : QStringLiteral("file"),
                                             others ? QStringLiteral("another user's") : QStringLiteral("its maker's"))
                                        .arg(mask, 0, 8);
                QTest::newRow(qPrintable(tag)) << folder << others << mask;
            }
        }
    }
}

void tst_FileCreation::newEntryEndsAsItsFoldersOwners()
{
    QFETCH(bool, folder);
    QFETCH(bool, othersFolder);
    QFETCH(int, umask);
    if (othersFolder && ::geteuid() != 0)
        QSKIP("a file can only be given to another user as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + QStringLiteral("/base");
    QVERIFY(QDir().mkpath(base));
    if (othersFolder) {
        const QStringList ids = PathShape::otherUser().split(':');
        QVERIFY(::chown(QFile::encodeName(base).constData(), uid_t(ids[0].toUInt()), gid_t(ids[1].toUInt())) == 0);
    }
    // A folder three deep, each one made in the one made before.
    const QString path = base + (folder ? QStringLiteral("/a/b/c") : QStringLiteral("/file"));

    QVector<Seen> seen;
    FileCreation::setCreatedHookForTests([&seen](const char* made) {
        Seen s{QFile::decodeName(made), {}};
        if (::lstat(made, &s.st) == 0)
            seen << s;
    });
    const mode_t oldMask = ::umask(mode_t(umask));
    bool made = false;
    if (folder) {
        made = FileCreation::makeFolders(QFile::encodeName(path).constData());
    } else {
        const int fd = FileCreation::createFile(QFile::encodeName(path).constData(), O_WRONLY, 0666);
        made = fd >= 0;
        if (made)
            ::close(fd);
    }
    ::umask(oldMask);
    QVERIFY(made);

    struct stat at;
    QVERIFY(::stat(QFile::encodeName(base).constData(), &at) == 0);
    const QString foldersOwner = ownerOf(at);
    const int mode = (folder ? 0777 : 0666) & ~umask;
    QCOMPARE(seen.size(), folder ? 3 : 1);
    for (const Seen& s : seen) {
        QVERIFY(::lstat(QFile::encodeName(s.path).constData(), &at) == 0);
        // As root the folder's owner's; otherwise its maker's, as the system makes it.
        if (othersFolder)
            QCOMPARE(ownerOf(at), foldersOwner);
        else
            QCOMPARE(at.st_uid, ::geteuid());
        QCOMPARE(int(at.st_mode & 07777), mode);
        // Never wider than it ends, nor open to others before it is its owner's.
        QVERIFY2((s.st.st_mode & 07777 & ~mode) == 0, qPrintable(s.path + ' ' + QString::number(s.st.st_mode, 8)));
        if (ownerOf(s.st) != ownerOf(at))
            QVERIFY2((s.st.st_mode & 077) == 0, qPrintable(s.path + ' ' + QString::number(s.st.st_mode, 8)));
    }
}

QTEST_GUILESS_MAIN(tst_FileCreation)
#include "tst_filecreation.moc"
