#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QString>

class vShowImage;

// One camera on the wall: its picture (a vShowImage, scaled to fit with
// its aspect kept) over a strip with the camera's name and its state in
// words and colour. A click selects the tile, a double click asks to open
// it. Pan/tilt drags are not offered on tiles.
class CameraTile : public QGraphicsObject
{
    Q_OBJECT

public:
    static constexpr int k_stripHeight = 24;

    explicit CameraTile(const QString &name, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The picture's surface, for the camera view that paints it.
    vShowImage *surface() const { return m_surface; }
    QString name() const { return m_name; }
    QString stateText() const { return m_stateText; }
    void setState(const QString &text, const QColor &colour);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void resize(int width, int height);

signals:
    void clicked();
    void doubleClicked();

protected:
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    vShowImage *m_surface;   // child
    QString m_name;
    QString m_stateText;
    QColor m_stateColour;
    bool m_selected = false;
    int m_width = 0;
    int m_height = 0;
};
