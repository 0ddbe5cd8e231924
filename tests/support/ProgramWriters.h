#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

#include <functional>

// Every writer of a file the program keeps, as a test drives it: where it
// writes, and a write of a small or a large content (the large one always
// differs from the small one). `room` is the extra room a full-disk test
// leaves for the large write, counted from the small file's size.
struct ProgramWriter
{
    QString name;
    std::function<QString()> path;
    std::function<bool(bool large)> write;
    qint64 room = 100;
};

Q_DECLARE_METATYPE(ProgramWriter)

// The writers; files that the program writes below a folder of the test's own
// (macro files, exports) go below `home`.
QVector<ProgramWriter> programWriters(const QString& home);
