#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>

// The drag bar across the top of a panel drawn inside its parent window.
// Dragging moves the panel and keeps it inside the parent: 2 pixels from
// its left, right and bottom edges and below the parent's own title bar
// (top 37).
class Title : public QLabel
{
    Q_OBJECT

public:
    explicit Title(QWidget *panel);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect m_panelRect;   // the panel's geometry, in its parent's coordinates
    QPoint m_lastPos;    // global mouse position at the last event
};
