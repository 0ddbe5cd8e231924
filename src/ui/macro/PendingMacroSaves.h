#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Saved macros the mouse has not taken yet while their files keep what was
// saved: the program ended while the save was on its way (the mouse away), or
// the mouse switched to another profile first. The save belongs to the mouse
// and profile it was made on; it waits with the person's settings (Macro.ini,
// group "PendingMacroSaves") until that profile is read again, and is sent
// then. While one waits, no copy read from that mouse replaces that macro's
// file; copies from other mice are not held back.
//
// One key per save: "CID<cc>_MID<mm>_P<p>_<name>", <cc> and <mm> the device's
// ids in two upper-case hexadecimal digits (as in the device cache's names),
// <p> the mouse's profile 0..3, or "x" for a save made before the profile was
// known (taken by the first profile read in which a button plays the macro),
// <name> the macro's name percent-encoded (UTF-8). The value is "1", or, for a
// macro renamed while its save waits, "as:" and the percent-encoded name the
// mouse's buttons still play it under.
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

    // One waiting save.
    struct Save
    {
        QString name;     // the macro, as its file is named
        QString onMouse;  // the name the mouse's buttons play it under
        int profile = -1; // -1: taken by the first profile that plays it
    };

    static QString deviceKey(quint8 cid, quint8 mid);

    // False when the settings could not be written.
    static bool mark(const Target& target, const QString& name);
    // The save reached the mouse, or is no more to be sent.
    static void clear(const QString& device, const Save& save);
    // The saves waiting for this device and profile, and those whose profile
    // was not known.
    static QList<Save> waiting(const QString& device, int profile);
    // A copy of the macro `name` read from this device must not replace its
    // file: a save of it (or of the macro it was renamed to) waits there.
    static bool holdsBack(const QString& device, const QString& name);
    // The macro was renamed: its waiting saves follow it. False when the
    // settings could not be written.
    static bool rename(const QString& oldName, const QString& newName);
    // The macro was deleted: nothing of it waits any more.
    static void forget(const QString& name);
};
