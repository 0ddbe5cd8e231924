#pragma once

#include <functional>

// Changes the person has made and been told are kept, held back by a wait
// before they go to the mouse (the hold after a macro save, the wait notice of
// an import or a reset). Anything that would overtake such a wait
// (the program's end, leaving the device page, a profile switch,
// a reset or an import) first has them sent, so that they reach the mouse the
// change was made for before its link closes or its configuration is replaced;
// the wait then ends without sending them again.
//
// GUI thread only.
class HeldChanges
{
public:
    // One held change, for as long as the object lives (the scope of the wait).
    class Hold
    {
    public:
        explicit Hold(std::function<void()> send);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // Sends the change now, unless it went already.
        void finish();
        bool finished() const { return m_finished; }

    private:
        std::function<void()> m_send;
        bool m_finished = false;
    };

    // Sends every held change now, the latest held first: a wait held up behind
    // another one (a saved macro's repeat count behind its events) goes after it.
    static void finishAll();
    // The same on the program's way out. From then on a change the mouse does
    // not take (it is away) stays as it was saved: no one is left to be told.
    static void finishForEnd();
    static bool programEnding();

    // For tests: forgets that the program is ending.
    static void resetForTests();
};
