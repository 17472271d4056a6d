// OxaClient's stream requests: the camera commands that start and stop a
// stream and the local helpers that carry it. GUI thread.
#include "OxaClient.h"

#include "CJingleView.h"
#include "CVaraView.h"

namespace {

const QString k_jingleUrl = QStringLiteral("jv://127.0.0.1");
const QString k_relayUrl = QStringLiteral("mob://127.0.0.1");
const QString k_emptyJid = QStringLiteral("error, a empty or null jid is detected");

} // namespace

void OxaClient::setUpStreams()
{
    m_jingle = new CJingleView(this);
    m_vara = new CVaraView(this);
    connect(m_jingle, &CJingleView::s_JVSessionStatusChanged, this,
            [this](QString &jid, JID_SESSION_ST &status) { emit OnSessionStatusChanged(jid, status); });
    connect(m_jingle, &CJingleView::s_JVDownloadingStatus, this, &OxaClient::OnDownloadingStatusChanged);
    connect(m_bcp, &BCP::streamCommandAnswered, this, &OxaClient::on_stream_command_answered);
}

void OxaClient::awaitAnswer(const QString &camera, const QString &action)
{
    m_awaitedCamera = camera;
    m_awaitedAction = action;
}

void OxaClient::on_stream_command_answered(const QString &jid, const QString &action, int result)
{
    if (m_awaitedAction.isEmpty() || jid.compare(m_awaitedCamera, Qt::CaseInsensitive) != 0)
        return;
    // An answer that names another command is not ours. One that names
    // none can only be told apart when it refuses: a camera answers a
    // stream it cannot give at once, and nothing else is refused while a
    // view is starting.
    if (action.isEmpty() ? result == 0 : action != m_awaitedAction)
        return;
    m_awaitedAction.clear();
    m_awaitedCamera.clear();
    if (result != 0)
        emit OnStreamRefused(jid);
}

void OxaClient::stopStreams()
{
    StopLiveMsrsRelayStream(m_streamingCamera);
    StopLiveViewStream(m_streamingCamera);
}

bool OxaClient::checkCamera(const QString &camera, bool needOwnJid, const QString &operation,
                            const QString &text) const
{
    if (!camera.isEmpty() && (!needOwnJid || !m_jid.isEmpty()))
        return true;
    logLine(operation, text);
    return false;
}

void OxaClient::on_JVMStart()
{
    m_jingle->start(m_jid, m_password, m_server, m_helperCamera, m_helperExtra, m_helperPort, 0, m_helperSwitch);
}

int OxaClient::RequestLiveViewStream(const QString &camera, const QString &extra, bool helperSwitch)
{
    m_streamingCamera.clear();
    if (!checkCamera(camera, true, QStringLiteral("RequestLiveViewStream"), k_emptyJid))
        return -1;
    m_bcp->sendStreamStart(camera, k_jingleUrl, m_jid);
    awaitAnswer(camera, QStringLiteral("stream_start"));
    m_helperExtra = extra;
    m_helperSwitch = helperSwitch;
    m_helperStreamActive = true;
    m_helperCamera = m_streamingCamera = camera;
    on_JVMStart();
    return 0;
}

int OxaClient::StopLiveViewStream(const QString &camera)
{
    if (!checkCamera(camera, false, QStringLiteral("StopLiveViewStream"), QStringLiteral("error, is null jid is detected")))
        return -1;
    if (m_helperStreamActive) {
        m_jingle->stop();
        m_bcp->sendStreamStop(camera, k_jingleUrl);
    }
    awaitAnswer(QString(), QString());
    m_streamingCamera.clear();
    m_helperExtra.clear();
    m_helperStreamActive = false;
    m_helperSwitch = false;
    return 0;
}

int OxaClient::RequestRemotePlaybackStream(const QString &camera, const QString &startTime, const QString &endTime)
{
    if (!checkCamera(camera, true, QStringLiteral("RequestRemotePlaybackStream"), k_emptyJid))
        return -1;
    if (!m_streamingCamera.isEmpty()) {
        const QString previous = m_streamingCamera;
        StopLiveMsrsRelayStream(previous);
        StopLiveViewStream(previous);
    }
    m_bcp->sendRecordingDlStart(camera, m_jid, 0, startTime, endTime);
    awaitAnswer(camera, QStringLiteral("stream_recording_dl_start"));
    m_helperCamera = m_streamingCamera = camera;
    m_helperStreamActive = true;
    on_JVMStart();
    return 0;
}

int OxaClient::StopRemotePlaybackStream(const QString &camera)
{
    if (!checkCamera(camera, true, QStringLiteral("StopRemotePlaybackStream"),
                     QStringLiteral("error, empty/null jid is detected")))
        return -1;
    // The helper first, as for every stop: it must not outlive the stream.
    m_jingle->stop();
    m_bcp->sendRecordingDlStop(camera, m_jid);
    awaitAnswer(QString(), QString());
    m_streamingCamera.clear();
    m_helperStreamActive = false;
    return 0;
}

int OxaClient::RequestLiveMsrsRelayStream(const QString &camera)
{
    if (!checkCamera(camera, true, QStringLiteral("RequestLiveMsrsRelayStream"), k_emptyJid))
        return -1;
    m_bcp->sendStreamStart(camera, k_relayUrl, m_jid);
    awaitAnswer(camera, QStringLiteral("stream_start"));
    m_helperCamera = m_streamingCamera = camera;
    m_relayActive = true;
    return 0;
}

int OxaClient::StopLiveMsrsRelayStream(const QString &camera)
{
    if (!checkCamera(camera, false, QStringLiteral("StopLiveMsrsRelayStream"),
                     QStringLiteral("error,a null or empty jid is detected")))
        return -1;
    if (m_relayActive)
        m_bcp->sendStreamStop(camera, k_relayUrl);
    m_relayActive = false;
    return 0;
}

int OxaClient::RequestVaraStart(const QString &camera)
{
    return startVara(camera, QStringLiteral("RequestVaraStart"), &CVaraView::startReceiver);
}

int OxaClient::RequestVaraSenderStart(const QString &camera)
{
    return startVara(camera, QStringLiteral("RequestVaraSenderStart"), &CVaraView::startSender);
}

int OxaClient::startVara(const QString &camera, const QString &operation,
                         void (CVaraView::*start)(const QString &, const QString &))
{
    if (!checkCamera(camera, true, operation, k_emptyJid))
        return -1;
    m_vara->setAccount(m_jid, m_password);
    (m_vara->*start)(m_server, camera);
    return 0;
}

int OxaClient::RequestZwaveSend(const QString &camera, const QString &type, const QString &parameter)
{
    if (!checkCamera(camera, true, QStringLiteral("RequestZwaveSend"), k_emptyJid))
        return -1;
    m_bcp->sendZwave(camera, m_jid, type, parameter);
    m_zwaveCamera = camera;
    return 0;
}
