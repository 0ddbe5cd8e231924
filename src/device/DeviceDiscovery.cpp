/*
 * Reads the search settings from ConfigSettings group "Option", asks the USB library for HID paths
 * per product id, and classifies each path against the catalogue groups "Drive" + N.
 * ScanDeviceList stores the settings in globals, clears both device lists and calls FindDevices,
 * which fills them through IdentifyDevice. RefreshEntry updates one entry from the
 * online-with-address query and copies it into g_DeviceListB by path. Tests can replace the
 * identification query through s_deviceInfoQuery.
 */
#include "device/DeviceDiscovery.h"

#include "app/Globals.h"
#include "core/ConfigSettings.h"
#include "device/FirmwareImageSearch.h"

#include <HIDUsb.h>

#include <atomic>
#include <cstring>

namespace {
constexpr int kMaxPathsPerSearch = 5;
constexpr int kMaxIdentifyCalls = 10;
// Model ids are one byte, so no catalogue tells more models apart; a larger
// (garbage) count would only make every catalogue lookup loop over it.
constexpr int kMaxCatalogueModels = 256;

// Null means UsbFinderC_GetDeviceInfo is used.
std::atomic<DeviceDiscovery::DeviceInfoQuery> s_deviceInfoQuery{nullptr};

QString option(const char* key)
{
    return ConfigSettings::instance()->value(QStringLiteral("Option"), QLatin1String(key));
}

QStringList optionList(const char* key)
{
    return ConfigSettings::instance()->valueList(QStringLiteral("Option"), QLatin1String(key));
}
}

QVector<QString> DeviceDiscovery::SearchConfig::searchPids() const
{
    QVector<QString> pids;
    for (const QStringList* list :
         {&usbPids, &wirelessPids, &wireless2Pids, &wireless4Pids, &wireless8Pids}) {
        for (const QString& pid : *list)
            pids.append(pid);
    }
    return pids;
}

DeviceDiscovery::SearchConfig DeviceDiscovery::ReadSearchConfig()
{
    SearchConfig c;
    c.vid = option("VID");
    c.interfaceId = option("InterfaceId").toInt();
    c.deviceId = option("DeviceId").toInt();
    c.usbPids = optionList("USB_PID");
    c.wirelessPids = optionList("Wireless_PID");
    c.wireless2Pids = optionList("Wireless2_PID");
    c.wireless4Pids = optionList("Wireless4_PID");
    c.wireless8Pids = optionList("Wireless8_PID");
    return c;
}

void DeviceDiscovery::ScanDeviceList()
{
    const SearchConfig c = ReadSearchConfig();
    g_DeviceList.clear();
    g_DeviceListB.clear();
    g_UsbPidList = c.usbPids;
    g_WirelessPidList = c.wirelessPids;
    g_Wireless2PidList = c.wireless2Pids;
    g_Wireless4PidList = c.wireless4Pids;
    g_Wireless8PidList = c.wireless8Pids;
    g_SearchVid = c.vid;
    g_SearchPidList = c.searchPids();
    FindDevices(c.vid, g_SearchPidList, c.interfaceId, c.deviceId);
}

void DeviceDiscovery::FindDevices(QString vid, QVector<QString> pids, int /*interfaceId*/,
                                  int /*deviceId*/)
{
    const QByteArray vidText = vid.toLatin1();
    for (const QString& pid : pids) {
        if (pid.isEmpty())
            continue;
        // count goes in as 5 and is read back after the call; clamping it to 0..5 keeps the loop
        // inside that bound whatever the library writes.
        int count = kMaxPathsPerSearch;
        char** paths =
            UsbFinderC_FindHidDevicesByDefaultDeviceId(vidText.constData(), pid.toLatin1().constData(), &count);
        if (!paths)
            continue;
        count = qBound(0, count, kMaxPathsPerSearch);
        for (int i = 0; i < count; ++i) {
            if (!paths[i])
                continue;
            DeviceAllInfo rec;
            rec.path = QString::fromLatin1(paths[i]);
            rec.vid = vid;
            rec.pid = pid;
            rec.receiverVersion = UsbVersionText(QByteArray(paths[i]));
            if (IdentifyDevice(rec)) {
                g_DeviceList.append(rec);
                g_DeviceListB.append(rec);
            }
        }
    }
}

bool DeviceDiscovery::IdentifyDevice(DeviceAllInfo& rec)
{
    const QByteArray path = rec.path.toLatin1();
    UsbDeviceInfo last{};
    const bool identified = QueryIdentifiers(path, &last);
    const int total = DeviceTotal();
    // Unidentified devices are still listed, with modelIndex one past the last catalogue model,
    // e.g. 3 for a catalogue of 3.
    if (!identified) {
        rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
        rec.modelIndex = total;
        return true;
    }
    const int index = CatalogueIndex(last.cid, last.mid);
    if (index >= 0) {
        rec.cid = last.cid;
        rec.mid = last.mid;
        rec.connectionType = last.connectionType;
        rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
        rec.modelIndex = index;
        // online is set here only for a catalogue match; RefreshEntry later overwrites it from the
        // address query.
        if (UsbFinderC_GetDeviceOnLine(path.constData()))
            rec.online = 1;
        return true;
    }
    // Identified but outside the catalogue: listed as an unknown model only when a catalogue
    // exists; with DeviceTotal 0 the device is dropped.
    if (total >= 1) {
        rec.direct = DeviceAllInfo::isDirectConnection(last.connectionType);
        rec.modelIndex = total;
        return true;
    }
    return false;
}

bool DeviceDiscovery::RefreshDevice(int i)
{
    return RefreshEntry(i, false);
}

bool DeviceDiscovery::RequeryDevice(int i)
{
    return RefreshEntry(i, true);
}

bool DeviceDiscovery::RefreshEntry(int i, bool identify)
{
    if (i < 0 || i >= g_DeviceList.size())
        return false;
    DeviceAllInfo rec = g_DeviceList.at(i);
    rec.online = 0;
    const QByteArray path = rec.path.toLatin1();
    // Bytes 6 to 9 are read below, so the buffer is zeroed first: a query that writes nothing
    // reads as offline with address 0,0,0.
    std::memset(g_OnlineAddressBuffer, 0, 10);
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), g_OnlineAddressBuffer);
    if (identify)
        IdentifyDevice(rec);
    // This replaces any online flag IdentifyDevice set.
    rec.online = g_OnlineAddressBuffer[6] == 1 ? 1 : 0;
    rec.address = {g_OnlineAddressBuffer[7], g_OnlineAddressBuffer[8], g_OnlineAddressBuffer[9]};
    g_DeviceList[i] = rec;
    // The list page drops receivers from g_DeviceList, not from the scan's
    // whole list: the same device is found by its path, not its position.
    for (DeviceAllInfo& whole : g_DeviceListB) {
        if (whole.path == rec.path)
            whole = rec;
    }
    // Example: address bytes 00 00 01 give true; 00 00 00 give false.
    return rec.address.at(0) != 0 || rec.address.at(1) != 0 || rec.address.at(2) != 0;
}

bool DeviceDiscovery::QueryIdentifiers(const QByteArray& path, UsbDeviceInfo* last)
{
    DeviceInfoQuery query = s_deviceInfoQuery.load();
    // The tenth answer ends the loop as a failure even if it carries ids; before that, an answer
    // with cid or mid non-zero is success, so cid 0 with mid 4 counts.
    for (int calls = 1;; ++calls) {
        *last = query ? query(path.constData()) : UsbFinderC_GetDeviceInfo(path.constData());
        if (calls >= kMaxIdentifyCalls)
            return false;
        if (last->cid != 0 || last->mid != 0)
            return true;
    }
}

int DeviceDiscovery::CatalogueIndex(quint8 cid, quint8 mid)
{
    ConfigSettings* config = ConfigSettings::instance();
    bool ok = false;
    // A missing or non-numeric "CID" fails the conversion, so every device falls outside the
    // catalogue.
    const int lineCid = config->value(QStringLiteral("Option"), QStringLiteral("CID")).toInt(&ok);
    if (!ok || lineCid != cid)
        return -1;
    const int total = DeviceTotal();
    // Example: with Drive1 MID 3 and Drive2 MID 5, mid 5 returns 1; groups are checked in order,
    // so the first match wins.
    for (int n = 1; n <= total; ++n) {
        // A group without a readable "MID" matches nothing (not model id 0).
        const int groupMid =
            config->value(QStringLiteral("Drive%1").arg(n), QStringLiteral("MID")).toInt(&ok);
        if (ok && groupMid == mid)
            return n - 1;
    }
    return -1;
}

int DeviceDiscovery::DeviceTotal()
{
    // Example: "300" gives 256; "-2" or an absent key gives 0.
    return qBound(0, option("DeviceTotal").toInt(), kMaxCatalogueModels);
}

bool DeviceDiscovery::ModelHasReceiver(int modelIndex)
{
    if (modelIndex < 0 || modelIndex >= DeviceTotal())
        return false;
    const QString group = QStringLiteral("Drive%1").arg(modelIndex + 1);
    // Each receiver kind's key in the model's group; any non-empty value counts.
    for (int kind : {1, 2, 4, 8}) {
        if (!ConfigSettings::instance()->value(group, FirmwareImageSearch::receiverModelKey(kind)).isEmpty())
            return true;
    }
    return false;
}

bool DeviceDiscovery::WiredOnly(const DeviceAllInfo& device)
{
    // modelIndex equal to DeviceTotal marks a model outside the catalogue, which is never
    // wired-only.
    return !device.path.isEmpty() && device.direct && device.modelIndex >= 0 && device.modelIndex < DeviceTotal()
           && !ModelHasReceiver(device.modelIndex);
}

bool DeviceDiscovery::CatalogueUsable()
{
    bool ok = false;
    // Unlike DeviceTotal(), the text is trimmed and must parse: " 3 " gives 3, while "abc" or
    // "300" makes the catalogue unusable rather than 0 or 256.
    const int total = option("DeviceTotal").trimmed().toInt(&ok);
    if (!ok || total < 1 || total > kMaxCatalogueModels)
        return false;
    ConfigSettings* config = ConfigSettings::instance();
    for (int n = 1; n <= total; ++n) {
        // Example: DeviceTotal 2 with no MID in Drive2 returns false.
        if (config->value(QStringLiteral("Drive") + QString::number(n), QStringLiteral("MID")).trimmed().isEmpty())
            return false;
    }
    return true;
}

QString DeviceDiscovery::UsbVersionText(const QByteArray& path)
{
    unsigned char attribute[12] = {};
    UsbFinderC_GetUsbDeviceAttribute(path.constData(), attribute);
    // Bytes 8 and 9 form a little-endian 16-bit value: 0x10 and 0x02 give 0x0210.
    return DeviceAllInfo::versionText(quint16(attribute[8] | (attribute[9] << 8)));
}

void DeviceDiscovery::ReadOnlineAndAddress(const QByteArray& path, quint8* buffer, DeviceAllInfo& rec)
{
    // Same layout as RefreshEntry: flag at byte 6, address at bytes 7 to 9; the caller's buffer
    // must hold 10 bytes.
    std::memset(buffer, 0, 10);
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), buffer);
    rec.online = buffer[6] == 1 ? 1 : 0;
    rec.address = {buffer[7], buffer[8], buffer[9]};
}

void DeviceDiscovery::SetDeviceInfoQueryForTests(DeviceInfoQuery query)
{
    // Atomic, since QueryIdentifiers is shared with the device thread's search.
    s_deviceInfoQuery.store(query);
}
