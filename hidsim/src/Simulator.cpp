/*
 * Drives every simulated mouse and receiver from one state guarded by m_mutex: the World read from
 * the simulator folder, the endpoints (one per listed path), the open report link, and a
 * time-ordered timer map run by the engine thread. Direct queries answer at once and then sleep
 * one report interval after unlocking. Link requests reserve time after busyUntil and schedule
 * their answer as a timer, whose report goes to a callback queue and is dropped if the link
 * generation has moved on. Every device change passes through mutate, which rereads and saves the
 * folder; react then compares snapshots to raise device-change calls, reports 9, 10 and 14,
 * pairing results and firmware-transfer loss.
 */
#include "Simulator.h"

#include "FlashLayout.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A whole read or whole-image write is 108 reports of 64 bytes, so on a 4K receiver it costs 108 ×
// 250 us = 27 ms unscaled.
constexpr int kFlashReports = FlashLayout::kFlashSize / FlashLayout::kReportSize;  // 108
constexpr int kCableIntervalUs = 1000;
// Period of rereading the folder when nothing wakes the engine earlier. The inotify watcher cuts
// it short whenever a file is written.
constexpr int kPollIntervalMs = 100;
// Physical durations of the mouse's and receiver's own work, in microseconds.
constexpr double kRestartUs = 400000;        // restart after a factory reset
constexpr double kPairReadyUs = 1500000;     // radio search before a pairing completes
constexpr double kPairTimeoutUs = 30000000;  // receiver gives up pairing
constexpr double kEnterBootUs = 200000;
constexpr double kEraseUs = 500000;
// Sets the length of a firmware write. A 64 KiB payload is 1024 blocks, so each percent step lasts
// 1024 × 8000 / 100 = 81920 us and the 100 steps take about 8.2 s unscaled.
constexpr double kBlockWriteUs = 8000;       // one 64-byte block in the boot loader
constexpr double kBootRestartUs = 300000;
// One log line per stage of a transfer: image, device, boot loader, erase, write, verify or lost
// connection, restart, result.
constexpr int kLogLines = 8;

enum ReportType {
    kBattery = 4,
    kPairStatus = 6,
    kFlashRead = 8,
    kConnected = 9,
    kStatusChanged = 10,
    kConfiguration = 14,
    kVersion = 18,
    kReceiverLight = 21,
    kLongRangeOff = 23,
};

// Bits of the one-byte report 10. Bit 3 (DPI light) has no constant here, so no code in this file
// sets it.
enum StatusFlag {
    kFlagDpiStage = 1 << 0,
    kFlagReportRate = 1 << 1,
    kFlagRefresh = 1 << 2,
    kFlagLedBar = 1 << 5,
    kFlagBattery = 1 << 6,
};

// Takes the first variable that parses as a finite number at or above 0. An unset, unparsable or
// negative value falls through to the next. For example, HIDSIM_TIME_SCALE=abc with
// DESKLINK_TIME_SCALE=0.5 gives 0.5, and neither set gives 1.
double initialScale()
{
    for (const char* name : {"HIDSIM_TIME_SCALE", "DESKLINK_TIME_SCALE"}) {
        bool ok = false;
        const double v = qEnvironmentVariable(name).toDouble(&ok);
        if (ok && v >= 0 && std::isfinite(v))
            return v;
    }
    return 1.0;
}

// A one-byte payload; the char cast keeps only the low 8 bits of v.
QByteArray oneByte(int v)
{
    return QByteArray(1, char(v));
}

// Little-endian 16-bit store: 0x3A7C is written as 7C 3A.
void putLe16(unsigned char* p, int v)
{
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
}

// Parses an id text as hexadecimal with either letter case; a text that is not hex gives 0 because
// no ok flag is asked for.
int hexId(const QString& text)
{
    return int(text.toUInt(nullptr, 16));
}

}  // namespace

Simulator& Simulator::instance()
{
    // Never destroyed: paths handed out and library threads outlive static destruction.
    static Simulator* s = new Simulator;
    return *s;
}

// The world and endpoints are set up before the engine thread starts, since its first pass polls
// the folder and runs timers on them. A folder that fails to load still starts the simulator with
// whatever World loadWorld left, and the error is kept in m_lastLoadError.
Simulator::Simulator()
{
    m_scale = initialScale();
    // Creates the eight log lines up front so setLogLine can index any of them from the first
    // transfer on.
    for (int i = 0; i < kLogLines; ++i)
        m_upgradeLog.append(QString());
    m_store.open();
    World w;
    QString error;
    if (!m_store.loadWorld(&w, &error)) {
        qWarning("hidsim: %s", qPrintable(error));
        m_lastLoadError = error;
    }
    setWorld(w);
    // Makes the engine's first pass poll the folder at once.
    m_nextPoll = Clock::now();
    m_engine = std::thread([this] { engineLoop(); });
    startWatching();
    // Registers shutdown for process exit, so the engine, watcher and callback queues are stopped
    // while the process is still intact.
    std::atexit(&Simulator::atExit);
}

void Simulator::atExit()
{
    instance().shutdown();
}

// Stops the engine first and waits up to 500 ms, under the lock, for it to leave its loop. An
// engine that does not finish in time, or a call made from the engine thread itself, is detached
// instead of joined, so exit neither hangs nor joins its own thread. The watcher is stopped next,
// then the three callback queues.
void Simulator::shutdown()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        if (m_engine.joinable() && m_engine.get_id() != std::this_thread::get_id()) {
            const bool done = m_engineDone.wait_for(lock, std::chrono::milliseconds(500),
                                                    [this] { return m_engineFinished; });
            lock.unlock();
            if (done)
                m_engine.join();
            else
                m_engine.detach();
        } else if (m_engine.joinable()) {
            m_engine.detach();
        }
    }
    // The watcher polls with a 100 ms timeout, so it sees this flag within about that long, closes
    // its descriptor and can be joined.
    m_watchStop = true;
    if (m_watcher.joinable())
        m_watcher.join();
    m_reports.shutdown(100);
    m_changes.shutdown(100);
    m_progress.shutdown(100);
}

// A change another process makes to the folder (hidsimctl switching a mouse's
// profile, pressing its buttons, pulling a receiver) takes effect at once: the
// folder is read again as soon as the kernel says a file in it was written,
// and the 100 ms poll is only what is left when it cannot watch.
void Simulator::startWatching()
{
    // Only a folder on disk can be watched. Otherwise outside changes are noticed only by the
    // engine's 100 ms poll and by the pollWorldFile calls the entry points make.
    if (!m_store.onDisk())
        return;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray dir = QFile::encodeName(m_store.directory());
    // IN_CLOSE_WRITE catches a file written in place, and IN_MOVED_TO catches one renamed into the
    // folder after being written elsewhere.
    if (::inotify_add_watch(fd, dir.constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(fd);
        return;
    }
    m_watcher = std::thread([this, fd] {
        while (!m_watchStop) {
            pollfd p{fd, POLLIN, 0};
            // A timeout or error just loops back to check m_watchStop.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char events[4096];
            // Drains every pending event without reading them; the non-blocking descriptor makes
            // read fail once empty. Any write in the folder triggers the same reread.
            while (::read(fd, events, sizeof events) > 0) {
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // Moves the next poll to now and wakes the engine, which then calls pollWorldFile on
            // its next pass.
            m_nextPoll = Clock::now();
            m_wake.notify_all();
        }
        ::close(fd);
    });
}

// ---------------------------------------------------------------- engine

void Simulator::engineLoop()
{
    // Holds m_mutex except while waiting. Each pass polls the folder when due, runs due timers,
    // and then sleeps until the earlier of the next poll and the first timer. scheduleAt notifies
    // when it adds a timer earlier than all others, which cuts the wait short.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        Clock::time_point now = Clock::now();
        if (now >= m_nextPoll) {
            pollWorldFile();
            // The next poll counts from when this pass began, not from when the poll finished.
            m_nextPoll = now + std::chrono::milliseconds(kPollIntervalMs);
        }
        runDueTimers();
        Clock::time_point wake = m_nextPoll;
        if (!m_timers.empty())
            wake = std::min(wake, m_timers.begin()->first);
        m_wake.wait_until(lock, wake);
    }
    // Tells shutdown that the loop is over, so it can join the thread rather than detach it.
    m_engineFinished = true;
    m_engineDone.notify_all();
}

// Also called before each change of the devices and each look at a mouse's
// flash: a transfer that has ended by then has reached the mouse (or missed it)
// first, however late this thread gets to it on a busy machine.
void Simulator::runDueTimers()
{
    // Each timer is taken out of the map before it runs, because a timer may schedule new ones,
    // even ones due at once, which this same loop then runs. Stops early once shutdown has begun.
    while (!m_stopping && !m_timers.empty() && m_timers.begin()->first <= Clock::now()) {
        std::function<void()> fn = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        fn();
    }
}

void Simulator::scheduleAt(Clock::time_point when, std::function<void()> fn)
{
    // Only a timer earlier than all others changes the engine's wake time, so only then is the
    // engine notified.
    const bool earliest = m_timers.empty() || when < m_timers.begin()->first;
    m_timers.emplace(when, std::move(fn));
    if (earliest)
        m_wake.notify_all();
}

// Converts a physical duration to clock time under the current scale. For example, 500 us at scale
// 0.1 is 50 us. Scale 0 gives zero, so every scheduled event becomes due at once; negative results
// are clamped to 0.
Simulator::Clock::duration Simulator::scaled(double physicalUs) const
{
    const double us = std::max(0.0, physicalUs * m_scale);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(us));
}

// Adds the extra latency, releases the caller's lock and sleeps, so a direct query costs time
// without blocking other threads. The lock stays released on return, so callers must not touch
// shared state after this.
void Simulator::sleepOutsideLock(std::unique_lock<std::mutex>& lock, double physicalUs)
{
    const Clock::duration d = scaled(physicalUs) + std::chrono::microseconds(m_extraLatencyUs);
    lock.unlock();
    if (d > Clock::duration::zero())
        std::this_thread::sleep_for(d);
}

// ---------------------------------------------------------------- world

void Simulator::setWorld(const World& world)
{
    // Rebuilds the endpoint list from scratch. A mouse is listed only on its cable and a receiver
    // only while plugged, and neither while in its boot loader. Any Endpoint pointer taken before
    // this call is invalid after it, which is why callers copy what they need before mutate.
    m_world = world;
    m_endpoints.clear();
    for (int i = 0; i < m_world.mice.size(); ++i) {
        const World::Mouse& m = m_world.mice[i];
        if (m.cable && !m.bootLoader)
            m_endpoints.push_back(Endpoint{m_world.cablePath(m), false, i, m.usbPid});
    }
    for (int i = 0; i < m_world.receivers.size(); ++i) {
        const World::Receiver& r = m_world.receivers[i];
        if (r.plugged && !r.bootLoader)
            m_endpoints.push_back(Endpoint{m_world.receiverPath(r), true, i, r.pid()});
    }
}

// Parses only a file that changed. A malformed file keeps the current devices and warns once per
// distinct error. A good one replaces the world, and react announces the differences.
void Simulator::pollWorldFile()
{
    QByteArray json;
    if (!m_store.readWorldIfChanged(&json))
        return;
    World w;
    QString error;
    if (!World::fromJson(json, &w, &error)) {
        error = m_store.scenarioPath() + ": " + error;
        // Someone is editing the file by hand: keep the devices as they are.
        if (error != m_lastLoadError)
            qWarning("hidsim: %s", qPrintable(error));
        m_lastLoadError = error;
        return;
    }
    m_lastLoadError.clear();
    const Snapshot before = snapshot();
    setWorld(w);
    react(before, snapshot());
}

// The one way devices change. Due timers run first, so a transfer that has already ended lands
// before the change. Under the store's lock, what another process wrote is absorbed, the change is
// applied to a copy, and the copy is saved. Only when both succeed does the copy become the world,
// so a rejected change leaves world and folder as they were. error may be null.
bool Simulator::mutate(const std::function<bool(World&, QString*)>& change, QString* error)
{
    QString localError;
    if (!error)
        error = &localError;
    runDueTimers();
    m_store.lock();
    pollWorldFile();
    const Snapshot before = snapshot();
    World w = m_world;
    if (!change(w, error) || !m_store.saveWorld(w, error)) {
        m_store.unlock();
        return false;
    }
    m_store.unlock();
    setWorld(w);
    react(before, snapshot());
    return true;
}

const Simulator::Endpoint* Simulator::endpoint(const char* path) const
{
    // A null path matches nothing, so it reads as offline.
    if (!path)
        return nullptr;
    return endpoint(std::string(path));
}

// Linear search over the listed paths. A device that is unplugged, off its cable or in its boot
// loader has no entry here and gives null.
const Simulator::Endpoint* Simulator::endpoint(const std::string& path) const
{
    for (const Endpoint& e : m_endpoints)
        if (e.path == path)
            return &e;
    return nullptr;
}

const World::Receiver* Simulator::receiverAt(const Endpoint& e) const
{
    return e.receiver ? &m_world.receivers[e.index] : nullptr;
}

// A mouse counts as restarting from a factory reset until the restart timer erases its entry.
bool Simulator::rebooting(const QString& mouseId) const
{
    return m_restartUntil.count(mouseId) > 0;
}

// The mouse that answers on this endpoint, or null when none does; online state is defined by
// this. A cable endpoint is its own mouse unless it is restarting. A receiver needs a paired mouse
// that is switched on, off its cable, out of its boot loader and not restarting.
const World::Mouse* Simulator::mouseBehind(const Endpoint& e) const
{
    if (!e.receiver) {
        const World::Mouse& m = m_world.mice[e.index];
        return rebooting(m.id) ? nullptr : &m;
    }
    const World::Mouse* m = m_world.pairedMouse(m_world.receivers[e.index]);
    if (!m || !m->powered || m->cable || m->bootLoader || rebooting(m->id))
        return nullptr;
    return m;
}

bool Simulator::endpointOnline(const Endpoint& e) const
{
    return mouseBehind(e) != nullptr;
}

int Simulator::connectionType(const Endpoint& e) const
{
    // 2 for a mouse on its cable; a receiver gives its own kind's code.
    return e.receiver ? m_world.receivers[e.index].connectionType() : 2;
}

int Simulator::intervalUs(const Endpoint& e) const
{
    // 1000 us on a cable; on a receiver the interval follows its kind.
    return e.receiver ? m_world.receivers[e.index].intervalUs() : kCableIntervalUs;
}

// Records what react compares: each listed path with its online state; per mouse the press and
// profile-switch counters, which only grow, plus battery and charging; and the boot-loader devices
// a host could see (a mouse on its cable and powered, or a plugged receiver).
Simulator::Snapshot Simulator::snapshot() const
{
    Snapshot s;
    for (const Endpoint& e : m_endpoints)
        s.paths[e.path] = endpointOnline(e);
    for (const World::Mouse& m : m_world.mice)
        s.mice[m.id] = Snapshot::MouseSignals{m.dpiPresses, m.ratePresses, m.lightPresses, m.battery,
                                                m.profileSwitches, m.charging};
    for (const World::Mouse& m : m_world.mice)
        if (m.bootLoader && m.cable && m.powered)
            s.bootLoaders.insert(m.id);
    for (const World::Receiver& r : m_world.receivers)
        if (r.bootLoader && r.plugged)
            s.bootLoaders.insert(r.id);
    return s;
}

// Compares the snapshots taken around one change. A different set of listed paths, or of reachable
// boot loaders, starts a device-change burst; a path merely going online or offline does not. For
// the open link, going from offline to online sends report 9, and while it stays online, grown
// counters and battery changes are combined into one report 10. Pairing and a running firmware
// transfer are rechecked after every change.
void Simulator::react(const Snapshot& before, const Snapshot& after)
{
    // Equal sizes and the same keys in iteration order count as the same list.
    bool listChanged = before.paths.size() != after.paths.size();
    for (auto b = before.paths.begin(), a = after.paths.begin(); !listChanged && b != before.paths.end();
         ++b, ++a)
        listChanged = b->first != a->first;
    listChanged = listChanged || before.bootLoaders != after.bootLoaders;
    if (listChanged)
        noteDeviceChange();

    if (m_link.open) {
        const auto b = before.paths.find(m_link.path);
        const auto a = after.paths.find(m_link.path);
        if (b != before.paths.end() && a != after.paths.end()) {
            // The linked device came back (mouse switched on, pairing completed, restart over), so
            // report 9 is sent.
            if (!b->second && a->second) {
                postConnected();
            } else if (b->second && a->second) {
                const World::Mouse* m = linkedMouse();
                const auto mb = m ? before.mice.find(m->id) : before.mice.end();
                const auto ma = m ? after.mice.find(m->id) : after.mice.end();
                if (mb != before.mice.end() && ma != after.mice.end()) {
                    int flags = 0;
                    // The counters only grow, so a larger count means at least one press. Several
                    // presses between two snapshots still raise the flag only once.
                    if (ma->second.dpi > mb->second.dpi)
                        flags |= kFlagDpiStage;
                    if (ma->second.rate > mb->second.rate)
                        flags |= kFlagReportRate;
                    if (ma->second.light > mb->second.light)
                        flags |= kFlagLedBar;
                    if (ma->second.battery != mb->second.battery || ma->second.charging != mb->second.charging)
                        flags |= kFlagBattery;
                    // A switch made outside the link, for example by hidsimctl. Report 14 goes out
                    // first with the profile read from the flash, and bit 2 is then added to the
                    // same report 10 as the other flags.
                    if (ma->second.profile > mb->second.profile) {
                        // As after a switch asked over the link: the new profile, then a refresh.
                        m_store.lock();
                        const int profile = loadFlash(m->id).currentProfile;
                        m_store.unlock();
                        postReport(kConfiguration, 0, oneByte((unsigned char)profile));
                        flags |= kFlagRefresh;
                    }
                    if (flags)
                        postReport(kStatusChanged, 0, oneByte(flags));
                }
            }
        }
    }
    checkPairing();
    // A target that vanished ends its transfer. Otherwise, a held transfer whose hold was cleared
    // or moved to another percent resumes from the percent where it stopped.
    if (m_upgrade.running && !upgradeTargetPresent()) {
        loseUpgradeTarget();
    } else if (m_upgrade.running && m_upgrade.held && !holdsUpgradeAt(m_upgrade.percent)) {
        m_upgrade.held = false;
        continueUpgrade(m_upgrade.generation, m_upgrade.percent);
    }
}

// Each true result uses up one of the injected write failures.
bool Simulator::takeWriteFailure()
{
    if (m_failWrites <= 0)
        return false;
    --m_failWrites;
    return true;
}

// Counts image writes down to the nth. With nth = 3, the first two calls lower it to 2 and then 1
// and return false. The third reaches 0 and switches the linked mouse off through mutate, so that
// write fails. If no mouse is linked at that moment, the count is spent anyway.
bool Simulator::takeMouseLoss()
{
    if (m_loseMouseAtWrite <= 0 || --m_loseMouseAtWrite > 0)
        return false;
    const World::Mouse* linked = linkedMouse();
    if (!linked)
        return false;
    const QString id = linked->id;
    mutate([&id](World& w, QString* err) {
        World::Mouse* m = w.mouse(id, err);
        if (!m)
            return false;
        m->powered = false;
        m->pairing = false;
        return true;
    }, nullptr);
    return true;
}

SimStore::MouseFlash Simulator::loadFlash(const QString& mouseId)
{
    // Passes the mouse's model id, or -1 for an id not in the world, along with the id.
    return m_store.loadFlash(mouseId, modelOf(mouseId));
}

int Simulator::modelOf(const QString& mouseId) const
{
    const World::Mouse* m = m_world.mouse(mouseId);
    return m ? m->mid : -1;
}

void Simulator::saveFlash(const QString& mouseId, const SimStore::MouseFlash& flash)
{
    m_store.saveFlash(mouseId, flash);
}

// ---------------------------------------------------------------- discovery

char** Simulator::findDevices(const char* vid, const char* pid, int* count)
{
    // Capacity limits the result, and a null count means capacity 0 and so no paths. The vendor is
    // compared first, then each endpoint's product id, both without regard to case; matches beyond
    // capacity are skipped. The array is interned in m_pool. There is no interval sleep.
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<std::string> paths;
    const int capacity = count ? *count : 0;
    if (vid && pid && m_world.vendorId.compare(QLatin1String(vid), Qt::CaseInsensitive) == 0) {
        for (const Endpoint& e : m_endpoints)
            if (int(paths.size()) < capacity && e.pid.compare(QLatin1String(pid), Qt::CaseInsensitive) == 0)
                paths.push_back(e.path);
    }
    if (count)
        *count = int(paths.size());
    return m_pool.internArray(paths);
}

bool Simulator::attribute(const char* path, unsigned char* out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e || !out)
        return false;
    // All 12 bytes are cleared first, so the unlisted bytes 6, 7 and 10..11 read 0.
    std::memset(out, 0, 12);
    putLe16(out, hexId(m_world.vendorId));
    putLe16(out + 2, hexId(e->pid));
    out[4] = (unsigned char)connectionType(*e);
    out[5] = 1;
    // firmware holds major << 8 | minor, so byte 8 gets the minor and byte 9 the major. For
    // example, v1.3 (0x0103) is written as 03 01. This is the receiver's word on a receiver path
    // and the mouse's word on a cable path.
    putLe16(out + 8, e->receiver ? m_world.receivers[e->index].firmware : m_world.mice[e->index].firmware);
    sleepOutsideLock(lock, intervalUs(*e));
    return true;
}

// An unknown path gives all zero with no delay. A receiver answers with the cid and mid it holds,
// which pairWorld copies from its mouse, so the answer does not depend on the mouse being on.
UsbDeviceInfo Simulator::deviceInfo(const char* path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e)
        return UsbDeviceInfo{0, 0, 0};
    UsbDeviceInfo info{0, 0, (unsigned char)connectionType(*e)};
    if (e->receiver) {
        info.cid = (unsigned char)m_world.receivers[e->index].cid;
        info.mid = (unsigned char)m_world.receivers[e->index].mid;
    } else {
        info.cid = (unsigned char)m_world.mice[e->index].cid;
        info.mid = (unsigned char)m_world.mice[e->index].mid;
    }
    sleepOutsideLock(lock, intervalUs(*e));
    return info;
}

bool Simulator::online(const char* path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e)
        return false;
    // Read before the lock is released by the sleep, so the answer reflects the state when the
    // query was made.
    const bool on = endpointOnline(*e);
    sleepOutsideLock(lock, intervalUs(*e));
    return on;
}

bool Simulator::onlineWithAddress(const char* path, unsigned char* out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e || !out)
        return false;
    // The buffer is filled whether or not the device is online; only byte 6 and the return value
    // tell the difference.
    const bool on = endpointOnline(*e);
    std::memset(out, 0, 10);
    putLe16(out, hexId(m_world.vendorId));
    putLe16(out + 2, hexId(e->pid));
    out[4] = (unsigned char)connectionType(*e);
    out[6] = on ? 1 : 0;
    // A receiver gives its own address. A mouse on its cable gives the address of the receiver
    // named in pairedTo, and with none, bytes 7..9 stay 0.
    const World::Receiver* r = e->receiver ? &m_world.receivers[e->index]
                                           : m_world.receiver(m_world.mice[e->index].pairedTo);
    if (r)
        std::memcpy(out + 7, r->address, 3);
    sleepOutsideLock(lock, intervalUs(*e));
    return on;
}

int Simulator::mouseVersion(const char* path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e)
        return 0;
    // Gives 0 when no mouse answers behind the path, such as a receiver whose mouse is off or a
    // mouse that is restarting. An unknown path returns without the interval's sleep.
    const World::Mouse* m = mouseBehind(*e);
    const int word = m ? m->firmware : 0;
    sleepOutsideLock(lock, intervalUs(*e));
    return word;
}

bool Simulator::receiverVersion(const char* path, int* version)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    // Only receiver endpoints answer. A cable mouse path returns false and leaves *version
    // untouched.
    if (!e || !e->receiver || !version)
        return false;
    *version = m_world.receivers[e->index].firmware;
    sleepOutsideLock(lock, intervalUs(*e));
    return true;
}

bool Simulator::setReceiverLight(const char* path, DongleRGB* rgb)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    // Only a listed 4K receiver takes a mode of 1..3. An injected write failure is spent only
    // after these checks pass.
    if (!e || !e->receiver || m_world.receivers[e->index].kind != 4 || !rgb || rgb->mode < 1 || rgb->mode > 3)
        return false;
    if (takeWriteFailure())
        return false;
    // The id, interval and linked state are copied now, because mutate rebuilds the endpoints and
    // leaves e dangling.
    const QString id = m_world.receivers[e->index].id;
    const int mode = rgb->mode;
    const int interval = intervalUs(*e);
    const bool linked = m_link.open && m_link.path == e->path;
    const bool ok = mutate([&](World& w, QString*) {
        w.receiver(id)->lightMode = mode;
        return true;
    }, nullptr);
    if (ok && linked) {
        // Built from the world after mutate, so report 21 shows what the receiver holds after the
        // change. It is posted at once, not after a link interval.
        DongleRGB now{};
        const World::Receiver* r = m_world.receiver(id);
        now.mode = (unsigned char)r->lightMode;
        now.libraryData[0] = (unsigned char)r->kind;
        std::memcpy(now.libraryData + 1, r->address, 3);
        postReport(kReceiverLight, 0, QByteArray(reinterpret_cast<const char*>(&now), sizeof(now)));
    }
    sleepOutsideLock(lock, interval);
    return ok;
}

bool Simulator::receiverLight(const char* path, DongleRGB* rgb)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e || !e->receiver || m_world.receivers[e->index].kind != 4 || !rgb)
        return false;
    const World::Receiver& r = m_world.receivers[e->index];
    // The whole struct is cleared first, so bytes after the 3 address bytes are 0.
    std::memset(rgb, 0, sizeof(DongleRGB));
    rgb->mode = (unsigned char)r.lightMode;
    rgb->libraryData[0] = (unsigned char)r.kind;
    std::memcpy(rgb->libraryData + 1, r.address, 3);
    sleepOutsideLock(lock, intervalUs(*e));
    return true;
}

bool Simulator::setLongRange(const char* path, bool on)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e || !e->receiver)
        return false;
    // The same pattern as the light: checks first, then the failure count, then copies taken
    // before mutate invalidates e.
    if (takeWriteFailure())
        return false;
    const QString id = m_world.receivers[e->index].id;
    const int interval = intervalUs(*e);
    const bool linked = m_link.open && m_link.path == e->path;
    const bool ok = mutate([&](World& w, QString*) {
        w.receiver(id)->longRange = on;
        return true;
    }, nullptr);
    // Report 23 is sent only when long range is turned off on the linked receiver; turning it on
    // sends no report.
    if (ok && linked && !on) {
        QByteArray data(10, '\0');
        std::memcpy(data.data() + 1, m_world.receiver(id)->address, 3);
        postReport(kLongRangeOff, 0, data);
    }
    sleepOutsideLock(lock, interval);
    return ok;
}

bool Simulator::longRange(const char* path, unsigned char* mode)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    if (!e || !e->receiver || !mode)
        return false;
    *mode = m_world.receivers[e->index].longRange ? 1 : 0;
    sleepOutsideLock(lock, intervalUs(*e));
    return true;
}

bool Simulator::pairByCable(const char* mousePath, const unsigned char* address)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(mousePath);
    if (!e || e->receiver || !address)
        return false;
    QString receiverId;
    // Finds the receiver by its 3-byte address. If several share one, the last in the list is
    // taken. No match, or an injected failure, returns false before anything changes.
    for (const World::Receiver& r : m_world.receivers)
        if (std::memcmp(r.address, address, 3) == 0)
            receiverId = r.id;
    if (receiverId.isEmpty() || takeWriteFailure())
        return false;
    const QString mouseId = m_world.mice[e->index].id;
    const int interval = intervalUs(*e);
    // pairWorld can still refuse, for example when the receiver kind does not fit the mouse, and
    // then nothing is saved.
    const bool ok = mutate([&](World& w, QString* error) { return pairWorld(w, mouseId, receiverId, error); },
                           nullptr);
    sleepOutsideLock(lock, interval);
    return ok;
}

bool Simulator::openDevice(const char* path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only checks that the path is listed; no link opens and no time is spent.
    return endpoint(path) != nullptr;
}

int Simulator::rawRequest(const char* path, const unsigned char* request, int requestLength,
                          unsigned char* reply, int replyCapacity)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Endpoint* e = endpoint(path);
    // Needs an answering mouse even for the id query, so an offline receiver gives -1 with no
    // delay.
    const World::Mouse* m = e ? mouseBehind(*e) : nullptr;
    if (!m || !request || requestLength < 1 || !reply)
        return -1;
    int length = -1;
    // The 0x01 reply carries the receiver's cid and mid where there is a receiver; it needs room
    // for 3 bytes.
    if (request[0] == 0x01 && replyCapacity >= 3) {
        const World::Receiver* r = receiverAt(*e);
        reply[0] = (unsigned char)(r ? r->cid : m->cid);
        reply[1] = (unsigned char)(r ? r->mid : m->mid);
        reply[2] = (unsigned char)connectionType(*e);
        length = 3;
    } else if (request[0] == 0x08 && requestLength >= 4) {
        // The big-endian address comes from bytes 1 and 2, as in the report header.
        const int address = request[1] << 8 | request[2];
        const int n = request[3];
        // n must be 1..64, fit the reply, and end within the flash. For example, address 0x1AC0
        // with 64 bytes ends at 0x1B00 = 6912 and is accepted; one byte more is refused.
        if (n >= 1 && n <= FlashLayout::kReportSize && n <= replyCapacity
            && address + n <= FlashLayout::kFlashSize) {
            const SimStore::MouseFlash f = loadFlash(m->id);
            std::memcpy(reply, f.profiles[f.currentProfile].constData() + address, size_t(n));
            length = n;
        }
    }
    // Only a successful reply costs an interval.
    if (length >= 0)
        sleepOutsideLock(lock, intervalUs(*e));
    return length;
}

// ---------------------------------------------------------------- link

bool Simulator::startLink(const char* path, UsbDataCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests are served in the order they were made: what the old link still
    // sends goes first.
    const Clock::time_point busy = std::max(Clock::now(), m_link.busyUntil);
    // The link is replaced whole with a new generation, so the old link's pending answers and
    // queued reports are dropped.
    m_link = Link();
    m_link.open = true;
    m_link.path = path ? std::string(path) : std::string();
    m_link.callback = callback;
    m_link.generation = ++m_linkGeneration;
    m_link.busyUntil = busy;
    // The link is open even when the path is not listed. Its requests then find no endpoint and
    // are never answered.
    return endpoint(m_link.path) != nullptr;
}

void Simulator::exitLink()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point busy = m_link.busyUntil;
    // open becomes false and the generation changes, so queued reports of the closed link are
    // skipped. busyUntil is kept, so an image write still under way delays the next link's first
    // request.
    m_link = Link();
    m_link.generation = ++m_linkGeneration;
    m_link.busyUntil = busy;
}

void Simulator::setDriverStatus(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_link.driverStatus = on;
}

void Simulator::setBatteryOptimize(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_link.batteryOptimize = on;
}

// Null when the link is closed, its path is not listed, or no mouse answers behind it.
const World::Mouse* Simulator::linkedMouse() const
{
    if (!m_link.open)
        return nullptr;
    const Endpoint* e = endpoint(m_link.path);
    return e ? mouseBehind(*e) : nullptr;
}

// Serialises link traffic. A request starts at the later of now and busyUntil and lasts its
// reports' intervals plus the extra latency. For example, a whole read on a 2K receiver takes 108
// × 500 us = 54 ms unscaled, and a request made meanwhile starts when it ends. done runs on the
// engine at the end, but only while the same link is open unless outlivesLink is set. needsMouse
// false is for receiver requests. Returns the start time, or max when nothing was scheduled.
Simulator::Clock::time_point Simulator::linkRequest(int reports, bool needsMouse, std::function<void()> done,
                                                    bool outlivesLink)
{
    // A change another process made to the devices (a profile switch at the
    // mouse, say) is told before this request is served, not at the next poll.
    pollWorldFile();
    if (!m_link.open)
        return Clock::time_point::max();
    const Endpoint* e = endpoint(m_link.path);
    if (!e || (needsMouse && !endpointOnline(*e)) || (!needsMouse && !e->receiver))
        return Clock::time_point::max();
    const Clock::time_point start = std::max(Clock::now(), m_link.busyUntil);
    const Clock::time_point end =
        start + scaled(double(reports) * intervalUs(*e)) + std::chrono::microseconds(m_extraLatencyUs);
    m_link.busyUntil = end;
    const quint64 generation = m_link.generation;
    scheduleAt(end, [this, generation, done, outlivesLink] {
        if (outlivesLink || (m_link.open && m_link.generation == generation))
            done();
    });
    return start;
}

// Stores in profile the mouse's current profile as of the request's start. A start at max was
// never scheduled, so profile stays -1 and the caller falls back to the profile current at the
// end.
void Simulator::noteProfileAtStart(const QString& mouseId, Clock::time_point start, std::shared_ptr<int> profile)
{
    if (start == Clock::time_point::max())
        return;
    auto take = [this, mouseId, profile] {
        m_store.lock();
        *profile = loadFlash(mouseId).currentProfile;
        m_store.unlock();
    };
    // A start already reached means the link was idle. Due timers run first, so a profile switch
    // whose answer is already due counts before the capture.
    if (start <= Clock::now()) {
        // What ended before it (a switch asked over the link) comes first.
        runDueTimers();
        take();
    } else {
        // A later start is captured by a timer at that instant.
        scheduleAt(start, take);
    }
}

void Simulator::postReport(int type, int address, const QByteArray& data)
{
    if (!m_link.open || !m_link.callback)
        return;
    const quint64 generation = m_link.generation;
    const UsbDataCallback callback = m_link.callback;
    // Plain bytes cross to the callback thread, never a shared Qt buffer.
    std::vector<unsigned char> header = {0xA5, (unsigned char)type, m_sequence++, (unsigned char)(address >> 8),
                                         (unsigned char)(address & 0xFF)};
    std::vector<unsigned char> buffer(data.begin(), data.end());
    const unsigned int length = (unsigned int)buffer.size();
    // Pads with zeros to at least 64 bytes, so a parser reading 64 fixed bytes stays inside the
    // buffer, while the length passed stays the real one. A 6912-byte read is not padded.
    buffer.resize(std::max<size_t>(buffer.size(), FlashLayout::kReportSize), 0);
    m_reports.post([this, generation, callback, header, buffer, length]() mutable {
        // Checked at delivery, not when posting, so a report queued just before exitLink or
        // startLink is dropped.
        if (m_linkGeneration.load() == generation)
            callback(header.data(), int(header.size()), buffer.data(), length);
    });
}

void Simulator::postConnected()
{
    const Endpoint* e = endpoint(m_link.path);
    if (!e)
        return;
    QByteArray data(4, '\0');
    // Report 9 carries the connection type and then the receiver address. For a cable mouse this
    // is its paired receiver's address, or 0 0 0 when it has none.
    data[0] = char(connectionType(*e));
    const World::Receiver* r = e->receiver ? &m_world.receivers[e->index]
                                           : m_world.receiver(m_world.mice[e->index].pairedTo);
    if (r)
        std::memcpy(data.data() + 1, r->address, 3);
    postReport(kConnected, 0, data);
}

void Simulator::read(Read what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Answers nothing if no mouse is linked when the request ends. profile -1 means the profile
    // current at that moment.
    auto flashBytes = [this](int address, int length, int profile = -1) {
        const World::Mouse* m = linkedMouse();
        if (!m)
            return;
        const SimStore::MouseFlash f = loadFlash(m->id);
        const int from = profile >= 0 ? profile : f.currentProfile;
        postReport(kFlashRead, address, f.profiles[from].mid(address, length));
    };
    switch (what) {
    case Read::AllFlash: {
        // The whole read takes 108 reports: it answers from the profile it began on.
        auto began = std::make_shared<int>(-1);
        // began is filled by noteProfileAtStart below; it stays -1 only when the request was never
        // scheduled.
        const Clock::time_point start = linkRequest(kFlashReports, true, [flashBytes, began] {
            flashBytes(0, FlashLayout::kFlashSize, *began);
        });
        if (const World::Mouse* m = linkedMouse())
            noteProfileAtStart(m->id, start, began);
        break;
    }
    case Read::ReportRate:
        // Small reads answer from the state at their end, so a switch that lands first is
        // reflected in them.
        linkRequest(1, true, [flashBytes] { flashBytes(FlashLayout::kReportRateAddress, 1); });
        break;
    case Read::CurrentDpi:
        linkRequest(1, true, [flashBytes] { flashBytes(FlashLayout::kActiveStageAddress, 1); });
        break;
    case Read::DpiLed:
        linkRequest(1, true, [flashBytes] { flashBytes(FlashLayout::kDpiLedAddress, FlashLayout::kDpiLedLength); });
        break;
    case Read::LedBar:
        linkRequest(1, true, [flashBytes] { flashBytes(FlashLayout::kLedBarAddress, FlashLayout::kLedBarLength); });
        break;
    case Read::Config:
        linkRequest(1, true, [this] {
            if (const World::Mouse* m = linkedMouse())
                postReport(kConfiguration, 0, oneByte(loadFlash(m->id).currentProfile));
        });
        break;
    case Read::Version:
        linkRequest(1, true, [this] {
            if (const World::Mouse* m = linkedMouse()) {
                QByteArray data(2, '\0');
                data[0] = char(m->firmware >> 8);
                data[1] = char(m->firmware & 0xFF);
                postReport(kVersion, 0, data);
            }
        });
        break;
    case Read::Battery:
        linkRequest(1, true, [this] {
            if (const World::Mouse* m = linkedMouse()) {
                QByteArray data(4, '\0');
                // Bit 1 (full) is set at 100 % whatever the charging state, so 100 % while
                // charging gives 3. Millivolts are written little-endian in bytes 2..3.
                data[0] = char((m->charging ? 1 : 0) | (m->battery >= 100 ? 2 : 0));
                data[1] = char(m->battery);
                putLe16(reinterpret_cast<unsigned char*>(data.data()) + 2, m->batteryMillivolts());
                postReport(kBattery, 0, data);
            }
        });
        break;
    case Read::PairStatus:
        // A receiver request: it needs a receiver endpoint but not an online mouse. A receiver
        // that never entered pairing reports 0 (idle).
        linkRequest(1, false, [this] {
            const Endpoint* e = endpoint(m_link.path);
            if (!e || !e->receiver)
                return;
            const auto it = m_pairing.find(m_world.receivers[e->index].id);
            postReport(kPairStatus, 0, oneByte(it == m_pairing.end() ? 0 : it->second.status));
        });
        break;
    }
}

bool Simulator::writeImage(const FlashDataMap* image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked in order, stopping at the first that fails: null image, no linked mouse, an injected
    // write failure (which spends it), then the mouse-loss countdown (which spends a step).
    if (!image || !linkedMouse() || takeWriteFailure() || takeMouseLoss())
        return false;
    QByteArray flash;
    // A packing failure, such as macros that do not fit, returns false after those counts have
    // been spent, and nothing is scheduled.
    if (!FlashLayout::pack(*image, &flash))
        return false;
    // Once sent, the image reaches the mouse even when the link is restarted (the
    // device thread does so for each new pass) or closed meanwhile; only a mouse
    // that is gone by the end of the transfer misses it.
    // A switch of profile during the transfer takes effect after it: the image
    // lands in the profile that was current when the transfer began.
    const std::string path = m_link.path;
    auto began = std::make_shared<int>(-1);
    const Clock::time_point start = linkRequest(kFlashReports, true, [this, path, flash, began] {
        // The path is looked up again at the end, and the image is written only if a mouse still
        // answers there.
        const Endpoint* e = endpoint(path);
        const World::Mouse* m = e ? mouseBehind(*e) : nullptr;
        if (!m)
            return;
        const QString id = m->id;
        m_store.lock();
        SimStore::MouseFlash f = loadFlash(id);
        // -1 means no start was noted, so the profile current at the end is used.
        const int profile = *began >= 0 ? *began : f.currentProfile;
        f.profiles[profile] = flash;
        saveFlash(id, f);
        m_store.unlock();
    }, true);
    if (const World::Mouse* m = linkedMouse())
        noteProfileAtStart(m->id, start, began);
    return true;
}

void Simulator::clearSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An injected failure makes the call do nothing; the caller gets no result either way.
    if (!linkedMouse() || takeWriteFailure())
        return;
    linkRequest(1, true, [this] {
        const World::Mouse* m = linkedMouse();
        if (!m)
            return;
        const QString id = m->id;
        SimStore::MouseFlash f;
        // A fresh MouseFlash with the model's factory flash in each profile replaces everything
        // the mouse held.
        for (QByteArray& p : f.profiles)
            p = FlashLayout::factoryFlash(m->mid);
        m_store.lock();
        saveFlash(id, f);
        m_store.unlock();
        // The restart takes the link path offline and, when it ends, back online, which react
        // turns into report 9.
        beginRestart(id);
    });
}

void Simulator::beginRestart(const QString& mouseId)
{
    // Marks the mouse as restarting for 400 ms (scaled) and reacts at once, so the link sees it go
    // offline.
    const Snapshot before = snapshot();
    const Clock::time_point until = Clock::now() + scaled(kRestartUs);
    m_restartUntil[mouseId] = until;
    react(before, snapshot());
    scheduleAt(until, [this, mouseId] {
        const auto it = m_restartUntil.find(mouseId);
        // The mark is cleared only if no later reset has pushed it further out; otherwise the
        // later timer clears it.
        if (it == m_restartUntil.end() || it->second > Clock::now())
            return;
        const Snapshot before = snapshot();
        m_restartUntil.erase(it);
        react(before, snapshot());
    });
}

void Simulator::setProfile(unsigned char profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The profile value is checked only when the answer runs, so 4 or more still costs a link
    // interval and an injected failure, and then answers nothing.
    if (!linkedMouse() || takeWriteFailure())
        return;
    linkRequest(1, true, [this, profile] {
        const World::Mouse* m = linkedMouse();
        if (!m || profile >= FlashLayout::kProfileCount)
            return;
        const QString id = m->id;
        m_store.lock();
        SimStore::MouseFlash f = loadFlash(id);
        const bool changed = f.currentProfile != profile;
        f.currentProfile = profile;
        // Only the flash changes, not the world's switch counter, so react does not send a second
        // 14 and 10 pair for this switch.
        if (changed)
            saveFlash(id, f);
        m_store.unlock();
        // Report 14 is always sent; report 10 with bit 2 follows only when the profile actually
        // changed.
        postReport(kConfiguration, 0, oneByte(profile));
        if (changed)
            postReport(kStatusChanged, 0, oneByte(kFlagRefresh));
    });
}

// ---------------------------------------------------------------- pairing

void Simulator::enterPairing(unsigned char cid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Entering again restarts the receiver's entry as status 1 with fresh ready and deadline
    // times. Timers at both instants recheck. The immediate check completes at once only when
    // scale 0 makes readyAt already due.
    linkRequest(1, false, [this, cid] {
        const Endpoint* e = endpoint(m_link.path);
        if (!e || !e->receiver)
            return;
        Pairing& p = m_pairing[m_world.receivers[e->index].id];
        const Clock::time_point now = Clock::now();
        p.status = 1;
        p.cid = cid;
        p.readyAt = now + scaled(kPairReadyUs);
        p.deadline = now + scaled(kPairTimeoutUs);
        scheduleAt(p.readyAt, [this] { checkPairing(); });
        scheduleAt(p.deadline, [this] { checkPairing(); });
        checkPairing();
    });
}

void Simulator::checkPairing()
{
    const Clock::time_point now = Clock::now();
    // Completions are collected and applied after the loop, because each mutate reenters
    // checkPairing through react.
    std::vector<std::pair<QString, QString>> completed;  // receiver, mouse
    for (auto& entry : m_pairing) {
        Pairing& p = entry.second;
        if (p.status != 1)
            continue;
        const World::Receiver* r = m_world.receiver(entry.first);
        // A receiver that is gone, unplugged or in its boot loader fails its pairing (status 2).
        if (!r || !r->plugged || r->bootLoader) {
            p.status = 2;
            continue;
        }
        const World::Mouse* found = nullptr;
        // A match must be in pairing mode, powered, out of its boot loader, and have the same cid
        // and receiver kind. With several matches, the last in the list wins.
        for (const World::Mouse& m : m_world.mice)
            if (m.pairing && m.cid == p.cid && m.receiverKind == r->kind && m.powered && !m.bootLoader)
                found = &m;
        if (found && now >= p.readyAt) {
            p.status = 3;
            completed.emplace_back(entry.first, found->id);
        } else if (now >= p.deadline) {
            p.status = 2;
        }
    }
    for (const auto& c : completed)
        mutate([&](World& w, QString* error) { return pairWorld(w, c.second, c.first, error); }, nullptr);
}

bool Simulator::pairWorld(World& w, const QString& mouseId, const QString& receiverId, QString* error)
{
    World::Mouse* m = w.mouse(mouseId);
    World::Receiver* r = w.receiver(receiverId);
    if (!m || !r) {
        *error = "no such mouse or receiver";
        return false;
    }
    // The kinds must match. For example, a mouse made for 4K receivers is refused by a 2K one.
    if (m->receiverKind != r->kind) {
        *error = QString("mouse %1 does not work with a %2K receiver").arg(m->id).arg(r->kind);
        return false;
    }
    // Any other mouse paired to this receiver loses it, so afterwards only this mouse names it.
    for (World::Mouse& other : w.mice)
        if (other.pairedTo == r->id)
            other.pairedTo.clear();
    m->pairedTo = r->id;
    m->pairing = false;
    // The receiver takes the mouse's ids, which it then reports even while the mouse is off.
    r->cid = m->cid;
    r->mid = m->mid;
    return true;
}

// ---------------------------------------------------------------- device change

void Simulator::noteDeviceChange()
{
    // Merges changes into bursts. The first change with a callback registered schedules one call
    // intervalMs (scaled) later, and changes inside that window are absorbed. For example, with
    // 500 ms, changes at 0, 100 and 400 ms give one call at 500 ms, and a change at 600 ms opens a
    // new window ending at 1100 ms. Without a callback, nothing is remembered.
    if (!m_changeCallback || m_burstPending)
        return;
    m_burstPending = true;
    scheduleAt(Clock::now() + scaled(double(m_changeIntervalMs) * 1000.0), [this] {
        m_burstPending = false;
        postChange();
    });
}

void Simulator::postChange()
{
    if (!m_changeCallback)
        return;
    // Delivered on its own queue. The generation check skips a call queued before StopUsbChanged
    // or a new registration.
    const quint64 generation = m_changeGeneration.load();
    const UsbChangedCallback callback = m_changeCallback;
    m_changes.post([this, generation, callback] {
        if (m_changeGeneration.load() == generation)
            callback();
    });
}

void Simulator::startChanged(UsbChangedCallback callback, int intervalMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Calls queued for the previous callback are dropped; the first call is posted at once, not
    // after the window. Negative intervals act as 0.
    ++m_changeGeneration;
    m_changeCallback = callback;
    m_changeIntervalMs = std::max(0, intervalMs);
    postChange();
}

void Simulator::stopChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_changeGeneration;
    // A burst timer already scheduled still fires, but postChange then finds no callback.
    m_changeCallback = nullptr;
}

// ---------------------------------------------------------------- firmware

bool Simulator::fits(const FirmwareImage& image, const World::Mouse& m) const
{
    // Type, customer id, model id and the model name text must all match the device.
    return image.type == FirmwareImage::kMouse && image.cid == m.cid && image.mid == m.mid
        && image.modelName == m.modelName();
}

bool Simulator::fits(const FirmwareImage& image, const World::Receiver& r) const
{
    return image.type == FirmwareImage::kReceiver && image.cid == r.cid && image.mid == r.mid
        && image.modelName == r.modelName();
}

int Simulator::findBootDevices(const unsigned char* image, int* count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FirmwareImage header;
    int n = 0;
    // Counts only boot-loader devices a host could reach: a mouse on its cable and powered, or a
    // plugged receiver. An image whose header does not read gives 0.
    if (header.read(image, false)) {
        for (const World::Mouse& m : m_world.mice)
            n += (m.bootLoader && m.cable && m.powered && fits(header, m)) ? 1 : 0;
        for (const World::Receiver& r : m_world.receivers)
            n += (r.bootLoader && r.plugged && fits(header, r)) ? 1 : 0;
    }
    if (count)
        *count = n;
    return n;
}

void Simulator::setLogLine(int line, const QString& text)
{
    m_upgradeLog[line] = text;
}

void Simulator::postProgress(int kind, int value)
{
    const UsbUpgradeCallback callback = m_upgrade.callback;
    const quint64 generation = m_upgrade.generation;
    if (!callback)
        return;
    m_progress.post([this, callback, generation, kind, value] {
        if (m_upgradeGeneration.load() != generation)
            return;
        // message[1] is 1 for progress or 2 for the end. The generation check above drops messages
        // of an earlier transfer once a new one starts or reset runs.
        unsigned char message[3] = {7, (unsigned char)kind, (unsigned char)value};
        callback(message);
    });
}

bool Simulator::startUpgrade(const unsigned char* image, UsbUpgradeCallback callback, int timeoutMs)
{
    Q_UNUSED(timeoutMs)
    std::lock_guard<std::mutex> lock(m_mutex);
    // A fault or hold another process just put in the folder applies to this transfer.
    pollWorldFile();
    FirmwareImage img;
    // Checked before m_upgrade is replaced, so a running transfer keeps its state and callback,
    // and no callback is made.
    if (!img.read(image, true) || m_upgrade.running)
        return false;

    QString target;
    bool mouse = img.type == FirmwareImage::kMouse;
    bool fromBoot = false;
    // Target order: a fitting boot-loader mouse on its cable and powered, then a fitting plugged
    // boot-loader receiver, then by image type a fitting device in normal mode.
    for (const World::Mouse& m : m_world.mice)
        if (target.isEmpty() && m.bootLoader && m.cable && m.powered && fits(img, m)) {
            target = m.id;
            fromBoot = true;
        }
    for (const World::Receiver& r : m_world.receivers)
        if (target.isEmpty() && r.bootLoader && r.plugged && fits(img, r)) {
            target = r.id;
            fromBoot = true;
        }
    if (target.isEmpty() && mouse) {
        for (const World::Mouse& m : m_world.mice)
            if (target.isEmpty() && m.cable && !m.bootLoader && fits(img, m))
                target = m.id;
    } else if (target.isEmpty()) {
        for (const World::Receiver& r : m_world.receivers)
            if (target.isEmpty() && r.plugged && !r.bootLoader && fits(img, r))
                target = r.id;
    }

    // A fresh state and generation, so timers left from an earlier transfer see the change and
    // stop.
    m_upgrade = Upgrade();
    m_upgrade.generation = ++m_upgradeGeneration;
    m_upgrade.callback = callback;
    m_upgrade.image = img;
    m_upgrade.mouse = mouse;
    m_upgrade.target = target;
    for (int i = 0; i < kLogLines; ++i)
        setLogLine(i, "-");
    setLogLine(0, QString("Image: %1 firmware %2 %3 for customer %4, model %5, %6 bytes")
                      .arg(mouse ? "mouse" : "receiver", img.modelName, img.versionText())
                      .arg(img.cid).arg(img.mid).arg(img.payloadLength));
    // With no target, the log and the callback record a failure end, and false is returned.
    if (target.isEmpty()) {
        setLogLine(1, "Device: none connected fits the image");
        setLogLine(7, "Result: failed, no device to update");
        postProgress(2, 0);
        return false;
    }
    setLogLine(1, QString("Device: %1 %2%3").arg(mouse ? "mouse" : "receiver", target,
                                                 fromBoot ? " (in the boot loader)" : ""));
    m_upgrade.running = true;
    // Taken by this transfer only; kept in the folder until then.
    m_upgrade.failAt = m_world.failUpdateAt;
    // Cleared in the folder at once, so neither another process nor the next transfer takes the
    // same failure point again.
    if (m_world.failUpdateAt >= 0)
        mutate([](World& w, QString*) { w.failUpdateAt = -1; return true; }, nullptr);
    // Blocks of 64 bytes are rounded up, with at least one. A 1000-byte payload is 16 blocks, so
    // each percent takes 16 × 8000 / 100 = 1280 us unscaled. The step is fixed here, so a later
    // scale change does not alter it.
    const int blocks = std::max(1, int((img.payloadLength + 63) / 64));
    m_upgrade.step = scaled(kBlockWriteUs * blocks / 100.0);
    const quint64 generation = m_upgrade.generation;
    scheduleAt(Clock::now() + scaled(kEnterBootUs), [this, generation] {
        // Every stage rechecks generation and running, since the transfer may have ended (target
        // lost, reset) while its timer waited.
        if (m_upgrade.generation != generation || !m_upgrade.running)
            return;
        // Goes through mutate, so a normal-mode device leaves the list and appears among the boot
        // devices, which raises a device-change call.
        enterBootLoader(m_upgrade.target, m_upgrade.mouse);
        setLogLine(2, "Boot loader: entered");
        postProgress(1, 0);
        scheduleAt(Clock::now() + scaled(kEraseUs), [this, generation] {
            if (m_upgrade.generation != generation || !m_upgrade.running)
                return;
            setLogLine(3, "Erase: done");
            upgradeStep(generation, 1);
        });
    });
    return true;
}

void Simulator::upgradeStep(quint64 generation, int percent)
{
    // This step reports percent after one step's wait.
    scheduleAt(Clock::now() + m_upgrade.step, [this, generation, percent] {
        if (m_upgrade.generation != generation || !m_upgrade.running)
            return;
        m_upgrade.percent = percent;
        // Computed in 64 bits so large payloads cannot overflow. For example, 1000 bytes at 37 %
        // is 370.
        const uint32_t written = uint32_t(qint64(m_upgrade.image.payloadLength) * percent / 100);
        setLogLine(4, QString("Write: %1 of %2 bytes").arg(written).arg(m_upgrade.image.payloadLength));
        // A failure point at or below this percent ends the transfer before the percent is
        // reported. For example, failAt 40 gives progress 1..39 and then a failure end at 40.
        if (m_upgrade.failAt >= 0 && percent >= m_upgrade.failAt) {
            finishUpgrade(false, percent);
            return;
        }
        postProgress(1, percent);
        if (holdsUpgradeAt(percent)) {
            // Nothing is scheduled: the change of the world that lifts the hold goes on.
            m_upgrade.held = true;
            return;
        }
        continueUpgrade(generation, percent);
    });
}

bool Simulator::holdsUpgradeAt(int percent) const
{
    // Needs the exact percent and target, so a hold set at a percent already passed never stops
    // this transfer.
    return m_world.holdUpdateAt == percent && m_world.holdUpdateOf == m_upgrade.target;
}

void Simulator::continueUpgrade(quint64 generation, int percent)
{
    if (percent < 100) {
        upgradeStep(generation, percent + 1);
        return;
    }
    // After 100 % the payload's CRC-32 is compared with the header's. A mismatch fails at 100; a
    // match restarts the device 300 ms (scaled) later and ends with success.
    const uint32_t crc = FirmwareImage::crc32(m_upgrade.image.payload);
    const bool ok = crc == m_upgrade.image.payloadCrc;
    setLogLine(5, ok ? QString("Verify: CRC-32 %1 matches").arg(crc, 8, 16, QChar('0'))
                     : QString("Verify: CRC-32 %1 differs from the image's %2")
                           .arg(crc, 8, 16, QChar('0'))
                           .arg(m_upgrade.image.payloadCrc, 8, 16, QChar('0')));
    if (!ok) {
        finishUpgrade(false, percent);
        return;
    }
    scheduleAt(Clock::now() + scaled(kBootRestartUs), [this, generation] {
        if (m_upgrade.generation == generation && m_upgrade.running)
            finishUpgrade(true, 100);
    });
}

void Simulator::finishUpgrade(bool success, int percent)
{
    if (success) {
        const QString target = m_upgrade.target;
        const bool toMouse = m_upgrade.mouse;
        const int word = m_upgrade.image.deviceVersionWord();
        // Success takes the device out of its boot loader and installs the image's version word
        // through mutate, so the device is listed again. A failure leaves the world as it is.
        mutate([&](World& w, QString*) {
            if (toMouse && w.mouse(target)) {
                w.mouse(target)->bootLoader = false;
                w.mouse(target)->firmware = word;
            } else if (!toMouse && w.receiver(target)) {
                w.receiver(target)->bootLoader = false;
                w.receiver(target)->firmware = word;
            }
            return true;
        }, nullptr);
        setLogLine(6, "Restart: running " + World::versionText(word));
        setLogLine(7, "Result: success");
    } else {
        setLogLine(6, "Restart: stays in the boot loader");
        setLogLine(7, QString("Result: failed at %1 %").arg(percent));
    }
    postProgress(2, success ? 1 : 0);
    // running is cleared only after the end message is queued.
    m_upgrade.running = false;
}

bool Simulator::upgradeTargetPresent() const
{
    // A mouse counts while on its cable and powered, and a receiver while plugged. Boot-loader
    // state is ignored, since the target is in it during the transfer.
    if (m_upgrade.mouse) {
        const World::Mouse* m = m_world.mouse(m_upgrade.target);
        return m && m->cable && m->powered;
    }
    const World::Receiver* r = m_world.receiver(m_upgrade.target);
    return r && r->plugged;
}

void Simulator::loseUpgradeTarget()
{
    // Ended at once (no later step of this transfer runs); the boot loader is
    // marked from the engine, outside the change that took the device away.
    const QString target = m_upgrade.target;
    const bool toMouse = m_upgrade.mouse;
    const quint64 generation = m_upgrade.generation;
    setLogLine(5, QString("Connection: %1 lost during the transfer").arg(target));
    finishUpgrade(false, m_upgrade.percent);
    scheduleAt(Clock::now(), [this, generation, target, toMouse] {
        // Skipped if a new transfer or a reset has started in the meantime.
        if (m_upgrade.generation == generation)
            enterBootLoader(target, toMouse);
    });
}

void Simulator::enterBootLoader(const QString& target, bool toMouse)
{
    mutate([&](World& w, QString*) {
        if (toMouse && w.mouse(target))
            w.mouse(target)->bootLoader = true;
        else if (!toMouse && w.receiver(target))
            w.receiver(target)->bootLoader = true;
        return true;
    }, nullptr);
}

char** Simulator::upgradeLogs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    // Latin-1 copies are interned on each call. Before any transfer, or after reset, the lines are
    // empty; stages a transfer did not reach read "-".
    for (const QString& l : m_upgradeLog)
        lines.push_back(l.toLatin1().toStdString());
    return m_pool.internArray(lines);
}

// ---------------------------------------------------------------- controls

bool Simulator::reset(const QByteArray& json, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    World w;
    QString localError;
    // A malformed scenario changes nothing at all.
    if (!World::fromJson(json, &w, error ? error : &localError))
        return false;
    // Everything tied to the old devices is dropped: the link (new generation), the device-change
    // registration, all timers including pending link answers, restart marks, pairing, the
    // firmware transfer and injected failures. Time scale and extra latency are kept.
    m_link = Link();
    m_link.generation = ++m_linkGeneration;
    m_changeCallback = nullptr;
    ++m_changeGeneration;
    m_burstPending = false;
    m_timers.clear();
    m_restartUntil.clear();
    m_pairing.clear();
    m_upgrade = Upgrade();
    m_upgrade.generation = ++m_upgradeGeneration;
    for (QString& l : m_upgradeLog)
        l.clear();
    m_failWrites = 0;
    m_loseMouseAtWrite = 0;
    m_store.lock();
    m_store.removeAllFlash();
    const bool saved = m_store.replaceWorld(w.toJson(), error ? error : &localError);
    m_store.unlock();
    if (saved)
        m_lastLoadError.clear();
    // The world is replaced even when writing the folder failed. No react runs, so a reset raises
    // no device-change call or report.
    setWorld(w);
    m_log.clear();
    return saved;
}

QByteArray Simulator::scenario()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Polls first, so the text matches what the folder holds now.
    pollWorldFile();
    return m_world.toJson();
}

void Simulator::reload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike pollWorldFile, reads the folder even when it is unchanged and does not record a load
    // error. Link and registration stay, and react announces the differences.
    World w;
    QString error;
    if (!m_store.loadWorld(&w, &error)) {
        qWarning("hidsim: %s", qPrintable(error));
        return;
    }
    const Snapshot before = snapshot();
    setWorld(w);
    react(before, snapshot());
}

QString Simulator::directory()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store.directory();
}

QStringList Simulator::deviceIds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pollWorldFile();
    QStringList ids;
    for (const World::Mouse& m : m_world.mice)
        ids << m.id;
    for (const World::Receiver& r : m_world.receivers)
        ids << r.id;
    return ids;
}

QString Simulator::scenarioError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pollWorldFile();
    return m_lastLoadError;
}

QString Simulator::describe()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pollWorldFile();
    // Negative field widths pad on the right, which left-aligns the columns.
    QString out = QString("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                      .arg("ID", -8).arg("DEVICE", -9).arg("MODEL", -9).arg("FIRMWARE", -9)
                      .arg("CONNECTION", -16).arg("STATE", -12).arg("BATTERY", -14)
                      .arg("RECEIVER SETTINGS", -23).arg("PATH");
    auto line = [&out](const QString& id, const QString& kind, const QString& model, int firmware,
                       const QString& connection, const QString& state, const QString& battery,
                       const QString& settings, const QString& path) {
        out += QString("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(id, -8).arg(kind, -9).arg(model, -9).arg(World::versionText(firmware), -9)
                   .arg(connection, -16).arg(state, -12).arg(battery, -14).arg(settings, -23).arg(path);
    };
    for (const World::Mouse& m : m_world.mice) {
        QString connection = m.cable ? "cable" : m.pairedTo.isEmpty() ? "-" : "via " + m.pairedTo;
        // A mouse shows off only when it is neither powered nor on its cable, so a mouse on its
        // cable reads on even when powered is false.
        QString state = m.bootLoader ? "boot-loader" : !m.powered && !m.cable ? "off" : "on";
        if (m.pairing)
            state += ",pairing";
        const QString battery = QString("%1%%2").arg(m.battery).arg(m.charging ? " charging" : "");
        // A cable mouse in its boot loader has no endpoint, so its path shows "-".
        const Endpoint* e = m.cable && !m.bootLoader ? endpoint(m_world.cablePath(m)) : nullptr;
        line(m.id, "mouse", m.modelName(), m.firmware, connection, state, battery, "-",
             e ? QString::fromLatin1(e->path.c_str()) : "-");
    }
    for (const World::Receiver& r : m_world.receivers) {
        const World::Mouse* m = m_world.pairedMouse(r);
        const QString connection = QString("%1K%2").arg(r.kind).arg(m ? ", mouse " + m->id : "");
        const Endpoint* e = endpoint(m_world.receiverPath(r));
        const QString state = r.bootLoader ? "boot-loader" : !r.plugged ? "unplugged"
                              : e && endpointOnline(*e) ? "online" : "offline";
        // Only a 4K receiver has a light of its own.
        QString settings = QString("long range %1").arg(r.longRange ? "on" : "off");
        if (r.kind == 4)
            settings = QString("light %1, ").arg(r.lightMode) + settings;
        line(r.id, "receiver", r.modelName(), r.firmware, connection, state, "-", settings,
             e ? QString::fromLatin1(e->path.c_str()) : "-");
    }
    return out;
}

QByteArray Simulator::pathOf(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pollWorldFile();
    // Empty when the device is unknown or not listed now (unplugged, off its cable, or in its boot
    // loader).
    if (const World::Mouse* m = m_world.mouse(id)) {
        if (const Endpoint* e = endpoint(m_world.cablePath(*m)))
            return QByteArray(e->path.c_str());
    } else if (const World::Receiver* r = m_world.receiver(id)) {
        if (const Endpoint* e = endpoint(m_world.receiverPath(*r)))
            return QByteArray(e->path.c_str());
    }
    return QByteArray();
}

bool Simulator::plug(const QString& id, bool in, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        // The id is looked up as a mouse first, then as a receiver.
        if (World::Mouse* m = w.mouse(id)) {
            if (!in && !m->cable) {
                *err = "mouse " + id + " is not on its cable";
                return false;
            }
            // Only a real change of cable touches charging. Plugging below 100 % starts charging,
            // unplugging stops it, and plugging an already plugged mouse leaves it alone.
            if (m->cable != in)
                m->charging = in && m->battery < 100;
            m->cable = in;
            return true;
        }
        if (World::Receiver* r = w.receiver(id)) {
            if (!in && !r->plugged) {
                *err = "receiver " + id + " is not plugged in";
                return false;
            }
            r->plugged = in;
            return true;
        }
        *err = "no device \"" + id + "\"";
        return false;
    }, error);
}

bool Simulator::setPowered(const QString& id, bool on, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        World::Mouse* m = w.mouse(id, err);
        if (!m)
            return false;
        m->powered = on;
        // Switching off also ends pairing mode; switching on does not restore it.
        if (!on)
            m->pairing = false;
        return true;
    }, error);
}

bool Simulator::setBattery(const QString& id, int level, bool charging, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        World::Mouse* m = w.mouse(id, err);
        if (!m)
            return false;
        if (level < 0 || level > 100) {
            *err = "the battery level is 0..100";
            return false;
        }
        m->battery = level;
        m->charging = charging;
        return true;
    }, error);
}

bool Simulator::pressButton(const QString& id, Button button, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        World::Mouse* m = w.mouse(id, err);
        if (!m)
            return false;
        // A mouse on its cable counts as on even when powered is false.
        if ((!m->powered && !m->cable) || m->bootLoader) {
            *err = "mouse " + id + " is switched off";
            return false;
        }
        // The mouse changes its own flash, then tells the computer (report 10).
        SimStore::MouseFlash f = loadFlash(id);
        QByteArray& p = f.profiles[f.currentProfile];
        switch (button) {
        case Button::Dpi: {
            // The stage count is clamped to 1..8. With 4 stages and stage 3 active, the next is 0;
            // a count of 0 in flash acts as 1 and keeps stage 0.
            const int count = qBound(1, int(uchar(p[FlashLayout::kStageCountAddress])), 8);
            p[FlashLayout::kActiveStageAddress] =
                char((uchar(p[FlashLayout::kActiveStageAddress]) + 1) % count);
            ++m->dpiPresses;
            break;
        }
        case Button::Rate: {
            const QByteArray rates = FlashLayout::rateCycle(m->receiverKind);
            // A rate not in the cycle gives index -1, so the press moves to the cycle's first
            // entry.
            const int at = rates.indexOf(p[FlashLayout::kReportRateAddress]);
            p[FlashLayout::kReportRateAddress] = rates[(at + 1) % rates.size()];
            ++m->ratePresses;
            break;
        }
        case Button::Light:
            FlashLayout::nextLightBarMode(reinterpret_cast<unsigned char*>(p.data()));
            ++m->lightPresses;
            break;
        }
        // The flash is saved inside the change, before the world is saved.
        saveFlash(id, f);
        return true;
    }, error);
}

bool Simulator::switchProfile(const QString& id, int profile, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        World::Mouse* m = w.mouse(id, err);
        if (!m)
            return false;
        if (profile < 0 || profile >= FlashLayout::kProfileCount) {
            *err = QString("the mouse has profiles 0..%1").arg(FlashLayout::kProfileCount - 1);
            return false;
        }
        if ((!m->powered && !m->cable) || m->bootLoader) {
            *err = "mouse " + id + " is switched off";
            return false;
        }
        SimStore::MouseFlash f = loadFlash(id);
        // Flash and counter change only for a different profile, so switching to the current one
        // succeeds with no report.
        if (f.currentProfile != profile) {
            f.currentProfile = profile;
            saveFlash(id, f);
            ++m->profileSwitches;
        }
        return true;
    }, error);
}

bool Simulator::pair(const QString& mouseId, const QString& receiverId, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return mutate([&](World& w, QString* err) {
        World::Mouse* m = w.mouse(mouseId, err);
        if (!m)
            return false;
        // Wired models are refused both for pairing mode and for a direct pairing.
        if (m->receiverKind == 0) {
            *err = "mouse " + mouseId + " is a wired model";
            return false;
        }
        if (receiverId.isEmpty()) {
            if (!m->powered) {
                *err = "mouse " + mouseId + " is switched off";
                return false;
            }
            // The mouse waits in pairing mode. react then runs checkPairing, which completes it
            // once a receiver searching for its cid is ready.
            m->pairing = true;
            return true;
        }
        return pairWorld(w, mouseId, receiverId, err);
    }, error);
}

QByteArray Simulator::configImage(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Due timers run first, so an image write whose transfer has already ended is in the flash
    // that is unpacked.
    runDueTimers();
    pollWorldFile();
    if (!m_world.mouse(id))
        return QByteArray();
    const SimStore::MouseFlash f = loadFlash(id);
    FlashDataMap image;
    FlashLayout::unpack(reinterpret_cast<const unsigned char*>(f.profiles[f.currentProfile].constData()), &image);
    return QByteArray(reinterpret_cast<const char*>(&image), sizeof(image));
}

QByteArray Simulator::flash(const QString& id, int profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    runDueTimers();
    pollWorldFile();
    // Any negative profile gives the current one; 4 or more gives an empty array.
    if (!m_world.mouse(id) || profile >= FlashLayout::kProfileCount)
        return QByteArray();
    const SimStore::MouseFlash f = loadFlash(id);
    return f.profiles[profile < 0 ? f.currentProfile : profile];
}

int Simulator::currentProfile(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike configImage and flash, this neither runs timers nor polls the folder.
    return m_world.mouse(id) ? loadFlash(id).currentProfile : -1;
}

bool Simulator::injectReport(const QByteArray& header, const QByteArray& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_link.open || !m_link.callback)
        return false;
    const quint64 generation = m_link.generation;
    const UsbDataCallback callback = m_link.callback;
    std::vector<unsigned char> h(header.begin(), header.end());
    std::vector<unsigned char> d(data.begin(), data.end());
    // Sent at once, outside link timing and without a sequence number. The header is padded to 8
    // bytes and the data to 64, while the real lengths are passed, so an empty header arrives with
    // length 0.
    const int headerLength = int(h.size());
    const unsigned int dataLength = (unsigned int)d.size();
    h.resize(std::max<size_t>(h.size(), 8), 0);
    d.resize(std::max<size_t>(d.size(), FlashLayout::kReportSize), 0);
    m_reports.post([this, generation, callback, h, d, headerLength, dataLength]() mutable {
        if (m_linkGeneration.load() == generation)
            callback(h.data(), headerLength, d.data(), dataLength);
    });
    return true;
}

void Simulator::failWrites(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative counts act as 0, which turns injected write failures off.
    m_failWrites = std::max(0, count);
}

void Simulator::loseMouseAtWrite(int nth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loseMouseAtWrite = std::max(0, nth);
}

void Simulator::failNextFirmware(int atPercent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored in the folder's scenario, so a transfer in another process on the same folder takes
    // it too. Values above 100 become 100, and any negative value clears it.
    const int at = atPercent < 0 ? -1 : qMin(atPercent, 100);
    mutate([at](World& w, QString*) { w.failUpdateAt = at; return true; }, nullptr);
}

void Simulator::holdFirmware(const QString& id, int atPercent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A percent below 1 or an empty id clears the hold. Values above 100 become 100.
    const int at = atPercent < 1 || id.isEmpty() ? -1 : qMin(atPercent, 100);
    const QString of = at < 0 ? QString() : id;
    pollWorldFile();
    if (m_world.holdUpdateAt == at && m_world.holdUpdateOf == of)
        return;  // the folder is left as it is
    // A changed hold goes through mutate, whose react resumes a transfer waiting at the old hold.
    mutate([&](World& w, QString*) {
        w.holdUpdateOf = of;
        w.holdUpdateAt = at;
        return true;
    }, nullptr);
}

bool Simulator::firmwareHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Due timers run first, so a step that has just reached its hold counts as held.
    runDueTimers();
    return m_upgrade.running && m_upgrade.held;
}

bool Simulator::setBootLoader(const QString& id, bool on, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The current transfer's target is refused, so its boot-loader state cannot be changed
    // mid-transfer.
    if (m_upgrade.running && m_upgrade.target == id) {
        *error = id + " is being updated";
        return false;
    }
    return mutate([&](World& w, QString* err) {
        if (World::Mouse* m = w.mouse(id)) {
            m->bootLoader = on;
            return true;
        }
        if (World::Receiver* r = w.receiver(id)) {
            r->bootLoader = on;
            return true;
        }
        *err = "no device \"" + id + "\"";
        return false;
    }, error);
}

void Simulator::setTimeScale(double factor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An invalid factor falls back to 1. Timers already scheduled keep their times; only later
    // durations use the new factor.
    m_scale = (factor >= 0 && std::isfinite(factor)) ? factor : 1.0;
}

double Simulator::timeScale()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scale;
}

void Simulator::setExtraLatency(int us)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative values act as 0.
    m_extraLatencyUs = std::max(0, us);
}
