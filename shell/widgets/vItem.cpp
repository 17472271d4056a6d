/*
 * Draws a named cell as an optional rounded highlight, a square icon fitted to the cell and a
 * caption below it, and turns presses into name-and-button texts. Each setter repaints only when
 * its value really changes. Hover enter and leave flip a flag that paint reads.
 */
#include "vItem.h"

#include "Icons.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

vItem::vItem(const QString &name, const QString &icon, QGraphicsItem *parent)
    : QGraphicsRectItem(0, 0, 56, 56, parent), m_icon(icon)
{
    setObjectName(name);
    setAcceptHoverEvents(true);
    // A middle press is taken as well, and mousePressEvent sends it as "::left".
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setPen(Qt::NoPen);
    setCursor(Qt::PointingHandCursor);
}

void vItem::setIcon(const QString &resource)
{
    if (resource == m_icon)
        return;
    m_icon = resource;
    update();
}

void vItem::setCaption(const QString &text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    update();
}

void vItem::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void vItem::setSize(qreal width, qreal height)
{
    prepareGeometryChange();
    setRect(0, 0, width, height);
}

void vItem::slot_item_press()
{
    emit item_pressed(objectName() + QStringLiteral("::left"));
}

void vItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const bool right = event->button() == Qt::RightButton;
    event->accept();
    emit item_pressed(objectName() + (right ? QStringLiteral("::right") : QStringLiteral("::left")));
}

void vItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = true;
    update();
}

void vItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    update();
}

void vItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_hovered || m_checked) {
        painter->setPen(Qt::NoPen);
        // Checked wins over hovered: a checked cell keeps its blue fill whether the pointer is
        // over it or not.
        painter->setBrush(m_checked ? QColor(0x24, 0x67, 0xb0, 150) : QColor(255, 255, 255, 40));
        painter->drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    }
    const bool hasCaption = !m_caption.isEmpty();
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    // Only a caption under an icon takes a 15-pixel strip at the bottom; with no icon, the caption
    // is drawn bold over the whole cell instead.
    const qreal captionHeight = hasCaption && !m_icon.isEmpty() ? 15 : 0;
    if (!m_icon.isEmpty()) {
        // A square 8 pixels narrower than the cell and 6 shorter than the space above the caption:
        // a 56 by 56 cell with a caption gives min(48, 35) = 35, placed at (10.5, 3).
        const int side = int(qMin(r.width() - 8, r.height() - captionHeight - 6));
        if (side > 0) {
            const QPixmap icon = Icons::pixmap(m_icon, QSize(side, side));
            const QPointF at(r.left() + (r.width() - side) / 2, r.top() + (r.height() - captionHeight - side) / 2);
            painter->drawPixmap(at, icon);
        }
    }
    if (hasCaption) {
        painter->setPen(Qt::white);
        if (m_icon.isEmpty()) {
            font.setBold(true);
            font.setPixelSize(13);
            painter->setFont(font);
            painter->drawText(r, Qt::AlignCenter, m_caption);
        } else {
            // The strip ends a pixel above the cell's bottom, and a caption wider than the cell is
            // cut with an ellipsis.
            painter->drawText(QRectF(r.left(), r.bottom() - captionHeight - 1, r.width(), captionHeight),
                              Qt::AlignCenter, painter->fontMetrics().elidedText(m_caption, Qt::ElideRight, int(r.width())));
        }
    }
}
