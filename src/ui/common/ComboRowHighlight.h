#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QEvent;

// Keeps one row of a drop-down's open list highlighted: the row under the
// pointer, or the box's current row while the pointer is elsewhere. The list
// view moves its selection only on a mouse move: a wheel step or the pointer
// leaving the list would otherwise leave a stale row selected, beside the row
// the pointer is over. Sheets colour the selected row only, not the hovered one.
class ComboRowHighlight : public QObject
{
    Q_OBJECT

public:
    // Follows the box's present list view (call again after setView()).
    static void attach(QComboBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComboRowHighlight(QComboBox* box);
    void follow();

    QPointer<QComboBox> m_box;
};
