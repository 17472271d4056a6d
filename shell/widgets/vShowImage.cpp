#include "vShowImage.h"

#include "vGraphicsPixmapItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

// The status text in bold on a dark band, centred over the picture. Takes
// no mouse buttons: drags reach the picture beneath.
class StatusText : public QGraphicsItem
{
public:
    explicit StatusText(vShowImage *parent) : QGraphicsItem(parent), m_owner(parent)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1);
    }
    QRectF boundingRect() const override { return m_owner->boundingRect(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QString text = m_owner->statusText();
        if (text.isEmpty())
            return;
        const QRectF area = boundingRect();
        QFont font = painter->font();
        font.setBold(true);
        font.setPointSize(m_owner->statusPointSize());
        painter->setFont(font);
        // A dark band keeps the text legible over any picture.
        const QRectF band =
            painter->fontMetrics().boundingRect(area.toRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 140));
        painter->drawRoundedRect(band.adjusted(-14, -8, 14, 8), 8, 8);
        painter->setPen(Qt::white);
        painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    void areaChanged() { prepareGeometryChange(); }

private:
    vShowImage *m_owner;
};

vShowImage::vShowImage(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("showImage"));
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
    m_pictureItem = new vGraphicsPixmapItem(QStringLiteral("picture"), this);
    m_pictureItem->setAcceptedMouseButtons(Qt::LeftButton);
    m_pictureItem->setTransformationMode(Qt::SmoothTransformation);
    m_pictureItem->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    m_pictureItem->hide();
    connect(m_pictureItem, &vGraphicsPixmapItem::mouse_move, this, &vShowImage::on_mouse_move);
    connect(m_pictureItem, &vGraphicsPixmapItem::item_hove, this, &vShowImage::on_item_hove);
    m_statusItem = new StatusText(this);
}

void vShowImage::setPicture(const QImage &image)
{
    m_picture = image;
    m_pictureItem->setPixmap(QPixmap::fromImage(image));
    m_pictureItem->setVisible(!image.isNull());
    placePicture();
}

void vShowImage::clearPicture()
{
    m_picture = QImage();
    m_pictureItem->setPixmap(QPixmap());
    m_pictureItem->hide();
}

void vShowImage::placePicture()
{
    if (m_picture.isNull() || m_width <= 0 || m_height <= 0)
        return;
    const QSizeF size = m_picture.size();
    qreal scale = qMin(m_width / size.width(), m_height / size.height());
    // A picture made at the size it is shown at (the player does so) is
    // copied pixel for pixel: a scale a rounding away from 1, or a place
    // between pixels, would have the painter resample it.
    const bool copied = qAbs(scale - 1) * qMax(size.width(), size.height()) < 1;
    if (copied)
        scale = 1;
    m_pictureItem->setScale(scale);
    const QPointF at((m_width - size.width() * scale) / 2, (m_height - size.height() * scale) / 2);
    m_pictureItem->setPos(copied ? QPointF(at.toPoint()) : at);
}

void vShowImage::setStatusText(const QString &text, int pointSize)
{
    if (text == m_status && pointSize == m_pointSize)
        return;
    const bool changed = text != m_status;
    m_status = text;
    m_pointSize = pointSize;
    m_statusItem->update();
    if (changed)
        emit statusTextChanged(text);
}

void vShowImage::resizeEvent(int width, int height)
{
    prepareGeometryChange();
    m_statusItem->areaChanged();
    m_width = width;
    m_height = height;
    placePicture();
    update();
}

void vShowImage::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The strips beside a picture of another shape than the area.
    painter->fillRect(boundingRect(), QColor(0x10, 0x12, 0x15));
}

void vShowImage::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_last = event->scenePos();
    event->accept();
}

void vShowImage::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPoint delta = vGraphicsPixmapItem::dragStep(event, &m_last);
    if (!delta.isNull())
        emit mouse_move(delta.x(), delta.y());
}

void vShowImage::on_mouse_move(int dx, int dy)
{
    emit mouse_move(dx, dy);
}

void vShowImage::on_item_hove(const QPointF &)
{
    // Hovering changes nothing on the picture itself; the bars show on their own.
}
