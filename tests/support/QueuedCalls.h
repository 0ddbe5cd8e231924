#pragma once

#include <QObject>
#include <QtTest>

// Lets everything queued on the GUI thread so far run (a notice asked for
// once a click or a delivery has returned, a page's follow-up), so that a
// test counting what was said counts it all. False when the event loop did
// not get to it.
inline bool runQueuedCalls()
{
    bool ran = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; }, 15000);
}
