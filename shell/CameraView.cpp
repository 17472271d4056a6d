#include "CameraView.h"

#include "BoundedDownload.h"
#include "CJingleView.h"
#include "CVaraView.h"
#include "CaptureFiles.h"
#include "NetworkPicture.h"
#include "OxaClient.h"
#include "OxaPlayer.h"
#include "PictureFile.h"
#include "ServiceConfig.h"
#include "StreamChannel.h"
#include "StreamThread.h"
#include "UpnpControl.h"
#include "vShowImage.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>

namespace {

// The helper listens before its first status datagram; without status (the
// port is another viewer's) the player connects after this wait.
constexpr int k_helperSilentMs = 1500;
// A live view waits this long for discovery that has only just begun
// before it takes the cloud's route.
constexpr int k_lanWaitMs = 5000;
const QString k_timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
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

const char *const k_liveTitle = QT_TRANSLATE_NOOP("Main_Window", "Live View");
const char *const k_playbackTitle = QT_TRANSLATE_NOOP("Main_Window", "Remote Playback");

} // namespace

CameraView::CameraView(OxaClient *client, StreamChannel *channel, UpnpControl *upnp, vShowImage *surface,
                       QObject *parent)
    : QObject(parent), m_client(client), m_channel(channel), m_upnp(upnp), m_showImage(surface)
{
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, &CameraView::onDeviceStatus);
    connect(m_client, &OxaClient::OnConnectionStateChanged, this, &CameraView::onConnectionState);
    connect(m_channel, &StreamChannel::helperStatus, this, &CameraView::onHelperStatus);
    connect(m_channel, &StreamChannel::refused, this, &CameraView::onStreamRefused);
    connect(m_channel, &StreamChannel::helperFailed, this, &CameraView::onHelperFailed);
    connect(m_client, &OxaClient::OnRecordSearchValidTimeResponse, this, &CameraView::onRecordRange);
    connect(m_upnp, &UpnpControl::deviceKept, this, &CameraView::onLanCameraKept);
    connect(m_upnp, &UpnpControl::searchSettled, this, &CameraView::onLanSearchOver);

    m_viewTimer.setInterval(k_tickMs);
    connect(&m_viewTimer, &QTimer::timeout, this, &CameraView::onTick);
    // Armed again after each step: a late step never lets the next one
    // follow sooner than the interval.
    m_ptzTimer.setSingleShot(true);
    m_ptzTimer.setTimerType(Qt::PreciseTimer);
    m_ptzTimer.setInterval(k_ptzIntervalMs);
    connect(&m_ptzTimer, &QTimer::timeout, this, &CameraView::onPtzTick);
    m_retryTimer.setInterval(1000);
    connect(&m_retryTimer, &QTimer::timeout, this, &CameraView::onRetryTick);
    m_streamWait.setSingleShot(true);
    m_streamWait.setInterval(k_helperSilentMs);
    connect(&m_streamWait, &QTimer::timeout, this, &CameraView::connectPlayer);
    m_lanWait.setSingleShot(true);
    m_lanWait.setInterval(k_lanWaitMs);
    connect(&m_lanWait, &QTimer::timeout, this, &CameraView::onLanSearchOver);
    m_retrySchedule.setPolicy(ReconnectPolicy{1000, 30000, 60000, 0.0});
    m_net = new QNetworkAccessManager(this);
    connect(m_net, &QNetworkAccessManager::finished, this, &CameraView::onPreview);
}

CameraView::~CameraView()
{
    // The player's threads end before the view's members go.
    disposePlayer();
}

QString CameraView::cameraId() const
{
    return m_cameraJid.section(QLatin1Char('@'), 0, 0);
}

CameraView::State CameraView::state() const
{
    if (!m_cameraOnline)
        return State::Offline;
    if (m_retryTimer.isActive())
        return m_refused ? State::Refused : State::Reconnecting;
    // Preview pictures of a busy camera count as live too.
    if (m_viewing && m_showing)
        return State::Live;
    return State::Connecting;
}

CameraView::Title CameraView::title() const
{
    if (!m_viewing)
        return {};
    if (m_kind == KindPlayback)
        return {k_playbackTitle, QString()};
    return {k_liveTitle, m_busy ? QStringLiteral("..") : QString()};
}

void CameraView::tell(const QString &title, const QString &text, bool warning)
{
    emit message(title, text, warning);
}

void CameraView::setCaptureDirs(const QString &downloadDir, const QString &snapshotDir)
{
    m_downloadDir = downloadDir;
    m_snapshotDir = snapshotDir;
}

// --- The camera's presence and records ------------------------------------

void CameraView::signIn()
{
    m_cameraOnline = false;
    m_timezoneSynced = false;
    m_refusalTold = false;
    m_supervisor.signIn();
}

void CameraView::startSupervision()
{
    m_viewTimer.start();
}

void CameraView::signOut()
{
    m_retryTimer.stop();
    stop();
    m_viewTimer.stop();
}

void CameraView::presenceChanged(bool online)
{
    if (online) {
        m_client->cameraInfoOnArrival(m_cameraJid);
        return;
    }
    cameraLost();
}

void CameraView::onConnectionState(ConnectionState state)
{
    // The camera's presence went with the session: until the camera is
    // heard from again on the new one, it counts as offline, and its return
    // starts the view.
    if (state != ConnectionState::Online && m_connectionState == ConnectionState::Online)
        cameraLost();
    m_connectionState = state;
}

void CameraView::cameraLost()
{
    if (!m_cameraOnline)
        return;
    // The camera went away: its stream with it. The view waits for it over
    // the last picture and starts again when the camera is back.
    m_cameraOnline = false;
    if (m_viewing) {
        m_retryTimer.stop();
        stop();
        m_viewing = true;
        m_showImage->setStatusText(tr("The camera is offline. Waiting for it..."));
    }
    emit stateChanged();
}

void CameraView::onDeviceStatus(const QString &jid)
{
    if (jid != m_cameraJid)
        return;
    DeviceRecord *record = m_client->bcp()->deviceRecord(jid);
    if (!record)
        return;
    // A small tile's resolution is not the one chosen.
    if ((record->resolution > 0 || record->bitsrate > 0) && !m_small)
        m_resolution = record->resolution;
    // The other viewer let go of the camera: the full live view is ours now.
    if (m_viewing && m_busy && !record->live && !m_retryTimer.isActive())
        QTimer::singleShot(0, this, &CameraView::startLive);
    if (record->cap_state == QLatin1String("online") && !m_cameraOnline) {
        m_cameraOnline = true;
        emit arrived();
        emit stateChanged();
    }
    // A camera beside the computer shares its time zone; one elsewhere keeps its own.
    if (m_cameraOnline && !m_timezoneSynced && m_upnp->serials().contains(cameraId()))
        syncTimezone();
}

void CameraView::syncTimezone()
{
    DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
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
    m_client->command(&BCP::sendSetTimezone, m_cameraJid, offset);
}

// --- Controls -----------------------------------------------------------------

bool CameraView::setQuality(const QString &name)
{
    for (const QualityRow &row : k_quality) {
        if (name != QLatin1String(row.name))
            continue;
        const int previousResolution = m_resolution;
        m_resolution = row.resolution;
        m_supervisor.setLevel(row.bitrateLevel);
        if (m_cameraJid.isEmpty())
            return true;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, row.resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, row.bitrateLevel);
        sendLanFrameRate(previousResolution);
        return true;
    }
    return false;
}

void CameraView::setMuted(bool muted)
{
    m_muted = muted;
    if (m_player)
        m_player->muteAudio(m_muted || m_covered);
    // The camera stops sending sound no one hears, and starts again.
    if (!m_cameraJid.isEmpty())
        m_client->command(&BCP::sendMuxAudio, m_cameraJid, m_muted ? 0 : 1);
}

void CameraView::setCovered(bool covered)
{
    m_covered = covered;
    if (m_player)
        m_player->muteAudio(m_muted || m_covered);
}

void CameraView::surfaceResized()
{
    if (m_player)
        m_player->setDisplaySize(m_showImage->boundingRect().size().toSize());
}

void CameraView::setSurface(vShowImage *surface)
{
    if (surface == m_showImage)
        return;
    const QString text = m_showImage->statusText();
    m_showImage->setStatusText(QString());
    m_showImage = surface;
    if (!m_lastImage.isNull())
        m_showImage->setPicture(m_lastImage);
    m_showImage->setStatusText(text);
    surfaceResized();
}

void CameraView::setSmall(bool small)
{
    if (small == m_small)
        return;
    m_small = small;
    // A stream under way changes quality at once; the camera's own stream
    // to another viewer is left alone.
    if (m_streamRequested && m_kind == KindLive)
        sendQuality();
}

void CameraView::sendQuality()
{
    m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_small ? 0 : m_resolution);
    m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_small ? 0 : m_supervisor.level());
}

void CameraView::retranslate()
{
    if (m_retryTimer.isActive())
        showRetryText();
}

void CameraView::restart()
{
    // Also the way to try again at once while the view waits to reconnect.
    m_retrySchedule.reset();
    m_refusalTold = false;
    startLive();
}

// --- Live view ----------------------------------------------------------------

void CameraView::newPlayer()
{
    disposePlayer();
    m_player = new OxaPlayer(this);
    m_player->setDisplaySize(m_showImage->boundingRect().size().toSize());
    m_player->setAudioEnabled(m_audioEnabled);
    // A view that starts again under a panel stays quiet until it closes.
    m_player->muteAudio(m_muted || m_covered);
    connect(m_player, &OxaPlayer::update_display, this, &CameraView::onPicture);
    connect(m_player, &OxaPlayer::player_error, this, &CameraView::onPlayerError);
    connect(m_player, &OxaPlayer::jv_received, this, &CameraView::onRunning);
    connect(m_player, &OxaPlayer::streamEnded, this, &CameraView::onStreamEnded);
    connect(m_player, &OxaPlayer::helperUnreachable, this, &CameraView::onHelperUnreachable);
}

void CameraView::startLive()
{
    if (m_cameraJid.isEmpty() || !m_cameraOnline)
        return;
    m_retryTimer.stop();
    stop();
    m_viewing = true;
    m_kind = KindLive;
    m_phase = PhaseStarting;
    m_startTicks = 0;
    m_showImage->show();
    emit viewStarted(false);
    if (startLanView()) {
        emit stateChanged();
        return;
    }

    // The camera streaming to someone else means this view gets its
    // preview pictures only.
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    m_busy = record && record->live;
    emit titleChanged();
    emit stateChanged();
    if (m_busy) {
        tell(tr("Live View"),
             tr("Camera is being used by other users, you can only view pictures which are one frame per second."));
        m_channel->requestRelay(m_cameraJid);
        m_previewTicks = 0;
        requestPreview();
        return;
    }
    // Over the last picture, if any: a restarted view keeps showing it.
    m_showImage->setStatusText(tr("Connecting..."));
    newPlayer();
    m_supervisor.startView(m_supervisor.level());
    requestLiveStream();
}

void CameraView::requestLiveStream()
{
    // The stream comes through the peer-to-peer helper: the camera is asked
    // for it, the helper starts, and the player connects to the helper's
    // port once the helper reports (it listens from its first word on).
    m_streamRequested = true;
    m_playerConnected = false;
    m_channel->requestLive(m_cameraJid, QString(), false);
    sendQuality();
    m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("10"));
    m_streamWait.start();
}

void CameraView::releaseStream()
{
    m_streamWait.stop();
    if (m_previewReply)
        m_previewReply->abort();
    const bool online = !m_cameraJid.isEmpty() && m_client->connectionState() == ConnectionState::Online;
    if (m_busy && online)
        m_channel->stopRelay(m_cameraJid);
    m_busy = false;
    if (!m_streamRequested)
        return;
    m_streamRequested = false;
    if (!online) {
        m_channel->jingleView()->stop();
        return;
    }
    const bool playback = m_kind == KindPlayback;
    if (playback)
        m_channel->stopPlayback(m_cameraJid);
    else
        m_channel->stopLive(m_cameraJid);
    // The camera's "live" or "playback" was ours; until it reports again it
    // must not read as another viewer's.
    if (DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid))
        (playback ? record->playback : record->live) = false;
}

void CameraView::onHelperStatus(const QString &jid, JID_SESSION_ST status)
{
    if (!m_streamRequested || jid.compare(m_cameraJid, Qt::CaseInsensitive) != 0)
        return;
    // A closed session shows as the end of the stream; the last word of a
    // helper stopped a moment ago must not end the new view.
    if (status == HelperStatus::Closed)
        return;
    if (status == HelperStatus::Failed) {
        scheduleRetry(QStringLiteral("the stream helper failed"));
        return;
    }
    connectPlayer();
}

void CameraView::onHelperFailed(const QString &program, const QString &reason)
{
    if (m_streamRequested)
        scheduleRetry(program + QStringLiteral(": ") + reason);
}

void CameraView::onHelperUnreachable()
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

void CameraView::connectPlayer()
{
    m_streamWait.stop();
    if (!m_player || m_playerConnected)
        return;
    m_playerConnected = true;
    // Only the helpers this viewer started, each with its session key.
    QVector<OxaPlayer::HelperEndpoint> helpers{
        {m_channel->jingleView()->localPort(), m_channel->jingleView()->helper().sessionKey()}};
    CVaraView *vara = m_channel->varaView();
    if (vara->receiver().isRunning())
        helpers.append({vara->receiverPort(), vara->receiver().sessionKey()});
    m_player->connectHelpers(QStringLiteral("127.0.0.1"), helpers, QStringLiteral("xxx.mkv"));
    m_player->startDecoding();
}

void CameraView::disposePlayer()
{
    if (!m_player)
        return;
    // Signals it still has queued belong to a view that is over.
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->deleteLater();
    m_player = nullptr;
}

void CameraView::stop()
{
    if (m_recording) {
        if (m_player)
            m_player->stopRecord();
        m_recording = false;
        emit recordingChanged(false);
    }
    disposePlayer();
    releaseStream();
    m_drag.reset();
    m_ptzTimer.stop();
    m_lanWait.stop();
    m_lanWaiting = false;
    m_playerConnected = false;
    m_viewing = false;
    m_showing = false;
    m_phase = PhaseNone;
    m_showImage->setStatusText(QString());
    emit stalled(false);
}

void CameraView::onPicture(const QImage &image)
{
    if (!m_viewing)
        return;
    if (m_phase == PhaseStarting) {
        m_phase = PhaseFirstPicture;
        m_goodSince.start();
        m_refusalTold = false;
        m_refused = false;
        emit titleChanged();
    }
    if (!m_showing) {
        m_showing = true;
        emit stateChanged();
    }
    m_supervisor.picture();
    m_lastImage = image;
    m_showImage->setPicture(image);
    emit stalled(false);
    if (!m_showImage->statusText().isEmpty())
        m_showImage->setStatusText(QString());
}

void CameraView::onRunning()
{
    if (!m_viewing)
        return;
    m_phase = PhaseRunning;
    emit titleChanged();
}

void CameraView::onStreamRefused(const QString &jid)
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
    m_refused = true;
    scheduleRetry(QStringLiteral("the camera refused the stream"));
}

void CameraView::onPlayerError()
{
    scheduleRetry(QStringLiteral("player error"));
}

void CameraView::onStreamEnded(int reason)
{
    if (reason == StreamThread::Stopped)
        return;
    if (m_kind == KindPlayback && reason == StreamThread::EndOfStream) {
        // The recording played to its end: the last picture stays.
        m_showImage->setStatusText(tr("End of the recording"));
        return;
    }
    scheduleRetry(QStringLiteral("stream ended"));
}

// --- The busy camera's preview pictures --------------------------------------

void CameraView::requestPreview()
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

void CameraView::onPreview(QNetworkReply *reply)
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
    if (!m_showing) {
        m_showing = true;
        emit stateChanged();
    }
}

// --- Remote playback ----------------------------------------------------------

void CameraView::startPlayback()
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
    m_retryTimer.stop();
    stop();
    m_viewing = true;
    m_kind = KindPlayback;
    m_phase = PhaseStarting;
    m_startTicks = 0;
    m_rangeStart = m_rangeEnd = QDateTime();
    m_playbackSeconds = 0;
    emit viewStarted(true);
    emit titleChanged();
    emit stateChanged();
    m_showImage->setStatusText(tr("Fetching recording timestamp ..."));
    m_client->command(&BCP::sendRecordSearchValidTimes, m_cameraJid);
}

void CameraView::onRecordRange(const QString &jid, const QString &document)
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
        stop();
        return;
    }
    m_rangeStart = from;
    m_rangeEnd = to;
    emit playbackRange(from, to);
    startPlaybackStream();
}

void CameraView::startPlaybackStream()
{
    newPlayer();
    m_player->setMode(QStringLiteral("play_back"));
    connect(m_player, &OxaPlayer::rp_time_break, this, &CameraView::onTimeBreak);
    connect(m_player, &OxaPlayer::pictureShown, this, &CameraView::onPlaybackPicture);
    m_playbackBase.reset();
    m_showImage->setStatusText(tr("Connecting..."));
    if (startLanPlayback())
        return;
    m_streamRequested = true;
    m_playerConnected = false;
    m_channel->requestPlayback(m_cameraJid, m_rangeStart.toString(k_timeFormat),
                                          m_rangeEnd.toString(k_timeFormat));
    m_streamWait.start();
}

void CameraView::placePosition(int seconds)
{
    m_playbackSeconds = seconds;
    emit playbackPosition(seconds);
}

void CameraView::seek(int seconds)
{
    m_sliderHeld = false;
    if (m_kind != KindPlayback || !m_rangeStart.isValid())
        return;
    const QString time = m_rangeStart.addSecs(seconds).toString(k_timeFormat);
    if (m_lanView) {
        placePosition(seconds);
        // The camera moves its stream; the pictures' time break moves the slider.
        m_upnp->seek(time);
    } else {
        if (!m_streamRequested)
            return;
        placePosition(seconds);
        m_client->command(&BCP::sendStreamSeek, m_cameraJid, time);
    }
    if (m_player)
        m_player->resync();
}

void CameraView::onTimeBreak(int seconds)
{
    // The pictures jumped (a seek took effect): the slider follows them.
    if (m_kind != KindPlayback || m_sliderHeld || !m_rangeStart.isValid())
        return;
    placePosition(seconds);
}

void CameraView::onPlaybackPicture(qint64 timestampMs)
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
    if (m_sliderHeld || seconds == m_playbackSeconds || seconds < 0 || seconds > m_rangeStart.secsTo(m_rangeEnd))
        return;
    placePosition(seconds);
}

// --- Stream supervision --------------------------------------------------------

void CameraView::onTick()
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
            scheduleRetry(QStringLiteral("no picture"));
        return;
    }
    if (m_kind != KindLive)
        return;
    const StallSupervisor::Tick tick = m_supervisor.tick();
    if (tick.stallStarted) {
        emit stalled(true);
        m_goodSince.invalidate();
    }
    if (tick.giveUp) {
        scheduleRetry(QStringLiteral("stalled"));
        return;
    }
    if (tick.levelChanged && !m_small)
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, m_supervisor.level());
    // A minute of good picture: the next loss starts the back-off afresh.
    if (m_goodSince.isValid() && m_goodSince.elapsed() >= m_retrySchedule.policy().stableMs)
        m_retrySchedule.reset();
}

// --- A view that recovers by itself ----------------------------------------

void CameraView::scheduleRetry(const QString &reason)
{
    // A camera that went away is waited for, not retried.
    if (!m_viewing || m_retryTimer.isActive() || !m_cameraOnline)
        return;
    qDebug().noquote() << OxaClient::logLine(QStringLiteral("live view"), cameraId() + QStringLiteral(": ") + reason);
    // The last picture stays; the countdown is written over it.
    stop();
    m_viewing = true;
    m_goodSince.invalidate();
    m_retrySeconds = qMax(1, (m_retrySchedule.nextDelayMs() + 999) / 1000);
    showRetryText();
    m_retryTimer.start();
    emit stateChanged();
}

void CameraView::showRetryText()
{
    m_showImage->setStatusText(tr("Reconnecting in %n s...", nullptr, m_retrySeconds));
}

void CameraView::onRetryTick()
{
    if (--m_retrySeconds > 0) {
        showRetryText();
        return;
    }
    m_retryTimer.stop();
    if (m_kind == KindPlayback)
        startPlayback();
    else
        startLive();
}

// --- Snapshots and recordings ---------------------------------------------

QString CameraView::captureStem() const
{
    if (m_kind == KindPlayback && m_rangeStart.isValid())
        return CaptureFiles::playbackStem(m_rangeStart.addSecs(m_playbackSeconds).toString(k_timeFormat));
    return CaptureFiles::liveStem(QDateTime::currentDateTime());
}

void CameraView::snapshot()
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

void CameraView::toggleRecording()
{
    if (m_phase == PhaseNone || m_phase == PhaseStarting || !m_player) {
        tell(tr("Record Error"), tr("P2P channel is not ready for recording."), true);
        return;
    }
    if (m_recording) {
        m_player->stopRecord();
        m_recording = false;
        emit recordingChanged(false);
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
    emit recordingChanged(true);
}

// --- Pan and tilt ---------------------------------------------------------------

void CameraView::drag(int dx, int dy)
{
    if (m_phase < PhaseFirstPicture || m_cameraJid.isEmpty())
        return;
    m_drag.add(m_showImage->width(), dx, dy);
    // The first step goes at once; the rest follow one per interval.
    if (!m_ptzTimer.isActive() && m_drag.hasSteps())
        onPtzTick();
}

void CameraView::onPtzTick()
{
    const int direction = m_drag.takeStep();
    if (direction == 0)
        return;
    m_client->command(&BCP::sendPtz, m_cameraJid, direction);
    m_ptzTimer.start();
}

// --- The direct view on the LAN ---------------------------------------------

bool CameraView::startLanView()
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

void CameraView::onLanSearchOver()
{
    if (!m_lanWaiting)
        return;
    m_lanWaiting = false;
    m_lanWait.stop();
    if (!m_viewing || m_kind != KindLive)
        return;
    m_lanWaitOver = true;
    startLive();
    m_lanWaitOver = false;
}

void CameraView::onLanCameraKept(const QString &serial)
{
    // A live view waiting for discovery, or one that went through the
    // cloud's helper before the camera was found, moves to the camera's
    // own port; one whose LAN port failed stays where it is.
    if (serial != cameraId() || !m_viewing || m_kind != KindLive || m_lanView || m_lanFailed)
        return;
    startLive();
}

bool CameraView::startLanPlayback()
{
    m_lanView = false;
    if (m_lanRefused || !m_player || !m_upnp->lookUp(m_cameraJid))
        return false;
    return connectLan(k_lanPlaybackPort);
}

bool CameraView::connectLan(int port)
{
    connect(m_player, &OxaPlayer::lanConnected, this, &CameraView::onLanConnected);
    connect(m_player, &OxaPlayer::lanFailed, this, &CameraView::onLanFailed);
    if (m_player->connectLan(m_upnp->lanAddress() + QLatin1Char(':') + QString::number(port)) != 0)
        return false;
    m_lanView = true;
    m_showImage->setStatusText(tr("Connecting..."));
    return true;
}

void CameraView::onLanConnected()
{
    if (!m_lanView || !m_player)
        return;
    // Another viewer's settings stay while it watches too.
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    if (m_kind == KindLive && !(record && record->live) && m_small) {
        sendQuality();
    } else if (m_kind == KindLive && !(record && record->live)) {
        m_resolution = 3;
        m_client->command(&BCP::sendVideoResolution, m_cameraJid, m_resolution);
        m_client->command(&BCP::sendVideoBitsrate, m_cameraJid, 2);
        m_client->command(&BCP::sendVideoFps, m_cameraJid, QStringLiteral("15"));
    }
    m_lanFailed = false;
    emit titleChanged();
    m_supervisor.startView(2);
    m_playerConnected = true;
    m_player->startDecoding();
}

void CameraView::sendLanFrameRate(int previousResolution)
{
    if (!m_lanView || m_kind != KindLive || previousResolution == m_resolution)
        return;
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_cameraJid);
    if (record && record->live)
        return;
    m_client->command(&BCP::sendVideoFps, m_cameraJid, m_resolution == 3 ? QStringLiteral("15") : QStringLiteral("25"));
}

void CameraView::onLanFailed(const QString &reason)
{
    if (!m_lanView)
        return;
    qWarning().noquote() << "LAN view of" << m_cameraJid << "failed:" << reason << "- using the cloud";
    m_lanView = false;
    m_lanFailed = true;
    m_lanRefused = true;
    if (m_kind == KindLive)
        startLive();
    else
        startPlaybackStream();
    m_lanRefused = false;
}
