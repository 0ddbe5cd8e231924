/*
 * Runs the program's reliability probe in a process of its own, once per data row, after that
 * row's Breakage has damaged a temporary home or an application folder built from links to the
 * build's delivered files. Each case sets HOME, the XDG folders, HIDSIM_DIR and DESKLINK_APP_DIR
 * to paths inside a QTemporaryDir and starts the probe offscreen, so nothing outside that folder
 * is read or written. The breakage must run before the process starts, because the probe reads the
 * files at start-up. The probe's standard output lines are then checked for "running", a
 * "devices:" count, "opened" and "back" when devices should be listed, "exit:0", no "timeout:",
 * and one "dialog:SettingsNotSaved" line for the unusable-settings cases only.
 */
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder name under AppData/Local and .config that the home cases break; they reach the
// program's files only if this matches the name it uses.
const QString kAppName = QStringLiteral("Orvex DeskLink");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // section('/', 0, -2) keeps everything before the last slash, e.g. "/h/a/b.ini" gives "/h/a",
    // so parent folders exist before the open.
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    // An empty array still counts as written (0 == 0), leaving an empty file; a short write counts
    // as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The fixed seed makes each row's bytes the same on every run, so a failure can be reproduced.
QByteArray garbage(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    // Some structure that a reader may take for the start of something.
    bytes.replace(100, 3, "[\n=");
    bytes.replace(500, 5, "<?xml");
    return bytes;
}

// An application folder: the delivered files of the build, linked, except the
// entries a case replaces; those are copied or left out.
class AppFolder
{
public:
    explicit AppFolder(const QString& where)
        : m_path(where)
    {
        QDir().mkpath(m_path);
    }
    QString path() const { return m_path; }
    // Path inside the build's delivered folder, fixed when the test is compiled; cases read the
    // shipped originals from here, not through the links.
    QString real(const QString& relative) const { return QStringLiteral(DESKLINK_APP_DIR) + '/' + relative; }

    // Links every entry of the build's folder `relative` into ours, but `except`.
    void linkEntries(const QString& relative, const QStringList& except = {})
    {
        // Creates the target folder even when `relative` is empty or every entry is excluded, so
        // an excluded folder becomes a real, writable folder.
        QDir().mkpath(m_path + '/' + relative);
        const QDir from(real(relative));
        for (const QString& entry : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString name = relative.isEmpty() ? entry : relative + '/' + entry;
            if (!except.contains(name))
                QFile::link(from.filePath(entry), m_path + '/' + name);
        }
    }

private:
    QString m_path;
};

// What a case breaks, in the user's home or in the application folder.
using Breakage = std::function<bool(const QString& home, AppFolder& app)>;

QString dataDir(const QString& home)
{
    return home + "/AppData/Local/" + kAppName;
}

// The shipped Config.ini with each (from, to) text replaced.
Breakage editedCatalogue(const QList<QPair<QByteArray, QByteArray>>& edits)
{
    // Edits are applied in order, each replacing every occurrence; a `from` text absent from the
    // shipped file changes nothing.
    return [edits](const QString&, AppFolder& app) {
        // usersetting is excluded so that the folder is real and the edited Config.ini does not
        // write through a link into the build.
        app.linkEntries(QString(), {"usersetting"});
        QFile shipped(app.real("usersetting/Config.ini"));
        if (!shipped.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = shipped.readAll();
        for (const auto& edit : edits)
            text.replace(edit.first, edit.second);
        return writeFile(app.path() + "/usersetting/Config.ini", text);
    };
}
}

// Needed before Breakage can be a QTest data column.
Q_DECLARE_METATYPE(Breakage)

// The program started on missing, empty, garbage or unusable files comes up,
// lists what it can, opens a device and walks its pages without crashing, and
// ends normally. Each case runs the real start-up in a process of its own.
class TestStartupWithBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void startsAndShowsWhatItCan_data()
    {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<bool>("devicesListed");
        // Links every delivered entry; used by the cases that break only the home folder.
        auto keepApp = [](AppFolder& app) { app.linkEntries(QString()); };

        QTest::newRow("nothing broken") << Breakage([=](const QString&, AppFolder& app) {
            keepApp(app);
            return true;
        }) << true;
        QTest::newRow("data folder is a file") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            return writeFile(dataDir(home), "not a folder");
        }) << true;
        QTest::newRow("data folder read-only") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            // Subfolders are made before the folder is locked; "" stands for the data folder
            // itself.
            for (const char* sub : {"", "/Log", "/Device_Info", "/Exception", "/usersetting"})
                QDir().mkpath(dataDir(home) + sub);
            // Owner may list and enter but not write. The permissions are restored after the probe
            // ends so that the temporary folder can be removed.
            return QFile::setPermissions(dataDir(home), QFile::ReadOwner | QFile::ExeOwner);
        }) << true;
        QTest::newRow("Macro.ini is a folder") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            // A folder with a child inside, so it is not empty where Macro.ini belongs.
            return QDir().mkpath(dataDir(home) + "/Macro.ini/x");
        }) << true;
        // Nothing at a settings file's path can hold the start; the file is
        // left as it is, and the window says it cannot be used.
        QTest::newRow("Macro.ini is a FIFO") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            QDir().mkpath(dataDir(home));
            // Opening a FIFO for reading without O_NONBLOCK blocks until a writer opens it, so a
            // plain read here would hold up start-up.
            return ::mkfifo(QFile::encodeName(dataDir(home) + "/Macro.ini").constData(), 0644) == 0;
        }) << true;
        QTest::newRow("Registry.ini is a FIFO") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            QDir().mkpath(home + "/.config/" + kAppName);
            return ::mkfifo(QFile::encodeName(home + "/.config/" + kAppName + "/Registry.ini").constData(), 0644) == 0;
        }) << true;
        QTest::newRow("Macro.ini links to a FIFO") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            QDir().mkpath(dataDir(home));
            // The FIFO lies outside the data folder; only a symbolic link to it stands at the
            // settings path.
            return ::mkfifo(QFile::encodeName(home + "/fifo").constData(), 0644) == 0
                && QFile::link(home + "/fifo", dataDir(home) + "/Macro.ini");
        }) << true;
        QTest::newRow("Macro.ini empty") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            return writeFile(dataDir(home) + "/Macro.ini", QByteArray());
        }) << true;
        QTest::newRow("Macro.ini garbage") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            return writeFile(dataDir(home) + "/Macro.ini", garbage(64 * 1024, 1));
        }) << true;
        QTest::newRow("Macro.ini language out of range") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            return writeFile(dataDir(home) + "/Macro.ini", "[Language]\nLanguage=99\n[FindNew]\nIsShow=abc\n");
        }) << true;
        QTest::newRow("Macro.ini language negative") << Breakage([=](const QString& home, AppFolder& app) {
            keepApp(app);
            return writeFile(dataDir(home) + "/Macro.ini", "[Language]\nLanguage=-7\n");
        }) << true;
        // usersetting is a real, empty folder: no catalogue, so no device can be recognised and
        // the list must stay empty.
        QTest::newRow("Config.ini missing") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"usersetting"});
            return QDir().mkpath(app.path() + "/usersetting");
        }) << false;
        QTest::newRow("Config.ini empty") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"usersetting"});
            return writeFile(app.path() + "/usersetting/Config.ini", QByteArray());
        }) << false;
        QTest::newRow("Config.ini garbage") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"usersetting"});
            return writeFile(app.path() + "/usersetting/Config.ini", garbage(32 * 1024, 2));
        }) << false;
        QTest::newRow("Config.ini numbers out of range") << editedCatalogue({
            {"DPIMaxGrade=4", "DPIMaxGrade=1000"},
            {"KeyNumber=5", "KeyNumber=-3"},
            {"DPIRange=100,12000,100,00", "DPIRange=0,0,0,99"},
            {"DPIGrade=400,800,", "DPIGrade=-400,99999999999,"},
            {"LabelColor=230,232,238", "LabelColor=999,-1,abc"},
            {"Adveanced=-1,-1", "Adveanced=77,99999"},
        }) << true;
        // A count no catalogue can hold describes nothing: the list names the file instead.
        QTest::newRow("Config.ini model count out of range, a model outside it") << editedCatalogue({
            {"DeviceTotal=11", "DeviceTotal=2147483647"},
            {"[Drive1]\nMID=7", "[Drive1]\nMID=250"},  // the mouse on its cable is unknown now
        }) << false;
        QTest::newRow("Config.ini model count negative") << editedCatalogue({
            {"DeviceTotal=11", "DeviceTotal=-5"},
        }) << false;  // as with no catalogue: nothing is recognised
        QTest::newRow("language folder missing") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"Language"});
            return true;
        }) << true;
        QTest::newRow("language files empty") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"Language"});
            // Files are listed from the build's Language folder and written empty in ours; write
            // failures are not checked.
            for (const QString& f : QDir(app.real("Language")).entryList(QDir::Files))
                writeFile(app.path() + "/Language/" + f, QByteArray());
            return true;
        }) << true;
        QTest::newRow("language files garbage") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"Language"});
            // Incremented for each file so that no two language files hold the same bytes.
            quint32 seed = 10;
            for (const QString& f : QDir(app.real("Language")).entryList(QDir::Files))
                writeFile(app.path() + "/Language/" + f, garbage(16 * 1024, seed++));
            return true;
        }) << true;
        QTest::newRow("picture folder missing") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"Picture"});
            return true;
        }) << true;
        QTest::newRow("device list and home page pictures missing") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"Picture"});
            // Picture becomes a real folder of links without DialogChange and Dialog; the next two
            // calls rebuild those folders without the named pictures.
            app.linkEntries("Picture", {"Picture/DialogChange", "Picture/Dialog"});
            app.linkEntries("Picture/DialogChange", {"Picture/DialogChange/MainBack.png",
                                                     "Picture/DialogChange/OnLine0.png"});
            app.linkEntries("Picture/Dialog", {"Picture/Dialog/BackGround.png", "Picture/Dialog/Battery.png"});
            return true;
        }) << true;
        QTest::newRow("sensor table missing") << Breakage([=](const QString&, AppFolder& app) {
            app.linkEntries(QString(), {"driver_sensor.h"});
            return true;
        }) << true;
    }

    void startsAndShowsWhatItCan()
    {
        QFETCH(Breakage, breakage);
        QFETCH(bool, devicesListed);
        // The root user ignores the missing write permission, so the folder would not be read-only
        // for the probe.
        if (QByteArray(QTest::currentDataTag()) == "data folder read-only" && ::geteuid() == 0)
            QSKIP("root writes into read-only folders; the folder-is-a-file case covers it");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        AppFolder app(home.path() + "/app");
        // False means the case could not be set up, not that the program failed.
        QVERIFY(breakage(home.path(), app));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        env.insert("HIDSIM_DIR", home.path() + "/hidsim");
        // Makes the probe use the broken folder instead of the build's.
        env.insert("DESKLINK_APP_DIR", app.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(DESKLINK_RELIABILITY_PROBE), QStringList());
        QVERIFY2(probe.waitForStarted(10000), qPrintable(probe.errorString()));
        // The probe opens a device and walks its pages, so it gets 90 seconds; a probe still
        // running past that fails the case below.
        const bool ended = probe.waitForFinished(90000);
        // Output is read before a possible kill so that the report still shows how far a hung
        // probe got.
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
        if (!ended)
            probe.kill();
        // Only the last 3000 characters of standard error are kept, to keep a failure message
        // readable.
        const QString report = lines.join(" | ") + "\n" + errors.right(3000);

        // Restore what the case took away, so the temporary folder can go.
        QFile::setPermissions(dataDir(home.path()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY2(ended, qPrintable("still running: " + report));
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(report));
        QVERIFY2(lines.contains("running"), qPrintable(report));
        QVERIFY2(!lines.join(' ').contains("timeout:"), qPrintable(report));
        // value(0) gives an empty string when no line starts with "devices:", which the next check
        // reports.
        const QString devices = lines.filter(QRegularExpression("^devices:")).value(0);
        QVERIFY2(!devices.isEmpty(), qPrintable(report));
        if (devicesListed) {
            // "devices:0" is the probe's line when nothing is listed.
            QVERIFY2(devices != "devices:0", qPrintable(report));
            QVERIFY2(lines.contains("opened") && lines.contains("back"), qPrintable(report));
        } else {
            QCOMPARE(devices, QString("devices:0"));
        }
        QVERIFY2(lines.contains("exit:0"), qPrintable(report));
        // A settings file that cannot be used is said, once.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Chosen by row name, so renaming a row changes which cases must show the notice.
        const bool unusable = tag.startsWith("Macro.ini is a") || tag.startsWith("Macro.ini links")
            || tag.startsWith("Registry.ini is a") || tag == "data folder is a file";
        // Exactly once: the notice must neither be missing nor repeated for each file access.
        QCOMPARE(lines.count("dialog:SettingsNotSaved"), unusable ? 1 : 0);
        qInfo("%s", qPrintable(lines.join(" | ")));
    }
};

QTEST_GUILESS_MAIN(TestStartupWithBadFiles)
#include "tst_startupwithbadfiles.moc"
