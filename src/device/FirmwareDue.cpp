/*
 * Reads firmware versions from the devices themselves through the HID library: listedVersion picks
 * the first listed path of the wanted kind and model, then asks the mouse or the receiver query.
 */
#include "device/FirmwareDue.h"

#include <HIDUsb.h>

#include <QByteArray>

QString FirmwareDue::receiverVersion(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // The byte array must outlive the call, since the library reads its buffer.
    const QByteArray latin = path.toLatin1();
    int word = 0;
    if (!UsbFinderC_GetSlaveVersion(latin.constData(), &word))
        return QString();
    return DeviceAllInfo::versionText(quint16(word));
}

QString FirmwareDue::mouseVersion(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QByteArray latin = path.toLatin1();
    // 0 is the library's "no answer", never a version a mouse runs.
    const int word = UsbFinderC_GetVersion(latin.constData());
    return word > 0 ? DeviceAllInfo::versionText(quint16(word)) : QString();
}

QString FirmwareDue::listedPath(const QList<DeviceAllInfo>& list, bool mouse, int modelId)
{
    for (const DeviceAllInfo& d : list) {
        // Entries without a path are skipped, so an earlier pathless match never hides a later
        // usable one.
        if (bool(d.direct) == mouse && d.mid == modelId && !d.path.isEmpty())
            return d.path;
    }
    return QString();
}

QString FirmwareDue::listedVersion(const QList<DeviceAllInfo>& list, bool mouse, int modelId)
{
    const QString path = listedPath(list, mouse, modelId);
    // An empty path yields an empty version without asking the library.
    return mouse ? mouseVersion(path) : receiverVersion(path);
}
