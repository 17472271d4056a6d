#include "Main_Window.h"

#include "AppPaths.h"
#include "CaptureFiles.h"
#include "Language.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "OxaPlayer.h"
#include "ServiceConfig.h"
#include "StreamThread.h"
#include "TitleBar.h"
#include "vItem.h"
#include "vShowImage.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimeZone>
#include <QUrl>

namespace {

// The demo signs in once per process; after a log-out a person types.
bool g_demoUsed = false;

const QString k_useragent = QStringLiteral("useragent");
// What the camera is told to stream to: the local helper.
const QString k_streamUrl = QStringLiteral("jv://127.0.0.1");
// The camera's factory password; a camera still using it is asked to change it.
const QString k_factoryPassword = QStringLiteral("583046");
constexpr int k_stallTicks = 10;        // one second without a picture is a stall
constexpr int k_stallsToLower = 5;
constexpr int k_raisePeriodTicks = 300; // 30 s
constexpr int k_streamConfirmMs = 3000;

struct QualityRow
{
    const char *name;
    int resolution;
    int bitrateLevel;
};
const QualityRow k_quality[] = {{"Qos_HD", 3, 2}, {"Qos_SD", 2, 1}, {"Qos_Smooth", 0, 0}};

} // namespace

Main_Window::Main_Window(QWidget *parent) : QGraphicsView(parent)
{
    Language::load(m_translator, Language::currentBaseName());
    qApp->installTranslator(&m_translator);

    m_client = new OxaClient(this);
    connect(m_client, &OxaClient::OnConnectionStateChanged, this, &Main_Window::onConnectionStateChanged);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::on_presenceChanged);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, &Main_Window::on_status_changed);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(0x20, 0x24, 0x2a));
    setScene(m_scene);

    m_showImage = new vShowImage;
    m_scene->addItem(m_showImage);
    m_titleBar = new TitleBar;
    m_titleBar->setZValue(2);
    m_scene->addItem(m_titleBar);
    m_naviBar = new NaviBar;
    m_naviBar->setZValue(2);
    m_naviBar->hide();
    m_scene->addItem(m_naviBar);
    m_statusItem = m_scene->addSimpleText(QString());
    m_statusItem->setBrush(QColor(255, 255, 255, 190));
    m_statusItem->setZValue(3);
    connect(this, &Main_Window::view_resize, m_showImage, &vShowImage::resizeEvent);
    connect(this, &Main_Window::view_resize, m_titleBar, &TitleBar::resizeEvent);
    connect(this, &Main_Window::view_resize, m_naviBar, &NaviBar::resizeEvent);
    connect(m_naviBar, &NaviBar::item_pressed, this, &Main_Window::on_item_clicked);
    connect(m_titleBar, &TitleBar::item_pressed, this, &Main_Window::on_item_clicked);
    connect(m_showImage, &vShowImage::mouse_move, this, &Main_Window::on_mouse_move);

    m_midStatus = new MidStatusDialog(this);
    m_midStatus->hide();

    m_viewTimer.setInterval(k_tickMs);
    connect(&m_viewTimer, &QTimer::timeout, this, &Main_Window::on_timer_timeout);
    m_loginTimer.setInterval(k_tickMs);
    connect(&m_loginTimer, &QTimer::timeout, this, &Main_Window::on_login_timer_timeout);
    m_ptzTimer.setInterval(k_ptzIntervalMs);
    connect(&m_ptzTimer, &QTimer::timeout, this, &Main_Window::onPtzTick);
    m_retryTimer.setInterval(1000);
    connect(&m_retryTimer, &QTimer::timeout, this, &Main_Window::onRetryTick);
    m_streamWait.setSingleShot(true);
    m_streamWait.setInterval(k_streamConfirmMs);
    connect(&m_streamWait, &QTimer::timeout, this, &Main_Window::connectPlayer);
    m_retrySchedule.setPolicy(ReconnectPolicy{1000, 30000, 60000, 0.0});
    m_openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    // The message panel raises itself above the dialog when it shows.
    m_msgDlg = new MessageDialog(this);
    m_msgDlg->connectCaller(this, &Main_Window::on_cmd_delivery);
    m_loginDialog = new LoginDialog(m_client, m_msgDlg, this);
    connect(m_loginDialog, &QDialog::finished, this, &Main_Window::onLoginFinished);

    setTitle(QT_TR_NOOP("Welcome"));
    retranslate();
    QTimer::singleShot(0, this, &Main_Window::doLogin);
}

Main_Window::~Main_Window()
{
    // The player's threads end before the window's members go.
    disposePlayer();
    qApp->removeTranslator(&m_translator);
}

void Main_Window::retranslate()
{
    if (m_titleText)
        m_titleBar->setTitle(tr(m_titleText) + m_titleSuffix);
    placeStatus();
    if (m_retryTimer.isActive())
        showRetryText();
}

void Main_Window::setTitle(const char *text, const QString &suffix)
{
    m_titleText = text;
    m_titleSuffix = suffix;
    m_titleBar->setTitle(text ? tr(text) + suffix : QString());
    placeStatus();
}

void Main_Window::setStatus(const QString &text)
{
    // One line in the title bar, clear of the picture.
    m_statusText = text;
    m_statusItem->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("  \u00b7  ")));
    placeStatus();
}

void Main_Window::placeStatus()
{
    m_statusItem->setPos(m_titleBar->titleWidth() + 40, (TitleBar::k_height - m_statusItem->boundingRect().height()) / 2);
}

void Main_Window::tell(const QString &title, const QString &text, bool warning)
{
    m_msgDlg->showMessage(title, text, false, warning);
}

void Main_Window::notAvailableYet(const QString &what)
{
    tell(what, tr("This part of the viewer is not available yet."));
}

QString Main_Window::cameraId() const
{
    return m_cameraJid.section(QLatin1Char('@'), 0, 0);
}

void Main_Window::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QGraphicsView::changeEvent(event);
}

void Main_Window::showMidStatus(bool show)
{
    if (show) {
        m_midStatus->move((width() - m_midStatus->width()) / 2, (height() - m_midStatus->height()) / 2);
        m_midStatus->show();
        m_midStatus->raise();
        m_midStatus->startAnimation();
    } else {
        m_midStatus->stopAnimation();
        m_midStatus->hide();
    }
}

void Main_Window::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    placeStatus();
    if (m_loginDialog->isVisible())
        m_loginDialog->move((size.width() - m_loginDialog->width()) / 2,
                            (size.height() - m_loginDialog->height()) / 2);
    if (m_midStatus->isVisible())
        m_midStatus->move((size.width() - m_midStatus->width()) / 2, (size.height() - m_midStatus->height()) / 2);
    emit view_resize(size.width(), size.height());
    QGraphicsView::resizeEvent(event);
}

// --- Sign-in and the camera's presence ----------------------------------

void Main_Window::doLogin()
{
    m_cameraOnline = false;
    m_presenceSeen = false;
    m_loginTicks = 0;
    m_sdAsked = false;
    m_sdFormatSent = false;
    m_timezoneSynced = false;
    m_levelRaised = false;
    // The dialog hears the session only while it is in use.
    connect(m_client, &OxaClient::OnConnected, m_loginDialog, &LoginDialog::on_connected, Qt::UniqueConnection);
    connect(m_client, &OxaClient::OnError, m_loginDialog, &LoginDialog::on_error, Qt::UniqueConnection);
    connect(m_client, &OxaClient::OnRegisterAccountFinished, m_loginDialog,
            &LoginDialog::on_register_process_finished, Qt::UniqueConnection);
    // Not exec(): a log-out may delete this window while the dialog is up.
    m_loginDialog->open();

    // The demo fills in its camera and presses Login, as a person would.
    const QString account = ServiceConfig::demoAccount();
    if (!account.isEmpty() && !g_demoUsed) {
        g_demoUsed = true;
        m_loginDialog->loginAs(account, ServiceConfig::demoPassword());
    }
}

void Main_Window::onLoginFinished(int result)
{
    if (result != QDialog::Accepted)
        return;
    disconnect(m_client, nullptr, m_loginDialog, nullptr);
    m_jid = m_client->jid();
    m_password = m_client->password();
    m_server = m_client->server();
    // A camera login: the camera is this very account, online as "useragent".
    static const QRegularExpression cameraPattern(QStringLiteral("^[0-9][0-9][0-9][0-9][0-9][0-9]"));
    if (cameraPattern.match(m_jid).hasMatch())
        m_cameraJid = m_jid;
    m_downloadDir = m_loginDialog->downloadDir();
    m_snapshotDir = m_loginDialog->snapshotDir();
    setStatus(tr("Signed in as %1").arg(m_jid));
    m_naviBar->show();
    m_loginTicks = 0;
    m_viewTimer.start();
    // A presence that came with the roster already counts.
    if (!m_presenceSeen)
        m_loginTimer.start();
    showMidStatus(!m_presenceSeen);
}

void Main_Window::on_login_timer_timeout()
{
    ++m_loginTicks;
    if (m_loginTicks == 1)
        showMidStatus(true);
    if (m_loginTicks != k_presenceTicks)
        return;
    m_loginTimer.stop();
    setTitle(nullptr);
    showMidStatus(false);
    slot_presence_offline();
}

void Main_Window::onConnectionStateChanged(ConnectionState state, int secondsUntilRetry)
{
    // Only a lost session's way back is told here; a first sign-in speaks
    // through the login dialog.
    if (state == ConnectionState::Reconnecting)
        setStatus(tr("Connection lost; reconnecting in %n s", nullptr, secondsUntilRetry));
    else if (state == ConnectionState::Connecting && m_connectionState == ConnectionState::Reconnecting)
        setStatus(tr("Reconnecting..."));
    else if (state == ConnectionState::Online && m_connectionState != ConnectionState::Online && !m_jid.isEmpty())
        setStatus(tr("Signed in as %1").arg(m_jid));
    m_connectionState = state;
}

void Main_Window::on_presenceChanged(const QString &bareJid, const QString &resource)
{
    // Only the camera's own resource counts; another viewer of the account
    // changes nothing.
    if (resource != k_useragent)
        return;
    const PresenceMap map = m_client->presences(bareJid);
    const bool online = map.value(resource).statusType == 1;
    if (online && m_cameraJid.isEmpty())
        m_cameraJid = bareJid;
    if (bareJid != m_cameraJid)
        return;
    if (online) {
        m_presenceSeen = true;
        m_loginTimer.stop();
        showMidStatus(false);
        setStatus(tr("Camera %1 is online").arg(cameraId()));
        m_client->cameraInfoOnArrival(bareJid);
        if (QRegularExpression(QStringLiteral("^[0-9]{6}")).match(m_jid).hasMatch())
            m_client->command(&BCP::sendFwChecking, bareJid);
        return;
    }
    if (!m_cameraOnline)
        return;
    // The camera went away: its stream with it. The view waits for it over
    // the last picture and starts again when the camera is back.
    m_cameraOnline = false;
    setStatus(tr("Camera %1 is offline").arg(cameraId()));
    if (m_viewing) {
        stop_view_playing();
        m_viewing = true;
        m_showImage->setStatusText(tr("The camera is offline. Waiting for it..."));
    }
}

void Main_Window::on_status_changed(const QString &jid)
{
    if (jid != m_cameraJid)
        return;
    DeviceRecord *record = m_client->bcp()->deviceRecord(jid);
    if (!record)
        return;
    m_naviBar->setLight(record->light_state != 0);
    if (!record->signal.isEmpty())
        m_naviBar->setSignalLevel((record->signal.toInt() + 19) / 20);
    if (record->resolution > 0 || record->bitsrate > 0) {
        m_resolution = record->resolution;
    }
    // The camera confirmed the stream: the helper ports serve it now.
    if (m_streamRequested && record->live && !m_playerConnected)
        connectPlayer();
    if (record->cap_state == QLatin1String("online") && !m_cameraOnline) {
        m_cameraOnline = true;
        setStatus(tr("Camera %1 is online").arg(cameraId()) + QStringLiteral("\n")
                  + tr("Model: %1  Firmware: %2").arg(record->model, record->fw_version));
        QTimer::singleShot(0, this, &Main_Window::slot_presence_online);
    }
    if (m_cameraOnline)
        syncTimezone(jid);
    if (record->sd_state != 0)
        askSdFormat(jid);
}

void Main_Window::syncTimezone(const QString &jid)
{
    DeviceRecord *record = m_client->bcp()->deviceRecord(jid);
    if (m_timezoneSynced || !record || record->dev_systime.size() < 6)
        return;
    m_timezoneSynced = true;
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = false;
    const int cameraHour = record->dev_systime.mid(4, 2).toInt(&ok);
    if (!ok || cameraHour == now.time().hour())
        return;
    int offset = now.time().hour() - now.toUTC().time().hour();
    if (offset > 12)
        offset -= 24;
    else if (offset < -12)
        offset += 24;
    record->dev_systime = now.toString(QStringLiteral("MMddhhmmyyyy.ss"));
    m_client->command(&BCP::sendSetTimezone, jid, offset);
}

void Main_Window::askSdFormat(const QString &)
{
    if (m_sdAsked)
        return;
    m_sdAsked = true;
    m_msgDlg->setCommand(QStringLiteral("SD_Format"), this);
    m_msgDlg->showQuestion(tr("Recording Storage Error"),
                           tr("Do you want to format storage device?\nIt will clean stored recording media and then "
                              "reboot camera!"),
                           false, true);
}

void Main_Window::on_cmd_delivery(const QString &word)
{
    if (word == QLatin1String("Network TimeOut")) {
        on_logout_slot();
    } else if (word == QLatin1String("SD_Format")) {
        if (m_sdFormatSent || m_cameraJid.isEmpty())
            return;
        m_sdFormatSent = true;
        m_client->command(&BCP::sendSdFormat, m_cameraJid);
        on_need_reconnect();
    }
}

void Main_Window::on_need_reconnect()
{
    tell(tr("Rebooting"), tr("The camera is restarting. The view comes back when it is online again."));
}

void Main_Window::slot_presence_online()
{
    setTitle(QT_TR_NOOP("Welcome"));
    showMidStatus(false);
    if (m_password == k_factoryPassword)
        notAvailableYet(tr("Camera Password"));
    start_live_view();
}

void Main_Window::slot_presence_offline()
{
    setTitle(QT_TR_NOOP("Setting"));
    setStatus(tr("The camera did not come online."));
    notAvailableYet(tr("Wireless Setup"));
}

// --- Commands of the bars -----------------------------------------------

void Main_Window::on_item_clicked(const QString &text)
{
    const QString name = text.section(QStringLiteral("::"), 0, 0);
    const bool right = text.section(QStringLiteral("::"), 1) == QLatin1String("right");
    if (name == QLatin1String("play")) {
        // Also the way to try again at once while the view waits to reconnect.
        m_retrySchedule.reset();
        start_live_view();
    } else if (name == QLatin1String("playback")) {
        start_remote_playback();
    } else if (name == QLatin1String("snapshot") || name == QLatin1String("save")) {
        const bool snapshot = name == QLatin1String("snapshot");
        if (!right) {
            snapshot ? start_snapshot() : start_record();
            return;
        }
        const QString folder = CaptureFiles::cameraFolder(snapshot ? m_snapshotDir : m_downloadDir, cameraId());
        if (!folder.isEmpty())
            m_openFolder(folder);
    } else if (name == QLatin1String("voice")) {
        set_view_voice();
    } else if (name == QLatin1String("light")) {
        switchLight();
    } else if (name == QLatin1String("user")) {
        on_logout_slot();
    } else if (name.startsWith(QLatin1String("Qos_"))) {
        setQuality(name);
    } else if (name == QLatin1String("chome")) {
        notAvailableYet(tr("Home Automation"));
    } else if (name == QLatin1String("setting")) {
        openSettings();
    } else if (name == QLatin1String("share")) {
        notAvailableYet(tr("Microblog Share Setting"));
    } else if (name == QLatin1String("alarm")) {
        notAvailableYet(tr("Alarm Records"));
    }
    // "close" returns from a dialog: none of them takes the view's place yet.
}

void Main_Window::setQuality(const QString &name)
{
    for (const QualityRow &row : k_quality) {
        if (name != QLatin1String(row.name))
            continue;
        m_naviBar->setQuality(name);
        m_resolution = row.resolution;
        m_bitrateLevel = row.bitrateLevel;
        if (m_cameraJid.isEmpty())
            return;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, row.resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, row.bitrateLevel);
        return;
    }
}

void Main_Window::switchLight()
{
    const DeviceRecord *record = m_cameraJid.isEmpty() ? nullptr : m_client->bcp()->deviceRecord(m_cameraJid);
    if (!record)
        return;
    const bool on = record->light_state == 0;
    m_naviBar->setLight(on);
    m_client->command(&BCP::sendLightLed, m_cameraJid, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Main_Window::set_view_voice()
{
    m_muted = !m_muted;
    if (m_player)
        m_player->muteAudio(m_muted);
    m_naviBar->setVoice(!m_muted);
}

void Main_Window::start_remote_playback()
{
    notAvailableYet(tr("Remote Playback"));
}

// --- Live view ----------------------------------------------------------

void Main_Window::start_live_view()
{
    if (m_cameraJid.isEmpty() || !m_cameraOnline)
        return;
    cancelViewRetry();
    stop_view_playing();
    m_viewing = true;
    m_phase = PhaseStarting;
    m_startTicks = 0;
    m_showImage->show();
    m_naviBar->show();
    setTitle(QT_TR_NOOP("Live View"));
    // Over the last picture, if any: a restarted view keeps showing it.
    m_showImage->setStatusText(tr("Connecting..."));

    m_player = new OxaPlayer(this);
    m_player->setAudioEnabled(m_audioEnabled);
    m_player->muteAudio(m_muted);
    connect(m_player, &OxaPlayer::update_display, this, &Main_Window::showItem_update);
    connect(m_player, &OxaPlayer::player_error, this, &Main_Window::on_player_error);
    connect(m_player, &OxaPlayer::jv_received, this, &Main_Window::on_jv_received);
    connect(m_player, &OxaPlayer::stop_vara, this, &Main_Window::stop_vara_sream);
    connect(m_player, &OxaPlayer::streamEnded, this, &Main_Window::onStreamEnded);
    startLiveView();
}

void Main_Window::startLiveView()
{
    // Until the stream helpers exist the camera serves the helper ports
    // itself once it has the request; the player connects when the camera
    // confirms (status "live"), or after a short wait in any case.
    m_streamRequested = true;
    m_playerConnected = false;
    m_client->command(&BCP::sendStreamStart, m_cameraJid, k_streamUrl, m_client->jid());
    m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_resolution);
    m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_bitrateLevel);
    m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("10"));
    m_streamWait.start();
}

void Main_Window::stopLiveView()
{
    m_streamWait.stop();
    if (!m_streamRequested)
        return;
    m_streamRequested = false;
    if (!m_cameraJid.isEmpty() && m_client->connectionState() == ConnectionState::Online)
        m_client->command(&BCP::sendStreamStop, m_cameraJid, k_streamUrl);
}

void Main_Window::connectPlayer()
{
    m_streamWait.stop();
    if (!m_player || m_playerConnected)
        return;
    m_playerConnected = true;
    m_player->connectHelper(QStringLiteral("127.0.0.1"), m_helperPort, QStringLiteral("xxx.mkv"));
    m_player->startDecoding();
}

void Main_Window::disposePlayer()
{
    if (!m_player)
        return;
    // Signals it still has queued belong to a view that is over.
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->deleteLater();
    m_player = nullptr;
}

void Main_Window::stop_view_playing()
{
    if (m_recording) {
        if (m_player)
            m_player->stopRecord();
        m_recording = false;
        m_naviBar->setRecording(false);
    }
    disposePlayer();
    stopLiveView();
    m_drag.reset();
    m_ptzTimer.stop();
    m_playerConnected = false;
    m_viewing = false;
    m_phase = PhaseNone;
    m_showImage->setStatusText(QString());
}

void Main_Window::showItem_update(const QImage &image)
{
    if (!m_viewing)
        return;
    if (m_phase == PhaseStarting) {
        m_phase = PhaseFirstPicture;
        setTitle(QT_TR_NOOP("Live View"));
        m_goodSince.start();
    }
    m_stallTicks = 0;
    m_lastImage = image;
    m_showImage->setPicture(image);
    if (!m_showImage->statusText().isEmpty())
        m_showImage->setStatusText(QString());
}

void Main_Window::on_jv_received()
{
    if (!m_viewing)
        return;
    m_phase = PhaseRunning;
    setTitle(QT_TR_NOOP("Live View"));
}

void Main_Window::stop_vara_sream()
{
    // The relay helpers are not in use on the route this window takes.
}

void Main_Window::on_player_error()
{
    scheduleViewRetry(QStringLiteral("player error"));
}

void Main_Window::onStreamEnded(int reason)
{
    if (reason == StreamThread::Stopped)
        return;
    scheduleViewRetry(QStringLiteral("stream ended"));
}

void Main_Window::on_timer_timeout()
{
    if (!m_viewing || m_retryTimer.isActive())
        return;
    if (m_phase == PhaseStarting) {
        if (++m_startTicks >= k_startRetryTicks)
            scheduleViewRetry(QStringLiteral("no picture"));
        return;
    }
    ++m_stallTicks;
    ++m_periodTicks;
    if (m_stallTicks == k_stallTicks) {
        ++m_stallCount;
        m_showImage->setStatusText(tr("Waiting for the picture..."));
        m_goodSince.invalidate();
    }
    if (m_stallTicks >= k_stallRetryTicks) {
        scheduleViewRetry(QStringLiteral("stalled"));
        return;
    }
    if (m_stallCount >= k_stallsToLower) {
        if (m_bitrateLevel > 0) {
            --m_bitrateLevel;
            m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_bitrateLevel);
        }
        m_stallCount = 0;
        m_periodTicks = 0;
    }
    if (m_periodTicks > k_raisePeriodTicks) {
        if (!m_levelRaised && m_bitrateLevel < 2) {
            ++m_bitrateLevel;
            m_levelRaised = true;
            m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_bitrateLevel);
        }
        m_periodTicks = 0;
        m_stallCount = 0;
    }
    // A minute of good picture: the next loss starts the back-off afresh.
    if (m_goodSince.isValid() && m_goodSince.elapsed() >= m_retrySchedule.policy().stableMs)
        m_retrySchedule.reset();
}

// --- A view that recovers by itself --------------------------------------

void Main_Window::scheduleViewRetry(const QString &reason)
{
    if (!m_viewing || m_retryTimer.isActive())
        return;
    qDebug().noquote() << OxaClient::logLine(QStringLiteral("live view"), reason);
    // The last picture stays; the countdown is written over it.
    stop_view_playing();
    m_viewing = true;
    m_goodSince.invalidate();
    m_retrySeconds = qMax(1, (m_retrySchedule.nextDelayMs() + 999) / 1000);
    showRetryText();
    m_retryTimer.start();
}

void Main_Window::cancelViewRetry()
{
    m_retryTimer.stop();
}

void Main_Window::showRetryText()
{
    m_showImage->setStatusText(tr("Reconnecting in %n s...", nullptr, m_retrySeconds));
}

void Main_Window::onRetryTick()
{
    if (--m_retrySeconds > 0) {
        showRetryText();
        return;
    }
    m_retryTimer.stop();
    start_live_view();
}

// --- Snapshots and recordings -------------------------------------------

void Main_Window::start_snapshot()
{
    if (m_lastImage.isNull()) {
        tell(tr("Snap Shot"), tr("Camera is not ready for snapshot"));
        return;
    }
    const QString folder = CaptureFiles::cameraFolder(m_snapshotDir, cameraId());
    const QString path = folder.isEmpty()
        ? QString() : CaptureFiles::uniquePath(folder, CaptureFiles::liveStem(QDateTime::currentDateTime()), QStringLiteral(".jpg"));
    if (path.isEmpty() || !m_lastImage.save(path, "JPEG")) {
        tell(tr("Snapshot Error"), tr("Can not snapshot. Please check if the snapshot path is available."), true);
        return;
    }
    m_lastSnapshot = path;
    tell(tr("Snap Shot"), tr("Image is saved at:\n  %1 ").arg(QDir::toNativeSeparators(path)));
}

void Main_Window::start_record()
{
    if (m_phase == PhaseNone || m_phase == PhaseStarting || !m_player) {
        tell(tr("Record Error"), tr("P2P channel is not ready for recording."), true);
        return;
    }
    if (m_recording) {
        m_player->stopRecord();
        m_recording = false;
        m_naviBar->setRecording(false);
        return;
    }
    const QString folder = CaptureFiles::cameraFolder(m_downloadDir, cameraId());
    const QString path = folder.isEmpty()
        ? QString() : CaptureFiles::uniquePath(folder, CaptureFiles::liveStem(QDateTime::currentDateTime()), QStringLiteral(".mkv"));
    if (path.isEmpty() || m_player->startRecord(path) < 0) {
        tell(tr("Save Media Error"), tr("Can not save media. Please check if the save path is available."), true);
        return;
    }
    m_lastRecording = path;
    m_recording = true;
    m_naviBar->setRecording(true);
}

// --- Pan and tilt ---------------------------------------------------------

void Main_Window::on_mouse_move(int dx, int dy)
{
    if (m_phase < PhaseFirstPicture || m_cameraJid.isEmpty())
        return;
    m_drag.add(m_showImage->width(), dx, dy);
    // The first step goes at once; the rest follow one per interval.
    if (!m_ptzTimer.isActive() && m_drag.hasSteps()) {
        onPtzTick();
        m_ptzTimer.start();
    }
}

void Main_Window::onPtzTick()
{
    const int direction = m_drag.takeStep();
    if (direction == 0) {
        m_ptzTimer.stop();
        return;
    }
    m_client->command(&BCP::sendPtz, m_cameraJid, direction);
}

// --- Log-out and language ------------------------------------------------

void Main_Window::on_logout_slot()
{
    cancelViewRetry();
    stop_view_playing();
    m_loginTimer.stop();
    m_viewTimer.stop();
    showMidStatus(false);
    setStatus(QString());
    m_client->logout();
    m_showImage->clearPicture();
    setTitle(QT_TR_NOOP("Welcome"));
    emit view_logout();
}

void Main_Window::on_language_setting(int index)
{
    const QString baseName = Language::choose(index);
    if (baseName.isEmpty())
        return;
    Language::load(m_translator, baseName);
    // Installing again sends every widget a language-change event.
    qApp->removeTranslator(&m_translator);
    qApp->installTranslator(&m_translator);
}
