#include "core/IniText.h"

#include <QDataStream>
#include <QDateTime>
#include <QMetaType>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>

#include <climits>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Characters that end a run of plain text in a line (Special), and the blanks
// skipped before a line (Space).
enum : unsigned char { Space = 0x1, Special = 0x2 };

unsigned char traitsOf(char c)
{
    switch (c) {
    case '\t':
    case ' ':
        return Space;
    case '\n':
    case '\r':
        return Space | Special;
    case '"':
    case ';':
    case '=':
    case '\\':
        return Special;
    default:
        return 0;
    }
}

// ---- keys ----------------------------------------------------------------

void escapedKey(const QString& key, QByteArray& out)
{
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            char hex[4];
            for (int i = 3; i >= 0; --i) {
                hex[i] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            out.append(hex, 4);
        }
    }
}

void unescapedKey(const QByteArray& key, int from, int to, QString& out)
{
    int i = from;
    while (i < to) {
        int ch = uchar(key.at(i));
        if (ch == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            out += QLatin1Char(char(ch));
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (key.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = first + digits <= to;
        if (ok)
            ch = key.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(ch);
        i = first + digits;
    }
}

// "a//b/" is "a/b": how QSettings names a key it is asked for.
QString normalizedKey(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// ---- values as text ------------------------------------------------------

QString variantToString(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString result = v.toString();
        if (result.contains(QChar::Null))
            result = QLatin1String("@String(") + result + QLatin1Char(')');
        else if (result.startsWith(QLatin1Char('@')))
            result.prepend(QLatin1Char('@'));
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = v.userType() == QMetaType::QDateTime;
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            s << v;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(a.constData(), a.size())
            + QLatin1Char(')');
    }
    }
}

// The items of "@Rect(1 2 3 4)" and its kin, from the "(" at `open`.
QStringList splitArgs(const QString& s, int open)
{
    QStringList result;
    QString item;
    for (int i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(')')) {
            result.append(item);
        } else if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// Whether a streamed value can be read within the bytes given: Qt sets aside
// room for a list's stated count before it reads a single item, so a number
// changed by hand in a file could have it ask for gigabytes and end the
// program. The kinds a setting is kept as are walked through, every count held
// against the bytes left; any other kind is not read.
bool boundedVariant(QDataStream& in, bool nullFlag, int depth);

bool skipBytes(QDataStream& in, quint32 n)
{
    return in.skipRawData(int(n)) == int(n);
}

// A QString or QByteArray: its length in bytes (all ones for a null one), then
// the bytes.
bool boundedText(QDataStream& in)
{
    quint32 length = 0;
    in >> length;
    if (in.status() != QDataStream::Ok)
        return false;
    return length == 0xFFFFFFFFu || (length <= quint32(INT_MAX) && skipBytes(in, length));
}

// A count of items that each take at least `least` bytes: no more than the
// bytes left can hold.
bool boundedCount(QDataStream& in, quint32 least, quint32* count)
{
    in >> *count;
    const qint64 left = in.device()->bytesAvailable();
    return in.status() == QDataStream::Ok && qint64(*count) * least <= left;
}

// A value's type as the stream names it; before Qt 5's streams some types had
// numbers of their own (a float was 135).
quint32 streamedType(QDataStream& in)
{
    quint32 type = 0;
    in >> type;
    if (in.version() < QDataStream::Qt_5_0 && type >= 128)
        type -= 97;
    return type;
}

bool boundedVariant(QDataStream& in, bool nullFlag, int depth)
{
    if (depth > 32)
        return false;
    const quint32 type = streamedType(in);
    if (nullFlag) {
        quint8 isNull = 0;
        in >> isNull;
    }
    if (in.status() != QDataStream::Ok)
        return false;
    const quint32 itemLeast = nullFlag ? 5 : 4;  // a streamed value's own header
    quint32 count = 0;
    switch (type) {
    case QMetaType::Bool:
        return skipBytes(in, 1);
    case QMetaType::Int:
    case QMetaType::UInt:
        return skipBytes(in, 4);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return skipBytes(in, 8);
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return boundedText(in);
    case QMetaType::QStringList:
        if (!boundedCount(in, 4, &count))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!boundedText(in))
                return false;
        }
        return true;
    case QMetaType::QVariantList:
        if (!boundedCount(in, itemLeast, &count))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!boundedVariant(in, nullFlag, depth + 1))
                return false;
        }
        return true;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        if (!boundedCount(in, 4 + itemLeast, &count))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!boundedText(in) || !boundedVariant(in, nullFlag, depth + 1))
                return false;
        }
        return true;
    default:
        return false;
    }
}

bool safeToStream(const QByteArray& a, QDataStream::Version version)
{
    QDataStream in(a);
    in.setVersion(version);
    // Dates and times, the geometry types and colours are read field by
    // field, so they are bounded too, but only on their own: their sizes
    // differ by version.
    switch (streamedType(in)) {
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: case QMetaType::QRect:
    case QMetaType::QRectF: case QMetaType::QSize: case QMetaType::QSizeF: case QMetaType::QPoint:
    case QMetaType::QPointF: case QMetaType::QLine: case QMetaType::QLineF: case QMetaType::QChar:
    case QMetaType::Float: case QMetaType::QColor:
        return true;
    default:
        break;
    }
    in.device()->seek(0);
    in.resetStatus();
    return boundedVariant(in, version >= QDataStream::Qt_4_2, 0);
}

QVariant stringToVariant(const QString& s)
{
    if (!s.startsWith(QLatin1Char('@')))
        return s;
    if (s.endsWith(QLatin1Char(')'))) {
        if (s.startsWith(QLatin1String("@ByteArray("))) {
            return s.midRef(11, s.size() - 12).toLatin1();
        } else if (s.startsWith(QLatin1String("@String("))) {
            return s.mid(8, s.size() - 9);
        } else if (s.startsWith(QLatin1String("@Variant(")) || s.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = s.at(1) == QLatin1Char('D');
            QByteArray a = s.midRef(dateTime ? 10 : 9).toLatin1();
            const QDataStream::Version version = dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0;
            if (!safeToStream(a, version))
                return QVariant();
            QDataStream stream(&a, QIODevice::ReadOnly);
            stream.setVersion(version);
            QVariant result;
            stream >> result;
            return result;
        } else if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList args = splitArgs(s, 5);
            if (args.size() == 4)
                return QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList args = splitArgs(s, 5);
            if (args.size() == 2)
                return QSize(args[0].toInt(), args[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList args = splitArgs(s, 6);
            if (args.size() == 2)
                return QPoint(args[0].toInt(), args[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

QVariant stringListToVariant(const QStringList& list)
{
    QStringList strings = list;
    for (int i = 0; i < strings.size(); ++i) {
        const QString& s = strings.at(i);
        if (!s.startsWith(QLatin1Char('@')))
            continue;
        if (s.size() >= 2 && s.at(1) == QLatin1Char('@')) {
            strings[i].remove(0, 1);
        } else {
            // A tagged item: every item is a value of its own.
            QVariantList values;
            values.reserve(list.size());
            for (const QString& item : list)
                values.append(stringToVariant(item));
            return values;
        }
    }
    return strings;
}

// ---- escapes ---------------------------------------------------------------

void escapedString(const QString& str, QByteArray& out, QTextCodec* codec)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const bool useCodec = codec && !str.startsWith(QLatin1String("@ByteArray("))
        && !str.startsWith(QLatin1String("@Variant("));
    const int start = out.size();
    const QChar* unicode = str.unicode();
    for (int i = 0; i < str.size(); ++i) {
        const uint ch = unicode[i].unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A hexadecimal digit after a hexadecimal escape would be read as part of it.
        if (escapeNextIfDigit && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (useCodec) {
                out += codec->fromUnicode(&unicode[i], 1);
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void escapedStringList(const QStringList& strings, QByteArray& out, QTextCodec* codec)
{
    // An empty list is told apart from a list of one empty text.
    if (strings.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (int i = 0; i < strings.size(); ++i) {
        if (i != 0)
            out += ", ";
        escapedString(strings.at(i), out, codec);
    }
}

void chopTrailingBlanks(QString& str, int limit)
{
    int n = str.size() - 1;
    while (n >= limit && (str.at(n) == QLatin1Char(' ') || str.at(n) == QLatin1Char('\t')))
        str.truncate(n--);
}

// The value of a digit of base 8 or 16, -1 for a character that is none.
int digitValue(char ch, int base)
{
    if (ch >= '0' && ch <= '7')
        return ch - '0';
    if (base == 8)
        return -1;
    if (ch == '8' || ch == '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The value between `from` and `to`: one text, or a list when it holds a
// comma outside quotes (true then, with the items in *list).
bool unescapedValue(const QByteArray& str, int from, int to, QString& text, QStringList& list, QTextCodec* codec)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool isList = false;
    bool inQuotes = false;
    bool currentIsQuoted = false;
    int i = from;
    // Number: the digits of a hexadecimal or octal escape.
    enum class State { SkipSpaces, Normal, Number, End };
    State state = State::SkipSpaces;
    int chopLimit = 0;
    uint escapeValue = 0;
    int escapeBase = 8;

    while (state != State::End) {
        switch (state) {
        case State::SkipSpaces:
            while (i < to && (str.at(i) == ' ' || str.at(i) == '\t'))
                ++i;
            state = State::Normal;
            chopLimit = text.size();
            break;
        case State::Normal: {
            if (i >= to) {
                if (!currentIsQuoted)
                    chopTrailingBlanks(text, chopLimit);
                state = State::End;
                break;
            }
            const char c = str.at(i);
            if (c == '\\') {
                ++i;
                if (i >= to) {
                    state = State::End;
                    break;
                }
                const char ch = str.at(i++);
                bool known = false;
                for (const auto& e : escapes) {
                    if (ch == e[0]) {
                        text += QLatin1Char(e[1]);
                        known = true;
                        break;
                    }
                }
                if (known) {
                    chopLimit = text.size();
                    break;
                }
                if (ch == 'x') {
                    escapeValue = 0;
                    if (i >= to) {
                        state = State::End;
                        break;
                    }
                    if (digitValue(str.at(i), 16) >= 0) {
                        escapeBase = 16;
                        state = State::Number;
                        break;
                    }
                } else if (ch >= '0' && ch <= '7') {
                    escapeValue = uint(ch - '0');
                    escapeBase = 8;
                    state = State::Number;
                    break;
                } else if (ch == '\n' || ch == '\r') {
                    // A line break escaped continues the value on the next line.
                    if (i < to) {
                        const char next = str.at(i);
                        if ((next == '\n' || next == '\r') && next != ch)
                            ++i;
                    }
                }
                // Any other escaped character is dropped.
                chopLimit = text.size();
            } else if (c == '"') {
                ++i;
                currentIsQuoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes)
                    state = State::SkipSpaces;
            } else if (c == ',' && !inQuotes) {
                if (!currentIsQuoted)
                    chopTrailingBlanks(text, chopLimit);
                if (!isList) {
                    isList = true;
                    list.clear();
                }
                list.append(text);
                text.clear();
                currentIsQuoted = false;
                ++i;
                state = State::SkipSpaces;
            } else {
                int j = i + 1;
                while (j < to && str.at(j) != '\\' && str.at(j) != '"' && str.at(j) != ',')
                    ++j;
                if (codec)
                    text += codec->toUnicode(str.constData() + i, j - i);
                else
                    text += QString::fromLatin1(str.constData() + i, j - i);
                i = j;
            }
            break;
        }
        case State::Number: {
            const int digit = i < to ? digitValue(str.at(i), escapeBase) : -1;
            if (digit >= 0) {
                escapeValue = escapeValue * uint(escapeBase) + uint(digit);
                ++i;
                break;
            }
            text += QChar(escapeValue);
            state = i < to ? State::Normal : State::End;
            chopLimit = text.size();
            break;
        }
        case State::End:
            break;
        }
    }
    if (isList)
        list.append(text);
    return isList;
}

// ---- lines -----------------------------------------------------------------

// The next line from dataPos: its start and length, and where its first "="
// outside quotes is (-1 without one). Blank lines and comments are passed
// over; a line break escaped with "\" or inside quotes continues the line.
bool readLine(const QByteArray& data, int& dataPos, int& lineStart, int& lineLen, int& equalsPos)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLen && (traitsOf(data.at(lineStart)) & Space))
        ++lineStart;

    int i = lineStart;
    while (i < dataLen) {
        char ch = data.at(i);
        while (!(traitsOf(ch) & Special)) {
            if (++i == dataLen)
                goto lineEnd;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto lineEnd;
            }
        } else if (ch == '\\') {
            if (i < dataLen) {
                const char escaped = data.at(i++);
                if (i < dataLen) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                // A comment line.
                while (i < dataLen && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < dataLen && (traitsOf(data.at(i)) & Space))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto lineEnd;
            }
        }
    }
lineEnd:
    dataPos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// The settings of one group's lines into *values, each key below `prefix`.
void readSection(const QString& prefix, const QByteArray& data, QTextCodec* codec, QVariantMap* values)
{
    int dataPos = 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = 0;
    while (readLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        if (equalsPos == -1)
            continue;
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        QString key = prefix;
        unescapedKey(data, lineStart, keyEnd, key);
        QString text;
        QStringList list;
        const bool isList = unescapedValue(data, equalsPos + 1, lineStart + lineLen, text, list, codec);
        values->insert(key, isList ? stringListToVariant(list) : stringToVariant(text));
    }
}

}  // namespace

QVariantMap IniText::values(const QByteArray& data, QTextCodec* codec)
{
    // Each group's lines (a group may stand in several places), by the group's
    // key prefix: "" for the keys outside a group.
    QMap<QString, QByteArray> sections;
    QString currentSection;
    int currentSectionStart = 0;
    int dataPos = 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = 0;

    if (data.startsWith("\xEF\xBB\xBF")) {
        codec = QTextCodec::codecForName("UTF-8");
        dataPos = 3;
    }
    auto flush = [&] {
        QByteArray& lines = sections[currentSection];
        if (!lines.isEmpty())
            lines.append('\n');
        lines += data.mid(currentSectionStart, lineStart - currentSectionStart);
    };
    while (readLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        if (data.at(lineStart) != '[')
            continue;
        flush();
        const int close = data.indexOf(']', lineStart);
        QByteArray name = close == -1 || close >= lineStart + lineLen ? data.mid(lineStart + 1, lineLen - 1)
                                                                      : data.mid(lineStart + 1, close - lineStart - 1);
        name = name.trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0) {
            currentSection.clear();
        } else {
            if (name.compare("%general", Qt::CaseInsensitive) == 0) {
                currentSection = QLatin1String(name.constData() + 1);
            } else {
                currentSection.clear();
                unescapedKey(name, 0, name.size(), currentSection);
            }
            currentSection += QLatin1Char('/');
        }
        currentSectionStart = dataPos;
    }
    lineStart = data.size();
    flush();

    QVariantMap parsed;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        readSection(it.key(), it.value(), codec, &parsed);
    // A key is known by its normal form ("a//b" as "a/b"), as QSettings looks
    // it up, and has the value QSettings gives for it: so what is read is
    // what writing it again keeps, and a stray slash in a file edited by hand
    // does not leave every later write refused.
    QVariantMap values;
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
        const QString key = normalizedKey(it.key());
        if (!key.isEmpty())
            values.insert(key, parsed.value(key));
    }
    return values;
}

QByteArray IniText::text(const QVariantMap& values, QTextCodec* codec)
{
    // Keys by their normal form, as QSettings stores them (the last of two
    // keys of the same form wins).
    QMap<QString, QVariant> keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.key().isEmpty())
            keys.insert(normalizedKey(it.key()), it.value());
    }
    // Groups are the first part of a key; "" holds the keys outside one.
    QMap<QString, QMap<QString, QVariant>> groups;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        if (slash == -1)
            groups[QString()].insert(it.key(), it.value());
        else
            groups[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }

    QByteArray out;
    bool first = true;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QByteArray header;
        escapedKey(group.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        if (!first)
            out += '\n';
        first = false;
        out += header + '\n';
        for (auto it = group.value().cbegin(); it != group.value().cend(); ++it) {
            escapedKey(it.key(), out);
            out += '=';
            const QVariant& value = it.value();
            // A list of one item is written as a single tagged value.
            if (value.userType() == QMetaType::QStringList
                || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
                QStringList strings;
                for (const QVariant& item : value.toList())
                    strings.append(variantToString(item));
                escapedStringList(strings, out, codec);
            } else {
                escapedString(variantToString(value), out, codec);
            }
            out += '\n';
        }
    }
    return out;
}
