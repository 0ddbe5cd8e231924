// The lighting page against a virtual mouse: what each user action writes into
// the mouse's flash, what a fill or a reset shows (never writing), the colour
// pick from the board, the offline roads, and the mouse's own light button
// showing on the page.

#include "DeviceLinkFixture.h"
#include "ImageBytes.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "ui/light/LampLight.h"
#include "ui/sensor/MyConmboBox.h"
#include "ui/sensor/StopCloseTime.h"

#include <HIDUsb.h>
#include <HidSimControl.h>

#include <QAbstractItemView>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

#include <memory>

using hidsim::HidSimControl;

namespace {

// Image offsets of the page's fields.
enum : int {
    // Each value is a byte index into the mouse's configuration image; the patch lists below pair
    // one of these offsets with the byte to put there, e.g. {kRed, 255} sets byte 68 to 255.
    kIdle = 8,
    kOffWhileMoving = 11,
    kMode = 67,
    kRed = 68,
    kGreen = 69,
    kBlue = 70,
    kSpeed = 71,
    kBrightness = 72,
    kOn = 73,
};

// What every row starts from unless it says otherwise: breathing (the colour
// group shown), black, speed 4, brightness 5, lights on while moving, 1 min.
const QList<int> kBase = {kMode, 2, kOn, 1, kRed, 0, kGreen, 0, kBlue, 0, kSpeed, 4, kBrightness, 5,
                          kOffWhileMoving, 0, kIdle, 6};

// Reads a file from the delivered application folder. It returns an empty string when the file
// cannot be opened, so init then hands the fixture no configuration text.
QString readShipped(const QString& relative)
{
    QFile f(QStringLiteral(DESKLINK_APP_DIR) + "/" + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Formats a colour as "r,g,b", e.g. triple(255, 0, 128) gives "255,0,128". Shown colours, recorded
// colour writes and the preview's "rgb(...)" style sheet are all compared in this one format.
QString triple(int r, int g, int b)
{
    return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
}

// Shown state of the controls that depend on the mode: the two grey bars, the
// colour group, the brightness and the speed slider, as "01101".
QString layoutOf(LampLight* page)
{
    // A missing child counts as "0". isHidden is used rather than isVisible, so the result follows
    // the page's own show and hide calls even before any parent is shown.
    auto shown = [page](const char* name) {
        QWidget* w = page->findChild<QWidget*>(QLatin1String(name));
        return w && !w->isHidden() ? QStringLiteral("1") : QStringLiteral("0");
    };
    // The order is line, line_2, board, brightness, speed. For example, mixed steady (mode 3)
    // shows line_2, the board and the brightness slider, which gives "01110".
    return shown("line") + shown("line_2") + shown("label_7") + shown("horizontalLight") + shown("horizontalSpeed");
}

} // namespace

// Each test starts from init's fresh fixture with the UI ready flag set. Most tests go through
// link, which seeds the simulated mouse and fills the page before measuring what one action does.
class tst_LampLight : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void userActionsReachTheMouse_data();
    void userActionsReachTheMouse();
    void modeLaysOutThePage_data();
    void modeLaysOutThePage();
    void modeListScrollsToTheSixthMode();
    void modeListHighlightsOneRow_data();
    void modeListHighlightsOneRow();
    void fillShowsWithoutWriting_data();
    void fillShowsWithoutWriting();
    void resetShowsDefaults_data();
    void resetShowsDefaults();
    void boardPick_data();
    void boardPick();
    void offlineRoads();
    void withoutReadyFlagNothingIsAsked();
    void mouseLightButtonShowsOnThePage();
    void languageTexts();
    void shippedTextsFit();

private:
    // Links the listed device, gives the mouse kBase and `patch`, builds the
    // page and fills it from the working image, as a full read does.
    bool link(const QString& listed, const QList<int>& patch = {});
    // Builds and shows the page. See its definition for why the application folder is switched
    // around construction.
    void makePage();
    // The bytes the simulator holds for the mouse. Tests compare them to a snapshot patched with
    // the expected changes.
    QByteArray mouseImage() const { return HidSimControl::configImage(m_mouse); }
    // Counts ProtocolDataUpdate calls since the last clearCalls. link clears the log after its
    // fill, so a row counts only writes caused by its own action.
    int sends() const { return DeviceLinkFixture::callCount("ProtocolDataUpdate"); }
    // Counts the pages the fixture recorded under the name MouseOffLineo. The tests treat each one
    // as a single offline notice.
    int notices() const { return m_fixture.pages()->count("MouseOffLineo"); }
    // Looks up a descendant of the page by object name. When the name is absent it logs a warning
    // naming the widget and returns null.
    template <typename T>
    T* child(const QString& name) const
    {
        T* w = m_page->findChild<T*>(name);
        if (!w)
            qWarning("no child %s", qPrintable(name));
        return w;
    }
    // Reads the R, G and B spin boxes in that order into the triple format.
    QString shownColour() const
    {
        return triple(child<QSpinBox>("RSpinBox")->value(), child<QSpinBox>("GSpinBox")->value(),
                      child<QSpinBox>("BSpinBox")->value());
    }
    // Records the working image's colour each time a colour box changes (after
    // the page's own handler has run).
    void recordColourWrites();

    // The fixture owns the simulated link and the recorded calls and pages; tearDown in cleanup
    // undoes setUp from init.
    DeviceLinkFixture m_fixture;
    // Held by pointer so cleanup can destroy the page before the fixture it talks to is torn down.
    std::unique_ptr<LampLight> m_page;
    // The simulated mouse's name, worked out by link from the listed device ("r8" gives "m8").
    QString m_mouse;
    // Colour triples of the working image, one per colour-box change, filled only after
    // recordColourWrites is called.
    QStringList m_colourWrites;
};

// Sets up an empty link with the shipped Config.ini. g_UiReady must be true for the page to ask
// about the device at all, as withoutReadyFlagNothingIsAsked shows.
void tst_LampLight::init()
{
    QVERIFY(m_fixture.setUp(QByteArray(), readShipped("usersetting/Config.ini")));
    g_UiReady = true;
    m_colourWrites.clear();
}

// Order matters: the page goes first, then the fixture, then the globals return to no model and
// not ready, so the next test starts unlinked.
void tst_LampLight::cleanup()
{
    m_page.reset();
    m_fixture.tearDown();
    g_DeviceModelId = 0;
    g_UiReady = false;
}

// The page loads its pictures while being built. The override therefore points at the delivered
// folder only for construction and is set back to the fixture's folder so later file access stays
// in the test area.
void tst_LampLight::makePage()
{
    // The page takes its pictures from the delivered folder.
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    m_page.reset(new LampLight);
    AppPaths::setApplicationDirOverride(m_fixture.appDir());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Returns false if linking, seeding the image or building the page fails. The patch is appended
// after kBase, so its pairs come after the base values of the same offsets.
bool tst_LampLight::link(const QString& listed, const QList<int>& patch)
{
    // A receiver name such as "r8" maps to mouse "m8"; a mouse name such as "m7" is used as it is.
    m_mouse = listed.startsWith('r') ? "m" + listed.mid(1) : listed;
    if (!m_fixture.linkWithoutReports(listed, m_mouse))
        return false;
    if (!DeviceLinkFixture::sendPatchedImage(m_mouse, kBase + patch))
        return false;
    // The model id has to be set before the page is built, because the page is made by the next
    // call.
    g_DeviceModelId = currentDeviceCopy().mid;
    makePage();
    if (!m_page)
        return false;
    // Fills the page as a full read would, then clears the call log so the fill itself never
    // counts as a write.
    m_page->SlotUpDataLightUILight(currentFlashData());
    DeviceLinkFixture::clearCalls();
    return true;
}

// Connect this only after the page exists: Qt calls slots in connection order, so the page's own
// handler runs first and each entry is the colour it left in the working image.
void tst_LampLight::recordColourWrites()
{
    for (const char* name : {"RSpinBox", "GSpinBox", "BSpinBox"}) {
        connect(child<QSpinBox>(name), qOverload<int>(&QSpinBox::valueChanged), this, [this] {
            const LedBarSettings led = currentFlashData().ledBar;
            m_colourWrites << triple(led.red, led.green, led.blue);
        });
    }
}

// ---- What the user's actions write ----

void tst_LampLight::userActionsReachTheMouse_data()
{
    // Offset-value pairs applied over kBase before the action.
    QTest::addColumn<QList<int>>("start");     // over kBase
    QTest::addColumn<QString>("action");
    // Pairs over the start image that the mouse must hold afterwards; "writes" is the expected
    // number of ProtocolDataUpdate calls.
    QTest::addColumn<QList<int>>("written");   // the mouse's bytes afterwards, over start
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("colours");      // colour triples written, in order

    // Modes: from off each mode switches the light on; off keeps the mode byte.
    for (int mode = 1; mode <= 5; ++mode)
        QTest::addRow("mode %d from off", mode) << QList<int>{kOn, 0, kMode, 3} << QString("mode %1").arg(mode)
                                                << QList<int>{kOn, 1, kMode, mode} << 1 << QString();
    // Choosing item 0 clears only the on byte; the mode byte keeps 4, so the expected change is
    // {kOn, 0} alone.
    QTest::newRow("off keeps the mode byte") << QList<int>{kMode, 4} << "mode 0" << QList<int>{kOn, 0} << 1
                                             << QString();

    // Presets from black: one write per channel that changes, red first.
    for (int i = 0; i < LampLight::kPresetCount; ++i) {
        // Predicts the colour writes of a preset click from black: channels change one at a time,
        // red, green, then blue, and only those that differ are written. For 255,0,255, red gives
        // "255,0,0", green is skipped, and blue gives "255,0,255": two writes.
        const LampLight::Preset& p = LampLight::preset(i);
        QStringList colours;
        int r = 0, g = 0, b = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int target = channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
            int& value = channel == 0 ? r : channel == 1 ? g : b;
            if (target != value) {
                value = target;
                colours << triple(r, g, b);
            }
        }
        QTest::addRow("preset %s", p.name) << QList<int>() << QString("click %1").arg(p.name)
                                           << QList<int>{kRed, p.red, kGreen, p.green, kBlue, p.blue}
                                           << colours.size() << colours.join(' ');
    }
    // The start colour already equals preset D, so no channel changes and nothing is written.
    QTest::newRow("preset equal to the colour") << QList<int>{kRed, 255, kGreen, 0, kBlue, 255}
                                                << "click toolButtonColorD" << QList<int>() << 0 << QString();
    // From 255,0,0 only blue differs, so there is one write with the final colour.
    QTest::newRow("preset D from red") << QList<int>{kRed, 255} << "click toolButtonColorD"
                                       << QList<int>{kBlue, 255} << 1 << "255,0,255";

    // The boxes: every keystroke is written; plus and minus stop at the ends.
    QTest::newRow("typing 200 into red") << QList<int>{kGreen, 7, kBlue, 9} << "type RSpinBox 200"
                                         << QList<int>{kRed, 200} << 3 << "2,7,9 20,7,9 200,7,9";
    // Each keystroke is written: typing "99" over a selected 0 gives 9, then 99, so there are two
    // writes.
    QTest::newRow("typing 99 into blue") << QList<int>() << "type BSpinBox 99" << QList<int>{kBlue, 99} << 2
                                         << "0,0,9 0,0,99";
    // Plus and minus change one channel by one and write once. At 255 or 0 they write nothing (the
    // last two rows).
    QTest::newRow("plus red") << QList<int>{kRed, 10} << "click AddR" << QList<int>{kRed, 11} << 1 << "11,0,0";
    QTest::newRow("plus green") << QList<int>{kGreen, 254} << "click AddG" << QList<int>{kGreen, 255} << 1
                                << "0,255,0";
    QTest::newRow("minus blue") << QList<int>{kBlue, 1} << "click ReduceB" << QList<int>{kBlue, 0} << 1
                                << "0,0,0";
    QTest::newRow("minus green") << QList<int>{kGreen, 128} << "click ReduceG" << QList<int>{kGreen, 127} << 1
                                 << "0,127,0";
    // No write at the end: the mouse image stays as it started.
    QTest::newRow("plus at 255") << QList<int>{kRed, 255} << "click AddR" << QList<int>() << 0 << QString();
    QTest::newRow("minus at 0") << QList<int>() << "click ReduceR" << QList<int>() << 0 << QString();

    // Brightness and speed: slider 1..10 is byte 0..9; a drag writes once, on release.
    QTest::newRow("brightness to 10") << QList<int>() << "slider horizontalLight 10"
                                      << QList<int>{kBrightness, 9} << 1 << QString();
    // The slider runs 1..10 and the byte 0..9, so slider 1 writes 0 and slider 10 writes 9.
    QTest::newRow("brightness to 1") << QList<int>() << "slider horizontalLight 1"
                                     << QList<int>{kBrightness, 0} << 1 << QString();
    QTest::newRow("speed to 10") << QList<int>() << "slider horizontalSpeed 10" << QList<int>{kSpeed, 9} << 1
                                 << QString();
    QTest::newRow("speed to 1") << QList<int>() << "slider horizontalSpeed 1" << QList<int>{kSpeed, 0} << 1
                                << QString();
    // A drag moves the value through several positions but writes only the final one, on release:
    // position 3 writes byte 2.
    QTest::newRow("brightness dragged to 3") << QList<int>() << "drag horizontalLight 3"
                                             << QList<int>{kBrightness, 2} << 1 << QString();
    QTest::newRow("speed dragged to 7") << QList<int>() << "drag horizontalSpeed 7" << QList<int>{kSpeed, 6} << 1
                                        << QString();

    // Each click of RippeControl toggles byte 11 between 0 and 1, one write per click.
    QTest::newRow("lights off while moving: on") << QList<int>() << "click RippeControl"
                                                 << QList<int>{kOffWhileMoving, 1} << 1 << QString();
    QTest::newRow("lights off while moving: off") << QList<int>{kOffWhileMoving, 1} << "click RippeControl"
                                                  << QList<int>{kOffWhileMoving, 0} << 1 << QString();

    // Item i of the idle list writes idleCodes[i]. The start is code 3 (item 1) for item 0 and
    // code 1 (item 0) otherwise, so each choice is a change.
    const int idleCodes[] = {1, 3, 6, 30, 60, 90, 120, 150, 180, 210, 240};
    for (int i = 0; i < 11; ++i)
        QTest::addRow("idle item %d", i) << QList<int>{kIdle, i == 0 ? 3 : 1} << QString("idle %1").arg(i)
                                         << QList<int>{kIdle, idleCodes[i]} << 1 << QString();
}

void tst_LampLight::userActionsReachTheMouse()
{
    QFETCH(QList<int>, start);
    QFETCH(QString, action);
    QFETCH(QList<int>, written);
    QFETCH(int, writes);
    QFETCH(QString, colours);

    // Every row uses receiver r8, which gives mouse m8.
    QVERIFY(link("r8", start));
    const QByteArray before = mouseImage();
    // Recording starts after link, so the page's initial fill adds no colour entries.
    recordColourWrites();

    // Actions are space-separated words: a verb, a widget or item, and an optional value.
    const QStringList a = action.split(' ');
    if (a[0] == "mode") {
        // Setting the index programmatically is enough here: the page reacts to the index change
        // for the mode list.
        child<MyConmboBox>("LightMod")->setCurrentIndex(a[1].toInt());
    } else if (a[0] == "click") {
        QWidget* button = child<QWidget>(a[1]);
        // Presets and plus/minus only count when shown; kBase's breathing mode shows the colour
        // group.
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (a[0] == "type") {
        auto* box = child<QSpinBox>(a[1]);
        // Selecting first makes the keystrokes replace the text, so typing "200" gives the values
        // 2, 20, 200.
        box->selectAll();
        QTest::keyClicks(box, a[2]);
    } else if (a[0] == "slider") {
        auto* slider = child<QSlider>(a[1]);
        // Only the ends are used: 10 triggers SliderToMaximum and any other value SliderToMinimum.
        slider->triggerAction(a[2].toInt() == 10 ? QSlider::SliderToMaximum : QSlider::SliderToMinimum);
    } else if (a[0] == "drag") {
        auto* slider = child<QSlider>(a[1]);
        auto* number = child<QSpinBox>(a[1] == "horizontalLight" ? "LightSpinBox_2" : "SpeedSpinBox_2");
        // Holding the slider down makes it act as a drag. Moving through value+1 then value makes
        // the shown number follow while nothing is sent until release.
        slider->setSliderDown(true);
        slider->setSliderPosition(a[2].toInt() + 1);
        slider->setSliderPosition(a[2].toInt());
        QCOMPARE(number->value(), a[2].toInt());
        QCOMPARE(sends(), 0);
        slider->setSliderDown(false);
    } else if (a[0] == "idle") {
        // setCurrentIndex does not emit activated, so the signal a user's choice sends is emitted
        // by hand.
        MyConmboBox* box = m_page->idleFrame()->chooser();
        box->setCurrentIndex(a[1].toInt());
        // The idle list is written on activated; without this emit no write would follow.
        emit box->activated(a[1].toInt());
    } else {
        QFAIL("unknown action");
    }

    // The write count and the colour sequence are checked at once, while the notice count must
    // stay zero.
    QCOMPARE(sends(), writes);
    QCOMPARE(m_colourWrites.join(' '), colours);
    QCOMPARE(notices(), 0);
    // Waits because the mouse image may update after the call returns; the expected image is the
    // snapshot with the row's pairs applied.
    QTRY_COMPARE(mouseImage(), patched(before, written));
    // The working image must match the mouse byte for byte after the write.
    QCOMPARE(imageBytes(currentFlashData()), mouseImage());
}

void tst_LampLight::modeLaysOutThePage_data()
{
    // The layout string follows layoutOf's order, e.g. mode 2 shows the board, brightness and
    // speed: "00111".
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("layout");  // line, line_2, colour group, brightness, speed
    QTest::newRow("off") << 0 << "11000";
    QTest::newRow("colour flow") << 1 << "00011";
    QTest::newRow("single-colour breathing") << 2 << "00111";
    QTest::newRow("mixed steady") << 3 << "01110";
    QTest::newRow("neon") << 4 << "00011";
    QTest::newRow("mixed breathing") << 5 << "00011";
}

void tst_LampLight::modeLaysOutThePage()
{
    QFETCH(int, mode);
    QFETCH(QString, layout);

    // The same layout whether the mouse takes the mode or not.
    QVERIFY(link("r8", {kMode, mode == 1 ? 2 : 1}));
    // The mouse starts in mode 2 when mode 1 is tested and in mode 1 otherwise, so the choice is
    // always a change and gives exactly one write.
    const QByteArray before = mouseImage();
    child<MyConmboBox>("LightMod")->setCurrentIndex(mode);
    QCOMPARE(layoutOf(m_page.get()), layout);
    // One write, with only the mode or on byte changed, as the next check shows.
    QCOMPARE(sends(), 1);
    // Choosing a mode writes neither colour, brightness nor speed.
    QTRY_COMPARE(mouseImage(), patched(before, mode == 0 ? QList<int>{kOn, 0} : QList<int>{kMode, mode}));

    // Moves to a different mode while still online, so choosing the tested mode after power-off is
    // again a change.
    const int other = mode == 0 ? 2 : 0;
    child<MyConmboBox>("LightMod")->setCurrentIndex(other);
    // Powering the mouse off and waiting until the finder reports it offline makes the next change
    // take the offline road.
    QVERIFY(HidSimControl::setPowered(m_mouse, false));
    QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()));
    // Offline, the chosen item and its layout still show at once, and exactly one notice is
    // raised.
    child<MyConmboBox>("LightMod")->setCurrentIndex(mode);
    QCOMPARE(layoutOf(m_page.get()), layout);
    QCOMPARE(child<MyConmboBox>("LightMod")->currentIndex(), mode);
    // This is the only notice of the test, since the earlier changes happened while the mouse was
    // online.
    QCOMPARE(notices(), 1);
    // Every control but the colour group's always shows.
    for (const char* name : {"label", "label_2", "label_3", "label_4", "label_5", "LightMod", "RippeControl",
                             "frameClose"})
        QVERIFY2(!child<QWidget>(name)->isHidden(), name);
}

// The page is built without a link; only the popup's size is checked.
void tst_LampLight::modeListScrollsToTheSixthMode()
{
    makePage();
    auto* box = child<MyConmboBox>("LightMod");
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    // Five rows at a time, and a scroll bar that shows there is a sixth.
    QVERIFY(list->viewport()->height() < 6 * list->sizeHintForRow(0));
    // The visible scroll bar shows the sixth mode is reached by scrolling.
    QVERIFY(list->verticalScrollBar()->isVisible());
    box->hidePopup();
}

void tst_LampLight::modeListHighlightsOneRow_data()
{
    QTest::addColumn<int>("pointerRow");  // where the pointer rests; -1: beside the list
    QTest::addColumn<bool>("wheel");      // a wheel step down turned there
    QTest::newRow("pointer on a row") << 4 << false;
    QTest::newRow("pointer gone beside the list") << -1 << false;
    QTest::newRow("wheel turned under the pointer") << 3 << true;
}

// One row of the open list is highlighted: the one under the pointer, or the
// current one while the pointer is elsewhere.
void tst_LampLight::modeListHighlightsOneRow()
{
    // A pointerRow of -1 moves the pointer off the list. A wheel step is only used with a real
    // row, so rest is valid then.
    QFETCH(int, pointerRow);
    QFETCH(bool, wheel);
    QColor select;
    // The highlight colour is read from the configuration, so the pixel test follows whatever the
    // shipped file sets.
    QVERIFY(ConfigSettings::instance()->colour("ComboxSelectColor", &select));
    makePage();
    auto* box = child<MyConmboBox>("LightMod");
    // The current item is 1, which is the expected highlight when the pointer leaves the list.
    box->setCurrentIndex(1);
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QWidget* viewport = list->viewport();
    // Centre of a row in viewport coordinates, taken from the view's own rectangle for that model
    // index.
    auto rowCentre = [&](int row) { return list->visualRect(box->model()->index(row, 0)).center(); };

    // The pointer comes in over the list and passes the third mode first.
    QTest::mouseMove(viewport, rowCentre(2));
    const QPoint rest = pointerRow < 0 ? QPoint() : rowCentre(pointerRow);
    // Off the list, the pointer rests near the page's bottom-right corner, outside the popup.
    if (pointerRow < 0)
        QTest::mouseMove(m_page.get(), QPoint(m_page->width() - 20, m_page->height() - 20));
    else
        QTest::mouseMove(viewport, rest);
    if (wheel) {
        // An angle delta of -120 is one wheel notch down. It is sent straight to the viewport, and
        // the scroll bar value above 0 proves the list actually scrolled.
        QWheelEvent step(rest, viewport->mapToGlobal(rest), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &step);
        QVERIFY(list->verticalScrollBar()->value() > 0);
    }
    // Lets the hover and repaint events run before the viewport is grabbed.
    QCoreApplication::processEvents();

    // The row now under the resting pointer (the wheel moved the rows under it).
    const int expected = pointerRow < 0 ? box->currentIndex() : list->indexAt(rest).row();
    // A negative row would mean the pointer rests on no row, and the test would prove nothing.
    QVERIFY(expected >= 0);
    // A row counts as highlighted when the pixel 3 px inside its right edge, at its vertical
    // centre, exactly matches the configured colour.
    const QImage shot = viewport->grab().toImage();
    QList<int> highlighted;
    for (int row = 0; row < box->count(); ++row) {
        const QRect r = list->visualRect(box->model()->index(row, 0));
        // Rows whose centre is scrolled out of the viewport are skipped, since they cannot be
        // sampled.
        if (viewport->rect().contains(r.center()) && QColor(shot.pixel(r.right() - 3, r.center().y())) == select)
            highlighted << row;
    }
    // Exactly one row may be highlighted, not the one passed on the way in as well.
    QCOMPARE(highlighted, QList<int>{expected});
    box->hidePopup();
}

// ---- Fills and reset ----

void tst_LampLight::fillShowsWithoutWriting_data()
{
    // Pairs over kBase for the filled image; the expected mode and idle items use -1 when no item
    // should be selected.
    QTest::addColumn<QList<int>>("image");  // over kBase
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("fromWaitDialog");
    QTest::addColumn<int>("mode");          // shown item, -1 none
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("offWhileMoving");
    QTest::addColumn<int>("idle");          // shown item, -1 none

    // Before each fill the page shows colour flow, white, 3/3, switch on, 10 s.
    QTest::newRow("mixed steady") << QList<int>{kMode, 3, kRed, 1, kGreen, 2, kBlue, 3, kSpeed, 4, kBrightness, 5,
                                                kOffWhileMoving, 1}
                                  << false << false << 3 << "01110" << 6 << 5 << "1,2,3" << true << 2;
    // The off item is chosen from the on byte alone: with it 0, mode byte 4 still shows off.
    QTest::newRow("off whatever the mode byte") << QList<int>{kOn, 0, kMode, 4} << false << false << 0 << "11000"
                                                << 6 << 5 << "0,0,0" << false << 2;
    QTest::newRow("on with mode byte 0 shows off") << QList<int>{kOn, 1, kMode, 0} << false << false << 0
                                                   << "11000" << 6 << 5 << "0,0,0" << false << 2;
    // An unknown mode byte selects no item and leaves the layout from before the fill, which was
    // colour flow's "00011".
    QTest::newRow("mode above 5: no item, layout kept") << QList<int>{kMode, 6} << false << false << -1 << "00011"
                                                        << 6 << 5 << "0,0,0" << false << 2;
    QTest::newRow("mode 255") << QList<int>{kMode, 255} << false << false << -1 << "00011" << 6 << 5 << "0,0,0"
                              << false << 2;
    // Shown value is the byte plus one, capped at 10: speed 10 and brightness 255 both show 10,
    // while kBase's 4 and 5 show 5 and 6.
    QTest::newRow("bytes above 9 show as 10") << QList<int>{kSpeed, 10, kBrightness, 255} << false << false << 2
                                              << "00111" << 10 << 10 << "0,0,0" << false << 2;
    QTest::newRow("bytes 0 show as 1") << QList<int>{kSpeed, 0, kBrightness, 0} << false << false << 2 << "00111"
                                       << 1 << 1 << "0,0,0" << false << 2;
    QTest::newRow("colour ends") << QList<int>{kRed, 255, kGreen, 0, kBlue, 128} << false << false << 2 << "00111"
                                 << 6 << 5 << "255,0,128" << false << 2;
    QTest::newRow("lights-off switch any non-zero") << QList<int>{kOffWhileMoving, 7} << false << false << 2
                                                    << "00111" << 6 << 5 << "0,0,0" << true << 2;
    // Each code listed selects its index: code 1 is item 0 and code 240 is item 10.
    const int idleCodes[] = {1, 3, 6, 30, 60, 90, 120, 150, 180, 210, 240};
    for (int i = 0; i < 11; ++i)
        QTest::addRow("idle %d", idleCodes[i]) << QList<int>{kIdle, idleCodes[i]} << false << false << 2 << "00111"
                                               << 6 << 5 << "0,0,0" << false << i;
    // Any code not in the list selects no item.
    for (int code : {0, 2, 5, 7, 241, 255})
        QTest::addRow("idle %d not in the list", code) << QList<int>{kIdle, code} << false << false << 2 << "00111"
                                                       << 6 << 5 << "0,0,0" << false << -1;
    // An offline mouse still fills the page, without a notice or a write.
    QTest::newRow("offline mouse") << QList<int>{kMode, 5, kIdle, 5} << true << false << 5 << "00011" << 6 << 5
                                   << "0,0,0" << false << -1;
    // The same fill posted through PostUpDataLightUIA also leaves both sliders disabled;
    // brightness 8 shows 9.
    QTest::newRow("from the wait dialog") << QList<int>{kMode, 4, kBrightness, 8} << false << true << 4 << "00011"
                                          << 9 << 5 << "0,0,0" << false << 2;
}

void tst_LampLight::fillShowsWithoutWriting()
{
    QFETCH(QList<int>, image);
    QFETCH(bool, offline);
    QFETCH(bool, fromWaitDialog);
    QFETCH(int, mode);
    QFETCH(QString, layout);
    QFETCH(int, brightness);
    QFETCH(int, speed);
    QFETCH(QString, colour);
    QFETCH(bool, offWhileMoving);
    QFETCH(int, idle);

    // The page starts in a state different from most rows: colour flow, white, bytes 2 (shown 3),
    // switch on and idle code 1.
    QVERIFY(link("r8", {kMode, 1, kRed, 255, kGreen, 255, kBlue, 255, kSpeed, 2, kBrightness, 2,
                        kOffWhileMoving, 1, kIdle, 1}));
    // Confirms the starting layout, which is the one the unknown-mode rows expect to keep.
    QCOMPARE(layoutOf(m_page.get()), QString("00011"));
    const QByteArray before = mouseImage();
    if (offline) {
        QVERIFY(HidSimControl::setPowered(m_mouse, false));
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()));
    }
    // The fill image is the current working bytes with kBase, then the row, applied, converted
    // back to a flash map.
    FlashDataMap filled = DeviceLinkPageRecorder::toImage(patched(patched(imageBytes(currentFlashData()), kBase), image));
    // The wait dialog's path goes through PostMsg, and the other path calls the page's slot
    // directly.
    if (fromWaitDialog)
        PostMsg::GetInstance()->PostUpDataLightUIA(filled);
    else
        m_page->SlotUpDataLightUILight(filled);

    QCOMPARE(sends(), 0);
    QCOMPARE(notices(), 0);
    // The filling flag must be cleared again once the fill returns.
    QVERIFY(!g_LightPageFilling);
    QCOMPARE(mouseImage(), before);

    QCOMPARE(child<MyConmboBox>("LightMod")->currentIndex(), mode);
    QCOMPARE(layoutOf(m_page.get()), layout);
    QCOMPARE(child<QSlider>("horizontalLight")->value(), brightness);
    QCOMPARE(child<QSpinBox>("LightSpinBox_2")->value(), brightness);
    QCOMPARE(child<QSlider>("horizontalSpeed")->value(), speed);
    QCOMPARE(child<QSpinBox>("SpeedSpinBox_2")->value(), speed);
    QCOMPARE(shownColour(), colour);
    const QString preview = child<QLabel>("labelPreView")->styleSheet();
    QVERIFY2(preview.contains("rgb(" + colour + ")"), qPrintable(preview));
    QCOMPARE(child<QToolButton>("RippeControl")->isChecked(), offWhileMoving);
    QCOMPARE(m_page->idleFrame()->chooser()->currentIndex(), idle);
    // Sliders are disabled only on the wait-dialog path and stay enabled on a direct fill.
    QCOMPARE(child<QSlider>("horizontalLight")->isEnabled(), !fromWaitDialog);
    QCOMPARE(child<QSlider>("horizontalSpeed")->isEnabled(), !fromWaitDialog);

    // The device link's next image enables the sliders again.
    m_page->SlotUpDataLightUILight(filled);
    QVERIFY(child<QSlider>("horizontalLight")->isEnabled());
    QVERIFY(child<QSlider>("horizontalSpeed")->isEnabled());
    QCOMPARE(sends(), 0);
}

void tst_LampLight::resetShowsDefaults_data()
{
    // "model 9" links r8 and then sets the model id to 9 after the link.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("layout");
    QTest::newRow("model 8: colour flow") << "r8" << 1 << "00011";
    QTest::newRow("model 7: breathing") << "m7" << 2 << "00111";
    // Model 9 resets to colour flow like model 8, while model 7 resets to breathing.
    QTest::newRow("model 9: colour flow") << "model 9" << 1 << "00011";
}

void tst_LampLight::resetShowsDefaults()
{
    QFETCH(QString, listed);
    QFETCH(int, mode);
    QFETCH(QString, layout);

    // Neither of the two modes, a switch on and an idle time not in the list.
    QVERIFY(link(listed.startsWith("model") ? "r8" : listed,
                 {kMode, 4, kRed, 10, kGreen, 20, kBlue, 30, kSpeed, 1, kBrightness, 1, kOffWhileMoving, 1,
                  kIdle, 7}));
    // The id is changed only after the page was filled, so only the reset sees model 9.
    if (listed == "model 9")
        g_DeviceModelId = 9;
    const QByteArray before = mouseImage();
    // The reset shows defaults on the page but, as checked below, sends nothing and leaves the
    // mouse as it was.
    m_page->SlotFormResetLight();

    QCOMPARE(child<MyConmboBox>("LightMod")->currentIndex(), mode);
    QCOMPARE(layoutOf(m_page.get()), layout);
    // Defaults are brightness 10, speed 8, switch off and idle item 2.
    QCOMPARE(child<QSlider>("horizontalLight")->value(), 10);
    QCOMPARE(child<QSpinBox>("LightSpinBox_2")->value(), 10);
    QCOMPARE(child<QSlider>("horizontalSpeed")->value(), 8);
    QCOMPARE(child<QSpinBox>("SpeedSpinBox_2")->value(), 8);
    // The switch was on before the reset, so this proves the reset cleared it.
    QVERIFY(!child<QToolButton>("RippeControl")->isChecked());
    QCOMPARE(m_page->idleFrame()->chooser()->currentIndex(), 2);
    // The colour stays as it was.
    QCOMPARE(shownColour(), QString("10,20,30"));
    QCOMPARE(sends(), 0);
    QCOMPARE(notices(), 0);
    QVERIFY(!g_LightPageFilling);
    QCOMPARE(mouseImage(), before);
}

// ---- The colour board ----

void tst_LampLight::boardPick_data()
{
    // Click point on the board label and the colour expected near it; an empty string means no
    // pick.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("at");       // on the board
    QTest::addColumn<QString>("near");    // the colour expected there, "" = nothing picked

    // Hues along the middle row, white above it, black below.
    QTest::newRow("red at the left edge") << 2 << QPoint(3, 75) << "255,0,0";
    QTest::newRow("green at a third") << 2 << QPoint(93, 75) << "0,255,0";
    QTest::newRow("cyan in the middle") << 3 << QPoint(140, 75) << "0,255,255";
    QTest::newRow("blue at two thirds") << 3 << QPoint(187, 75) << "0,0,255";
    QTest::newRow("white near the top") << 2 << QPoint(140, 2) << "255,255,255";
    QTest::newRow("black near the bottom") << 2 << QPoint(140, 147) << "0,0,0";
    // The board's rounded corner at the top right is not part of it, so a click there picks
    // nothing.
    QTest::newRow("rounded corner is not board") << 2 << QPoint(279, 0) << QString();
    // The board is hidden outside modes 2 and 3, so a click there changes nothing.
    for (int mode : {0, 1, 4, 5})
        QTest::addRow("hidden board in mode %d", mode) << mode << QPoint(140, 75) << QString();
}

void tst_LampLight::boardPick()
{
    QFETCH(int, mode);
    QFETCH(QPoint, at);
    QFETCH(QString, near);

    // The colour 1,2,3 makes any pick visible in the shown colour and in the mouse image.
    QVERIFY(link("r8", {kMode, mode, kRed, 1, kGreen, 2, kBlue, 3}));
    const QByteArray before = mouseImage();
    auto* board = child<QLabel>("label_7");
    // The expected pick is the exact rendered pixel, grabbed before the click.
    const QColor drawn = board->grab().toImage().pixelColor(at);
    recordColourWrites();

    QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, at);

    if (near.isEmpty()) {
        QCOMPARE(sends(), 0);
        QCOMPARE(shownColour(), QString("1,2,3"));
        QCOMPARE(mouseImage(), before);
        return;
    }
    // Exactly the colour the board shows there, within a rendering's reach of the named one.
    const QString picked = triple(drawn.red(), drawn.green(), drawn.blue());
    QCOMPARE(shownColour(), picked);
    const QStringList expected = near.split(',');
    // The tolerance of 24 per channel covers rendering differences, e.g. a pixel of 240,12,0
    // passes as red.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(qAbs(picked.split(',')[i].toInt() - expected[i].toInt()) <= 24, qPrintable(picked));
    QVERIFY2(child<QLabel>("labelPreView")->styleSheet().contains("rgb(" + picked + ")"),
             qPrintable(child<QLabel>("labelPreView")->styleSheet()));
    // The last colour write must be the full picked colour, so the working image ends on it.
    QCOMPARE(m_colourWrites.isEmpty() ? QString() : m_colourWrites.last(), picked);
    // Between one and three sends: one per channel that differs from 1,2,3.
    QVERIFY(sends() >= 1 && sends() <= 3);
    QTRY_COMPARE(mouseImage(), patched(before, {kRed, drawn.red(), kGreen, drawn.green(), kBlue, drawn.blue()}));

    // A double click's second press picks nothing more.
    const int after = sends();
    // The double click is made at the red edge; neither sends nor the shown colour may move from
    // the first pick.
    QTest::mouseDClick(board, Qt::LeftButton, Qt::NoModifier, QPoint(3, 75));
    QCOMPARE(sends(), after);
    QCOMPARE(shownColour(), picked);
}

// ---- Offline and not ready ----

void tst_LampLight::offlineRoads()
{
    // The colour 5,6,7 is what every refused action must end up showing again.
    QVERIFY(link("r8", {kRed, 5, kGreen, 6, kBlue, 7}));
    const QByteArray before = mouseImage();
    QVERIFY(HidSimControl::setPowered(m_mouse, false));
    QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(g_DevicePath.load()));

    // Buttons and the pick: the notice comes first and nothing changes.
    int expectedNotices = 0;
    // Offline, each button raises one notice and leaves the colour unchanged.
    for (const char* name : {"AddR", "ReduceG", "toolButtonColorK"}) {
        QTest::mouseClick(child<QWidget>(name), Qt::LeftButton);
        QCOMPARE(notices(), ++expectedNotices);
        QCOMPARE(shownColour(), QString("5,6,7"));
    }
    // The centre pick is on a visible board (kBase mode 2) and is refused the same way.
    QTest::mouseClick(child<QLabel>("label_7"), Qt::LeftButton, Qt::NoModifier, QPoint(140, 75));
    QCOMPARE(notices(), ++expectedNotices);
    QCOMPARE(shownColour(), QString("5,6,7"));

    // A control the writer refuses shows the user's value until the notice is
    // closed, then what the mouse holds, as do all the others.
    auto* mode = child<MyConmboBox>("LightMod");
    // The current mode and idle items are saved so each refused change can pick a different one.
    const int heldMode = mode->currentIndex();
    MyConmboBox* idle = m_page->idleFrame()->chooser();
    const int heldIdle = idle->currentIndex();
    // Joins every shown value into one string, so any control that keeps a refused value makes the
    // comparison fail.
    auto shown = [&] {
        return QStringList{shownColour(), QString::number(child<QSlider>("horizontalLight")->value()),
                           QString::number(child<QSlider>("horizontalSpeed")->value()),
                           QString::number(child<QToolButton>("RippeControl")->isChecked()),
                           QString::number(mode->currentIndex()), layoutOf(m_page.get()),
                           QString::number(idle->currentIndex())}
            .join(' ');
    };
    const QString held = shown();
    // A change passes when it raises exactly one more notice, the page briefly differs from held,
    // and it then returns to held within qWaitFor's default wait.
    auto refused = [&](const std::function<void()>& change) {
        change();
        ++expectedNotices;
        // shown() != held has to be true right after the change, before the page reverts.
        return notices() == expectedNotices && shown() != held && QTest::qWaitFor([&] { return shown() == held; });
    };
    QVERIFY(refused([&] { child<QSpinBox>("RSpinBox")->setValue(100); }));
    QVERIFY(refused([&] { child<QSlider>("horizontalLight")->triggerAction(QSlider::SliderToMaximum); }));
    QVERIFY(refused([&] { child<QSlider>("horizontalSpeed")->triggerAction(QSlider::SliderToMinimum); }));
    QVERIFY(refused([&] { QTest::mouseClick(child<QToolButton>("RippeControl"), Qt::LeftButton); }));
    // Picks mode 4 unless it is already current, so the change is real.
    QVERIFY(refused([&] { mode->setCurrentIndex(heldMode == 4 ? 1 : 4); }));
    QVERIFY(refused([&] {
        // The idle list writes on activated, hence the emit after setting the index.
        idle->setCurrentIndex(heldIdle == 4 ? 5 : 4);  // as a choice in the list does
        emit idle->activated(idle->currentIndex());
    }));
    // None of the refused changes reached the mouse.
    QCOMPARE(sends(), 0);
    QCOMPARE(mouseImage(), before);
}

void tst_LampLight::withoutReadyFlagNothingIsAsked()
{
    // With the link made, clearing the ready flag afterwards isolates its effect on the actions
    // below.
    QVERIFY(link("r8"));
    // The flag is cleared after linking so only the user actions run without it.
    g_UiReady = false;
    DeviceLinkFixture::clearCalls();
    QTest::mouseClick(child<QWidget>("toolButtonColorI"), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>("AddB"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>("label_7"), Qt::LeftButton, Qt::NoModifier, QPoint(3, 75));
    // The pixel is grabbed after the click; the page still shows the picked colour locally.
    const QColor red = child<QLabel>("label_7")->grab().toImage().pixelColor(3, 75);
    QCOMPARE(shownColour(), triple(red.red(), red.green(), red.blue()));
    // The layout still changes for mode 4 (neon).
    child<MyConmboBox>("LightMod")->setCurrentIndex(4);
    QCOMPARE(layoutOf(m_page.get()), QString("00011"));
    // No device question, no write, no notice.
    QCOMPARE(DeviceLinkFixture::callCount("UsbFinderC_GetDeviceOnLine"), 0);
    QCOMPARE(sends(), 0);
    QCOMPARE(notices(), 0);
}

// ---- The mouse's own light button ----

void tst_LampLight::mouseLightButtonShowsOnThePage()
{
    // The real road: the device thread reads the mouse and the page fills.
    m_mouse = "m8";
    // With no link call, the model id is set directly before the page is built.
    g_DeviceModelId = 8;
    makePage();
    // The device is opened through the fixture, so the device thread reads the mouse and fills the
    // page on its own.
    QVERIFY(m_fixture.openDevice("r8"));
    auto* mode = child<MyConmboBox>("LightMod");
    // Item the page should show: 0 when the on byte is zero, else the mode byte.
    auto expectedItem = [this] {
        const QByteArray now = mouseImage();
        return now.at(kOn) ? int(now.at(kMode)) : 0;
    };
    QTRY_COMPARE(mode->currentIndex(), expectedItem());
    // Counts only writes made on the GUI thread, leaving out the device thread's traffic.
    auto pageSends = [] {
        int n = 0;
        // A record counts when its function is ProtocolDataUpdate and it ran on this thread.
        for (const hidsim::CallRecord& r : HidSimControl::callLog())
            n += r.function == "ProtocolDataUpdate" && r.thread == std::this_thread::get_id() ? 1 : 0;
        return n;
    };
    QCOMPARE(pageSends(), 0);

    // Through every mode, off and on again.
    for (int press = 0; press < 6; ++press) {
        const int shownBefore = mode->currentIndex();
        // Each press must change the expected item, and the page must follow; the board shows only
        // in modes 2 and 3.
        QVERIFY(HidSimControl::pressLightButton(m_mouse));
        QVERIFY(expectedItem() != shownBefore);
        QTRY_COMPARE(mode->currentIndex(), expectedItem());
        // The board's visibility is checked against the item the mouse now holds.
        QCOMPARE(child<QWidget>("label_7")->isHidden(), expectedItem() != 2 && expectedItem() != 3);
    }
    QCOMPARE(pageSends(), 0);
    QCOMPARE(notices(), 0);

    // And the user's next change is written.
    mode->setCurrentIndex(mode->currentIndex() == 3 ? 4 : 3);
    // The user's change is sent synchronously from the GUI thread, exactly once.
    QCOMPARE(pageSends(), 1);
    QTRY_COMPARE(expectedItem(), mode->currentIndex());
}

// ---- Texts ----

void tst_LampLight::languageTexts()
{
    // Tables load from the delivered folder, and the fixture's folder is set back before the page
    // is built.
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(m_fixture.appDir());
    makePage();
    // Languages 0, 1 and 8 are checked.
    for (int language : {0, 1, 8}) {
        PostMsg::GetInstance()->PostAllLanguage(language);
        // Positions in the Light section: 0 for the title, 1..6 for modes, 8 and 11 for labels,
        // 12..22 for idle items, then 23, 25, 26 and 28.
        auto text = [language](int position) { return LanguageTables::text(LanguageSection::Light, language, position); };
        // A non-empty last position shows the table for this language was loaded in full.
        QVERIFY(!text(28).isEmpty());
        QCOMPARE(child<QLabel>("label")->text(), text(0));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(child<MyConmboBox>("LightMod")->itemText(i), text(1 + i));
        QCOMPARE(child<QLabel>("label_2")->text(), text(8));
        QCOMPARE(child<QLabel>("label_5")->text(), text(11));
        for (int i = 0; i < 11; ++i)
            QCOMPARE(m_page->idleFrame()->chooser()->itemText(i), text(12 + i));
        QCOMPARE(child<QLabel>("label_6")->text(), text(23));
        QCOMPARE(child<QLabel>("label_13")->text(), text(25));
        QCOMPARE(child<QLabel>("label_11")->text(), text(26));
        QCOMPARE(child<QLabel>("label_12")->text(), text(28));
    }
    // A language change keeps the current items.
    child<MyConmboBox>("LightMod")->setCurrentIndex(3);
    PostMsg::GetInstance()->PostAllLanguage(0);
    QCOMPARE(child<MyConmboBox>("LightMod")->currentIndex(), 3);
    LanguageTables::clear();
}

void tst_LampLight::shippedTextsFit()
{
    // Same loading as languageTexts; the tables are cleared at the end of the test.
    AppPaths::setApplicationDirOverride(QStringLiteral(DESKLINK_APP_DIR));
    LanguageTables::load();
    AppPaths::setApplicationDirOverride(m_fixture.appDir());
    makePage();
    QStringList cut;
    // Every language is applied through the page's slot, and all shortfalls are collected so one
    // failure lists them all.
    for (int language = 0; language < kLanguageCount; ++language) {
        m_page->SlotAllLanguage(language);
        for (QLabel* label : m_page->findChildren<QLabel*>()) {
            int needed = 0;
            // A wrapped label is short when its height for the current width exceeds its height.
            // Otherwise the text width is compared to the content width, e.g. 130 px of text in
            // 120 px lacks 10 px.
            if (label->wordWrap())
                needed = label->heightForWidth(label->width()) - label->height();
            else
                needed = label->fontMetrics().horizontalAdvance(label->text()) - label->contentsRect().width();
            if (needed > 0)
                cut << QString("%1 %2: \"%3\" lacks %4 px").arg(language).arg(label->objectName(), label->text()).arg(needed);
        }
        for (QComboBox* box : {static_cast<QComboBox*>(child<MyConmboBox>("LightMod")),
                               static_cast<QComboBox*>(m_page->idleFrame()->chooser())}) {
            for (int i = 0; i < box->count(); ++i) {
                // 30 px of each box's width is left for the arrow and padding: a 200 px item in a
                // 220 px box lacks 10 px.
                const int needed = box->fontMetrics().horizontalAdvance(box->itemText(i)) - (box->width() - 30);
                if (needed > 0)
                    cut << QString("%1 %2 item %3: \"%4\" lacks %5 px")
                               .arg(language).arg(box->objectName()).arg(i).arg(box->itemText(i)).arg(needed);
            }
        }
    }
    LanguageTables::clear();
    // A single check reports every cut text at once.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

QTEST_MAIN(tst_LampLight)
#include "tst_lamplight.moc"
