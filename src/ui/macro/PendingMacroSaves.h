#pragma once

#include <QString>
#include <QStringList>

// Saved macros the mouse has not taken yet while their files keep what was
// saved: the program ended while the save was on its way (the mouse away), or
// the mouse switched to another profile first. The save belongs to the mouse
// and profile it was made on; it waits with the person's settings (Macro.ini,
// group "PendingMacroSaves") until that profile is read again, and is sent
// then. While one waits, no copy read from a mouse replaces that macro's file.
//
// One key per save: "CID<cc>_MID<mm>_P<p>_<name>", <cc> and <mm> the device's
// ids in two upper-case hexadecimal digits (as in the device cache's names),
// <p> the mouse's profile 0..3, or "x" for a save made before the profile was
// known (the profile read next takes it), <name> the macro's name
// percent-encoded (UTF-8).
//
// GUI thread.
class PendingMacroSaves
{
public:
    // Where a save goes: the open device and the profile of the working image.
    struct Target
    {
        QString device;          // empty: no device is open
        int profile = -1;        // -1: not known
        bool imageRead = false;  // the working image is what the mouse holds
        // The open device and its working image now.
        static Target current();
        // The working image is still of this device and profile: a change sent
        // now reaches the profile the save was made on. Also true when the
        // save's image was not read (nothing to compare: the writers decide).
        bool stillCurrent() const;
    };

    static QString deviceKey(quint8 cid, quint8 mid);

    // False when the settings could not be written.
    static bool mark(const Target& target, const QString& name);
    // The save reached the mouse (or is no more to be sent).
    static void clear(const Target& target, const QString& name);
    // The macros waiting for this device and profile (and those whose profile
    // was not known).
    static QStringList names(const QString& device, int profile);
    static bool pendingAnywhere(const QString& name);
};
