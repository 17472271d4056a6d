/*
 * Keeps a fixed circle of bytes that writers fill through write() while holding mutex(), and that
 * one reader drains through read(). waitForData() sleeps on a condition that write(), endInput()
 * and close() wake. Each write also records the stream offset of its first byte with an arrival
 * time, so arrivalAt() can date a position being read. In buffering mode, read() delivers once the
 * held bytes pass the start threshold and stops below the stop threshold.
 */
#include "StreamRing.h"

#include "MediaClock.h"

#include <algorithm>
#include <cstring>

StreamRing::StreamRing(const QString &dumpPath, int capacity)
    : m_capacity(capacity > 0 ? capacity : k_capacity)
    , m_data(new char[static_cast<size_t>(m_capacity)])
{
    if (!dumpPath.isEmpty()) {
        m_dumpFile.setFileName(dumpPath);
        m_dumpFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
}

StreamRing::~StreamRing()
{
    close();
}

int StreamRing::write(const char *source, int length, qint64 arrivalMs)
{
    if (length <= 0)
        return 0;
    const int n = std::min(length, m_capacity - m_used);
    if (n <= 0)
        return 0;
    // The mark's offset is bytes already read plus bytes held, which is the stream offset of the
    // first new byte. It is added even when only part of length fits.
    addArrivalMarkLocked(m_readOffset + m_used, arrivalMs > 0 ? arrivalMs : steadyNowMs());
    // Example with capacity 16, read position 10, 4 bytes held and 5 new: writing starts at 14,
    // the first piece fills 14..15 and the other 3 bytes go to 0..2.
    const int writePos = (m_readPos + m_used) % m_capacity;
    const int first = std::min(n, m_capacity - writePos);
    std::memcpy(m_data.get() + writePos, source, static_cast<size_t>(first));
    if (n > first)
        std::memcpy(m_data.get(), source + first, static_cast<size_t>(n - first));
    m_used += n;
    m_dataArrived.wakeAll();
    return n;
}

int StreamRing::read(char *destination, int length)
{
    if (length <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    if (m_inputEnded) {
        m_ready = true; // nothing more comes to wait for
    } else if (m_bufferingMode) {
        if (m_used > k_startThreshold)
            m_ready = true;
        else if (m_used < k_stopThreshold)
            m_ready = false;
    }
    if (!m_ready)
        return 0;
    const int n = std::min(m_used, length);
    const int first = std::min(n, m_capacity - m_readPos);
    std::memcpy(destination, m_data.get() + m_readPos, static_cast<size_t>(first));
    if (n > first)
        std::memcpy(destination + first, m_data.get(), static_cast<size_t>(n - first));
    if (n > 0 && m_dumpFile.isOpen()) {
        m_dumpFile.write(destination, n);
        m_dumpFile.flush();
    }
    m_readPos = (m_readPos + n) % m_capacity;
    m_used -= n;
    m_readOffset += n;
    return n;
}

void StreamRing::addArrivalMarkLocked(qint64 offset, qint64 arrivalMs)
{
    if (m_markCount > 0) {
        const ArrivalMark &last = m_marks[(m_firstMark + m_markCount - 1) % k_arrivalMarks];
        // Bytes of one receive, or of the same millisecond, share a mark.
        if (last.arrivalMs == arrivalMs)
            return;
    }
    if (m_markCount == k_arrivalMarks)
        return;
    m_marks[(m_firstMark + m_markCount) % k_arrivalMarks] = { offset, arrivalMs };
    ++m_markCount;
}

// Example: with marks (0, 100 ms), (500, 120 ms) and (900, 130 ms), offset 600 drops the first
// mark and returns 120. The last mark is never dropped, so any later offset gets its time.
qint64 StreamRing::arrivalAt(qint64 offset)
{
    QMutexLocker lock(&m_mutex);
    if (m_markCount == 0)
        return steadyNowMs();
    // Forget the marks that end at or before offset: the one reader asks no
    // earlier offset again.
    while (m_markCount > 1 && m_marks[(m_firstMark + 1) % k_arrivalMarks].offset <= offset) {
        m_firstMark = (m_firstMark + 1) % k_arrivalMarks;
        --m_markCount;
    }
    return m_marks[m_firstMark].arrivalMs;
}

qint64 StreamRing::readOffset() const
{
    QMutexLocker lock(&m_mutex);
    return m_readOffset;
}

bool StreamRing::deliverableLocked() const
{
    if (m_used == 0)
        return false;
    if (m_inputEnded)
        return true;
    if (!m_bufferingMode)
        return m_ready;
    // Mirrors the threshold rule of read(): what the next read would decide.
    if (m_used > k_startThreshold)
        return true;
    if (m_used < k_stopThreshold)
        return false;
    return m_ready;
}

void StreamRing::waitForData(int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    // Returns at once when a read could deliver. A wake-up or a timeout both just return, so the
    // caller reads and calls again.
    if (m_closed || m_inputEnded || deliverableLocked())
        return;
    m_dataArrived.wait(&m_mutex, static_cast<unsigned long>(std::max(0, timeoutMs)));
}

int StreamRing::fillPercent() const
{
    const qint64 used = this->used();
    // Example: 575488 bytes held give (575488 - 102400) * 100 / 946176 = 50. At or below the stop
    // threshold the result is 0, and at or above the start threshold it is 100.
    const qint64 percent = (used - k_stopThreshold) * 100 / (k_startThreshold - k_stopThreshold);
    return static_cast<int>(std::clamp<qint64>(percent, 0, 100));
}

int StreamRing::used() const
{
    QMutexLocker lock(&m_mutex);
    return m_used;
}

int StreamRing::freeSpace() const
{
    return m_capacity - m_used;
}

void StreamRing::endInput()
{
    QMutexLocker lock(&m_mutex);
    m_inputEnded = true;
    m_dataArrived.wakeAll();
}

bool StreamRing::drained() const
{
    QMutexLocker lock(&m_mutex);
    return m_inputEnded && m_used == 0;
}

void StreamRing::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    if (m_dumpFile.isOpen())
        m_dumpFile.close();
    m_dataArrived.wakeAll();
}
