#pragma once

#include "device/DeviceAllInfo.h"
#include "device/UpdateRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Whether the failure record still stands for a device in need, decided in
// this one place for the settings page, the repair dialog and the device list.
//
// A record is in need while the device it names may be in its boot loader:
// - it must name a device the catalogue knows, by an image type the program
//   writes (210 mouse, 211 receiver of a kind the model has); any other text
//   is damaged and taken back;
// - a device it names that is listed and answering normally (a receiver of
//   that kind, a mouse on its cable or online behind its receiver) is not in
//   its boot loader: the record is stale and taken back;
// - otherwise the record waits for its device: "here" when a shipped image
//   counts that device in its boot loader, "away" when not. Only a device here
//   holds back the transfers of others (the library would hand their image to
//   it first); an away device's record stays, blocks nothing, and its device is
//   repaired when it comes back.
//
// The repair also finds devices in their boot loaders by the shipped images,
// not by the record alone, so neither a lost record nor one left naming an away
// device strands a device. GUI thread.
class RepairNeed
{
public:
    enum class Standing {
        None,     // no record
        Damaged,  // no device of the catalogue: taken back
        Stale,    // its device answers normally: taken back
        Away,     // its device is not in its boot loader here: the record stays
        Here,     // its device waits in its boot loader here
    };

    // A device of the catalogue, as a record or a shipped image names it.
    struct Device
    {
        UpdateRecords::Failure record;
        QString modelGroup;  // "Drive" + N
        QString modelName;   // its firmware's model name (MM, DM, D2M, D4M or D8M)
    };

    struct Judgement
    {
        Standing standing = Standing::None;
        Device device;  // set unless None or Damaged
        bool inNeed() const { return standing == Standing::Away || standing == Standing::Here; }
    };

    // Judges the record against the devices `listed`; takes back a damaged or
    // stale one.
    static Judgement judge(const QList<DeviceAllInfo>& listed);

    // The device a record text names; none for a damaged record.
    static std::optional<Device> known(const QString& recordText);
    // The shipped image for the device (empty when "bin" holds none).
    static QByteArray shippedImage(const Device& device);
    // A device waiting in its boot loader that one of the shipped images fits.
    static std::optional<Device> inBootLoaderByImages();

    // Whether the device list offers the repair: a record in need, or a
    // device in its boot loader that a shipped image fits.
    static bool repairOffered(const QList<DeviceAllInfo>& listed);

    enum class Beside {
        Runs,          // the record's device is away or healthy: the transfer runs beside it
        Waits,         // the record's device waits in its boot loader here: its repair comes first
        NotTakenBack,  // a record this run was to take back is still there: the disk takes no writes
    };
    // A transfer of `device` finds another device's record on disk.
    static Beside besideRecord(const UpdateRecords::Failure& device);
};
