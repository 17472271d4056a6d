/*
 * Turns one camera's stream requests into camera commands, sent on the session's BCP, and into
 * runs of the local helpers it owns. Live view and playback send their start command, note which
 * answer they await, then start the peer-to-peer helper with the session's account. The relay
 * request only sends a command, and the Vara requests hand the account to the relay helper.
 * Answers from the BCP are matched against the one awaited request, and a refusal is re-emitted as
 * refused(). Stops clear the awaited request, so a late answer to an abandoned stream is ignored.
 */
#include "StreamChannel.h"

#include "BCP.h"
#include "CJingleView.h"
#include "CVaraView.h"
#include "OxaClient.h"

namespace {

const QString k_jingleUrl = QStringLiteral("jv://127.0.0.1");
const QString k_relayUrl = QStringLiteral("mob://127.0.0.1");
const QString k_emptyJid = QStringLiteral("error, a empty or null jid is detected");

} // namespace

// session must be non-null; its BCP is fetched once here and kept for the channel's life.
StreamChannel::StreamChannel(OxaClient *session, int helperPort, QObject *parent)
    : QObject(parent), m_session(session), m_bcp(session->bcp()), m_helperPort(helperPort)
{
    m_jingle = new CJingleView(this);
    m_vara = new CVaraView(this);
    // The helper reports through non-const references; the lambda passes them on to the const
    // signature.
    connect(m_jingle, &CJingleView::s_JVSessionStatusChanged, this,
            [this](QString &jid, JID_SESSION_ST &status) { emit helperStatus(jid, status); });
    connect(m_jingle, &CJingleView::s_JVDownloadingStatus, this, &StreamChannel::downloadingStatus);
    connect(m_jingle, &CJingleView::s_HelperFailed, this, &StreamChannel::helperFailed);
    connect(m_bcp, &BCP::streamCommandAnswered, this, &StreamChannel::onAnswer);
}

StreamChannel::~StreamChannel() = default;

void StreamChannel::awaitAnswer(const QString &camera, const QString &action)
{
    m_awaitedCamera = camera;
    m_awaitedAction = action;
}

void StreamChannel::onAnswer(const QString &jid, const QString &action, int result)
{
    // Nothing awaited, or an answer from another camera: ignored. JIDs are compared without regard
    // to case.
    if (m_awaitedAction.isEmpty() || jid.compare(m_awaitedCamera, Qt::CaseInsensitive) != 0)
        return;
    // An answer that names another command is not ours. One that names
    // none can only be told apart when it refuses: a camera answers a
    // stream it cannot give at once, and nothing else is refused while a
    // view is starting.
    if (action.isEmpty() ? result == 0 : action != m_awaitedAction)
        return;
    // One answer settles the wait, so a repeated answer is dropped.
    m_awaitedAction.clear();
    m_awaitedCamera.clear();
    if (result != 0)
        emit refused(jid);
}

void StreamChannel::stopAll()
{
    // Nothing to stop when no camera is current and the helper is idle.
    if (m_streamingCamera.isEmpty() && !m_jingle->isRunning())
        return;
    stopRelay(m_streamingCamera);
    stopLive(m_streamingCamera);
}

bool StreamChannel::checkCamera(const QString &camera, bool needOwnJid, const QString &operation,
                                const QString &text) const
{
    // Stops pass needOwnJid false, so they still go out after the own JID is cleared.
    if (!camera.isEmpty() && (!needOwnJid || !m_session->jid().isEmpty()))
        return true;
    OxaClient::logLine(operation, text);
    return false;
}

void StreamChannel::startHelper()
{
    // Starts the helper with the camera, extra text, switch and port set by the caller just
    // before.
    m_jingle->start(m_session->jid(), m_session->password(), m_session->server(), m_helperCamera, m_helperExtra,
                    m_helperPort, 0, m_helperSwitch);
}

int StreamChannel::requestLive(const QString &camera, const QString &extra, bool helperSwitch)
{
    // Cleared first, so a failed check leaves no current camera.
    m_streamingCamera.clear();
    if (!checkCamera(camera, true, QStringLiteral("RequestLiveViewStream"), k_emptyJid))
        return -1;
    m_bcp->sendStreamStart(camera, k_jingleUrl, m_session->jid());
    awaitAnswer(camera, QStringLiteral("stream_start"));
    m_helperExtra = extra;
    m_helperSwitch = helperSwitch;
    m_helperStreamActive = true;
    m_helperCamera = m_streamingCamera = camera;
    startHelper();
    return 0;
}

int StreamChannel::stopLive(const QString &camera)
{
    if (!checkCamera(camera, false, QStringLiteral("StopLiveViewStream"), QStringLiteral("error, is null jid is detected")))
        return -1;
    // The helper stop and the stop command happen only while a helper stream runs; the state below
    // is reset either way.
    if (m_helperStreamActive) {
        m_jingle->stop();
        m_bcp->sendStreamStop(camera, k_jingleUrl);
    }
    // Empty action: onAnswer drops every answer until the next request.
    awaitAnswer(QString(), QString());
    m_streamingCamera.clear();
    m_helperExtra.clear();
    m_helperStreamActive = false;
    m_helperSwitch = false;
    return 0;
}

int StreamChannel::requestPlayback(const QString &camera, const QString &startTime, const QString &endTime)
{
    if (!checkCamera(camera, true, QStringLiteral("RequestRemotePlaybackStream"), k_emptyJid))
        return -1;
    // A channel carries one stream. Example: live view on A, then playback on B stops A's relay
    // and live view before B's download command is sent.
    if (!m_streamingCamera.isEmpty()) {
        const QString previous = m_streamingCamera;
        stopRelay(previous);
        stopLive(previous);
    }
    m_bcp->sendRecordingDlStart(camera, m_session->jid(), 0, startTime, endTime);
    awaitAnswer(camera, QStringLiteral("stream_recording_dl_start"));
    m_helperCamera = m_streamingCamera = camera;
    m_helperStreamActive = true;
    startHelper();
    return 0;
}

int StreamChannel::stopPlayback(const QString &camera)
{
    if (!checkCamera(camera, true, QStringLiteral("StopRemotePlaybackStream"),
                     QStringLiteral("error, empty/null jid is detected")))
        return -1;
    // The helper first, as for every stop: it must not outlive the stream.
    m_jingle->stop();
    // Unlike stopLive, the command goes out whether or not a helper stream was active.
    m_bcp->sendRecordingDlStop(camera, m_session->jid());
    awaitAnswer(QString(), QString());
    m_streamingCamera.clear();
    m_helperStreamActive = false;
    return 0;
}

int StreamChannel::requestRelay(const QString &camera)
{
    if (!checkCamera(camera, true, QStringLiteral("RequestLiveMsrsRelayStream"), k_emptyJid))
        return -1;
    // The same stream_start as live view, but to the relay URL and without a helper.
    m_bcp->sendStreamStart(camera, k_relayUrl, m_session->jid());
    awaitAnswer(camera, QStringLiteral("stream_start"));
    m_helperCamera = m_streamingCamera = camera;
    m_relayActive = true;
    return 0;
}

int StreamChannel::stopRelay(const QString &camera)
{
    if (!checkCamera(camera, false, QStringLiteral("StopLiveMsrsRelayStream"),
                     QStringLiteral("error,a null or empty jid is detected")))
        return -1;
    // The stop command goes out only for an active relay; the flag is cleared in every case.
    if (m_relayActive)
        m_bcp->sendStreamStop(camera, k_relayUrl);
    m_relayActive = false;
    return 0;
}

int StreamChannel::requestVaraReceiver(const QString &camera)
{
    return startVara(camera, QStringLiteral("RequestVaraStart"), &CVaraView::startReceiver);
}

int StreamChannel::requestVaraSender(const QString &camera)
{
    return startVara(camera, QStringLiteral("RequestVaraSenderStart"), &CVaraView::startSender);
}

int StreamChannel::startVara(const QString &camera, const QString &operation,
                             void (CVaraView::*start)(const QString &, const QString &))
{
    if (!checkCamera(camera, true, operation, k_emptyJid))
        return -1;
    // The account is set again before each start, so a changed session login is picked up.
    m_vara->setAccount(m_session->jid(), m_session->password());
    (m_vara->*start)(m_session->server(), camera);
    return 0;
}
