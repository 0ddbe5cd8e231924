/*
 * Keeps the user's settings as an in-memory map behind m_mutex, loaded by the constructor; value()
 * and keys() answer from that map. setValue() and remove() edit a copy, write it whole through
 * SettingsFile, and keep the copy only once it is written. While the file has not been read, each
 * write first retries the read and refuses if it still fails.
 */
#include "core/SettingsStore.h"

#include "app/Globals.h"
#include "core/AppPaths.h"

#include <QMutexLocker>
#include <QVariant>

SettingsStore* SettingsStore::instance()
{
    QMutexLocker lock(&g_SettingsStoreMutex);
    if (!g_SettingsStore)
        g_SettingsStore = new SettingsStore;
    return g_SettingsStore;
}

void SettingsStore::resetForTests()
{
    QMutexLocker lock(&g_SettingsStoreMutex);
    delete g_SettingsStore;
    g_SettingsStore = nullptr;
}

// m_path is declared before m_file, so it is already set when m_file is built from it.
SettingsStore::SettingsStore()
    : m_path(AppPaths::macroIniPath())
    , m_file(m_path, QSettings::IniFormat, "UTF-8")
{
    m_read = m_file.read(&m_values);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::value(const QString& group, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const QVariant v = m_values.value(group + QLatin1Char('/') + key);
    // A value read back as a list, such as ("a", "b"), is returned as "a,b".
    if (v.type() == QVariant::StringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// Callers hold m_mutex; a successful retry replaces m_values with what the file now holds.
bool SettingsStore::knowsFile()
{
    // The file may have become readable since.
    if (!m_read)
        m_read = m_file.read(&m_values);
    return m_read;
}

bool SettingsStore::readable()
{
    QMutexLocker lock(&m_mutex);
    return knowsFile();
}

bool SettingsStore::store(const QVariantMap& values)
{
    // The program may end by exit() or a crash; the value must already be on disk.
    if (!m_file.write(values))
        return false;
    // Reached only after a successful write, so a failed write leaves m_values matching the file.
    m_values = values;
    return true;
}

bool SettingsStore::setValue(const QString& group, const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    if (!knowsFile())
        return false;
    QVariantMap values = m_values;
    values.insert(group + QLatin1Char('/') + key, value);
    return store(values);
}

bool SettingsStore::remove(const QString& group, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (!knowsFile())
        return false;
    QVariantMap values = m_values;
    values.remove(group + QLatin1Char('/') + key);
    return store(values);
}

QStringList SettingsStore::keys(const QString& group)
{
    QMutexLocker lock(&m_mutex);
    // The slash keeps group "Lang" from matching "Language/x"; "A/b/c" under group "A" yields
    // "b/c".
    const QString prefix = group + QLatin1Char('/');
    QStringList found;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            found << it.key().mid(prefix.size());
    }
    return found;
}
