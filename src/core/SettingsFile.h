#pragma once

#include <QSettings>
#include <QString>
#include <QVariantMap>

class QTextCodec;

// A file of QSettings' own format (INI), read and written whole. A write that
// cannot all reach the disk keeps the old file as it was and says so.
//
// The person's file is read and written only through the program's one reader
// and writer (AtomicFile), which decides what a link, a FIFO or a device node
// at the path means and never blocks on what stands there. The bytes become
// values and back in memory (IniText), in the text QSettings has always
// written, so a read needs no room to write and a write needs room only where
// the file goes. QSettings is never given the path: it opens it with a
// blocking open, makes its copy and lock file beside it (beside a link, not
// its target), and its final flush may fail inside its save file's commit,
// which then renames a cut file over the old one and leaves status() at
// NoError.
class SettingsFile
{
public:
    // `codec` as for QSettings::setIniCodec; null keeps QSettings' default.
    // Both formats are the same INI text here: `format` names which one the
    // caller's file is, and changes nothing.
    SettingsFile(const QString& path, QSettings::Format format, const char* codec = nullptr);

    // Every key ("group/name") and its value into *values; empty when the file
    // is absent. False, with *values empty, when the file is there but could
    // not be read (no permission to read it, a folder, a FIFO or a device node
    // in its place, a dangling link or a link loop): what it holds is unknown, so no write may be
    // built on that read. `error` (when given) then says why.
    bool read(QVariantMap* values, QString* error = nullptr) const;
    // Replaces the whole file with `values`. False when it could not be
    // written; the file at the path is then as it was, and `error` (when
    // given) says why.
    bool write(const QVariantMap& values, QString* error = nullptr) const;

    QString path() const { return m_path; }

private:
    // The codec named at construction, or null.
    QTextCodec* codec() const;

    QString m_path;
    const char* m_codec;
};
