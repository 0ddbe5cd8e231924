#include "device/RepairNeed.h"

#include "app/Globals.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "device/DeviceDiscovery.h"
#include "device/FirmwareImageSearch.h"
#include "device/FirmwareTransfer.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {
constexpr int kReceiverKinds[] = {1, 2, 4, 8};

QString option(const QString& group, const QString& key)
{
    return ConfigSettings::instance()->value(group, key);
}

// The catalogue group of a model id; empty when the catalogue has none.
QString groupOf(int modelId)
{
    const int total = DeviceDiscovery::DeviceTotal();
    for (int n = 1; n <= total; ++n) {
        const QString group = QStringLiteral("Drive%1").arg(n);
        bool ok = false;
        if (option(group, QStringLiteral("MID")).toInt(&ok) == modelId && ok)
            return group;
    }
    return QString();
}

bool sameModel(const DeviceAllInfo& d, const UpdateRecords::Failure& record)
{
    return d.cid == record.customerId && d.mid == record.modelId;
}

// The device a record names is listed and answering: not in its boot loader.
bool answersNormally(const UpdateRecords::Failure& record, const QList<DeviceAllInfo>& listed)
{
    const int kind = record.kind;
    for (const DeviceAllInfo& d : listed) {
        if (!sameModel(d, record))
            continue;
        const int listedKind = d.direct ? 0 : FirmwareImageSearch::receiverKindOf(d.connectionType);
        if (record.type == FirmwareImageHeader::kReceiverType && !d.direct && listedKind == kind)
            return true;
        // A mouse answers on its cable, or behind its receiver while online.
        if (record.type == FirmwareImageHeader::kMouseType
            && (d.direct || (d.online && (kind == 0 || listedKind == kind))))
            return true;
    }
    return false;
}

// A record is not taken back under a run: it may be the run's own, written
// before its device has left the list for its boot loader.
void takeBackUnlessRunning(const QString& text)
{
    if (!g_RepairRunning && !g_UpdateRunning)
        UpdateRecords::takeBack(text);
}

bool waitsInBootLoader(const RepairNeed::Device& device)
{
    const QByteArray image = RepairNeed::shippedImage(device);
    return !image.isEmpty() && FirmwareTransfer::bootDevices(image) > 0;
}
}  // namespace

std::optional<RepairNeed::Device> RepairNeed::known(const QString& recordText)
{
    const std::optional<UpdateRecords::Failure> record = UpdateRecords::parse(recordText);
    if (!record)
        return std::nullopt;
    const int type = record->type, kind = record->kind, customerId = record->customerId, modelId = record->modelId;
    if (type != FirmwareImageHeader::kMouseType && type != FirmwareImageHeader::kReceiverType)
        return std::nullopt;
    if (customerId != option(QStringLiteral("Option"), QStringLiteral("CID")).toInt())
        return std::nullopt;
    const QString group = groupOf(modelId);
    if (group.isEmpty())
        return std::nullopt;
    // A mouse record carries the kind of its receiver, or 0 when none was known.
    const QString kindKey = FirmwareImageSearch::receiverModelKey(kind);
    if (kind != 0 && kindKey.isEmpty())
        return std::nullopt;
    const bool mouse = type == FirmwareImageHeader::kMouseType;
    const QString name = mouse ? option(group, QStringLiteral("MM")) : kindKey.isEmpty() ? QString() : option(group, kindKey);
    if (name.isEmpty())
        return std::nullopt;
    return Device{UpdateRecords::device(type, kind, customerId, modelId), group, name};
}

QByteArray RepairNeed::shippedImage(const Device& device)
{
    QList<QByteArray> list;
    const UpdateRecords::Failure& r = device.record;
    FirmwareImageSearch::run(FirmwareImageSearch::Variant::Repair, quint8(r.type), QString(), device.modelName,
                             quint8(r.customerId), quint8(r.modelId), &list);
    return list.value(0);
}

RepairNeed::Judgement RepairNeed::judge(const QList<DeviceAllInfo>& listed)
{
    Judgement judged;
    const QString text = UpdateRecords::failure();
    if (text.isEmpty())
        return judged;
    const std::optional<Device> device = known(text);
    if (!device) {
        judged.standing = Standing::Damaged;
        takeBackUnlessRunning(text);
        return judged;
    }
    judged.device = *device;
    if (answersNormally(device->record, listed)) {
        judged.standing = Standing::Stale;
        takeBackUnlessRunning(text);
        return judged;
    }
    judged.standing = waitsInBootLoader(*device) ? Standing::Here : Standing::Away;
    return judged;
}

std::optional<RepairNeed::Device> RepairNeed::inBootLoaderByImages()
{
    const QDir dir(AppPaths::appSubdir(QStringLiteral("bin")));
    const int customerId = option(QStringLiteral("Option"), QStringLiteral("CID")).toInt();
    const QStringList files = dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray image = file.readAll();
        const FirmwareImageHeader header = FirmwareImageHeader::parse(image);
        if (!header.valid || header.customerId != customerId)
            continue;
        const QString group = groupOf(header.modelId);
        if (group.isEmpty())
            continue;
        // The kind of the receiver the image is for, or of the mouse's receiver.
        int kind = 0;
        bool fits = false;
        if (header.type == FirmwareImageHeader::kMouseType) {
            fits = option(group, QStringLiteral("MM")) == header.modelName;
            for (int k : kReceiverKinds) {
                if (!kind && !option(group, FirmwareImageSearch::receiverModelKey(k)).isEmpty())
                    kind = k;
            }
        } else if (header.type == FirmwareImageHeader::kReceiverType) {
            for (int k : kReceiverKinds) {
                if (!fits && option(group, FirmwareImageSearch::receiverModelKey(k)) == header.modelName) {
                    fits = true;
                    kind = k;
                }
            }
        }
        if (fits && FirmwareTransfer::bootDevices(image) > 0)
            return Device{UpdateRecords::device(header.type, kind, customerId, header.modelId), group,
                          header.modelName};
    }
    return std::nullopt;
}

bool RepairNeed::repairOffered(const QList<DeviceAllInfo>& listed)
{
    return judge(listed).inNeed() || inBootLoaderByImages().has_value();
}

RepairNeed::Beside RepairNeed::besideRecord(const UpdateRecords::Failure& device)
{
    const std::optional<Device> held = known(UpdateRecords::failure());
    // A record of this pair, or a damaged one, was to be taken back before
    // this transfer: said to be kept by the disk only when the disk refused.
    const bool thisPair =
        held && held->record.customerId == device.customerId && held->record.modelId == device.modelId;
    if ((!held || thisPair) && UpdateRecords::removalRefused())
        return Beside::NotTakenBack;
    // A damaged record names no device and holds nothing back.
    if (!held)
        return Beside::Runs;
    return waitsInBootLoader(*held) ? Beside::Waits : Beside::Runs;
}
