/*
 * Encodes EBML elements into byte arrays and streams a Matroska file made of one Segment whose
 * Clusters hold SimpleBlocks. The Segment and each Cluster start with the 8-byte unknown size, and
 * their file offsets are kept. patchSize later seeks back, overwrites a size field with fixedSize8
 * and returns to the end. Calls run open, then writeHeader, then any number of writeBlock, then
 * finish; the destructor and the next open also call finish.
 */
#include "MatroskaWriter.h"

#include <cstring>

namespace {

// 8-byte size field meaning "unknown"; patched to the real size later.
const char k_unknownSize[8] = {0x01, char(0xFF), char(0xFF), char(0xFF),
                               char(0xFF), char(0xFF), char(0xFF), char(0xFF)};

// Writes the low `bytes` bytes of value, most significant first; any higher bytes are dropped.
void appendBigEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// 8-byte size field holding a known size: marker 0x01 then 7 bytes.
QByteArray fixedSize8(quint64 size)
{
    QByteArray out;
    // A first byte of 0x01 declares an 8-byte size, so this field can replace the unknown size in
    // place without moving any data.
    out.append(char(0x01));
    appendBigEndian(out, size, 7);
    return out;
}

} // namespace

MatroskaWriter::MatroskaWriter() = default;

MatroskaWriter::~MatroskaWriter()
{
    // If a file is still open, patches its pending sizes and closes it.
    finish();
}

void MatroskaWriter::appendId(QByteArray &out, quint32 id)
{
    // IDs carry their own length marker, so only leading zero bytes drop.
    int bytes = 4;
    // Example: 0xE7 shrinks from 4 bytes to 1, while 0x1A45DFA3 keeps all 4.
    while (bytes > 1 && (id >> (8 * (bytes - 1))) == 0)
        --bytes;
    appendBigEndian(out, id, bytes);
}

void MatroskaWriter::appendSize(QByteArray &out, quint64 size)
{
    // Length n holds 7n value bits; the all-ones value is reserved (unknown).
    int bytes = 1;
    // Grows until size lies below the all-ones value of that length. Example: 126 stays one byte
    // (0xFE); 127 would be all ones, so it takes two bytes (0x407F).
    while (bytes < 8 && size >= (quint64(1) << (7 * bytes)) - 1)
        ++bytes;
    // The marker bit sits just above the 7n value bits and tells a reader how long the field is.
    const quint64 marker = quint64(1) << (7 * bytes);
    appendBigEndian(out, size | marker, bytes);
}

void MatroskaWriter::appendUInt(QByteArray &out, quint32 id, quint64 value)
{
    // Minimal big-endian width of at least one byte: 0 becomes one zero byte, and 50000 takes two
    // bytes.
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    appendId(out, id);
    appendSize(out, quint64(bytes));
    appendBigEndian(out, value, bytes);
}

void MatroskaWriter::appendFloat(QByteArray &out, quint32 id, double value)
{
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "double must be 8 bytes");
    // Copies the raw IEEE bits so the value can be written big-endian like any integer.
    std::memcpy(&bits, &value, sizeof(bits));
    appendId(out, id);
    appendSize(out, 8);
    appendBigEndian(out, bits, 8);
}

void MatroskaWriter::appendString(QByteArray &out, quint32 id, const QByteArray &text)
{
    appendBinary(out, id, text);
}

void MatroskaWriter::appendBinary(QByteArray &out, quint32 id, const QByteArray &data)
{
    appendId(out, id);
    appendSize(out, quint64(data.size()));
    out.append(data);
}

void MatroskaWriter::appendMaster(QByteArray &out, quint32 id, const QByteArray &children)
{
    appendBinary(out, id, children);
}

void MatroskaWriter::appendSimpleBlock(QByteArray &out, int track, qint16 relativeTicks,
                                       bool keyFrame, const char *data, int length)
{
    appendId(out, k_simpleBlock);
    // Payload is the frame plus 4 header bytes: the track vint, two timecode bytes and the flags
    // byte.
    appendSize(out, quint64(length) + 4);
    out.append(char(0x80 | (track & 0x7F)));
    appendBigEndian(out, quint16(relativeTicks), 2);
    out.append(char(keyFrame ? 0x80 : 0x00));
    out.append(data, length);
}

qint64 MatroskaWriter::toTicks(qint64 ms) const
{
    // With a scale of 50,000 ns, 1000 ms gives 20,000 ticks.
    return ms * 1000000 / qint64(m_timecodeScale);
}

bool MatroskaWriter::open(const QString &path)
{
    finish();
    m_file.setFileName(path);
    // A recording is the user's alone (0600), before a byte of it is written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_file.close();
        return false;
    }
    m_headerWritten = false;
    m_failed = false;
    // Offsets start at -1, so closeCluster and finish skip patching until each offset is known.
    m_segmentSizeOffset = m_durationOffset = m_clusterSizeOffset = -1;
    m_anyBlock = false;
    return true;
}

bool MatroskaWriter::writeHeader(const QByteArray &ebmlHead, const QByteArray &info,
                                 int durationOffset, const QByteArray &tracks)
{
    if (!m_file.isOpen() || m_headerWritten || m_failed)
        return false;
    QByteArray out = ebmlHead;
    appendId(out, k_segment);
    // Points at the Segment's size field, which follows the ID; adding m_file.pos() turns the
    // buffer offset into a file offset.
    m_segmentSizeOffset = m_file.pos() + out.size();
    out.append(k_unknownSize, sizeof(k_unknownSize));
    // A duration offset whose 8 bytes would fall outside info is ignored, so finish never writes
    // outside the Info element.
    if (durationOffset >= 0 && durationOffset + 8 <= info.size())
        m_durationOffset = m_file.pos() + out.size() + durationOffset;
    out.append(info);
    out.append(tracks);
    // The whole header goes out in one write and is flushed before the first block.
    if (m_file.write(out) != out.size() || !m_file.flush()) {
        m_failed = true;
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool MatroskaWriter::patchSize(qint64 sizeOffset, quint64 size)
{
    // Remembers the end so the next block is appended after the last one, not after the patched
    // field.
    const qint64 end = m_file.pos();
    const QByteArray field = fixedSize8(size);
    const bool ok = m_file.seek(sizeOffset) && m_file.write(field) == field.size()
        && m_file.seek(end);
    return ok;
}

bool MatroskaWriter::closeCluster()
{
    if (m_clusterSizeOffset < 0)
        return true;
    // Counts the bytes from after the 8-byte size field to the current end, which is the Cluster's
    // body.
    const quint64 size = quint64(m_file.pos() - m_clusterSizeOffset - 8);
    const bool ok = patchSize(m_clusterSizeOffset, size);
    // Cleared even on failure, so the same field is not patched twice.
    m_clusterSizeOffset = -1;
    return ok;
}

bool MatroskaWriter::writeBlock(int track, qint64 timeMs, bool keyFrame, const char *data,
                                int length)
{
    if (!m_headerWritten || m_failed || length < 0 || !data)
        return false;
    const qint64 ticks = toTicks(timeMs);
    qint64 relative = ticks - m_clusterTicks;
    QByteArray out;
    out.reserve(length + 48);
    // A new Cluster starts when none is open, when the relative time does not fit 16 signed bits,
    // or when the span reaches one second. Example at 50,000 ns per tick: with a Cluster at tick
    // 0, a block at 1000 ms is tick 20,000, and 20,000 >= toTicks(1000), so a new Cluster begins.
    if (m_clusterSizeOffset < 0 || relative < k_minRelativeTicks || relative > k_maxRelativeTicks
        || relative >= toTicks(k_maxClusterSpanMs)) {
        if (!closeCluster()) {
            m_failed = true;
            return false;
        }
        appendId(out, k_cluster);
        m_clusterSizeOffset = m_file.pos() + out.size();
        out.append(k_unknownSize, sizeof(k_unknownSize));
        // Cluster timecodes are unsigned; the recorder's times start at 0.
        m_clusterTicks = qMax<qint64>(0, ticks);
        appendUInt(out, k_timecode, quint64(m_clusterTicks));
        // Recomputed against the new Cluster: it is 0 for non-negative times, and the negative
        // tick itself when the time was below 0.
        relative = ticks - m_clusterTicks;
    }
    appendSimpleBlock(out, track, qint16(relative), keyFrame, data, length);
    // One write per block, then straight to the operating system: a killed
    // process leaves whole blocks behind.
    if (m_file.write(out) != out.size() || !m_file.flush()) {
        m_failed = true;
        return false;
    }
    // Keeps the minimum and maximum tick seen, so blocks written out of order still give the full
    // span for Duration.
    if (!m_anyBlock || ticks < m_firstTicks)
        m_firstTicks = ticks;
    if (!m_anyBlock || ticks > m_lastTicks)
        m_lastTicks = ticks;
    m_anyBlock = true;
    return true;
}

void MatroskaWriter::finish()
{
    if (!m_file.isOpen())
        return;
    if (m_headerWritten && !m_failed) {
        closeCluster();
        if (m_durationOffset >= 0) {
            QByteArray duration;
            // appendFloat builds the ID, size and payload. Only the last 8 bytes, the payload,
            // overwrite the 0.0 placeholder; the value is in ticks.
            appendFloat(duration, k_duration, double(m_anyBlock ? m_lastTicks - m_firstTicks : 0));
            const QByteArray payload = duration.right(8);
            const qint64 end = m_file.pos();
            if (m_file.seek(m_durationOffset))
                m_file.write(payload);
            m_file.seek(end);
        }
        // The Segment size counts everything after its 8-byte size field up to the end of the
        // file.
        patchSize(m_segmentSizeOffset, quint64(m_file.size() - m_segmentSizeOffset - 8));
    }
    m_file.close();
    // Cleared so writeBlock refuses until a new file gets a header.
    m_headerWritten = false;
}
