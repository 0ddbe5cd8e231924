#include "core/SettingsFile.h"

#include "core/AtomicFile.h"
#include "core/FileCreation.h"
#include "core/IniText.h"

#include <QFileInfo>
#include <QTextCodec>

namespace {
void say(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

}  // namespace

SettingsFile::SettingsFile(const QString& path, QSettings::Format, const char* codec)
    : m_path(path)
    , m_codec(codec)
{
}

QTextCodec* SettingsFile::codec() const
{
    return m_codec ? QTextCodec::codecForName(m_codec) : nullptr;
}

bool SettingsFile::read(QVariantMap* values, QString* error) const
{
    values->clear();
    // A dangling link is no settings file: it can take no write, and the
    // person is told rather than left with settings that never stay.
    switch (AtomicFile::kindOf(m_path, error)) {
    case AtomicFile::Kind::Missing:
        return true;
    case AtomicFile::Kind::Regular:
        break;
    default:
        return false;
    }
    // The one reader opens nothing that could block, whatever stands at the
    // path by now.
    QByteArray bytes;
    if (!AtomicFile::read(m_path, &bytes, nullptr, error))
        return false;
    // Turned into values in memory: a read writes nothing anywhere, so the
    // settings stay readable on a full disk.
    *values = IniText::values(bytes, codec());
    return true;
}

bool SettingsFile::write(const QVariantMap& values, QString* error) const
{
    // Nothing is prepared for a path that cannot take the file.
    const AtomicFile::Kind kind = AtomicFile::kindOf(m_path, error);
    if (kind != AtomicFile::Kind::Missing && kind != AtomicFile::Kind::Regular)
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!FileCreation::makeFolders(folder)) {
        say(error, QStringLiteral("%1 cannot be made").arg(folder));
        return false;
    }
    // QSettings writes no file without a value.
    if (values.isEmpty())
        return AtomicFile::write(m_path, QByteArray(), error);

    // The text QSettings has always written of these values, made in memory:
    // the file's own folder is the only place that needs room.
    const QByteArray bytes = IniText::text(values, codec());
    if (IniText::values(bytes, codec()) != values) {
        say(error, QStringLiteral("%1 cannot be written: a value would not read back as it is").arg(m_path));
        return false;
    }
    return AtomicFile::write(m_path, bytes, error);
}
