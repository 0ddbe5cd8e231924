#pragma once

#include <QString>

// Start with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart) that starts the
// program, plus the Run value of the registry layer that the program keeps for
// its own records.
class AutoStart
{
public:
    // "<autostart folder>/orvex-desklink.desktop".
    static QString entryPath();
    // The desktop entry that starts `programPath` (an absolute path); empty when
    // the path cannot be written into an entry (relative, or holding a line break).
    static QByteArray entryText(const QString& programPath);
    // Writes the entry atomically and the Run value (named after the program file
    // without its extension). False when either could not be written; the
    // entry is then taken back, and `failed` (when given) names the file that
    // could not be written.
    static bool enable(const QString& programPath, QString* failed = nullptr);
    // Removes both; removing what is not there succeeds. False when either
    // stays, `failed` naming it; an entry that cannot be removed keeps its Run value.
    static bool disable(const QString& programPath, QString* failed = nullptr);
    // Whether the desktop will start `programPath` at the next session: the
    // entry is there, is the program's own and is not switched off.
    static bool isEnabled(const QString& programPath);
};
