#include "core/SettingsFile.h"

#include "core/AtomicFile.h"
#include "core/FileCreation.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {
// Where QSettings turns bytes into values and values into bytes: a folder of
// this process's own (mode 0700), removed after each use. QSettings never sees
// the person's path: it would open it with a blocking open (a FIFO swapped in
// after the path was looked at holds the thread for good), and it writes its
// copy and its lock file beside the path, with the umask's mode, on whatever
// disk the path's folder lies on.
class PrivateCopies
{
public:
    PrivateCopies()
    {
        // The temporary folder first; where that cannot take a folder of this
        // process (a TMPDIR of another account), the others.
        const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
        for (const QString& base : {QDir::tempPath(), runtime, QStringLiteral("/tmp")}) {
            if (base.isEmpty())
                continue;
            m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/settings-XXXXXX"));
            if (m_dir->isValid())
                return;
        }
    }

    bool isValid() const { return m_dir && m_dir->isValid(); }

    // A name that no QSettings object of this process has used: QSettings
    // keeps what it read of a file by its name and may answer from memory
    // rather than from the disk.
    QString freshName() const
    {
        static QAtomicInteger<quint64> s_count;
        return m_dir->filePath(QStringLiteral("%1.ini").arg(s_count.fetchAndAddRelaxed(1)));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void say(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

bool valuesOf(const QString& file, QSettings::Format format, const char* codec, QVariantMap* values)
{
    QSettings settings(file, format);
    if (codec)
        settings.setIniCodec(codec);
    const QStringList keys = settings.allKeys();
    // QSettings reads a file it cannot open as an empty one and says so only
    // here. Lines it cannot parse are skipped (FormatError): what the program
    // can read of such a file is all read.
    if (settings.status() == QSettings::AccessError)
        return false;
    for (const QString& key : keys)
        values->insert(key, settings.value(key));
    return true;
}

bool putBytes(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(bytes) == bytes.size() && out.flush();
}

bool takeBytes(const QString& file, QByteArray* bytes)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    *bytes = in.readAll();
    return bytes->size() == in.size();
}

}  // namespace

SettingsFile::SettingsFile(const QString& path, QSettings::Format format, const char* codec)
    : m_path(path)
    , m_format(format)
    , m_codec(codec)
{
}

bool SettingsFile::parse(const QByteArray& bytes, QVariantMap* values, QString* error) const
{
    values->clear();
    if (bytes.isEmpty())
        return true;
    const PrivateCopies copies;
    const QString file = copies.isValid() ? copies.freshName() : QString();
    if (file.isEmpty() || !putBytes(file, bytes) || !valuesOf(file, m_format, m_codec, values)) {
        values->clear();
        say(error, QStringLiteral("%1 cannot be read").arg(m_path));
        return false;
    }
    return true;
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
    return parse(bytes, values, error);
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

    // QSettings writes the text (as it always has, so that files written
    // before read the same); its file is read back, so that a copy cut short
    // on a full temporary folder never reaches the path.
    QByteArray bytes;
    {
        const PrivateCopies copies;
        const QString written = copies.isValid() ? copies.freshName() : QString();
        bool made = !written.isEmpty();
        if (made) {
            QSettings settings(written, m_format);
            if (m_codec)
                settings.setIniCodec(m_codec);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings.setValue(it.key(), it.value());
            settings.sync();
            made = settings.status() == QSettings::NoError;
        }
        if (!made || !takeBytes(written, &bytes)) {
            say(error, QStringLiteral("%1 cannot be written: no room for its copy in the temporary folder").arg(m_path));
            return false;
        }
    }
    QVariantMap back;
    if (!parse(bytes, &back, error) || back != values) {
        say(error, QStringLiteral("%1 cannot be written: its copy did not read back whole").arg(m_path));
        return false;
    }
    return AtomicFile::write(m_path, bytes, error);
}
