/*
 * Builds the bottom bar as a scene item. It holds thirteen vItem cells, all but "up" on a RectZone
 * back panel that can slide away, plus a quality panel with four cells of its own and a slider row
 * for playback. Cell presses go through onItemPressed(), which handles the quality panel's cells
 * and forwards the rest as item_pressed(). layoutItems() places everything from m_width and
 * m_playback, so resizeEvent(), setPlaybackMode() and setPlaybackLabels() each end by calling it.
 * Captions are kept untranslated and are translated again on every application language change.
 */
#include "NaviBar.h"

#include "RectZone.h"
#include "vItem.h"

#include <QApplication>
#include <QBrush>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QSlider>

namespace {

const QString k_chome = QStringLiteral(":/image/chome.png");
const QString k_chomeAlarm = QStringLiteral(":/image/chome_alarm.png");
constexpr qreal k_cell = 56;        // width of a captioned item
constexpr qreal k_smallCell = 40;   // width of an icon-only item
constexpr qreal k_sliderRow = 30;   // the playback row above the items

struct Quality
{
    const char *name;
    const char *caption;
};
// The name of each quality is both the radio cell's name and the item_pressed() text sent when
// that quality is chosen.
const Quality k_qualities[] = {{"Qos_HD", QT_TRANSLATE_NOOP("NaviBar", "HD")},
                               {"Qos_SD", QT_TRANSLATE_NOOP("NaviBar", "SD")},
                               {"Qos_Smooth", QT_TRANSLATE_NOOP("NaviBar", "Smooth")}};

} // namespace

NaviBar::NaviBar(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("NaviBar"));
    m_zone = new RectZone(this);

    struct Entry
    {
        const char *name;
        const char *icon;
        const char *caption;
    };
    static const Entry entries[] = {
        {"play", ":/image/play.png", QT_TRANSLATE_NOOP("NaviBar", "Liveplay")},
        {"playback", ":/image/playback.png", QT_TRANSLATE_NOOP("NaviBar", "Playback")},
        {"snapshot", ":/image/snapshot.png", QT_TRANSLATE_NOOP("NaviBar", "Snapshot")},
        {"save", ":/image/record.png", QT_TRANSLATE_NOOP("NaviBar", "Save")},
        {"chome", ":/image/chome.png", QT_TRANSLATE_NOOP("NaviBar", "cHome")},
        {"light", ":/image/light_on.png", QT_TRANSLATE_NOOP("NaviBar", "Light")},
        {"setting", ":/image/setting.png", QT_TRANSLATE_NOOP("NaviBar", "Setting")},
        {"share", ":/image/share.png", QT_TRANSLATE_NOOP("NaviBar", "Share")},
        {"signal", ":/image/signal-5.png", nullptr},
        {"voice", ":/image/voice.png", nullptr},
        {"user", ":/image/user.png", nullptr},
        {"video_mode", "", QT_TRANSLATE_NOOP("NaviBar", "HD")},
        {"up", ":/image/up.png", nullptr},
    };
    for (const Entry &e : entries) {
        // "up" stays visible when the panel slides away, to bring it back.
        QGraphicsItem *holder = qstrcmp(e.name, "up") == 0 ? static_cast<QGraphicsItem *>(this) : m_zone;
        addItem(QString::fromLatin1(e.name), QString::fromLatin1(e.icon), e.caption, holder);
        m_order << QString::fromLatin1(e.name);
    }
    // addItem() connected "up" to onItemPressed(). Dropping that connection means its press only
    // slides the panel and is never forwarded as item_pressed().
    disconnect(item(QStringLiteral("up")), nullptr, this, nullptr);
    connect(item(QStringLiteral("up")), &vItem::item_pressed, this, &NaviBar::slot_hide_navibar);

    // The quality panel: three radio cells and a close cell, above the
    // "video_mode" item.
    m_qualityPanel = new QGraphicsRectItem(0, 0, 3 * 64 + 32 + 12, 44, this);
    m_qualityPanel->setBrush(QColor(0x15, 0x19, 0x1e, 230));
    m_qualityPanel->setPen(QPen(QColor(255, 255, 255, 60)));
    m_qualityPanel->setZValue(2);
    m_qualityPanel->hide();
    // The panel's width of 236 covers three 64-pixel radios, the close cell and margins. The
    // radios land at x 6, 70 and 134, and the close cell at 200.
    qreal x = 6;
    for (const Quality &q : k_qualities) {
        vItem *radio = addItem(QString::fromLatin1(q.name), QString(), q.caption, m_qualityPanel);
        radio->setSize(64, 36);
        radio->setPos(x, 4);
        x += 64;
    }
    vItem *close = addItem(QStringLiteral("close"), QStringLiteral(":/image/delete.png"), nullptr, m_qualityPanel);
    close->setSize(28, 28);
    close->setPos(x + 2, 8);
    // Checks the default "Qos_HD" radio and gives "video_mode" the matching caption.
    setQuality(m_quality);

    // The playback row: start label, slider, end label, and the position.
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setAttribute(Qt::WA_TranslucentBackground);
    // The slider is created without a parent, and setWidget() hands it to the proxy. The proxy
    // lives in the zone, so the row slides with the items.
    m_sliderProxy = new QGraphicsProxyWidget(m_zone);
    m_sliderProxy->setWidget(m_slider);
    m_startLabel = new QGraphicsSimpleTextItem(m_zone);
    m_endLabel = new QGraphicsSimpleTextItem(m_zone);
    m_positionLabel = new QGraphicsSimpleTextItem(m_zone);
    for (QGraphicsSimpleTextItem *label : {m_startLabel, m_endLabel, m_positionLabel})
        label->setBrush(Qt::white);
    const QString unset = QStringLiteral("YYYY/MM/DD HH:MM:SS");
    setPlaybackLabels(unset, unset, unset);
    // Starts outside playback, with the row hidden and the bar at its plain height.
    setPlaybackMode(false);

    m_alarmTimer.setInterval(k_alarmBlinkMs);
    connect(&m_alarmTimer, &QTimer::timeout, this, &NaviBar::set_sensor_alarm);
    // Scene items get no language-change event of their own.
    qApp->installEventFilter(this);
    retranslate();
}

vItem *NaviBar::addItem(const QString &name, const QString &icon, const char *caption, QGraphicsItem *parent)
{
    auto *cell = new vItem(name, icon, parent);
    // Only cells with both a caption and an icon get the 56-pixel width. "video_mode" and the
    // quality radios have no icon, so they get 40; the radios are resized afterwards.
    cell->setSize(caption && !icon.isEmpty() ? k_cell : k_smallCell, 56);
    m_items.insert(name, cell);
    m_captions.insert(name, caption);
    connect(cell, &vItem::item_pressed, this, &NaviBar::onItemPressed);
    return cell;
}

QRectF NaviBar::boundingRect() const
{
    // In playback the rect grows upward by the slider row. A width of 800 gives (0, -30, 800, 94)
    // instead of (0, 0, 800, 64).
    return QRectF(0, m_playback ? -k_sliderRow : 0, m_width, k_height + (m_playback ? k_sliderRow : 0));
}

bool NaviBar::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, this filter sees every object's events. It acts only on the
    // application's own LanguageChange, and returning false lets every event through.
    if (watched == qApp && event->type() == QEvent::LanguageChange)
        retranslate();
    return false;
}

void NaviBar::retranslate()
{
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        // Null captions mark icon-only cells. "video_mode" is skipped because its caption is the
        // chosen quality's, which setQuality() sets next.
        if (it.value() && it.key() != QLatin1String("video_mode"))
            m_items.value(it.key())->setCaption(tr(it.value()));
    }
    setQuality(m_quality);
}

void NaviBar::onItemPressed(const QString &text)
{
    // Cells report "name::button". Only the name part picks the action, and the full text is what
    // gets forwarded.
    const QString name = text.section(QStringLiteral("::"), 0, 0);
    if (name == QLatin1String("video_mode")) {
        set_video_mode();
        return;
    }
    if (name == QLatin1String("close")) {
        on_btn_close_clicked();
        return;
    }
    // For example, pressing "Qos_SD" checks that radio, hides the panel and emits
    // item_pressed("Qos_SD").
    if (name.startsWith(QLatin1String("Qos_"))) {
        setQuality(name);
        on_radio_clicked();
        return;
    }
    emit item_pressed(text);
}

void NaviBar::set_video_mode()
{
    m_qualityPanel->setVisible(!m_qualityPanel->isVisible());
}

bool NaviBar::qualityPanelVisible() const
{
    return m_qualityPanel->isVisible();
}

void NaviBar::on_btn_close_clicked()
{
    m_qualityPanel->hide();
}

void NaviBar::on_radio_clicked()
{
    m_qualityPanel->hide();
    emit item_pressed(m_quality);
}

void NaviBar::setQuality(const QString &name)
{
    // An unknown name unchecks all three radios and leaves m_quality and the caption as they were.
    for (const Quality &q : k_qualities) {
        const bool chosen = name == QLatin1String(q.name);
        m_items.value(QString::fromLatin1(q.name))->setChecked(chosen);
        if (chosen) {
            m_quality = name;
            m_items.value(QStringLiteral("video_mode"))->setCaption(tr(q.caption));
        }
    }
}

void NaviBar::setSignalLevel(int level)
{
    // Clamped before the icon name is built, so 7 shows signal-5.png and -1 shows signal-0.png.
    m_signal = qBound(0, level, 5);
    item(QStringLiteral("signal"))->setIcon(QStringLiteral(":/image/signal-%1.png").arg(m_signal));
}

void NaviBar::setVoice(bool on)
{
    item(QStringLiteral("voice"))->setIcon(on ? QStringLiteral(":/image/voice.png") : QStringLiteral(":/image/voice_mute.png"));
}

void NaviBar::setLight(bool on)
{
    item(QStringLiteral("light"))->setIcon(on ? QStringLiteral(":/image/light_on.png") : QStringLiteral(":/image/light_off.png"));
}

void NaviBar::setRecording(bool on)
{
    item(QStringLiteral("save"))->setIcon(on ? QStringLiteral(":/image/record_on.png") : QStringLiteral(":/image/record.png"));
}

void NaviBar::setAlarmPending(bool pending)
{
    if (pending) {
        // A repeated pending call leaves a running blink alone. The first call shows the alarm
        // icon at once rather than after a second.
        if (!m_alarmTimer.isActive()) {
            m_alarmTimer.start();
            set_sensor_alarm();
        }
        return;
    }
    m_alarmTimer.stop();
    m_alarmShown = false;
    item(QStringLiteral("chome"))->setIcon(k_chome);
}

void NaviBar::set_sensor_alarm()
{
    if (!m_alarmTimer.isActive())
        return;   // a tick queued before the alarm was cleared
    m_alarmShown = !m_alarmShown;
    item(QStringLiteral("chome"))->setIcon(m_alarmShown ? k_chomeAlarm : k_chome);
}

void NaviBar::slot_hide_navibar(const QString &)
{
    // The quality panel is a child of the bar, not of the zone, so it would not slide with the
    // items.
    m_qualityPanel->hide();
    m_zone->move();
    // Read after move(): the arrow is at 0 degrees while the panel is away and turned 180 once it
    // is brought back.
    item(QStringLiteral("up"))->setRotation(m_zone->isHiddenAway() ? 0 : 180);
}

void NaviBar::setPlaybackMode(bool on)
{
    // boundingRect() depends on m_playback, so this call must come before the change.
    prepareGeometryChange();
    m_playback = on;
    for (QGraphicsItem *i : {static_cast<QGraphicsItem *>(m_sliderProxy), static_cast<QGraphicsItem *>(m_startLabel),
                             static_cast<QGraphicsItem *>(m_endLabel), static_cast<QGraphicsItem *>(m_positionLabel)})
        i->setVisible(on);
    layoutItems();
}

void NaviBar::setPlaybackLabels(const QString &start, const QString &end, const QString &position)
{
    m_startLabel->setText(start);
    m_endLabel->setText(end);
    m_positionLabel->setText(position);
    layoutItems();
}

QString NaviBar::positionLabel() const
{
    return m_positionLabel->text();
}

void NaviBar::resizeEvent(int width, int height)
{
    prepareGeometryChange();
    m_width = width;
    // Anchors the bar to the bottom of a parent that is height pixels high; height itself is not
    // stored.
    setPos(0, height - k_height);
    layoutItems();
}

void NaviBar::layoutItems()
{
    const qreal row = m_playback ? k_sliderRow : 0;
    // The zone spans the bar and the slider row and is raised by the row height. Its children
    // placed at row + 4 therefore land at y 4 in bar coordinates either way.
    m_zone->setSize(m_width, k_height + row);
    m_zone->setPos(0, -row);
    // Left group: the captioned commands; right group: state and account.
    qreal x = 8;
    // The first eight names, play through share, run left to right in 58-pixel steps from x 8.
    for (const QString &name : m_order.mid(0, 8)) {
        m_items.value(name)->setPos(x, row + 4);
        x += k_cell + 2;
    }
    // "up" is a child of the bar itself and the others fill leftwards from it. With width 800: up
    // at 752, video_mode 710, user 668, voice 626, signal 584.
    qreal right = m_width - 8 - k_smallCell;
    vItem *up = m_items.value(QStringLiteral("up"));
    up->setTransformOriginPoint(up->rect().center());
    up->setPos(right, 4);
    for (const QString &name : {QStringLiteral("video_mode"), QStringLiteral("user"), QStringLiteral("voice"),
                                QStringLiteral("signal")}) {
        right -= k_smallCell + 2;
        m_items.value(name)->setPos(right, row + 4);
    }
    vItem *mode = m_items.value(QStringLiteral("video_mode"));
    // Right-aligned with "video_mode" and clamped at x 0, the panel sits 4 pixels above the bar or
    // above its slider row. The zone's x is 0, so the cell's x holds in bar coordinates. With
    // width 800 the panel's x is 710 + 40 - 236 = 514.
    m_qualityPanel->setPos(qMax<qreal>(0, mode->pos().x() + mode->rect().width() - m_qualityPanel->rect().width()),
                           -m_qualityPanel->rect().height() - 4 - row);
    // The playback row.
    const qreal labelWidth = m_startLabel->boundingRect().width();
    m_startLabel->setPos(8, 7);
    m_endLabel->setPos(m_width - 8 - m_endLabel->boundingRect().width(), 7);
    // At y -18 the position label sits above the zone's top edge, over the slider row.
    m_positionLabel->setPos((m_width - m_positionLabel->boundingRect().width()) / 2, -18);
    // Both sides are sized from the start label's width. With 150-pixel labels and width 800 the
    // slider spans x 166 to 618, clear of the end label at 642. It is never narrower than 40.
    m_sliderProxy->setGeometry(QRectF(16 + labelWidth, 4, qMax<qreal>(40, m_width - 2 * (24 + labelWidth)), 22));
}
