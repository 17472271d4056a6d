/*
 * A drag bar that moves its parent panel within the panel's own parent. A press records the
 * panel's geometry and the global mouse position. Each move with the left button shifts the stored
 * rectangle by the mouse delta, corrects it to stay inside the limits, and applies it.
 */
#include "Title.h"

#include <QMouseEvent>

Title::Title(QWidget *panel) : QLabel(panel)
{
    setObjectName(QStringLiteral("title"));
    setFixedHeight(30);
    setStyleSheet(QStringLiteral("color:white; background:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                                 "stop: 0 #868686, stop: 1 #606060);"));
}

void Title::mousePressEvent(QMouseEvent *event)
{
    // The rectangle is kept across moves rather than read again, so each correction builds on the
    // stored geometry.
    m_panelRect = parentWidget()->geometry();
    m_lastPos = event->globalPos();
    QLabel::mousePressEvent(event);
}

void Title::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *panel = parentWidget();
    const QWidget *outer = panel->parentWidget();
    if (!(event->buttons() & Qt::LeftButton) || !outer) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // For example, a panel at left 100 moved by -150 would reach -50, and is put back at 2.
    m_panelRect.translate(event->globalPos() - m_lastPos);
    // At most one correction per move, in this order.
    if (m_panelRect.left() < 2)
        m_panelRect.moveLeft(2);
    else if (m_panelRect.right() + 1 > outer->width() - 2)
        m_panelRect.moveRight(outer->width() - 2 - 1);
    else if (m_panelRect.top() < 37)
        m_panelRect.moveTop(37);
    else if (m_panelRect.bottom() + 1 > outer->height() - 2)
        m_panelRect.moveBottom(outer->height() - 2 - 1);
    panel->setGeometry(m_panelRect);
    // The last position always follows the real mouse, so motion cut off by a correction is lost
    // rather than made up on later moves.
    m_lastPos = event->globalPos();
}
