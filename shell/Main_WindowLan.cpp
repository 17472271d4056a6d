// The main window's LAN pieces: the discovery object, live view straight
// from the camera's port 10547 when the camera is on the local network.
#include "Main_Window.h"

#include "LoginDialog.h"
#include "OxaClient.h"
#include "OxaPlayer.h"
#include "ServiceConfig.h"
#include "UpnpControl.h"
#include "vShowImage.h"

#include <QDebug>

void Main_Window::initLan()
{
    m_upnp = new UpnpControl(QHostAddress(ServiceConfig::lanAddress()), this);
    m_loginDialog->setUpnp(m_upnp);
}

bool Main_Window::startLanView()
{
    m_lanView = false;
    if (m_lanRefused || !m_upnp->lookUp(m_cameraJid))
        return false;
    newPlayer();
    connect(m_player, &OxaPlayer::lanConnected, this, &Main_Window::onLanConnected);
    connect(m_player, &OxaPlayer::lanFailed, this, &Main_Window::onLanFailed);
    if (m_player->connectLan(m_upnp->lanAddress() + QLatin1Char(':') + QString::number(k_lanLivePort)) != 0) {
        disposePlayer();
        return false;
    }
    m_lanView = true;
    m_showImage->setStatusText(tr("Connecting..."));
    return true;
}

void Main_Window::onLanConnected()
{
    if (!m_lanView || !m_player)
        return;
    // Another viewer's settings stay while it watches too.
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    if (!(record && record->live)) {
        m_resolution = 3;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, 2);
        m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("15"));
    }
    setTitle(QT_TR_NOOP("Live View"));
    m_supervisor.startView(2);
    m_playerConnected = true;
    m_player->startDecoding();
}

void Main_Window::onLanFailed(const QString &reason)
{
    if (!m_lanView)
        return;
    qWarning().noquote() << "LAN view of" << m_cameraJid << "failed:" << reason << "- using the cloud";
    m_lanView = false;
    m_lanRefused = true;
    start_live_view();
    m_lanRefused = false;
}
