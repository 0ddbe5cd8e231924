/*
 * Loads and saves a simulated device scenario as JSON, and answers lookups and derived values for
 * its mice and receivers. fromJson builds a fresh World in a local, checking each field with the
 * small readers in the anonymous namespace; on any failure it sets *error, returns false and
 * leaves the caller's world as it was. Receivers are read before mice, so a mouse's pairedTo can
 * be checked against them. A last pass copies cid and mid from the paired mouse to each receiver
 * that gave neither. toJson writes every field back, with firmware words as version text and
 * addresses as six hex digits.
 */
#include "World.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Device ids and the holdUpdate device must match this; the same rule is used for mice and
// receivers.
bool validId(const QString& id)
{
    static const QRegularExpression re("^[A-Za-z0-9_.-]{1,32}$");
    return re.match(id).hasMatch();
}

bool validHexId(const QString& id)
{
    static const QRegularExpression re("^[0-9A-Fa-f]{4}$");
    return re.match(id).hasMatch();
}

// Three bytes as six uppercase hex digits, e.g. {0x1A, 0x2B, 0x3C} gives "1A2B3C", which
// parseAddress reads back.
QString addressText(const unsigned char* a)
{
    return QString::asprintf("%02X%02X%02X", a[0], a[1], a[2]);
}

bool parseAddress(const QString& text, unsigned char* a)
{
    QString t = text;
    // Colons are dropped first, so "1A:2B:3C" and "1A2B3C" give the same three bytes; the size
    // check then demands exactly six digits.
    t.remove(':');
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || t.size() != 6)
        return false;
    a[0] = (unsigned char)(v >> 16);
    a[1] = (unsigned char)(v >> 8);
    a[2] = (unsigned char)v;
    return true;
}

bool readInt(const QJsonObject& o, const char* key, int lo, int hi, int* out, QString* error,
             const QString& where)
{
    // An absent key succeeds and leaves *out at its default.
    if (!o.contains(key))
        return true;
    const QJsonValue v = o.value(key);
    // A non-number yields -1e9 here, but isDouble rejects it anyway; 2.5 fails the trunc test,
    // while 3.0 is taken as 3.
    const double d = v.toDouble(-1e9);
    // The range first: a number beyond int has no int value to compare with.
    if (!v.isDouble() || !(d >= lo && d <= hi) || d != std::trunc(d)) {
        *error = QString("%1: \"%2\" must be a whole number %3..%4").arg(where, key).arg(lo).arg(hi);
        return false;
    }
    *out = int(d);
    return true;
}

bool readBool(const QJsonObject& o, const char* key, bool* out, QString* error, const QString& where)
{
    if (!o.contains(key))
        return true;
    if (!o.value(key).isBool()) {
        *error = QString("%1: \"%2\" must be true or false").arg(where, key);
        return false;
    }
    *out = o.value(key).toBool();
    return true;
}

bool readVersion(const QJsonObject& o, const char* key, int* out, QString* error, const QString& where)
{
    // A non-string value becomes an empty string, which parseVersion rejects.
    if (!o.contains(key))
        return true;
    if (!World::parseVersion(o.value(key).toString(), out)) {
        *error = QString("%1: \"%2\" must be a version like \"v1.3\"").arg(where, key);
        return false;
    }
    return true;
}

}  // namespace

QString World::Mouse::modelName() const
{
    return QString("ORX-M%1").arg(mid);
}

int World::Mouse::batteryMillivolts() const
{
    // Linear in percent: 0 gives 3300 mV, 50 gives 3750, 100 gives 4200.
    return 3300 + battery * 9;
}

QString World::Receiver::modelName() const
{
    return QString("ORX-R%1K").arg(kind);
}

QString World::Receiver::pid() const
{
    // The kind becomes the first digit, e.g. kind 4 gives "4A01".
    return QString("%1A01").arg(kind);
}

int World::Receiver::connectionType() const
{
    return connectionTypeOfKind(kind);
}

int World::Receiver::intervalUs() const
{
    // Kind 1 gives 1000, 2 gives 500, 4 gives 250, 8 gives 125; fromJson only admits these four
    // kinds, and the default is 1.
    return 1000 / kind;
}

int World::connectionTypeOfKind(int kind)
{
    // Any kind outside the four, including a mouse's 0, maps to 2.
    switch (kind) {
    case 1: return 0;
    case 2: return 4;
    case 4: return 1;
    case 8: return 5;
    default: return 2;
    }
}

QString World::versionText(int word)
{
    // Major in decimal, minor in hex: 0x0103 gives "v1.3" and 0x010A gives "v1.a", which
    // parseVersion reads back.
    return QString("v%1.%2").arg((word >> 8) & 0xFF).arg(QString::number(word & 0xFF, 16));
}

bool World::parseVersion(const QString& text, int* word)
{
    QString t = text.trimmed();
    if (t.startsWith('v'))
        t.remove(0, 1);
    const int dot = t.indexOf('.');
    // No dot, or nothing before it, is rejected.
    if (dot <= 0)
        return false;
    bool ok1 = false, ok2 = false;
    const uint major = t.left(dot).toUInt(&ok1, 10);
    const uint minor = t.mid(dot + 1).toUInt(&ok2, 16);
    // Each part must be 0..255; e.g. "v1.3" gives 0x0103 and " 2.ff" gives 0x02FF.
    if (!ok1 || !ok2 || major > 255 || minor > 255 || t.mid(dot + 1).isEmpty())
        return false;
    *word = int(major << 8 | minor);
    return true;
}

World::Mouse* World::mouse(const QString& id)
{
    // First match by id; the returned pointer points into mice and holds only until that vector is
    // resized.
    for (Mouse& m : mice)
        if (m.id == id)
            return &m;
    return nullptr;
}

const World::Mouse* World::mouse(const QString& id) const
{
    // The const overload reuses the non-const search, which changes nothing.
    return const_cast<World*>(this)->mouse(id);
}

World::Mouse* World::mouse(const QString& id, QString* error)
{
    Mouse* m = mouse(id);
    if (!m)
        *error = "no mouse \"" + id + "\"";
    return m;
}

World::Receiver* World::receiver(const QString& id)
{
    for (Receiver& r : receivers)
        if (r.id == id)
            return &r;
    return nullptr;
}

const World::Receiver* World::receiver(const QString& id) const
{
    return const_cast<World*>(this)->receiver(id);
}

const World::Mouse* World::pairedMouse(const Receiver& r) const
{
    // fromJson lets at most one mouse name a receiver, so the first match is the only one for a
    // loaded world.
    for (const Mouse& m : mice)
        if (m.pairedTo == r.id)
            return &m;
    return nullptr;
}

std::string World::cablePath(const Mouse& m) const
{
    // E.g. vendor "3A7C", usbPid "0A01" and id "m1" give "hidsim:vid_3a7c&pid_0a01:m1".
    return QString("hidsim:vid_%1&pid_%2:%3").arg(vendorId.toLower(), m.usbPid.toLower(), m.id)
        .toLatin1().toStdString();
}

std::string World::receiverPath(const Receiver& r) const
{
    // The pid follows the kind: kind 2 and id "r1" give "hidsim:vid_3a7c&pid_2a01:r1".
    return QString("hidsim:vid_%1&pid_%2:%3").arg(vendorId.toLower(), r.pid().toLower(), r.id)
        .toLatin1().toStdString();
}

bool World::fromJson(const QByteArray& json, World* world, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        *error = doc.isNull() ? "not valid JSON: " + pe.errorString() : "the top level must be an object";
        return false;
    }
    const QJsonObject root = doc.object();
    // Built apart and copied out only after every check, so a failure never leaves *world half
    // loaded.
    World w;
    if (root.contains("vendorId")) {
        // Uppercased before the check, so "3a7c" is accepted and stored as "3A7C".
        w.vendorId = root.value("vendorId").toString().toUpper();
        if (!validHexId(w.vendorId)) {
            *error = "\"vendorId\" must be four hexadecimal digits";
            return false;
        }
    }
    if (root.contains("failUpdateAt")) {
        // A missing or non-integer value reads as -2, which falls outside -1..100 and is refused.
        const int at = root.value("failUpdateAt").toInt(-2);
        if (at < -1 || at > 100) {
            *error = "\"failUpdateAt\" must be -1 or 0..100";
            return false;
        }
        w.failUpdateAt = at;
    }
    if (root.contains("holdUpdate")) {
        const QJsonObject hold = root.value("holdUpdate").toObject();
        // A holdUpdate that is not an object gives an empty device and atPercent -1, both refused.
        const int at = hold.value("atPercent").toInt(-1);
        const QString of = hold.value("device").toString();
        if (!validId(of) || at < 1 || at > 100) {
            *error = "\"holdUpdate\" must be {\"device\": ID, \"atPercent\": 1..100}";
            return false;
        }
        w.holdUpdateOf = of;
        w.holdUpdateAt = at;
    }
    // One set for receivers and mice alike, so a mouse cannot share an id with a receiver.
    QSet<QString> ids;
    auto takeId = [&](const QJsonObject& o, const QString& where, QString* id) {
        *id = o.value("id").toString();
        if (!validId(*id)) {
            *error = where + ": \"id\" must be 1..32 letters, digits, '_', '-' or '.'";
            return false;
        }
        if (ids.contains(*id)) {
            *error = where + ": the id \"" + *id + "\" is used twice";
            return false;
        }
        ids.insert(*id);
        return true;
    };

    const QJsonArray receivers = root.value("receivers").toArray();
    for (int i = 0; i < receivers.size(); ++i) {
        const QJsonObject o = receivers.at(i).toObject();
        QString where = QString("receivers[%1]").arg(i);
        Receiver r;
        if (!takeId(o, where, &r.id))
            return false;
        where = "receiver " + r.id;
        if (!readInt(o, "kind", 1, 8, &r.kind, error, where) || !readInt(o, "cid", 0, 255, &r.cid, error, where)
            || !readInt(o, "mid", 0, 255, &r.mid, error, where)
            || !readVersion(o, "firmware", &r.firmware, error, where)
            || !readBool(o, "plugged", &r.plugged, error, where)
            || !readInt(o, "lightMode", 0, 3, &r.lightMode, error, where)
            || !readBool(o, "longRange", &r.longRange, error, where)
            || !readBool(o, "bootLoader", &r.bootLoader, error, where))
            return false;
        // readInt admitted 1..8; only the four kinds remain.
        if (r.kind != 1 && r.kind != 2 && r.kind != 4 && r.kind != 8) {
            *error = where + ": \"kind\" must be 1, 2, 4 or 8";
            return false;
        }
        // Without "address" the receiver keeps 00 00 00.
        if (o.contains("address") && !parseAddress(o.value("address").toString(), r.address)) {
            *error = where + ": \"address\" must be six hexadecimal digits";
            return false;
        }
        w.receivers.append(r);
    }

    // A missing "mice" or "receivers" gives an empty array, so a world with no devices loads.
    const QJsonArray mice = root.value("mice").toArray();
    for (int i = 0; i < mice.size(); ++i) {
        const QJsonObject o = mice.at(i).toObject();
        QString where = QString("mice[%1]").arg(i);
        Mouse m;
        if (!takeId(o, where, &m.id))
            return false;
        where = "mouse " + m.id;
        if (!readInt(o, "cid", 0, 255, &m.cid, error, where) || !readInt(o, "mid", 0, 255, &m.mid, error, where)
            || !readInt(o, "receiverKind", 0, 8, &m.receiverKind, error, where)
            || !readVersion(o, "firmware", &m.firmware, error, where)
            || !readBool(o, "cable", &m.cable, error, where) || !readBool(o, "powered", &m.powered, error, where)
            || !readInt(o, "battery", 0, 100, &m.battery, error, where)
            || !readBool(o, "charging", &m.charging, error, where)
            || !readBool(o, "pairing", &m.pairing, error, where)
            || !readBool(o, "bootLoader", &m.bootLoader, error, where)
            || !readInt(o, "dpiPresses", 0, 2147483647, &m.dpiPresses, error, where)
            || !readInt(o, "ratePresses", 0, 2147483647, &m.ratePresses, error, where)
            || !readInt(o, "lightPresses", 0, 2147483647, &m.lightPresses, error, where)
            || !readInt(o, "profileSwitches", 0, 2147483647, &m.profileSwitches, error, where))
            return false;
        if (o.contains("usbPid")) {
            m.usbPid = o.value("usbPid").toString().toUpper();
            if (!validHexId(m.usbPid)) {
                *error = where + ": \"usbPid\" must be four hexadecimal digits";
                return false;
            }
        }
        // An empty pairedTo means unpaired; all receivers are already in w, so any of them can be
        // named.
        m.pairedTo = o.value("pairedTo").toString();
        if (!m.pairedTo.isEmpty()) {
            if (!w.receiver(m.pairedTo)) {
                *error = where + ": \"pairedTo\" names no receiver";
                return false;
            }
            // Checking earlier mice is enough: every later mouse checks against this one in turn.
            for (const Mouse& other : w.mice)
                if (other.pairedTo == m.pairedTo) {
                    *error = where + ": receiver " + m.pairedTo + " is already paired with " + other.id;
                    return false;
                }
        }
        w.mice.append(m);
    }
    // A receiver without its own model ids belongs to the mouse paired with it.
    for (int i = 0; i < receivers.size(); ++i) {
        const QJsonObject o = receivers.at(i).toObject();
        // w.receivers[i] matches receivers.at(i) because every receiver was appended in file order
        // or the load failed; e.g. a mouse with mid 7 paired to a receiver without "mid" gives
        // that receiver mid 7.
        Receiver& r = w.receivers[i];
        const Mouse* m = w.pairedMouse(r);
        if (m && !o.contains("mid"))
            r.mid = m->mid;
        if (m && !o.contains("cid"))
            r.cid = m->cid;
    }
    *world = w;
    return true;
}

QByteArray World::toJson() const
{
    QJsonObject root;
    // vendorId is always written; failUpdateAt and holdUpdate only when set, so -1 round-trips as
    // an absent key.
    root.insert("vendorId", vendorId);
    if (failUpdateAt >= 0)
        root.insert("failUpdateAt", failUpdateAt);
    if (holdUpdateAt >= 0)
        root.insert("holdUpdate", QJsonObject{{"device", holdUpdateOf}, {"atPercent", holdUpdateAt}});
    QJsonArray mouseArray;
    for (const Mouse& m : mice) {
        QJsonObject o;
        o.insert("id", m.id);
        o.insert("cid", m.cid);
        o.insert("mid", m.mid);
        o.insert("usbPid", m.usbPid);
        o.insert("receiverKind", m.receiverKind);
        o.insert("firmware", versionText(m.firmware));
        o.insert("cable", m.cable);
        o.insert("powered", m.powered);
        o.insert("battery", m.battery);
        o.insert("charging", m.charging);
        o.insert("pairedTo", m.pairedTo);
        o.insert("pairing", m.pairing);
        o.insert("bootLoader", m.bootLoader);
        o.insert("dpiPresses", m.dpiPresses);
        o.insert("ratePresses", m.ratePresses);
        o.insert("lightPresses", m.lightPresses);
        o.insert("profileSwitches", m.profileSwitches);
        mouseArray.append(o);
    }
    QJsonArray receiverArray;
    for (const Receiver& r : receivers) {
        QJsonObject o;
        o.insert("id", r.id);
        o.insert("kind", r.kind);
        o.insert("cid", r.cid);
        o.insert("mid", r.mid);
        // Written without colons, a form parseAddress accepts.
        o.insert("address", addressText(r.address));
        o.insert("firmware", versionText(r.firmware));
        o.insert("plugged", r.plugged);
        o.insert("lightMode", r.lightMode);
        o.insert("longRange", r.longRange);
        o.insert("bootLoader", r.bootLoader);
        receiverArray.append(o);
    }
    root.insert("mice", mouseArray);
    root.insert("receivers", receiverArray);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
