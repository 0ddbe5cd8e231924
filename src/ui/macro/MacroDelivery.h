#pragma once

#include "core/HeldChanges.h"
#include "device/FlashDataMap.h"
#include "ui/macro/PendingMacroSaves.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// Brings the mouse in line with the macro saves it has not taken yet (the
// record, PendingMacroSaves): the one component that sends them. A save asks
// for a delivery and returns; nothing waits for the mouse inside a click.
//
// A delivery sends the record's saves for the open mouse and the profile of its
// working image, one at a time in the order saved, each built from the macro's
// file. It runs when the hold after a save is over (1.5 s, or at once for a
// repeat change alone), sooner when something overtakes the hold (the
// program's end, leaving the device, another profile chosen: HeldChanges), and
// after every read of the mouse's configuration (opened, woken, switched back,
// the next start). A save ends when the mouse is known to hold what its file
// holds, or when a mouse that answers has no room for it (`refused`).
//
// GUI thread.
class MacroDelivery : public QObject
{
    Q_OBJECT

public:
    static MacroDelivery* instance();

    // The hold after a save before its delivery: 1.5 s after a change of
    // events (a later save restarts it), none for a repeat change alone.
    static constexpr int kHoldMs = 1500;
    void deliverAfter(int holdMs);

    // What sending one saved macro came to.
    enum class Result {
        Held,       // every button that plays it holds the file's macro
        NotPlayed,  // no button of the image plays it
        Refused,    // a mouse that answers did not take it
        Offline,    // the mouse did not answer (or its image is not read yet)
        NoFile,     // its file cannot be read: nothing to send yet
    };
    // The saved macro `name`, as its file holds it, to every button of the
    // working image that plays it, under `onMouse` when the mouse still plays
    // it under an earlier name (renamed first). Buttons that hold it already
    // are not written.
    static Result sendToButtons(const QString& name, const QString& onMouse);
    // The buttons of `image` that play the macro `name` (the six that can hold one).
    static QList<int> buttonsPlaying(const FlashDataMap& image, const QString& name);

    // Ends the saves the mouse is known to hold (its confirmed image). A save
    // of this profile that no button of it plays any more waits, as one made
    // before the profile was read, for a profile that does.
    void endTaken();
    // Where a save of `name` made now belongs: the open mouse, and the profile
    // of its image when a button there plays the macro. A profile that does not
    // play it is no more its profile than one not read yet: the first profile
    // read where a button plays it takes it.
    static PendingMacroSaves::Target saveTarget(const QString& name);
    // A saved macro was written to the mouse outside a delivery (a button
    // given it): its saves end once the mouse has answered behind the write.
    void watchForTaken();

    // For tests: no hold, no delivery, nothing waited for.
    void resetForTests();

signals:
    // Saves a mouse that answers had no room for; they no longer wait.
    void refused(const QStringList& names);

private:
    MacroDelivery();
    void holdOver();
    // `tellOffline`: the mouse away is said (the offline notice): a save's own
    // delivery, not a read's or the way out's.
    void deliver(bool tellOffline);
    void deliverPass(bool tellOffline);

    // The hold (object name "macroSaveHold").
    QTimer* m_hold = nullptr;
    // Registers the hold with HeldChanges while it runs.
    std::unique_ptr<HeldChanges::Hold> m_held;
    // A hold asked for during a delivery starts after it (ms; -1: none).
    int m_holdAsked = -1;
    // Polls, while saves sent are not yet known to be taken, for the mouse's
    // answer behind them.
    QTimer m_taken;
    int m_takenPolls = 0;
    // A delivery asked for while one runs (a notice it raised runs the event
    // loop) follows it rather than running inside it.
    bool m_delivering = false;
    bool m_again = false;
};
