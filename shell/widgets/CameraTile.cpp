/*
 * Shows one camera as a scene item: a vShowImage child holds the picture, inset 2 pixels so the
 * tile's fill shows as a border, above a caption strip the tile paints itself. Presses on the
 * picture reach the tile through its scene filter, and presses on the border or strip reach its
 * own handlers; both end as clicked() or doubleClicked().
 */
#include "CameraTile.h"

#include "vShowImage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

CameraTile::CameraTile(const QString &name, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_surface(new vShowImage(this)), m_name(name), m_stateColour(Qt::gray)
{
    // The picture's own drag handling is for the single view: here a
    // press selects and a double click opens, wherever on the tile.
    setFiltersChildEvents(true);
}

void CameraTile::resize(int width, int height)
{
    // Called before the size changes because boundingRect() is built from m_width and m_height.
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    // For a 320x240 tile the picture gets 316x212 at (2,2), leaving y 214..238 for the strip. qMax
    // keeps sizes under 4 pixels from going negative.
    m_surface->resizeEvent(qMax(0, width - 4), qMax(0, height - k_stripHeight - 4));
    m_surface->setPos(2, 2);
    update();
}

void CameraTile::setState(const QString &text, const QColor &colour)
{
    // An unchanged state returns early, so repeated updates cost no repaint.
    if (text == m_stateText && colour == m_stateColour)
        return;
    m_stateText = text;
    m_stateColour = colour;
    update();
}

void CameraTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void CameraTile::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The whole rect is filled first. What the picture and strip leave uncovered is the 2-pixel
    // border, which turns blue when selected.
    painter->fillRect(boundingRect(), m_selected ? QColor(0x4a, 0x90, 0xd9) : QColor(0x30, 0x34, 0x3a));
    const QRectF strip(2, m_height - k_stripHeight - 2, m_width - 4, k_stripHeight);
    painter->fillRect(strip, QColor(0x18, 0x1a, 0x1e));
    const QRectF text = strip.adjusted(8, 0, -8, 0);
    // The state on the right, with a dot of its colour; the name takes the rest.
    const QFontMetrics metrics(painter->font());
    const int stateWidth = metrics.horizontalAdvance(m_stateText);
    const qreal dot = 8;
    const QRectF stateRect(text.right() - stateWidth, text.top(), stateWidth, text.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_stateColour);
    // The dot is centred 8 pixels left of the state text, with radius 4.
    painter->drawEllipse(QPointF(stateRect.left() - dot, text.center().y()), dot / 2, dot / 2);
    painter->setPen(m_stateColour);
    painter->drawText(stateRect, Qt::AlignVCenter | Qt::AlignRight, m_stateText);
    painter->setPen(Qt::white);
    // The name ends 16 pixels before the state text to clear the dot, and clamps to 0 when the
    // state fills the strip.
    const QRectF nameRect(text.left(), text.top(), qMax<qreal>(0, stateRect.left() - 2 * dot - text.left()), text.height());
    painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                      metrics.elidedText(m_name, Qt::ElideRight, int(nameRect.width())));
}

bool CameraTile::sceneEventFilter(QGraphicsItem *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
        emit clicked();
        return true;
    case QEvent::GraphicsSceneMouseDoubleClick:
        emit doubleClicked();
        return true;
    // Moves and releases are swallowed too, so the picture never sees a drag.
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
        return true;
    default:
        return false;
    }
}

void CameraTile::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepted so the tile takes this press and the double click that may follow.
    event->accept();
    emit clicked();
}

void CameraTile::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    emit doubleClicked();
}
