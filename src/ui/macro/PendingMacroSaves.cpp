/*
 * Keeps waiting macro saves as keys of one SettingsStore group. key() builds a key from the
 * device, profile and encoded name, valueOf() writes the order and the name the mouse plays, and
 * parse() reads both back. Every public call re-reads the whole group through entries(), so
 * nothing is cached between calls. The calls that move a save, rename and toAnyProfile, write the
 * new key before removing the old one.
 */
#include "ui/macro/PendingMacroSaves.h"

#include "app/Globals.h"
#include "core/SettingsStore.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/CurrentDevice.h"
#include "device/DeviceCache.h"
#include "device/WorkingImage.h"

#include <algorithm>

namespace {
const char kGroup[] = "PendingMacroSaves";
const char kRenamed[] = "as:";
const char kSeparator = ';';

QString group()
{
    return QString::fromLatin1(kGroup);
}

QString encoded(const QString& name)
{
    return QString::fromLatin1(name.toUtf8().toPercentEncoding());
}

QString decoded(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

QString key(const QString& device, int profile, const QString& name)
{
    // Profile -1 is written as "x": device "CID1A_MID02", profile 1 and name "a b" give
    // "CID1A_MID02_P1_a%20b".
    return device + QStringLiteral("_P") + (profile >= 0 ? QString::number(profile) : QStringLiteral("x"))
        + QLatin1Char('_') + encoded(name);
}

// One key and its value read back; false for a key of no known shape.
struct Entry
{
    QString device;
    PendingMacroSaves::Save save;
};

bool parse(const QString& k, const QString& value, Entry* entry)
{
    // "CID<cc>_MID<mm>_P<p>_": the name begins after the third '_'.
    int at = -1;
    int marks[3] = {};
    // The device part holds one '_' of its own, so the second mark ends the device and the third
    // starts the name. A '_' that percent-encoding leaves in the name falls after the third mark
    // and stays part of the name.
    for (int& mark : marks) {
        at = k.indexOf(QLatin1Char('_'), at + 1);
        if (at < 0)
            return false;
        mark = at;
    }
    const QString profile = k.mid(marks[1] + 1, marks[2] - marks[1] - 1);
    // Only two-character profiles pass: "P" followed by one digit or by "x".
    if (profile.size() != 2 || profile.at(0) != QLatin1Char('P'))
        return false;
    entry->device = k.left(marks[1]);
    entry->save.profile = profile.at(1) == QLatin1Char('x') ? -1 : profile.mid(1).toInt();
    entry->save.name = decoded(k.mid(marks[2] + 1));
    // "<order>[;as:<name>]", or the older "1" and "as:<name>".
    const int separator = value.indexOf(QLatin1Char(kSeparator));
    const QString order = separator >= 0 ? value.left(separator) : value;
    const QString renamed = separator >= 0 ? value.mid(separator + 1) : value;
    // "5;as:old%20name" gives order 5 and mouse name "old name". An older "as:<name>" value has no
    // number in front and reads as order 0.
    entry->save.order = order.toLongLong();
    entry->save.onMouse = renamed.startsWith(QLatin1String(kRenamed)) ? decoded(renamed.mid(int(qstrlen(kRenamed))))
                                                                       : entry->save.name;
    // Keys with an empty device or name are skipped by entries() but stay in the store.
    return !entry->device.isEmpty() && !entry->save.name.isEmpty();
}

QString valueOf(const PendingMacroSaves::Save& save)
{
    QString value = QString::number(save.order);
    // The suffix is written only when the mouse name differs, so a plain value is just the order.
    if (save.onMouse != save.name)
        value += QLatin1Char(kSeparator) + QLatin1String(kRenamed) + encoded(save.onMouse);
    return value;
}

QList<Entry> entries()
{
    QList<Entry> found;
    SettingsStore* store = SettingsStore::instance();
    for (const QString& k : store->keys(group())) {
        Entry entry;
        if (parse(k, store->value(group(), k), &entry))
            found << entry;
    }
    return found;
}

// Removes a key; one that cannot be removed (a full disk) costs only a look
// at the next read.
void removeKey(const QString& k)
{
    SettingsStore* store = SettingsStore::instance();
    // The key is removed only when it reads back non-empty, and the result of the removal is
    // ignored.
    if (!store->value(group(), k).isEmpty())
        (void)store->remove(group(), k);
}
}

PendingMacroSaves::Target PendingMacroSaves::Target::current()
{
    Target target;
    const DeviceAllInfo device = CurrentDevice::copy();
    // Without a device path the device stays empty, and mark then writes nothing.
    if (!device.path.isEmpty())
        target.device = deviceKey(device.cid, device.mid);
    // The working image's state is read under the flash-data lock. Its profile is taken only when
    // the image is what the mouse holds; otherwise the profile is -1.
    AnnotatedMutexLocker lock(g_FlashDataMutex);
    target.imageRead = WorkingImage::isCurrentLocked();
    target.profile = target.imageRead ? WorkingImage::profileLocked() : -1;
    return target;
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
    // Without a device or a name there is nothing to wait for, which counts as success.
    if (target.device.isEmpty() || name.isEmpty())
        return true;
    const QString k = key(target.device, target.profile, name);
    SettingsStore* store = SettingsStore::instance();
    // An existing key keeps its order and mouse name untouched.
    if (!store->value(group(), k).isEmpty())
        return true;
    Save save{name, name, target.profile, 1};
    // The order is one past the largest standing order and at least 1: orders 3 and 7 give 8.
    for (const Entry& entry : entries())
        save.order = qMax(save.order, entry.save.order + 1);
    return store->setValue(group(), k, valueOf(save));
}

void PendingMacroSaves::clear(const QString& device, const Save& save)
{
    if (!device.isEmpty())
        removeKey(key(device, save.profile, save.name));
}

void PendingMacroSaves::toAnyProfile(const QString& device, const Save& save)
{
    if (device.isEmpty() || save.profile < 0)
        return;
    SettingsStore* store = SettingsStore::instance();
    // If an any-profile key of the name already stands, only the profile key is removed, and the
    // standing key keeps its own order.
    const QString anyProfile = key(device, -1, save.name);
    // The new mark first: a failure between the two leaves the save waiting.
    if (!store->value(group(), anyProfile).isEmpty() || store->setValue(group(), anyProfile, valueOf(save)))
        removeKey(key(device, save.profile, save.name));
}

QList<PendingMacroSaves::Save> PendingMacroSaves::waiting(const QString& device, int profile)
{
    QList<Save> found;
    if (device.isEmpty())
        return found;
    for (const Entry& entry : entries()) {
        if (entry.device == device && (entry.save.profile < 0 || entry.save.profile == profile))
            found << entry.save;
    }
    // The sort is stable, so saves of equal order, such as older values of "1", keep the order the
    // store lists them in.
    std::stable_sort(found.begin(), found.end(), [](const Save& a, const Save& b) { return a.order < b.order; });
    return found;
}

bool PendingMacroSaves::holdsBack(const QString& name)
{
    for (const Entry& entry : entries()) {
        // This checks every device and matches either name, so a renamed save holds back both its
        // old and its new name.
        if (entry.save.name == name || entry.save.onMouse == name)
            return true;
    }
    return false;
}

bool PendingMacroSaves::rename(const QString& oldName, const QString& newName)
{
    SettingsStore* store = SettingsStore::instance();
    bool written = true;
    for (const Entry& entry : entries()) {
        if (entry.save.name != oldName)
            continue;
        // The mouse name is kept: renaming "A" to "B" when the mouse name is "A" writes "4;as:A"
        // under the new key.
        Save moved = entry.save;
        moved.name = newName;
        const QString value = valueOf(moved);
        const QString renamed = key(entry.device, entry.save.profile, newName);
        // The new mark first: a failure between the two leaves the save waiting.
        if (!store->setValue(group(), renamed, value)) {
            // A failed write leaves the old key in place; the remaining entries are still moved.
            written = false;
            continue;
        }
        removeKey(key(entry.device, entry.save.profile, oldName));
    }
    return written;
}

void PendingMacroSaves::forget(const QString& name)
{
    for (const Entry& entry : entries()) {
        // Only file names match here; a save that merely plays under `name` on the mouse stays.
        if (entry.save.name == name)
            removeKey(key(entry.device, entry.save.profile, name));
    }
}
