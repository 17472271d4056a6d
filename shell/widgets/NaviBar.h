#pragma once

#include <QGraphicsObject>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QVector>

class QGraphicsProxyWidget;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QSlider;
class RectZone;
class vItem;

// The navigation bar along the bottom of the main window: the thirteen
// items, the quality panel, and the remote-playback slider with its
// labels. Every item's press comes out as item_pressed("name::button");
// a quality choice as item_pressed("Qos_HD") and so on. Lives on the GUI
// thread; captions follow the application's language by themselves.
class NaviBar : public QGraphicsObject
{
    Q_OBJECT

public:
    static constexpr int k_height = 64;
    static constexpr int k_alarmBlinkMs = 1000;

    explicit NaviBar(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // The item of that name ("play", "Qos_SD", "close", ...), or null.
    vItem *item(const QString &name) const { return m_items.value(name); }
    QStringList itemNames() const { return m_order; }

    // Signal strength 0..5; other values are clamped.
    void setSignalLevel(int level);
    int signalLevel() const { return m_signal; }
    void setVoice(bool on);
    void setLight(bool on);
    void setRecording(bool on);
    // While an alarm is pending the "chome" icon blinks every second; when
    // it is cleared the blink ends on the plain icon.
    void setAlarmPending(bool pending);
    bool alarmPending() const { return m_alarmTimer.isActive(); }
    // The quality the "video_mode" item shows and the panel marks:
    // "Qos_HD", "Qos_SD" or "Qos_Smooth".
    void setQuality(const QString &name);
    bool qualityPanelVisible() const;

    // The playback slider row: shown during remote playback only.
    void setPlaybackMode(bool on);
    QSlider *slider() const { return m_slider; }
    void setPlaybackLabels(const QString &start, const QString &end, const QString &position);
    QString positionLabel() const;

signals:
    void item_pressed(const QString &text);
    void item_realeased(const QString &text);

public slots:
    void on_btn_close_clicked();
    void set_video_mode();
    void on_radio_clicked();
    void set_sensor_alarm();
    void slot_hide_navibar(const QString &text);
    void resizeEvent(int width, int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    vItem *addItem(const QString &name, const QString &icon, const char *caption, QGraphicsItem *parent);
    void onItemPressed(const QString &text);
    void layoutItems();
    void retranslate();

    qreal m_width = 0;
    RectZone *m_zone = nullptr;
    QGraphicsRectItem *m_qualityPanel = nullptr;
    QGraphicsProxyWidget *m_sliderProxy = nullptr;
    QSlider *m_slider = nullptr;   // owned by its proxy
    QGraphicsSimpleTextItem *m_startLabel = nullptr;
    QGraphicsSimpleTextItem *m_endLabel = nullptr;
    QGraphicsSimpleTextItem *m_positionLabel = nullptr;
    QHash<QString, vItem *> m_items;               // owned through the scene tree
    QHash<QString, const char *> m_captions;       // untranslated captions
    QStringList m_order;                           // the bar's own items, left to right
    QTimer m_alarmTimer;
    bool m_alarmShown = false;   // the blink currently shows the alarm icon
    int m_signal = 5;
    bool m_playback = false;
    QString m_quality = QStringLiteral("Qos_HD");
};
