/*
 * Reads and writes the macro exchange file as big-endian data-stream fields: three fixed-length
 * fields (magic, name, repeat code), an item count, then for each item its text, an icon and, for
 * key rows only, a press/release flag. parse walks the bytes with a Cursor that checks every
 * length before reading, skips the icons without decoding them, and turns each row's text into a
 * pause or, through the caller's KeyLookup, a key. serialize writes the same layout with
 * QDataStream, and read and write go through AtomicFile with the same size cap that parse applies.
 */
#include "ui/macro/MacroExchangeFile.h"

#include "core/AtomicFile.h"
#include "ui/macro/MacroFile.h"
#include "ui/macro/MacroFolder.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QIcon>
#include <QTextBoundaryFinder>

namespace {

// Compared with the magic field once its trailing NULs are cut, and written padded with NULs to
// kMagicBytes.
const char kMagic[] = "Vemlo";
const QString kPixmapEngine = QStringLiteral("QPixmapIconEngine");
// The length prefix a data stream writes for a null QString; qstring reads it as an empty string
// and consumes no text bytes.
constexpr quint32 kNullString = 0xFFFFFFFFu;
// A row's text is a key name or a pause; nothing longer belongs there.
constexpr quint32 kMaxTextBytes = 256;
// A count that is negative as a signed value, or above this, is BadLength before any entry is
// walked.
constexpr qint32 kMaxIconEntries = 16;
constexpr quint32 kMaxIconFileNameBytes = 8192;

// Walks big-endian data-stream fields of a byte array without ever reading
// past its end; every read reports whether the field was there.
class Cursor
{
public:
    explicit Cursor(const QByteArray& data) : m_data(data) {}

    // Never negative, because m_pos only moves forward after a length check has passed.
    int left() const { return m_data.size() - m_pos; }

    bool u32(quint32* value)
    {
        if (left() < 4)
            return false;
        // Most significant byte first: the bytes 00 00 01 02 give 258.
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        *value = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        m_pos += 4;
        return true;
    }

    bool bytes(quint32 count, QByteArray* out)
    {
        // Compared as unsigned, so a count above the int range is refused here rather than
        // wrapping to a negative position.
        if (quint32(left()) < count)
            return false;
        // A null out lets skip share this check.
        if (out)
            *out = m_data.mid(m_pos, int(count));
        m_pos += int(count);
        return true;
    }

    bool skip(quint32 count) { return bytes(count, nullptr); }

private:
    const QByteArray& m_data;
    int m_pos = 0;
};

using Status = MacroExchangeFile::Status;

// A length-prefixed byte field of exactly `size` bytes; its text ends at the
// first NUL.
Status fixedField(Cursor& in, quint32 size, QByteArray* text)
{
    quint32 length = 0;
    if (!in.u32(&length))
        return Status::Truncated;
    // writeFixed always writes exactly size bytes behind its prefix, so any other length is not
    // this format.
    if (length != size)
        return Status::BadLength;
    if (!in.bytes(length, text))
        return Status::Truncated;
    // A padded field keeps only its text: "Vemlo" followed by NULs reads back as "Vemlo".
    const int nul = text->indexOf('\0');
    if (nul >= 0)
        text->truncate(nul);
    return Status::Ok;
}

// A QString of at most maxBytes of UTF-16; a null string reads as empty.
Status qstring(Cursor& in, quint32 maxBytes, QString* out)
{
    quint32 length = 0;
    if (!in.u32(&length))
        return Status::Truncated;
    if (length == kNullString) {
        *out = QString();
        return Status::Ok;
    }
    // UTF-16 takes two bytes per character, so an odd length cannot be a string; a length of 6
    // gives 3 characters.
    if (length > maxBytes || length % 2 != 0)
        return Status::BadLength;
    QByteArray raw;
    if (!in.bytes(length, &raw))
        return Status::Truncated;
    // Each character is built from a high byte and then a low byte, to match the big-endian
    // stream.
    QString text(int(length / 2), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort((uchar(raw.at(2 * i)) << 8) | uchar(raw.at(2 * i + 1))));
    *out = text;
    return Status::Ok;
}

// An image as the data stream holds it: a flag, then a PNG stream when set.
// The PNG is walked chunk by chunk to its end, never decoded.
Status skipImage(Cursor& in)
{
    quint32 present = 0;
    if (!in.u32(&present))
        return Status::Truncated;
    // 0 means no image follows; 1 means a PNG stream follows; any other value is BadLength.
    if (present == 0)
        return Status::Ok;
    if (present != 1)
        return Status::BadLength;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QByteArray head;
    if (!in.bytes(8, &head))
        return Status::Truncated;
    if (head != signature)
        return Status::BadLength;
    // Each chunk is a length, a 4-byte type, its data and a 4-byte CRC. Every pass consumes at
    // least 12 bytes or returns Truncated, so the loop ends on IEND or at the end of the data.
    for (;;) {
        quint32 length = 0;
        QByteArray type;
        if (!in.u32(&length) || !in.bytes(4, &type))
            return Status::Truncated;
        // PNG chunk lengths may not exceed 2^31-1.
        if (length > 0x7FFFFFFFu)
            return Status::BadLength;
        if (!in.skip(length) || !in.skip(4))
            return Status::Truncated;
        if (type == "IEND")
            return Status::Ok;
    }
}

// An icon as the data stream holds it: the engine's name and, for the
// picture engine, its entries. Anything else is not what a macro row carries.
Status skipIcon(Cursor& in)
{
    QString engine;
    if (Status s = qstring(in, kMaxTextBytes, &engine); s != Status::Ok)
        return s;
    // An empty engine name is a null icon, and nothing follows it.
    if (engine.isEmpty())
        return Status::Ok;
    if (engine != kPixmapEngine)
        return Status::BadLength;
    quint32 entries = 0;
    if (!in.u32(&entries))
        return Status::Truncated;
    if (qint32(entries) < 0 || qint32(entries) > kMaxIconEntries)
        return Status::BadLength;
    for (quint32 i = 0; i < entries; ++i) {
        if (Status s = skipImage(in); s != Status::Ok)
            return s;
        QString fileName;
        if (Status s = qstring(in, kMaxIconFileNameBytes, &fileName); s != Status::Ok)
            return s;
        // size (two ints), mode, state
        if (!in.skip(16))
            return Status::Truncated;
    }
    return Status::Ok;
}

// The press/release flag: the bytes "0" or "1" and a NUL.
Status flag(Cursor& in, bool* release)
{
    quint32 length = 0;
    if (!in.u32(&length))
        return Status::Truncated;
    if (length != 2)
        return Status::BadLength;
    QByteArray raw;
    if (!in.bytes(2, &raw))
        return Status::Truncated;
    // Both bytes, including the NUL, must match; any other pair is BadRow, not BadLength.
    if (raw == QByteArray("1\0", 2))
        *release = true;
    else if (raw == QByteArray("0\0", 2))
        *release = false;
    else
        return Status::BadRow;
    return Status::Ok;
}

void writeFixed(QDataStream& out, const QByteArray& text, int size)
{
    // Longer text is cut and shorter text is padded: repeat code "3" in a 4-byte field becomes '3'
    // followed by three NULs.
    QByteArray field = text.left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    out.writeBytes(field.constData(), uint(size));
}

} // namespace

QString MacroExchangeFile::cutToBytes(const QString& name, int maxBytes)
{
    // A name that already fits is returned unchanged.
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // Cuts only at grapheme boundaries, so a multi-byte character or combining sequence is never
    // split. kept is the last boundary whose prefix still fits, so a first grapheme that is too
    // long leaves an empty name.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    int kept = 0;
    for (int pos = finder.toNextBoundary(); pos > 0; pos = finder.toNextBoundary()) {
        if (name.left(pos).toUtf8().size() > maxBytes)
            break;
        kept = pos;
    }
    return name.left(kept);
}

MacroExchangeFile::Status MacroExchangeFile::parse(const QByteArray& data, const KeyLookup& lookup,
                                                   Contents* contents)
{
    // The size is checked before any field is read.
    if (data.size() > kMaxFileBytes)
        return Status::TooLarge;
    Cursor in(data);

    QByteArray magic, name, repeat;
    if (Status s = fixedField(in, kMagicBytes, &magic); s != Status::Ok)
        return s;
    if (magic != kMagic)
        return Status::WrongMagic;
    if (Status s = fixedField(in, kNameBytes, &name); s != Status::Ok)
        return s;
    if (Status s = fixedField(in, kRepeatBytes, &repeat); s != Status::Ok)
        return s;

    Contents read;
    // Cut the same way serialize cuts it. Invalid UTF-8 turns into replacement characters, which
    // makes the name BadName.
    read.name = cutToBytes(QString::fromUtf8(name), kMaxNameBytes);
    if (!MacroFolder::isSafeName(read.name) || read.name.contains(QChar::ReplacementCharacter))
        return Status::BadName;

    bool ok = false;
    // The name and repeat fields must be NUL-padded to their sizes. Because the first byte must be
    // a digit, text such as "-1" fails before the range check.
    read.repeatCode = repeat.toInt(&ok);
    if (!ok || repeat.isEmpty() || repeat.at(0) < '0' || repeat.at(0) > '9'
        || !MacroFile::isValidRepeatCode(read.repeatCode))
        return Status::BadRepeat;

    quint32 count = 0;
    if (!in.u32(&count))
        return Status::Truncated;
    // The count is checked as a signed value, as serialize writes it.
    if (qint32(count) < 0 || qint32(count) > kMaxItems)
        return Status::BadLength;

    int keyEvents = 0;
    for (quint32 i = 0; i < count; ++i) {
        Item item;
        if (Status s = qstring(in, kMaxTextBytes, &item.text); s != Status::Ok)
            return s;
        if (Status s = skipIcon(in); s != Status::Ok)
            return s;
        // Text containing "ms" is a pause, and no flag follows its icon; such text must parse as a
        // delay or the file is BadRow.
        if (item.text.contains(QLatin1String("ms"))) {
            quint32 ms = 0;
            if (!MacroFile::parseDelayText(item.text, &ms))
                return Status::BadRow;
            item.row = MacroRow::delay(ms);
        } else {
            bool release = false;
            if (Status s = flag(in, &release); s != Status::Ok)
                return s;
            // A missing lookup, an unknown key, or a key that maps to a pause row all reject the
            // file.
            if (!lookup || !lookup(item.text, &item.row) || item.row.isDelay())
                return Status::BadRow;
            item.row.release = release;
            // Only key rows count toward kMaxKeyEvents; pauses do not.
            if (++keyEvents > MacroFile::kMaxKeyEvents)
                return Status::TooManyEvents;
        }
        // contents is assigned only once every item has been read, so any failure leaves the
        // caller's Contents as it was.
        read.items << item;
    }
    *contents = read;
    return Status::Ok;
}

MacroExchangeFile::Status MacroExchangeFile::read(const QString& path, const KeyLookup& lookup,
                                                  Contents* contents)
{
    // Through the one reader: a FIFO or device node chosen in the dialog is not opened.
    QByteArray bytes;
    bool exists = false;
    // Reads one byte past the cap, so an oversized file reports TooLarge instead of parsing a cut
    // copy; a missing file reports Truncated.
    if (!AtomicFile::read(path, &bytes, &exists, nullptr, kMaxFileBytes + 1) || !exists)
        return Status::Truncated;
    if (bytes.size() > kMaxFileBytes)
        return Status::TooLarge;
    return parse(bytes, lookup, contents);
}

QByteArray MacroExchangeFile::serialize(const QString& name, int repeatCode, const QVector<Item>& items,
                                        const QString& pictureFolder)
{
    // The file name is appended directly to pictureFolder, so the folder path is expected to end
    // with a separator.
    const QIcon press(pictureFolder + QStringLiteral("MacroDown.png"));
    const QIcon release(pictureFolder + QStringLiteral("MacroUp.png"));
    const QIcon pause(pictureFolder + QStringLiteral("MacroTime.png"));

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_5_6);  // format 17, which other installations read
    out.setByteOrder(QDataStream::BigEndian);

    writeFixed(out, QByteArray(kMagic), kMagicBytes);
    writeFixed(out, cutToBytes(name, kMaxNameBytes).toUtf8(), kNameBytes);
    writeFixed(out, QByteArray::number(repeatCode), kRepeatBytes);
    // Written as qint32; parse reads it as u32 and checks it as a signed value.
    out << qint32(items.size());
    for (const Item& item : items) {
        // A QString goes out as a byte length followed by UTF-16, which qstring reads back.
        out << item.text;
        if (item.row.isDelay()) {
            out << pause;
        } else {
            out << (item.row.release ? release : press);
            // A const char* is written with its terminating NUL, giving the 2-byte field that
            // flag() requires.
            out << (item.row.release ? "1" : "0");
        }
    }
    return data;
}

bool MacroExchangeFile::write(const QString& path, const QString& name, int repeatCode, const QVector<Item>& items,
                              const QString& pictureFolder)
{
    const QByteArray data = serialize(name, repeatCode, items, pictureFolder);
    return AtomicFile::write(path, data);
}
