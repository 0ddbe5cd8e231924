#include "ui/macro/PendingMacroSaves.h"

#include "app/Globals.h"
#include "core/SettingsStore.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/CurrentDevice.h"
#include "device/DeviceCache.h"
#include "device/WorkingImage.h"

namespace {
const char kGroup[] = "PendingMacroSaves";

QString group()
{
    return QString::fromLatin1(kGroup);
}

QString profilePart(int profile)
{
    return profile >= 0 ? QString::number(profile) : QStringLiteral("x");
}

QString key(const QString& device, int profile, const QString& name)
{
    return device + QStringLiteral("_P") + profilePart(profile) + QLatin1Char('_')
        + QString::fromLatin1(name.toUtf8().toPercentEncoding());
}

// The name of a key of `device` and `profile`; empty when the key is another's.
QString nameIn(const QString& key, const QString& device, int profile)
{
    const QString start = device + QStringLiteral("_P") + profilePart(profile) + QLatin1Char('_');
    if (!key.startsWith(start))
        return QString();
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.mid(start.size()).toLatin1()));
}

// The name of any key; empty when the key is of no known shape.
QString nameOf(const QString& key)
{
    // "CID<cc>_MID<mm>_P<p>_": the name begins after the third '_'.
    int at = -1;
    for (int i = 0; i < 3; ++i) {
        at = key.indexOf(QLatin1Char('_'), at + 1);
        if (at < 0)
            return QString();
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.mid(at + 1).toLatin1()));
}
}

PendingMacroSaves::Target PendingMacroSaves::Target::current()
{
    Target target;
    const DeviceAllInfo device = CurrentDevice::copy();
    if (!device.path.isEmpty())
        target.device = deviceKey(device.cid, device.mid);
    AnnotatedMutexLocker lock(g_FlashDataMutex);
    target.imageRead = WorkingImage::isCurrentLocked();
    target.profile = target.imageRead ? WorkingImage::profileLocked() : -1;
    return target;
}

bool PendingMacroSaves::Target::stillCurrent() const
{
    if (!imageRead)
        return true;
    const Target now = current();
    return now.imageRead && now.device == device && now.profile == profile;
}

QString PendingMacroSaves::deviceKey(quint8 cid, quint8 mid)
{
    // The device cache's name of the device, without its frame.
    QString name = DeviceCacheFileName(cid, mid);
    name.remove(QStringLiteral("Device_"));
    name.remove(QStringLiteral(".bin"));
    return name;
}

bool PendingMacroSaves::mark(const Target& target, const QString& name)
{
    if (target.device.isEmpty() || name.isEmpty())
        return true;
    const QString k = key(target.device, target.profile, name);
    SettingsStore* store = SettingsStore::instance();
    return !store->value(group(), k).isEmpty() || store->setValue(group(), k, QStringLiteral("1"));
}

void PendingMacroSaves::clear(const Target& target, const QString& name)
{
    if (target.device.isEmpty())
        return;
    SettingsStore* store = SettingsStore::instance();
    // A save whose profile was not known is taken by the profile read now.
    QList<int> profiles{-1};
    if (target.profile >= 0)
        profiles << target.profile;
    for (int profile : profiles) {
        const QString k = key(target.device, profile, name);
        // A mark that cannot be removed (a full disk) costs only a look at
        // the next read: the mouse holds the macro, so nothing is sent again.
        if (!store->value(group(), k).isEmpty())
            (void)store->remove(group(), k);
    }
}

QStringList PendingMacroSaves::names(const QString& device, int profile)
{
    QStringList found;
    if (device.isEmpty())
        return found;
    for (const QString& k : SettingsStore::instance()->keys(group())) {
        QString name = nameIn(k, device, -1);
        if (name.isEmpty() && profile >= 0)
            name = nameIn(k, device, profile);
        if (!name.isEmpty() && !found.contains(name))
            found << name;
    }
    return found;
}

bool PendingMacroSaves::pendingAnywhere(const QString& name)
{
    for (const QString& k : SettingsStore::instance()->keys(group())) {
        if (nameOf(k) == name)
            return true;
    }
    return false;
}
