#include "PathShape.h"
#include "ProbeProcess.h"
#include "ProgramWriters.h"

#include "app/AppStartup.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"
#include "platform/SingleInstanceGuard.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Device tools are often run with sudo -E, which keeps the person's HOME and
// XDG folders: run so, as root, the program must leave every file and folder
// it makes there the person's, or the person's own next run cannot change or
// remove them (an autostart entry that can no longer be switched off).
class tst_PersonsFolders : public QObject
{
    Q_OBJECT

private slots:
    void rootRunLeavesEverythingItMakesThePersons();
    void qtsOwnStateStaysOutOfThePersonsConfig();
};

namespace {
QString ownerOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("gone");
    return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
}

bool makePersonsFolder(const QString& path, const QString& person, mode_t mode)
{
    if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        return false;
    const QStringList ids = person.split(':');
    return ::chown(QFile::encodeName(path).constData(), uid_t(ids[0].toUInt()), gid_t(ids[1].toUInt())) == 0;
}

// Sets an environment variable for this object's life.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QString& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_was(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentValue()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_was;
};
}  // namespace

// The real start (folders, Macro.ini, the instance locks, the pages' folders),
// a crash dump, then every writer of a file the program keeps, all in a home,
// config folder and runtime folder of another user's: afterwards nothing in
// them is anyone else's.
void tst_PersonsFolders::rootRunLeavesEverythingItMakesThePersons()
{
    if (::geteuid() != 0)
        QSKIP("a run as root in another user's folders needs root");
    const QString person = PathShape::otherUser();
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/person-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString config = home + QStringLiteral("/config");
    const QString runtime = home + QStringLiteral("/run");
    QVERIFY(makePersonsFolder(home, person, 0755));
    QVERIFY(makePersonsFolder(config, person, 0755));
    QVERIFY(makePersonsFolder(runtime, person, 0700));
    const QString appDir = makeProbeAppDir(dir.path() + QStringLiteral("/app"));

    ProbeProcess probe(home, appDir, "segv");
    QProcessEnvironment env = probe.processEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The simulated devices' own files are no files of the program's.
    env.insert(QStringLiteral("HIDSIM_DIR"), dir.path() + QStringLiteral("/hidsim"));
    probe.setProcessEnvironment(env);
    probe.start();
    QVERIFY2(probe.finish(), qPrintable(probe.errors()));
    QVERIFY2(!probe.lineStartingWith(QStringLiteral("running")).isNull(), qPrintable(probe.errors()));

    {
        const EnvironmentValue homeValue("HOME", home);
        const EnvironmentValue configValue("XDG_CONFIG_HOME", config);
        // The guard's lock in the runtime folder, as the start makes it where
        // Qt gives the runtime folder.
        SingleInstanceGuard guard(runtime + QStringLiteral("/orvex-desklink-test.lock"));
        QCOMPARE(guard.tryAcquire(), SingleInstanceGuard::Acquired);
        for (const ProgramWriter& writer : programWriters(home)) {
            SettingsStore::resetForTests();
            QVERIFY2(writer.write(false), qPrintable(writer.name));
        }
        SettingsStore::resetForTests();
    }

    QStringList made;
    QStringList notThePersons;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        made << QDir(home).relativeFilePath(path);
        if (ownerOf(path) != person)
            notThePersons << path + QStringLiteral(" ") + ownerOf(path);
    }
    QVERIFY2(notThePersons.isEmpty(), qPrintable(notThePersons.join('\n')));
    // What the run is to have made is all there.
    const QString data = QStringLiteral("AppData/Local/Orvex DeskLink");
    for (const QString& expected :
         {data + "/Log", data + "/Device_Info", data + "/usersetting/MainPage", data + "/usersetting/MacroPage",
          data + "/usersetting/SensorPage", data + "/Macro.ini", data + "/.instance.lock",
          data + "/Exception/UpDateLog.txt", QStringLiteral("config/autostart/orvex-desklink.desktop"),
          QStringLiteral("run/orvex-desklink-test.lock")})
        QVERIFY2(made.contains(expected), qPrintable(expected + " is not among\n" + made.join('\n')));
    QVERIFY2(!QDir(home + '/' + data + "/Exception").entryList({"*.dmp"}).isEmpty(), qPrintable(made.join('\n')));
}

// Qt's file dialogs keep their state through QSettings, which would make its
// file as root in the person's config folder: the program's own start keeps
// it in root's.
void tst_PersonsFolders::qtsOwnStateStaysOutOfThePersonsConfig()
{
    if (::geteuid() != 0)
        QSKIP("a run as root in another user's folders needs root");
    const QString person = PathShape::otherUser();
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/person-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString config = home + QStringLiteral("/config");
    QVERIFY(makePersonsFolder(home, person, 0755));
    QVERIFY(makePersonsFolder(config, person, 0755));
    {
        const EnvironmentValue configValue("XDG_CONFIG_HOME", config);
        QVERIFY(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().startsWith(config + '/'));
    }

    ProbeProcess probe(home, makeProbeAppDir(dir.path() + QStringLiteral("/app")), "quit");
    QProcessEnvironment env = probe.processEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("HIDSIM_DIR"), dir.path() + QStringLiteral("/hidsim"));
    probe.setProcessEnvironment(env);
    probe.start();
    QVERIFY2(probe.finish(), qPrintable(probe.errors()));
    const QString said = probe.lineStartingWith(QStringLiteral("qt state "));
    QVERIFY2(!said.isNull(), qPrintable(probe.lines().join('\n') + probe.errors()));
    const QString kept = said.mid(9);
    QVERIFY2(!kept.startsWith(config + '/'), qPrintable(kept));
    const passwd* root = ::getpwuid(0);
    QVERIFY(root);
    QVERIFY2(kept.startsWith(QFile::decodeName(root->pw_dir) + '/'), qPrintable(kept));
}

QTEST_MAIN(tst_PersonsFolders)
#include "tst_personsfolders.moc"
