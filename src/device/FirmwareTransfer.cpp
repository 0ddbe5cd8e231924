#include "device/FirmwareTransfer.h"

#include "app/Globals.h"
#include "core/Timing.h"
#include "device/RepairNeed.h"

#include <HIDUsb.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
// GUI thread only. Each start hands the library the other of two entry points,
// so a message tells which start it belongs to.
int s_slot = 0;
FirmwareTransfer::Receiver s_receiver = nullptr;
// The library took an image and has not said that the transfer ended; when it
// last said anything of it.
bool s_underWay = false;
QElapsedTimer s_lastHeard;

void deliver(int slot, int kind, int value)
{
    if (slot != s_slot)
        return;
    s_lastHeard.start();
    if (kind == 2)
        s_underWay = false;
    if (s_receiver)
        s_receiver(kind, value);
}

// The library's thread: anything but a transfer message is dropped.
template <int Slot>
void fromLibrary(unsigned char* message)
{
    if (!message || message[0] != 7)
        return;
    const int kind = message[1];
    const int value = message[2];
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [kind, value] { deliver(Slot, kind, value); }, Qt::QueuedConnection);
}

constexpr UsbUpgradeCallback kEntries[2] = {&fromLibrary<0>, &fromLibrary<1>};
}  // namespace

int FirmwareTransfer::bootDevices(const QByteArray& image)
{
    int count = 5;
    UsbUpgradeC_FindBootDevices(reinterpret_cast<const unsigned char*>(image.constData()), &count);
    return count;
}

void FirmwareTransfer::start(const UpdateRecords::Failure& device, const QByteArray& image, Receiver receiver,
                             QObject* context, std::function<bool()> stillThere, std::function<void(Outcome)> then)
{
    using Record = UpdateRecords::TransferRecord;
    UpdateRecords::writeFailureBeforeTransfer(
        device, context,
        [device, image, receiver, stillThere = std::move(stillThere), then = std::move(then)](Record record) {
            // An away device's record does not hold this device hostage.
            bool beside = false;
            if (record == Record::OtherDevice) {
                switch (RepairNeed::besideRecord(device)) {
                case RepairNeed::Beside::Waits:
                    then(Outcome::OtherDevicePending);
                    return;
                case RepairNeed::Beside::NotTakenBack:
                    then(Outcome::RecordNotTakenBack);
                    return;
                case RepairNeed::Beside::Runs:
                    beside = true;
                    break;
                }
            }
            // Without a record a transfer broken off would leave no road back.
            bool started = false;
            // The program is ending: it waits only for a transfer under way.
            if (g_ProgramEnding) {
                if (record == Record::Written)
                    UpdateRecords::clearFailureFor(device);
                then(Outcome::NotStarted);
                return;
            }
            if ((record == Record::Written || record == Record::HeldAlready || beside) && (!stillThere || stillThere())) {
                s_slot ^= 1;
                s_receiver = receiver;
                started = UsbUpgrade_Start(reinterpret_cast<const unsigned char*>(image.constData()),
                                           kEntries[s_slot], kUpgradeTimeoutMs);
            }
            if (started) {
                s_underWay = true;
                s_lastHeard.start();
                then(Outcome::Started);
                return;
            }
            // Nothing was sent: the record written for it goes again.
            if (record == Record::Written)
                UpdateRecords::clearFailureFor(device);
            then(Outcome::NotStarted);
        });
}

bool FirmwareTransfer::underWay()
{
    return s_underWay;
}

bool FirmwareTransfer::waitForTransferUnderWay(int silenceLimitMs)
{
    // Bounded by the transfer itself: it ends, or the library has said nothing
    // of it for as long as it gives a device to answer.
    while (s_underWay && s_lastHeard.elapsed() < silenceLimitMs)
        Timing::pumpUntil([] { return !s_underWay; }, 100);
    return !s_underWay;
}
