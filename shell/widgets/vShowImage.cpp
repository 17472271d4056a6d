#include "vShowImage.h"

#include "vGraphicsPixmapItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

vShowImage::vShowImage(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("showImage"));
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

void vShowImage::setPicture(const QImage &image)
{
    m_picture = image;
    update();
}

void vShowImage::clearPicture()
{
    m_picture = QImage();
    update();
}

void vShowImage::setStatusText(const QString &text, int pointSize)
{
    if (text == m_status && pointSize == m_pointSize)
        return;
    const bool changed = text != m_status;
    m_status = text;
    m_pointSize = pointSize;
    update();
    if (changed)
        emit statusTextChanged(text);
}

void vShowImage::resizeEvent(int width, int height)
{
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    update();
}

QRectF vShowImage::pictureRect() const
{
    const QRectF area = boundingRect();
    if (m_picture.isNull())
        return area;
    QSizeF size = m_picture.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void vShowImage::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF area = boundingRect();
    painter->fillRect(area, QColor(0x10, 0x12, 0x15));
    if (!m_picture.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(pictureRect(), m_picture);
    }
    if (m_status.isEmpty())
        return;
    QFont font = painter->font();
    font.setBold(true);
    font.setPointSize(m_pointSize);
    painter->setFont(font);
    // A dark band keeps the text legible over any picture.
    const QRectF text = painter->fontMetrics().boundingRect(area.toRect(), Qt::AlignCenter | Qt::TextWordWrap, m_status);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 140));
    painter->drawRoundedRect(text.adjusted(-14, -8, 14, 8), 8, 8);
    painter->setPen(Qt::white);
    painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_status);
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
