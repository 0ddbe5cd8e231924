#include "core/SettingsFile.h"

#include "core/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace {
// A name beside `path` that no file and no QSettings object of this process
// has used: QSettings keeps what it read of a file by its name and would
// answer a read-back from memory rather than from the disk.
QString freshNameBeside(const QString& path, const char* suffix)
{
    for (;;) {
        const QString name = QStringLiteral("%1.%2%3")
                                 .arg(path)
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(QLatin1String(suffix));
        if (!QFileInfo::exists(name))
            return name;
    }
}

}  // namespace

SettingsFile::SettingsFile(const QString& path, QSettings::Format format, const char* codec)
    : m_path(path)
    , m_format(format)
    , m_codec(codec)
{
}

bool SettingsFile::readFrom(const QString& path, QVariantMap* values, QString* error) const
{
    values->clear();
    // QSettings opens what it is given and would wait for ever on a FIFO: only
    // a regular file (through links) is handed to it.
    // A dangling link is no settings file either: it can take no write, and
    // the person is told rather than left with settings that never stay.
    switch (AtomicFile::kindOf(path, error)) {
    case AtomicFile::Kind::Missing:
        return true;
    case AtomicFile::Kind::Regular:
        break;
    default:
        return false;
    }
    QSettings settings(path, m_format);
    if (m_codec)
        settings.setIniCodec(m_codec);
    const QStringList keys = settings.allKeys();
    // QSettings reads a file it cannot open as an empty one and says so only
    // here. Lines it cannot parse are skipped (FormatError): what the program
    // can read of such a file is all read.
    if (settings.status() == QSettings::AccessError) {
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    for (const QString& key : keys)
        values->insert(key, settings.value(key));
    return true;
}

bool SettingsFile::read(QVariantMap* values, QString* error) const
{
    return readFrom(m_path, values, error);
}

bool SettingsFile::write(const QVariantMap& values, QString* error) const
{
    // Nothing is prepared for a path that cannot take the file.
    const AtomicFile::Kind kind = AtomicFile::kindOf(m_path, error);
    if (kind != AtomicFile::Kind::Missing && kind != AtomicFile::Kind::Regular)
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("%1 cannot be made").arg(folder);
        return false;
    }
    // QSettings writes no file without a value.
    if (values.isEmpty())
        return AtomicFile::write(m_path, QByteArray(), error);
    const QString written = freshNameBeside(m_path, "");
    {
        QSettings settings(written, m_format);
        if (m_codec)
            settings.setIniCodec(m_codec);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            QFile::remove(written);
            if (error)
                *error = QStringLiteral("%1 cannot be written").arg(folder);
            return false;
        }
    }
    // Read back under another new name, so that the bytes on disk are read.
    const QString checked = freshNameBeside(m_path, ".check");
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(checked).constData()) != 0) {
        QFile::remove(written);
        if (error)
            *error = QStringLiteral("%1 cannot be written").arg(folder);
        return false;
    }
    QVariantMap back;
    QByteArray bytes;
    QFile file(checked);
    const bool whole = readFrom(checked, &back, nullptr) && back == values && file.open(QIODevice::ReadOnly)
        && (bytes = file.readAll()).size() == file.size();
    file.close();
    QFile::remove(checked);
    if (!whole) {
        if (error)
            *error = QStringLiteral("%1 cannot be written").arg(folder);
        return false;
    }
    return AtomicFile::write(m_path, bytes, error);
}
