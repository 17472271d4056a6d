#pragma once

#include <QGraphicsObject>
#include <QRect>
#include <QString>
#include <QTimer>

class QGraphicsSimpleTextItem;
class vItem;

// The title bar across the top of the main window: the title text, the
// clock, and the "minimum" and "close" items, whose presses come out as
// item_pressed("minimum::left") and so on for the main window to act on.
// The window form is "maximum" (the window fills the available desktop
// area), "normal" (the size it had before), or an empty text to toggle
// between the two, as a double click on the bar does.
class TitleBar : public QGraphicsObject
{
    Q_OBJECT

public:
    static constexpr int k_height = 36;

    explicit TitleBar(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, k_height); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setTitle(const QString &text);
    QString title() const;
    // Width of the title text in pixels.
    qreal titleWidth() const;
    vItem *item(const QString &name) const;
    void setWindowForm(const QString &form);
    // "maximum" or "normal".
    QString windowForm() const;

signals:
    void item_pressed(const QString &text);

public slots:
    void on_timer_timeout();
    void slot_minimum();
    void resizeEvent(int width, int height);
    void slot_close(const QString &text);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QWidget *topWindow() const;

    qreal m_width = 0;
    QGraphicsSimpleTextItem *m_title = nullptr;
    QGraphicsSimpleTextItem *m_clock = nullptr;
    vItem *m_minimum = nullptr;
    vItem *m_close = nullptr;
    QTimer m_timer;   // the clock, once a second
    bool m_maximum = false;
    QRect m_normalGeometry;   // the window's before it took the maximum form
};
