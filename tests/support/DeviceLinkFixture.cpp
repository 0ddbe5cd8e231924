/*
 * Prepares in-process device-link tests: it points the program's paths at a temporary application
 * folder, writes a catalogue, resets the simulated device library to a scenario and the link's
 * globals to their start values, and records the pages the link addresses. setUp() or
 * setUpShipped() must run before listEntry(), openDevice() or linkWithoutReports(), since those
 * rely on the overridden paths, the scenario and the recorder. Helpers that call into the link do
 * so on a helper thread while the GUI thread keeps serving events through QTest::qWaitFor, as the
 * library's own threads would. tearDown() undoes this in a fixed order: device thread, link,
 * pending callbacks, write queue, recorder, then paths.
 */
#include "DeviceLinkFixture.h"

#include "ImageBytes.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "core/SettingsStore.h"
#include "core/WriteQueue.h"
#include "device/AnnotatedMutexLocker.h"
#include "device/DeviceDiscovery.h"
#include "device/ReportHandler.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"
#include "platform/Registry.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <thread>

using hidsim::HidSimControl;

namespace {
// The report callback linkWithoutReports() hands to the link; it ignores every report, so nothing
// reaches the pages.
void dropReports(unsigned char*, int, unsigned char*, unsigned int) {}

// A missing or unreadable fixture file gives an empty array rather than an error.
QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(DESKLINK_TEST_DATA_DIR) + "/devicelink/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

// Members are built in declaration order, so m_home exists before its path is used for the
// application folder's template.
DeviceLinkFixture::DeviceLinkFixture()
    : m_appDir(m_home.path() + "/app-XXXXXX")
{
}

// A test executable that ends without its own cleanup still stops the thread and restores the
// paths here.
DeviceLinkFixture::~DeviceLinkFixture()
{
    tearDown();
}

QByteArray DeviceLinkFixture::fixtureScenario()
{
    return readFixture("scenario.json");
}

QString DeviceLinkFixture::fixtureCatalogue()
{
    return QString::fromUtf8(readFixture("Config.ini"));
}

void DeviceLinkFixture::provideTopWindowFiles() const
{
    const QString shipped = QStringLiteral(DESKLINK_APP_DIR);
    // Pictures are linked, not copied; language files are removed before each copy because
    // QFile::copy does not overwrite an existing file.
    QFile::link(shipped + "/Picture", appDir() + "/Picture");
    QDir().mkpath(appDir() + "/Language");
    QDirIterator it(shipped + "/Language", QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile::remove(appDir() + "/Language/" + it.fileName());
        QFile::copy(file, appDir() + "/Language/" + it.fileName());
    }
}

QString DeviceLinkFixture::appDir() const
{
    return m_appDir.path();
}

void DeviceLinkFixture::writeCatalogue(const QString& text)
{
    QDir().mkpath(appDir() + "/usersetting");
    QFile file(appDir() + "/usersetting/Config.ini");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    file.close();
    // The store is reset after the file is closed, so its next read sees the new text; if the open
    // failed, the old file stays and is reread.
    ConfigSettings::resetForTests();
}

bool DeviceLinkFixture::setUp(const QByteArray& scenario, const QString& catalogue)
{
    // The override comes first so that the catalogue, the Device_Info cache and the registry file
    // below all resolve inside the temporary folder.
    AppPaths::setApplicationDirOverride(appDir());
    writeCatalogue(catalogue.isEmpty() ? fixtureCatalogue() : catalogue);
    SettingsStore::resetForTests();
    QDir(AppPaths::dataSubdir("Device_Info")).removeRecursively();
    QDir().mkpath(AppPaths::dataSubdir("Device_Info"));
    QFile::remove(Registry::filePath());

    QString error;
    // A scenario that fails to load returns before the globals are reset or a new recorder is
    // made, so the previous recorder, if any, stays.
    if (!HidSimControl::reset(scenario.isEmpty() ? fixtureScenario() : scenario, &error)) {
        qWarning("hidsim scenario: %s", qPrintable(error));
        return false;
    }
    resetDeviceLinkState();
    m_pages.reset(new DeviceLinkPageRecorder);
    return true;
}

QString DeviceLinkFixture::shippedCatalogue()
{
    QFile catalogue(QStringLiteral(DESKLINK_APP_DIR "/usersetting/Config.ini"));
    return catalogue.open(QIODevice::ReadOnly) ? QString::fromUtf8(catalogue.readAll()) : QString();
}

bool DeviceLinkFixture::setUpShipped(const QByteArray& scenario)
{
    const QString shipped = QStringLiteral(DESKLINK_APP_DIR);
    const QString catalogue = shippedCatalogue();
    // An empty shipped catalogue fails the set-up instead of falling back to the fixture's, which
    // setUp() would do for an empty text.
    if (catalogue.isEmpty() || !setUp(scenario, catalogue))
        return false;
    // Removed first because QFile::copy and QFile::link fail when the target exists.
    QFile::remove(appDir() + "/driver_sensor.h");
    QFile::remove(appDir() + "/Picture");
    if (!QFile::copy(shipped + "/driver_sensor.h", appDir() + "/driver_sensor.h")
        || !QFile::link(shipped + "/Picture", appDir() + "/Picture"))
        return false;
    // Only the language tables are read from the shipped folder; the override is put back at once
    // so every other path stays in the temporary one.
    AppPaths::setApplicationDirOverride(shipped);
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(appDir());
    return true;
}

void DeviceLinkFixture::tearDown()
{
    // A transfer a failed test left held would keep every wait for its end waiting.
    HidSimControl::holdFirmwareTransfer(QString(), -1);
    // The poll timer is stopped and the thread asked to stop before the object is deleted, which
    // happens only after its pass ends or the wait runs out.
    if (g_Worker) {
        g_WorkerPollTimer->stop();
        Worker::StopRun();
        // A pass may be waiting for the pages: keep serving them until it ends.
        (void)QTest::qWaitFor([] { return !g_Worker->passActive(); }, 30000);
        delete g_Worker;
        g_Worker = nullptr;
    }
    // The link is closed only once no device thread is left to use it.
    StopUsbChanged();
    UsbServer_Exit();
    // A report callback that was already running may still wait for a page, or
    // read the catalogue the next set-up replaces: keep serving the pages until
    // the library has none left.
    (void)QTest::qWaitFor([] { return HidSimControl::callbacksIdle(); }, 5000);
    // Records still queued belong to this test's home folder.
    WriteQueue::instance().drain();
    // The recorder lives until the callbacks are idle and the queue drained, since both may still
    // reach the pages.
    m_pages.reset();
    DeviceDiscovery::SetDeviceInfoQueryForTests(nullptr);
    // Cleared last, after the drain has written its records into this test's folder.
    AppPaths::setApplicationDirOverride(QString());
}

Worker* DeviceLinkFixture::createWorker()
{
    // An existing worker is reused, so one object serves a test until tearDown() deletes it.
    if (!g_Worker)
        g_Worker = new Worker;
    return g_Worker;
}

DeviceAllInfo DeviceLinkFixture::listEntry(const QString& simId)
{
    DeviceDiscovery::ScanDeviceList();
    for (int i = 0; i < g_DeviceList.size(); ++i)
        DeviceDiscovery::RefreshDevice(i);
    const QString path = QString::fromLatin1(HidSimControl::path(simId));
    for (const DeviceAllInfo& e : qAsConst(g_DeviceList)) {
        // An unknown simId gives an empty path, which never matches, so the caller gets a record
        // with an empty path.
        if (!path.isEmpty() && e.path == path)
            return e;
    }
    return DeviceAllInfo();
}

bool DeviceLinkFixture::openDevice(const QString& simId, bool waitForRead)
{
    const DeviceAllInfo entry = listEntry(simId);
    if (entry.path.isEmpty())
        return false;
    createWorker();
    // Counting before the select lets the wait see a new Form page: with one recorded already, it
    // waits for a second.
    const int forms = m_pages->count("Form");
    PostMsg::GetInstance()->PostSelectMouseInfo(entry);
    g_WorkerRunRequest = true;
    g_LinkEnabled = 1;
    g_Worker->start();
    if (!waitForRead)
        return true;
    return QTest::qWaitFor([&] { return m_pages->count("Form") > forms && WorkingImage::isCurrent(); }, 30000);
}

bool DeviceLinkFixture::readAnswersIn() const
{
    const QStringList names = m_pages->names();
    const int form = names.lastIndexOf("Form");
    // Uses the last of each name: [Form, UpDataConfigUI, Form] gives 2 against 1, false; a further
    // UpDataConfigUI makes it true; no Form gives -1, false.
    return form >= 0 && names.lastIndexOf("UpDataConfigUI") > form;
}

bool DeviceLinkFixture::linkWithoutReports(const QString& listedId, const QString& mouseId)
{
    // The listed device may be a receiver while the flash comes from its mouse, so the two ids can
    // differ.
    const QString simId = mouseId.isEmpty() ? listedId : mouseId;
    const DeviceAllInfo entry = listEntry(listedId);
    if (entry.path.isEmpty()) {
        qWarning("%s is not listed", qPrintable(listedId));
        return false;
    }
    {
        AnnotatedMutexLocker lock(g_CurrentDeviceMutex);
        g_CurrentDevice = entry;
    }
    // The same device path is passed as both of UsbServerC_Start's path arguments.
    const char* path = setDevicePath(entry.path);
    if (!UsbServerC_Start(path, path, dropReports)) {
        qWarning("no link to %s", path);
        return false;
    }
    const QByteArray flash = HidSimControl::flash(simId);
    FlashDataMap image{};
    // The flash must be exactly 6912 bytes and parse before it replaces the working image and is
    // marked current.
    if (flash.size() != 6912
        || !ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash.constData()), &image)) {
        qWarning("the flash of %s does not parse (%d bytes)", qPrintable(simId), int(flash.size()));
        return false;
    }
    replaceFlashData(image);
    WorkingImage::setCurrent(true);
    return true;
}

bool DeviceLinkFixture::sendPatchedImage(const QString& mouseId, const QList<int>& patch)
{
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        // The patch applies to a copy of the working image's bytes, which then replaces the image;
        // the send happens while the lock is still held, and a failed send returns false at once.
        const QByteArray image = patched(imageBytes(g_FlashData), patch);
        std::memcpy(&g_FlashData, image.constData(), sizeof g_FlashData);
        if (!ProtocolDataUpdate(&g_FlashData))
            return false;
    }
    // Succeeds only when the simulated mouse's configuration matches the working image byte for
    // byte within 30 seconds.
    return QTest::qWaitFor(
        [&] { return HidSimControl::configImage(mouseId) == imageBytes(currentFlashData()); }, 30000);
}

bool DeviceLinkFixture::postButtonImage(const QString& mouseId)
{
    const QByteArray bytes = HidSimControl::configImage(mouseId);
    FlashDataMap image;
    // A configuration whose size differs from FlashDataMap is refused before anything is posted.
    if (bytes.size() != int(sizeof image))
        return false;
    std::memcpy(&image, bytes.constData(), sizeof image);
    std::atomic<bool> finished{false};
    std::thread sender([&] {
        PostMsg::GetInstance()->PostUpDataLightUIButton(image);
        finished = true;
    });
    const bool done = QTest::qWaitFor([&finished] { return finished.load(); }, 30000);
    sender.join();
    return done;
}

bool DeviceLinkFixture::deliverReport(const QByteArray& header, const QByteArray& data)
{
    QByteArray h = header;
    QByteArray d = data;
    // Short buffers are padded with zeros to 8 and 64 bytes; longer ones are kept whole. A 5-byte
    // header gives an 8-byte buffer while headerLength stays 5.
    h.append(QByteArray(qMax(0, 8 - h.size()), '\0'));
    d.append(QByteArray(qMax(0, 64 - d.size()), '\0'));
    const int headerLength = header.size();
    const unsigned int dataLength = unsigned(data.size());
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        OnHidReport(reinterpret_cast<unsigned char*>(h.data()), headerLength,
                    reinterpret_cast<unsigned char*>(d.data()), dataLength);
        finished = true;
    });
    const bool done = QTest::qWaitFor([&finished] { return finished.load(); }, 30000);
    // Joined before returning, so the helper thread never outlives h and d, which it uses by
    // reference.
    thread.join();
    // Signals queued to the GUI thread (automatic connections) arrive now.
    QCoreApplication::processEvents();
    return done;
}

QByteArray DeviceLinkFixture::header(int type, int address)
{
    QByteArray h(5, '\0');
    // The sequence byte stays zero; the address goes high byte first, so 0x1234 gives 0x12 then
    // 0x34.
    h[0] = char(0xA5);
    h[1] = char(type);
    h[3] = char((address >> 8) & 0xFF);
    h[4] = char(address & 0xFF);
    return h;
}

QStringList DeviceLinkFixture::calls(const QString& function)
{
    QStringList names;
    for (const hidsim::CallRecord& r : HidSimControl::callLog()) {
        // An empty function name keeps every call.
        if (function.isEmpty() || r.function == function)
            names.append(r.function);
    }
    return names;
}

QStringList DeviceLinkFixture::linkCalls()
{
    // Matches by prefix, so both UsbServerC_Start and UsbServer_Exit count; built once for all
    // calls.
    static const QRegularExpression link(QStringLiteral("^(UsbServer|StartUsbChanged|StopUsbChanged)"));
    QStringList calls;
    for (const hidsim::CallRecord& r : HidSimControl::callLog()) {
        if (r.function.contains(link))
            calls << r.function + QLatin1Char('(') + r.arguments + QLatin1Char(')');
    }
    return calls;
}

int DeviceLinkFixture::callCount(const QString& function)
{
    return calls(function).size();
}

QStringList DeviceLinkFixture::callArguments(const QString& function)
{
    QStringList list;
    for (const hidsim::CallRecord& r : HidSimControl::callLog()) {
        if (r.function == function)
            list.append(r.arguments);
    }
    return list;
}

void DeviceLinkFixture::clearCalls()
{
    HidSimControl::clearCallLog();
}

void DeviceLinkFixture::resetDeviceLinkState()
{
    {
        // The current device and the working image are cleared under the same mutexes the link's
        // threads take to read them.
        AnnotatedMutexLocker lock(g_CurrentDeviceMutex);
        g_CurrentDevice = DeviceAllInfo();
    }
    g_SelectedDevice = DeviceAllInfo();
    g_DeviceList.clear();
    g_DeviceListB.clear();
    g_WorkerDeviceList.clear();
    setDevicePath("");
    {
        AnnotatedMutexLocker lock(g_FlashDataMutex);
        std::memset(&g_FlashData, 0, sizeof g_FlashData);
        WorkingImage::setCurrentLocked(false);
        g_FlashDataFile.clear();
        g_SelectedFlashDataFile.clear();
    }
    g_UiReady = false;
    g_LinkEnabled = 0;
    // Polling is the only flag that starts enabled.
    g_DevicePollingEnabled = true;
    g_DeviceOnline = false;
    g_FullReadDone = false;
    g_WorkerRunRequest = false;
    g_ApplyingSettings = false;
    g_OfflineNoticeOpen = false;
    g_RefreshPending = false;
    g_SensorPageFilling = false;
    g_ButtonPageFilling = false;
    g_LightPageFilling = false;
    g_SensorPageApplied = false;
    g_ButtonPageApplied = false;
    g_UpdateRunning = false;
    g_DongleUpdateRequested = false;
    g_MouseUpdateRequested = false;
    g_LastPassOnline = false;
    g_StatusRefreshRequested = false;
    g_ConnectCleanupPending = false;
    std::memset(g_DongleRGB, 0, sizeof *g_DongleRGB);
    std::memset(g_BatteryBuffer, 0, 4);
    std::memset(g_StatusChangedFlags, 0, 7);
    std::memset(g_OnlineAddressBuffer, 0, 10);
    std::memset(g_WorkerAddressBuffer, 0, 10);
    // Pending read requests and the discovery test hook from the last test are cleared too, so
    // none carries over.
    ForgetRequestedReads();
    DeviceDiscovery::SetDeviceInfoQueryForTests(nullptr);
}
