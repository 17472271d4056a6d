#include "Main_Window.h"

#include "AlarmNotifier.h"
#include "AlterDialog.h"
#include "BCP.h"
#include "CameraView.h"
#include "CameraWall.h"
#include "CaptureFiles.h"
#include "Icons.h"
#include "Language.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "PresenceLog.h"
#include "SINADialog.h"
#include "SensorDialog.h"
#include "ServiceConfig.h"
#include "SettingDialog.h"
#include "StatusOverlay.h"
#include "TitleBar.h"
#include "TolvexDownloadDialog.h"
#include "WallCamerasDialog.h"
#include "UpnpControl.h"
#include "WizardDialog.h"
#include "accountsCache.h"
#include "vGraphicsPixmapItem.h"
#include "vShowImage.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSlider>
#include <QUrl>

namespace {

// The demo signs in once per process; after a log-out a person types.
bool g_demoUsed = false;

const QString k_useragent = QStringLiteral("useragent");
// The camera's factory password; a camera still using it is asked to change it.
const QString k_factoryPassword = QStringLiteral("583046");
const QString k_timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
const QString k_noTime = QStringLiteral("YYYY/MM/DD HH:MM:SS");

} // namespace

Main_Window::Main_Window(QWidget *parent) : QGraphicsView(parent)
{
    Language::load(m_translator, Language::currentBaseName());
    qApp->installTranslator(&m_translator);

    // The window hears the session before the camera view does: it picks
    // the camera a presence names before the view looks at it.
    m_client = new OxaClient(this);
    connect(m_client, &OxaClient::OnConnectionStateChanged, this, &Main_Window::onConnectionStateChanged);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::onPresenceChanged);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, &Main_Window::onDeviceStatus);
    connect(m_client, &OxaClient::OnZwaveResponse, this, &Main_Window::onHomeResponse);
    connect(m_client, &OxaClient::OnRosterChanged, this, &Main_Window::onRosterChanged);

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

    m_midStatus = new MidStatusDialog(this);
    m_midStatus->hide();
    m_overlay = new StatusOverlay(this);
    m_overlay->hide();

    m_loginTimer.setInterval(k_tickMs);
    connect(&m_loginTimer, &QTimer::timeout, this, &Main_Window::onLoginTick);
    m_openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    // The message panel raises itself above the dialog when it shows.
    m_msgDlg = new MessageDialog(this);
    m_msgDlg->connectCaller(this, &Main_Window::onCommand);
    m_loginDialog = new LoginDialog(m_client, m_msgDlg, this);
    connect(m_loginDialog, &QDialog::finished, this, &Main_Window::onLoginFinished);
    connect(m_loginDialog, &LoginDialog::weiboBoundCameraReady, this, &Main_Window::onBoundCameraReady);
    connect(m_client, &OxaClient::OnAddingCameraFinished, this, &Main_Window::onAddFinished);
    m_downloadDlg = new TolvexDownloadDialog(this);
    m_downloadDlg->setMessageDialog(m_msgDlg);
    connect(m_downloadDlg, &TolvexDownloadDialog::upgrade_signal, this, &Main_Window::onUpgradeSignal);
    m_upnp = new UpnpControl(QHostAddress(ServiceConfig::lanAddress()), this);
    m_loginDialog->setUpnp(m_upnp);

    m_ownCamera = new CameraView(m_client, m_client->primaryChannel(), m_upnp, m_showImage, this);
    attach(m_ownCamera);
    connect(m_showImage, &vShowImage::mouse_move, this, [this](int dx, int dy) { m_camera->drag(dx, dy); });
    QSlider *slider = m_naviBar->slider();
    connect(slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_camera->viewKind() == CameraView::KindPlayback && m_camera->playbackStart().isValid())
            showPlaybackLabels(value);
    });
    connect(slider, &QSlider::sliderPressed, this, [this] { m_camera->setSliderHeld(true); });
    connect(slider, &QSlider::sliderReleased, this, &Main_Window::on_slider_released);

    setTitle(QT_TR_NOOP("Welcome"));
    retranslate();
    QTimer::singleShot(0, this, &Main_Window::doLogin);
}

Main_Window::~Main_Window()
{
    // The cameras' players and their threads end before the window's
    // members go; the wall's tiles before the scene that shows them,
    // without a word to anyone: the window goes too.
    if (m_wall)
        m_wall->blockSignals(true);
    shutWall();
    delete m_wall;
    delete m_ownCamera;
    qApp->removeTranslator(&m_translator);
}

// --- The chrome -------------------------------------------------------------

void Main_Window::attach(CameraView *camera)
{
    for (const QMetaObject::Connection &link : qAsConst(m_cameraLinks))
        disconnect(link);
    m_cameraLinks = {
        connect(camera, &CameraView::arrived, this, &Main_Window::onCameraArrived),
        connect(camera, &CameraView::titleChanged, this, &Main_Window::onCameraTitle),
        connect(camera, &CameraView::message, this, &Main_Window::tell),
        connect(camera, &CameraView::stalled, this, &Main_Window::showOverlay),
        connect(camera, &CameraView::recordingChanged, m_naviBar, &NaviBar::setRecording),
        connect(camera, &CameraView::playbackRange, this, &Main_Window::onPlaybackRange),
        connect(camera, &CameraView::playbackPosition, this, &Main_Window::onPlaybackPosition),
        connect(camera, &CameraView::viewStarted, this,
                [this](bool playback) {
                    m_naviBar->show();
                    m_naviBar->setPlaybackMode(playback);
                    if (!playback) {
                        m_titleBar->setWindowForm(QStringLiteral("maximum"));
                        return;
                    }
                    m_naviBar->setPlaybackLabels(k_noTime, k_noTime, k_noTime);
                    const QSignalBlocker quiet(m_naviBar->slider());
                    m_naviBar->slider()->setRange(0, 0);
                    m_naviBar->slider()->setValue(0);
                }),
    };
    m_camera = camera;
}

void Main_Window::retranslate()
{
    if (m_titleText)
        m_titleBar->setTitle(tr(m_titleText) + m_titleSuffix);
    placeStatus();
    if (m_camera)
        m_camera->retranslate();
}

void Main_Window::setTitle(const char *text, const QString &suffix)
{
    m_titleText = text;
    m_titleSuffix = suffix;
    m_titleBar->setTitle(text ? tr(text) + suffix : QString());
    placeStatus();
}

void Main_Window::onCameraTitle()
{
    // The camera's view, or the welcome while nothing is viewed.
    const CameraView::Title title = m_camera->title();
    if (title.text)
        setTitle(title.text, title.suffix);
    else
        setTitle(QT_TR_NOOP("Welcome"));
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
    } else if (m_overlay->isVisible()) {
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

void Main_Window::placePanel(QWidget *panel)
{
    panel->setGeometry(0, TitleBar::k_height, width(), height() - TitleBar::k_height);
    panel->show();
    panel->raise();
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
    m_camera->surfaceResized();
    placeWall();
    QGraphicsView::resizeEvent(event);
}

// --- Sign-in and the camera's arrival ----------------------------------------

void Main_Window::doLogin()
{
    m_presenceSeen = false;
    m_loginTicks = 0;
    m_sdAsked = false;
    m_sdFormatSent = false;
    m_camera->signIn();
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
        m_camera->setCameraJid(m_jid);
    m_weiboLogin = m_jid.contains(QLatin1String("sina_"));
    if (m_weiboLogin) {
        m_weiboName = m_loginDialog->weiboName();
        m_rosterCamera.clear();
    }
    m_downloadDir = m_loginDialog->downloadDir();
    m_snapshotDir = m_loginDialog->snapshotDir();
    m_camera->setCaptureDirs(m_downloadDir, m_snapshotDir);
    m_welcome->hide();
    setStatus(tr("Signed in as %1").arg(m_jid));
    m_naviBar->show();
    m_loginTicks = 0;
    m_camera->startSupervision();
    // A presence that came with the roster already counts.
    if (!m_presenceSeen)
        m_loginTimer.start();
    showMidStatus(!m_presenceSeen);
    if (ServiceConfig::demoWall())
        QTimer::singleShot(0, this, [this] {
            showMidStatus(false);
            openWall();
        });
}

void Main_Window::onLoginTick()
{
    // The wall tells of each camera on its tile: nothing to wait for.
    if (m_wall && m_wall->isOpen()) {
        m_loginTimer.stop();
        showMidStatus(false);
        return;
    }
    ++m_loginTicks;
    if (m_loginTicks == 1)
        showMidStatus(true);
    if (m_loginTicks != k_presenceTicks)
        return;
    m_loginTimer.stop();
    if (m_weiboLogin) {
        bindOrWait();
        return;
    }
    setTitle(nullptr);
    showMidStatus(false);
    cameraNotOnline();
}

void Main_Window::onConnectionStateChanged(ConnectionState state, int secondsUntilRetry)
{
    // Only a lost session's way back is told here; a first sign-in speaks
    // through the login dialog. The camera view hears the same change.
    if (state == ConnectionState::Reconnecting)
        setStatus(tr("Connection lost; reconnecting in %n s", nullptr, secondsUntilRetry));
    else if (state == ConnectionState::Connecting && m_connectionState == ConnectionState::Reconnecting)
        setStatus(tr("Reconnecting..."));
    else if (state == ConnectionState::Online && m_connectionState != ConnectionState::Online && !m_jid.isEmpty())
        setStatus(tr("Signed in as %1").arg(m_jid));
    m_connectionState = state;
}

void Main_Window::onPresenceChanged(const QString &bareJid, const QString &resource)
{
    // Only the camera's own resource counts; another viewer of the account
    // changes nothing.
    // A wall camera in the single view hears its presence through the wall.
    if (resource != k_useragent || m_camera != m_ownCamera)
        return;
    const PresenceMap map = m_client->presences(bareJid);
    const bool online = map.value(resource).statusType == 1;
    if (online && m_camera->cameraJid().isEmpty())
        m_camera->setCameraJid(bareJid);
    if (bareJid != m_camera->cameraJid())
        return;
    if (online) {
        m_presenceSeen = true;
        m_loginTimer.stop();
        showMidStatus(false);
        setStatus(tr("Camera %1 is online").arg(m_camera->cameraId()));
        m_camera->presenceChanged(true);
        if (m_weiboLogin)
            onWeiboCameraOnline(bareJid);
        // A camera login (the session is the camera's own account) asks
        // for the firmware check.
        if (m_jid == bareJid)
            m_client->command(&BCP::sendFwChecking, bareJid);
        return;
    }
    if (!m_camera->cameraOnline())
        return;
    setStatus(tr("Camera %1 is offline").arg(m_camera->cameraId()));
    m_camera->presenceChanged(false);
}

void Main_Window::onDeviceStatus(const QString &jid)
{
    if (jid != m_camera->cameraJid() || m_camera->client() != m_client)
        return;
    const DeviceRecord *record = m_client->bcp()->deviceRecord(jid);
    if (!record)
        return;
    m_naviBar->setLight(record->light_state != 0);
    if (!record->signal.isEmpty())
        m_naviBar->setSignalLevel((record->signal.toInt() + 19) / 20);
    if (record->sd_state != 0)
        askSdFormat();
}

void Main_Window::onCameraArrived()
{
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_camera->cameraJid());
    setStatus(tr("Camera %1 is online").arg(m_camera->cameraId()) + QStringLiteral("\n")
              + tr("Model: %1  Firmware: %2").arg(record ? record->model : QString(), record ? record->fw_version : QString()));
    QTimer::singleShot(0, this, &Main_Window::cameraReady);
}

void Main_Window::cameraReady()
{
    // The home view's lists are fetched now, so they are there when it opens.
    ensureSensorDialog()->refresh();
    setTitle(QT_TR_NOOP("Welcome"));
    showMidStatus(false);
    m_welcome->hide();
    // A camera still on its factory password: the account page asks for a
    // new one before anything is viewed. Changing it logs out; leaving the
    // settings without a change starts the view (onPanelClosed).
    if (m_password == k_factoryPassword && m_camera == m_ownCamera) {
        openSettings();
        if (m_settingDlg && m_settingDlg->isVisible()) {
            m_viewAfterSettings = true;
            m_settingDlg->on_account_setting_clicked();
            return;
        }
    }
    // Under the wall the single view waits: the wall shows this camera too.
    if (!wallShown())
        m_camera->startLive();
}

void Main_Window::cameraNotOnline()
{
    setTitle(QT_TR_NOOP("Setting"));
    setStatus(tr("The camera did not come online."));
    runWizard();
}

void Main_Window::askSdFormat()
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

void Main_Window::onCommand(const QString &word)
{
    if (word == QLatin1String("Network TimeOut")) {
        on_logout_slot();
    } else if (word == QLatin1String("SD_Format")) {
        if (m_sdFormatSent || m_camera->cameraJid().isEmpty())
            return;
        m_sdFormatSent = true;
        m_client->command(&BCP::sendSdFormat, m_camera->cameraJid());
        tellRebooting();
    }
}

void Main_Window::tellRebooting()
{
    tell(tr("Rebooting"), tr("The camera is restarting. The view comes back when it is online again."));
}

// --- Commands of the bars ------------------------------------------------------

void Main_Window::on_item_clicked(const QString &text)
{
    const QString name = text.section(QStringLiteral("::"), 0, 0);
    const bool right = text.section(QStringLiteral("::"), 1) == QLatin1String("right");
    // Over the wall only the window's own items act: the view's are for
    // one camera.
    static const QStringList k_windowItems{QStringLiteral("user"), QStringLiteral("minimum"), QStringLiteral("close")};
    if (wallShown() && !k_windowItems.contains(name))
        return;
    if (name == QLatin1String("play")) {
        m_camera->restart();
    } else if (name == QLatin1String("playback")) {
        m_camera->startPlayback();
    } else if (name == QLatin1String("snapshot") || name == QLatin1String("save")) {
        const bool snapshot = name == QLatin1String("snapshot");
        if (!right) {
            snapshot ? m_camera->snapshot() : m_camera->toggleRecording();
            return;
        }
        const QString folder =
            CaptureFiles::cameraFolder(snapshot ? m_snapshotDir : m_downloadDir, m_camera->cameraId());
        if (!folder.isEmpty())
            m_openFolder(folder);
    } else if (name == QLatin1String("voice")) {
        toggleVoice();
    } else if (name == QLatin1String("light")) {
        switchLight();
    } else if (name == QLatin1String("user")) {
        on_logout_slot();
    } else if (name.startsWith(QLatin1String("Qos_"))) {
        if (m_camera->setQuality(name))
            m_naviBar->setQuality(name);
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
        // Back from a panel over the view, from a wall camera to the wall,
        // from the wall to the single view; with none of them, the program ends.
        if (closePanel())
            return;
        if (m_camera != m_ownCamera)
            backToWall();
        else if (wallShown())
            closeWall();
        else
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

bool Main_Window::viewCovered() const
{
    return (m_settingDlg && m_settingDlg->isVisible()) || (m_shareDlg && m_shareDlg->isVisible());
}

void Main_Window::toggleVoice()
{
    m_muted = !m_muted;
    m_camera->setMuted(m_muted);
    m_naviBar->setVoice(!m_muted);
}

void Main_Window::switchLight()
{
    const QString jid = m_camera->cameraJid();
    const DeviceRecord *record = jid.isEmpty() ? nullptr : m_client->bcp()->deviceRecord(jid);
    if (!record)
        return;
    const bool on = record->light_state == 0;
    m_naviBar->setLight(on);
    m_client->command(&BCP::sendLightLed, jid, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Main_Window::setHelperPort(int port)
{
    m_client->setHelperPort(port);
}

// --- The playback slider ---------------------------------------------------------

void Main_Window::showPlaybackLabels(int seconds)
{
    const QDateTime start = m_camera->playbackStart();
    m_naviBar->setPlaybackLabels(start.toString(k_timeFormat), m_camera->playbackEnd().toString(k_timeFormat),
                                 start.addSecs(seconds).toString(k_timeFormat));
}

void Main_Window::onPlaybackRange(const QDateTime &start, const QDateTime &end)
{
    {
        const QSignalBlocker quiet(m_naviBar->slider());
        m_naviBar->slider()->setRange(0, int(start.secsTo(end)));
        m_naviBar->slider()->setValue(0);
    }
    showPlaybackLabels(0);
}

void Main_Window::onPlaybackPosition(int seconds)
{
    // Moved by the pictures, not by the person: no seek follows.
    const QSignalBlocker quiet(m_naviBar->slider());
    m_naviBar->slider()->setValue(seconds);
    showPlaybackLabels(seconds);
}

void Main_Window::on_slider_released()
{
    m_camera->seek(m_naviBar->slider()->value());
}

// --- Panels over the view ---------------------------------------------------------

void Main_Window::openSettings()
{
    if (m_camera->cameraJid().isEmpty()) {
        tell(tr("Setting"), tr("Camera is not ready for setting."));
        return;
    }
    if (!m_settingDlg) {
        m_settingDlg = new SettingDialog(m_client, m_msgDlg, m_loginDialog->store(), this);
        connect(m_settingDlg, &SettingDialog::setting_finished, this, &Main_Window::onPanelClosed);
        connect(m_settingDlg, &SettingDialog::dl_flag_path_changed, this, &Main_Window::on_dl_flag_path_changed);
        connect(m_settingDlg, &SettingDialog::flipmirror_set, this, [this](const QString &mirrorFlip) {
            m_client->command(&BCP::sendMirrorFlip, m_camera->cameraJid(), mirrorFlip.toInt());
        });
        connect(m_settingDlg, &SettingDialog::passwd_changed, this, &Main_Window::on_logout_slot);
        connect(m_settingDlg, &SettingDialog::language_setting, this, &Main_Window::on_language_setting);
        connect(m_settingDlg, &SettingDialog::need_reconnect, this, &Main_Window::tellRebooting);
        connect(m_settingDlg, &SettingDialog::deletecamera, this, [this] {
            // Unbound by the user: never bound again by itself at the next sign-in.
            if (m_weiboLogin)
                m_loginDialog->setWeiboBoundCamera(QString(), QString());
            m_camera->stop();
            QTimer::singleShot(100, this, &Main_Window::on_logout_slot);
        });
        connect(m_settingDlg, &SettingDialog::setting_updateViewer, this, &Main_Window::slot_check_update);
    }
    setTitle(QT_TR_NOOP("Setting"));
    m_settingDlg->setup(m_camera->cameraJid(), m_camera->cameraId(), m_downloadDir, m_snapshotDir,
                        Language::currentBaseName());
    placePanel(m_settingDlg);
    // Questions of the pages show above the window.
    m_msgDlg->raise();
    m_camera->setCovered(true);
}

void Main_Window::openShare()
{
    if (m_camera->cameraJid().isEmpty()) {
        tell(tr("Microblog Share Setting"), tr("Camera is not ready for setting."));
        return;
    }
    if (!m_shareDlg) {
        m_shareDlg = new SINADialog(m_client, m_msgDlg, this);
        connect(m_shareDlg, &QDialog::finished, this, &Main_Window::onPanelClosed);
    }
    setTitle(QT_TR_NOOP("Microblog Share Setting"));
    m_shareDlg->setup(m_camera->cameraJid(), QString(), QString(), 1);
    placePanel(m_shareDlg);
    m_camera->setCovered(true);
    // The camera's answer fills the page (OxaClient::OnWeiboReceived).
    m_client->command(&BCP::sendStatusWeibo, m_camera->cameraJid());
}

void Main_Window::onPanelClosed()
{
    // The sound comes back a moment after the panel has gone, unless
    // another one covers the view by then.
    QTimer::singleShot(300, m_camera, [this] { m_camera->setCovered(viewCovered()); });
    if (m_viewAfterSettings) {
        m_viewAfterSettings = false;
        m_camera->startLive();
        return;
    }
    // Back to what runs underneath: the view goes on while panels show.
    onCameraTitle();
}

void Main_Window::on_dl_flag_path_changed(const QString &path, const QString &snap)
{
    m_downloadDir = path;
    m_snapshotDir = snap;
    m_camera->setCaptureDirs(path, snap);
    // With the record of the account that signed in: a Weibo account's
    // ("sina_<uid>"), never the bound camera's, which this user did not
    // sign in as.
    m_loginDialog->store()->setCaptureDirs(m_jid.section(QLatin1Char('@'), 0, 0), path, snap);
}

// --- Home automation and alarms -----------------------------------------------------

SensorDialog *Main_Window::ensureSensorDialog()
{
    if (!m_sensorDlg) {
        m_sensorDlg = new SensorDialog(m_client, m_msgDlg, m_camera->cameraJid(), this);
        m_sensorDlg->hide();
        connect(m_sensorDlg, &SensorDialog::alarm_happend, this, &Main_Window::onAlarm);
        connect(m_sensorDlg, &SensorDialog::show_alarm_dialog, this, &Main_Window::on_item_clicked);
        connect(this, &Main_Window::view_resize, m_sensorDlg,
                [this](int width, int height) { m_sensorDlg->resize(width - 1, height - 36); });
    }
    return m_sensorDlg;
}

void Main_Window::openHomeAutomation()
{
    if (m_camera->cameraJid().isEmpty())
        return;
    m_naviBar->setAlarmPending(false);
    SensorDialog *dialog = ensureSensorDialog();
    dialog->show();
    dialog->raise();
    dialog->refresh();
}

AlterDialog *Main_Window::alarmRecord() const
{
    return m_alarmRecord;
}

void Main_Window::openAlarmRecords()
{
    openAlarmRecordOf(m_camera->cameraJid());
}

void Main_Window::openAlarmRecordOf(const QString &cameraJid)
{
    // A wall camera's opens that camera first; a notification of a camera
    // this window no longer shows opens nothing.
    if (!cameraJid.isEmpty() && cameraJid != m_camera->cameraJid() && m_wall && m_wall->isOpen()) {
        if (m_camera != m_ownCamera)
            backToWall();
        m_wall->openCamera(cameraJid.section(QLatin1Char('@'), 0, 0));
    }
    if (cameraJid.isEmpty() || cameraJid != m_camera->cameraJid())
        return;
    m_naviBar->setAlarmPending(false);
    if (m_alarmRecord) {
        m_alarmRecord->raise();
        return;
    }
    m_alarmRecord = new AlterDialog(this, cameraJid, QString(), m_msgDlg);
    m_alarmRecord->setAttribute(Qt::WA_DeleteOnClose);
    m_alarmRecord->show();
    m_alarmRecord->raise();
}

void Main_Window::onAlarm()
{
    m_naviBar->setAlarmPending(true);
    notifier()->notify(m_camera->cameraJid());
}

void Main_Window::onHomeResponse(const QString &jid, const QString &type, const QString &parameter)
{
    // The sensor view keeps the camera's devices even while hidden, and
    // relays its alarms.
    if (jid == m_camera->cameraJid() && !jid.isEmpty())
        ensureSensorDialog()->on_zwave_response(jid, type, parameter);
}

// --- The application upgrade --------------------------------------------------------

void Main_Window::slot_check_update()
{
    // The dialog shows itself once the service's descriptor offers a newer
    // release, or tells why it could not check.
    m_downloadDlg->checkForUpdate();
}

void Main_Window::onUpgradeSignal(const QString &what)
{
    // The viewing stops while an installer downloads.
    if (what == QLatin1String("start upgrade")) {
        m_downloadDlg->show();
        m_downloadDlg->raise();
        m_camera->stop();
    } else if (what == QLatin1String("cancel upgrade")) {
        m_camera->startLive();
    }
}

// --- The wireless set-up of a camera that did not come online ------------------------

void Main_Window::runWizard()
{
    if (m_wizard)
        return;
    const QString camera = m_camera->cameraJid().isEmpty() ? m_jid : m_camera->cameraJid();
    m_wizard = new WizardDialog(m_upnp, camera, this);
    connect(m_wizard, &QDialog::finished, this, &Main_Window::onWizardFinished);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::onWizardPresence, Qt::UniqueConnection);
    // Not exec(): the session must keep running to see the camera arrive.
    m_wizard->open();
}

void Main_Window::onWizardPresence(const QString &bareJid, const QString &resource)
{
    if (!m_wizard || resource != k_useragent)
        return;
    const QString camera = m_camera->cameraJid().isEmpty() ? m_jid : m_camera->cameraJid();
    if (bareJid.compare(camera, Qt::CaseInsensitive) != 0)
        return;
    if (m_client->presences(bareJid).value(resource).statusType == 1)
        m_wizard->cameraOnline();
}

void Main_Window::onWizardFinished(int result)
{
    disconnect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::onWizardPresence);
    m_wizard->deleteLater();
    m_wizard = nullptr;
    // Only a camera login signs in again: the session is the camera's own account.
    if (result != QDialog::Accepted || m_jid.isEmpty() || m_jid != m_camera->cameraJid())
        return;
    // The camera is on its network now: sign in afresh, as after a log-out.
    setTitle(QT_TR_NOOP("Welcome"));
    m_camera->signOut();
    m_loginTimer.stop();
    m_client->logout();
    doLogin();
}

// --- Weibo sign-in and binding ------------------------------------------------------
// The service account "sina_<uid>" has the camera bound to it as a roster
// contact. When no camera shows within the presence wait, the camera bound
// before is bound again with the identifier and password its binding used,
// or, when none is remembered or that fails, the user binds one; the
// camera's presence then starts the live view as for a camera login.

void Main_Window::onRosterChanged(const QString &jid)
{
    // Whether the roster's camera is online is decided at the end of the
    // presence wait: the roster comes before the presences, and judging it
    // here would call an online camera offline.
    if (m_weiboLogin && !jid.isEmpty() && jid != m_jid)
        m_rosterCamera = jid;
}

void Main_Window::bindOrWait()
{
    showMidStatus(false);
    if (!m_rosterCamera.isEmpty()) {
        // Bound, and not online: the offline camera's way.
        m_camera->setCameraJid(m_rosterCamera);
        setTitle(nullptr);
        cameraNotOnline();
        return;
    }
    setTitle(QT_TR_NOOP("Bind Camera"));
    if (!m_loginDialog->weiboBoundJid().isEmpty()) {
        // The contact list has lost the camera this account was bound to.
        m_awaitingBoundCamera = true;
        m_loginDialog->requestWeiboBoundCamera();
        return;
    }
    openBindDialog();
}

void Main_Window::onBoundCameraReady(const QString &jid, const QString &password)
{
    if (!m_awaitingBoundCamera)
        return;
    m_awaitingBoundCamera = false;
    if (m_presenceSeen)
        return;
    if (jid.isEmpty() || password.isEmpty()) {
        openBindDialog();
        return;
    }
    m_rebinding = true;
    // The same check as the binding dialog's: the account tool signs in as
    // the camera with that password before the contact is added.
    m_client->addCamera(m_server, jid, password, QStringLiteral("Home"), jid.section(QLatin1Char('@'), 0, 0));
}

void Main_Window::onAddFinished(bool ok)
{
    // The binding dialog's own adds are its business.
    if (!m_rebinding)
        return;
    m_rebinding = false;
    // Bound again: the camera's presence follows and starts the view.
    if (ok)
        return;
    openBindDialog();
    tell(tr("Bind Camera"), tr("The Camera you want to bind has been bound to this account or make sure the "
                               "informatin you input is correct!"));
}

SINADialog *Main_Window::bindDialog() const
{
    return m_bindDlg;
}

void Main_Window::openBindDialog()
{
    if (!m_bindDlg) {
        m_bindDlg = new SINADialog(m_client, m_msgDlg, this);
        m_bindDlg->setAttribute(Qt::WA_DeleteOnClose);
        // Back to the login dialog, through the same log-out as the user item.
        connect(m_bindDlg, &SINADialog::need_redo, this, &Main_Window::on_logout_slot, Qt::QueuedConnection);
        connect(m_bindDlg, &SINADialog::cameraBound, m_loginDialog, &LoginDialog::setWeiboBoundCamera);
    }
    m_bindDlg->setup(QString(), m_loginDialog->weiboUid(), m_weiboName, 0);
    placePanel(m_bindDlg);
}

void Main_Window::onWeiboCameraOnline(const QString &jid)
{
    if (m_bindDlg)
        m_bindDlg->close();
    // The record keeps the camera bound first.
    const QString bound = m_loginDialog->weiboBoundJid();
    if (bound.isEmpty())
        m_loginDialog->setWeiboBoundJid(jid);
    else if (bound.compare(jid, Qt::CaseInsensitive) != 0)
        tell(tr("Bound Error"), tr("Your sina account has already bound to a camera,so turn to the original one."));
    if (!m_weiboName.isEmpty())
        showWeiboStatus();
}

void Main_Window::showWeiboStatus()
{
    setStatus(tr("Camera %1 is online").arg(m_camera->cameraId()) + QLatin1Char('\n')
              + tr("Microblog account: %1").arg(m_weiboName));
}

// --- The wall of cameras ----------------------------------------------------------

bool Main_Window::wallShown() const
{
    return m_wall && m_wall->isOpen() && m_camera == m_ownCamera;
}

void Main_Window::openWall()
{
    if (m_jid.isEmpty() || (m_wall && m_wall->isOpen()))
        return;
    if (!m_wall) {
        m_wall = new CameraWall(m_client, m_upnp, m_loginDialog->store(), m_scene, this);
        connect(m_wall, &CameraWall::openRequested, this, &Main_Window::onWallOpen);
        connect(m_wall, &CameraWall::alarm, this, &Main_Window::onWallAlarm);
        connect(m_wall, &CameraWall::presence, this, &Main_Window::onWallPresence);
    }
    closePanel();
    // The single view's camera is one of the wall's: one stream of it at a time.
    m_ownCamera->stop();
    m_showImage->hide();
    m_naviBar->hide();
    showOverlay(false);
    placeWall();
    m_wall->open(m_jid.section(QLatin1Char('@'), 0, 0));
    setTitle(QT_TR_NOOP("Cameras"));
    setFocus();
}

void Main_Window::shutWall()
{
    if (!m_wall || !m_wall->isOpen())
        return;
    if (m_camera != m_ownCamera) {
        CameraView *view = m_camera;
        attach(m_ownCamera);
        m_wall->takeBack(view);
    }
    m_wall->close();
}

void Main_Window::closeWall()
{
    if (!m_wall || !m_wall->isOpen())
        return;
    shutWall();
    m_showImage->show();
    m_naviBar->show();
    onCameraTitle();
    m_ownCamera->startLive();
}

void Main_Window::placeWall()
{
    if (m_wall)
        m_wall->setArea(QRectF(0, TitleBar::k_height, width(), height() - TitleBar::k_height));
}

void Main_Window::onWallOpen(CameraView *view)
{
    m_wall->pause();
    attach(view);
    view->setCaptureDirs(m_downloadDir, m_snapshotDir);
    view->setSurface(m_showImage);
    view->setSmall(false);
    m_showImage->show();
    m_naviBar->show();
    m_naviBar->setPlaybackMode(false);
    onCameraTitle();
    if (!view->viewing())
        view->startLive();
}

void Main_Window::backToWall()
{
    CameraView *view = m_camera;
    if (view == m_ownCamera)
        return;
    // The camera goes on, small, on its tile.
    if (view->viewKind() == CameraView::KindPlayback)
        view->stop();
    attach(m_ownCamera);
    m_wall->takeBack(view);
    m_showImage->clearPicture();
    m_showImage->setStatusText(QString());
    m_showImage->hide();
    m_naviBar->hide();
    showOverlay(false);
    setTitle(QT_TR_NOOP("Cameras"));
    m_wall->resume();
}

void Main_Window::onWallAlarm(const QString &cameraJid)
{
    // The single view's camera tells through its home-automation view.
    if (cameraJid == m_camera->cameraJid())
        return;
    notifier()->notify(cameraJid);
}

void Main_Window::onWallPresence(const QString &cameraJid, bool online)
{
    // Kept for the camera's alarm record, and told at once.
    const QDateTime now = QDateTime::currentDateTime();
    PresenceLog::record(cameraJid.section(QLatin1Char('@'), 0, 0), online, now);
    notifier()->notifyPresence(cameraJid, online, now);
}

AlarmNotifier *Main_Window::notifier()
{
    if (!m_alarmNotifier) {
        m_alarmNotifier = new AlarmNotifier(this);
        connect(m_alarmNotifier, &AlarmNotifier::openRecord, this, &Main_Window::openAlarmRecordOf);
    }
    return m_alarmNotifier;
}

void Main_Window::chooseWallCameras()
{
    QStringList all;
    for (const CameraWall::Candidate &candidate : m_wall->candidates())
        all.append(candidate.serial);
    auto *dialog = new WallCamerasDialog(all, m_wall->shown(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (m_wall && m_wall->isOpen())
            m_wall->setShown(dialog->chosen());
    });
    dialog->open();
}

void Main_Window::keyPressEvent(QKeyEvent *event)
{
    if (wallShown()) {
        const int selected = m_wall->selected();
        switch (event->key()) {
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
            m_wall->setColumns(event->key() - Qt::Key_0);
            return;
        case Qt::Key_PageDown:
            m_wall->nextPage();
            return;
        case Qt::Key_PageUp:
            m_wall->previousPage();
            return;
        case Qt::Key_Right:
            m_wall->select(selected + 1);
            return;
        case Qt::Key_Left:
            m_wall->select(selected - 1);
            return;
        case Qt::Key_Down:
            m_wall->select(selected + m_wall->columns());
            return;
        case Qt::Key_Up:
            m_wall->select(selected - m_wall->columns());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_wall->openSelected();
            return;
        case Qt::Key_C:
            chooseWallCameras();
            return;
        case Qt::Key_Escape:
            closeWall();
            return;
        default:
            break;
        }
    } else if (m_camera != m_ownCamera && event->key() == Qt::Key_Escape) {
        backToWall();
        return;
    } else if (event->key() == Qt::Key_W && !m_jid.isEmpty() && !m_loginDialog->isVisible()) {
        openWall();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// --- Log-out and language ---------------------------------------------------------

void Main_Window::on_logout_slot()
{
    shutWall();
    m_camera->signOut();
    m_loginTimer.stop();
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
