#pragma once

#include <QGraphicsPixmapItem>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

// An icon item with a name: a press sends the name, hovering sends the
// position, and a drag with the left button sends each step's movement in
// pixels (dx, dy; right and down positive).
class vGraphicsPixmapItem : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT

public:
    explicit vGraphicsPixmapItem(const QString &name, QGraphicsItem *parent = nullptr);

    // One step of a left-button drag: the whole pixels moved since *last,
    // which advances by them (fractions wait for the next step). Null when
    // the left button is up or nothing whole moved.
    static QPoint dragStep(const QGraphicsSceneMouseEvent *event, QPointF *last);

signals:
    void item_pressed(const QString &name);
    void item_hove(const QPointF &pos);
    void mouse_move(int dx, int dy);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    QPointF m_last;   // scene position at the previous drag step
};
