/*
 * Draws the window's title bar as a scene item: a bold title, a minute clock refreshed every
 * second, and minimize and close cells whose presses are forwarded unchanged as item_pressed().
 * Window actions go to the top-level window of the first view showing the scene. setWindowForm()
 * maximizes or restores that window by setting its geometry directly, keeping the normal geometry
 * to return to. resizeEvent() lays out the parts from the width.
 */
#include "TitleBar.h"

#include "vItem.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QScreen>
#include <QTime>

TitleBar::TitleBar(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("TitleBar"));
    m_title = new QGraphicsSimpleTextItem(this);
    m_title->setBrush(Qt::white);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPixelSize(15);
    m_title->setFont(font);
    m_clock = new QGraphicsSimpleTextItem(this);
    m_clock->setBrush(QColor(255, 255, 255, 170));

    m_minimum = new vItem(QStringLiteral("minimum"), QStringLiteral(":/image/minimum.png"), this);
    m_close = new vItem(QStringLiteral("close"), QStringLiteral(":/image/close.png"), this);
    for (vItem *i : {m_minimum, m_close})
        i->setSize(30, 30);
    // The main window decides: "close" leaves an open panel first.
    for (vItem *i : {m_minimum, m_close})
        connect(i, &vItem::item_pressed, this, &TitleBar::item_pressed);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TitleBar::on_timer_timeout);
    m_timer.start();
    // Called once now so the clock is not blank for the first second.
    on_timer_timeout();
}

vItem *TitleBar::item(const QString &name) const
{
    // Only "minimum" and "close" are known; any other name gives null.
    return name == QLatin1String("minimum") ? m_minimum : name == QLatin1String("close") ? m_close : nullptr;
}

void TitleBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient fill(0, 0, 0, k_height);
    fill.setColorAt(0, QColor(0x2a, 0x30, 0x38, 235));
    fill.setColorAt(1, QColor(0x15, 0x19, 0x1e, 235));
    painter->fillRect(boundingRect(), fill);
}

void TitleBar::setTitle(const QString &text)
{
    m_title->setText(text);
    // Re-runs the layout at the current width; resizeEvent() ignores the height.
    resizeEvent(int(m_width), 0);
}

QString TitleBar::title() const
{
    return m_title->text();
}

qreal TitleBar::titleWidth() const
{
    // The title's right edge in bar coordinates: x 14 plus a 120-pixel text gives 134.
    return m_title->pos().x() + m_title->boundingRect().width();
}

void TitleBar::on_timer_timeout()
{
    m_clock->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

QWidget *TitleBar::topWindow() const
{
    // Null when the bar is in no scene or the scene has no view, and every window action then does
    // nothing.
    if (!scene() || scene()->views().isEmpty())
        return nullptr;
    return scene()->views().first()->window();
}

void TitleBar::slot_minimum()
{
    if (QWidget *w = topWindow())
        w->showMinimized();
}

void TitleBar::slot_close(const QString &)
{
    if (QWidget *w = topWindow())
        w->close();
}

void TitleBar::setWindowForm(const QString &form)
{
    QWidget *w = topWindow();
    if (!w)
        return;
    // An empty form toggles the state, "maximum" maximizes, and any other text, such as "normal",
    // restores.
    const bool maximum = form.isEmpty() ? !m_maximum : form == QLatin1String("maximum");
    if (maximum) {
        // Saved only on the way in, so a second maximize does not overwrite it with the screen's
        // geometry.
        if (!m_maximum)
            m_normalGeometry = w->geometry();
        m_maximum = true;
        // By geometry, not by a window manager's state: the window is
        // frameless, and there may be no window manager to ask.
        if (QScreen *screen = w->screen())
            w->setGeometry(screen->availableGeometry());
        return;
    }
    // Restores only from a maximized state with a saved geometry; otherwise the window stays where
    // it is.
    if (m_maximum && m_normalGeometry.isValid())
        w->setGeometry(m_normalGeometry);
    m_maximum = false;
}

QString TitleBar::windowForm() const
{
    return m_maximum ? QStringLiteral("maximum") : QStringLiteral("normal");
}

void TitleBar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken, so that the double click that may follow comes here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TitleBar::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setWindowForm(QString());
}

void TitleBar::resizeEvent(int width, int)
{
    prepareGeometryChange();
    m_width = width;
    m_title->setPos(14, (k_height - m_title->boundingRect().height()) / 2);
    // The close cell sits 34 pixels from the right edge and minimize 32 further left, leaving 2
    // pixels between the 30-pixel cells. The clock's right edge is 10 pixels left of minimize.
    m_close->setPos(m_width - 34, 3);
    m_minimum->setPos(m_width - 66, 3);
    m_clock->setPos(m_width - 76 - m_clock->boundingRect().width(), (k_height - m_clock->boundingRect().height()) / 2);
}
