#pragma once

#include <QByteArray>
#include <QVariantMap>

class QTextCodec;

// The text of a settings file in QSettings' INI format (both its INI and, on
// this system, its native format), turned into values and back in memory.
// Files written by QSettings before read the same, and the text written is
// byte for byte the one QSettings writes of the same values to a new file:
// "[General]" for keys outside a group, groups and keys in sorted order,
// escapes, quoting, lists, and "@ByteArray(...)", "@Variant(...)" and the
// other tagged values. Nothing touches the disk, so a read needs no room to
// write anything.
//
// `codec` is the text codec of QSettings::setIniCodec; null writes every
// character outside ASCII as an escape and reads bytes as Latin-1. A file that
// starts with the UTF-8 byte order mark is read as UTF-8.
class IniText
{
public:
    // Every key ("group/name") of the text and its value. Lines that are not
    // settings are skipped, as QSettings skips them.
    static QVariantMap values(const QByteArray& text, QTextCodec* codec);
    // The text of `values`; empty when there are none.
    static QByteArray text(const QVariantMap& values, QTextCodec* codec);
};
