#include "Main_Window.h"

#include "AlterDialog.h"
#include "AppPaths.h"
#include "BoundedDownload.h"
#include "CJingleView.h"
#include "CVaraView.h"
#include "CaptureFiles.h"
#include "Language.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "NetworkPicture.h"
#include "OxaClient.h"
#include "OxaPlayer.h"
#include "PictureFile.h"
#include "SensorDialog.h"
#include "ServiceConfig.h"
#include "SINADialog.h"
#include "SettingDialog.h"
#include "StatusOverlay.h"
#include "StreamThread.h"
#include "TitleBar.h"
#include "UpnpControl.h"
#include "Icons.h"
#include "vGraphicsPixmapItem.h"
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSlider>
#include <QXmlStreamReader>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimeZone>
#include <QUrl>

namespace {

// The demo signs in once per process; after a log-out a person types.
bool g_demoUsed = false;

const QString k_useragent = QStringLiteral("useragent");
// The camera's factory password; a camera still using it is asked to change it.
const QString k_factoryPassword = QStringLiteral("583046");
// The helper listens before its first status datagram; without status (the
// port is another viewer's) the player connects after this wait.
constexpr int k_helperSilentMs = 1500;
const QString k_timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
const QString k_noTime = QStringLiteral("YYYY/MM/DD HH:MM:SS");
// A preview picture is small; anything bigger is not one.
constexpr qint64 k_previewMaxBytes = 4 << 20;
// The whole download of one, in milliseconds: one is asked about every second.
constexpr int k_previewDeadlineMs = 5000;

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
    connect(m_client, &OxaClient::OnSessionStatusChanged, this, &Main_Window::onHelperStatus);
    connect(m_client, &OxaClient::OnStreamRefused, this, &Main_Window::onStreamRefused);
    connect(m_client->jingleView(), &CJingleView::s_HelperFailed, this, &Main_Window::onHelperFailed);
    connect(m_client, &OxaClient::OnRecordSearchValidTimeResponse, this,
            &Main_Window::streamRecordSearchValidTimesResponseSlot);
    connect(m_client, &OxaClient::OnZwaveResponse, this, &Main_Window::onHomeResponse);
    connect(m_client, &OxaClient::OnRosterChanged, this, &Main_Window::on_rosterChanged);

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
    // Until someone signs in, and again after a log-out.
    m_welcome = new vGraphicsPixmapItem(QStringLiteral("welcome"));
    m_welcome->setZValue(1);
    m_scene->addItem(m_welcome);
    m_statusItem = m_scene->addSimpleText(QString());
    m_statusItem->setBrush(QColor(255, 255, 255, 190));
    m_statusItem->setZValue(3);
    connect(this, &Main_Window::view_resize, m_showImage, &vShowImage::resizeEvent);
    connect(this, &Main_Window::view_resize, m_titleBar, &TitleBar::resizeEvent);
    connect(this, &Main_Window::view_resize, m_naviBar, &NaviBar::resizeEvent);
    connect(m_naviBar, &NaviBar::item_pressed, this, &Main_Window::on_item_clicked);
    connect(m_titleBar, &TitleBar::item_pressed, this, &Main_Window::on_item_clicked);
    connect(m_showImage, &vShowImage::mouse_move, this, &Main_Window::on_mouse_move);
    connect(m_naviBar->slider(), &QSlider::valueChanged, this, &Main_Window::on_slider_valueChanged);
    connect(m_naviBar->slider(), &QSlider::sliderPressed, this, &Main_Window::on_slider_pressed);
    connect(m_naviBar->slider(), &QSlider::sliderReleased, this, &Main_Window::on_slider_released);

    m_midStatus = new MidStatusDialog(this);
    m_midStatus->hide();
    m_overlay = new StatusOverlay(this);
    m_overlay->hide();

    m_viewTimer.setInterval(k_tickMs);
    connect(&m_viewTimer, &QTimer::timeout, this, &Main_Window::on_timer_timeout);
    m_loginTimer.setInterval(k_tickMs);
    connect(&m_loginTimer, &QTimer::timeout, this, &Main_Window::on_login_timer_timeout);
    // Armed again after each step: a late step never lets the next one
    // follow sooner than the interval.
    m_ptzTimer.setSingleShot(true);
    m_ptzTimer.setTimerType(Qt::PreciseTimer);
    m_ptzTimer.setInterval(k_ptzIntervalMs);
    connect(&m_ptzTimer, &QTimer::timeout, this, &Main_Window::onPtzTick);
    m_retryTimer.setInterval(1000);
    connect(&m_retryTimer, &QTimer::timeout, this, &Main_Window::onRetryTick);
    m_streamWait.setSingleShot(true);
    m_streamWait.setInterval(k_helperSilentMs);
    connect(&m_streamWait, &QTimer::timeout, this, &Main_Window::connectPlayer);
    m_retrySchedule.setPolicy(ReconnectPolicy{1000, 30000, 60000, 0.0});
    m_openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    m_net = new QNetworkAccessManager(this);
    connect(m_net, &QNetworkAccessManager::finished, this, &Main_Window::show_preview);

    // The message panel raises itself above the dialog when it shows.
    m_msgDlg = new MessageDialog(this);
    m_msgDlg->connectCaller(this, &Main_Window::on_cmd_delivery);
    m_loginDialog = new LoginDialog(m_client, m_msgDlg, this);
    connect(m_loginDialog, &QDialog::finished, this, &Main_Window::onLoginFinished);
    connect(m_loginDialog, &LoginDialog::weiboBoundCameraReady, this, &Main_Window::onBoundCameraReady);
    connect(m_client, &OxaClient::OnAddingCameraFinished, this, &Main_Window::on_add_process_finished);
    setupUpgrade();

    setTitle(QT_TR_NOOP("Welcome"));
    retranslate();
    initLan();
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
    emit statusChanged(text);
}

void Main_Window::placeStatus()
{
    m_statusItem->setPos(m_titleBar->titleWidth() + 40, (TitleBar::k_height - m_statusItem->boundingRect().height()) / 2);
}

void Main_Window::tell(const QString &title, const QString &text, bool warning)
{
    m_msgDlg->showMessage(title, text, false, warning);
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

void Main_Window::showOverlay(bool show)
{
    if (show) {
        m_overlay->move((width() - m_overlay->width()) / 2, (height() - m_overlay->height()) / 2);
        m_overlay->show();
        m_overlay->raise();
    } else {
        m_overlay->hide();
    }
}

void Main_Window::placeWelcome()
{
    // Half the area below the title bar, in the drawing's proportions (8:5).
    const QSizeF area(width(), height() - TitleBar::k_height);
    QSizeF size(320, 200);
    size.scale(area * 0.5, Qt::KeepAspectRatio);
    if (size.isEmpty())
        return;
    m_welcome->setPixmap(Icons::pixmap(QStringLiteral(":/image/welcome.png"), size.toSize()));
    m_welcome->setPos((area.width() - size.width()) / 2, TitleBar::k_height + (area.height() - size.height()) / 2);
}

void Main_Window::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    placeStatus();
    placeWelcome();
    if (m_overlay->isVisible())
        showOverlay(true);
    if (m_loginDialog->isVisible())
        m_loginDialog->move((size.width() - m_loginDialog->width()) / 2,
                            (size.height() - m_loginDialog->height()) / 2);
    if (m_midStatus->isVisible())
        m_midStatus->move((size.width() - m_midStatus->width()) / 2, (size.height() - m_midStatus->height()) / 2);
    emit view_resize(size.width(), size.height());
    if (m_player)
        m_player->setDisplaySize(m_showImage->boundingRect().size().toSize());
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
    m_refusalTold = false;
    m_supervisor.signIn();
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
    m_weiboLogin = m_jid.contains(QLatin1String("sina_"));
    if (m_weiboLogin)
        startWeiboLogin();
    m_downloadDir = m_loginDialog->downloadDir();
    m_snapshotDir = m_loginDialog->snapshotDir();
    m_welcome->hide();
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
    if (m_weiboLogin) {
        need_bind_slot_right_now();
        return;
    }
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
    // The camera's presence went with the session: until the camera is
    // heard from again on the new one, it counts as offline, and its return
    // starts the view.
    if (state != ConnectionState::Online && m_connectionState == ConnectionState::Online)
        cameraLost();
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
        if (m_weiboLogin)
            onWeiboCameraOnline(bareJid);
        // A camera login (the session is the camera's own account) asks
        // for the firmware check.
        if (m_jid == m_cameraJid)
            m_client->command(&BCP::sendFwChecking, bareJid);
        return;
    }
    if (!m_cameraOnline)
        return;
    setStatus(tr("Camera %1 is offline").arg(cameraId()));
    cameraLost();
}

void Main_Window::cameraLost()
{
    if (!m_cameraOnline)
        return;
    // The camera went away: its stream with it. The view waits for it over
    // the last picture and starts again when the camera is back.
    m_cameraOnline = false;
    if (m_viewing) {
        cancelViewRetry();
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
    // The other viewer let go of the camera: the full live view is ours now.
    if (m_viewing && m_busy && !record->live && !m_retryTimer.isActive())
        QTimer::singleShot(0, this, &Main_Window::start_live_view);
    if (record->cap_state == QLatin1String("online") && !m_cameraOnline) {
        m_cameraOnline = true;
        setStatus(tr("Camera %1 is online").arg(cameraId()) + QStringLiteral("\n")
                  + tr("Model: %1  Firmware: %2").arg(record->model, record->fw_version));
        QTimer::singleShot(0, this, &Main_Window::slot_presence_online);
    }
    // A camera beside the computer shares its time zone; one elsewhere keeps its own.
    if (m_cameraOnline && !m_timezoneSynced && m_upnp->serials().contains(cameraId()))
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
    // The home view's lists are fetched now, so they are there when it opens.
    ensureSensorDialog()->refresh();
    setTitle(QT_TR_NOOP("Welcome"));
    showMidStatus(false);
    m_welcome->hide();
    // A camera still on its factory password: the account page asks for a
    // new one before anything is viewed. Changing it logs out; leaving the
    // settings without a change starts the view (on_setting_finished).
    if (m_password == k_factoryPassword) {
        openSettings();
        if (m_settingDlg && m_settingDlg->isVisible()) {
            m_viewAfterSettings = true;
            m_settingDlg->on_account_setting_clicked();
            return;
        }
    }
    start_live_view();
}

void Main_Window::slot_presence_offline()
{
    setTitle(QT_TR_NOOP("Setting"));
    setStatus(tr("The camera did not come online."));
    runWizard();
}

// --- Commands of the bars -----------------------------------------------

void Main_Window::on_item_clicked(const QString &text)
{
    const QString name = text.section(QStringLiteral("::"), 0, 0);
    const bool right = text.section(QStringLiteral("::"), 1) == QLatin1String("right");
    if (name == QLatin1String("play")) {
        // Also the way to try again at once while the view waits to reconnect.
        m_retrySchedule.reset();
        m_refusalTold = false;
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
        openHomeAutomation();
    } else if (name == QLatin1String("setting")) {
        openSettings();
    } else if (name == QLatin1String("share")) {
        openShare();
    } else if (name == QLatin1String("alarm")) {
        openAlarmRecords();
    } else if (name == QLatin1String("minimum")) {
        m_titleBar->slot_minimum();
    } else if (name == QLatin1String("close")) {
        // Back from a panel over the view; with none open, the program ends.
        if (!closePanel())
            m_titleBar->slot_close(text);
    }
}

bool Main_Window::closePanel()
{
    if (m_settingDlg && m_settingDlg->isVisible()) {
        m_settingDlg->on_pushButton_ok_clicked();
        return true;
    }
    for (QWidget *panel : {static_cast<QWidget *>(m_shareDlg), static_cast<QWidget *>(m_sensorDlg),
                           static_cast<QWidget *>(m_alarmRecord.data())}) {
        if (panel && panel->isVisible()) {
            panel->close();
            return true;
        }
    }
    return false;
}

void Main_Window::setQuality(const QString &name)
{
    for (const QualityRow &row : k_quality) {
        if (name != QLatin1String(row.name))
            continue;
        m_naviBar->setQuality(name);
        const int previousResolution = m_resolution;
        m_resolution = row.resolution;
        m_supervisor.setLevel(row.bitrateLevel);
        if (m_cameraJid.isEmpty())
            return;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, row.resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, row.bitrateLevel);
        sendLanFrameRate(previousResolution);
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

void Main_Window::coverView()
{
    if (m_player)
        m_player->muteAudio(true);
}

bool Main_Window::viewCovered() const
{
    return (m_settingDlg && m_settingDlg->isVisible()) || (m_shareDlg && m_shareDlg->isVisible());
}

void Main_Window::on_start_audio_play()
{
    // Unless the person muted it, or a panel covers the view again.
    if (m_player && !m_muted && !viewCovered())
        m_player->muteAudio(false);
}

void Main_Window::set_view_voice()
{
    m_muted = !m_muted;
    if (m_player)
        m_player->muteAudio(m_muted);
    m_naviBar->setVoice(!m_muted);
    // The camera stops sending sound no one hears, and starts again.
    if (!m_cameraJid.isEmpty())
        m_client->command(&BCP::sendMuxAudio, m_cameraJid, m_muted ? 0 : 1);
}

// --- Live view ----------------------------------------------------------

void Main_Window::setHelperPort(int port)
{
    m_helperPort = port;
    m_client->setHelperPort(port);
}

void Main_Window::newPlayer()
{
    disposePlayer();
    m_player = new OxaPlayer(this);
    m_player->setDisplaySize(m_showImage->boundingRect().size().toSize());
    m_player->setAudioEnabled(m_audioEnabled);
    // A view that starts again under a panel stays quiet until it closes.
    m_player->muteAudio(m_muted || viewCovered());
    connect(m_player, &OxaPlayer::update_display, this, &Main_Window::showItem_update);
    connect(m_player, &OxaPlayer::player_error, this, &Main_Window::on_player_error);
    connect(m_player, &OxaPlayer::jv_received, this, &Main_Window::on_jv_received);
    connect(m_player, &OxaPlayer::stop_vara, this, &Main_Window::stop_vara_sream);
    connect(m_player, &OxaPlayer::streamEnded, this, &Main_Window::onStreamEnded);
    connect(m_player, &OxaPlayer::helperUnreachable, this, &Main_Window::onHelperUnreachable);
}

void Main_Window::start_live_view()
{
    if (m_cameraJid.isEmpty() || !m_cameraOnline)
        return;
    cancelViewRetry();
    stop_view_playing();
    m_viewing = true;
    m_kind = KindLive;
    m_phase = PhaseStarting;
    m_startTicks = 0;
    m_showImage->show();
    m_naviBar->show();
    m_naviBar->setPlaybackMode(false);
    m_titleBar->setWindowForm(QStringLiteral("maximum"));
    if (startLanView())
        return;

    // The camera streaming to someone else means this view gets its
    // preview pictures only.
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    m_busy = record && record->live;
    if (m_busy) {
        setTitle(QT_TR_NOOP("Live View"), QStringLiteral(".."));
        tell(tr("Live View"),
             tr("Camera is being used by other users, you can only view pictures which are one frame per second."));
        m_client->RequestLiveMsrsRelayStream(m_cameraJid);
        m_previewTicks = 0;
        requestPreview();
        return;
    }
    setTitle(QT_TR_NOOP("Live View"));
    // Over the last picture, if any: a restarted view keeps showing it.
    m_showImage->setStatusText(tr("Connecting..."));
    newPlayer();
    m_supervisor.startView(m_supervisor.level());
    startLiveView();
}

void Main_Window::startLiveView()
{
    // The stream comes through the peer-to-peer helper: the camera is asked
    // for it, the helper starts, and the player connects to the helper's
    // port once the helper reports (it listens from its first word on).
    m_streamRequested = true;
    m_playerConnected = false;
    m_client->RequestLiveViewStream(m_cameraJid, QString(), false);
    m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_resolution);
    m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_supervisor.level());
    m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("10"));
    m_streamWait.start();
}

void Main_Window::stopLiveView()
{
    m_streamWait.stop();
    if (m_previewReply)
        m_previewReply->abort();
    const bool online = !m_cameraJid.isEmpty() && m_client->connectionState() == ConnectionState::Online;
    if (m_busy && online)
        m_client->StopLiveMsrsRelayStream(m_cameraJid);
    m_busy = false;
    if (!m_streamRequested)
        return;
    m_streamRequested = false;
    if (!online) {
        m_client->jingleView()->stop();
        return;
    }
    const bool playback = m_kind == KindPlayback;
    if (playback)
        m_client->StopRemotePlaybackStream(m_cameraJid);
    else
        m_client->StopLiveViewStream(m_cameraJid);
    // The camera's "live" or "playback" was ours; until it reports again it
    // must not read as another viewer's.
    if (DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid))
        (playback ? record->playback : record->live) = false;
}

void Main_Window::onHelperStatus(const QString &jid, JID_SESSION_ST status)
{
    if (!m_streamRequested || jid.compare(m_cameraJid, Qt::CaseInsensitive) != 0)
        return;
    // A closed session shows as the end of the stream; the last word of a
    // helper stopped a moment ago must not end the new view.
    if (status == HelperStatus::Closed)
        return;
    if (status == HelperStatus::Failed) {
        scheduleViewRetry(QStringLiteral("the stream helper failed"));
        return;
    }
    connectPlayer();
}

void Main_Window::onHelperFailed(const QString &program, const QString &reason)
{
    if (m_streamRequested)
        scheduleViewRetry(program + QStringLiteral(": ") + reason);
}

void Main_Window::onHelperUnreachable()
{
    // The player went to the helper's port before the helper listened there
    // (it took longer to start than the silent wait): it goes again at the
    // helper's next report, or after the wait. A helper that never listens
    // ends as a view without a first picture.
    if (!m_streamRequested || !m_playerConnected)
        return;
    m_playerConnected = false;
    m_streamWait.start();
}

void Main_Window::connectPlayer()
{
    m_streamWait.stop();
    if (!m_player || m_playerConnected)
        return;
    m_playerConnected = true;
    // Only the helpers this viewer started, each with its session key.
    QVector<OxaPlayer::HelperEndpoint> helpers{
        {m_client->jingleView()->localPort(), m_client->jingleView()->helper().sessionKey()}};
    CVaraView *vara = m_client->varaView();
    if (vara->receiver().isRunning())
        helpers.append({vara->receiverPort(), vara->receiver().sessionKey()});
    m_player->connectHelpers(QStringLiteral("127.0.0.1"), helpers, QStringLiteral("xxx.mkv"));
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
    showOverlay(false);
}

void Main_Window::showItem_update(const QImage &image)
{
    if (!m_viewing)
        return;
    if (m_phase == PhaseStarting) {
        m_phase = PhaseFirstPicture;
        setTitle(m_kind == KindLive ? QT_TR_NOOP("Live View") : QT_TR_NOOP("Remote Playback"));
        m_goodSince.start();
        m_refusalTold = false;
    }
    m_supervisor.picture();
    m_lastImage = image;
    m_showImage->setPicture(image);
    showOverlay(false);
    if (!m_showImage->statusText().isEmpty())
        m_showImage->setStatusText(QString());
}

void Main_Window::on_jv_received()
{
    if (!m_viewing)
        return;
    m_phase = PhaseRunning;
    setTitle(m_kind == KindLive ? QT_TR_NOOP("Live View") : QT_TR_NOOP("Remote Playback"));
}

void Main_Window::stop_vara_sream()
{
    // The relay helpers are not started: the peer-to-peer helper uses the
    // relay server itself when no direct path exists.
}

void Main_Window::onStreamRefused(const QString &jid)
{
    if (jid.compare(m_cameraJid, Qt::CaseInsensitive) != 0 || !m_viewing || m_retryTimer.isActive())
        return;
    // Said once until a picture comes or the person starts the view again;
    // the retries that follow are counted down on the picture.
    if (!m_refusalTold) {
        m_refusalTold = true;
        tell(m_kind == KindPlayback ? tr("Remote Playback") : tr("Live View"),
             tr("The camera refused to send its stream."), true);
    }
    scheduleViewRetry(QStringLiteral("the camera refused the stream"));
}

void Main_Window::on_player_error()
{
    scheduleViewRetry(QStringLiteral("player error"));
}

void Main_Window::onStreamEnded(int reason)
{
    if (reason == StreamThread::Stopped)
        return;
    if (m_kind == KindPlayback && reason == StreamThread::EndOfStream) {
        // The recording played to its end: the last picture stays.
        m_showImage->setStatusText(tr("End of the recording"));
        return;
    }
    scheduleViewRetry(QStringLiteral("stream ended"));
}

// --- The busy camera's preview pictures ----------------------------------

void Main_Window::requestPreview()
{
    // One request at a time; a slow server skips a beat.
    if (m_previewReply)
        return;
    const QUrl url(QStringLiteral("http://%1/camera_image/%2/show.jpg").arg(ServiceConfig::pictureHost(), cameraId()));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_previewReply = m_net->get(request);
    BoundedDownload::bound(m_previewReply, k_previewMaxBytes, k_previewDeadlineMs);
}

void Main_Window::show_preview(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_previewReply)
        return;
    m_previewReply.clear();
    if (!m_viewing || !m_busy || reply->error() != QNetworkReply::NoError)
        return;
    QString why;
    const QImage image = NetworkPicture::decode(reply->read(k_previewMaxBytes), "JPEG", &why);
    if (image.isNull()) {
        qWarning().noquote() << "preview picture refused:" << why;
        m_showImage->setStatusText(NetworkPicture::unavailableText());
        return;
    }
    // Phase 1 stays: these are pictures, not a stream.
    m_lastImage = image;
    m_showImage->setPicture(image);
    m_showImage->setStatusText(QString());
}

// --- Remote playback -------------------------------------------------------

void Main_Window::start_remote_playback()
{
    const DeviceRecord *record = m_cameraJid.isEmpty() ? nullptr : m_client->bcp()->deviceRecord(m_cameraJid);
    if (!record || record->model.isEmpty()) {
        tell(tr("Remote Playback"), tr("Can't get the configuration information from this camera!"));
        return;
    }
    if (!record->storage) {
        tell(tr("Remote Playback"), tr("This camera don't have a storage device attached!"));
        return;
    }
    const bool ours = m_kind == KindPlayback && m_streamRequested;
    if (record->playback && !ours) {
        tell(tr("Remote Playback"), tr("Remote Playback is being used by other users, please try again later."));
        return;
    }
    cancelViewRetry();
    stop_view_playing();
    m_viewing = true;
    m_kind = KindPlayback;
    m_phase = PhaseStarting;
    m_startTicks = 0;
    m_rangeStart = m_rangeEnd = QDateTime();
    m_playbackSeconds = 0;
    m_naviBar->setPlaybackMode(true);
    m_naviBar->setPlaybackLabels(k_noTime, k_noTime, k_noTime);
    {
        const QSignalBlocker quiet(m_naviBar->slider());
        m_naviBar->slider()->setRange(0, 0);
        m_naviBar->slider()->setValue(0);
    }
    setTitle(QT_TR_NOOP("Remote Playback"));
    m_showImage->setStatusText(tr("Fetching recording timestamp ..."));
    m_client->command(&BCP::sendRecordSearchValidTimes, m_cameraJid);
}

void Main_Window::streamRecordSearchValidTimesResponseSlot(const QString &jid, const QString &document)
{
    if (jid.compare(m_cameraJid, Qt::CaseInsensitive) != 0 || !m_viewing || m_kind != KindPlayback || m_player)
        return;
    QXmlStreamReader xml(document);
    QString start, end;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("start_time"))
            start = xml.attributes().value(QLatin1String("value")).toString();
        else if (xml.name() == QLatin1String("end_time"))
            end = xml.attributes().value(QLatin1String("value")).toString();
    }
    const QDateTime from = QDateTime::fromString(start, k_timeFormat);
    const QDateTime to = QDateTime::fromString(end, k_timeFormat);
    if (!from.isValid() || !to.isValid() || to < from) {
        m_showImage->setStatusText(QString());
        tell(tr("Remote Playback"), tr("There is no recording on the camera's storage device."));
        stop_view_playing();
        return;
    }
    m_rangeStart = from;
    m_rangeEnd = to;
    {
        const QSignalBlocker quiet(m_naviBar->slider());
        m_naviBar->slider()->setRange(0, int(from.secsTo(to)));
        m_naviBar->slider()->setValue(0);
    }
    m_naviBar->setPlaybackLabels(start, end, start);
    startPlaybackStream();
}

void Main_Window::startPlaybackStream()
{
    newPlayer();
    m_player->setMode(QStringLiteral("play_back"));
    connect(m_player, &OxaPlayer::rp_time_break, this, &Main_Window::on_rp_time_break);
    connect(m_player, &OxaPlayer::pictureShown, this, &Main_Window::onPlaybackPicture);
    m_playbackBase.reset();
    m_showImage->setStatusText(tr("Connecting..."));
    if (startLanPlayback())
        return;
    m_streamRequested = true;
    m_playerConnected = false;
    m_client->RequestRemotePlaybackStream(m_cameraJid, m_rangeStart.toString(k_timeFormat),
                                          m_rangeEnd.toString(k_timeFormat));
    m_streamWait.start();
}

void Main_Window::placeSlider(int seconds)
{
    // Moved by the pictures, not by the person: no seek follows.
    const QSignalBlocker quiet(m_naviBar->slider());
    m_naviBar->slider()->setValue(seconds);
    showPlaybackPosition(seconds);
}

void Main_Window::showPlaybackPosition(int seconds)
{
    m_playbackSeconds = seconds;
    m_naviBar->setPlaybackLabels(m_rangeStart.toString(k_timeFormat), m_rangeEnd.toString(k_timeFormat),
                                 m_rangeStart.addSecs(seconds).toString(k_timeFormat));
}

void Main_Window::on_slider_valueChanged(int value)
{
    if (m_kind == KindPlayback && m_rangeStart.isValid())
        showPlaybackPosition(value);
}

void Main_Window::on_slider_pressed()
{
    m_sliderHeld = true;
}

void Main_Window::on_slider_released()
{
    m_sliderHeld = false;
    if (seekOnLan())
        return;
    if (m_kind != KindPlayback || !m_streamRequested || !m_rangeStart.isValid())
        return;
    const int seconds = m_naviBar->slider()->value();
    showPlaybackPosition(seconds);
    m_client->command(&BCP::sendStreamSeek, m_cameraJid, m_rangeStart.addSecs(seconds).toString(k_timeFormat));
    if (m_player)
        m_player->resync();
}

void Main_Window::on_rp_time_break(int seconds)
{
    // The pictures jumped (a seek took effect): the slider follows them.
    if (m_kind != KindPlayback || m_sliderHeld || !m_rangeStart.isValid())
        return;
    placeSlider(seconds);
}

void Main_Window::onPlaybackPicture(qint64 timestampMs)
{
    // The slider follows the pictures' own clock (the camera sends well
    // ahead of what is shown), on the same basis as the time breaks.
    if (m_kind != KindPlayback || !m_rangeStart.isValid())
        return;
    if (!m_playbackBase) {
        m_playbackBase = timestampMs;
        return;
    }
    const int seconds = int(qint32(timestampMs - *m_playbackBase) / 1000);
    if (m_sliderHeld || seconds == m_playbackSeconds || seconds < 0 || seconds > m_naviBar->slider()->maximum())
        return;
    placeSlider(seconds);
}

// --- Stream supervision ----------------------------------------------------

void Main_Window::on_timer_timeout()
{
    // A camera that went away is waited for, not retried: its return starts the view.
    if (!m_viewing || m_retryTimer.isActive() || !m_cameraOnline)
        return;
    if (m_busy) {
        if (++m_previewTicks > k_previewTicks) {
            m_previewTicks = 0;
            requestPreview();
        }
        return;
    }
    if (m_phase == PhaseStarting) {
        if (!m_rangeStart.isValid() && m_kind == KindPlayback)
            return;   // still asking for the recorded range
        if (++m_startTicks >= k_startRetryTicks)
            scheduleViewRetry(QStringLiteral("no picture"));
        return;
    }
    if (m_kind != KindLive)
        return;
    const StallSupervisor::Tick tick = m_supervisor.tick();
    if (tick.stallStarted) {
        showOverlay(true);
        m_goodSince.invalidate();
    }
    if (tick.giveUp) {
        scheduleViewRetry(QStringLiteral("stalled"));
        return;
    }
    if (tick.levelChanged)
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_supervisor.level());
    // A minute of good picture: the next loss starts the back-off afresh.
    if (m_goodSince.isValid() && m_goodSince.elapsed() >= m_retrySchedule.policy().stableMs)
        m_retrySchedule.reset();
}

// --- A view that recovers by itself --------------------------------------

void Main_Window::scheduleViewRetry(const QString &reason)
{
    // A camera that went away is waited for, not retried.
    if (!m_viewing || m_retryTimer.isActive() || !m_cameraOnline)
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
    if (m_kind == KindPlayback)
        start_remote_playback();
    else
        start_live_view();
}

// --- Snapshots and recordings -------------------------------------------

QString Main_Window::captureStem() const
{
    if (m_kind == KindPlayback && m_rangeStart.isValid())
        return CaptureFiles::playbackStem(m_rangeStart.addSecs(m_playbackSeconds).toString(k_timeFormat));
    return CaptureFiles::liveStem(QDateTime::currentDateTime());
}

void Main_Window::start_snapshot()
{
    // The stream's picture at its own size; the shown one may be smaller.
    QImage picture = m_player ? m_player->fullPicture() : QImage();
    if (picture.isNull())
        picture = m_lastImage;
    if (picture.isNull()) {
        tell(tr("Snap Shot"), tr("Camera is not ready for snapshot"));
        return;
    }
    const QString folder = CaptureFiles::cameraFolder(m_snapshotDir, cameraId());
    const QString path = folder.isEmpty()
        ? QString() : CaptureFiles::uniquePath(folder, captureStem(), QStringLiteral(".jpg"));
    if (path.isEmpty() || !PictureFile::saveJpeg(picture, path).isEmpty()) {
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
        ? QString() : CaptureFiles::uniquePath(folder, captureStem(), QStringLiteral(".mkv"));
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
    if (!m_ptzTimer.isActive() && m_drag.hasSteps())
        onPtzTick();
}

void Main_Window::onPtzTick()
{
    const int direction = m_drag.takeStep();
    if (direction == 0)
        return;
    m_client->command(&BCP::sendPtz, m_cameraJid, direction);
    m_ptzTimer.start();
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
    m_welcome->show();
    // The login comes back in the window's size from before the view.
    m_titleBar->setWindowForm(QStringLiteral("normal"));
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
