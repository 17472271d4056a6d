#include "QMkv.h"

#include "MediaPackager.h"

#include <QMutexLocker>

#include <cstdio>

namespace {

constexpr int k_nalSps = 7;
constexpr int k_nalPps = 8;

int nalType(const char *data, const MediaPackager::NalUnit &unit)
{
    return quint8(data[unit.offset]) & 0x1F;
}

} // namespace

QMkv::QMkv(QObject *parent)
    : QObject(parent)
{
    m_scratch.reserve(k_scratchBytes);
}

QMkv::~QMkv()
{
    close();
}

int QMkv::open(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    delete m_packager;
    m_packager = new MediaPackager;
    if (m_packager->open(path) != 0) {
        delete m_packager;
        m_packager = nullptr;
        return -1;
    }
    m_started = false;
    m_firstTs = m_lastVideoTime = m_lastAudioTime = 0;
    m_lastVideoTs = m_recordBase = 0;
    m_haveBase = false;
    m_videoInterval = 0;
    m_audioClock = 0;
    return 0;
}

bool QMkv::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_packager != nullptr;
}

void QMkv::setVideo(int width, int height, int frameRate)
{
    Q_UNUSED(frameRate);
    QMutexLocker lock(&m_mutex);
    if (m_packager)
        m_packager->setVideo(width, height);
}

void QMkv::setAudio(int kind)
{
    QMutexLocker lock(&m_mutex);
    if (m_packager)
        m_packager->setAudio(kind);
}

void QMkv::close()
{
    QMutexLocker lock(&m_mutex);
    delete m_packager; // finishes the file
    m_packager = nullptr;
    m_started = false;
}

QByteArray QMkv::audioMarker()
{
    static const char k_marker[32] = {
        'R', 'I', 'F', 'F', char(0xBE), 0x66, 0x79, char(0xE1), char(0xE0), 0x01, char(0xE7),
        char(0xAF), char(0xF0), 0x00, 0x00, 0x00, char(0x80), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0};
    return QByteArray(k_marker, sizeof(k_marker));
}

bool QMkv::toLengthPrefixed(const char *data, int length, bool withParameterSets)
{
    m_scratch.clear();
    if (!data || length <= 0 || length > k_maxPacketBytes)
        return false;
    const auto units = MediaPackager::findNalUnits(data, length);
    for (const auto &unit : units) {
        const int type = nalType(data, unit);
        if (!withParameterSets && (type == k_nalSps || type == k_nalPps))
            continue;
        const quint32 size = quint32(unit.length);
        const char prefix[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        m_scratch.append(prefix, 4);
        m_scratch.append(data + unit.offset, unit.length);
    }
    return !m_scratch.isEmpty();
}

bool QMkv::startFile(const char *data, int length, qint64 time)
{
    const auto units = MediaPackager::findNalUnits(data, length);
    QByteArray sps, pps;
    for (const auto &unit : units) {
        const int type = nalType(data, unit);
        if (type == k_nalSps && sps.isEmpty())
            sps = QByteArray(data + unit.offset, unit.length);
        else if (type == k_nalPps && pps.isEmpty())
            pps = QByteArray(data + unit.offset, unit.length);
    }
    // Without both parameter sets the file could not be decoded: wait for the
    // next packet that carries them (a key frame).
    if (sps.isEmpty() || pps.isEmpty())
        return false;
    if (!m_packager->setVideoParameters(sps, pps) || !m_packager->writeHeader())
        return false;
    if (!toLengthPrefixed(data, length, false))
        return false;
    m_started = true;
    m_firstTs = time;
    m_lastVideoTime = 0;
    if (!m_packager->writeVideo(m_scratch.constData(), m_scratch.size(), true, 0))
        return false;
    const QByteArray marker = audioMarker();
    m_packager->writeAudio(marker.constData(), marker.size(), k_audioMarkerTime);
    m_lastAudioTime = k_audioMarkerTime;
    std::fputs("11111111111111audio encoder g726\n", stdout);
    std::fflush(stdout);
    return true;
}

bool QMkv::writeVideoLocked(const char *data, int length, bool keyFrame, qint64 time)
{
    if (!m_packager || !data || length <= 0 || length > k_maxPacketBytes)
        return false;
    if (!m_started)
        return startFile(data, length, time);
    // Strictly increasing: an equal or earlier time goes 1 ms after the last.
    qint64 relative = time - m_firstTs;
    if (relative <= m_lastVideoTime)
        relative = m_lastVideoTime + 1;
    if (!toLengthPrefixed(data, length, true))
        return false;
    m_lastVideoTime = relative;
    return m_packager->writeVideo(m_scratch.constData(), m_scratch.size(), keyFrame, relative);
}

bool QMkv::writeAudioLocked(const char *data, int length, qint64 time)
{
    if (!m_packager || !m_started || !data || length <= 0 || length > k_maxPacketBytes)
        return false;
    // The marker holds time 1, so the first packet of the audio clock (0)
    // would step back; keep the track's times strictly increasing.
    if (time <= m_lastAudioTime)
        time = m_lastAudioTime + 1;
    m_lastAudioTime = time;
    return m_packager->writeAudio(data, length, time);
}

bool QMkv::writeVideo(const char *data, int length, bool keyFrame, qint64 time)
{
    QMutexLocker lock(&m_mutex);
    return writeVideoLocked(data, length, keyFrame, time);
}

bool QMkv::writeAudio(const char *data, int length, qint64 time)
{
    QMutexLocker lock(&m_mutex);
    return writeAudioLocked(data, length, time);
}

bool QMkv::recordVideo(const char *data, int length, bool keyFrame, qint64 streamTs)
{
    QMutexLocker lock(&m_mutex);
    if (!m_packager)
        return false;
    // A jump of more than a second either way is cut out of the timeline:
    // the packet after it lands one picture interval after the one before it
    // (players that assume a constant rate would take 1 ms as a duplicate).
    const qint64 step = streamTs - m_lastVideoTs;
    if (m_haveBase && qAbs(step) > k_maxVideoGapMs)
        m_recordBase += step - m_videoInterval;
    else if (m_haveBase && step > 0)
        m_videoInterval = step;
    if (!m_haveBase) {
        m_recordBase = streamTs;
        m_haveBase = true;
    }
    m_lastVideoTs = streamTs;
    return writeVideoLocked(data, length, keyFrame, streamTs - m_recordBase);
}

bool QMkv::recordAudio(const char *data, int length)
{
    QMutexLocker lock(&m_mutex);
    // The audio clock starts with the first video block, so that both tracks
    // begin together.
    if (!m_started)
        return false;
    const bool ok = writeAudioLocked(data, length, m_audioClock);
    m_audioClock += k_audioPacketMs;
    return ok;
}
