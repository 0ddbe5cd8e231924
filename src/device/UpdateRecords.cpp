/*
 * Keeps one update-failure record and per-model mouse firmware versions in the registry store,
 * with every write posted as a job on the shared WriteQueue. Records are the text
 * "type,kind,customerId,modelId" in decimal, and the jobs that write or clear a record for a
 * device leave in place a record that names another device. Getters that must see earlier posted
 * writes drain the queue first. Jobs already running on the queue read the store directly through
 * storedFailure, because draining from inside a job would wait on itself.
 */
#include "device/UpdateRecords.h"

#include "core/ConfigSettings.h"
#include "core/WriteQueue.h"
#include "device/FirmwareImageSearch.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>

namespace {
const QString kFailure = QStringLiteral("UpdateFailInfo");

// The queue's side: reads the file as it is, without waiting for the queue.
QString storedFailure()
{
    return Registry::value(Registry::mouseDriveTestKeyPath(), kFailure).toString();
}

// Set by the queue's side, read on the GUI thread.
std::atomic<bool> s_removalRefused{false};

// A whole decimal number; false for anything else ("", "4x", " 4", "+4").
bool decimal(const QString& text, int* value)
{
    // Rejecting signs and spaces here leaves toInt only overflow to fail on; "99999999999" is all
    // digits but fails there.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

std::optional<UpdateRecords::Failure> parseFailure(const QString& record)
{
    return UpdateRecords::parse(record);
}

// Removes the record; remembers whether the file took the removal.
bool removeRecord()
{
    // Every removal overwrites the flag, so only the latest attempt counts.
    const bool removed = Registry::remove(Registry::mouseDriveTestKeyPath(), kFailure);
    s_removalRefused.store(!removed);
    return removed;
}

QString failureText(const UpdateRecords::Failure& device)
{
    return QStringLiteral("%1,%2,%3,%4").arg(device.type).arg(device.kind).arg(device.customerId).arg(device.modelId);
}

bool storeFailure(const QString& record)
{
    // The stored text is always failureText's canonical form, so "07,1,2,3" is never written.
    const bool stored = Registry::setValue(Registry::mouseDriveTestKeyPath(), kFailure, record);
    // A file that takes the record again keeps no earlier refusal.
    if (stored)
        s_removalRefused.store(false);
    return stored;
}
}  // namespace

std::optional<UpdateRecords::Failure> UpdateRecords::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // "1,2,3" and "1,2,3,4,5" both fail here; an empty text splits into one empty part and fails
    // too.
    if (parts.size() != 4)
        return std::nullopt;
    Failure record;
    if (!decimal(parts.at(0), &record.type) || !decimal(parts.at(1), &record.kind)
        || !decimal(parts.at(2), &record.customerId) || !decimal(parts.at(3), &record.modelId))
        return std::nullopt;
    return record;
}

bool UpdateRecords::Failure::names(const Failure& device) const
{
    // kind takes part only for the receiver type. For another type, records 2,1,5,6 and 2,9,5,6
    // name the same device.
    return type == device.type && customerId == device.customerId && modelId == device.modelId
           && (type != FirmwareImageHeader::kReceiverType || kind == device.kind);
}

UpdateRecords::Failure UpdateRecords::device(int type, int kind, int customerId, int modelId)
{
    return Failure{type, kind, customerId, modelId};
}

QString UpdateRecords::failure()
{
    // Waits for every queued write, so a writeFailure posted just before is seen.
    WriteQueue::instance().drain();
    return storedFailure();
}

std::optional<UpdateRecords::Failure> UpdateRecords::failureRecord()
{
    return parseFailure(failure());
}

void UpdateRecords::writeFailure(const Failure& device)
{
    WriteQueue::instance().post([device] {
        // A malformed or absent record is replaced; only a well-formed record naming another
        // device is kept.
        const std::optional<Failure> held = parseFailure(storedFailure());
        if (held && !held->names(device))
            return true;
        return storeFailure(failureText(device));
    });
}

void UpdateRecords::writeFailureBeforeTransfer(const Failure& device, QObject* context,
                                               std::function<void(TransferRecord)> then)
{
    // The queue answers whether a record is on disk; `held` says whose.
    enum Held { None, Ours, Another };
    auto wrote = std::make_shared<std::atomic<bool>>(false);
    auto held = std::make_shared<std::atomic<int>>(None);
    // A record written for a transfer that will not start is taken back: its
    // asker gone, or the application gone before the answer could come.
    auto takeBack = [device, wrote] {
        if (wrote->load())
            clearFailureFor(device);
    };
    WriteQueue::instance().post(
        [device, wrote, held] {
            // Any well-formed record, ours or not, makes this job write nothing. onDisk is then
            // true, and held says whose record it is.
            if (const std::optional<Failure> record = parseFailure(storedFailure())) {
                held->store(record->names(device) ? Ours : Another);
                return true;
            }
            // The load after the store returns the same result to the queue and to the callback.
            wrote->store(storeFailure(failureText(device)));
            return wrote->load();
        },
        QCoreApplication::instance(),
        [asker = QPointer<QObject>(context), then = std::move(then), wrote, held, takeBack](bool onDisk) {
            if (!asker) {
                takeBack();
                return;
            }
            // Written is tested first, because held stays None whenever this job wrote the record.
            if (wrote->load())
                then(TransferRecord::Written);
            else if (held->load() == Another)
                then(TransferRecord::OtherDevice);
            else
                then(onDisk && held->load() == Ours ? TransferRecord::HeldAlready : TransferRecord::NotWritten);
        },
        takeBack);
}

void UpdateRecords::clearFailureFor(const Failure& device)
{
    WriteQueue::instance().post([device] {
        const std::optional<Failure> held = parseFailure(storedFailure());
        // A malformed record is left in place, since it names no device.
        if (!held || !held->names(device))
            return true;
        return removeRecord();
    });
}

void UpdateRecords::takeBack(const QString& text)
{
    WriteQueue::instance().post([text] {
        const QString stored = storedFailure();
        // One meaning, however its numbers are written; a text that is no
        // record goes only while it reads the same.
        const std::optional<Failure> judged = parse(text);
        const std::optional<Failure> held = parse(stored);
        // "01,2,3,4" matches a stored "1,2,3,4". If either text fails to parse, the two must be
        // equal character for character.
        const bool same = judged && held ? *judged == *held : stored == text;
        // Unlike clearFailureFor, this removes whatever matches the given text, whichever device
        // it names.
        if (stored.isEmpty() || !same)
            return true;
        return removeRecord();
    });
}

bool UpdateRecords::removalRefused()
{
    WriteQueue::instance().drain();
    return s_removalRefused.load();
}

QString UpdateRecords::mouseVersion(const QString& customerId, const QString& modelId)
{
    WriteQueue::instance().drain();
    const QString name = Registry::mouseVersionName(customerId, modelId);
    return Registry::value(Registry::mouseDriveTestKeyPath(), name).toString();
}

void UpdateRecords::writeMouseVersion(const QString& modelGroup, const QString& version)
{
    ConfigSettings* config = ConfigSettings::instance();
    // The customer id comes from the "Option" group and the model id from the model's own group,
    // so the name is the one mouseVersion looks up for that pair.
    const QString name = Registry::mouseVersionName(config->value(QStringLiteral("Option"), QStringLiteral("CID")),
                                                    config->value(modelGroup, QStringLiteral("MID")));
    WriteQueue::instance().post(
        [name, version] { return Registry::setValue(Registry::mouseDriveTestKeyPath(), name, version); });
}
