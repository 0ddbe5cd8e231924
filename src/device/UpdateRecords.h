#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The registry records of the firmware update.
//
// "UpdateFailInfo" names the device a transfer may have left in its boot loader
// ("type,kind,customer id,model id"; type 210 mouse, 211 receiver). Its four
// parts are whole decimal numbers and mean the same however they are written
// ("211,08,51,23" is "211,8,51,23"); any other text is no record. It is
// written before a transfer starts and removed only when that device's transfer
// succeeds, so a transfer that never reports its end (the program killed, the
// power lost) still leaves the device list its road to the repair. There is one
// record, and no write replaces a record naming another device, whose repair it
// would take away: a transfer starts under a record naming its own device, or
// beside the record of a device that is away (RepairNeed decides which records
// are still in need, and takes back the others).
//
// "MouseVer<cid><mid>" holds the mouse firmware version the device list
// compares with the images when a device is opened.
//
// Every write, the device thread's included, goes through the WriteQueue, in
// the order it is asked for, so that a disk slow to sync never holds up the GUI
// during an update; the reads here see every write asked for before them.
//
// GUI thread, except writeMouseVersion (any thread).
class UpdateRecords
{
public:
    // "UpdateFailInfo" read into its parts; also the device a transfer is for.
    struct Failure
    {
        int type = 0;
        int kind = 0;  // of the receiver, or of the mouse's receiver (0: none known)
        int customerId = 0;
        int modelId = 0;

        // The same device: type, customer and model, and a receiver's kind.
        bool names(const Failure& device) const;
        // The same record, all four numbers.
        bool operator==(const Failure& other) const
        {
            return type == other.type && kind == other.kind && customerId == other.customerId
                   && modelId == other.modelId;
        }
    };
    static Failure device(int type, int kind, int customerId, int modelId);

    static QString failure();
    // The record a text stands for: four whole decimal numbers; none for any
    // other text.
    static std::optional<Failure> parse(const QString& text);
    // None when there is no record or its text is no record.
    static std::optional<Failure> failureRecord();
    // After a failed transfer: names `device`, unless a record names another.
    static void writeFailure(const Failure& device);
    enum class TransferRecord {
        Written,      // this call wrote the record
        HeldAlready,  // the record names this device already and stays
        OtherDevice,  // the record names another device and stays: the transfer must not start
        NotWritten,   // the file could not be written: the transfer must not start
    };
    // Before a transfer: names the device unless a record is there already,
    // then calls `then` once the record is on disk (or could not be written).
    // When `context` is gone by then, or the application goes before the
    // answer came, the record this call wrote is taken back.
    static void writeFailureBeforeTransfer(const Failure& device, QObject* context,
                                           std::function<void(TransferRecord)> then);
    // After a transfer of that device succeeded, or did not start: the record
    // goes when it names the device and stays when it names another.
    static void clearFailureFor(const Failure& device);
    // Takes the record back when it still stands for what `text` does (one
    // judged no longer in need); a record written meanwhile stays.
    static void takeBack(const QString& text);
    // Whether the last removal of a record that was due (a take-back, or the
    // end of its device's successful transfer) could not be written, and no
    // record has been written since. A record still there after such a removal
    // was kept by the disk; any other stands for a device of its own.
    static bool removalRefused();

    // The recorded version of the mouse with these catalogue ids ("" when none).
    static QString mouseVersion(const QString& customerId, const QString& modelId);
    // The mouse of the catalogue's model group now runs `version`.
    static void writeMouseVersion(const QString& modelGroup, const QString& version);
};
