#include "ui/settings/UpdateLog.h"

#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/FileCreation.h"

#include <HIDUsb.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

QString UpdateLog::filePath()
{
    return AppPaths::dataSubdir(QStringLiteral("Exception")) + QStringLiteral("/UpDateLog.txt");
}

bool UpdateLog::append(const QString& title, const QStringList& lines)
{
    QString entry = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + title + '\n';
    for (const QString& line : lines)
        entry += line + '\n';
    const QByteArray added = entry.toUtf8();

    FileCreation::makeFolders(QFileInfo(filePath()).absolutePath());
    // Read and written whole by the one writer: a log that cannot be read (or
    // is no regular file) is neither replaced by this entry nor appended to.
    QByteArray kept;
    QString error;
    if (!AtomicFile::read(filePath(), &kept, nullptr, &error)) {
        qWarning("Update log not written: %s", qPrintable(error));
        return false;
    }
    if (kept.size() + added.size() > kMaxBytes) {
        // Drop the oldest entries, cutting at a line start.
        const qint64 keep = qMax<qint64>(0, kMaxBytes / 2 - added.size());
        kept = kept.right(int(keep));
        const int lineStart = kept.indexOf('\n');
        kept = lineStart < 0 ? QByteArray() : kept.mid(lineStart + 1);
    }
    if (AtomicFile::write(filePath(), kept + added, &error))
        return true;
    // The log is a record for support, not a choice of the person's: logged only.
    qWarning("Update log not written: %s", qPrintable(error));
    return false;
}

QStringList UpdateLog::libraryLines()
{
    QStringList lines;
    char** logs = UsbUpgradeC_GetLogs();
    for (int i = 0; logs && i < 8; ++i)
        lines << QString::fromLocal8Bit(logs[i] ? logs[i] : "");
    return lines;
}
