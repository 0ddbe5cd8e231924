#include "core/HeldChanges.h"

#include "app/Globals.h"

#include <QVector>

#include <utility>

namespace {
QVector<HeldChanges::Hold*>& holds()
{
    static QVector<HeldChanges::Hold*> list;
    return list;
}
}

HeldChanges::Hold::Hold(std::function<void()> send)
    : m_send(std::move(send))
{
    holds().append(this);
}

HeldChanges::Hold::~Hold()
{
    holds().removeOne(this);
}

void HeldChanges::Hold::finish()
{
    if (m_finished)
        return;
    // Marked first: what the send runs may ask for the held changes again.
    m_finished = true;
    if (m_send)
        m_send();
}

void HeldChanges::finishAll()
{
    // A send may hold or release others: look again after each one.
    for (;;) {
        Hold* next = nullptr;
        for (int i = holds().size() - 1; i >= 0 && !next; --i) {
            if (!holds().at(i)->finished())
                next = holds().at(i);
        }
        if (!next)
            return;
        next->finish();
    }
}

void HeldChanges::finishForEnd()
{
    // The program's one mark of its end: from here on nothing it stops starts again.
    g_ProgramEnding = true;
    finishAll();
}

bool HeldChanges::programEnding()
{
    return g_ProgramEnding;
}

void HeldChanges::resetForTests()
{
    g_ProgramEnding = false;
}
