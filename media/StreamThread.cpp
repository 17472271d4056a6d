/*
 * Runs one player's decoding loop on its own thread. run() opens a stream reader over the ring and
 * takes each packet from the framed record reader or from the demuxer. Each packet passes the
 * resync rule in admitPacket(), and admitted ones go to handle(), which records and decodes them.
 * Pictures and sound frames go into two queues, each under its own mutex, that other threads peek
 * and pop. The loop pauses while the picture queue is full and ends on a stop request, a closed
 * ring or the end of the stream, reported through stream_ended().
 */
#include "StreamThread.h"

#include "DecoderContext.h"
#include "MediaFrame.h"
#include "PcmFrame.h"
#include "StreamIOContext.h"
#include "StreamRing.h"
#include "YuvPicture.h"

#include <QDebug>

#include <cstdlib>
#include <cstring>

namespace {

// How long the thread waits for the ring when no whole frame is there; the
// ring wakes it as soon as bytes arrive.
constexpr int k_frameWaitMs = 10;
constexpr int k_stopPollMs = 10;

} // namespace

StreamThread::StreamThread(StreamRing *ring, QObject *parent)
    : QThread(parent)
    , m_ring(ring)
    , m_decoder(new DecoderContext)
{
}

StreamThread::~StreamThread()
{
    // Stopping first lets run() leave its loop. After wait(), this frees what it queued after
    // stop() cleared the queues.
    stop();
    wait();
    clearQueues();
}

void StreamThread::stop()
{
    m_stopRequested = true;
    m_running = false;
    // Queued pictures and frames are deleted here, so only entries already popped stay valid.
    clearQueues();
}

void StreamThread::clearQueues()
{
    {
        QMutexLocker lock(&m_videoMutex);
        for (VideoEntry &entry : m_videoQueue)
            delete entry.picture;
        m_videoQueue.clear();
    }
    QMutexLocker lock(&m_audioMutex);
    for (PcmFrame *frame : m_audioQueue)
        delete frame;
    m_audioQueue.clear();
}

bool StreamThread::peekVideo(qint64 *timestampMs)
{
    QMutexLocker lock(&m_videoMutex);
    if (m_videoQueue.empty())
        return false;
    *timestampMs = m_videoQueue.front().timestampMs;
    return true;
}

bool StreamThread::popVideo(VideoEntry *entry)
{
    QMutexLocker lock(&m_videoMutex);
    if (m_videoQueue.empty())
        return false;
    *entry = m_videoQueue.front();
    m_videoQueue.pop_front();
    return true;
}

int StreamThread::queuedVideo()
{
    QMutexLocker lock(&m_videoMutex);
    return int(m_videoQueue.size());
}

void StreamThread::pushVideo(YuvPicture *picture, qint64 timestampMs)
{
    QMutexLocker lock(&m_videoMutex);
    m_videoQueue.push_back({ timestampMs, picture });
}

bool StreamThread::peekAudio(qint64 *timestampMs)
{
    QMutexLocker lock(&m_audioMutex);
    if (m_audioQueue.empty())
        return false;
    *timestampMs = m_audioQueue.front()->timestampMs;
    return true;
}

PcmFrame *StreamThread::popAudio()
{
    QMutexLocker lock(&m_audioMutex);
    if (m_audioQueue.empty())
        return nullptr;
    PcmFrame *frame = m_audioQueue.front();
    m_audioQueue.pop_front();
    return frame;
}

void StreamThread::pushAudio(PcmFrame *frame)
{
    QMutexLocker lock(&m_audioMutex);
    m_audioQueue.push_back(frame);
    // Example: pushing while 32 frames wait deletes the oldest, keeping the newest 32.
    while (m_audioQueue.size() > size_t(k_maxQueuedSound)) {
        delete m_audioQueue.front();
        m_audioQueue.pop_front();
    }
}

int StreamThread::queuedAudio()
{
    QMutexLocker lock(&m_audioMutex);
    return int(m_audioQueue.size());
}

int StreamThread::startRecord(const QString &path)
{
    return m_decoder->startRecord(path);
}

void StreamThread::stopRecord()
{
    m_decoder->stopRecord();
}

void StreamThread::resync()
{
    m_syncState = SkipUntilBreak;
}

bool StreamThread::admitPacket(bool video, bool keyFrame, qint64 timestampMs)
{
    int state = m_syncState;
    if (state == SkipUntilBreak) {
        if (video) {
            // Only video timestamps are compared. Example: after 5000 ms a packet at 6200 ms
            // differs by 1200, over k_timeBreakMs, so the state moves to WaitKeyFrame; this packet
            // is still dropped.
            if (std::llabs(timestampMs - m_previousTs) > k_timeBreakMs)
                m_syncState.compare_exchange_strong(state, WaitKeyFrame);
            m_previousTs = timestampMs;
        }
        return false;
    }
    if (state == WaitKeyFrame) {
        // Audio and non-key video are dropped until a video key frame comes.
        if (!video || !keyFrame)
            return false;
        // If resync() stored SkipUntilBreak after the load, the exchange fails and the resync
        // stands; this key frame is still handled.
        m_syncState.compare_exchange_strong(state, Normal);
    }
    m_previousTs = timestampMs;
    return true;
}

int StreamThread::framedAudioKind(quint32 kind)
{
    switch (kind & MediaFrameHead::k_codecMask) {
    case MediaFrameHead::k_amr:
        return DecoderContext::Amr;
    case MediaFrameHead::k_g726:
        return DecoderContext::G726;
    default:
        return DecoderContext::OwnCodec;
    }
}

int StreamThread::demuxedAudioKind(const char *data, int length)
{
    static const char amrHead[4] = { 0x3C, char(0x91), 0x17, 0x16 };
    // Only the first four bytes are compared, to a fixed signature or a RIFF header; anything
    // shorter or different counts as the own codec.
    if (length >= 4 && std::memcmp(data, amrHead, 4) == 0) {
        qDebug("audio amr 111111111111111!!!!");
        return DecoderContext::Amr;
    }
    if (length >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
        qDebug("audio g726 22222222222222222222!!!!");
        return DecoderContext::G726;
    }
    return DecoderContext::OwnCodec;
}

void StreamThread::handle(const char *data, int length, bool video, bool keyFrame, qint64 timestampMs,
                          quint32 framedKind, qint64 arrivalMs)
{
    if (video) {
        m_decoder->recordVideo(data, length, keyFrame, timestampMs);
        m_decoder->decodeVideo(data, length, timestampMs, arrivalMs,
                               [this](YuvPicture *picture, qint64 ts) { pushVideo(picture, ts); });
        return;
    }
    // The codec kind is fixed by the first audio packet handled in the run and announced once.
    if (!m_audioCodecAnnounced) {
        m_audioKind = m_framed ? framedAudioKind(framedKind) : demuxedAudioKind(data, length);
        m_audioCodecAnnounced = true;
        emit audio_encoder_detect(m_audioKind);
        qDebug("11111111111111send audio coedec type %d", m_audioKind);
    }
    // G.726 sound is recorded even when no one plays it; decoding below runs only when sound is
    // wanted.
    if (m_audioKind == DecoderContext::G726)
        m_decoder->recordAudio(data, length);
    if (!m_soundWanted)
        return;
    const int decoded = m_decoder->decodeAudio(m_audioKind, data, length);
    if (decoded < 0)
        return;
    if (PcmFrame *frame = m_decoder->makePcmFrame(decoded, timestampMs))
        pushAudio(frame);
}

void StreamThread::run()
{
    StreamIOContext io;
    io.setStopFlag(&m_stopRequested);
    const int mode = io.open(m_ring, QString());
    if (mode < 0 || !m_decoder->open(&io, mode)) {
        m_running = false;
        // A decoder stopped while it waited for the stream's first bytes
        // (a player that connects again) did not fail.
        if (!m_stopRequested)
            emit signal_error();
        emit stream_ended(m_stopRequested ? Stopped : OpenFailed);
        return;
    }
    m_framed = mode == StreamIOContext::Framed;
    // A stop requested while open() waited keeps the loop from starting.
    m_running = !m_stopRequested;
    m_syncState = Normal;
    m_previousTs = 0;
    bool endOfStream = false;
    while (m_running && !m_stopRequested) {
        // Back-pressure: with 60 pictures waiting, stop reading, which lets the
        // ring (and in playback the camera's sending) hold back. The queue is
        // looked at every 10 ms, so reading resumes as soon as the player has
        // taken pictures rather than after a fixed half second.
        while (queuedVideo() >= k_maxQueuedPictures && !m_stopRequested)
            msleep(k_stopPollMs);
        if (m_stopRequested)
            break;
        const char *data = nullptr;
        int length = 0;
        bool video = false;
        bool keyFrame = false;
        qint64 ts = 0;
        quint32 kind = 0;
        if (m_framed) {
            // Taken before nextFrame() so that a call that consumed nothing can be told apart from
            // one still taking bytes.
            const int unread = io.unreadBytes();
            data = io.nextFrame(&length, &kind, &ts);
            if (!data) {
                if (m_ring->isClosed())
                    break;
                // The sender closed the stream and every whole frame was
                // handed out: what is left can never complete.
                if (io.unreadBytes() == unread && m_ring->drained()) {
                    endOfStream = !m_stopRequested;
                    break;
                }
                m_ring->waitForData(k_frameWaitMs);
                continue;
            }
            // A record is a key frame when bits 1 and 2 of its kind are both clear, and video
            // unless the audio bit is set.
            keyFrame = (kind & 6) == 0;
            video = !(kind & MediaFrameHead::k_audio);
        } else if (!m_decoder->readPacket(&data, &length, &video, &keyFrame, &ts)) {
            endOfStream = !m_stopRequested;
            break;
        }
        if (admitPacket(video, keyFrame, ts)) {
            // When the frame's first byte left the socket: the start of the
            // delay the probe reports.
            qint64 arrival = 0;
            if (video) {
                // A demuxed packet is dated at its byte position, or at the ring's read offset
                // when the position is negative; audio keeps 0.
                const qint64 position = m_framed ? -1 : m_decoder->packetPosition();
                arrival = m_framed ? io.frameArrivalMs()
                                   : m_ring->arrivalAt(position >= 0 ? position : m_ring->readOffset());
            }
            handle(data, length, video, keyFrame, ts, kind, arrival);
        }
        // Every demuxed packet is released, whether admitted or dropped.
        if (!m_framed)
            m_decoder->releasePacket();
    }
    // A loop that ends without a stop request, such as on a closed ring, also reports EndOfStream.
    emit stream_ended(endOfStream || !m_stopRequested ? EndOfStream : Stopped);
}
