#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QPointF>
#include <QString>

class vGraphicsPixmapItem;

// The picture item: the camera's latest picture in an icon item of its
// own ("picture"), scaled to fit, kept in proportion and centred, with an
// optional status text in bold centred over it ("Connecting...",
// "Reconnecting in 4 s..."). A drag with the left button, on the picture
// or beside it, sends mouse_move(dx, dy) for each step, in pixels of the
// view.
class vShowImage : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit vShowImage(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setPicture(const QImage &image);
    QImage picture() const { return m_picture; }
    // The item that shows the picture, placed and scaled by this one.
    vGraphicsPixmapItem *pictureItem() const { return m_pictureItem; }
    // Forgets the picture (a new camera, a log-out).
    void clearPicture();
    void setStatusText(const QString &text, int pointSize = 16);
    QString statusText() const { return m_status; }
    int statusPointSize() const { return m_pointSize; }
    qreal width() const { return m_width; }

signals:
    void mouse_move(int dx, int dy);
    // The text over the picture changed (empty: none).
    void statusTextChanged(const QString &text);

public slots:
    void on_mouse_move(int dx, int dy);
    void on_item_hove(const QPointF &pos);
    void resizeEvent(int width, int height);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Scales and centres the picture item in the area.
    void placePicture();

    QImage m_picture;
    vGraphicsPixmapItem *m_pictureItem = nullptr;   // child
    class StatusText *m_statusItem = nullptr;       // child, above the picture
    QString m_status;
    int m_pointSize = 16;
    qreal m_width = 0;
    qreal m_height = 0;
    QPointF m_last;   // scene position at the previous drag step
};
