/*
 * Page on which each physical mouse button gets a function: a row of selectors, a main function
 * list with sub-pages (media keys, DPI lock, fire, key combination, macros), the profile combo and
 * the debounce control. A device image (FlashDataMap) arrives through the PostMsg slots or
 * HeldImage::show. showAssignments copies each button's type, code and parameter into the parallel
 * lists m_types, m_codes and m_params and relabels the selectors from them. A function click
 * writes the mapping to the mouse for the checked selector (selectedDevice), and only a successful
 * write updates the record and the label, so a selector must be checked before a function is
 * chosen. Texts come from g_ButtoninterfaceTexts by fixed positions, and the macro label prefix
 * and the profile word taken from them are reused when labels are built or taken apart.
 */
#include "ui/buttons/Buttoninterface.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/AppPaths.h"
#include "core/ConfigSettings.h"
#include "core/FileCreation.h"
#include "core/PostMsg.h"
#include "device/ConsumerFunctions.h"
#include "device/CurrentDevice.h"
#include "device/DeviceCache.h"
#include "device/DeviceText.h"
#include "device/DeviceWriters.h"
#include "device/HeldImage.h"
#include "device/SensorDpiTables.h"
#include "device/Worker.h"
#include "device/WorkingImage.h"
#include "ui/buttons/ButtonFunctionTable.h"
#include "ui/buttons/ButtonKeyCodec.h"
#include "ui/buttons/ConfigurationActions.h"
#include "ui/buttons/Ui_Buttoninterface.h"
#include "ui/common/ComboRowHighlight.h"
#include "ui/common/StyleHelper.h"
#include "ui/home/LeftButtonOnly.h"
#include "ui/macro/FireKey.h"
#include "ui/macro/GroupKey.h"
#include "ui/macro/KeyNumberLimit.h"
#include "ui/macro/MacroDelivery.h"
#include "ui/macro/MacroFile.h"
#include "ui/macro/MacroFolder.h"
#include "ui/macro/MacroRecordCodec.h"
#include "ui/macro/MakeMacro.h"
#include "ui/sensor/DebounceTime.h"
#include "ui/sensor/MyConmboBox.h"

#include <HIDUsb.h>

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {

using Table = ButtonFunctionTable;

// Marker positions (Number1 .. Number6), the same on every model picture: each
// picture draws its model upright with the buttons beside these spots (main
// buttons and wheel along the top, side buttons left, DPI button right), so
// that no two leader lines cross. Then the picture's number per model group.
const QPoint kMarkerPositions[6] = {{138, 55}, {258, 55}, {198, 55}, {100, 115}, {100, 165}, {290, 130}};
// Picture number per model index 0 to 6, used by SlotMouseIndex: index 0 shows "mouse0.png" and
// index 2 shows "mouse5.png".
const int kPictureNumbers[7] = {0, 4, 5, 6, 7, 8, 9};

// Made into an exclusive group, so checking one of these buttons unchecks whichever other one was
// checked.
const char* const kFunctionGroup[] = {
    "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "DPI_2", "DPI_3", "DPI_4", "DPI_5",
    "DPI_6", "DPI_7", "DPI_8", "DPI_9", "DPI_10", "DPI_11", "DPI_12", "DPI_13",
};
// Buttons of the sub-pages. UncheckFunctionButtons clears all of them except VolumeUp_14 and
// VolumeDown_14.
const char* const kKeyGroup[] = {
    "Player", "StartPause_2", "BackMusic_2", "TopMusic_2", "Mute", "VolumeUp", "VolumeDown", "VolumeDown_3",
    "VolumeDown_4", "VolumeDown_5", "VolumeDown_6", "VolumeDown_7", "VolumeDown_8", "VolumeDown_9",
    "VolumeDown_10", "VolumeDown_11", "VolumeDown_12", "VolumeDown_13", "VolumeUp_4", "VolumeUp_5",
    "VolumeUp_6", "VolumeUp_7", "VolumeUp_11", "VolumeUp_12", "VolumeUp_13", "VolumeUp_15", "VolumeUp_16",
    "VolumeUp_18", "VolumeUp_19", "VolumeUp_20", "VolumeUp_21", "VolumeUp_22", "VolumeUp_23", "VolumeUp_24",
    "VolumeDown_2", "VolumeUp_2", "VolumeUp_10", "VolumeUp_8", "VolumeUp_9", "VolumeUp_14", "VolumeDown_14",
};
// The seventeen buttons of the function list, which take the list's font.
const char* const kFunctionList[] = {
    "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "DPI_2", "DPI_3", "DPI_6", "DPI_8",
    "DPI_5", "DPI_13", "DPI_11", "DPI_4", "DPI_9", "DPI_7", "DPI_12", "DPI_10",
};

// Category buttons that only open their sub-page.
struct CategorySwitch
{
    // Object name of the category button.
    const char* button;
    // Object name of the page of stackedWidget_2 that the button opens.
    const char* page;
};
// These clicks only switch stackedWidget_2 (connectCategories); nothing is written to the mouse by
// them.
const CategorySwitch kCategorySwitches[] = {
    {"DPI_12", "page_3"}, {"DPI_9", "page_6"}, {"DPI_4", "page_8"},
    {"DPI_11", "page_4"}, {"DPI_7", "page_7"}, {"DPI_13", "page_10"},
};

// Language positions of the page's texts (positions 48 to 50 are words the page keeps).
struct TextPosition
{
    // Index into a language row. A position may serve two widgets, as 4 does for "FireKey" and
    // "LeftKey_3", which then show the same text.
    int position;
    const char* widget;
};
// Position 43 and positions 48 to 50 are absent here because they are read by the constants below;
// a widget is looked up by name, so a name the form lacks would have no button.
const TextPosition kTextPositions[] = {
    {1, "Reset"}, {2, "ImportData"}, {3, "OutputData"},
    {4, "FireKey"}, {4, "LeftKey_3"}, {5, "RightKey"}, {5, "RightKey_3"}, {6, "BackKey"}, {6, "MidKey"},
    {7, "StartPause"}, {7, "ForWardKey"}, {8, "TopMusic"}, {8, "BackKey_2"}, {9, "BackMusic"}, {9, "VolumeUp_8"},
    {10, "DPI_2"}, {11, "DPI_3"}, {12, "DPI_6"}, {13, "DPI_8"}, {14, "DPI_5"}, {15, "DPI_13"}, {16, "DPI_11"},
    {17, "DPI_10"}, {18, "DPI_9"}, {19, "DPI_7"}, {20, "DPI_12"}, {21, "DPI_4"},
    {22, "Player"}, {23, "StartPause_2"}, {24, "BackMusic_2"}, {25, "TopMusic_2"}, {26, "Mute"}, {27, "VolumeUp"},
    {28, "VolumeDown"}, {29, "VolumeDown_4"}, {30, "VolumeDown_5"}, {31, "VolumeDown_6"}, {32, "VolumeDown_3"},
    {33, "VolumeDown_9"}, {34, "VolumeDown_7"}, {35, "VolumeDown_10"}, {36, "VolumeDown_12"},
    {37, "VolumeDown_13"}, {38, "VolumeDown_11"}, {39, "VolumeUp_4"}, {40, "VolumeUp_5"}, {41, "VolumeUp_6"},
    {42, "VolumeUp_7"}, {44, "VolumeUp_2"}, {45, "VolumeDown_2"}, {46, "VolumeUp_14"}, {47, "VolumeDown_14"},
    {51, "VolumeDown_8"},
};
// Caption of label_3 beside the debounce control.
constexpr int kDebounceCaption = 43;
// Word put before a macro's name on a selector's label; buttonsHoldingMacro, SlotDeleteMacroButton
// and selectPhysicalButton strip or compare it, so a label is recognised only while this prefix is
// unchanged.
constexpr int kMacroPrefix = 48;
// Word before each profile number in the combo, giving "<word>1", "<word>2" and so on.
constexpr int kProfileWordPosition = 49;
// Unit text shown on every debounce entry; "ms" when the language row has none.
constexpr int kDebounceUnit = 50;

// Set on a list's vertical scroll bar whenever a list closes, replacing the selector-specific
// sheet set in selectPhysicalButton.
const char kListScrollBar[] = "QScrollBar {width:10px;}";


// "r,g,b" of an "Option" colour; white when the catalogue's list is not usable.
QString colourText(const QString& key)
{
    // Filled by colourText from the catalogue; the call returns false when no usable colour is
    // found.
    QString text;
    // Falls back to white, "255,255,255", which fits the "rgb(%1)" slots of the sheets.
    if (!ConfigSettings::instance()->colourText(key, &text))
        text = QStringLiteral("255,255,255");
    return text;
}

// The text of a list button keeps clear of its picture's rounded ends and of
// an opener's arrow.
QString listPadding(bool opener)
{
    // Left padding is the list's text edge; an opener reserves kOpenerArrowRoom on the right for
    // its arrow instead.
    return QStringLiteral("padding-left:%1px;padding-right:%2px;")
        .arg(Ui_Buttoninterface::kListTextEdge)
        .arg(opener ? Ui_Buttoninterface::kOpenerArrowRoom : Ui_Buttoninterface::kListTextEdge);
}

QString functionSheet(const QString& folder, const QString& normal, const QString& checked,
                      const QString& normalColour, bool opener)
{
    // The five-argument arg() fills %1 to %5 in one pass, so a "%" in the folder path is not
    // substituted again. The checked state always has white text whatever normalColour is.
    return QStringLiteral("QToolButton{border:0px;color: rgb(%1);background-position:center;"
                          "background-repeat:no-repeat;background-image: url(%2%3);%5}"
                          "QToolButton:checked{color: rgb(255,255,255);background-image: url(%2%4);}")
        .arg(normalColour, folder, normal, checked, listPadding(opener));
}

// Text `position` of a language row; `fallback` when the row is shorter.
QString rowText(const QVector<QString>& row, int position, const QString& fallback)
{
    // Falls back when the row is shorter: a row of 45 texts asked for position 51 gives the
    // fallback.
    return position < row.size() ? row.at(position) : fallback;
}

} // namespace

Buttoninterface::Buttoninterface(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_Buttoninterface)
{
    // Must come first: everything below looks widgets up by object name on the built form.
    ui->setupUi(this);
    PostMsg* bus = PostMsg::GetInstance();
    // Selecting a model changes the picture and closes the lists (SlotMouseIndex).
    connect(bus, SIGNAL(SigMouseIndex(int)), this, SLOT(SlotMouseIndex(int)));
    m_pictureFolder = StyleHelper::pictureFolder(QStringLiteral("Picture/Buttoninterface"));

    m_mainPageFolder = AppPaths::dataDir() + QStringLiteral("//usersetting/MainPage");
    FileCreation::makeFolders(m_mainPageFolder);

    // The groups exist before SetupButtonGroup fills them, and applyStyleSheets below styles the
    // buttons of m_markerGroup, so this order is needed.
    m_selectorGroup = new QButtonGroup(this);
    m_functionGroup = new QButtonGroup(this);
    m_keyGroup = new QButtonGroup(this);
    m_markerGroup = new QButtonGroup(this);
    SetupButtonGroup();

    // Read before applyStyleSheets, whose sheets all put m_buttonColour into their "rgb(%1)"
    // slots.
    m_buttonColourParts = ConfigSettings::instance()->valueList(QStringLiteral("Option"), QStringLiteral("ButtonColor"));
    m_buttonColour = colourText(QStringLiteral("ButtonColor"));
    m_macroLayout = ui->verticalLayout_6;
    m_macroGroup = new QButtonGroup(this);
    m_macroGroup->setExclusive(true);
    // Needed by CreateMacroButtons below, which lists this folder.
    m_macroFolder = MacroFolder::defaultPath();

    // Hidden only; connectCategories still connects DPI_9 to page_6 and connectFunctions still
    // connects DPI_3.
    ui->button(QStringLiteral("DPI_3"))->setVisible(false);
    ui->button(QStringLiteral("DPI_9"))->setVisible(false);

    applyStyleSheets();
    CreateMacroButtons();
    // Fills m_dpiNames and m_dpiValues, which CodeToDpi and DpiToCode search.
    readDpiDefines();
    connectCategories();
    connectFunctions();

    // With BlockingQueuedConnection the emitting thread waits until the slot has returned, so when
    // the emit returns the image is shown and g_ButtonPageApplied is set; the emitter must live in
    // another thread.
    connect(bus, SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this, SLOT(SlotUpDataButtonUIButton(FlashDataMap)),
            Qt::BlockingQueuedConnection);
    connect(bus, SIGNAL(SigUpDataConfigUI(int, int, bool)), this, SLOT(SlotUpDataConfigUI(int, int, bool)),
            Qt::BlockingQueuedConnection);
    connect(bus, SIGNAL(SigUpDataButtonUIC(FlashDataMap)), this, SLOT(SlotUpDataButtonUIB(FlashDataMap)));
    // A change the mouse did not take: every control shows what it holds (the
    // idle light-off time of the settings page too, through SigLightToFrom).
    connect(HeldImage::instance(), &HeldImage::show, this, &Buttoninterface::SlotUpDataButtonUIB);
    connect(bus, SIGNAL(SigAddMacroButton()), this, SLOT(SlotAddMacroButton()));
    connect(bus, SIGNAL(SigUpDataMacro(QString, int)), this, SLOT(SlotUpDataMacro(QString, int)));
    connect(bus, SIGNAL(SigMacroRename(QString, QString)), this, SLOT(SlotMacroRename(QString, QString)));
    connect(bus, SIGNAL(SigDeleteMacroButton(QString)), this, SLOT(SlotDeleteMacroButton(QString)));
    // The emitter waits here too, until the reset values are in the record and on the page.
    connect(bus, SIGNAL(SigFormReset()), this, SLOT(SlotFormResetButton()), Qt::BlockingQueuedConnection);

    // Only one Worker exists; the destructor stops it and clears the global.
    if (!g_Worker)
        g_Worker = new Worker();

    // The page opens on its main list with the function list (page_9) as the sub-page.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    connect(bus, SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));

    ui->groupBox->setStyleSheet(
        QStringLiteral("#groupBox {border: 0;background-image: url(%1TiltleBack.png);}").arg(m_pictureFolder));
    const char* const borderless[] = {"groupBox_4", "groupBox_2", "scrollArea_4", "scrollArea_3", "scrollArea_7",
                                      "scrollArea_8", "scrollArea_10", "scrollArea_6", "scrollArea_9",
                                      "scrollArea_12"};
    // Names that the form lacks are skipped.
    for (const char* name : borderless) {
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setStyleSheet(QStringLiteral("#%1{border: 0;}").arg(QString::fromLatin1(name)));
    }
    // The page lies on the home page's dark background: no light frame lines.
    ui->MainWindow->setStyleSheet(ui->MainWindow->styleSheet()
                                  + QStringLiteral("QFrame#MainWindow{border:none;background:transparent;}"));
    ui->DebunceButton->setStyleSheet(QStringLiteral("QFrame#DebunceButton{border:none;}"));

    // The language was broadcast before the home page was built.
    SlotAllLanguage(g_LanguageIndex);
}

Buttoninterface::~Buttoninterface()
{
    // StopRun is called first so that the wait below can return; deleteLater only deletes the
    // object once the event loop runs again.
    if (g_Worker) {
        Worker::StopRun();
        g_Worker->deleteLater();
        // Blocks until the worker has finished, and only then clears the global so that no one
        // reaches a stopped worker through it.
        g_Worker->wait();
        g_Worker = nullptr;
    }
    StopUsbChanged();
    delete ui;
}

void Buttoninterface::SetupButtonGroup()
{
    // One selector per table position, in table order, the same order selectedDevice scans.
    for (int i = 0; i < Table::kSelectorCount; ++i)
        m_selectorGroup->addButton(ui->button(QString::fromLatin1(Table::selector(i).name)));
    for (const char* name : kFunctionGroup)
        m_functionGroup->addButton(ui->button(QString::fromLatin1(name)));
    for (const char* name : kKeyGroup)
        m_keyGroup->addButton(ui->button(QString::fromLatin1(name)));
    for (int i = 1; i <= 6; ++i)
        m_markerGroup->addButton(ui->button(QStringLiteral("Number%1").arg(i)));
    // Exclusive only after all buttons are in, so each group has at most one checked button from
    // here on.
    for (QButtonGroup* g : {m_selectorGroup, m_functionGroup, m_keyGroup, m_markerGroup})
        g->setExclusive(true);
}

void Buttoninterface::applyStyleSheets()
{
    // All picture URLs below are this folder with a file name appended.
    const QString& f = m_pictureFolder;
    // %1 is the button colour, %2 the folder and %3 the padding; the checked state keeps the same
    // text colour with its own picture.
    const QString pageSheet = QStringLiteral("QToolButton{color: rgb(%1);border-image: url(%2CMenuTitle.png);%3}"
                                             "QToolButton:checked{color: rgb(%1);"
                                             "border-image: url(%2CMenuTitleChecked.png);}")
                                  .arg(m_buttonColour, f, listPadding(false));
    // For the scroll contents, so the page's sheet behind them shows through.
    const QString transparent = QStringLiteral("background-color:transparent;border:none;");
    QWidget* listPages[][2] = {
        {ui->scrollAreaWidgetContents_3, ui->page_3}, {ui->scrollAreaWidgetContents_4, ui->page_9},
        {ui->scrollAreaWidgetContents_6, ui->page_4}, {ui->scrollAreaWidgetContents_8, ui->page_6},
        {ui->scrollAreaWidgetContents_9, ui->page_7}, {ui->scrollAreaWidgetContents_12, ui->page_10},
        {ui->scrollAreaWidgetContents_10, ui->page_8},
    };
    for (auto& pair : listPages) {
        pair[0]->setStyleSheet(transparent);
        pair[1]->setStyleSheet(pageSheet);
        // A sheet set on an ancestor restyles only its direct children once the
        // form has polished them; the list buttons lie deeper.
        for (QToolButton* b : pair[1]->findChildren<QToolButton*>()) {
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
    }
    // Covers the selector area: checked and unchecked selectors swap pictures, and its QLabels
    // carry the number picture with black text.
    ui->scrollAreaWidgetContents_11->setStyleSheet(
        QStringLiteral("#scrollAreaWidgetContents_11{background-color:transparent;border:none;}"
                       "QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(%1);background-image: url(%2AMenuTitle.png);}"
                       "QToolButton:checked{background-image: url(%2AMenuTitleChecked.png);}"
                       "QToolButton:unchecked{background-image: url(%2AMenuTitle.png);}"
                       "QLabel{color: rgb(0, 0, 0);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image: url(%2LabelNumber.png);}")
            .arg(m_buttonColour, f));
    ui->scrollArea_11->setFrameShape(QFrame::NoFrame);
    ui->groupBox_4->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));
    ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));

    const QString comboText = colourText(QStringLiteral("ComboxTextColor"));
    const QString comboSelect = colourText(QStringLiteral("ComboxSelectColor"));
    const QString comboBack = colourText(QStringLiteral("ComboxBackGroundColor"));
    ui->ProjectChoose->setStyleSheet(
        QStringLiteral("QComboBox{border: 1px solid gray; color: rgb(%1); border-image: url(%4ComboboxBack.png);}"
                       "QComboBox::drop-down:button{border-radius:5px; background:rgb(%3);} "
                       "QComboBox::down-arrow{image: url(%4Menu.png); right: 8px; }"
                       "QComboBox::down-arrow:on{ image: url(%4MenuClicked.png);}"
                       "QComboBox QAbstractItemView::item{height:25px;}"
                       "QComboBox QAbstractItemView {outline: 0px solid gray; border: 1px  solid gray;"
                       "color: rgb(%1); border-image: url(%4ComboboxTextBack.png);"
                       "selection-background-color: rgb(%2); }"
                       "QComboBox:disabled{color: rgb(0, 0, 0);}")
            .arg(comboText, comboSelect, comboBack, f));
    // The combo takes ownership of the view through setView, so no parent is given here.
    auto* view = new QListView();
    view->setStyleSheet(QStringLiteral("QListView::item:selected{background-color: rgb(%1);}").arg(comboSelect));
    ui->ProjectChoose->setView(view);
    // Attached after the view is set, since it works on the combo as it now stands.
    ComboRowHighlight::attach(ui->ProjectChoose);

    const QString labelColour = colourText(QStringLiteral("LabelColor"));
    ui->label_3->setStyleSheet(QStringLiteral("QLabel{color: rgb(%1);}").arg(labelColour));
    const QString toolSheet =
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(%1);border-image: url(%2Reset.png);}"
                       "QToolButton:hover{border-image: url(%2ResetHover.png);}"
                       "QToolButton:pressed{border-image: url(%2ResetClick.png);}")
            .arg(m_buttonColour, f);
    // One sheet for all three buttons: the same picture for normal, hover and pressed states.
    for (QToolButton* b : {ui->Reset, ui->ImportData, ui->OutputData})
        b->setStyleSheet(toolSheet);
    // The markers' text stays black on their pictures; the sheet is given to each button of the
    // marker group.
    const QString markerSheet =
        QStringLiteral("QToolButton{color: rgb(0, 0, 0);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image: url(%1NumberOrigin.png);}"
                       "QToolButton:hover{background-image: url(%1NumberHover.png);}"
                       "QToolButton:pressed{padding-left: 0px;background-image: url(%1NumberClick.png);}")
            .arg(f);
    for (QAbstractButton* marker : m_markerGroup->buttons())
        marker->setStyleSheet(markerSheet);

    // The mouse buttons and plain functions read white; categories that open a
    // sub-page carry their own picture.
    for (const char* name : kFunctionList) {
        const QString objectName = QString::fromLatin1(name);
        // An opener (a button that opens a sub-page) gets the "B" pictures and room on the right
        // for its arrow.
        const bool opener = Ui_Buttoninterface::opensSubPage(objectName);
        // LeftKey_3 is drawn in white whatever the catalogue's button colour is.
        const QString colour = objectName == QLatin1String("LeftKey_3") ? QStringLiteral("255,255,255") : m_buttonColour;
        ui->button(objectName)->setStyleSheet(
            opener ? functionSheet(f, QStringLiteral("BMenuTitleB.png"), QStringLiteral("BMenuTitleCheckedB.png"),
                                   colour, true)
                   : functionSheet(f, QStringLiteral("BMenuTitle.png"), QStringLiteral("BMenuTitleChecked.png"),
                                   colour, false));
    }
    ui->label->setStyleSheet(QStringLiteral("#label{border:0px;color: rgb(255, 255, 255);background-position:center;"
                                            "background-repeat:no-repeat;background-image: url(%1Config.png);}")
                                 .arg(f));
}

void Buttoninterface::readDpiDefines()
{
    // The lists stay paired by index: m_dpiNames[i] goes with m_dpiValues[i].
    const SensorDefineTable table = SensorDpiTables::readDriverSensor(SensorDpiTables::driverSensorPath());
    m_dpiNames = table.names;
    m_dpiValues = table.values;
}

void Buttoninterface::connectCategories()
{
    // The page is looked up once, when the connection is made.
    for (const CategorySwitch& c : kCategorySwitches) {
        QWidget* target = findChild<QWidget*>(QString::fromLatin1(c.page));
        connect(ui->button(QString::fromLatin1(c.button)), &QToolButton::clicked, this,
                [this, target] { ui->stackedWidget_2->setCurrentWidget(target); });
    }
}

void Buttoninterface::changeEvent(QEvent* event)
{
    // Every other change event goes to the base class.
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // Re-texting must not look like a profile choice.
    const int profile = ui->ProjectChoose->currentIndex();
    // Blocked so that retranslateUi, which can reset the combo, emits no index change; the saved
    // index is put back while still blocked.
    const QSignalBlocker block(ui->ProjectChoose);
    ui->retranslateUi(this);
    ui->ProjectChoose->setCurrentIndex(profile);
}

// ---- Record of assignments ----

int Buttoninterface::recordedType(int index) const
{
    // Unknown type for an index with no record, for example before any image has been shown.
    return index >= 0 && index < m_types.size() ? m_types.at(index) : Table::kUnknownType;
}

int Buttoninterface::recordedCode(int index) const
{
    // Zero for an index with no record; the same applies to recordedParam below.
    return index >= 0 && index < m_codes.size() ? m_codes.at(index) : 0;
}

int Buttoninterface::recordedParam(int index) const
{
    return index >= 0 && index < m_params.size() ? m_params.at(index) : 0;
}

void Buttoninterface::RecordAssignment(int index, int type, int code, int param)
{
    // Indexes outside the image's button count are ignored.
    if (index < 0 || index >= FlashDataMap::kButtonCount)
        return;
    // The three lists grow together and stay the same length: RecordAssignment(5, ...) on empty
    // lists appends six entries, and entries 0 to 4 are unknown.
    while (m_types.size() <= index) {
        m_types.append(Table::kUnknownType);
        m_codes.append(0);
        m_params.append(0);
    }
    m_types[index] = type;
    m_codes[index] = code;
    m_params[index] = param;
}

void Buttoninterface::UncheckFunctionButtons()
{
    // In an exclusive group the checked button cannot be unchecked through setChecked(false), so
    // exclusivity is lifted for the clearing and restored afterwards.
    m_keyGroup->setExclusive(false);
    for (QAbstractButton* b : m_keyGroup->buttons()) {
        const QString name = b->objectName();
        // VolumeUp_14 and VolumeDown_14 keep their state.
        if (name != QLatin1String("VolumeUp_14") && name != QLatin1String("VolumeDown_14"))
            b->setChecked(false);
    }
    m_keyGroup->setExclusive(true);
    // The macros sit in a group of their own; a button given another function
    // holds none of them.
    m_macroGroup->setExclusive(false);
    // The macro buttons are cleared the same way through their own exclusive group.
    for (QToolButton* b : qAsConst(m_macroButtons))
        b->setChecked(false);
    m_macroGroup->setExclusive(true);
}

// ---- Showing an image ----

QString Buttoninterface::modelGroup() const
{
    // Catalogue group of the current model: modelIndex 0 gives "Drive1".
    return QStringLiteral("Drive") + QString::number(CurrentDevice::copy().modelIndex + 1);
}

int Buttoninterface::keyCount() const
{
    // A missing KeyNumber reads as 0, so no button is read from the image; the result is clamped
    // between 0 and the image's button count.
    const int count = ConfigSettings::instance()->value(modelGroup(), QStringLiteral("KeyNumber")).toInt();
    return qBound(0, count, int(FlashDataMap::kButtonCount));
}

void Buttoninterface::readSensorName()
{
    m_sensorName = ConfigSettings::instance()->value(modelGroup(), QStringLiteral("Sensor"));
}

// showAssignments uses the sensor name (through CodeToDpi) when it labels DPI locks, so
// readSensorName runs before it on both paths; on an import it also runs before the idle time is
// posted.
void Buttoninterface::applyImage(const FlashDataMap& image, bool importImage)
{
    PostMsg* bus = PostMsg::GetInstance();
    if (importImage)
        readSensorName();
    // The image holds the idle time in tens: a stored 6 is posted as 60, the value that a reset
    // posts directly.
    bus->PostLightToFrom(image.idleLightOffTime * 10);
    if (!importImage)
        readSensorName();

    // Every selector keeps an entry, also on a model with fewer buttons; those
    // read as a type without a row.
    showAssignments(image, true);
    ui->DebunceButton->setIndex(image.debounceTime);
}

void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap image)
{
    // g_ButtonPageApplied is false while the image is shown and turns true only after this kind of
    // fill; g_ButtonPageFilling is true only for the duration of the fill.
    g_ButtonPageApplied = false;
    g_ButtonPageFilling = true;
    applyImage(image, false);
    g_ButtonPageApplied = true;
    g_ButtonPageFilling = false;
}

void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap image)
{
    g_ButtonPageFilling = true;
    // An import or a refused change raises and lowers the filling flag but leaves
    // g_ButtonPageApplied as it was.
    applyImage(image, true);
    g_ButtonPageFilling = false;
}

void Buttoninterface::SlotFormResetButton()
{
    g_ButtonPageFilling = true;
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    // The record is rebuilt from the reset defaults, one entry per selector, so the lists end up
    // kSelectorCount long.
    m_types.clear();
    m_codes.clear();
    m_params.clear();
    for (int i = 0; i < Table::kSelectorCount; ++i) {
        const ButtonMapping m = Table::resetDefault(i);
        m_types.append(m.type);
        m_codes.append(m.code);
        m_params.append(m.param);
    }
    // Only selectors from keyCount() onward are relabelled, with their captions; those below keep
    // their current texts.
    showCaptionsFrom(keyCount());
    // Reset values: debounce entry 8 and an idle light-off time of 60.
    ui->DebunceButton->setIndex(8);
    PostMsg::GetInstance()->PostLightToFrom(60);
    g_ButtonPageFilling = false;
}

QString Buttoninterface::buttonText(const QString& objectName) const
{
    QToolButton* b = ui->button(objectName);
    // Empty when the form has no button of that name.
    return b ? b->text() : QString();
}

QString Buttoninterface::keyEventLabel(const KeyEventRecord& record) const
{
    // The first event decides whether the record is a media key or a key combination.
    const MacroEvent& first = record.events[0];
    if (first.kind == MacroEvent::kConsumer) {
        // Only the low byte of the usage is looked up; a usage without a media row gives an empty
        // label.
        const int row = Table::mediaRowOfId(first.code() & 0xFF);
        return row < 0 ? QString() : buttonText(QString::fromLatin1(Table::media(row).button));
    }
    // The presses come first; a count byte beyond the record reads no further than its six events.
    const int presses = qMin(record.eventCount / 2, int(KeyEventRecord::kMaxEvents));
    QStringList names;
    for (int e = 0; e < presses; ++e)
        names << ButtonKeyCodec::KeyCodeToName(record.events[e].code() & 0xFF, record.events[e].kind);
    return names.join(QLatin1Char('+'));
}

void Buttoninterface::RefreshButtonTexts(int index, int type, int code, int /*param*/, const FlashDataMap& image)
{
    // A device index that no selector shows is not labelled.
    const Table::Selector* selector = Table::selectorOfDevice(index);
    if (!selector)
        return;
    QToolButton* target = ui->button(QString::fromLatin1(selector->name));
    QString label;
    switch (type) {
    case Table::kKeyEvents: {
        const KeyEventRecord& record = image.keyEvents[index];
        if (record.events[0].kind == MacroEvent::kConsumer && Table::mediaRowOfId(record.events[0].code() & 0xFF) < 0)
            return;  // a consumer usage the page has no button for
        label = keyEventLabel(record);
        break;
    }
    case Table::kMacro: {
        // The prefix lets buttonsHoldingMacro and selectPhysicalButton recognise macro labels
        // later.
        label = m_macroLabelPrefix + MacroRecordCodec::name(image.macros[index]);
        break;
    }
    case Table::kDpiLock:
        // For example "<DPI_4 text>-800" when the code maps to 800 DPI.
        label = buttonText(QStringLiteral("DPI_4")) + QLatin1Char('-') + QString::number(CodeToDpi(code));
        break;
    default: {
        // Any other type shows the text of the function button that labelButton names; with no
        // such button the label stays as it was.
        const QString button = Table::labelButton(type, code);
        if (button.isEmpty())
            return;
        label = buttonText(button);
        break;
    }
    }
    target->setText(label);
}

// Searches the sensor's entries named "SENSOR_<sensor>_DPI_<dpi>": if "SENSOR_X_DPI_800" carries
// this code, the text after the prefix and one separator gives 800. When the sensor has entries
// but none carries the code, the result is 0; when it has none, the code is scaled, so code 15
// gives (15 + 1) * 50 = 800.
int Buttoninterface::CodeToDpi(int code) const
{
    const QString prefix = QStringLiteral("SENSOR_") + m_sensorName + QStringLiteral("_DPI");
    bool hasEntries = false;
    for (int i = 0; i < m_dpiNames.size() && i < m_dpiValues.size(); ++i) {
        // The prefix may stand anywhere in the name.
        const int at = m_dpiNames.at(i).indexOf(prefix);
        if (at < 0)
            continue;
        hasEntries = true;
        if (m_dpiValues.at(i) == code)
            return m_dpiNames.at(i).mid(at + prefix.size() + 1).toInt();
    }
    return hasEntries ? 0 : (code + 1) * 50;
}

// An exact name "<prefix>_<dpi>" returns its value. Otherwise 800 DPI gives 800 / 50 = 16 when the
// sensor has entries, and 800 / 50 - 1 = 15 when it has none; 15 is the code that CodeToDpi turns
// back into 800.
int Buttoninterface::DpiToCode(int dpi) const
{
    const QString prefix = QStringLiteral("SENSOR_") + m_sensorName + QStringLiteral("_DPI");
    const QString exact = prefix + QLatin1Char('_') + QString::number(dpi);
    bool hasEntries = false;
    for (int i = 0; i < m_dpiNames.size() && i < m_dpiValues.size(); ++i) {
        if (m_dpiNames.at(i) == exact)
            return m_dpiValues.at(i);
        hasEntries = hasEntries || m_dpiNames.at(i).contains(prefix);
    }
    return hasEntries ? dpi / 50 : dpi / 50 - 1;
}

// ---- Profiles ----

void Buttoninterface::SlotUpDataConfigUI(int count, int current, bool enabled)
{
    // Cleared outside the blocker; the currentIndexChanged slot does nothing, and activated is
    // emitted only for a choice made by the user.
    ui->ProjectChoose->clear();
    {
        const QSignalBlocker block(ui->ProjectChoose);
        // A count of 3 gives "<word>1" to "<word>3", a count of 0 gives one item, and a negative
        // count gives none.
        const int items = count > 0 ? count : count == 0 ? 1 : 0;
        for (int k = 0; k < items; ++k)
            ui->ProjectChoose->addItem(m_profileWord + QString::number(k + 1));
    }
    ui->ProjectChoose->setEnabled(enabled);
    // An index out of range is not applied; the combo keeps the first item it got.
    if (count >= 1 && current >= 0 && current < count) {
        const QSignalBlocker block(ui->ProjectChoose);
        ui->ProjectChoose->setCurrentIndex(current);
    }
}

void Buttoninterface::on_ProjectChoose_activated(int index)
{
    // activated fires only on the user's own choice, so the rebuilds above never switch the
    // profile.
    ConfigurationActions::chooseProfile(ui->ProjectChoose, index);
}

void Buttoninterface::on_ProjectChoose_currentIndexChanged(int)
{
}

void Buttoninterface::on_Reset_clicked()
{
    ConfigurationActions::factoryReset(this);
}

void Buttoninterface::on_ImportData_clicked()
{
    ConfigurationActions::importFile(this);
}

void Buttoninterface::on_OutputData_clicked()
{
    ConfigurationActions::exportFile(this);
}

void Buttoninterface::ExportConfigFile(QString path, FlashDataMap image)
{
    ConfigurationActions::writeExport(path, image);
}

// ---- Macros on the buttons ----

namespace {

// Rows the macro list fills with hidden fillers when it has fewer macros.
constexpr int kMacroListRows = 7;
// Offset from the centre of the page at which the macro-limit notice opens.
constexpr int kNoticeDx = -50;
constexpr int kNoticeDy = -70;

// The function button whose handler gives a selector its default back after
// its macro was deleted, by device index.
const char* const kMacroDeleteDefaults[Table::kSelectorCount] = {
    "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "VolumeUp_8",
};

// NUL characters are removed from names before they become paths or are compared with labels.
QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}


} // namespace

void Buttoninterface::CreateMacroButtons()
{
    QWidget* container = ui->scrollAreaWidgetContents_7;
    // Fixed to 205 by 220 pixels, with a layout of fixed size, so the scroll area scrolls rather
    // than the container growing.
    container->setMinimumSize(205, 220);
    container->setMaximumSize(205, 220);
    container->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    m_macroLayout->setSizeConstraint(QLayout::SetFixedSize);
    // The list is built here and again by each SlotAddMacroButton.
    fillMacroList();
}

void Buttoninterface::clearMacroList()
{
    // A rebuild may run while a macro button's own click is being handled
    // (a notice's event loop), so the buttons go once control is back.
    for (QToolButton* b : qAsConst(m_macroButtons)) {
        // Taken out of the group and the layout and hidden at once, so the page shows the rebuilt
        // list immediately; deleting waits for the event loop.
        m_macroGroup->removeButton(b);
        m_macroLayout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    // The old buttons are forgotten at once, so fillMacroList starts a fresh list.
    m_macroButtons.clear();
}

void Buttoninterface::fillMacroList()
{
    QWidget* container = ui->scrollAreaWidgetContents_7;
    const QString sheet = QStringLiteral("QToolButton{color: rgb(%1);border-image: url(%2CMenuTitle.png);}"
                                         "QToolButton:hover{background-image: none;}"
                                         "QToolButton:checked{border-image: url(%2CMenuTitleChecked.png);}")
                              .arg(m_buttonColour, m_pictureFolder);
    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPointSize(9);
    // Every button made here, filler or not, goes into m_macroButtons, so openMacroList and the
    // matching in selectPhysicalButton also see the empty fillers.
    auto make = [&](const QString& text, int height) {
        auto* b = new QToolButton(container);
        b->setText(text);
        b->setFont(font);
        b->setMinimumSize(174, height);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(sheet);
        m_macroLayout->addWidget(b);
        m_macroButtons << b;
        return b;
    };
    const QStringList names = MacroFolder::list(m_macroFolder);
    for (const QString& name : names) {
        QToolButton* b = make(name, 22);
        // The macro name appears both in the text and in the object name; bindMacro takes the name
        // from the text.
        b->setObjectName(QStringLiteral("Macro_") + name);
        m_macroGroup->addButton(b);
        // All macro buttons share one slot, which finds the button through sender().
        connect(b, SIGNAL(clicked(bool)), this, SLOT(slotButtonClicked(bool)));
    }
    // Three macros get four disabled, hidden fillers; with no macro the list stays empty, so
    // openMacroList shows the MakeMacro notice instead.
    if (!names.isEmpty()) {
        for (int i = names.size(); i < kMacroListRows; ++i) {
            QToolButton* filler = make(QString(), 23);
            filler->setEnabled(false);
            filler->hide();
        }
    }
    ui->scrollArea_7->setWidget(container);
}

void Buttoninterface::SlotAddMacroButton()
{
    // Old buttons are removed before the folder is listed again, so no name appears twice.
    clearMacroList();
    fillMacroList();
}

void Buttoninterface::slotButtonClicked(bool checked)
{
    // Only a click that leaves the button checked binds a macro.
    if (!checked)
        return;
    if (auto* b = qobject_cast<QToolButton*>(sender()))
        bindMacro(b->text());
    // The lists close whether or not the binding succeeded.
    commonTail();
}

void Buttoninterface::showMacroLimit()
{
    KeyNumberLimit notice;
    // Modal: the caller continues only once the notice is closed.
    StyleHelper::placeCentred(&notice, this, kNoticeDx, kNoticeDy);
    notice.exec();
}

void Buttoninterface::bindMacro(const QString& name)
{
    const int index = selectedDevice();
    // With no selector checked nothing is read or written.
    if (index < 0)
        return;
    bool ok = false;
    const MacroRecord record = ReadMacroFile(name, index, ok);
    if (!ok)
        return;
    // The repeat mode travels in the mapping's parameter byte; the code is the button's own index,
    // which the macro record also uses as its slot.
    const int repeat = ReadMacroRepeatMode(name).toInt();
    const ButtonMapping mapping{Table::kMacro, quint8(index), quint8(repeat & 0xFF)};
    // The label, the record and the delivery watch change only after the mouse took the macro.
    if (WriteMacroToDevice(index, mapping, record)) {
        selectorOfDevice(index)->setText(m_macroLabelPrefix + name);
        RecordAssignment(index, Table::kMacro, index, repeat);
        // The file's version is on the button now: a save of it waiting for a
        // button that plays it ends once the mouse has answered.
        MacroDelivery::instance()->watchForTaken();
        return;
    }
    // Refused by the mouse: its macro memory does not hold the macros any
    // more. (Away, the writer has raised its own notice; not read yet, the
    // read's wait notice says why.)
    if (LastWrite().result == WriteResult::Refused)
        showMacroLimit();
}

MacroRecord Buttoninterface::ReadMacroFile(QString name, int /*buttonIndex*/, bool& ok)
{
    MacroRecord record;
    // Zeroed so that the bytes the build leaves unused are zero; a refused build is zeroed again
    // below.
    std::memset(&record, 0, sizeof record);
    ok = false;
    MacroFile::Contents contents;
    const QString path = MacroFolder::filePath(m_macroFolder, withoutNul(name));
    // Before the UI is ready, or for a path that cannot be made or read, the record stays empty
    // and ok stays false, without any notice.
    if (!g_UiReady || path.isEmpty() || !MacroFile::read(path, &contents))
        return record;
    // A file edited by hand may hold more than the record: refused whole, as
    // the editor refuses a 71st event.
    if (contents.tooManyKeyEvents
        || MacroRecordCodec::build(name, contents.rows, &record) != MacroRecordCodec::Result::Ok) {
        std::memset(&record, 0, sizeof record);
        showMacroLimit();
        return record;
    }
    ok = true;
    return record;
}

QString Buttoninterface::ReadMacroRepeatMode(QString name)
{
    MacroFile::Contents contents;
    const QString path = MacroFolder::filePath(m_macroFolder, withoutNul(name));
    if (path.isEmpty() || !MacroFile::read(path, &contents))
        return QStringLiteral("0");
    // An unreadable file gives "0", and a repeat code that is not valid gives "1".
    return QString::number(MacroFile::isValidRepeatCode(contents.repeatCode) ? contents.repeatCode : 1);
}

QList<int> Buttoninterface::buttonsHoldingMacro(const QString& name) const
{
    QList<int> indexes;
    const QString wanted = MacroRecordCodec::deviceName(name);
    // A name with no device form matches no button.
    if (wanted.isEmpty())
        return indexes;
    for (int position = 0; position < Table::kSelectorCount; ++position) {
        const Table::Selector& s = Table::selector(position);
        // Only buttons whose record says macro are compared.
        if (recordedType(s.deviceIndex) != Table::kMacro)
            continue;
        QString shown = withoutNul(ui->button(QString::fromLatin1(s.name))->text());
        // The prefix is stripped from the label so that the bare names are compared.
        if (!m_macroLabelPrefix.isEmpty() && shown.startsWith(m_macroLabelPrefix))
            shown.remove(0, m_macroLabelPrefix.size());
        if (MacroRecordCodec::deviceName(shown) == wanted)
            indexes << s.deviceIndex;
    }
    return indexes;
}

// Kinds other than 0 and 1 start no delivery.
void Buttoninterface::SlotUpDataMacro(QString, int kind)
{
    // The editor has written the file and recorded the save; the delivery
    // sends it to every button that plays it once the hold after a change of
    // events is over, a repeat change alone at once. Nothing waits here.
    if (kind == 0)
        MacroDelivery::instance()->deliverAfter(MacroDelivery::kHoldMs);
    else if (kind == 1)
        MacroDelivery::instance()->deliverAfter(0);
}

void Buttoninterface::SlotMacroRename(QString oldName, QString newName)
{
    newName.remove(QChar(0));
    // Encoded to at most kMaxNameBytes, the size the record's name field holds.
    const QByteArray bytes = DeviceText::encode(newName, MacroRecord::kMaxNameBytes);
    for (int index : buttonsHoldingMacro(oldName)) {
        // Read afresh for each button, so each write starts from the image as the previous write
        // left it.
        const FlashDataMap image = currentFlashData();
        const ButtonMapping mapping = image.buttons[index];
        // A mapping that is not a macro is skipped only when the working image is current, since
        // only then does it speak for the mouse.
        if (mapping.type != Table::kMacro && WorkingImage::isCurrent())
            continue;
        MacroRecord record = image.macros[index];
        // The field is zeroed first so that a shorter new name leaves none of the old bytes
        // behind.
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, bytes.constData(), size_t(bytes.size()));
        record.nameLength = uint8_t(bytes.size());
        // The label says what the mouse holds: the new name only once it took
        // it. The first write that fails ends the rename; the writer keeps why.
        if (!WriteMacroToDevice(index, mapping, record))
            return;
        selectorOfDevice(index)->setText(m_macroLabelPrefix + newName);
    }
}

void Buttoninterface::restoreAfterMacroDeleted(int index)
{
    // The stored key function of the model, else the button's default.
    const QStringList stored = ConfigSettings::instance()->valueList(
        modelGroup(), QStringLiteral("KeyParam%1").arg(index + 1));
    // A stored function starting with "0x05" is either a media key (three fields, the third an id
    // read as hexadecimal) or a key combination (four fields, the fourth its text).
    if (!stored.isEmpty() && stored.first().trimmed() == QLatin1String("0x05")) {
        bool ok = false;
        const int id = stored.size() == 3 ? stored.at(2).trimmed().toInt(&ok, 16) : -1;
        if (ok && Table::mediaRowOfId(id) >= 0) {
            AssignMediaFunction(index, id);
            return;
        }
        if (stored.size() == 4) {
            AssignKeyFunction(index, stored.at(3).trimmed());
            return;
        }
        // A stored function the page cannot make: the button must not stay a
        // macro without one, so it gets its default like any other.
    }
    // The default is given by that button's simple handler, which writes to selectedDevice();
    // SlotDeleteMacroButton has checked this button's selector for that reason.
    const QString button = QString::fromLatin1(kMacroDeleteDefaults[index]);
    for (int row = 0; row < Table::kSimpleCount; ++row) {
        if (QString::fromLatin1(Table::simple(row).button) == button) {
            assignSimple(row, true);
            return;
        }
    }
}

void Buttoninterface::SlotDeleteMacroButton(QString label)
{
    // NUL characters are removed before the label is compared with the selectors' labels.
    label.remove(QChar(0));
    // The label carries the editor's prefix, which is the page's own in every
    // shipped language; a bare name is taken as it is.
    QString name = label;
    if (!m_macroLabelPrefix.isEmpty() && name.startsWith(m_macroLabelPrefix))
        name.remove(0, m_macroLabelPrefix.size());
    for (int index : buttonsHoldingMacro(name)) {
        // The deleted macro leaves the mouse with its records: the key-event
        // record is cleared before the restore (which may write its own), the
        // macro record so that no trace of it stays in the mouse's memory.
        const FlashDataMap image = currentFlashData();
        const ButtonMapping held = image.buttons[index];
        KeyEventRecord noKeys;
        std::memset(&noKeys, 0, sizeof noKeys);
        MacroRecord noMacro;
        std::memset(&noMacro, 0, sizeof noMacro);
        // The key-event record is cleared only while the button holds a macro and the record is
        // not already empty; a failed write leaves this button as it is.
        if (held.type == Table::kMacro && std::memcmp(&image.keyEvents[index], &noKeys, sizeof noKeys) != 0
            && !WriteButtonRecordToDevice(index, held, noKeys))
            continue;
        if (!WriteMacroToDevice(index, held, noMacro))
            continue;
        // Checked so that the restore, through assignSimple and selectedDevice(), targets this
        // button.
        selectorOfDevice(index)->setChecked(true);
        restoreAfterMacroDeleted(index);
    }
    // Afterwards no selector stays checked and the lists are closed.
    releaseSelectors();
    closeList();
}

// ---- Texts and picture ----

void Buttoninterface::SlotMouseIndex(int index)
{
    // A device is being opened: the page shows none of the lists left open on
    // an earlier visit, only its button rows and the debounce frame.
    closeList();
    releaseSelectors();
    releaseMarkers();
    // Indexes 0 to 6 have a picture in kPictureNumbers; any other index only closes and releases.
    if (index < 0 || index > 6)
        return;
    // The folder fills %1 first; the picture number then fills %2, giving for example "mouse4.png"
    // for index 1.
    ui->widget->setStyleSheet(QStringLiteral("#widget{border:0px;background-position:center;"
                                             "background-repeat:no-repeat;background-image: url(%1mouse%2.png);}")
                                  .arg(m_pictureFolder)
                                  .arg(kPictureNumbers[index]));
    // Every model picture uses the same marker spots, so the markers are moved back to them.
    for (int i = 0; i < 6; ++i)
        ui->button(QStringLiteral("Number%1").arg(i + 1))->move(kMarkerPositions[i]);
}

void Buttoninterface::SlotAllLanguage(int language)
{
    // A language without texts keeps what the page shows.
    const QVector<QString> row = language >= 0 && language < g_ButtoninterfaceTexts.size()
                                     ? g_ButtoninterfaceTexts.at(language)
                                     : QVector<QString>();
    QFont listFont;
    listFont.setFamily(QStringLiteral("微软雅黑"));
    // Language 4 gets 7 point, every other language 9 point.
    listFont.setPointSize(language == 4 ? 7 : 9);
    for (const char* name : kFunctionList)
        ui->button(QString::fromLatin1(name))->setFont(listFont);

    for (const TextPosition& t : kTextPositions) {
        QToolButton* b = ui->button(QString::fromLatin1(t.widget));
        // A position the row lacks keeps the text the widget already shows.
        b->setText(rowText(row, t.position, b->text()));
    }
    // Run after the texts are set, with the point size just chosen.
    ui->fitListTexts(listFont.pointSize());
    for (QToolButton* b : {ui->ImportData, ui->OutputData})
        b->setToolTip(language == 5 ? b->text() : QString());
    ui->label_3->setText(rowText(row, kDebounceCaption, ui->label_3->text()));
    m_macroLabelPrefix = rowText(row, kMacroPrefix, m_macroLabelPrefix);
    m_profileWord = rowText(row, kProfileWordPosition, m_profileWord);
    // Unlike the other texts, a missing unit falls back to "ms", not to the current text.
    const QString unit = rowText(row, kDebounceUnit, QStringLiteral("ms"));
    for (int i = 0; i < DebounceTime::kEntryCount; ++i)
        ui->DebunceButton->setItemText(i, unit);

    FlashDataMap cached;
    // Without a readable cache the method returns here, so the selector labels and the profile
    // items below are relabelled only with a cache.
    if (!LoadDeviceCache(g_SelectedFlashDataFile, &cached))
        return;
    // The working image speaks for the open mouse only once the mouse has been read.
    const FlashDataMap image = g_DeviceOnline && WorkingImage::isCurrent() ? currentFlashData() : cached;
    // Relabelling only: the macro files already hold what the image holds.
    showAssignments(image, false);

    // The number of items and the current choice are kept; only their word changes, under a
    // blocker so no profile change is signalled.
    const int profiles = ui->ProjectChoose->count();
    const int current = ui->ProjectChoose->currentIndex();
    const QSignalBlocker block(ui->ProjectChoose);
    ui->ProjectChoose->clear();
    for (int i = 0; i < profiles; ++i)
        ui->ProjectChoose->insertItem(i, m_profileWord + QString::number(i + 1));
    ui->ProjectChoose->setCurrentIndex(current);
}

// ---- Navigation ----

void Buttoninterface::closeList()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    // The selector area's scroll bar gets back its plain sheet.
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kListScrollBar));
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

void Buttoninterface::releaseSelectors()
{
    // Exclusivity is lifted so the checked selector can be unchecked, then restored.
    m_selectorGroup->setExclusive(false);
    for (QAbstractButton* b : m_selectorGroup->buttons())
        b->setChecked(false);
    m_selectorGroup->setExclusive(true);
}

void Buttoninterface::releaseMarkers()
{
    m_markerGroup->setExclusive(false);
    for (QAbstractButton* b : m_markerGroup->buttons())
        b->setChecked(false);
    m_markerGroup->setExclusive(true);
}

void Buttoninterface::on_stackedWidget_currentChanged(int index)
{
    // Returning to page 0 leaves the function group untouched.
    if (index == 0 || !m_functionGroup)
        return;
    m_functionGroup->setExclusive(false);
    m_functionGroup->setExclusive(true);
}

void Buttoninterface::mousePressEvent(QMouseEvent* event)
{
    // Only presses on the page itself, outside any child that took them, reach this handler.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    // The rectangles are compared as each widget's geometry stands, relative to
    // its own parent; P' lies 340 pixels above the press.
    const QPoint p = event->pos();
    const QPoint pUp(p.x(), p.y() - 340);
    const bool left = event->button() == Qt::LeftButton;
    auto s1 = [this] { return ui->stackedWidget->currentIndex(); };
    auto s2 = [this] { return ui->stackedWidget_2->currentIndex(); };
    const QRect groupBox = ui->groupBox->geometry();
    const QRect selectors = ui->scrollArea_11->geometry();
    const QRect list = ui->stackedWidget->geometry();
    const QRect subPages = ui->stackedWidget_2->geometry();

    if (s1() != 0) {
        // With sub-page 4 shown, a press counts as inside when it lies in the selectors or, moved
        // 340 pixels up, in the list; otherwise it counts as inside only in groupBox.
        const bool inside = s2() != 4 ? groupBox.contains(p) : (selectors.contains(p) || list.contains(pUp));
        if (!inside) {
            // A right press outside the list leaves everything as it is, markers included.
            if (!left)
                return;
            closeList();
        }
    }
    if (!left)
        return;

    // On the main list with sub-page 4, selectors are released unless the press lies in the
    // selectors and not in the list.
    if (s1() == 0 && s2() == 4) {
        if (!(selectors.contains(p) && !list.contains(pUp))) {
            releaseSelectors();
            closeList();
        }
    } else if (s1() != 0 && s2() == 4) {
        if (!groupBox.contains(p)) {
            releaseSelectors();
            closeList();
        }
    } else if (s1() != 0) {
        // With a list open, a press outside the selectors, the list and the sub-pages closes
        // everything.
        if (!(selectors.contains(p) || list.contains(p) || subPages.contains(p))) {
            releaseSelectors();
            closeList();
        }
    }

    bool inOtherMarker = false;
    for (int i = 2; i <= 6; ++i)
        inOtherMarker = inOtherMarker || ui->button(QStringLiteral("Number%1").arg(i))->geometry().contains(p);
    // Markers stay checked only for a press on Number1 that is not also on another marker.
    if (!(ui->Number1->geometry().contains(p) && !inOtherMarker))
        releaseMarkers();

    // A press on the mouse picture always releases the selectors and closes the lists.
    if (ui->widget->geometry().contains(p)) {
        releaseSelectors();
        closeList();
    }
}

// ---- Selecting a physical button ----

void Buttoninterface::connectFunctions()
{
    // Each lambda captures the table position, not a pointer, so selector and marker both reach
    // the same entry.
    for (int position = 0; position < Table::kSelectorCount; ++position) {
        const Table::Selector& s = Table::selector(position);
        connect(ui->button(QString::fromLatin1(s.name)), &QToolButton::clicked, this,
                [this, position] { selectPhysicalButton(position); });
        connect(ui->button(QString::fromLatin1(s.marker)), &QToolButton::clicked, this,
                [this, position] { markerClicked(position); });
    }
    // The checked state is passed on; an unchecking click writes nothing.
    for (int row = 0; row < Table::kSimpleCount; ++row)
        connect(ui->button(QString::fromLatin1(Table::simple(row).button)), &QToolButton::clicked, this,
                [this, row](bool checked) { assignSimple(row, checked); });
    for (int row = 0; row < Table::kDpiLockCount; ++row)
        connect(ui->button(QString::fromLatin1(Table::dpiLockButton(row))), &QToolButton::clicked, this,
                [this, row](bool checked) { assignDpiLock(row, checked); });
    for (int row = 0; row < Table::kMediaCount; ++row)
        connect(ui->button(QString::fromLatin1(Table::media(row).button)), &QToolButton::clicked, this,
                [this, row](bool checked) { assignMedia(row, checked); });
    // The fire button tells a press (false) from a double click (true): the
    // simple handler above writes the remembered values on a double click
    // only, and a press asks for the values instead.
    connect(ui->button(QStringLiteral("DPI_6")), &QToolButton::clicked, this, [this](bool doubleClick) {
        if (!doubleClick)
            askFire();
    });
    // The combination and macro buttons open their dialog or list rather than writing anything.
    connect(ui->button(QStringLiteral("DPI_8")), &QToolButton::clicked, this, [this] { askCombination(); });
    connect(ui->button(QStringLiteral("DPI_10")), &QToolButton::clicked, this, [this] { openMacroList(); });
}

int Buttoninterface::selectedDevice() const
{
    // The first checked selector in table order gives the device index; -1 when none is checked.
    for (int position = 0; position < Table::kSelectorCount; ++position) {
        const Table::Selector& s = Table::selector(position);
        if (ui->button(QString::fromLatin1(s.name))->isChecked())
            return s.deviceIndex;
    }
    return -1;
}

QToolButton* Buttoninterface::selectorOfDevice(int deviceIndex) const
{
    const Table::Selector* s = Table::selectorOfDevice(deviceIndex);
    return s ? ui->button(QString::fromLatin1(s->name)) : nullptr;
}

bool Buttoninterface::refuseLastLeftClick(int position)
{
    // Labels are what the person sees, so the guard counts them.
    const QString leftClick = buttonText(QStringLiteral("LeftKey_3"));
    // With two selectors labelled as left click the count is 2 and the choice goes ahead; only the
    // last one is refused.
    if (ui->button(QString::fromLatin1(Table::selector(position).name))->text() != leftClick)
        return false;
    int holders = 0;
    for (int p = 0; p < Table::kSelectorCount; ++p)
        holders += ui->button(QString::fromLatin1(Table::selector(p).name))->text() == leftClick ? 1 : 0;
    if (holders != 1)
        return false;
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    releaseSelectors();
    // The notice is freed when the method returns, after the user has closed it.
    auto notice = std::make_unique<LeftButtonOnly>();
    notice->SlotAllLanguage(g_LanguageIndex);
    StyleHelper::placeCentred(notice.get(), this, -50, -70);
    notice->exec();
    return true;
}

void Buttoninterface::selectPhysicalButton(int position)
{
    if (refuseLastLeftClick(position))
        return;
    const Table::Selector& selector = Table::selector(position);
    // The selector's own scroll-bar sheet; closing a list puts kListScrollBar back.
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(QString::fromLatin1(selector.scrollBarSheet));
    const int index = selector.deviceIndex;
    // The recorded type decides which sub-page opens and which button shows as checked.
    const int type = recordedType(index);
    const int code = recordedCode(index);
    int dpiRow = 0;
    int categoryPosition = 0;
    auto check = [this](const char* name) {
        if (name)
            ui->button(QString::fromLatin1(name))->setChecked(true);
    };
    auto show = [this](const char* subPage) {
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        ui->stackedWidget_2->setCurrentWidget(findChild<QWidget*>(QString::fromLatin1(subPage)));
    };
    Table::Category category;

    if (type == Table::kKeyEvents) {
        const MacroEvent first = currentFlashData().keyEvents[index].events[0];
        // A consumer usage with a media row opens the media page at 15 * row, under category
        // position 16; any other key event shows the combination button at position 8.
        const int row = first.kind == MacroEvent::kConsumer ? Table::mediaRowOfId(first.code() & 0xFF) : -1;
        if (row >= 0) {
            check(Table::media(row).button);
            check("DPI_12");
            show("page_3");
            ui->scrollArea_3->verticalScrollBar()->setValue(15 * row);
            categoryPosition = 16;
        } else {
            check("DPI_8");
            show("page_9");
            ui->scrollArea_3->verticalScrollBar()->setValue(0);
            categoryPosition = 8;
        }
        ui->scrollArea_4->verticalScrollBar()->setValue(15 * categoryPosition);
        return;
    }
    if (type == Table::kMacro) {
        show("page_5");
        check("DPI_10");
        QString shown = ui->button(QString::fromLatin1(selector.name))->text();
        shown.remove(QChar(0));
        for (int k = 0; k < m_macroButtons.size(); ++k) {
            // The label is compared as "prefix + macro name"; the list is then scrolled to 15 * (k
            // + 1).
            if (m_macroLabelPrefix + m_macroButtons.at(k)->text() == shown) {
                m_macroButtons.at(k)->setChecked(true);
                ui->scrollArea_7->verticalScrollBar()->setValue(15 * (k + 1));
            }
        }
        categoryPosition = 15;
    } else if (type == Table::kDpiLock) {
        show("page_8");
        check("DPI_4");
        const int dpi = CodeToDpi(code);
        // Only 100 to 1200 DPI in steps of 100 have a lock button: 800 DPI checks row 7.
        if (dpi >= 100 && dpi <= 1200 && dpi % 100 == 0) {
            dpiRow = dpi / 100 - 1;
            check(Table::dpiLockButton(dpiRow));
        }
        categoryPosition = 15;
    } else if (Table::categoryOf(type, &category)) {
        show(category.page);
        check(category.button);
        categoryPosition = category.position;
        for (int row = 0; row < Table::kSimpleCount; ++row) {
            const Table::Simple& f = Table::simple(row);
            // Rows marked main match only a mouse-button type; for that type the list scrolls to
            // the row itself.
            if (f.type != type || f.code != code || (f.main && type != Table::kMouse))
                continue;
            check(f.button);
            if (type == Table::kMouse)
                categoryPosition = row;  // the five mouse buttons head the list
        }
    }
    // Stays at the top except when a DPI lock row was found.
    ui->scrollArea_10->verticalScrollBar()->setValue(15 * dpiRow);
    ui->scrollArea_4->verticalScrollBar()->setValue(15 * categoryPosition);
}

void Buttoninterface::markerClicked(int position)
{
    // Reports an offline mouse; the marker still selects.
    CheckDeviceOnline();
    // Checked only after the left-click guard, so a refused marker selects nothing.
    if (refuseLastLeftClick(position))
        return;
    ui->button(QString::fromLatin1(Table::selector(position).name))->setChecked(true);
}

// ---- Giving a button a function ----

void Buttoninterface::commonTail(QScrollArea* scrollBarOwner)
{
    // Ends on the main list with the function list as sub-page; the scroll bar that gets its plain
    // sheet back is the selector area's unless another is given.
    ui->stackedWidget->setCurrentWidget(ui->page);
    (scrollBarOwner ? scrollBarOwner : ui->scrollArea_11)
        ->verticalScrollBar()
        ->setStyleSheet(QString::fromLatin1(kListScrollBar));
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

void Buttoninterface::assignSimple(int row, bool checked)
{
    const Table::Simple& f = Table::simple(row);
    const QString name = QString::fromLatin1(f.button);
    // Choosing left click shows the function list again even when the click unchecked the button.
    if (name == QLatin1String("LeftKey_3"))
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    if (!checked)
        return;
    // A main function clears the sub-page and macro buttons, since a button holds one function.
    if (f.main)
        UncheckFunctionButtons();
    const bool fire = f.type == Table::kFire;
    // The fire function writes the interval and count remembered from the dialog instead of the
    // table's values.
    const int code = fire ? m_fireInterval : f.code;
    const int param = fire ? m_fireCount : f.param;
    const int index = selectedDevice();
    // The record and the label change only after the mouse took the mapping.
    if (index >= 0 && WriteButtonToDevice(index, quint8(f.type), quint8(code), quint8(param))) {
        RecordAssignment(index, f.type, code, param);
        selectorOfDevice(index)->setText(buttonText(name));
    }
    // Vertical scroll is listed in scrollArea_12, whose scroll bar gets the plain sheet back.
    commonTail(f.type == Table::kVerticalScroll ? ui->scrollArea_12 : nullptr);
}

void Buttoninterface::assignDpiLock(int row, bool checked)
{
    if (!checked)
        return;
    const QString name = QString::fromLatin1(Table::dpiLockButton(row));
    // Row 0 means 100 DPI and row 7 means 800 DPI, turned into the sensor's code.
    const int code = DpiToCode((row + 1) * 100);
    const int index = selectedDevice();
    if (index >= 0 && WriteButtonToDevice(index, Table::kDpiLock, quint8(code), 0)) {
        selectorOfDevice(index)->setText(buttonText(QStringLiteral("DPI_4")) + QLatin1Char('-') + buttonText(name));
        RecordAssignment(index, Table::kDpiLock, code, 0);
    }
    commonTail();
}

void Buttoninterface::assignMedia(int row, bool checked)
{
    if (!checked)
        return;
    const Table::Media media = Table::media(row);
    const int index = selectedDevice();
    if (index >= 0
        && WriteButtonRecordToDevice(index, ButtonMapping{Table::kKeyEvents, 0, 0}, consumerKeyRecord(media.usage))) {
        RecordAssignment(index, Table::kKeyEvents, 0, 0);
        selectorOfDevice(index)->setText(buttonText(QString::fromLatin1(media.button)));
    }
    commonTail();
}

void Buttoninterface::askFire()
{
    // Without the mouse there is nothing to ask for; the check raises the notice.
    if (!CheckDeviceOnline()) {
        commonTail();
        return;
    }
    const int index = selectedDevice();
    FireKey dialog;
    // The dialog opens at what the chosen button fires now, else at its defaults.
    if (index >= 0 && recordedType(index) == Table::kFire) {
        dialog.SetInterval(recordedCode(index));
        dialog.SetCount(recordedParam(index));
    }
    StyleHelper::placeCentred(&dialog, this, -50, -70);
    dialog.exec();
    if (!dialog.accepted)
        return;  // nothing reaches the mouse unless the values were confirmed
    m_fireInterval = dialog.interval;
    m_fireCount = dialog.count;
    // The write goes through the fire rows' simple handler, with checked true so that it is not
    // skipped.
    for (int row = 0; row < Table::kSimpleCount; ++row) {
        if (Table::simple(row).type == Table::kFire)
            assignSimple(row, true);
    }
}

void Buttoninterface::askCombination()
{
    GroupKey dialog;
    StyleHelper::placeCentred(&dialog, this, -50, -70);
    dialog.exec();
    // OK with no key chosen would leave the button doing nothing under an empty label.
    if (!dialog.accepted || dialog.keyText.isEmpty())
        return;
    // The keys go to whichever selector is checked at this moment.
    AssignKeyFunction(selectedDevice(), dialog.keyText);
}

void Buttoninterface::openMacroList()
{
    // Any button counts here, fillers included.
    if (!m_macroButtons.isEmpty()) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_5);
        return;
    }
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    MakeMacro notice;
    StyleHelper::placeCentred(&notice, this, -50, -70);
    notice.exec();
}

void Buttoninterface::AssignMediaFunction(int index, int functionId)
{
    const int row = Table::mediaRowOfId(functionId);
    QToolButton* selector = selectorOfDevice(index);
    // Ids outside one byte, ids without a media row, and indexes without a selector are refused
    // before any write.
    if (row < 0 || functionId < 0 || functionId > 0xFF || !selector)
        return;
    const Table::Media media = Table::media(row);
    if (!WriteButtonRecordToDevice(index, ButtonMapping{Table::kKeyEvents, 0, 0}, consumerKeyRecord(media.usage)))
        return;
    RecordAssignment(index, Table::kKeyEvents, 0, 0);
    selector->setText(buttonText(QString::fromLatin1(media.button)));
}

void Buttoninterface::AssignKeyFunction(int index, const QString& keys)
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    UncheckFunctionButtons();
    QToolButton* selector = selectorOfDevice(index);
    // A text the record cannot hold is refused whole: nothing is written.
    const bool fits = ButtonKeyCodec::combinationNames(keys).size() <= ButtonKeyCodec::kMaxCombinationNames;
    if (selector && fits
        && WriteButtonRecordToDevice(index, ButtonMapping{Table::kKeyEvents, 0, 0},
                                     ButtonKeyCodec::ComboKeysToRecord(keys))) {
        RecordAssignment(index, Table::kKeyEvents, 0, 0);
        selector->setText(keys);
    }
    // Ends with the main list on page_2 and the function list as sub-page, even when nothing was
    // written.
    ui->stackedWidget->setCurrentWidget(ui->page_2);
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kListScrollBar));
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

KeyEventRecord Buttoninterface::ConsumerKeyRecord(int, unsigned char usageHigh, unsigned char usageLow)
{
    // The usage is formed as high << 8 | low: 0x00 and 0xE9 give 0x00E9.
    return consumerKeyRecord(quint16(usageHigh << 8 | usageLow));
}

void Buttoninterface::showAssignments(const FlashDataMap& image, bool fromDevice)
{
    const int count = keyCount();
    // The lists cover at least every selector; a model reporting more buttons gets more entries.
    const int size = qMax(count, Table::kSelectorCount);
    m_types.fill(Table::kUnknownType, size);
    m_codes.fill(0, size);
    m_params.fill(0, size);
    // Only the model's buttons come from the image; the rest stay unknown with zero code and
    // parameter.
    for (int i = 0; i < count; ++i) {
        m_types[i] = image.buttons[i].type;
        m_codes[i] = image.buttons[i].code;
        m_params[i] = image.buttons[i].param;
    }
    for (int i = 0; i < count; ++i) {
        // Each label is worked out from the record just filled in and from the image's own
        // key-event and macro records.
        RefreshButtonTexts(i, m_types.at(i), m_codes.at(i), m_params.at(i), image);
        // The macro editor makes (or remakes) the local file of a macro found
        // on the mouse, from the record and its repeat code in one write.
        if (fromDevice && i < Table::kSelectorCount && m_types.at(i) == Table::kMacro
            && !MacroRecordCodec::name(image.macros[i]).isEmpty())
            PostMsg::GetInstance()->PostButtonToMacro(image, i);
    }
    // Selectors beyond the model's buttons then show their captions.
    showCaptionsFrom(count);
}

void Buttoninterface::showCaptionsFrom(int count)
{
    // Such a selector would otherwise keep the function that the previous
    // mouse's button of that number held, and the choice of it.
    for (int i = qMax(count, 0); i < Table::kSelectorCount; ++i) {
        const Table::Selector* selector = Table::selectorOfDevice(i);
        QToolButton* b = ui->button(QString::fromLatin1(selector->name));
        // The caption comes from the text of the button that the table names for this selector.
        b->setText(buttonText(QString::fromLatin1(selector->caption)));
        if (b->isChecked()) {
            // A checked selector among them is released and the lists closed, so no function can
            // be chosen for a button the model lacks.
            releaseSelectors();
            closeList();
        }
    }
}
