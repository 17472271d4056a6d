/*
 * Implements loopBuffer's ring. writeData copies into m_data at m_writePos and adds to
 * m_available. readData copies out from m_readPos and refills what it read from m_silence. All
 * positions and counts move under m_mutex, in pieces that stop at the array's end, so a wrap takes
 * two copies.
 */
#include "LoopBuffer.h"

#include <algorithm>
#include <cstring>

loopBuffer::loopBuffer(QObject *parent)
    : QIODevice(parent)
    , m_data(k_size, '\0')
    , m_silence(k_size, '\0')
{
}

// Opens the device unbuffered if needed, so QIODevice keeps no buffer of its own in front of
// readData. Both arrays get the format's silence byte (127 for 8-bit, 0 otherwise), so later reads
// restore consumed bytes to the matching silence.
void loopBuffer::reset(bool eightBit)
{
    if (!isOpen())
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QMutexLocker lock(&m_mutex);
    m_readPos = 0;
    m_writePos = 0;
    m_available = 0;
    const char silence = eightBit ? char(127) : char(0);
    m_data.fill(silence);
    m_silence.fill(silence);
}

qint64 loopBuffer::bytesAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return std::max(0, m_available);
}

void loopBuffer::dropOld()
{
    QMutexLocker lock(&m_mutex);
    // Puts the read position 8,192 bytes behind the write position, wrapping: with m_writePos 1000
    // it becomes (1000 + 32768 - 8192) % 32768 = 25576.
    m_readPos = (m_writePos + k_size - k_keepAfterDrop) % k_size;
    m_available = k_keepAfterDrop;
}

qint64 loopBuffer::readData(char *data, qint64 maxLength)
{
    if (maxLength <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    const qint64 n = std::min<qint64>(std::max(0, m_available), maxLength);
    qint64 done = 0;
    while (done < n) {
        const qint64 piece = std::min<qint64>(n - done, k_size - m_readPos);
        std::memcpy(data + done, m_data.constData() + m_readPos, size_t(piece));
        std::memcpy(m_data.data() + m_readPos, m_silence.constData() + m_readPos, size_t(piece));
        m_readPos = (m_readPos + piece) % k_size;
        done += piece;
    }
    m_available -= int(n);
    // The rest of the request is silence: the output always gets whole
    // periods. A short read would leave PulseAudio waiting for the rest of
    // its start-up buffer, and the stream would never start playing.
    std::memset(data + n, m_silence.at(0), size_t(maxLength - n));
    return maxLength;
}

qint64 loopBuffer::writeData(const char *data, qint64 length)
{
    QMutexLocker lock(&m_mutex);
    qint64 done = 0;
    while (done < length) {
        // Stops each piece at the array's end: with m_writePos 32000 and 1000 bytes, 768 go to the
        // end and 232 to the start, leaving m_writePos at 232.
        const qint64 piece = std::min<qint64>(length - done, k_size - m_writePos);
        std::memcpy(m_data.data() + m_writePos, data + done, size_t(piece));
        m_writePos = (m_writePos + piece) % k_size;
        done += piece;
    }
    m_available += int(length);
    return length;
}
