// The main window's LAN pieces: the discovery object, live view straight
// from the camera's port 10547 when the camera is on the local network, and
// the wireless set-up wizard for a camera that did not come online.
#include "Main_Window.h"

#include "LoginDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "OxaPlayer.h"
#include "ServiceConfig.h"
#include "UpnpControl.h"
#include "WizardDialog.h"
#include "vShowImage.h"

#include <QSlider>

#include <QDebug>

void Main_Window::initLan()
{
    m_upnp = new UpnpControl(QHostAddress(ServiceConfig::lanAddress()), this);
    connect(m_upnp, &UpnpControl::deviceKept, this, &Main_Window::onLanCameraKept);
    connect(m_upnp, &UpnpControl::searchSettled, this, &Main_Window::onLanSearchOver);
    m_lanWait.setSingleShot(true);
    m_lanWait.setInterval(k_lanWaitMs);
    connect(&m_lanWait, &QTimer::timeout, this, &Main_Window::onLanSearchOver);
    m_loginDialog->setUpnp(m_upnp);
}

bool Main_Window::startLanView()
{
    m_lanView = false;
    m_lanWaiting = false;
    m_lanWait.stop();
    if (m_lanRefused)
        return false;
    if (!m_upnp->lookUp(m_cameraJid)) {
        // Discovery that has only just begun may not have found the camera
        // yet: the route is chosen once it has, or after a short wait.
        if (m_lanWaitOver || !m_upnp->searching())
            return false;
        m_lanWaiting = true;
        m_lanWait.start();
        m_showImage->setStatusText(tr("Connecting..."));
        return true;
    }
    newPlayer();
    return connectLan(k_lanLivePort);
}

void Main_Window::onLanSearchOver()
{
    if (!m_lanWaiting)
        return;
    m_lanWaiting = false;
    m_lanWait.stop();
    if (!m_viewing || m_kind != KindLive)
        return;
    m_lanWaitOver = true;
    start_live_view();
    m_lanWaitOver = false;
}

void Main_Window::onLanCameraKept(const QString &serial)
{
    // A live view waiting for discovery, or one that went through the
    // cloud's helper before the camera was found, moves to the camera's
    // own port; one whose LAN port failed stays where it is.
    if (serial != cameraId() || !m_viewing || m_kind != KindLive || m_lanView || m_cameraJid == m_lanFailedCamera)
        return;
    start_live_view();
}

bool Main_Window::startLanPlayback()
{
    m_lanView = false;
    if (m_lanRefused || !m_player || !m_upnp->lookUp(m_cameraJid))
        return false;
    return connectLan(k_lanPlaybackPort);
}

bool Main_Window::connectLan(int port)
{
    connect(m_player, &OxaPlayer::lanConnected, this, &Main_Window::onLanConnected);
    connect(m_player, &OxaPlayer::lanFailed, this, &Main_Window::onLanFailed);
    if (m_player->connectLan(m_upnp->lanAddress() + QLatin1Char(':') + QString::number(port)) != 0)
        return false;
    m_lanView = true;
    m_showImage->setStatusText(tr("Connecting..."));
    return true;
}

bool Main_Window::seekOnLan()
{
    if (!m_lanView || m_kind != KindPlayback || !m_rangeStart.isValid())
        return false;
    const int seconds = m_naviBar->slider()->value();
    showPlaybackPosition(seconds);
    // The camera moves its stream; the pictures' time break moves the slider.
    m_upnp->seek(m_rangeStart.addSecs(seconds).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    if (m_player)
        m_player->resync();
    return true;
}

void Main_Window::onLanConnected()
{
    if (!m_lanView || !m_player)
        return;
    // Another viewer's settings stay while it watches too.
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    if (m_kind == KindLive && !(record && record->live)) {
        m_resolution = 3;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, 2);
        m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("15"));
    }
    m_lanFailedCamera.clear();
    setTitle(m_kind == KindLive ? QT_TR_NOOP("Live View") : QT_TR_NOOP("Remote Playback"));
    m_supervisor.startView(2);
    m_playerConnected = true;
    m_player->startDecoding();
}

void Main_Window::sendLanFrameRate(int previousResolution)
{
    if (!m_lanView || m_kind != KindLive || previousResolution == m_resolution)
        return;
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    if (record && record->live)
        return;
    m_client->command(&BCP::sendVideoFps, m_cameraJid, m_resolution == 3 ? QStringLiteral("15") : QStringLiteral("25"));
}

void Main_Window::onLanFailed(const QString &reason)
{
    if (!m_lanView)
        return;
    qWarning().noquote() << "LAN view of" << m_cameraJid << "failed:" << reason << "- using the cloud";
    m_lanView = false;
    m_lanFailedCamera = m_cameraJid;
    m_lanRefused = true;
    if (m_kind == KindLive)
        start_live_view();
    else
        startPlaybackStream();
    m_lanRefused = false;
}

void Main_Window::runWizard()
{
    if (m_wizard)
        return;
    m_wizard = new WizardDialog(m_upnp, m_cameraJid.isEmpty() ? m_jid : m_cameraJid, this);
    connect(m_wizard, &QDialog::finished, this, &Main_Window::onWizardFinished);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::onWizardPresence, Qt::UniqueConnection);
    // Not exec(): the session must keep running to see the camera arrive.
    m_wizard->open();
}

void Main_Window::onWizardPresence(const QString &bareJid, const QString &resource)
{
    if (!m_wizard || resource != QLatin1String("useragent"))
        return;
    const QString camera = m_cameraJid.isEmpty() ? m_jid : m_cameraJid;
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
    if (result != QDialog::Accepted || m_jid.isEmpty() || m_jid != m_cameraJid)
        return;
    // The camera is on its network now: sign in afresh, as after a log-out.
    setTitle(QT_TR_NOOP("Welcome"));
    stop_view_playing();
    m_loginTimer.stop();
    m_viewTimer.stop();
    m_client->logout();
    doLogin();
}
