#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one record of the macro saves a mouse has not taken yet. A save is
// written here with its file, before anything is sent, and belongs to the
// mouse and profile it was made on; it stays with the person's settings
// (Macro.ini, group "PendingMacroSaves") until that mouse's image is seen to
// hold what the file holds, or until a mouse that answers has no room for it.
// A closed link, a sleeping or unplugged mouse or a profile switch leave it
// standing. While one stands, no mouse's copy of that macro replaces its file.
//
// One key per save: "CID<cc>_MID<mm>_P<p>_<name>", <cc> and <mm> the device's
// ids in two upper-case hexadecimal digits (as in the device cache's names),
// <p> the mouse's profile 0..3 in which a button plays the macro, or "x" for a
// save made before the profile was known or on a profile where no button
// plays it (taken by the first profile read in which a button plays it),
// <name> the macro's name percent-encoded (UTF-8). The value is the save's
// place in the order saved (a decimal number; "1" in older files), followed,
// for a macro renamed while its save waits, by ";as:" and the percent-encoded
// name the mouse's buttons still play it under ("as:<name>" alone in older
// files).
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
    };

    // One waiting save.
    struct Save
    {
        QString name;     // the macro, as its file is named
        QString onMouse;  // the name the mouse's buttons play it under
        int profile = -1; // -1: taken by the first profile that plays it
        qint64 order = 0; // later saves have larger numbers
    };

    static QString deviceKey(quint8 cid, quint8 mid);

    // The save of `name` made on `target`; a save of it already standing there
    // keeps its place and the name the mouse plays it under. False when the
    // settings could not be written.
    static bool mark(const Target& target, const QString& name);
    // The save reached the mouse, or is no more to be sent.
    static void clear(const QString& device, const Save& save);
    // No button of the save's profile plays it: it waits, in its place in the
    // order, for the first profile read in which one does.
    static void toAnyProfile(const QString& device, const Save& save);
    // The saves waiting for this device and profile, and those whose profile
    // was not known, in the order saved.
    static QList<Save> waiting(const QString& device, int profile);
    // A copy of the macro `name` read from any mouse must not replace its
    // file: a save of it (or of the macro it was renamed to) stands.
    static bool holdsBack(const QString& name);
    // The macro was renamed: its waiting saves follow it. False when the
    // settings could not be written.
    static bool rename(const QString& oldName, const QString& newName);
    // The macro was deleted: nothing of it waits any more.
    static void forget(const QString& name);
};
