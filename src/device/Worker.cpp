/*
 * Drives the device link. A QThread object that lives on the GUI thread, whose run() performs one
 * short pass: when the device, its connection type or its online state changed, or a status
 * refresh was asked, the pass reopens the report link and asks for the whole configuration image.
 * Starts are relayed to the GUI thread; while a pass is active they only set m_startPending, and
 * onPassFinished launches them after the thread has really ended. A 1300 ms timer polls the device
 * while the offline notice is open and starts pending refreshes. Device changes trigger a rescan
 * (EnumerateHidDevices, IdentifyDevice) that may follow a receiver's mouse, return once to the
 * device list, and recompute the firmware-update hint.
 */
#include "device/Worker.h"

#include "app/Globals.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "core/Timing.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/CachedImage.h"
#include "device/CurrentDevice.h"
#include "device/DeviceCache.h"
#include "device/DeviceChangeRelay.h"
#include "device/DeviceDiscovery.h"
#include "device/FirmwareImageSearch.h"
#include "device/ReportHandler.h"
#include "device/SanitizerHandOver.h"
#include "device/WorkingImage.h"

#include <HIDUsb.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>


// run() compares this with g_DeviceOnline, so clearing it (SlotMainPageChange, SlotCheckOnline)
// makes the next pass count as changed and reconnect.
std::atomic<bool> g_LastPassOnline{false};
std::atomic<bool> g_StatusRefreshRequested{false};
std::atomic<int> g_ShowBatteryValue{0};

namespace {
// Both intervals pass through Timing::scaled before use.
constexpr int kOnlineCheckMs = 1300;
constexpr int kStatusRefreshMs = 3000;

// Library calls made before a device is chosen name no device.
const char kPlaceholderPath[] = "a";

// Guards the clock because TakeStatusRefreshSlot may be called from any thread.
QMutex s_statusClockMutex;
// An invalid clock means the next TakeStatusRefreshSlot succeeds at once.
QElapsedTimer s_statusRefreshClock;  // guarded by s_statusClockMutex

// Set when the rescan sent the window back to the device list for the open
// device; a later rescan (a change that was already on its way) does not send it
// again. Opening a device clears it. GUI thread only.
bool s_returnedToList = false;

}

// The comparison is <=, so a request is refused at exactly the limit. Example with unscaled
// timing: clock started at t=0; a call at 2000 ms returns false, and a call at 3001 ms returns
// true and restarts the clock from there.
bool TakeStatusRefreshSlot()
{
    AnnotatedMutexLocker lock(s_statusClockMutex);
    if (s_statusRefreshClock.isValid() && s_statusRefreshClock.elapsed() <= Timing::scaled(kStatusRefreshMs))
        return false;
    s_statusRefreshClock.start();
    return true;
}

void ReleaseStatusRefreshSlot()
{
    AnnotatedMutexLocker lock(s_statusClockMutex);
    s_statusRefreshClock.invalidate();
}

void RestartStatusRefreshClock()
{
    AnnotatedMutexLocker lock(s_statusClockMutex);
    s_statusRefreshClock.start();
}

Worker::Worker()
    : QThread(nullptr)
{
    g_WorkerRunRequest = true;
    // Starting the clock here means a status-driven refresh within the first 3000 ms after
    // creation is refused.
    RestartStatusRefreshClock();
    setDevicePath(kPlaceholderPath);
    // Marked offline so the first run() asks the library itself.
    g_DeviceOnline = false;

    // Parented to the worker, so it is deleted with it; the destructor clears the global only
    // while this object still owns the timer.
    g_WorkerPollTimer = new QTimer(this);
    connect(g_WorkerPollTimer, &QTimer::timeout, this, &Worker::SlotCheckOnline);
    g_WorkerPollTimer->setInterval(Timing::scaled(kOnlineCheckMs));
    g_WorkerPollTimer->start();

    PostMsg* bus = PostMsg::GetInstance();
    connect(bus, SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotSelectMouseInfo(DeviceAllInfo)));
    connect(bus, SIGNAL(SigMainPageChange()), this, SLOT(SlotMainPageChange()));

    // finished() comes from the pass's own thread; handle it here, queued.
    connect(this, &QThread::finished, this, &Worker::onPassFinished, Qt::QueuedConnection);

    // Read once; a later change to the setting is not seen by this worker.
    g_ShowBatteryValue = ConfigSettings::instance()
                             ->value(QStringLiteral("Option"), QStringLiteral("ShowBatteryValue"))
                             .toInt();
}

Worker::~Worker()
{
    // Clears the run request so a queued start does nothing, then blocks until any running pass
    // ends.
    StopRun();
    wait();
    if (g_WorkerPollTimer && g_WorkerPollTimer->parent() == this)
        g_WorkerPollTimer = nullptr;
}

void Worker::start(QThread::Priority priority)
{
    // m_startPending and m_passActive are GUI-thread state, so calls from other threads are queued
    // to the thread the object lives in.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, priority] { start(priority); }, Qt::QueuedConnection);
        return;
    }
    // Recorded before the check: while a pass runs, onPassFinished performs this start; repeated
    // requests collapse into one, using the last priority.
    m_startPending = true;
    m_priority = priority;
    if (!m_passActive)
        launch();
}

void Worker::launch()
{
    m_startPending = false;
    m_passActive = true;
    // The request may have been cleared by the pass that ended meanwhile.
    g_WorkerRunRequest = true;
    QThread::start(m_priority);
}

void Worker::onPassFinished()
{
    // finished() is emitted just before the thread really ends; a start now
    // would be ignored. The remaining steps do not need this thread.
    QThread::wait();
    // Pairs with the release at the end of run().
    SanitizerHandOver::acquire(this);
    m_passActive = false;
    if (m_startPending)
        launch();
}

void Worker::StartDevice(DeviceAllInfo info)
{
    const QByteArray path = info.path.toLatin1();
    // Only an answering device becomes current; otherwise the previous device and path stay, but a
    // pass still starts.
    if (UsbFinderC_GetDeviceOnLine(path.constData())) {
        CurrentDevice::set(info);
        setDevicePath(path.toStdString());
    }
    g_WorkerRunRequest = true;
    start();
}

void Worker::StopRun()
{
    g_WorkerRunRequest = false;
    // m_startPending is cleared only when StopRun is called on the worker's own thread, because
    // that field is GUI-thread state.
    if (g_Worker && QThread::currentThread() == g_Worker->thread())
        g_Worker->m_startPending = false;
}

void Worker::RequestRefresh()
{
    // Asked for before it is pending: the pass must show the wait notice.
    g_StatusRefreshRequested = true;
    // Consumed by startPendingRefresh only once the device is online; until then each online check
    // retries it.
    g_RefreshPending = true;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application nothing is queued, and both flags stay set for a later check.
    if (!app)
        return;
    // g_Worker is read on the GUI thread only, where it is made and dropped.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (g_Worker)
                g_Worker->startPendingRefresh();
        },
        Qt::QueuedConnection);
}

bool Worker::RefreshUnderWay()
{
    // True while the request waits for an online device, then while its pass runs.
    return g_RefreshPending || (g_Worker && g_Worker->passActive());
}

void Worker::SlotSelectMouseInfo(DeviceAllInfo info)
{
    CurrentDevice::set(info);
    // The device is chosen now: library calls made before the first pass (writers,
    // online checks) must already name it.
    setDevicePath(info.path);
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        g_SelectedFlashDataFile = DeviceCacheFileName(info.cid, info.mid);
        // Still the previous device's configuration until this one is read.
        WorkingImage::setCurrentLocked(false);
    }
    // A newly chosen device lets the rescan return to the list once more.
    s_returnedToList = false;
}

void Worker::SlotMainPageChange()
{
    g_LastPassOnline = false;
}

void Worker::SlotCheckOnline()
{
    if (g_OfflineNoticeOpen) {
        // With the link off, a device whose connection type is 0 keeps the notice open; any other
        // type closes it without polling.
        if (g_LinkEnabled == 0) {
            // A 1K receiver keeps waiting for its mouse.
            if (CurrentDevice::copy().connectionType != 0)
                g_OfflineNoticeOpen = false;
        } else if (g_DevicePollingEnabled) {
            const bool online = UsbFinderC_GetDeviceOnLine(g_DevicePath.load());
            g_DeviceOnline = online;
            g_LastPassOnline = false;
            // Still offline: the pending refresh waits for a later tick.
            if (!online)
                return;
            PostMsg::GetInstance()->PostCloseOffOnline();
            g_OfflineNoticeOpen = false;
        }
    }
    startPendingRefresh();
}

void Worker::startPendingRefresh()
{
    if (g_DeviceOnline && g_RefreshPending) {
        // Cleared before starting, so later ticks do not start a second pass for the same request.
        g_RefreshPending = false;
        g_WorkerRunRequest = true;
        start();
    }
}

void Worker::run()
{
    // A start whose request was cleared meanwhile ends at once, without touching the link.
    if (!g_WorkerRunRequest)
        return;
    if (!g_DeviceOnline)
        g_DeviceOnline = UsbFinderC_GetDeviceOnLine(g_DevicePath.load());

    const DeviceAllInfo current = CurrentDevice::copy();
    // Example: same path and connection type, unchanged online state and no status request, so the
    // pass only updates g_FullReadDone.
    const bool unchanged = current.path == m_lastPath
        && current.connectionType == m_lastConnectionType
        && g_LastPassOnline == g_DeviceOnline && !g_StatusRefreshRequested;

    if (!unchanged && g_LinkEnabled == 1) {
        const char* path = g_DevicePath.load();
        PostMsg* bus = PostMsg::GetInstance();
        if (UsbFinderC_GetDeviceOnLine(path)) {
            CurrentDevice::setOnline(true);
            // exchange consumes the request, so only one pass posts 1; while settings are being
            // applied, the 0 is not posted.
            if (g_StatusRefreshRequested.exchange(false))
                bus->PostUpDataParam(1);
            else if (!g_ApplyingSettings)
                bus->PostUpDataParam(0);
        } else {
            // Opening the notice makes SlotCheckOnline start polling for the device.
            g_OfflineNoticeOpen = true;
            CurrentDevice::setOnline(false);
            emitCachedImageOrReset();
        }
        m_lastPath = current.path;
        m_lastConnectionType = current.connectionType;

        // Started for an offline device too, so its image arrives once it answers.
        ForgetRequestedReads();
        UsbServerC_Start(path, path, OnHidReport);
        qDebug() << "OnlinA";
        UsbServer_SetPCDriverStatus(true);
        RequestFullRead();
        // Taken from g_DeviceOnline, not from the query made above.
        g_LastPassOnline = g_DeviceOnline.load();
        qDebug() << "OnlinB";
    }
    g_FullReadDone = g_DeviceOnline.load();
    // Cleared so the next pass needs a new request (start, refresh, StartDevice).
    g_WorkerRunRequest = false;
    SanitizerHandOver::release(this);
}

void Worker::emitCachedImageOrReset()
{
    QString name;
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        // The name is copied under the lock, and the file is loaded outside it.
        name = g_SelectedFlashDataFile;
    }
    PostMsg* bus = PostMsg::GetInstance();
    FlashDataMap cached{};
    if (CachedImage::load(name, &cached)) {
        // Shown on the pages only; the working image stays as it is.
        bus->PostUpDataLightUIButton(cached);
        bus->PostUpDataLightLight(cached);
        bus->PostUpDataLightSensor(cached);
        bus->PostForm();
    } else {
        bus->PostFormReset();
    }
}

void Worker::OnUsbDeviceChanged()
{
    DeviceChangeRelay::post(&Worker::HandleUsbDeviceChanged);
}

void Worker::HandleUsbDeviceChanged()
{
    PostMsg* bus = PostMsg::GetInstance();
    bus->PostSetver(4);

    const DeviceDiscovery::SearchConfig config = DeviceDiscovery::ReadSearchConfig();
    // The list is rebuilt from nothing on each change.
    g_WorkerDeviceList.clear();
    EnumerateHidDevices(config.vid, config.searchPids(), config.interfaceId, config.deviceId);

    if (g_WorkerDeviceList.isEmpty()) {
        // s_returnedToList makes this happen once per opened device, however many changes arrive.
        if (g_DevicePollingEnabled && !s_returnedToList) {
            CurrentDevice::set(DeviceAllInfo());
            s_returnedToList = true;
            bus->PostChangeMainDialog(0);
        }
    } else {
        const int entries = g_WorkerDeviceList.size();
        // Counts entries that differ from the open device. The return happens only when every
        // entry differs: with 3 entries and none matching, count reaches 3.
        int count = 0;
        // A copy: returning to the list may rebuild g_WorkerDeviceList meanwhile.
        const QList<DeviceAllInfo> found = g_WorkerDeviceList;
        for (const DeviceAllInfo& e : found) {
            DeviceAllInfo current = CurrentDevice::copy();
            if (!current.path.isEmpty()) {
                // The receiver's mouse now answers on its own cable: follow it.
                if (e.modelIndex == current.modelIndex && e.direct && e.online && !current.direct
                    && e.address.size() == 3 && e.address == current.address && g_Worker)
                    g_Worker->StartDevice(e);
            }
            // Read again because StartDevice may have just replaced the current device.
            current = CurrentDevice::copy();
            if (e.path != current.path && !current.path.isEmpty()) {
                ++count;
                if (count == entries && g_DevicePollingEnabled && !s_returnedToList) {
                    s_returnedToList = true;
                    bus->PostChangeMainDialog(0);
                }
            }
        }
    }

    const DeviceAllInfo current = CurrentDevice::copy();
    if (current.direct) {
        QString receiverText;
        const QString mouseText = current.firmwareVersion;
        int kind = 0;
        // A receiver version is looked for only when exactly two devices were found; the first
        // non-direct entry that has an address supplies it.
        if (g_WorkerDeviceList.size() == 2) {
            for (const DeviceAllInfo& e : qAsConst(g_WorkerDeviceList)) {
                if (!e.address.isEmpty() && !e.direct) {
                    receiverText = e.receiverVersion;
                    kind = FirmwareImageSearch::receiverKindOf(e.connectionType);
                    break;
                }
            }
        }
        // Without a bin folder there is nothing to compare, so the hint flag is sent empty.
        if (QDir(AppPaths::appSubdir(QStringLiteral("bin"))).exists()) {
            g_DongleUpdateRequested = HasNewerFirmware(FirmwareImageHeader::kReceiverType, receiverText, kind);
            g_MouseUpdateRequested = HasNewerFirmware(FirmwareImageHeader::kMouseType, mouseText, kind);
            bus->PostLabelTextB(receiverText,
                                g_DongleUpdateRequested || g_MouseUpdateRequested ? QStringLiteral("true")
                                                                                  : QString());
        } else {
            bus->PostLabelTextB(receiverText, QString());
        }
    }

    // Also during a run: a device back before the run's end may already
    // answer what the run ends asking for. Once this change has sent the
    // program back to the list, the list's own scan tells the dialog.
    if (g_UpdateDialogShown && g_LinkEnabled == 1)
        bus->PostCheckUpdate();
}

void Worker::EnumerateHidDevices(QString vid, QVector<QString> pids, int interfaceId, int deviceId)
{
    const QByteArray vidText = vid.toLatin1();
    for (const QString& pid : pids) {
        if (pid.isEmpty())
            continue;
        // In and out: up to 5 paths are asked for; the reported count is clamped before indexing.
        int count = 5;
        char** paths = UsbFinderC_FindHidDevicesByDeviceId(vidText.constData(), pid.toLatin1().constData(),
                                                          1, 5, &count);
        Q_UNUSED(interfaceId)
        Q_UNUSED(deviceId)
        if (!paths)
            continue;
        count = qBound(0, count, 5);
        for (int i = 0; i < count; ++i) {
            const char* path = paths[i];
            if (!path)
                continue;
            DeviceAllInfo rec;
            rec.path = QString::fromLatin1(path);
            rec.vid = vid;
            rec.pid = pid;
            rec.receiverVersion = DeviceDiscovery::UsbVersionText(QByteArray(path));
            rec.online = 0;
            const DeviceAllInfo current = CurrentDevice::copy();
            // With no open device, every path is listed without identification.
            if (current.path.isEmpty()) {
                g_WorkerDeviceList.append(rec);
                continue;
            }
            // Unidentified paths are kept; identified paths of another model than the open device
            // are dropped.
            if (!IdentifyDevice(rec, path)) {
                g_WorkerDeviceList.append(rec);
            } else if (rec.modelIndex == current.modelIndex) {
                g_WorkerDeviceList.append(rec);
                if (rec.path == current.path)
                    setDevicePath(path);
            }
        }
    }
}

bool Worker::IdentifyDevice(DeviceAllInfo& rec, const char* path)
{
    const QByteArray pathText(path ? path : "");
    UsbDeviceInfo last{};
    const int total = DeviceDiscovery::DeviceTotal();
    // Both failure branches set the model index to DeviceTotal(), so such entries match only an
    // open device carrying that same index.
    if (!DeviceDiscovery::QueryIdentifiers(pathText, &last)) {
        rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
        rec.modelIndex = total;
        return false;
    }
    const int index = DeviceDiscovery::CatalogueIndex(last.cid, last.mid);
    if (index < 0) {
        rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
        rec.modelIndex = total;
        return false;
    }
    rec.cid = last.cid;
    rec.mid = last.mid;
    rec.connectionType = last.connectionType;
    rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
    rec.modelIndex = index;

    // Cleared first, so an address from an earlier read cannot survive a failed read.
    rec.address.clear();
    DeviceDiscovery::ReadOnlineAndAddress(pathText, g_WorkerAddressBuffer, rec);

    AnnotatedMutexLocker lock(g_CurrentDeviceMutex);
    // Only the open device's record is replaced, under its mutex; versions read earlier are kept
    // when the new record lacks them.
    if (rec.path == g_CurrentDevice.path) {
        // Versions read earlier survive a rescan.
        const QString firmware = g_CurrentDevice.firmwareVersion;
        const QString receiver = g_CurrentDevice.receiverVersion;
        g_CurrentDevice = rec;
        if (!firmware.isEmpty())
            g_CurrentDevice.firmwareVersion = firmware;
        if (!receiver.isEmpty())
            g_CurrentDevice.receiverVersion = receiver;
    }
    return true;
}
