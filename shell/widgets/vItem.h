#pragma once

#include <QGraphicsRectItem>
#include <QObject>
#include <QString>

// A clickable cell of the navigation and title bars: an icon over an
// optional caption. A press sends the cell's name, "::" and the button
// ("right" for the right button, "left" for any other).
class vItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    vItem(const QString &name, const QString &icon, QGraphicsItem *parent = nullptr);

    QString name() const { return objectName(); }
    // The ":/image/....png" resource shown, or empty for a text-only cell.
    QString iconName() const { return m_icon; }
    void setIcon(const QString &resource);
    QString caption() const { return m_caption; }
    void setCaption(const QString &text);
    // Radio cells of the quality panel draw a checked state.
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setSize(qreal width, qreal height);

signals:
    void item_pressed(const QString &text);

public slots:
    // A press by program (keyboard, tests): as a left-button press.
    void slot_item_press();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    QString m_icon;
    QString m_caption;
    bool m_checked = false;
    bool m_hovered = false;
};
