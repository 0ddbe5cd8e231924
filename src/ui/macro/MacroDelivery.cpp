#include "ui/macro/MacroDelivery.h"

#include "app/Globals.h"
#include "core/PostMsg.h"
#include "core/Timing.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/CurrentDevice.h"
#include "device/DeviceText.h"
#include "device/DeviceWriters.h"
#include "device/ReportHandler.h"
#include "device/WorkingImage.h"
#include "ui/buttons/ButtonFunctionTable.h"
#include "ui/macro/MacroFile.h"
#include "ui/macro/MacroFolder.h"
#include "ui/macro/MacroRecordCodec.h"

#include <HIDUsb.h>

#include <cstring>

namespace {

// How often, and how many times, the mouse's answer behind a delivery is
// looked for before the next read of it is left to settle its saves.
constexpr int kTakenPollMs = 50;
constexpr int kTakenPolls = 200;

bool mouseAnswers()
{
    return UsbFinderC_GetDeviceOnLine(g_DevicePath.load()) && WorkingImage::isCurrent();
}

// The record and repeat code the macro's file makes; false when there is no
// macro to send (deleted, unreadable, more than the record holds).
bool savedMacro(const QString& name, MacroRecord* record, quint8* repeat)
{
    const QString path = MacroFolder::filePath(MacroFolder::defaultPath(), name);
    MacroFile::Contents contents;
    std::memset(record, 0, sizeof *record);
    if (path.isEmpty() || !MacroFile::read(path, &contents) || contents.tooManyKeyEvents
        || MacroRecordCodec::build(name, contents.rows, record) != MacroRecordCodec::Result::Ok)
        return false;
    *repeat = quint8(MacroFile::isValidRepeatCode(contents.repeatCode) ? contents.repeatCode : 1);
    return true;
}

// The mouse has answered behind every write sent to it: the image it is
// known to hold is the working image.
bool everyWriteTaken()
{
    AnnotatedMutexLocker lock(g_FlashDataMutex);
    FlashDataMap confirmed;
    return ConfirmedImageLocked(&confirmed) && std::memcmp(&confirmed, &g_FlashData, sizeof confirmed) == 0;
}

bool holdsMacro(const FlashDataMap& image, int k, const MacroRecord& record, quint8 repeat)
{
    return image.buttons[k].param == repeat && std::memcmp(&image.macros[k], &record, sizeof record) == 0;
}

bool renamedOnMouse(const PendingMacroSaves::Save& save)
{
    return MacroRecordCodec::deviceName(save.onMouse) != MacroRecordCodec::deviceName(save.name);
}

// A button of the image plays the save's macro, under its name or the one the
// mouse still knows it by.
bool playedOn(const FlashDataMap& image, const PendingMacroSaves::Save& save)
{
    return !MacroDelivery::buttonsPlaying(image, save.name).isEmpty()
        || (renamedOnMouse(save) && !MacroDelivery::buttonsPlaying(image, save.onMouse).isEmpty());
}

// The image holds the save: a button plays the macro, every button that plays
// it holds what its file holds, and none plays it under an earlier name. A
// profile where no button plays it holds nothing, and a file that cannot be
// read is never held: the save waits.
bool holdsSave(const FlashDataMap& image, const PendingMacroSaves::Save& save)
{
    MacroRecord record;
    quint8 repeat = 1;
    if (!savedMacro(save.name, &record, &repeat))
        return false;
    if (renamedOnMouse(save) && !MacroDelivery::buttonsPlaying(image, save.onMouse).isEmpty())
        return false;
    const QList<int> buttons = MacroDelivery::buttonsPlaying(image, save.name);
    if (buttons.isEmpty())
        return false;
    for (int k : buttons) {
        if (!holdsMacro(image, k, record, repeat))
            return false;
    }
    return true;
}

} // namespace

MacroDelivery* MacroDelivery::instance()
{
    // Made on the GUI thread at its first use, and kept for the process.
    static MacroDelivery* delivery = new MacroDelivery;
    return delivery;
}

MacroDelivery::MacroDelivery()
{
    m_hold = new QTimer(this);
    m_hold->setObjectName(QStringLiteral("macroSaveHold"));
    m_hold->setSingleShot(true);
    connect(m_hold, &QTimer::timeout, this, &MacroDelivery::holdOver);
    m_taken.setInterval(kTakenPollMs);
    connect(&m_taken, &QTimer::timeout, this, [this] {
        if (!mouseAnswers() || ++m_takenPolls >= kTakenPolls) {
            m_taken.stop();
            return;
        }
        // The files are looked at once, when the mouse has answered behind
        // every write; what it does not hold then waits for its next read.
        if (!everyWriteTaken())
            return;
        m_taken.stop();
        endTaken();
    });
    // Once the pages show a configuration read from the mouse (queued: after
    // the button page has shown it, and outside the read's own call). A hold
    // under way sends when it is over.
    connect(PostMsg::GetInstance(), &PostMsg::SigForm, this, [this] {
        if (!HeldChanges::programEnding() && !m_hold->isActive())
            deliver(false);
    }, Qt::QueuedConnection);
}

void MacroDelivery::deliverAfter(int holdMs)
{
    if (m_delivering) {
        m_holdAsked = qMax(m_holdAsked, holdMs);
        return;
    }
    // On the way out nothing is held: the link closes after this.
    if (HeldChanges::programEnding()) {
        m_hold->stop();
        deliver(false);
        return;
    }
    // A repeat change during the hold goes with it.
    if (holdMs <= 0 && m_hold->isActive())
        return;
    // Whatever overtakes the hold (the end, leaving the device, another
    // profile chosen) has it delivered first, without a word of a mouse away.
    if (!m_held || m_held->finished())
        m_held = std::make_unique<HeldChanges::Hold>([this] {
            m_hold->stop();
            deliver(false);
        });
    m_hold->start(holdMs > 0 ? Timing::scaled(holdMs) : 0);
}

void MacroDelivery::holdOver()
{
    // Its time is up: nothing overtakes it any more. No one is told of a
    // mouse away on the way out.
    m_held.reset();
    deliver(!HeldChanges::programEnding());
}

void MacroDelivery::deliver(bool tellOffline)
{
    if (m_delivering) {
        m_again = true;
        return;
    }
    m_delivering = true;
    do {
        m_again = false;
        deliverPass(tellOffline);
    } while (m_again);
    m_delivering = false;
    // Started outside this delivery, which may run inside the hold's own send.
    if (m_holdAsked >= 0) {
        const int ms = m_holdAsked;
        m_holdAsked = -1;
        QTimer::singleShot(0, this, [this, ms] { deliverAfter(ms); });
    }
}

void MacroDelivery::deliverPass(bool tellOffline)
{
    const PendingMacroSaves::Target now = PendingMacroSaves::Target::current();
    if (now.device.isEmpty())
        return;
    if (!mouseAnswers()) {
        // They wait for the mouse's next read. A save made now is told that
        // the mouse is away, once its own call has returned.
        if (tellOffline && !UsbFinderC_GetDeviceOnLine(g_DevicePath.load())
            && !PendingMacroSaves::waiting(now.device, now.profile).isEmpty())
            QMetaObject::invokeMethod(
                this, [] { PostMsg::GetInstance()->PostMouseOffLineo(0); }, Qt::QueuedConnection);
        return;
    }
    // What the mouse holds already needs nothing sent.
    endTaken();
    QStringList refusedNames;
    bool sent = false;
    for (const PendingMacroSaves::Save& save : PendingMacroSaves::waiting(now.device, now.profile)) {
        const Result result = sendToButtons(save.name, save.onMouse);
        if (result == Result::Offline)
            break;
        if (result == Result::NoFile)
            continue;
        if (result == Result::Refused) {
            PendingMacroSaves::clear(now.device, save);
            refusedNames << save.name;
            continue;
        }
        sent = sent || result == Result::Held;
    }
    // Known to be taken once the mouse has answered behind the writes.
    endTaken();
    if (sent)
        watchForTaken();
    if (!refusedNames.isEmpty())
        emit refused(refusedNames);
}

MacroDelivery::Result MacroDelivery::sendToButtons(const QString& name, const QString& onMouse)
{
    MacroRecord record;
    quint8 repeat = 1;
    // A file that cannot be read (being renamed, moved away) has nothing to
    // send yet; its save waits.
    if (!savedMacro(name, &record, &repeat))
        return Result::NoFile;
    if (!g_UiReady || !mouseAnswers())
        return Result::Offline;
    // Only what the mouse refused is a refusal; the writer says which.
    auto notTaken = [] { return LastWrite().result == WriteResult::Refused ? Result::Refused : Result::Offline; };
    // Renamed while it waited: the buttons that play it under its old name
    // take the new one first (the button page labels them so).
    if (!onMouse.isEmpty() && MacroRecordCodec::deviceName(onMouse) != MacroRecordCodec::deviceName(name)
        && !buttonsPlaying(currentFlashData(), onMouse).isEmpty()) {
        const quint64 writes = LastWrite().count;
        PostMsg::GetInstance()->PostMacroRename(onMouse, name);
        if (!buttonsPlaying(currentFlashData(), onMouse).isEmpty())
            return LastWrite().count == writes ? Result::Offline : notTaken();
    }
    const QList<int> buttons = buttonsPlaying(currentFlashData(), name);
    if (buttons.isEmpty())
        return Result::NotPlayed;
    for (int k : qAsConst(buttons)) {
        const FlashDataMap image = currentFlashData();
        if (holdsMacro(image, k, record, repeat))
            continue;
        ButtonMapping mapping = image.buttons[k];
        mapping.param = repeat;
        if (!WriteMacroToDevice(k, mapping, record))
            return notTaken();
    }
    return Result::Held;
}

QList<int> MacroDelivery::buttonsPlaying(const FlashDataMap& image, const QString& name)
{
    QList<int> buttons;
    const QString wanted = MacroRecordCodec::deviceName(name);
    for (int k = 0; k < ButtonFunctionTable::kSelectorCount; ++k) {
        if (image.buttons[k].type == ButtonMapping::kMacroType && MacroRecordCodec::name(image.macros[k]) == wanted)
            buttons << k;
    }
    return buttons;
}

void MacroDelivery::endTaken()
{
    const DeviceAllInfo device = CurrentDevice::copy();
    if (device.path.isEmpty())
        return;
    const QString key = PendingMacroSaves::deviceKey(device.cid, device.mid);
    FlashDataMap image;
    int profile = -1;
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        if (!ConfirmedImageLocked(&image))
            return;
        profile = WorkingImage::profileLocked();
    }
    for (const PendingMacroSaves::Save& save : PendingMacroSaves::waiting(key, profile)) {
        if (holdsSave(image, save))
            PendingMacroSaves::clear(key, save);
        else if (save.profile >= 0 && !playedOn(image, save))
            PendingMacroSaves::toAnyProfile(key, save);
    }
}

PendingMacroSaves::Target MacroDelivery::saveTarget(const QString& name)
{
    PendingMacroSaves::Target target = PendingMacroSaves::Target::current();
    if (target.profile >= 0 && !playedOn(currentFlashData(), PendingMacroSaves::Save{name, name, target.profile, 0}))
        target.profile = -1;
    return target;
}

void MacroDelivery::watchForTaken()
{
    m_takenPolls = 0;
    m_taken.start();
}

void MacroDelivery::resetForTests()
{
    m_hold->stop();
    m_taken.stop();
    m_held.reset();
    m_holdAsked = -1;
    m_delivering = false;
    m_again = false;
}
