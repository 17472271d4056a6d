#include "OxaPlayer.h"

#include "PictureScaler.h"

#include "Audio.h"
#include "StreamReceiver.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "UpnpStream.h"
#include "YuvPicture.h"

#include <QDateTime>
#include <QDebug>

#include <cstdlib>

OxaPlayer::OxaPlayer(QObject *parent)
    : QObject(parent)
    , m_ring(new StreamRing)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_audioFactory([](StreamThread *decoder) {
        auto out = std::make_unique<audio>(decoder);
        if (out->init(false) != 0) {
            qDebug("Audio output init failed.");
            return std::unique_ptr<audio>();
        }
        return out;
    })
{
    m_timer.setInterval(k_timerIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OxaPlayer::on_timer_timeout);
}

OxaPlayer::~OxaPlayer()
{
    stop();
    disposeDecoder();
    disposeReceivers();
    disposeLanStream();
}

// A player that was stopped can be started again: its ring is made afresh,
// because a closed ring releases every reader at once.
void OxaPlayer::reopenRingIfClosed()
{
    // A ring whose input ended belongs to a stream that is over as well.
    if (!m_ring->isClosed() && !m_ring->inputEnded())
        return;
    disposeDecoder();
    disposeReceivers();
    disposeLanStream();
    m_ring.reset(new StreamRing);
}

// A writer's peer closed its stream. Once every writer of the view is done
// (a pair's other receiver may have failed to connect), the ring gets no
// more bytes: the decoder reads it out and ends with EndOfStream.
void OxaPlayer::writerEnded()
{
    bool any = false;
    for (const auto &receiver : m_receivers) {
        if (receiver) {
            any = true;
            if (!receiver->hasEnded())
                return;
        }
    }
    if (m_lanStream) {
        any = true;
        if (!m_lanStream->hasEnded())
            return;
    }
    if (any)
        m_ring->endInput();
}

void OxaPlayer::disposeReceivers()
{
    ++m_helperGeneration;
    for (auto &receiver : m_receivers) {
        if (receiver) {
            receiver->requestQuit();
            receiver->wait();
            receiver.reset();
        }
    }
}

void OxaPlayer::disposeLanStream()
{
    ++m_lanGeneration;
    if (m_lanStream) {
        m_lanStream->requestQuit();
        m_lanStream->wait();
        m_lanStream.reset();
    }
}

void OxaPlayer::disposeDecoder()
{
    // The audio thread reads the decoder's sound queue: it is stopped and
    // joined before the decoder goes, wherever the decoder is replaced.
    disposeAudio();
    if (!m_decoder)
        return;
    m_decoder->stop();
    // A decoder blocked on the ring sees the stop at its next wait (at most
    // 200 ms), without the ring being closed.
    m_decoder->wait();
    m_decoder.reset();
}

void OxaPlayer::disposeAudio()
{
    if (!m_audioOut)
        return;
    m_audioOut->requestStop();
    m_audioOut->wait();
    m_audioOut->stopOutput();
    m_audioOut.reset();
}

void OxaPlayer::connectHelper(const QString &host, int port, const QString &path)
{
    connectHelpers(host, { { port, {} }, { port + 1, {} } }, path);
}

void OxaPlayer::connectHelpers(const QString &host, const QVector<HelperEndpoint> &helpers, const QString &path)
{
    reopenRingIfClosed();
    disposeReceivers();
    const quint64 generation = m_helperGeneration;
    for (int i = 0; i < helpers.size() && i < 2; ++i) {
        auto &receiver = m_receivers[i];
        receiver.reset(new StreamReceiver(m_ring.get(), host, helpers[i].port, path, i == 0));
        receiver->setSessionKey(helpers[i].sessionKey);
        connect(receiver.get(), &StreamReceiver::ended, this, [this, generation] {
            if (generation == m_helperGeneration)
                writerEnded();
        });
    }
    if (!m_receivers[0])
        return;
    connect(m_receivers[0].get(), &StreamReceiver::unreachable, this, [this, generation] {
        if (generation == m_helperGeneration)
            emit helperUnreachable();
    });
    connect(m_receivers[0].get(), &StreamReceiver::jv_received, this, &OxaPlayer::jv_received);
    connect(m_receivers[0].get(), &StreamReceiver::stop_vara, this, &OxaPlayer::stop_vara);
    for (auto &receiver : m_receivers) {
        if (receiver)
            receiver->start(QThread::InheritPriority);
    }
}

int OxaPlayer::connectLan(const QString &address)
{
    reopenRingIfClosed();
    disposeLanStream();
    if (!address.contains(QLatin1Char(':')))
        return -1;
    m_lanStream.reset(new UpnpStream(m_ring.get(), address));
    m_lanStream->setOpenLimit(m_lanOpenLimitMs);
    const quint64 generation = m_lanGeneration;
    connect(m_lanStream.get(), &UpnpStream::opened, this, [this, generation] {
        if (generation == m_lanGeneration)
            emit lanConnected();
    });
    connect(m_lanStream.get(), &UpnpStream::failed, this, [this, generation](const QString &reason) {
        if (generation == m_lanGeneration)
            emit lanFailed(reason);
    });
    connect(m_lanStream.get(), &UpnpStream::ended, this, [this, generation] {
        if (generation == m_lanGeneration)
            writerEnded();
    });
    return m_lanStream->open();
}

void OxaPlayer::startDecoding()
{
    // After stop() the ring is closed: a decoder started on it would end at
    // once, and the connect*() that follows would replace the ring under it.
    reopenRingIfClosed();
    disposeDecoder();
    m_live = m_mode != QLatin1String("play_back");
    if (!m_live)
        m_ring->setBufferingMode(true);
    m_decoder.reset(new StreamThread(m_ring.get()));
    connect(m_decoder.get(), &StreamThread::signal_error, this, &OxaPlayer::player_error);
    connect(m_decoder.get(), &StreamThread::audio_encoder_detect, this, &OxaPlayer::audio_codec_detect);
    connect(m_decoder.get(), &StreamThread::stream_ended, this, &OxaPlayer::streamEnded);
    m_decoder->start(QThread::InheritPriority);

    m_audioEightBit = false;
    if (m_audioEnabled)
        m_audioOut = m_audioFactory(m_decoder.get());
    if (m_audioOut) {
        if (m_audioMuted)
            m_audioOut->suspend();
        m_audioOut->startOutput();
        m_audioOut->start(QThread::InheritPriority);
    }
    m_decoder->setSoundWanted(m_audioOut != nullptr);
    m_initBuffering = true;
    m_now = 0;
    m_lastShownWall = 0;
    m_nextTs = 0;
    m_dueTs = 0;
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    m_timer.start();
}

void OxaPlayer::stop()
{
    m_timer.stop();
    if (m_decoder)
        m_decoder->stop();
    m_initBuffering = false;
    // What the stopped writers still report is moot.
    ++m_helperGeneration;
    ++m_lanGeneration;
    disposeAudio();
    m_ring->close();
    if (m_lanStream)
        m_lanStream->requestQuit();
    for (auto &receiver : m_receivers) {
        if (receiver)
            receiver->requestQuit();
    }
    // Join in a fixed order now that every stage was told to stop.
    if (m_decoder)
        m_decoder->wait();
    for (auto &receiver : m_receivers) {
        if (receiver)
            receiver->wait();
    }
    if (m_lanStream)
        m_lanStream->wait();
}

int OxaPlayer::bufferingPercent() const
{
    return m_ring->fillPercent();
}

int OxaPlayer::startRecord(const QString &path)
{
    if (m_pictureWidth == 0 || !m_decoder)
        return -1;
    return m_decoder->startRecord(path);
}

void OxaPlayer::stopRecord()
{
    if (m_decoder)
        m_decoder->stopRecord();
}

void OxaPlayer::muteAudio(bool mute)
{
    m_audioMuted = mute;
    if (!m_audioOut)
        return;
    if (mute)
        m_audioOut->suspend();
    else
        m_audioOut->resume();
}

QImage OxaPlayer::fullPicture() const
{
    return m_lastPicture ? m_converter.convert(*m_lastPicture) : QImage();
}

void OxaPlayer::resync()
{
    if (m_decoder)
        m_decoder->resync();
}

void OxaPlayer::audio_codec_detect(int kind)
{
    // Every decoder gives 16-bit signed samples, AMR included, so the output
    // format stays as it is; the announcement is passed on.
    qDebug("audio codec announced: %d", kind);
    emit audioCodecDetected(kind);
}

void OxaPlayer::on_timer_timeout()
{
    m_now = m_clock();
    if (!m_decoder || !m_decoder->peekVideo(&m_nextTs))
        return;
    // Differences are taken on the low 32 bits, as the camera's clock runs.
    const qint32 ahead = qint32(m_nextTs - m_dueTs);
    // Live: a picture is shown as soon as it is decoded; pacing it by its
    // timestamp would only hold it back. Playback keeps the recorded pace.
    if (!m_live && !m_initBuffering && std::abs(ahead) < k_timeBreakMs && (m_now - m_lastShownWall) < ahead)
        return;

    StreamThread::VideoEntry entry;
    {
        QMutexLocker lock(&m_displayMutex);
        // Live shows the newest picture and drops the backlog (the start-up
        // burst of a view, or pictures late after a stall), so that the
        // view never runs behind the camera.
        const int limit = m_live ? 0 : k_queueLimit;
        for (;;) {
            if (!m_decoder->popVideo(&entry))
                return;
            // A jump of the timestamps (a seek in playback, a camera clock
            // step) tells the window the new position. The first picture of
            // a run has nothing to jump from.
            if (!m_initBuffering && std::abs(qint32(entry.timestampMs - m_dueTs)) > k_timeBreakMs)
                emit rp_time_break(int((entry.timestampMs - m_baseTs + 500) / 1000));
            if (m_decoder->queuedVideo() <= limit)
                break;
            delete entry.picture; // late: dropped
            entry.picture = nullptr;
            ++m_droppedPictures;
        }
    }
    if (m_initBuffering) {
        qDebug("emit init buffer done");
        emit initBufferingDone();
        m_baseTs = entry.timestampMs;
        m_initBuffering = false;
    }
    m_lastShownWall = m_now;
    m_dueTs = entry.timestampMs;
    m_pictureWidth = entry.picture->width;
    m_pictureHeight = entry.picture->height;
    // A view of known size gets the picture at the size it shows it,
    // converted and scaled in one pass; the painter only copies it.
    const QImage image = m_displaySize.isEmpty()
        ? m_converter.convert(*entry.picture)
        : m_scaler.convert(*entry.picture, PictureScaler::fitted(pictureSize(), m_displaySize), m_converter);
    emit pictureShown(entry.timestampMs, entry.picture->arrivalMs);
    m_lastPicture.reset(entry.picture);
    emit update_display(image);
}
