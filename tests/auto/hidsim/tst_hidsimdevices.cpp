// The virtual devices as the program meets them: discovery across connection
// kinds, offline and unknown devices, the mouse's own reports, profiles, factory
// reset, pairing, receiver settings and firmware transfer.
#include "HidSimTestKit.h"

#include <QElapsedTimer>

#include <limits>

using kit::HidSimControl;
using kit::Report;
using kit::Reports;

namespace {

// Progress messages are kept as 3-byte strings. The mutex is needed because the library adds them
// on its own thread while the test reads them.
std::mutex g_progressMutex;
std::vector<std::string> g_progress;  // filled on the library's thread

void onProgress(unsigned char* message)
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    // Copies exactly 3 bytes: kind, stage (1 for progress, 2 for the end) and percent or result.
    g_progress.emplace_back(reinterpret_cast<const char*>(message), 3);
}

void clearProgress()
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    g_progress.clear();
}

QVector<QByteArray> progressMessages()
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    // A copy made under the lock, so callers can walk it without holding the lock.
    QVector<QByteArray> out;
    for (const std::string& m : g_progress)
        out.append(QByteArray(m.data(), int(m.size())));
    return out;
}

// Waits up to 10 s for the first message with stage 2 and stores it in end.
bool transferEnded(QByteArray* end)
{
    return kit::waitUntil([end] {
        for (const QByteArray& m : progressMessages())
            if (m[1] == 2) {
                *end = m;
                return true;
            }
        return false;
    }, 10000);
}

QStringList listed(const char* pid)
{
    // count goes in as the room for paths and comes back as the number found, here at most 5.
    int count = 5;
    char** paths = UsbFinderC_FindHidDevicesByDefaultDeviceId("3A7C", pid, &count);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(paths[i]);
    return out;
}

// The receiver's answer to a status request (other reports stay recorded).
int pairStatus()
{
    // Only reports that arrive after this point are looked at, so an older status answer cannot be
    // returned.
    const int before = Reports::all().size();
    UsbServer_ReadDonglePairStatus();
    int status = -1;
    // Keeps the last status byte among the new type-6 reports. Gives -1 if none arrives before
    // waitUntil gives up.
    kit::waitUntil([&] {
        for (const Report& r : Reports::all().mid(before))
            if (r.type() == 6)
                status = uchar(r.data[0]);
        return status >= 0;
    });
    return status;
}

// rx pairs with customer id 51, model 11 and kind 4. "other" differs only in its customer id,
// "eight" in its kind, and "wired" is on its cable.
const char kPairingScenario[] = R"({
  "mice": [ {"id": "mx", "cid": 51, "mid": 11, "receiverKind": 4},
            {"id": "other", "cid": 52, "mid": 11, "receiverKind": 4},
            {"id": "eight", "cid": 51, "mid": 17, "receiverKind": 8},
            {"id": "wired", "cid": 51, "mid": 11, "receiverKind": 4, "cable": true} ],
  "receivers": [ {"id": "rx", "kind": 4, "cid": 51, "mid": 11, "address": "ABCDEF"} ]
})";

}  // namespace

class tst_HidSimDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sampleDevicesAreFound_data();
    void sampleDevicesAreFound();
    void searchKeepsCapacityAndPaths();
    void unknownPathsAnswerNothing_data();
    void unknownPathsAnswerNothing();
    void switchedOnMouseSendsConnected();
    void mouseReportsItsOwnChanges_data();
    void mouseReportsItsOwnChanges();
    void lightButtonCyclesTheLightBar();
    void profilesAreSeparateImages();
    void transferFinishesOnTheProfileItBeganOn_data();
    void transferFinishesOnTheProfileItBeganOn();
    void factoryResetRestoresAndReconnects();
    void factoryButtonsFollowTheCatalogue_data();
    void factoryButtonsFollowTheCatalogue();
    void pairing_data();
    void pairing();
    void pairingByCable();
    void receiverSettings();
    void firmwareTransfer_data();
    void firmwareTransfer();
    void failedTransferLeavesBootLoaderForRepair();
    void transferFailsWhenItsDeviceGoes_data();
    void transferFailsWhenItsDeviceGoes();
    void transferTakesLinkTime();
    void injectedReportsArriveAsGiven_data();
    void injectedReportsArriveAsGiven();
};

void tst_HidSimDevices::initTestCase()
{
    kit::useTemporaryFolderUnlessSet();
}

void tst_HidSimDevices::init()
{
    QString error;
    // An empty scenario resets the folder to the sample. A time scale of 0.01 makes the simulated
    // delays short.
    QVERIFY2(HidSimControl::reset(QByteArray(), &error), qPrintable(error));  // the shipped sample
    HidSimControl::setTimeScale(0.01);
    Reports::clear();
    clearProgress();
}

void tst_HidSimDevices::cleanup()
{
    UsbServer_Exit();
}

void tst_HidSimDevices::sampleDevicesAreFound_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("mid");
    QTest::addColumn<int>("connectionType");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QByteArray>("address");
    // The last column is the address read back at bytes 7 to 9 of the online buffer. A mouse on
    // its cable has zeros there.
    QTest::newRow("mouse on its cable") << "m7" << "0A01" << 7 << 2 << true << QByteArray::fromHex("000000");
    QTest::newRow("1K receiver") << "r8" << "1A01" << 8 << 0 << true << QByteArray::fromHex("1C0801");
    QTest::newRow("2K receiver") << "r9" << "2A01" << 9 << 4 << true << QByteArray::fromHex("2C0902");
    QTest::newRow("4K receiver") << "r11" << "4A01" << 11 << 1 << true << QByteArray::fromHex("4C1104");
    QTest::newRow("8K receiver, mouse off") << "r17" << "8A01" << 17 << 5 << false
                                            << QByteArray::fromHex("8C1708");
}

void tst_HidSimDevices::sampleDevicesAreFound()
{
    QFETCH(QString, id);
    QFETCH(QString, pid);
    QFETCH(int, mid);
    QFETCH(int, connectionType);
    QFETCH(bool, online);
    QFETCH(QByteArray, address);

    const QByteArray path = HidSimControl::path(id);
    QVERIFY(!path.isEmpty());
    // The default search with an upper-case id must find exactly that path. The search below with
    // lower-case ids finds it too.
    QCOMPARE(listed(pid.toLatin1().constData()), QStringList(QString::fromLatin1(path)));
    int count = 5;
    char** paths = UsbFinderC_FindHidDevicesByDeviceId("3a7c", pid.toLower().toLatin1().constData(), 1, 5, &count);
    QCOMPARE(count, 1);
    QCOMPARE(QByteArray(paths[0]), path);

    const UsbDeviceInfo info = UsbFinderC_GetDeviceInfo(path.constData());
    QCOMPARE(int(info.cid), 51);
    QCOMPARE(int(info.mid), mid);
    QCOMPARE(int(info.connectionType), connectionType);
    QCOMPARE(UsbFinderC_GetDeviceOnLine(path.constData()), online);

    unsigned char attribute[12] = {};
    QVERIFY(UsbFinderC_GetUsbDeviceAttribute(path.constData(), attribute));
    // Bytes 8 and 9 hold the version, low byte first: 0x03, then 0x01.
    QCOMPARE(attribute[8] | attribute[9] << 8, 0x0103);  // "v1.3"

    unsigned char buffer[10];
    // Filled with 0xEE so the test can check that only byte 6 and bytes 7 to 9 are compared.
    std::memset(buffer, 0xEE, sizeof(buffer));
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), buffer);
    QCOMPARE(int(buffer[6]), online ? 1 : 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer) + 7, 3), address);
}

void tst_HidSimDevices::searchKeepsCapacityAndPaths()
{
    // Plugging m8's cable puts a second mouse under 0A01.
    QVERIFY(HidSimControl::plug("m8"));  // its cable: a second mouse under 0A01
    QCOMPARE(listed("0A01").size(), 2);
    // With room for one path, only one is returned even though two are there.
    int count = 1;
    char** first = UsbFinderC_FindHidDevicesByDefaultDeviceId("3A7C", "0A01", &count);
    QCOMPARE(count, 1);
    const char* path = first[0];
    const QByteArray text(path);

    QVERIFY(HidSimControl::unplug("m7"));
    QVERIFY(HidSimControl::unplug("m8"));
    QCOMPARE(listed("0A01").size(), 0);
    QVERIFY(HidSimControl::plug("m7"));
    // The returned string still holds the same text after the devices changed and after more
    // searches.
    QCOMPARE(QByteArray(path), text);  // still the same text after the devices changed
    QVERIFY(listed("0A01").contains(QString::fromLatin1(text)));
    // A room of 0 finds nothing, and so does an unknown vendor id.
    count = 0;
    UsbFinderC_FindHidDevicesByDefaultDeviceId("3A7C", "0A01", &count);
    QCOMPARE(count, 0);
    count = 5;
    UsbFinderC_FindHidDevicesByDefaultDeviceId("FFFF", "0A01", &count);
    QCOMPARE(count, 0);
}

void tst_HidSimDevices::unknownPathsAnswerNothing_data()
{
    QTest::addColumn<QByteArray>("path");
    // Covers the placeholder "a", a null pointer and a receiver the sample leaves unplugged.
    QTest::newRow("placeholder") << QByteArray("a");
    QTest::newRow("no path") << QByteArray();
    QTest::newRow("receiver not plugged in") << QByteArray("hidsim:vid_3a7c&pid_8a01:r23");
}

void tst_HidSimDevices::unknownPathsAnswerNothing()
{
    QFETCH(QByteArray, path);
    // A null QByteArray becomes nullptr, so the calls also get a real null path.
    const char* p = path.isNull() ? nullptr : path.constData();
    QVERIFY(!UsbFinderC_GetDeviceOnLine(p));
    const UsbDeviceInfo info = UsbFinderC_GetDeviceInfo(p);
    QCOMPARE(info.cid | info.mid | info.connectionType, 0);
    QCOMPARE(UsbFinderC_GetVersion(p), 0);
    unsigned char buffer[12];
    std::memset(buffer, 0xEE, sizeof(buffer));
    UsbFinderC_GetUsbDeviceAttribute(p, buffer);
    UsbFinderC_GetDeviceOnLineWithUsbAddress(p, buffer);
    unsigned char longRange = 0x73;
    UsbFinderC_GetLongRangeMode(p, &longRange);
    // The 0xEE and 0x73 fills are unchanged, so neither call wrote through its output pointer.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 12), QByteArray(12, char(0xEE)));
    QCOMPARE(int(longRange), 0x73);

    // A link started on such a path must fail the update and answer none of the reads.
    UsbServerC_Start(p, p, Reports::onData);
    FlashDataMap image{};
    QVERIFY(!ProtocolDataUpdate(&image));
    UsbServer_ReadAllFlashData();
    UsbServer_ReadConfig();
    UsbServer_ReadDonglePairStatus();
    // The 50 ms wait gives any stray answer time to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(Reports::all().size(), 0);
}

void tst_HidSimDevices::switchedOnMouseSendsConnected()
{
    const QByteArray path = kit::openLink("r17");
    UsbServer_ReadAllFlashData();
    QTest::qWait(50);
    QCOMPARE(Reports::all().size(), 0);  // switched off: no answer

    QVERIFY(HidSimControl::setPowered("m17", true));
    Report r;
    QVERIFY(Reports::waitFor(9, &r));
    // The report's last three bytes equal r17's address in the table of
    // sampleDevicesAreFound_data.
    QCOMPARE(r.data, QByteArray::fromHex("058C1708"));
    QVERIFY(UsbFinderC_GetDeviceOnLine(path.constData()));
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));

    QVERIFY(HidSimControl::setPowered("m17", false));
    QVERIFY(!UsbFinderC_GetDeviceOnLine(path.constData()));
    // Switching the mouse off sends no report. Only coming back is reported.
    QCOMPARE(Reports::count(9), 0);  // only coming back is reported
}

void tst_HidSimDevices::mouseReportsItsOwnChanges_data()
{
    // flags has bit i set where out[i] must be 1. For example, 0x02 expects only out[1] set.
    QTest::addColumn<int>("action");  // 0 DPI button, 1 rate button, 2 battery, 3 light button
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("replyType");
    QTest::addColumn<int>("replyAddress");
    QTest::addColumn<int>("replyIndex");
    QTest::addColumn<int>("value");
    QTest::newRow("DPI button: next of 4 stages") << 0 << 0x01 << 8 << 0x04 << 0 << 2;
    QTest::newRow("rate button: 1000 Hz wraps to 125 Hz") << 1 << 0x02 << 8 << 0x00 << 0 << 8;
    QTest::newRow("battery level") << 2 << 0x40 << 4 << 0 << 1 << 15;
    QTest::newRow("light button: next light mode") << 3 << 0x20 << 8 << 0xA0 << 0 << 2;
}

void tst_HidSimDevices::mouseReportsItsOwnChanges()
{
    QFETCH(int, action);
    QFETCH(int, flags);
    QFETCH(int, replyType);
    QFETCH(int, replyAddress);
    QFETCH(int, replyIndex);
    QFETCH(int, value);

    kit::openLink("r8");
    if (action == 0)
        QVERIFY(HidSimControl::pressDpiButton("m8"));
    else if (action == 1)
        QVERIFY(HidSimControl::pressRateButton("m8"));
    else if (action == 2)
        QVERIFY(HidSimControl::setBattery("m8", 15, false));
    else
        QVERIFY(HidSimControl::pressLightButton("m8"));
    Report status;
    QVERIFY(Reports::waitFor(10, &status));
    unsigned char out[7];
    // Splits the status report into 7 flags, which the loop checks one bit at a time.
    GetDeviceStatusChanged(reinterpret_cast<const unsigned char*>(status.data.constData()), out);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(int(out[i]), (flags >> i) & 1);

    // What the report handler then asks for carries the new value.
    Reports::clear();
    if (action == 0)
        UsbServer_ReadCurrentDPI();
    else if (action == 1)
        UsbServer_ReadReportRate();
    else if (action == 2)
        UsbServer_ReadBatteryLevel();
    else
        UsbServer_ReadLedBar();
    Report reply;
    // The reply to the follow-up read must carry the value the action set.
    QVERIFY(Reports::waitFor(replyType, &reply, replyAddress));
    QCOMPARE(int(uchar(reply.data[replyIndex])), value);

    // A switched-off mouse has no buttons to press.
    QString error;
    // m17 is switched off in the sample, so the press fails with an error that names it off.
    QVERIFY(!HidSimControl::pressDpiButton("m17", &error));
    QVERIFY(error.contains("off"));
}

void tst_HidSimDevices::lightButtonCyclesTheLightBar()
{
    // From the factory's mode 1: the modes, then off keeping the mode byte, then on again.
    const int expected[][2] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 0}, {1, 1}, {2, 1}};
    const QByteArray before = HidSimControl::configImage("m7");
    QCOMPARE(int(before.at(67)), 1);
    for (const auto& e : expected) {
        QVERIFY(HidSimControl::pressLightButton("m7"));
        const QByteArray now = HidSimControl::configImage("m7");
        QCOMPARE(QList<int>({now.at(67), now.at(73)}), QList<int>({e[0], e[1]}));
        // Colour, speed and brightness stay; the flash still reads as well formed.
        QCOMPARE(now.mid(68, 5), before.mid(68, 5));
        // The light bar's check byte is renewed: the flash still parses.
        const QByteArray flash = HidSimControl::flash("m7");
        FlashDataMap image;
        // The raw flash must still parse and give exactly the configuration image.
        QVERIFY(ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash.constData()), &image));
        QCOMPARE(kit::bytesOf(image), now);
    }
}

void tst_HidSimDevices::profilesAreSeparateImages()
{
    kit::openLink("m7");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    // The debounce time is changed on profile 0 only.
    image.debounceTime = 5;
    QVERIFY(ProtocolDataUpdate(&image));

    Reports::clear();
    UsbServer_SetCurrentConfig(2);
    Report r;
    // A switch over the link is told as a type-14 report with the profile, then a type-10 report
    // asking for a full refresh.
    QVERIFY(Reports::waitFor(14, &r));
    QCOMPARE(r.data, QByteArray(1, 2));
    QVERIFY(Reports::waitFor(10, &r));
    QCOMPARE(r.data, QByteArray(1, 0x04));  // full refresh wanted
    QVERIFY(kit::readImage(&image));
    QCOMPARE(int(image.debounceTime), 1);  // profile 2 still holds the factory settings

    // There is no profile 9, so the mouse must stay on profile 2.
    UsbServer_SetCurrentConfig(9);  // no such profile
    // The first read is answered after the rejected switch. Whichever answer arrives after the
    // clear must say profile 2.
    UsbServer_ReadConfig();
    Reports::clear();
    UsbServer_ReadConfig();
    QVERIFY(Reports::waitFor(14, &r));
    QCOMPARE(r.data, QByteArray(1, 2));

    UsbServer_SetCurrentConfig(0);
    QVERIFY(kit::readImage(&image));
    QCOMPARE(int(image.debounceTime), 5);
    QCOMPARE(HidSimControl::currentProfile("m7"), 0);
}

void tst_HidSimDevices::transferFinishesOnTheProfileItBeganOn_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("whole-image write") << true;
    QTest::newRow("whole read") << false;
}

// The mouse switches profile (at its own button) while a whole image is on
// its way: the switch is told at once, and the transfer finishes on the
// profile it began on; the next one works on the new profile.
void tst_HidSimDevices::transferFinishesOnTheProfileItBeganOn()
{
    QFETCH(bool, write);
    kit::openLink("m7");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    image.debounceTime = 5;
    QVERIFY(ProtocolDataUpdate(&image));
    // Answered only after the write has landed, so debounce 5 is in profile 0 before the timed
    // part starts.
    QVERIFY(kit::readImage(&image));  // answered once the write has landed
    QCOMPARE(int(image.debounceTime), 5);
    // Kept to prove later that the transfer never touched profile 2.
    const QByteArray profile2 = HidSimControl::flash("m7", 2);

    // Long enough that the switch below comes during the transfer; were this
    // thread held that long, the transfer would have ended on profile 0 first.
    HidSimControl::setExtraLatencyUs(300000);
    Reports::clear();
    image.debounceTime = 6;
    if (write)
        QVERIFY(ProtocolDataUpdate(&image));
    else
        UsbServer_ReadAllFlashData();
    // The switch is made at the mouse while the slowed transfer is still on its way.
    QVERIFY(HidSimControl::switchProfile("m7", 2));
    HidSimControl::setExtraLatencyUs(0);
    UsbServer_ReadConfig();  // answered after the transfer
    Report r;
    QVERIFY(Reports::waitFor(14, &r, -1, 1));
    // Two profile reports in all: the switch itself and the answer to the read made after it.
    QVERIFY(kit::waitUntil([] { return Reports::count(14) == 2; }));
    const QVector<Report> reports = Reports::all();
    // Told as it happened: before the transfer's answer (a read) and the answer
    // to the request made after the switch.
    QCOMPARE(reports.first().type(), 14);
    QCOMPARE(reports.first().data, QByteArray(1, 2));
    QCOMPARE(reports.last().type(), 14);

    QCOMPARE(HidSimControl::currentProfile("m7"), 2);
    QCOMPARE(HidSimControl::flash("m7", 2), profile2);
    FlashDataMap profile0;
    const QByteArray flash0 = HidSimControl::flash("m7", 0);
    ProtocolDataParser(reinterpret_cast<const unsigned char*>(flash0.constData()), &profile0);
    // A write finishes on profile 0 and leaves 6 there. A read changes nothing and leaves 5.
    QCOMPARE(int(profile0.debounceTime), write ? 6 : 5);
    if (!write) {
        // The read's answer must parse with debounce 5, so it was taken from profile 0 even though
        // the switch came during it.
        QVERIFY(Reports::waitFor(8, &r, 0, 6912));
        FlashDataMap answered;
        ProtocolDataParser(reinterpret_cast<const unsigned char*>(r.data.constData()), &answered);
        QCOMPARE(int(answered.debounceTime), 5);
    }
    QVERIFY(kit::readImage(&image));  // begins after the switch
    FlashDataMap second;
    ProtocolDataParser(reinterpret_cast<const unsigned char*>(profile2.constData()), &second);
    QCOMPARE(kit::bytesOf(image), kit::bytesOf(second));
}

void tst_HidSimDevices::factoryResetRestoresAndReconnects()
{
    // Taken before anything is written, as the image a reset mouse must show.
    const QByteArray factory = HidSimControl::configImage("m9");  // untouched mouse
    const QByteArray path = kit::openLink("r8");
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    image.sensorMode = 2;
    image.buttons[0] = ButtonMapping{6, 0, 1};
    image.macros[0].nameLength = 3;
    QVERIFY(ProtocolDataUpdate(&image));
    // The same changes are written to profile 3 too, so the reset must undo more than the current
    // profile.
    UsbServer_SetCurrentConfig(3);
    QVERIFY(ProtocolDataUpdate(&image));

    Reports::clear();
    UsbServer_SetBatteryOptimizeEnable(false);
    UsbServer_SetClearSetting();
    // Report 9 comes only from a linked mouse that was away and is back: it
    // restarted. (Its time away is too short to be sure to see on a busy machine.)
    QVERIFY(Reports::waitFor(9));
    QVERIFY(UsbFinderC_GetDeviceOnLine(path.constData()));
    QVERIFY(kit::readImage(&image));
    QCOMPARE(kit::bytesOf(image), factory);
    QCOMPARE(HidSimControl::currentProfile("m8"), 0);
    // Every profile of m8 must match the untouched m9 byte for byte.
    for (int p = 0; p < 4; ++p)
        QCOMPARE(HidSimControl::flash("m8", p), HidSimControl::flash("m9", p));
}

void tst_HidSimDevices::factoryButtonsFollowTheCatalogue_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("plug");              // receiver to plug in first
    // Three numbers (type, code, param) per button, six buttons in a row. The first five are
    // always the clicks list.
    QTest::addColumn<QList<int>>("mappings");       // type, code, param of buttons 0 .. 5
    QTest::addColumn<int>("usage");                 // consumer usage in button 5's key record, 0: none

    const QList<int> clicks = {1, 1, 0, 1, 2, 0, 1, 4, 0, 1, 8, 0, 1, 16, 0};
    // The wired model lists five buttons: the sixth keeps the common DPI loop.
    QTest::newRow("wired, five listed") << "m7" << "" << (clicks + QList<int>{2, 1, 0}) << 0;
    QTest::newRow("4K, next track on the sixth") << "r11" << "" << (clicks + QList<int>{5, 0, 0}) << 0x00B5;
    // r23 is plugged in first because the sample leaves it unplugged.
    QTest::newRow("8K, volume up on the sixth") << "r23" << "r23" << (clicks + QList<int>{5, 0, 0}) << 0x00E9;
}

void tst_HidSimDevices::factoryButtonsFollowTheCatalogue()
{
    QFETCH(QString, listed);
    QFETCH(QString, plug);
    QFETCH(QList<int>, mappings);
    QFETCH(int, usage);
    if (!plug.isEmpty())
        QVERIFY(HidSimControl::plug(plug));
    const QByteArray path = kit::openLink(listed);
    FlashDataMap image;
    QVERIFY(kit::readImage(&image));
    for (int i = 0; i < 6; ++i) {
        // Clears the six buttons and key records, so only the reset can bring back the values
        // checked below.
        image.buttons[i] = ButtonMapping{0, 0, 0};
        std::memset(&image.keyEvents[i], 0, sizeof(KeyEventRecord));
    }
    QVERIFY(ProtocolDataUpdate(&image));

    Reports::clear();
    UsbServer_SetClearSetting();
    QVERIFY(Reports::waitFor(9));  // back after its restart
    QVERIFY(kit::readImage(&image));

    for (int i = 0; i < 6; ++i) {
        const QList<int> shown = {image.buttons[i].type, image.buttons[i].code, image.buttons[i].param};
        QCOMPARE(shown, mappings.mid(3 * i, 3));
    }
    const KeyEventRecord& record = image.keyEvents[5];
    if (usage == 0) {
        QCOMPARE(int(record.eventCount), 0);
        return;
    }
    // The key record holds two events, direction 0 then 1, of kind 2 with the row's usage and a
    // delay of 10. A third event of kind 0 ends the list.
    QCOMPARE(int(record.eventCount), 2);
    for (int e = 0; e < 2; ++e) {
        QCOMPARE(int(record.events[e].direction), e);
        QCOMPARE(int(record.events[e].kind), 2);
        QCOMPARE(int(record.events[e].code()), usage);
        QCOMPARE(int(record.events[e].delay()), 10);
    }
    QCOMPARE(int(record.events[2].kind), 0);
}

void tst_HidSimDevices::pairing_data()
{
    // status is the value the pairing ends on: 3 when the mouse pairs, 2 otherwise.
    QTest::addColumn<QString>("mouse");  // put into pairing mode; empty: none
    QTest::addColumn<int>("status");
    QTest::newRow("mouse of the customer id") << "mx" << 3;
    QTest::newRow("no mouse in pairing mode") << "" << 2;
    QTest::newRow("mouse of another customer") << "other" << 2;
}

void tst_HidSimDevices::pairing()
{
    QFETCH(QString, mouse);
    QFETCH(int, status);
    QVERIFY(HidSimControl::reset(kPairingScenario));
    HidSimControl::setTimeScale(0.01);  // 15 ms to pair, 300 ms to give up
    const QByteArray path = kit::openLink("rx");
    // The receiver starts at status 0 with no mouse, and entering pairing mode moves it to 1.
    QCOMPARE(pairStatus(), 0);
    QVERIFY(!UsbFinderC_GetDeviceOnLine(path.constData()));

    // Only mice with customer id 51 may pair, so "other", with 52, is refused.
    UsbServer_EnterDonglePairOnlyCid(51);
    QCOMPARE(pairStatus(), 1);
    if (!mouse.isEmpty())
        QVERIFY(HidSimControl::pair(mouse));
    QVERIFY(kit::waitUntil([status] { return pairStatus() == status; }, 3000));
    QCOMPARE(UsbFinderC_GetDeviceOnLine(path.constData()), status == 3);
    if (status == 3) {
        QVERIFY(Reports::waitFor(9));
        // The pairing is written into the scenario file.
        QVERIFY(HidSimControl::scenario().contains("\"pairedTo\": \"rx\""));
    }
}

void tst_HidSimDevices::pairingByCable()
{
    QVERIFY(HidSimControl::reset(kPairingScenario));
    const QByteArray wired = HidSimControl::path("wired");
    const unsigned char address[3] = {0xAB, 0xCD, 0xEF};
    const unsigned char unknown[3] = {1, 2, 3};
    // An address that no receiver has is refused. rx's address ABCDEF is taken.
    QVERIFY(!UsbFinderC_SetDongleIDToMouse(wired.constData(), unknown));
    QVERIFY(UsbFinderC_SetDongleIDToMouse(wired.constData(), address));
    unsigned char buffer[10] = {};
    UsbFinderC_GetDeviceOnLineWithUsbAddress(wired.constData(), buffer);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer) + 7, 3), QByteArray::fromHex("ABCDEF"));
    // With the cable pulled, the mouse now answers through the receiver it was given.
    QVERIFY(HidSimControl::unplug("wired"));  // now it answers through the receiver
    QVERIFY(UsbFinderC_GetDeviceOnLine(HidSimControl::path("rx").constData()));
}

void tst_HidSimDevices::receiverSettings()
{
    const QByteArray r11 = kit::openLink("r11");
    DongleRGB rgb{};
    rgb.mode = 2;
    QVERIFY(UsbFinderC_Set4KDongleRGB(r11.constData(), &rgb));
    Report r;
    // Setting the 4K receiver's light sends a 10-byte type-21 report with the mode first.
    QVERIFY(Reports::waitFor(21, &r));
    QCOMPARE(r.data.size(), 10);
    QCOMPARE(int(r.data[0]), 2);
    DongleRGB got{};
    QVERIFY(UsbFinderC_Get4KDongleRGBValue(r11.constData(), &got));
    QCOMPARE(int(got.mode), 2);

    const QByteArray r8 = HidSimControl::path("r8");  // a 1K receiver has no light
    std::memset(&got, 0xEE, sizeof(got));
    // On the 1K receiver both calls fail, and got keeps its 0xEE fill.
    QVERIFY(!UsbFinderC_Set4KDongleRGB(r8.constData(), &rgb));
    QVERIFY(!UsbFinderC_Get4KDongleRGBValue(r8.constData(), &got));
    QCOMPARE(int(got.mode), 0xEE);

    QVERIFY(UsbFinderC_SetLongRangeMode(r11.constData(), true));
    unsigned char mode = 0x73;
    QVERIFY(UsbFinderC_GetLongRangeMode(r11.constData(), &mode));
    QCOMPARE(int(mode), 1);
    QVERIFY(UsbFinderC_SetLongRangeMode(r11.constData(), false));
    // Turning long range off sends a 10-byte type-23 report.
    QVERIFY(Reports::waitFor(23, &r));
    QCOMPARE(r.data.size(), 10);
    QVERIFY(UsbFinderC_GetLongRangeMode(r11.constData(), &mode));
    QCOMPARE(int(mode), 0);
    mode = 0x73;
    QVERIFY(!UsbFinderC_GetLongRangeMode(HidSimControl::path("m7").constData(), &mode));
    QCOMPARE(int(mode), 0x73);  // a mouse on its cable has no receiver to ask

    int version = 0;
    QVERIFY(UsbFinderC_GetSlaveVersion(r11.constData(), &version));
    // r11 reports 0x0103 as its second version. A mouse on its cable fails the call.
    QCOMPARE(version, 0x0103);
    QVERIFY(!UsbFinderC_GetSlaveVersion(HidSimControl::path("m7").constData(), &version));
}

void tst_HidSimDevices::firmwareTransfer_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("device");
    // failAt is the percent where a failure is injected. The last image row has a payload built to
    // fail its check.
    QTest::addColumn<int>("failAt");  // -1: no injected failure
    QTest::addColumn<bool>("success");
    QTest::newRow("mouse on its cable") << kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 4) << "m7" << -1 << true;
    QTest::newRow("4K receiver") << kit::firmwareImage(211, 51, 11, "ORX-R4K", 1, 0x1f, 2048) << "r11" << -1
                                 << true;
    QTest::newRow("failure at 40 %") << kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 4) << "m7" << 40 << false;
    QTest::newRow("payload that fails its check") << kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 4, 4096, true)
                                                  << "m7" << -1 << false;
}

void tst_HidSimDevices::firmwareTransfer()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, device);
    QFETCH(int, failAt);
    QFETCH(bool, success);
    const QByteArray path = HidSimControl::path(device);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(image.constData());
    if (failAt >= 0)
        HidSimControl::failNextFirmwareTransfer(failAt);
    // Held before its end, the transfer still runs at the second start below.
    HidSimControl::holdFirmwareTransfer(device, 30);

    QVERIFY(UsbUpgrade_Start(data, onProgress, 10000));
    // Its progress stops at 30 %, with no end.
    const QByteArray held = QByteArray::fromHex("07011e");
    QVERIFY(kit::waitUntil([&held] { return progressMessages().contains(held); }));
    QVERIFY(HidSimControl::firmwareTransferHeld());
    QCOMPARE(progressMessages().last(), held);
    QVERIFY(!UsbUpgrade_Start(data, onProgress, 10000));  // one transfer at a time
    // -1 takes the hold off, so the transfer runs to its end.
    HidSimControl::holdFirmwareTransfer(device, -1);
    QByteArray end;
    QVERIFY(transferEnded(&end));
    QCOMPARE(int(end[0]), 7);
    QCOMPARE(int(end[2]) == 1, success);

    // Percents must never go down. The last one is 100 on success, failAt - 1 for an injected
    // failure (39 for 40), and 100 for the bad payload.
    int last = -1;
    for (const QByteArray& m : progressMessages())
        if (m[1] == 1) {
            QVERIFY(int(m[2]) >= last);
            last = m[2];
        }
    QCOMPARE(last, success ? 100 : (failAt >= 0 ? failAt - 1 : 100));

    // Eight log lines, none of them empty. The eighth one starts with the result.
    char** logs = UsbUpgradeC_GetLogs();
    for (int i = 0; i < 8; ++i)
        QVERIFY(logs[i] && *logs[i]);
    QCOMPARE(QByteArray(logs[7]).startsWith("Result: success"), success);

    int count = 5;
    // After a failure the device waits in its boot loader: one boot device is found and its normal
    // path is gone.
    UsbUpgradeC_FindBootDevices(data, &count);
    QCOMPARE(count, success ? 0 : 1);
    QCOMPARE(HidSimControl::path(device).isEmpty(), !success);  // a device in its boot loader is not listed
    if (success) {
        QCOMPARE(HidSimControl::path(device), path);
        unsigned char attribute[12] = {};
        QVERIFY(UsbFinderC_GetUsbDeviceAttribute(path.constData(), attribute));
        // On success, bytes 8 and 9 of the new version equal image bytes 0x10 and 0x11, low byte
        // first.
        QCOMPARE(attribute[9] << 8 | attribute[8], uchar(image[0x11]) << 8 | uchar(image[0x10]));
    }
}

void tst_HidSimDevices::failedTransferLeavesBootLoaderForRepair()
{
    const QByteArray image = kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 5);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(image.constData());
    // Failing at 0 % ends the transfer at once with result 0.
    HidSimControl::failNextFirmwareTransfer(0);
    QVERIFY(UsbUpgrade_Start(data, onProgress, 10000));
    QByteArray end;
    QVERIFY(transferEnded(&end));
    QCOMPARE(int(end[2]), 0);
    QVERIFY(HidSimControl::path("m7").isEmpty());

    // The repair finds the mouse in its boot loader and completes the update.
    int count = 5;
    // The repair finds the mouse in its boot loader and updates it to 0x0105, the 1, 5 the image
    // was built with.
    QCOMPARE(UsbUpgradeC_FindBootDevices(data, &count), 1);
    clearProgress();
    QVERIFY(UsbUpgrade_Start(data, onProgress, 10000));
    QVERIFY(transferEnded(&end));
    QCOMPARE(int(end[2]), 1);
    QCOMPARE(UsbFinderC_GetVersion(HidSimControl::path("m7").constData()), 0x0105);

    // No connected device fits: not started, and the end comes as a failure.
    clearProgress();
    const QByteArray foreign = kit::firmwareImage(210, 51, 99, "ORX-M99", 1, 4);
    // No device has model 99, so the start returns false, yet an end message with result 0 still
    // arrives.
    QVERIFY(!UsbUpgrade_Start(reinterpret_cast<const unsigned char*>(foreign.constData()), onProgress, 10000));
    QVERIFY(transferEnded(&end));
    QCOMPARE(int(end[2]), 0);
}

void tst_HidSimDevices::transferFailsWhenItsDeviceGoes_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("action");  // "unplug" or "power off"; undone after the end

    QTest::newRow("mouse cable pulled") << kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 4) << "m7" << "unplug";
    QTest::newRow("mouse switched off") << kit::firmwareImage(210, 51, 7, "ORX-M7", 1, 4) << "m7" << "power off";
    QTest::newRow("receiver pulled out") << kit::firmwareImage(211, 51, 11, "ORX-R4K", 1, 4) << "r11" << "unplug";
}

// A device that leaves in the middle of its transfer ends it as a failure and
// waits in its boot loader, as after a failed write, once it is back.
void tst_HidSimDevices::transferFailsWhenItsDeviceGoes()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, device);
    QFETCH(QString, action);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(image.constData());
    // Held at 5 %: the device leaves in the middle of the transfer.
    HidSimControl::holdFirmwareTransfer(device, 5);

    QVERIFY(UsbUpgrade_Start(data, onProgress, 10000));
    QVERIFY(kit::waitUntil(&HidSimControl::firmwareTransferHeld));
    QString error;
    QVERIFY2(action == "unplug" ? HidSimControl::unplug(device, &error) : HidSimControl::setPowered(device, false, &error),
             qPrintable(error));
    QByteArray end;
    QVERIFY(transferEnded(&end));
    QVERIFY(int(end[2]) != 1);
    for (const QByteArray& m : progressMessages())
        QVERIFY(m[1] != 1 || int(m[2]) < 100);
    QVERIFY(QByteArray(UsbUpgradeC_GetLogs()[7]).startsWith("Result: failed"));
    HidSimControl::holdFirmwareTransfer(device, -1);

    // Still away, it is not found in its boot loader, so nothing offers its repair.
    int count = 5;
    // While the device is away no boot device is found. Once it is back, exactly one is found,
    // still off the normal list and shown as boot-loader.
    QCOMPARE(UsbUpgradeC_FindBootDevices(data, &count), 0);
    QVERIFY(action == "unplug" ? HidSimControl::plug(device) : HidSimControl::setPowered(device, true));
    QCOMPARE(UsbUpgradeC_FindBootDevices(data, &count), 1);
    QVERIFY(HidSimControl::path(device).isEmpty());
    QVERIFY(HidSimControl::describe().contains(QRegularExpression("(^|\\n)" + device + " .*boot-loader")));
}

void tst_HidSimDevices::transferTakesLinkTime()
{
    // A busy machine only makes a read longer: the shortest of a few reads is
    // the link's own time. At real speed half the cable's time is still tens of
    // milliseconds, more than a stall in each of the 2K link's reads.
    HidSimControl::setTimeScale(1);
    // Opens the link to the device and returns the shortest of three full reads in µs, or -1 if a
    // read fails.
    auto shortestReadUs = [](const char* listed) {
        kit::openLink(listed);
        qint64 shortest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            FlashDataMap image;
            if (!kit::readImage(&image))
                return qint64(-1);
            shortest = qMin(shortest, clock.nsecsElapsed() / 1000);
        }
        return shortest;
    };
    const qint64 cableUs = shortestReadUs("m7");
    const qint64 twoKUs = shortestReadUs("r9");
    // At time scale 1 the cable read must take at least 108 * 1000 * 0.95 = 102600 µs, the 2K read
    // at least 51300 µs, and the cable must be the slower one.
    QVERIFY2(cableUs >= 108 * 1000 * 0.95, qPrintable(QString::number(cableUs)));
    QVERIFY2(twoKUs >= 108 * 500 * 0.95, qPrintable(QString::number(twoKUs)));
    QVERIFY2(cableUs > twoKUs, qPrintable(QString("%1 us on the cable, %2 us at 2K").arg(cableUs).arg(twoKUs)));

    QElapsedTimer clock;
    FlashDataMap image;

    // The extra latency of the delay model comes on top, even at time scale 0.
    HidSimControl::setTimeScale(0);
    HidSimControl::setExtraLatencyUs(30000);
    clock.restart();
    QVERIFY(kit::readImage(&image));
    HidSimControl::setExtraLatencyUs(0);
    // Time scale 0 removes the normal delays, but the 30000 µs extra latency remains. It is
    // checked as 29 ms because elapsed() rounds down to whole milliseconds.
    QVERIFY(clock.elapsed() >= 29);
}

void tst_HidSimDevices::injectedReportsArriveAsGiven_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("one header byte, no data") << QByteArray(1, char(0xA5)) << QByteArray();
    QTest::newRow("status change") << QByteArray::fromHex("a50a000000") << QByteArray(1, 0x7f);
    // Sizes from a single header byte with no data up to a 7000-byte payload.
    QTest::newRow("long header, long data") << QByteArray(40, 'h') << QByteArray(7000, 'd');
}

void tst_HidSimDevices::injectedReportsArriveAsGiven()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, data);
    kit::openLink("m7");
    QVERIFY(HidSimControl::injectReport(header, data));
    QVERIFY(kit::waitUntil([] { return !Reports::all().isEmpty(); }));
    const Report r = Reports::all().first();
    QCOMPARE(r.header, header);
    QCOMPARE(r.data, data);
    UsbServer_Exit();
    // After UsbServer_Exit there is no link, so injecting fails.
    QVERIFY(!HidSimControl::injectReport(header, data));  // no link, nobody to deliver to
}

QTEST_GUILESS_MAIN(tst_HidSimDevices)
#include "tst_hidsimdevices.moc"
