#include "platform/AutoStart.h"

#include "app/Globals.h"
#include "core/AtomicFile.h"
#include "core/FileCreation.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Quoted for the Exec key: inside double quotes `"`, `` ` ``, `$` and `\` take a
// backslash; the entry's string escaping then doubles every backslash, and `%`
// (a field code) is written twice.
QString execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return quoted;
}

QString runValueName(const QString& programPath)
{
    return QFileInfo(programPath).completeBaseName();
}

// The folders a switch makes on the way to its entry. A switch that fails
// takes them back (each only while empty), so that it leaves nothing behind.
class MadeFolders
{
public:
    explicit MadeFolders(const QString& folder)
    {
        for (QString at = QDir::cleanPath(folder); !at.isEmpty() && at != QLatin1String("/");
             at = QFileInfo(at).path()) {
            const QFileInfo info(at);
            if (info.exists() || info.isSymLink())
                break;
            m_missing << at;  // deepest first
        }
    }
    ~MadeFolders()
    {
        if (m_kept)
            return;
        for (const QString& folder : qAsConst(m_missing)) {
            if (!QDir().rmdir(folder))
                break;
        }
    }
    void keep() { m_kept = true; }

private:
    QStringList m_missing;
    bool m_kept = false;
};
}

QString AutoStart::entryPath()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/orvex-desklink.desktop");
}

QByteArray AutoStart::entryText(const QString& programPath)
{
    if (programPath.isEmpty() || QDir::isRelativePath(programPath) || programPath.contains(QLatin1Char('\n'))
        || programPath.contains(QLatin1Char('\r')))
        return QByteArray();
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(g_AppName);
    text += QStringLiteral("Exec=%1\n").arg(execArgument(programPath));
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool AutoStart::enable(const QString& programPath, QString* failed)
{
    const QByteArray text = entryText(programPath);
    if (text.isEmpty())
        return false;
    const QString path = entryPath();
    if (failed)
        *failed = path;
    MadeFolders made(QFileInfo(path).absolutePath());
    if (!FileCreation::makeFolders(QFileInfo(path).absolutePath()))
        return false;
    // What stood there is put back if the change cannot be made whole.
    QByteArray before;
    bool existed = false;
    if (!AtomicFile::read(path, &before, &existed))
        return false;
    if (!AtomicFile::write(path, text))
        return false;
    // Both or neither: a start the program's own record lacks is taken back.
    if (Registry::setValue(Registry::runKeyPath(), runValueName(programPath), QDir::toNativeSeparators(programPath))) {
        made.keep();
        return true;
    }
    if (failed)
        *failed = Registry::filePath();
    // If the entry cannot be taken back either, it stays and starts the
    // program: the caller reads that back (isEnabled) and says the change failed.
    if (existed)
        AtomicFile::write(path, before);
    else if (AtomicFile::kindOf(path) == AtomicFile::Kind::Regular)
        QFile::remove(path);
    return false;
}

bool AutoStart::disable(const QString& programPath, QString* failed)
{
    // The entry first: it is what starts the program, and while it stays the
    // record of it stays too. Only the program's own entry is removed (a link
    // to it loses the link, never what it names); anything else standing there
    // does not start the program and is left alone.
    const QString path = entryPath();
    if (failed)
        *failed = path;
    if (isEnabled(programPath) && !QFile::remove(path))
        return false;
    if (failed)
        *failed = Registry::filePath();
    return Registry::remove(Registry::runKeyPath(), runValueName(programPath));
}

bool AutoStart::isEnabled(const QString& programPath)
{
    // Read as the desktop would: a regular file (or a link to one) whose Exec
    // line starts this program, not hidden.
    const QByteArray ours = entryText(programPath);
    QByteArray text;
    bool exists = false;
    if (ours.isEmpty() || !AtomicFile::read(entryPath(), &text, &exists, nullptr, 1 << 16) || !exists)
        return false;
    QByteArray exec;
    for (const QByteArray& line : ours.split('\n')) {
        if (line.startsWith("Exec="))
            exec = line;
    }
    bool starts = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("Exec"))
            starts = line == exec;
        else if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return starts;
}
