#include "app/AppStartup.h"

#include "app/DialogMain.h"
#include "core/AppPaths.h"
#include "core/FileCreation.h"
#include "platform/CrashHandler.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "ui/settings/ExeIsRun.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kMaxAgeDays = 7;
}

QStringList AppStartup::dataSubfolders()
{
    return {"/Log",
            "/Device_Info",
            "/Exception",
            "/usersetting",
            "/usersetting/MainPage",
            "/usersetting/MacroPage",
            "/usersetting/SensorPage"};
}

void AppStartup::prepareDataFolder()
{
    const QString base = AppPaths::dataDir();
    for (const QString& sub : dataSubfolders())
        FileCreation::makeFolders(base + sub);

    // Only made new: a second process starting at the same moment must not
    // truncate a Macro.ini the other one has just written.
    const QString macroIni = AppPaths::macroIniPath();
    if (!QFileInfo::exists(macroIni)) {
        const int fd = FileCreation::createFile(QFile::encodeName(macroIni).constData(), O_WRONLY, 0666);
        if (fd >= 0)
            ::close(fd);
    }
}

void AppStartup::keepQtStateOwn()
{
    if (::geteuid() != 0)
        return;
    // The config folder, or the nearest folder above it that exists, says
    // whose it is.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    struct stat st;
    while (!folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        const QString above = QFileInfo(folder).absolutePath();
        folder = above == folder ? QString() : above;
    }
    if (folder.isEmpty() || st.st_uid == 0)
        return;
    const passwd* root = ::getpwuid(0);
    if (!root || !root->pw_dir || root->pw_dir[0] != '/')
        return;
    const QString own = QFile::decodeName(root->pw_dir) + QStringLiteral("/.config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, own);
}

void AppStartup::RemoveOldFiles(const QString& folder)
{
    RemoveOldFiles(folder, QDateTime::currentDateTime());
}

void AppStartup::RemoveOldFiles(const QString& folder, const QDateTime& now)
{
    const qint64 nowSecs = now.toSecsSinceEpoch();
    // The listing is taken once, so removals cannot make an entry be skipped.
    const QFileInfoList entries = QDir(folder).entryInfoList();
    for (const QFileInfo& entry : entries) {
        // Only files (or links, never what they name) are cleared out: a
        // folder, FIFO or device node put here is not the program's to remove.
        if (!entry.isSymLink() && !entry.isFile())
            continue;
        const qint64 age = nowSecs - entry.lastModified().toSecsSinceEpoch();
        if (age < 0)
            continue;
        if (age / kSecondsPerDay > kMaxAgeDays)
            QFile::remove(entry.absoluteFilePath());
    }
}

QString AppStartup::instanceLockPath()
{
    return AppPaths::dataDir() + "/.instance.lock";
}

QString AppStartup::runtimeLockPath()
{
    // One instance per data folder, as the first lock: its path names the file.
    const QByteArray key = QCryptographicHash::hash(AppPaths::dataDir().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + "/orvex-desklink-" + QString::fromLatin1(key) + ".lock";
}

int AppStartup::run(int argc, char* argv[])
{
    // As early as the data folder is known, so a crash during start-up leaves a dump too.
    CrashHandler::Install();

    prepareDataFolder();
    keepQtStateOwn();
    RemoveOldFiles(AppPaths::dataSubdir("/Log"));
    RemoveOldFiles(AppPaths::dataSubdir("/Exception"));

    QApplication app(argc, argv);

    // Held until the process ends; the kernel drops the lock however the process
    // ends, so a crashed or killed instance never blocks the next start.
    static SingleInstanceGuard* guard = new SingleInstanceGuard(instanceLockPath(), runtimeLockPath());
    if (guard->tryAcquire() == SingleInstanceGuard::HeldElsewhere) {
        ExeIsRun* notice = new ExeIsRun();
        notice->exec();
        delete notice;
        return 0;
    }

    // The top window lives until the process ends.
    DialogMain* mainWindow = new DialogMain();
    // A logout, a closed terminal or Ctrl+C ends the program as its close
    // button does, keeping what is still on its way to the disk and the mouse.
    if (TerminationSignals* termination = TerminationSignals::install())
        QObject::connect(termination, &TerminationSignals::requested, mainWindow, [mainWindow] {
            mainWindow->endInOrder();
        });
    mainWindow->show();
    return app.exec();
}
