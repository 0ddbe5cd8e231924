/*
 * Lists every file writer of the program as a ProgramWriter: a name, a function giving the path it
 * writes, and a write taking a small or a large content. Writers that keep files below `home`
 * capture it in their lambdas, and the others use the program's own path functions. The large
 * content differs from the small one in length or, for the flash images, in every byte. The
 * full-disk room is left at its default except for the two image writers.
 */
#include "ProgramWriters.h"

#include "core/AppPaths.h"
#include "core/FileCreation.h"
#include "core/SettingsStore.h"
#include "device/DeviceCache.h"
#include "platform/AutoStart.h"
#include "platform/Registry.h"
#include "ui/buttons/ConfigurationFile.h"
#include "ui/macro/MacroExchangeFile.h"
#include "ui/macro/MacroFile.h"
#include "ui/settings/UpdateLog.h"

#include <QDir>

#include <cstring>

namespace {
// Gives 2*count rows: a key row whose third argument alternates 0 and 1, then a delay of 10+i, so
// count 2 gives key, 10, key, 11.
QVector<MacroRow> macroRows(int count)
{
    QVector<MacroRow> rows;
    for (int i = 0; i < count; ++i)
        rows << MacroRow::key(QStringLiteral("0x04"), 1, i % 2) << MacroRow::delay(10 + i);
    return rows;
}

// Every byte of the image is set to `byte`, so images filled with 1 and 2 have the same size and
// differ in every byte.
FlashDataMap imageFilledWith(char byte)
{
    FlashDataMap image;
    std::memset(&image, byte, sizeof image);
    return image;
}

// Gives `count` lines of 60 'l' characters each.
QStringList lines(int count)
{
    return QVector<QString>(count, QString(60, 'l')).toList();
}
}  // namespace

QVector<ProgramWriter> programWriters(const QString& home)
{
    QVector<ProgramWriter> writers;
    writers << ProgramWriter{
        QStringLiteral("macro file"),
        [home] { return home + QStringLiteral("/macros/m1.txt"); },
        [home](bool large) {
            // Makes the macros folder through the program's own folder maker before the write.
            FileCreation::makeFolders(home + QStringLiteral("/macros"));
            return MacroFile::write(home + QStringLiteral("/macros/m1.txt"), 3, macroRows(large ? 35 : 2),
                                    MacroFile::WriteMode::CreateOrReplace);
        }};
    writers << ProgramWriter{
        QStringLiteral("macro exchange file"),
        [home] { return home + QStringLiteral("/m1.macro"); },
        [home](bool large) {
            QVector<MacroExchangeFile::Item> items;
            for (const MacroRow& row : macroRows(large ? 35 : 2))
                items << MacroExchangeFile::Item{QStringLiteral("A"), row};
            return MacroExchangeFile::write(home + QStringLiteral("/m1.macro"), QStringLiteral("m1"), 1, items,
                                            home + QStringLiteral("/"));
        }};
    writers << ProgramWriter{
        QStringLiteral("configuration export"),
        [home] { return home + QStringLiteral("/export.cfg"); },
        [home](bool large) {
            // Both images have sizeof(FlashDataMap) bytes, so the room is negative: the large
            // write gets less room than the small file takes.
            return ConfigurationFile::write(home + QStringLiteral("/export.cfg"), imageFilledWith(large ? 2 : 1),
                                            ConfigurationFile::Model());
        },
        -1000};
    writers << ProgramWriter{
        QStringLiteral("device cache"),
        [] { return DeviceCacheFilePath(DeviceCacheFileName(0x33, 0x07)); },
        [](bool large) { return SaveDeviceCache(DeviceCacheFileName(0x33, 0x07), imageFilledWith(large ? 2 : 1)); },
        -1000};
    writers << ProgramWriter{
        QStringLiteral("autostart entry"),
        [] { return AutoStart::entryPath(); },
        [](bool large) {
            // A 400-character folder name makes the large entry longer than the small one.
            return AutoStart::enable(large ? QStringLiteral("/opt/") + QString(400, 'p') + QStringLiteral("/run")
                                           : QStringLiteral("/usr/bin/run"));
        }};
    writers << ProgramWriter{
        QStringLiteral("update log, appended"),
        [] { return UpdateLog::filePath(); },
        [](bool large) { return UpdateLog::append(QStringLiteral("entry"), lines(large ? 40 : 1)); }};
    writers << ProgramWriter{
        QStringLiteral("update log, shortened"),
        [] { return UpdateLog::filePath(); },
        [](bool large) {
            // Past the size bound, the oldest half is dropped in a rewrite of the whole log.
            return UpdateLog::append(QStringLiteral("entry"), lines(large ? 4500 : 4200));
        }};
    writers << ProgramWriter{
        QStringLiteral("settings"),
        [] { return AppPaths::macroIniPath(); },
        [](bool large) {
            // 4000 or 10 's' characters under one key, so the large write grows the file.
            return SettingsStore::instance()->setValue(QStringLiteral("Test"), QStringLiteral("Value"),
                                                       QString(large ? 4000 : 10, 's'));
        }};
    writers << ProgramWriter{
        QStringLiteral("registry"),
        [] { return Registry::filePath(); },
        [](bool large) {
            return Registry::setValue(QStringLiteral("Software\\Test"), QStringLiteral("Value"),
                                      QString(large ? 4000 : 10, 'r'));
        }};
    return writers;
}
