/*
 * Restores the caption of one of the page's physical-button selectors (buttons 2 to 6) from a
 * one-line file "<n>.ini" in the page's settings folder. LoadButtonIni reads the file whole and
 * passes its first line to ApplyLine. ApplyLine reads that line either as a plain index into
 * kIndexButtons or as a "kind,member" pair looked up in kKinds. It copies the named function
 * button's text onto the selector and scrolls the function list, and for some kinds a sub-list, to
 * the entry. copyText and scrollTo find widgets by object name on the page they are given, and do
 * nothing when a widget is missing.
 */
#include "ui/buttons/ButtonLabelFiles.h"

#include "core/AppPaths.h"
#include "core/AtomicFile.h"

#include <QAbstractButton>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextStream>
#include <QWidget>

#include <limits>

namespace {

// Selector of physical buttons 2..6.
const char* const kSelectors[] = {"RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic"};

// An index line i names function button i of this list.
const QStringList kIndexButtons = {"LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey",
                                   "DPI_2",     "DPI_3",      "DPI_6",  "DPI_8",     "DPI_5"};

// A kind line "k,m": function button m of the kind's list, and the sub-list
// scrolled to m (for the kinds that have one).
struct Kind
{
    // Matched against the first field of a kind line; a kind that no entry carries still scrolls
    // the function list.
    int kind;
    // Object name of the scroll area moved to member m, or null when the kind has no sub-list to
    // scroll.
    const char* subList;
    // Buttons that member m names. The empty list of kind 11 puts every m out of range, so a line
    // of that kind only scrolls the function list.
    QStringList buttons;
};

const Kind kKinds[] = {
    {10, nullptr, {"VolumeUp_2", "VolumeDown_2"}},
    {11, nullptr, {}},
    {12, nullptr, {"VolumeUp_4", "VolumeUp_5", "VolumeUp_6", "VolumeUp_7"}},
    {13, nullptr, {"VolumeUp_8", "VolumeUp_9", "VolumeUp_10"}},
    {14, "scrollArea_3",
     {"Player", "StartPause_2", "BackMusic_2", "TopMusic_2", "Mute", "VolumeUp", "VolumeDown",
      "VolumeDown_4", "VolumeDown_5", "VolumeDown_6", "VolumeDown_3", "VolumeDown_8", "VolumeDown_9",
      "VolumeDown_7", "VolumeDown_10", "VolumeDown_12", "VolumeDown_13", "VolumeDown_11"}},
    {15, "scrollArea_10",
     {"VolumeUp_11", "VolumeUp_12", "VolumeUp_13", "VolumeUp_16", "VolumeUp_15", "VolumeUp_19",
      "VolumeUp_20", "VolumeUp_22", "VolumeUp_18", "VolumeUp_24", "VolumeUp_23", "VolumeUp_21"}},
};

// Scrolled to the index of an index line, or to the kind number of a kind line.
const char* const kFunctionList = "scrollArea_4";

// Rows of the lists are 15 pixels apart. A number far outside any list would
// overflow the position; the scroll bar holds it to its range anyway.
int rowPosition(int row)
{
    // Computed in 64 bits so that, for example, row 200000000 gives 3000000000 without overflowing
    // before the clamp to the int range.
    const qint64 position = qint64(row) * 15;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), position, std::numeric_limits<int>::max()));
}

void scrollTo(QWidget* page, const char* area, int row)
{
    // A page without that scroll area is left as it is.
    if (auto* a = page->findChild<QScrollArea*>(QLatin1String(area)))
        a->verticalScrollBar()->setSliderPosition(rowPosition(row));
}

void copyText(QWidget* page, const char* selector, const QStringList& buttons, int index)
{
    // Out-of-range indexes copy nothing; kIndexButtons has ten entries, so index line "10" leaves
    // the caption unchanged but still scrolls.
    if (index < 0 || index >= buttons.size())
        return;
    auto* target = page->findChild<QAbstractButton*>(QLatin1String(selector));
    auto* source = page->findChild<QAbstractButton*>(buttons.at(index));
    if (target && source)
        target->setText(source->text());
}

} // namespace

QString ButtonLabelFiles::folder()
{
    return AppPaths::dataSubdir(QStringLiteral("usersetting/MainPage"));
}

void ButtonLabelFiles::LoadButtonIni(QWidget* page, int button)
{
    LoadButtonIni(page, button, folder());
}

void ButtonLabelFiles::LoadButtonIni(QWidget* page, int button, const QString& folder)
{
    // kSelectors has one entry per button 2 to 6, found at button - 2; any other number has no
    // selector.
    if (button < 2 || button > 6)
        return;
    QByteArray bytes;
    // For button 3 this reads "<folder>/3.ini"; a file that cannot be read leaves the caption and
    // the lists as they are.
    if (!AtomicFile::read(folder + QLatin1Char('/') + QString::number(button) + QStringLiteral(".ini"), &bytes))
        return;
    QTextStream in(&bytes, QIODevice::ReadOnly | QIODevice::Text);
    // Only the first line counts; anything after it is ignored.
    ApplyLine(page, button, in.readLine());
}

void ButtonLabelFiles::ApplyLine(QWidget* page, int button, const QString& line)
{
    if (!page || button < 2 || button > 6 || line.isEmpty())
        return;
    const char* selector = kSelectors[button - 2];
    // Empty parts are kept so that "14," still has two fields; the empty member reads as 0 through
    // toInt.
    const QStringList parts = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() == 1) {
        // A field that is not a number reads as 0, so it names "LeftKey_3" and scrolls the
        // function list to the top.
        const int i = parts.at(0).toInt();
        copyText(page, selector, kIndexButtons, i);
        scrollTo(page, kFunctionList, i);
        return;
    }
    // A line of three or more fields changes nothing, not even the scroll position.
    if (parts.size() != 2)
        return;
    const int k = parts.at(0).toInt();
    const int m = parts.at(1).toInt();
    // For "14,2": kind 14 matches, the selector takes the text of "BackMusic_2", scrollArea_3
    // moves to 30, and the function list moves to 14 * 15 = 210.
    for (const Kind& kind : kKinds) {
        if (kind.kind != k)
            continue;
        copyText(page, selector, kind.buttons, m);
        if (kind.subList)
            scrollTo(page, kind.subList, m);
        break;
    }
    // Runs whether or not a kind matched, so an unknown kind such as "20,1" still scrolls the
    // function list to 300.
    scrollTo(page, kFunctionList, k);
}
