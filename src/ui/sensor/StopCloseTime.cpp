/*
 * Offers eleven idle light-off times in a drop-down. Choosing an entry writes its code to the
 * device, and only when that write succeeds posts the time in seconds (code times ten) so the
 * other page follows. setIndex shows a time without emitting the box's signals, and setItemText
 * takes translated captions.
 */
#include "ui/sensor/StopCloseTime.h"

#include "app/Globals.h"
#include "core/PostMsg.h"
#include "device/DeviceWriters.h"
#include "ui/common/ComboRowHighlight.h"
#include "ui/common/StyleHelper.h"
#include "ui/sensor/MyConmboBox.h"
#include "ui/sensor/SensorLook.h"

#include <QMetaObject>
#include <QSignalBlocker>

namespace {
// Each code is the time in tens of seconds: entry 2 has code 6, which is 60 s and matches "1min".
constexpr int kCodes[StopCloseTime::kEntryCount] = {1, 3, 6, 30, 60, 90, 120, 150, 180, 210, 240};
const char* const kDefaultTexts[StopCloseTime::kEntryCount] = {
    "10s", "30s", "1min", "5min", "10min", "15min", "20min", "25min", "30min", "35min", "40min"};
}

int StopCloseTime::codeForEntry(int entry)
{
    // Out of range gives 0, which the activated slot treats as nothing to write.
    return entry >= 0 && entry < kEntryCount ? kCodes[entry] : 0;
}

StopCloseTime::StopCloseTime(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("StopCloseTime"));
    resize(130, 30);

    m_box = new MyConmboBox(this);
    m_box->setObjectName(QStringLiteral("StopClose"));
    m_box->setGeometry(0, 0, 130, 30);
    m_box->setFocusPolicy(Qt::NoFocus);
    m_box->setMaxVisibleItems(15);
    for (const char* text : kDefaultTexts)
        m_box->addItem(QLatin1String(text));

    // Matches on_StopClose_activated to the box by the object name "StopClose", so that name must
    // already be set.
    QMetaObject::connectSlotsByName(this);

    // The default list view: the sheet colours its rows.
    m_pictureFolder = StyleHelper::pictureFolder(QStringLiteral("Picture/Light"));
    m_box->setStyleSheet(SensorLook::comboBoxSheet(m_pictureFolder));
    ComboRowHighlight::attach(m_box);
}

StopCloseTime::~StopCloseTime() = default;

void StopCloseTime::setIndex(int entry)
{
    const QSignalBlocker block(m_box);
    // An entry of -1 leaves no entry selected.
    m_box->setCurrentIndex(entry);
}

void StopCloseTime::setItemText(int entry, const QString& text)
{
    if (entry >= 0 && entry < m_box->count())
        m_box->setItemText(entry, text);
}

void StopCloseTime::on_StopClose_activated(int entry)
{
    if (!g_UiReady)
        return;
    const int code = codeForEntry(entry);
    // The same time stands on the lighting and the settings page: the other
    // one follows once the mouse has taken it.
    if (code != 0 && !g_ButtonPageFilling && WriteSleepTimeToDevice(quint8(code)))
        PostMsg::GetInstance()->PostLightToFrom(code * 10);
}
