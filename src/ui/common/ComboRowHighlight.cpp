/*
 * Keeps the open drop-down list's selected row on the row under the pointer, or else on the box's
 * current row. attach puts a filter object on the list view's viewport and scroll bar, and the
 * viewport's pointer, hover and show events and each scroll change call follow, which sets the
 * view's current index.
 */
#include "ui/common/ComboRowHighlight.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QScrollBar>

void ComboRowHighlight::attach(QComboBox* box)
{
    if (!box || !box->view())
        return;
    // Owned by the view: a view replaced later takes it along.
    auto* highlight = new ComboRowHighlight(box);
    QAbstractItemView* view = box->view();
    highlight->setParent(view);
    view->viewport()->installEventFilter(highlight);
    // A wheel step moves rows under a still pointer with no mouse move, so scrolling calls follow
    // too.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, highlight, &ComboRowHighlight::follow);
}

ComboRowHighlight::ComboRowHighlight(QComboBox* box)
    : m_box(box)
{
}

bool ComboRowHighlight::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Show:
        follow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ComboRowHighlight::follow()
{
    if (!m_box)
        return;
    QAbstractItemView* view = m_box->view();
    QWidget* viewport = view->viewport();
    if (!viewport->isVisible())
        return;
    const QPoint at = viewport->mapFromGlobal(QCursor::pos());
    // With the pointer outside the viewport, or below the last row, no index is found and the
    // box's current row is used instead.
    QModelIndex row = viewport->rect().contains(at) ? view->indexAt(at) : QModelIndex();
    if (!row.isValid())
        row = m_box->model()->index(m_box->currentIndex(), m_box->modelColumn(), m_box->rootModelIndex());
    if (row.isValid() && row != view->currentIndex())
        view->setCurrentIndex(row);
}
