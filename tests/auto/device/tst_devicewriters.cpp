/*
 * Tests the device writer functions against a simulated mouse, m7, which each test links afresh
 * and whose call log it clears. The writerCases table pairs each writer call with the bytes it
 * must change in the working image, or with no bytes when the call must be refused. For every
 * case, writers checks the return value, the image before and after, the library calls made, and
 * that no page was notified. The offline and device-switch tests cover refusals: a notice that
 * depends on which page is being filled, a newly opened device not yet read, and a send the mouse
 * rejects.
 */
#include "DeviceLinkFixture.h"
#include "ImageBytes.h"

#include "app/Globals.h"
#include "core/PostMsg.h"
#include "device/DeviceWriters.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"

#include <HidSimControl.h>

#include <QTest>

#include <cstddef>
#include <functional>
#include <vector>

using hidsim::HidSimControl;

namespace {
// offset, value pairs for a whole record written at offset.
QList<int> recordPatch(int offset, const void* record, int size)
{
    // Yields one offset and value pair per record byte, so a 6-byte stage record at offset 33
    // becomes 33, b0, 34, b1, … 38, b5.
    QList<int> patch;
    const auto* b = static_cast<const quint8*>(record);
    for (int i = 0; i < size; ++i)
        patch << offset + i << b[i];
    return patch;
}

// Each stage record is 6 bytes, and the table places stage i at offset 15 + 6 * i.
const DpiStageRecord kStageA{40, 40, 1, 11, 12, 13};
const DpiStageRecord kStageB{50, 50, 2, 21, 22, 23};
// A button mapping is 3 bytes, and the table places button i at offset 74 + 3 * i, so button 2 is
// at 80 and button 15 is at 119.
const ButtonMapping kMapping{3, 4, 5};

// Gives the key-event record of the table two non-zero events, so its 52 bytes differ from an
// empty record.
KeyEventRecord keyRecord()
{
    KeyEventRecord r{};
    r.eventCount = 2;
    r.events[0].kind = MacroEvent::kModifier;
    r.events[0].setCode(2);
    r.events[1].kind = MacroEvent::kKeyboard;
    r.events[1].setCode(0x1E);
    r.events[1].setDelay(15);
    return r;
}

// Gives the macro a name and two events so that its 592-byte record shows in the image comparison.
MacroRecord macroRecord()
{
    MacroRecord r{};
    r.nameLength = 3;
    r.name[0] = 'a';
    r.name[1] = 'b';
    r.name[2] = 'c';
    r.eventCount = 2;
    r.events[0].kind = MacroEvent::kKeyboard;
    r.events[0].setCode(0x04);
    r.events[0].setDelay(300);
    r.events[1].direction = MacroEvent::kRelease;
    r.events[1].kind = MacroEvent::kKeyboard;
    r.events[1].setCode(0x04);
    return r;
}

struct WriterCase
{
    const char* name;
    std::function<bool()> call;
    // Each case is addressed by its position in the table, and writers_data turns the positions
    // into rows.
    QList<int> patch;  // empty: the writer must refuse
};

// Values differ from the mouse's factory configuration, so that every byte shows.
const std::vector<WriterCase>& writerCases()
{
    // These are function-local statics, so the capture-less lambdas below can refer to them, and
    // they outlive every call.
    static const KeyEventRecord keys = keyRecord();
    static const MacroRecord macro = macroRecord();
    // Stage 7 lands at 15 + 6 * 7 = 57, and the colour of stage 0 takes bytes 3 to 5 of its
    // record, offsets 18 to 20. Light mode 0 writes only the on/off byte, so the stored mode stays
    // as it was. Key events are at 124 + 52 * i, and macros are at 956 + 592 * i.
    static const std::vector<WriterCase> cases = {
        {"report rate", [] { return WriteReportRateToDevice(16); }, {0, 16}},
        {"active DPI stage", [] { return WriteDpiIndexToDevice(3); }, {2, 3}},
        {"lift-off distance", [] { return WriteLodToDevice(2); }, {5, 2}},
        {"debounce", [] { return WriteDebounceToDevice(4); }, {6, 4}},
        {"motion sync", [] { return WriteMotionSyncToDevice(1); }, {7, 1}},
        {"idle light-off time", [] { return WriteSleepTimeToDevice(30); }, {8, 30}},
        {"angle snapping", [] { return WriteStraightLineToDevice(1); }, {9, 1}},
        {"ripple control", [] { return WriteRippleControlToDevice(1); }, {10, 1}},
        {"lights off while moving", [] { return WriteByte0BToDevice(1); }, {11, 1}},
        {"performance mode", [] { return WritePerformanceToDevice(1); }, {12, 1}},
        {"performance time", [] { return WritePerformanceModeToDevice(60); }, {13, 60}},
        {"sensor mode", [] { return WriteSensorModelToDevice(2); }, {14, 2}},
        {"DPI value of stage 7", [] { return WriteDpiValueToDevice(7, 40, 41, 1); }, {57, 40, 58, 41, 59, 1}},
        {"DPI colour of stage 0", [] { return WriteDpiColorToDevice(0, 10, 20, 30); }, {18, 10, 19, 20, 20, 30}},
        {"DPI stages: a at 3, b at 2, stage 4",
         [] { return WriteDpiStagesToDevice(kStageA, kStageB, 2, 3, 4); },
         recordPatch(15 + 6 * 3, &kStageA, 6) + recordPatch(15 + 6 * 2, &kStageB, 6) + QList<int>{2, 4, 1, 5}},
        {"DPI light mode 3 switches it on", [] { return WriteSensorLightModeToDevice(3); }, {63, 3, 66, 1}},
        {"DPI light mode 0 switches off, keeps the mode", [] { return WriteSensorLightModeToDevice(0); }, {66, 0}},
        {"DPI light brightness", [] { return WriteSensorLightBrightnessToDevice(9); }, {64, 9}},
        {"DPI light speed", [] { return WriteSensorLightSpeedToDevice(7); }, {65, 7}},
        {"light mode 4 switches it on", [] { return WriteLightModeToDevice(4); }, {67, 4, 73, 1}},
        {"light mode 0 switches off, keeps the mode", [] { return WriteLightModeToDevice(0); }, {73, 0}},
        {"light colour", [] { return WriteLightColorToDevice(1, 2, 3); }, {68, 1, 69, 2, 70, 3}},
        {"light speed", [] { return WriteLightSpeedToDevice(9); }, {71, 9}},
        {"light brightness", [] { return WriteLightBrightnessToDevice(8); }, {72, 8}},
        {"button 15", [] { return WriteButtonToDevice(15, 5, 6, 7); }, {119, 5, 120, 6, 121, 7}},
        {"key-event record of button 2", [] { return WriteButtonRecordToDevice(2, kMapping, keys); },
         recordPatch(80, &kMapping, 3) + recordPatch(124 + 52 * 2, &keys, 52)},
        {"macro of button 15", [] { return WriteMacroToDevice(15, kMapping, macro); },
         recordPatch(119, &kMapping, 3) + recordPatch(956 + 592 * 15, &macro, 592)},
        // Indexes outside the image.
        {"DPI value of stage 8", [] { return WriteDpiValueToDevice(8, 1, 1, 1); }, {}},
        {"DPI colour of stage -1", [] { return WriteDpiColorToDevice(-1, 1, 1, 1); }, {}},
        {"DPI stages: index b 8", [] { return WriteDpiStagesToDevice(kStageA, kStageB, 8, 0, 0); }, {}},
        {"DPI stages: index a -1", [] { return WriteDpiStagesToDevice(kStageA, kStageB, 0, -1, 0); }, {}},
        {"DPI stages: active stage 8", [] { return WriteDpiStagesToDevice(kStageA, kStageB, 0, 1, 8); }, {}},
        {"button 16", [] { return WriteButtonToDevice(16, 1, 1, 1); }, {}},
        {"key-event record of button -1", [] { return WriteButtonRecordToDevice(-1, kMapping, keys); }, {}},
        {"macro of button 16", [] { return WriteMacroToDevice(16, kMapping, macro); }, {}},
    };
    // The same vector, built once, serves both writers_data and writers, so a row index always
    // names the same case.
    return cases;
}
}

class TestDeviceWriters : public QObject
{
    Q_OBJECT

private:
    DeviceLinkFixture m_fixture;
    DeviceLinkPageRecorder* pages() { return m_fixture.pages(); }

private slots:
    void init()
    {
        // Every test starts from a freshly set-up fixture with m7 linked, so earlier image changes
        // do not carry over.
        QVERIFY(m_fixture.setUp());
        QVERIFY(m_fixture.linkWithoutReports("m7"));
        // Clearing the log makes the call counts below count only the calls made by the test
        // itself.
        DeviceLinkFixture::clearCalls();
    }
    void cleanup() { m_fixture.tearDown(); }

    void writers_data()
    {
        QTest::addColumn<int>("index");
        // The row names come from the case names, and the rows carry only the index into the
        // table.
        for (int i = 0; i < int(writerCases().size()); ++i)
            QTest::newRow(writerCases()[i].name) << i;
    }
    void writers()
    {
        QFETCH(int, index);
        const WriterCase& c = writerCases()[index];
        const QByteArray before = imageBytes(currentFlashData());
        // The case's expectation is derived from its patch: an empty patch means the writer must
        // return false.
        const bool accepted = !c.patch.isEmpty();

        QCOMPARE(c.call(), accepted);

        const QByteArray after = imageBytes(currentFlashData());
        QCOMPARE(after, accepted ? patched(before, c.patch) : before);
        // A refused index leads to neither a send nor an online check, so the index test comes
        // before any device traffic.
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), accepted ? 1 : 0);
        QCOMPARE(DeviceLinkFixture::callCount("UsbFinderC_GetDeviceOnLine"), accepted ? 1 : 0);
        // Handling the pending events first lets any notice that was queued for the pages arrive
        // before the check on the next line.
        QCoreApplication::processEvents();
        QVERIFY(pages()->names().isEmpty());  // no notice, also for a refused index
        // This polls, because the simulated mouse may take its copy of the image only after the
        // writer has returned.
        if (accepted)  // the mouse itself now holds the whole image
            QTRY_COMPARE(HidSimControl::configImage("m7"), after);
    }

    void offline_data()
    {
        // The filling column names the page flag to set, and notices is the number of offline
        // notices expected for it.
        QTest::addColumn<QString>("filling");
        QTest::addColumn<int>("notices");
        QTest::newRow("no page filling") << "" << 1;
        QTest::newRow("sensor page filling") << "sensor" << 0;
        QTest::newRow("button page filling") << "button" << 0;
        QTest::newRow("lighting page filling still warns") << "light" << 1;
    }
    void offline()
    {
        QFETCH(QString, filling);
        QFETCH(int, notices);
        // Exactly one filling flag, or none, is set per row, so the four rows cover each flag on
        // its own.
        g_SensorPageFilling = filling == "sensor";
        g_ButtonPageFilling = filling == "button";
        g_LightPageFilling = filling == "light";
        // The write and the online check that follow must fail, because m7 is unplugged.
        QVERIFY(HidSimControl::unplug("m7"));
        const QByteArray before = imageBytes(currentFlashData());

        QVERIFY(!WriteReportRateToDevice(16));
        QCoreApplication::processEvents();
        // The sensor and button filling flags suppress the offline notice; the lighting flag does
        // not.
        QCOMPARE(pages()->count("MouseOffLineo"), notices);
        if (notices)
            QCOMPARE(pages()->last("MouseOffLineo").args, QVariantList{0});
        QCOMPARE(imageBytes(currentFlashData()), before);
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);

        pages()->clear();
        // The online check alone shows the same notice behaviour as a refused write.
        QVERIFY(!CheckDeviceOnline());
        QCoreApplication::processEvents();
        QCOMPARE(pages()->count("MouseOffLineo"), notices);

        // A refused index never gets as far as the notice.
        pages()->clear();
        // Button 16 is out of range, so the refusal comes before any online check and no notice is
        // raised even when offline.
        QVERIFY(!WriteButtonToDevice(16, 1, 1, 1));
        QCoreApplication::processEvents();
        QVERIFY(pages()->names().isEmpty());
    }

    void onlineCheckWritesNothing()
    {
        // When the mouse is online, the check neither sends the image nor notifies any page.
        QVERIFY(CheckDeviceOnline());
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
        QVERIFY(pages()->names().isEmpty());
    }

    void noWriteBeforeTheOpenDeviceWasRead()
    {
        // Another device is opened: the working image is still m7's.
        m_fixture.createWorker();
        // The selection goes through PostMsg with a worker running, as when the user picks the
        // device in the list.
        const DeviceAllInfo next = m_fixture.listEntry("r8");
        const QByteArray before = imageBytes(currentFlashData());
        PostMsg::GetInstance()->PostSelectMouseInfo(next);

        // The library calls name the chosen device at once.
        QCOMPARE(QByteArray(g_DevicePath.load()), HidSimControl::path("r8"));
        // The flash data file name is built from the device entry of r8.
        QCOMPARE(g_SelectedFlashDataFile, QString("Device_CID33_MID08.bin"));

        // The call log is cleared after the selection, so the counts below cover only the two
        // writes.
        DeviceLinkFixture::clearCalls();
        QVERIFY(!WriteReportRateToDevice(16));
        QVERIFY(!WriteMacroToDevice(0, kMapping, macroRecord()));
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(imageBytes(currentFlashData()), before);
        QCoreApplication::processEvents();
        // The mouse answers: no offline notice. A read of it, with the wait
        // notice, is asked for (once): it makes writes possible again.
        QCOMPARE(pages()->count("MouseOffLineo"), 0);
        // These flags show that a full read of the new device has been requested, which makes
        // writes possible again.
        QVERIFY(g_RefreshPending);
        QVERIFY(g_StatusRefreshRequested);
    }

    void refusedSendIsNoSuccess()
    {
        // Only the next send is rejected, so the second write on m7 goes through.
        HidSimControl::failWrites(1);
        const QByteArray before = imageBytes(currentFlashData());
        QVERIFY(!WriteLodToDevice(3));
        // What the mouse did not take is not kept either.
        QCOMPARE(imageBytes(currentFlashData()), before);
        QVERIFY(WriteLodToDevice(3));
        // The rejected send still counts as a ProtocolDataUpdate call, which is why the count is 2
        // for one success.
        QCOMPARE(DeviceLinkFixture::callCount("ProtocolDataUpdate"), 2);
    }
};

// Runs the test with a QCoreApplication, which the event processing above needs.
QTEST_GUILESS_MAIN(TestDeviceWriters)
#include "tst_devicewriters.moc"
