#pragma once

#include <QGraphicsObject>

class QPropertyAnimation;

// The sliding back panel under the navigation bar's items. move() slides
// it out of sight below its parent's bottom edge, or back again.
class RectZone : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit RectZone(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setSize(qreal width, qreal height);
    bool isHiddenAway() const { return m_away; }

public slots:
    void move();

private:
    qreal m_width = 0;
    qreal m_height = 0;
    bool m_away = false;
    QPropertyAnimation *m_slide = nullptr;   // owned
};
