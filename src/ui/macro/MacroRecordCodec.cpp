/*
 * Converts between a macro's row list and the device's MacroRecord. build counts key rows first,
 * zeroes a record and writes the encoded name. It then walks the rows, adding each pause to the
 * delay of the latest key event. read walks the events and puts the previous event's delay as a
 * pause row before each key row after the first, so the last event's delay never comes back as a
 * row.
 */
#include "ui/macro/MacroRecordCodec.h"

#include "device/DeviceText.h"
#include "device/MacroRecord.h"
#include "ui/macro/KeyTable.h"

#include <cstring>
#include <limits>

namespace {

// The device's key of a file row; a row without a known key is the empty key.
void setKey(const MacroRow& row, MacroEvent* event)
{
    bool ok = false;
    // The code is the hex text after the first two characters, so "0x04" gives 4. It counts only
    // with the "0x" prefix and one of the three known kinds; otherwise the event is the Keyboard
    // code 0.
    const int code = row.code.mid(2).toInt(&ok, 16);
    const bool known = ok && row.code.startsWith(QLatin1String("0x"))
        && (row.kind == KeyTable::Keyboard || row.kind == KeyTable::Modifier || row.kind == KeyTable::Mouse);
    event->direction = row.release ? MacroEvent::kRelease : MacroEvent::kPress;
    event->kind = uint8_t(known ? row.kind : KeyTable::Keyboard);
    event->setCode(uint16_t(known ? code : 0));
    // Cleared here; build adds the pauses that follow this row.
    event->setDelay(0);
}

// The file row of a device event, named as the editor names device events.
MacroRow rowOf(const MacroEvent& event)
{
    const bool release = event.direction != MacroEvent::kPress;
    const MacroRow emptyKey = MacroRow::key(KeyTable::codeText(0), KeyTable::Keyboard, release);
    if (event.kind == MacroEvent::kMouse) {
        for (const KeyTableEntry& e : KeyTable::entries()) {
            if (e.kind == KeyTable::Mouse && e.code == event.code())
                return MacroRow::key(KeyTable::codeText(e.code), KeyTable::Mouse, release);
        }
        return emptyKey;
    }
    // The fixed names come first, so a mouse-button name of the language
    // never stands for a keyboard key here.
    const KeyTableEntry* entry =
        KeyTable::findName(KeyTable::DeviceKeyToName(event.code(), event.kind), KeyTable::MouseLast);
    // A name found among the mouse slots is refused, so such codes read as the empty key.
    if (!entry || entry->mouseSlot >= 0)
        return emptyKey;
    return MacroRow::key(KeyTable::codeText(entry->code), entry->kind, release);
}

} // namespace

MacroRecordCodec::Result MacroRecordCodec::build(const QString& name, const QVector<MacroRow>& rows,
                                                 MacroRecord* record)
{
    int keys = 0;
    for (const MacroRow& row : rows)
        keys += row.isDelay() ? 0 : 1;
    // Checked before anything is written, so on failure `record` is untouched.
    if (keys > MacroRecord::kMaxEvents)
        return Result::TooManyEvents;

    MacroRecord built;
    std::memset(&built, 0, sizeof built);
    const QByteArray bytes = DeviceText::encode(name, MacroRecord::kMaxNameBytes);
    built.nameLength = uint8_t(bytes.size());
    std::memcpy(built.name, bytes.constData(), size_t(bytes.size()));

    // Index of the latest key event; while it is -1, pauses have no event and are dropped.
    int e = -1;
    for (const MacroRow& row : rows) {
        if (!row.isDelay()) {
            setKey(row, &built.events[++e]);
        } else if (e >= 0) {
            MacroEvent& event = built.events[e];
            // Summed in 64 bits and held at the 32-bit maximum: 4,000,000,000 plus 500,000,000
            // gives 4,294,967,295.
            const quint64 sum = quint64(event.delay()) + row.delayMs;
            event.setDelay(quint32(qMin<quint64>(sum, std::numeric_limits<quint32>::max())));
        }
    }
    built.eventCount = uint8_t(keys);
    *record = built;
    return Result::Ok;
}

QString MacroRecordCodec::name(const MacroRecord& record)
{
    return DeviceText::decode(record.name, MacroRecord::kMaxNameBytes);
}

QString MacroRecordCodec::deviceName(const QString& name)
{
    QString text = name;
    text.remove(QChar(0));
    return DeviceText::cutToBytes(text, MacroRecord::kMaxNameBytes);
}

bool MacroRecordCodec::read(const MacroRecord& record, QString* name, QVector<MacroRow>* rows)
{
    const QString text = MacroRecordCodec::name(record);
    if (text.isEmpty())
        return false;
    const int count = qMin(int(record.eventCount), int(MacroRecord::kMaxEvents));
    QVector<MacroRow> out;
    for (int e = 0; e < count; ++e) {
        // Three events give: key, a pause of event 0's delay, key, a pause of event 1's delay,
        // key. A zero delay still yields a pause row.
        if (e > 0)
            out << MacroRow::delay(record.events[e - 1].delay());
        out << rowOf(record.events[e]);
    }
    *name = text;
    *rows = out;
    return true;
}
