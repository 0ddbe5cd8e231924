#pragma once

#include "device/DeviceAllInfo.h"

#include <QList>
#include <QString>

// What a firmware step compares with the shipped images: the version the device
// itself reports at the moment of the step, never a version shown on a page
// (a page empties its labels while the device list changes). A device that
// does not answer (unplugged meanwhile) has no known version, and a device
// whose version is not known is never due: it is neither put in its boot
// loader nor written. A device already waiting in its boot loader is another
// matter; the repair takes it whatever it ran before.
class FirmwareDue
{
public:
    // The version text ("v1.3") a listed receiver reports through `path`; empty
    // when nothing answers there.
    static QString receiverVersion(const QString& path);
    // The version text the mouse reports through `path` (its cable, or its
    // receiver); empty when it does not answer.
    static QString mouseVersion(const QString& path);
    // The path of the first device of `list` that is a mouse on its cable
    // (`mouse`) or a receiver, of model `modelId`; empty when none is listed.
    static QString listedPath(const QList<DeviceAllInfo>& list, bool mouse, int modelId);
    // The version of the device of that kind and model listed first, read
    // from the device now; empty when none is listed or it does not answer.
    static QString listedVersion(const QList<DeviceAllInfo>& list, bool mouse, int modelId);
};
