/*
 * Turns mouse and hover events on a named pixmap item into signals. A press records the scene
 * position and sends the name. Each later move with the left button down sends the whole-pixel
 * step from that position. Hovering sends the scene position.
 */
#include "vGraphicsPixmapItem.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

vGraphicsPixmapItem::vGraphicsPixmapItem(const QString &name, QGraphicsItem *parent) : QGraphicsPixmapItem(parent)
{
    setObjectName(name);
    setAcceptHoverEvents(true);
}

void vGraphicsPixmapItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_last = event->scenePos();
    event->accept();
    emit item_pressed(objectName());
}

QPoint vGraphicsPixmapItem::dragStep(const QGraphicsSceneMouseEvent *event, QPointF *last)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QPoint();
    // toPoint rounds, so a move from (10,10) to (12.6,10.3) gives (3,0), and *last becomes
    // (13,10); the leftover is measured at the next step.
    const QPoint delta = (event->scenePos() - *last).toPoint();
    *last += delta;
    return delta;
}

void vGraphicsPixmapItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPoint delta = dragStep(event, &m_last);
    if (!delta.isNull())
        emit mouse_move(delta.x(), delta.y());
}

void vGraphicsPixmapItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    emit item_hove(event->scenePos());
}
