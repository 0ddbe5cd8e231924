// Consistency of the delivered data: the model catalogue (usersetting/Config.ini),
// the sensor table (driver_sensor.h) and the firmware images (bin/*.bin), all as
// laid out beside the program by the build.

#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "device/FirmwareImageSearch.h"
#include "device/SensorDpiCodec.h"
#include "device/SensorDpiTables.h"
#include "ui/sensor/DpiSnapper.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

namespace {

// Every key allowed in the Option group; keysAndEncoding matches keys case-sensitively, so any key
// in Config.ini's Option group that is missing from this list fails the test.
const QStringList kOptionKeys = {"VID", "InterfaceId", "DeviceId", "USB_PID", "Wireless_PID",
                                 "Wireless2_PID", "Wireless4_PID", "Wireless8_PID", "DeviceTotal",
                                 "CID", "Transition", "ShowBatteryValue", "LabelColor", "ButtonColor",
                                 "ComboxTextColor", "ComboxSelectColor", "ComboxBackGroundColor",
                                 "SliderColor", "LinEditColor", "LinEditColorSecond"};
// Option keys whose value must hold exactly three items that the store's colour() accepts; each of
// them also appears in kOptionKeys.
const QStringList kColourKeys = {"LabelColor", "ButtonColor", "ComboxTextColor", "ComboxSelectColor",
                                 "ComboxBackGroundColor", "SliderColor", "LinEditColor",
                                 "LinEditColorSecond"};

// Every key allowed in a DriveN group. KeyParam stops at 6, so a group carrying KeyParam7 fails
// keysAndEncoding even though KeyNumber may go up to 16.
const QStringList kModelKeys = {"MID", "Sensor", "DPIMaxGrade", "XIn1", "DPIRange", "DPIGrade",
                                "DPIColor", "KeyNumber", "KeyParam1", "KeyParam2", "KeyParam3",
                                "KeyParam4", "KeyParam5", "KeyParam6", "Adveanced", "MM", "DM",
                                "D2M", "D4M", "D8M"};
// A model group holds at most the one receiver key named in its model_data row, and
// coversEveryRoad requires each of the four to appear in some group.
const QStringList kReceiverKeys = {"DM", "D2M", "D4M", "D8M"};

// Receiver model name by its key; the mouse's is "ORX-M" + MID.
const QHash<QString, QString> kReceiverNames = {
    {"DM", "ORX-R1K"}, {"D2M", "ORX-R2K"}, {"D4M", "ORX-R4K"}, {"D8M", "ORX-R8K"}};

// Accepted third items of a three-item KeyParam record whose first item is "0x05"; the item is
// parsed as hex and compared as a number.
const QSet<int> kMediaIds = {0x83, 0xCD, 0xB5, 0xB6, 0xB7, 0xE2, 0xE9, 0xEA, 0x8A,
                             0x92, 0x94, 0x23, 0x21, 0x25, 0x24, 0x26, 0x27, 0x2A};

// Models whose device page has no lighting button, and those that show motion sync.
const QSet<int> kNoLightingMids = {12, 16, 18, 22, 23};
// Both sets are read only by coversEveryRoad, which needs at least one catalogue MID inside each
// set and at least one outside it.
const QSet<int> kMotionSyncMids = {8, 9, 16, 17, 18, 22, 23};

// Expected both as Option/CID and as the customer id in every firmware image header.
constexpr int kCustomerId = 51;

// ---- Config.ini: values through the program's store, key listing raw --------

class Catalogue
{
public:
    // m_raw parses the file directly, so groups and keys are listed exactly as written, while
    // values go through the program's ConfigSettings singleton and come out as the program sees
    // them.
    explicit Catalogue(const QString& path)
        : m_raw(path, QSettings::IniFormat)
    {
        // UTF-8 is set so non-ASCII text in the file is not read with the default INI codec of
        // QSettings.
        m_raw.setIniCodec(QTextCodec::codecForName("UTF-8"));
        // The store is reset before the instance is taken so it starts fresh in this process; the
        // Catalogue only borrows the pointer and never deletes it.
        ConfigSettings::resetForTests();
        m_store = ConfigSettings::instance();
    }

    QSettings& raw() { return m_raw; }
    ConfigSettings& store() { return *m_store; }

    QString value(const QString& group, const QString& key) const { return m_store->value(group, key); }
    // Values and lists come from the store, never from m_raw.
    QStringList valueList(const QString& group, const QString& key) const
    {
        return m_store->valueList(group, key);
    }
    // Presence is checked on the raw file, so a key counts only if it is literally written under
    // the group; contains("Drive2", "DM") looks up "Drive2/DM".
    bool contains(const QString& group, const QString& key) const
    {
        return m_raw.contains(group + "/" + key);
    }

private:
    QSettings m_raw;
    ConfigSettings* m_store = nullptr;
};

// ---- driver_sensor.h, read by the program's own loader ---------------------------

const QStringList kListNames = {"SUPPORT_SENSOR_MODE_SEL", "SUPPORT_LOD_CAL", "SUPPORT_RIPPLE",
                                "SUPPORT_FIXLINE", "SUPPORT_MOTION_SYNC", "SUPPORT_MOUSEPAD_CAL"};

// Index i of names belongs to index i of values; sensorTable checks that both vectors have the
// same length.
struct SensorTable
{
    QVector<QString> names;
    QVector<int> values;
    QHash<QString, QString> lists;  // only the lists the file has

    // Gives the codec only the name and value tables and the sensor; codecContext adds the DPI
    // range on top of this.
    SensorDpiCodec::Context context(const QString& sensor) const
    {
        SensorDpiCodec::Context ctx;
        ctx.names = names;
        ctx.values = values;
        ctx.sensor = sensor;
        return ctx;
    }
    bool hasTable(const QString& sensor) const { return SensorDpiCodec::hasTable(context(sensor)); }
    // Returns the value under the exact name, or -1 when absent; sensorTable limits values to
    // 0..255, so -1 never collides with a real entry.
    int find(const QString& name) const
    {
        const int index = names.indexOf(name);
        return index < 0 ? -1 : values.at(index);
    }
};

// Loads through the program's SensorDpiTables::readDriverSensor and copies its six feature lists
// into a hash keyed by kListNames.
SensorTable readSensorTable(const QString& path)
{
    const SensorDefineTable loaded = SensorDpiTables::readDriverSensor(path);
    SensorTable table;
    table.names = loaded.names;
    table.values = loaded.values;
    // The order here must match kListNames, since entry i is stored under kListNames.at(i).
    const QString texts[] = {loaded.sensorModeSel, loaded.lodCal, loaded.ripple,
                             loaded.fixLine, loaded.motionSync, loaded.mousepadCal};
    for (int i = 0; i < kListNames.size(); ++i) {
        // A list the loader returns empty is left out of the hash, so sensorTable's presence check
        // fails for it.
        if (!texts[i].isEmpty())
            table.lists.insert(kListNames.at(i), texts[i].trimmed());
    }
    return table;
}

// ---- DPI ranges and the stage code conversion, as the stage editor uses them -----

struct DpiRange
{
    DpiRangeTable table;
    // Segments are rebuilt from the parsed mins, maxs and step texts; a step text that does not
    // parse becomes 0 and then fails the step > 0 check.
    QVector<DpiSegment> segments;
    int mode = 0;
    // Set only when the raw items also follow the strict layout checked in parseDpiRange.
    bool wellFormed = false;
};

// Parses the items the program's way, then checks the raw text is exact: at least four items, one
// more than a multiple of three, decimal items except the last, which must be hex.
// "100,1600,50,11" has four items, (4-1)%3 == 0, the first three parse as decimal and "11" parses
// as hex, so it is well formed; "100,1600,50" is not.
DpiRange parseDpiRange(const QStringList& items)
{
    DpiRange range;
    range.table = SensorDpiTables::parseDpiRange(items);
    range.mode = range.table.mode;
    for (int k = 0; k < range.table.mins.size(); ++k)
        range.segments.append({range.table.mins.at(k), range.table.maxs.at(k),
                               range.table.stepTexts.at(k).toInt()});
    // The program reads what it can; the delivered data must be exact.
    bool ok = items.size() >= 4 && (items.size() - 1) % 3 == 0 && range.table.hasSegments();
    // Each toInt overwrites ok, so the loop stops at the first item that is not a decimal integer;
    // the last item is left out because it is read as hex below.
    for (int i = 0; ok && i + 1 < items.size(); ++i)
        items.at(i).toInt(&ok);
    if (ok)
        items.last().toInt(&ok, 16);
    range.wellFormed = ok;
    return range;
}

// Returns the value the stage editor's snapper settles on for v within these segments.
int snap(const DpiRange& range, int v)
{
    return DpiSnapper(range.segments).snap(v).value;
}

// Joins the sensor's code table with the range's mode and segment bounds, the inputs encode and
// decode receive here.
SensorDpiCodec::Context codecContext(const SensorTable& table, const QString& sensor, const DpiRange& range)
{
    SensorDpiCodec::Context ctx = table.context(sensor);
    ctx.rangeMode = range.mode;
    ctx.rangeMins = range.table.mins;
    ctx.rangeMaxs = range.table.maxs;
    return ctx;
}

// ---- firmware images ----------------------------------------------------------

constexpr int kHeaderSize = FirmwareImageHeader::kSize;

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, initial value all ones and a final
// inversion, the widely used form; the ASCII text "123456789" gives 0xCBF43926.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= uchar(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for set bits, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Accepts only visible ASCII, 0x21 to 0x7E, so a space, a control character or any non-ASCII
// character fails; empty text fails too.
bool isPrintable(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return !text.isEmpty();
}

// The set is built once, on first call: the named keys, four arrow characters, A to Z, 0 to 9,
// Num0 to Num9 and F1 to F12. Matching is exact and case-sensitive, so "ctrl" or "F13" is
// rejected.
bool isKeyName(const QString& name)
{
    static const QSet<QString> names = [] {
        QSet<QString> set = {"Ctrl", "Shift", "Alt", "Win", "Enter", "Esc", "BackSpace", "Tab",
                             "Space", "-", "=", "[", "]", "\\", ";", "'", "`", ",", ".", "/",
                             "CapsLock", "Screen", "Scroll", "Pause", "Insert", "Home", "PgUp",
                             "Del", "End", "PgDn", "NumLock", "Num/", "Num*", "Num-", "Num+",
                             "Num.", "APPs", QString(QChar(0x2192)), QString(QChar(0x2190)),
                             QString(QChar(0x2193)), QString(QChar(0x2191))};
        for (char c = 'A'; c <= 'Z'; ++c)
            set.insert(QString(QChar(c)));
        for (int i = 0; i <= 9; ++i) {
            set.insert(QString::number(i));
            set.insert("Num" + QString::number(i));
        }
        for (int i = 1; i <= 12; ++i)
            set.insert("F" + QString::number(i));
        return set;
    }();
    return names.contains(name);
}

} // namespace

// All slots share one catalogue and one sensor table loaded in initTestCase; each data-driven slot
// runs once per row of its _data function.
class tst_Catalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void optionGroup();
    void keysAndEncoding();
    void model_data();
    void model();
    void dpiRangesAndStages_data();
    void dpiRangesAndStages();
    void sensorTable();
    void coversEveryRoad();
    void firmwareImages();

private:
    void addModelColumns();

    QString m_appDir;
    // Created in initTestCase and deleted in cleanupTestCase.
    Catalogue* m_catalogue = nullptr;
    SensorTable m_sensors;
};

// The override is set before any path is asked for, so configIniPath resolves inside the directory
// the build laid out; the catalogue is built only after that.
void tst_Catalogue::initTestCase()
{
    m_appDir = QStringLiteral(DESKLINK_APP_DIR);
    AppPaths::setApplicationDirOverride(m_appDir);
    QVERIFY2(QFile::exists(AppPaths::configIniPath()), qPrintable(AppPaths::configIniPath()));
    m_catalogue = new Catalogue(AppPaths::configIniPath());
    QCOMPARE(m_catalogue->raw().status(), QSettings::NoError);
    // driver_sensor.h is read from the application directory itself, not a subdirectory.
    m_sensors = readSensorTable(m_appDir + "/driver_sensor.h");
    QVERIFY(!m_sensors.names.isEmpty());
}

// Clearing the override with an empty string restores the default application directory for
// anything that runs later.
void tst_Catalogue::cleanupTestCase()
{
    delete m_catalogue;
    AppPaths::setApplicationDirOverride(QString());
}

// Every expected value is written literally here, so changing the catalogue's identifiers or model
// count needs a matching change in this slot.
void tst_Catalogue::optionGroup()
{
    Catalogue& c = *m_catalogue;
    QCOMPARE(c.value("Option", "VID"), QString("3A7C"));
    QCOMPARE(c.valueList("Option", "USB_PID"), QStringList({"0A01", "0A02"}));
    QCOMPARE(c.valueList("Option", "Wireless_PID"), QStringList({"1A01"}));
    QCOMPARE(c.valueList("Option", "Wireless2_PID"), QStringList({"2A01"}));
    QCOMPARE(c.valueList("Option", "Wireless4_PID"), QStringList({"4A01"}));
    QCOMPARE(c.valueList("Option", "Wireless8_PID"), QStringList({"8A01"}));
    QCOMPARE(c.value("Option", "CID"), QString::number(kCustomerId));
    QCOMPARE(c.value("Option", "DeviceTotal"), QString("11"));

    // These four must parse as integers, but their values are not pinned.
    for (const char* key : {"InterfaceId", "DeviceId", "Transition", "ShowBatteryValue"}) {
        bool ok = false;
        c.value("Option", key).toInt(&ok);
        QVERIFY2(ok, qPrintable(key));
    }
    // Pages join the first three items into an rgb() colour.
    for (const QString& key : kColourKeys) {
        QCOMPARE(c.valueList("Option", key).size(), 3);
        QColor colour;
        QVERIFY2(c.store().colour(key, &colour), qPrintable(key));
    }
}

void tst_Catalogue::keysAndEncoding()
{
    QSettings& raw = m_catalogue->raw();
    const int total = m_catalogue->value("Option", "DeviceTotal").toInt();
    // With DeviceTotal 11 this expects Option and Drive1 to Drive11; both lists are sorted as
    // strings, "Drive10" before "Drive2" in each, so the comparison ignores file order.
    QStringList expectedGroups = {"Option"};
    for (int n = 1; n <= total; ++n)
        expectedGroups << "Drive" + QString::number(n);
    QStringList groups = raw.childGroups();
    std::sort(groups.begin(), groups.end());
    std::sort(expectedGroups.begin(), expectedGroups.end());
    QCOMPARE(groups, expectedGroups);

    for (const QString& group : qAsConst(groups)) {
        raw.beginGroup(group);
        const QStringList keys = raw.childKeys();
        raw.endGroup();
        const QStringList& known = group == "Option" ? kOptionKeys : kModelKeys;
        for (const QString& key : keys) {
            const QString where = group + "/" + key;
            // Keys are case-sensitive: a misspelt key is simply never read.
            QVERIFY2(known.contains(key), qPrintable("unknown key " + where));
            // QSettings reads a comma-separated INI value as a list, so items holds each part; a
            // single value gives a one-item list.
            const QStringList items = raw.value(where).toStringList();
            QVERIFY2(!items.isEmpty(), qPrintable(where));
            for (const QString& item : items) {
                const auto decoded = QByteArray::fromBase64Encoding(
                    item.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
                // Each item of a Base64 key must decode, re-encode to the identical text, so
                // padding must be present and canonical, and decode to printable ASCII.
                if (ConfigSettings::isBase64Key(key)) {
                    QVERIFY2(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok,
                             qPrintable(where + " is not Base64: " + item));
                    QVERIFY2(decoded.decoded.toBase64() == item.toUtf8(), qPrintable(where));
                    QVERIFY2(isPrintable(QString::fromUtf8(decoded.decoded)),
                             qPrintable(where + " decodes to unprintable text"));
                } else {
                    // Plain values here are numbers, hex codes or key names, never
                    // padded Base64.
                    QVERIFY2(!item.endsWith('='), qPrintable(where + " looks Base64: " + item));
                }
            }
        }
    }
}

void tst_Catalogue::addModelColumns()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mid");
    QTest::addColumn<QString>("receiverKey");  // "" for a model sold on its cable only
}

// Rows are fixed rather than read from DeviceTotal, so a model added to the catalogue needs a row
// here too; receiverKey names the only receiver key its group may hold.
void tst_Catalogue::model_data()
{
    addModelColumns();
    QTest::newRow("Drive1") << "Drive1" << 7 << "";
    QTest::newRow("Drive2") << "Drive2" << 8 << "DM";
    QTest::newRow("Drive3") << "Drive3" << 9 << "D2M";
    QTest::newRow("Drive4") << "Drive4" << 11 << "D4M";
    QTest::newRow("Drive5") << "Drive5" << 12 << "DM";
    QTest::newRow("Drive6") << "Drive6" << 16 << "D4M";
    QTest::newRow("Drive7") << "Drive7" << 17 << "D8M";
    QTest::newRow("Drive8") << "Drive8" << 18 << "D8M";
    QTest::newRow("Drive9") << "Drive9" << 22 << "";
    QTest::newRow("Drive10") << "Drive10" << 23 << "D8M";
    QTest::newRow("Drive11") << "Drive11" << 30 << "DM";
}

void tst_Catalogue::model()
{
    QFETCH(QString, group);
    QFETCH(int, mid);
    QFETCH(QString, receiverKey);
    Catalogue& c = *m_catalogue;

    QCOMPARE(c.value(group, "MID"), QString::number(mid));
    for (const char* key : {"Sensor", "DPIMaxGrade", "XIn1", "DPIRange", "DPIGrade", "DPIColor",
                            "KeyNumber", "Adveanced", "MM"})
        QVERIFY2(c.contains(group, key), qPrintable(group + " lacks " + key));

    const int maxGrade = c.value(group, "DPIMaxGrade").toInt();
    QVERIFY(maxGrade >= 1 && maxGrade <= 8);
    bool ok = false;
    c.value(group, "XIn1").toInt(&ok);
    QVERIFY(ok);

    // The stage editor takes defaults only from a full set of eight stages.
    QCOMPARE(c.valueList(group, "DPIGrade").size(), 8);
    // DPIColor holds three components per stage for eight stages, 24 in all, each from 0 to 255.
    const QStringList colours = c.valueList(group, "DPIColor");
    QCOMPARE(colours.size(), 24);
    for (const QString& component : colours) {
        const int v = component.toInt(&ok);
        QVERIFY(ok && v >= 0 && v <= 255);
    }

    // Buttons: a factory function as type,code,param, or a stored key function.
    const int keyNumber = c.value(group, "KeyNumber").toInt();
    QVERIFY(keyNumber >= 1 && keyNumber <= 16);
    // Only KeyParam1 to KeyParam6 exist, and each must be present exactly when k <= keyNumber: a
    // KeyNumber of 4 needs KeyParam1..4 and forbids 5 and 6, while 6 or more needs all six.
    for (int k = 1; k <= 6; ++k) {
        const QString key = "KeyParam" + QString::number(k);
        QCOMPARE(c.contains(group, key), k <= keyNumber);
        if (k > keyNumber)
            continue;
        const QStringList items = c.valueList(group, key);
        const QString where = group + "/" + key;
        // A first item other than "0x05" is a factory function of three hex items, each starting
        // with "0x"; a "0x05" record is a stored function with three items for a media code or
        // four for a key combination.
        if (items.first() != "0x05") {
            QVERIFY2(items.size() == 3, qPrintable(where));
            for (const QString& item : items) {
                QVERIFY2(item.startsWith("0x"), qPrintable(where));
                item.toInt(&ok, 16);
                QVERIFY2(ok, qPrintable(where));
            }
        } else if (items.size() == 3) {
            // toInt runs first and sets ok before the && reads it.
            QVERIFY2(kMediaIds.contains(items.at(2).toInt(&ok, 16)) && ok, qPrintable(where));
        } else if (items.size() == 4) {
            // The fourth item joins key names with '+': "Ctrl+Shift+A" gives three names, each
            // checked against isKeyName.
            const QStringList names = items.at(3).split('+');
            QVERIFY2(names.size() <= 3, qPrintable(where));  // six events in a key record
            for (const QString& name : names)
                QVERIFY2(isKeyName(name), qPrintable(where + " " + name));
        }
    }

    // Receiver options: long range on any receiver, light mode on a 4K receiver only.
    const QStringList advanced = c.valueList(group, "Adveanced");
    // Drive4, sold with D4M, may use 1, 2 or 3 as its second item; every other model must keep -1
    // there.
    QCOMPARE(advanced.size(), 2);
    QVERIFY(QStringList({"-1", "0", "1"}).contains(advanced.at(0)));
    QVERIFY(QStringList({"-1", "1", "2", "3"}).contains(advanced.at(1)));
    if (receiverKey.isEmpty())
        QCOMPARE(advanced, QStringList({"-1", "-1"}));
    if (receiverKey != "D4M")
        QCOMPARE(advanced.at(1), QString("-1"));

    // Firmware model names: the mouse's, and the receiver's of the kind it is sold with.
    QCOMPARE(c.value(group, "MM"), "ORX-M" + QString::number(mid));
    // Presence must match the row exactly: Drive7 with D8M must hold D8M = "ORX-R8K" and none of
    // DM, D2M or D4M.
    for (const QString& key : kReceiverKeys) {
        QCOMPARE(c.contains(group, key), key == receiverKey);
        if (key == receiverKey)
            QCOMPARE(c.value(group, key), kReceiverNames.value(key));
    }
}

// Unlike model_data, rows follow DeviceTotal from the catalogue, which initTestCase has already
// loaded when this runs.
void tst_Catalogue::dpiRangesAndStages_data()
{
    QTest::addColumn<QString>("group");
    const int total = m_catalogue->value("Option", "DeviceTotal").toInt();
    for (int n = 1; n <= total; ++n) {
        const QString group = "Drive" + QString::number(n);
        QTest::newRow(qPrintable(group)) << group;
    }
}

void tst_Catalogue::dpiRangesAndStages()
{
    QFETCH(QString, group);
    Catalogue& c = *m_catalogue;
    const QString sensor = c.value(group, "Sensor");
    const DpiRange range = parseDpiRange(c.valueList(group, "DPIRange"));
    QVERIFY2(range.wellFormed, qPrintable(c.valueList(group, "DPIRange").join(',')));
    QVERIFY(QSet<int>({0, 0x11, 0x22, 0x33}).contains(range.mode));
    if (range.mode == 0x33)
        QCOMPARE(range.segments.size(), 4);  // one segment per flag combination

    // Segments must be valid, aligned to their step and strictly ascending: 100..1000 step 50 then
    // 1100..3000 step 100 passes, while a second segment starting at 1000 overlaps and fails.
    for (int k = 0; k < range.segments.size(); ++k) {
        const DpiSegment& s = range.segments.at(k);
        QVERIFY(s.step > 0 && s.min >= 50 && s.min <= s.max);
        // Snapping rounds to multiples of the step counted from 0.
        QCOMPARE(s.min % s.step, 0);
        QCOMPARE(s.max % s.step, 0);
        if (k > 0)
            QVERIFY(range.segments.at(k - 1).max < s.min);
    }

    // Every value the stage editor can settle on is stored as a code that reads
    // back as the same value.
    const SensorDpiCodec::Context ctx = codecContext(m_sensors, sensor, range);
    // Walks min, min+step, ... up to max in each segment; 100..1000 step 50 tries 19 values, each
    // of which must encode and decode back unchanged.
    for (const DpiSegment& s : range.segments) {
        for (int dpi = s.min; dpi <= s.max; dpi += s.step) {
            const SensorDpiCodec::StageCode stage = SensorDpiCodec::encode(ctx, dpi);
            const QString what = group + " " + sensor + " " + QString::number(dpi);
            QVERIFY2(stage.valid, qPrintable(what + " has no code"));
            const int back = SensorDpiCodec::decode(ctx, stage.code, stage.flags);
            QVERIFY2(back == dpi, qPrintable(what + " reads back as " + QString::number(back)));
        }
    }

    // Default stages are values the editor itself could have set.
    for (const QString& text : c.valueList(group, "DPIGrade")) {
        // A default must lie within the overall span and be a fixed point of snap: 425 in a
        // step-50 segment is not a multiple of the step, so it cannot come back unchanged.
        const int dpi = text.toInt();
        QVERIFY2(dpi >= range.segments.first().min && dpi <= range.segments.last().max,
                 qPrintable(group + " " + text));
        QCOMPARE(snap(range, dpi), dpi);
    }
}

// Checks driver_sensor.h against itself and against the sensors the catalogue names, in both
// directions.
void tst_Catalogue::sensorTable()
{
    const SensorTable& t = m_sensors;
    QCOMPARE(t.names.size(), t.values.size());
    QCOMPARE(QSet<QString>(t.names.begin(), t.names.end()).size(), t.names.size());
    for (const QString& list : kListNames)
        QVERIFY2(t.lists.contains(list), qPrintable(list));

    QSet<QString> catalogueSensors;
    const int total = m_catalogue->value("Option", "DeviceTotal").toInt();
    for (int n = 1; n <= total; ++n)
        catalogueSensors.insert(m_catalogue->value("Drive" + QString::number(n), "Sensor"));

    // Codes are found by value, so each must name one DPI of its sensor and fit
    // the stage record's code byte.
    QHash<QString, QSet<int>> codes;
    // "SENSOR_3950_DPI_800" captures the sensor "3950"; any name outside this pattern fails.
    const QRegularExpression pattern("^SENSOR_(.+)_DPI_(\\d+)$");
    for (int i = 0; i < t.names.size(); ++i) {
        const auto match = pattern.match(t.names.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(t.names.at(i)));
        const QString sensor = match.captured(1);
        QVERIFY2(catalogueSensors.contains(sensor), qPrintable("no model uses " + sensor));
        QVERIFY(t.values.at(i) >= 0 && t.values.at(i) <= 0xFF);
        // Within one sensor each code may appear once, since a code read from the device is looked
        // up by value.
        QVERIFY2(!codes[sensor].contains(t.values.at(i)), qPrintable(t.names.at(i) + " repeats a code"));
        codes[sensor].insert(t.values.at(i));
    }

    // No sensor may occur inside another's name: "3950" beside "39500" would fail, as a substring
    // search for the first also finds the second.
    for (const QString& sensor : qAsConst(catalogueSensors)) {
        // The table's DPI is read after the first capital I of an entry's name,
        // and the lists match sensor names as substrings.
        QVERIFY2(isPrintable(sensor) && !sensor.contains('I'), qPrintable(sensor));
        for (const QString& other : qAsConst(catalogueSensors))
            QVERIFY2(other == sensor || !other.contains(sensor), qPrintable(sensor + " in " + other));
        // Sensors without a table are handled by the codec's other path and skip this; a sensor
        // with one needs all twelve entries from 100 to 1200.
        if (!t.hasTable(sensor))
            continue;
        // The button page's DPI locks look up 100 .. 1200 directly.
        for (int dpi = 100; dpi <= 1200; dpi += 100)
            QVERIFY2(t.find("SENSOR_" + sensor + "_DPI_" + QString::number(dpi)) >= 0,
                     qPrintable(sensor + " lacks " + QString::number(dpi)));
    }

    // Feature lists name only sensors a model has.
    for (auto it = t.lists.cbegin(); it != t.lists.cend(); ++it) {
        // Items are split on ',' without trimming, so "3950, 3395" yields " 3395", which is not a
        // catalogue sensor and fails.
        for (const QString& name : it.value().split(','))
            QVERIFY2(catalogueSensors.contains(name), qPrintable(it.key() + ": " + name));
    }
}

// Walks all DeviceTotal groups once, gathering every case found, then requires each case the pages
// and sample devices use to occur at least once.
void tst_Catalogue::coversEveryRoad()
{
    // The sample devices and the pages rely on the catalogue offering each case.
    Catalogue& c = *m_catalogue;
    QSet<int> modes, segmentCounts, mids, xin1;
    QSet<QString> receiverKeys, sensors;
    bool tableSensor = false, formulaSensor = false, withModeChooser = false, withoutModeChooser = false;
    bool storedMedia = false, storedKeys = false, noStoredFunction = false;
    const int total = c.value("Option", "DeviceTotal").toInt();
    for (int n = 1; n <= total; ++n) {
        const QString group = "Drive" + QString::number(n);
        const DpiRange range = parseDpiRange(c.valueList(group, "DPIRange"));
        modes.insert(range.mode);
        segmentCounts.insert(range.segments.size());
        mids.insert(c.value(group, "MID").toInt());
        xin1.insert(c.value(group, "XIn1").toInt());
        const QString sensor = c.value(group, "Sensor");
        // The next two statements choose which flag to set through a conditional lvalue; the mode
        // chooser check is a substring search in SUPPORT_SENSOR_MODE_SEL, which is why sensorTable
        // forbids one sensor name inside another.
        sensors.insert(sensor);
        (m_sensors.hasTable(sensor) ? tableSensor : formulaSensor) = true;
        (m_sensors.lists.value("SUPPORT_SENSOR_MODE_SEL").contains(sensor) ? withModeChooser
                                                                           : withoutModeChooser) = true;
        for (const QString& key : kReceiverKeys) {
            if (c.contains(group, key))
                receiverKeys.insert(key);
        }
        bool stored = false;
        for (int k = 1; k <= 6; ++k) {
            const QStringList items = c.valueList(group, "KeyParam" + QString::number(k));
            // items.value(0) gives an empty string for an absent KeyParam, so a missing key counts
            // as not stored.
            if (items.value(0) != "0x05")
                continue;
            stored = true;
            storedMedia = storedMedia || items.size() == 3;
            storedKeys = storedKeys || items.size() == 4;
        }
        // Set when any model has no "0x05" record among its KeyParam keys.
        noStoredFunction = noStoredFunction || !stored;
    }
    // All four range modes and segment counts from one to four must each occur in some model.
    QCOMPARE(modes, QSet<int>({0, 0x11, 0x22, 0x33}));
    QCOMPARE(segmentCounts, QSet<int>({1, 2, 3, 4}));
    QCOMPARE(receiverKeys, QSet<QString>(kReceiverKeys.begin(), kReceiverKeys.end()));
    QVERIFY(sensors.contains("3950") && sensors.contains("3395"));
    QVERIFY(tableSensor && formulaSensor && withModeChooser && withoutModeChooser);
    QVERIFY(storedMedia && storedKeys && noStoredFunction);
    // XIn1 must take the value 2 in some model and at least one other value elsewhere.
    QVERIFY(xin1.contains(2) && xin1.size() > 1);
    QVERIFY(mids.intersects(kNoLightingMids) && !(mids - kNoLightingMids).isEmpty());
    QVERIFY(mids.intersects(kMotionSyncMids) && !(mids - kMotionSyncMids).isEmpty());
}

// Compares images.txt in the source tree with the bin directory the build laid out, then checks
// each image's header, size, checksum and link to a catalogue group.
void tst_Catalogue::firmwareImages()
{
    // What the description promises ...
    QFile description(QStringLiteral(DESKLINK_SOURCE_DIR) + "/data/firmware/images.txt");
    QVERIFY(description.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QStringList> described;
    while (!description.atEnd()) {
        const QString line = QString::fromUtf8(description.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = line.split(QRegularExpression("\\s+"));
        // Fields used: 0 file name, 1 "mouse" or another kind, 3 MID, 4 model name, 5 version
        // without its leading "v", 6 payload size in bytes; field 2 is not read here.
        QCOMPARE(fields.size(), 7);
        // A repeated file name replaces the earlier line in the hash.
        described.insert(fields.at(0), fields);
    }
    QVERIFY(!described.isEmpty());

    // ... is what the build laid out.
    const QDir bin(AppPaths::appSubdir("bin"));
    // QDir sorts case-insensitively, so both lists are sorted again with std::sort into the same
    // order before comparing.
    QStringList files = bin.entryList({"*.bin"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList expected = described.keys();
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(files, expected);

    Catalogue& c = *m_catalogue;
    QHash<int, QString> groupOfMid;
    const int total = c.value("Option", "DeviceTotal").toInt();
    for (int n = 1; n <= total; ++n) {
        const QString group = "Drive" + QString::number(n);
        // A MID repeated across groups maps to the last such group.
        groupOfMid.insert(c.value(group, "MID").toInt(), group);
    }

    QSet<QString> identities;
    bool newer = false, same = false;
    for (const QString& fileName : qAsConst(files)) {
        QFile file(bin.filePath(fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const FirmwareImageHeader header = FirmwareImageHeader::parse(data);
        QVERIFY2(header.valid, qPrintable(fileName));
        const int mid = header.modelId;
        const QStringList& fields = described.value(fileName);

        // Type 210 when field 1 is "mouse", 211 for any other kind.
        QCOMPARE(int(header.type), fields.at(1) == "mouse" ? 210 : 211);
        QCOMPARE(int(header.customerId), kCustomerId);
        QCOMPARE(mid, fields.at(3).toInt());
        QCOMPARE(header.modelName, fields.at(4));
        QCOMPARE(FirmwareImageSearch::versionText(header.version), "v" + fields.at(5));
        // A 1000-byte payload needs a file of kHeaderSize + 1000 bytes, and the field at offset
        // 0x08 must then read 1000.
        QCOMPARE(data.size(), kHeaderSize + fields.at(6).toInt());
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        QCOMPARE(data.left(8), QByteArray("ORVXFW01"));
        QCOMPARE(qFromLittleEndian<quint32>(bytes + 0x08), quint32(data.size() - kHeaderSize));
        // The CRC covers only the payload after the header, computed by crc32 above.
        QCOMPARE(qFromLittleEndian<quint32>(bytes + 0x0C), crc32(data.mid(kHeaderSize)));

        // The image must be findable: its name is the one the model's group gives
        // for that type (the mouse's, or the receiver kind the model is sold with).
        QVERIFY2(groupOfMid.contains(mid), qPrintable(fileName));
        const QString group = groupOfMid.value(mid);
        // The update runs beside the model's receiver: a model without one
        // could never take an image.
        bool hasReceiver = false;
        for (const QString& key : kReceiverKeys)
            hasReceiver = hasReceiver || c.contains(group, key);
        QVERIFY2(hasReceiver, qPrintable(fileName + " is for " + group + ", which has no receiver"));
        if (header.type == FirmwareImageHeader::kMouseType) {
            QCOMPARE(header.modelName, c.value(group, "MM"));
        } else {
            bool matches = false;
            for (const QString& key : kReceiverKeys)
                matches = matches || (c.contains(group, key) && c.value(group, key) == header.modelName);
            QVERIFY2(matches, qPrintable(fileName + " names no receiver of " + group));
        }
        // One image per device kind, or the search's result depends on file order.
        const QString identity = QStringLiteral("%1/%2/%3").arg(int(header.type)).arg(mid).arg(header.modelName);
        // The identity joins type, MID and model name, e.g. "210/17/ORX-M17"; a second image with
        // the same identity fails.
        QVERIFY2(!identities.contains(identity), qPrintable(fileName));
        identities.insert(identity);
        // At least one image must be v1.4 and at least one v1.3.
        newer = newer || FirmwareImageSearch::versionText(header.version) == "v1.4";
        same = same || FirmwareImageSearch::versionText(header.version) == "v1.3";
    }
    // Updates are offered for some devices and not for others.
    QVERIFY(newer && same);
}

// Runs the slots under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(tst_Catalogue)
#include "tst_catalogue.moc"
