/*
 * A back panel whose y is animated by move(), which slides it down by its own height and back
 * again; setSize() snaps it into place.
 */
#include "RectZone.h"

#include "Icons.h"

#include <QPainter>
#include <QPropertyAnimation>

RectZone::RectZone(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    m_slide = new QPropertyAnimation(this, "y", this);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
}

void RectZone::setSize(qreal width, qreal height)
{
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    m_slide->stop();
    // A resize ends any slide and snaps to the resting place for the current state, away or home.
    setY(m_away ? height : 0);
}

void RectZone::move()
{
    m_away = !m_away;
    m_slide->stop();
    // Starting from the current y lets a reversal mid-slide turn back smoothly.
    m_slide->setStartValue(y());
    m_slide->setEndValue(m_away ? m_height : 0.0);
    m_slide->start();
}

void RectZone::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QSize size = boundingRect().size().toSize();
    if (!size.isEmpty())
        painter->drawPixmap(0, 0, Icons::pixmap(QStringLiteral(":/image/back_item.png"), size));
}
