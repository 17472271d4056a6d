/*
 * Moves decoded sound from a StreamThread into a loopBuffer on the audio thread and plays that
 * buffer through a QAudioOutput kept by the player's thread. init() must succeed before
 * startOutput() does anything; startOutput() opens the output and starts a timer that rebuilds it
 * when processedUSecs stops moving. run() repeats pass() until requestStop() sets the atomic flag.
 */
#include "Audio.h"

#include "LoopBuffer.h"
#include "PcmFrame.h"
#include "StreamThread.h"

#include <QAudioOutput>
#include <QDebug>

#include <cstdlib>

audio::audio(StreamThread *decoder, QObject *parent)
    : QThread(parent)
    , m_decoder(decoder)
    , m_buffer(new loopBuffer)
{
    m_watch.setInterval(k_watchMs);
    connect(&m_watch, &QTimer::timeout, this, &audio::watchOutput);
}

audio::~audio()
{
    requestStop();
    // Waiting first means run() has returned, so pass() is no longer writing into the buffer when
    // stopOutput() closes it.
    wait();
    stopOutput();
}

int audio::init(bool eightBit)
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(eightBit ? 8 : 16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    // The decoders give signed samples; read as unsigned they would be noise.
    format.setSampleType(eightBit ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qDebug("don't support and return");
        return -1;
    }
    m_device = device;
    m_format = format;
    m_output.reset(new QAudioOutput(device, format));
    m_buffer->reset(eightBit);
    return 0;
}

void audio::startOutput()
{
    if (!m_output)
        return;
    openOutput();
    m_watch.start();
}

void audio::openOutput()
{
    m_output->setBufferSize(k_outputBufferBytes);
    m_output->start(m_buffer.get());
    if (m_suspended)
        m_output->suspend();
    // -1 is never a real processed count, so the first watch after opening records progress
    // instead of counting a stall.
    m_lastProcessedUs = -1;
    m_watchesWithoutProgress = 0;
}

void audio::watchOutput()
{
    if (!m_output || m_suspended) {
        m_watchesWithoutProgress = 0;
        return;
    }
    const qint64 processed = m_output->processedUSecs();
    const bool stopped = m_output->state() == QAudio::StoppedState;
    if (!stopped && processed != m_lastProcessedUs) {
        m_lastProcessedUs = processed;
        m_watchesWithoutProgress = 0;
        return;
    }
    // With 500 ms watches, the count reaches 4 after about 2 s with no progress, and only then is
    // the output rebuilt.
    if (++m_watchesWithoutProgress < k_stalledWatches)
        return;
    qDebug("sound output stalled (state %d, error %d): opened again", int(m_output->state()),
           int(m_output->error()));
    m_output->stop();
    m_output.reset(new QAudioOutput(m_device, m_format));
    ++m_reopens;
    openOutput();
}

void audio::stopOutput()
{
    m_watch.stop();
    m_buffer->close();
    if (m_output)
        m_output->stop();
}

void audio::suspend()
{
    m_suspended = true;
    if (m_output)
        m_output->suspend();
}

void audio::resume()
{
    m_suspended = false;
    m_watchesWithoutProgress = 0;
    if (m_output)
        m_output->resume();
}

void audio::requestStop()
{
    m_stop = true;
}

bool audio::pass()
{
    qint64 peekTs = 0;
    if (!m_decoder || !m_decoder->peekAudio(&peekTs))
        return false;
    // Old data is dropped only when frames arrive under 200 ms apart while the buffer already
    // holds more than 29491 bytes.
    if (std::abs(qint32(peekTs - m_lastTs)) < k_closeTimestampsMs && m_buffer->bytesAvailable() > k_fullThreshold) {
        m_buffer->dropOld();
        qDebug("audio comes too fast, drop old data.");
    }
    PcmFrame *frame = m_decoder->popAudio();
    if (!frame)
        return false;
    m_lastTs = frame->timestampMs;
    // A frame of any other size is still popped, deleted and sets m_lastTs, but its sound is not
    // played.
    if (frame->size() == k_playedFrameBytes)
        m_buffer->writeData(frame->data.constData(), frame->size());
    delete frame;
    return true;
}

void audio::run()
{
    while (!m_stop) {
        // Sleeps only when nothing was taken, so a backlog is drained without pauses.
        if (!pass())
            msleep(10);
    }
}
