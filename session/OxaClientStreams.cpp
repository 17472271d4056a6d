// OxaClient's stream requests: the session's stream channels. GUI thread.
#include "OxaClient.h"

#include "StreamChannel.h"

namespace {

// The first port of the primary channel's fixed pair, where its helper offers the stream.
constexpr int k_firstHelperPort = 36184;

} // namespace

void OxaClient::setUpStreams()
{
    // Only the primary channel's signals are forwarded as the session's own, so status and
    // refusals from channels made by openChannel() do not reach these signals. The accessors and
    // requests below dereference m_primary without a check, so this must have run before any of
    // them.
    m_primary = new StreamChannel(this, k_firstHelperPort, this);
    connect(m_primary, &StreamChannel::helperStatus, this, &OxaClient::OnSessionStatusChanged);
    connect(m_primary, &StreamChannel::downloadingStatus, this, &OxaClient::OnDownloadingStatusChanged);
    connect(m_primary, &StreamChannel::refused, this, &OxaClient::OnStreamRefused);
}

void OxaClient::stopStreams()
{
    // Direct children only: the primary channel and any channel from openChannel() that has not
    // been deleted yet.
    for (StreamChannel *channel : findChildren<StreamChannel *>(QString(), Qt::FindDirectChildrenOnly))
        channel->stopAll();
}

StreamChannel *OxaClient::openChannel()
{
    // Port 0: the helper takes a free port when it starts. The channel is the session's child;
    // release it with closeChannel().
    return new StreamChannel(this, 0, this);
}

void OxaClient::closeChannel(StreamChannel *channel)
{
    // A null channel is ignored, and so is the primary: every accessor here relies on it for the
    // session's whole life.
    if (!channel || channel == m_primary)
        return;
    // The stop commands go out now, before the deferred deletion.
    channel->stopAll();
    channel->deleteLater();
}

QString OxaClient::streamingCamera() const
{
    return m_primary->streamingCamera();
}

void OxaClient::setHelperPort(int port)
{
    m_primary->setHelperPort(port);
}

int OxaClient::helperPort() const
{
    return m_primary->helperPort();
}

CJingleView *OxaClient::jingleView() const
{
    return m_primary->jingleView();
}

CVaraView *OxaClient::varaView() const
{
    return m_primary->varaView();
}

// Each request and stop below is handled by the primary channel and returns its result: 0 once
// sent, -1 when the camera (or, for most of them, the own JID) is empty.
int OxaClient::RequestLiveViewStream(const QString &camera, const QString &extra, bool helperSwitch)
{
    return m_primary->requestLive(camera, extra, helperSwitch);
}

int OxaClient::StopLiveViewStream(const QString &camera)
{
    return m_primary->stopLive(camera);
}

int OxaClient::RequestRemotePlaybackStream(const QString &camera, const QString &startTime, const QString &endTime)
{
    return m_primary->requestPlayback(camera, startTime, endTime);
}

int OxaClient::StopRemotePlaybackStream(const QString &camera)
{
    return m_primary->stopPlayback(camera);
}

int OxaClient::RequestLiveMsrsRelayStream(const QString &camera)
{
    return m_primary->requestRelay(camera);
}

int OxaClient::StopLiveMsrsRelayStream(const QString &camera)
{
    return m_primary->stopRelay(camera);
}

int OxaClient::RequestVaraStart(const QString &camera)
{
    return m_primary->requestVaraReceiver(camera);
}

int OxaClient::RequestVaraSenderStart(const QString &camera)
{
    return m_primary->requestVaraSender(camera);
}

int OxaClient::RequestZwaveSend(const QString &camera, const QString &type, const QString &parameter)
{
    // Z-wave commands go straight through the BCP, not through a channel, and carry the own JID,
    // so both names must be present.
    if (camera.isEmpty() || m_jid.isEmpty()) {
        logLine(QStringLiteral("RequestZwaveSend"), QStringLiteral("error, a empty or null jid is detected"));
        return -1;
    }
    m_bcp->sendZwave(camera, m_jid, type, parameter);
    m_zwaveCamera = camera;
    return 0;
}
