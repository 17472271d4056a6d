/*
 * Assembles a two-track Matroska recording on top of MatroskaWriter and supplies the H.264 parsing
 * it needs. setVideoParameters turns the stream's SPS and PPS into an AVC configuration record and
 * reads the cropped picture size through a bit reader over the SPS. ebmlHead, info and tracks
 * build the header elements that writeHeader hands to the writer once; findNalUnits splits Annex B
 * buffers for callers. Calls run open, then setVideo, setAudio and setVideoParameters, then
 * writeHeader, before the writer accepts blocks from writeVideo and writeAudio.
 */
#include "MediaPackager.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

namespace {

// Reads the RBSP of a NAL unit (emulation prevention bytes removed) bit by
// bit; every read past the end fails instead of inventing bits.
class BitReader
{
public:
    // Drops each 0x03 that follows two zero bytes, so 00 00 03 01 becomes 00 00 01. The zero count
    // resets after a drop, so a following 00 00 03 is handled the same way.
    explicit BitReader(const QByteArray &nal)
    {
        m_bytes.reserve(nal.size());
        int zeros = 0;
        for (int i = 0; i < nal.size(); ++i) {
            const quint8 byte = quint8(nal.at(i));
            if (zeros >= 2 && byte == 0x03) {
                zeros = 0;
                continue;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            m_bytes.append(char(byte));
        }
    }

    // Bits are read most significant first; m_pos counts bits, not bytes.
    bool bit(quint32 *out)
    {
        if (m_pos >= qint64(m_bytes.size()) * 8)
            return false;
        *out = (quint8(m_bytes.at(int(m_pos / 8))) >> (7 - m_pos % 8)) & 1;
        ++m_pos;
        return true;
    }
    bool bits(int count, quint32 *out)
    {
        quint32 value = 0;
        // Builds the value MSB first; on a short read *out is left untouched.
        for (int i = 0; i < count; ++i) {
            quint32 b = 0;
            if (!bit(&b))
                return false;
            value = (value << 1) | b;
        }
        *out = value;
        return true;
    }
    // Exp-Golomb, unsigned; codes longer than 32 bits are refused.
    bool ue(quint32 *out)
    {
        // Counts leading zeros, then reads that many more bits. Example: 00111 has two zeros and
        // rest 11 (3), giving 2^2 - 1 + 3 = 6.
        int zeros = 0;
        quint32 b = 0;
        while (true) {
            if (!bit(&b))
                return false;
            if (b)
                break;
            // More than 31 zeros would need a value wider than 32 bits.
            if (++zeros > 31)
                return false;
        }
        quint32 rest = 0;
        if (!bits(zeros, &rest))
            return false;
        *out = quint32((quint64(1) << zeros) - 1 + rest);
        return true;
    }
    bool se(qint32 *out)
    {
        quint32 code = 0;
        if (!ue(&code))
            return false;
        *out = (code & 1) ? qint32((code + 1) / 2) : -qint32(code / 2);
        return true;
    }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

bool skipScalingList(BitReader &r, int size)
{
    // Only moves past a scaling list. Deltas are read while next is non-zero; once next becomes 0,
    // the remaining entries repeat last and consume no bits.
    qint32 last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            qint32 delta = 0;
            if (!r.se(&delta))
                return false;
            // Wraps the sum into 0..255 for deltas from -128 to 127.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

// Lowest byte first, the order in which WAVEFORMATEX fields are stored.
void appendLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Reports a header error the way the recorder always has: source and line.
void logHeaderError(int line)
{
    // Prints a fixed tag and the caller's line number through qDebug.
    qDebug("%s %d \n", "mediapak", line);
}

} // namespace

MediaPackager::MediaPackager(QObject *parent)
    : QObject(parent)
{
    // Writer ticks must use the same scale that info() writes as TimecodeScale, so 1 ms is 20
    // ticks in both places.
    m_writer.setTimecodeScale(k_timecodeScale);
}

MediaPackager::~MediaPackager()
{
    // Patches the sizes and Duration before the writer member is destroyed.
    m_writer.finish();
}

int MediaPackager::open(const QString &path)
{
    return m_writer.open(path) ? 0 : -1;
}

void MediaPackager::setVideo(int width, int height)
{
    m_videoWidth = width;
    m_videoHeight = height;
    // A non-empty codec ID is one of the conditions writeHeader checks.
    m_videoCodecId = "V_MPEG4/ISO/AVC";
}

void MediaPackager::setAudio(int kind)
{
    // Any kind outside 0..3 falls back to 0, the PCM track. The kind also indexes the format tag
    // table in waveFormat.
    m_audioKind = kind >= 0 && kind <= 3 ? kind : 0;
}

bool MediaPackager::setVideoParameters(const QByteArray &sps, const QByteArray &pps)
{
    // profile, compatibility and level follow the SPS header byte.
    if (sps.size() < 4 || pps.isEmpty() || sps.size() > 0xFFFF || pps.size() > 0xFFFF)
        return false;
    // Sizes above 0xFFFF are refused because the record stores each length in 16 bits.
    m_videoCodecPrivate = avcConfiguration(sps, pps);
    int width = 0, height = 0;
    // The SPS-coded size wins only when it parses; otherwise the size from setVideo stays.
    if (spsPictureSize(sps, &width, &height)) {
        m_videoWidth = width;
        m_videoHeight = height;
    }
    return true;
}

QByteArray MediaPackager::ebmlHead()
{
    using W = MatroskaWriter;
    QByteArray head;
    W::appendUInt(head, W::k_ebmlVersion, 1);
    W::appendUInt(head, W::k_ebmlReadVersion, 1);
    // A max ID length of 4 and a size length of 8 match the widest fields appendId and appendSize
    // produce.
    W::appendUInt(head, W::k_ebmlMaxIdLength, 4);
    W::appendUInt(head, W::k_ebmlMaxSizeLength, 8);
    W::appendString(head, W::k_docType, "matroska");
    W::appendUInt(head, W::k_docTypeVersion, 2);
    W::appendUInt(head, W::k_docTypeReadVersion, 2);
    QByteArray out;
    W::appendMaster(out, W::k_ebml, head);
    return out;
}

QByteArray MediaPackager::info(int *durationOffset)
{
    using W = MatroskaWriter;
    QByteArray children;
    W::appendString(children, W::k_muxingApp, "Haali Matroska Writer b0");
    W::appendString(children, W::k_writingApp, "x264");
    W::appendUInt(children, W::k_timecodeScale, k_timecodeScale);
    W::appendFloat(children, W::k_duration, 0.0);
    QByteArray out;
    W::appendMaster(out, W::k_info, children);
    if (durationOffset)
        *durationOffset = out.size() - 8;
    return out;
}

QByteArray MediaPackager::waveFormat() const
{
    // WAVEFORMATEX, little-endian, no extra bytes.
    static const quint16 k_formatTags[] = {0, 0x0045, 0x0057, 0x0058};
    // 18 bytes: tag 2, channels 2, rate 4, bytes per second 4, block align 2, bits 2, and an extra
    // size of 0 in 2 bytes.
    QByteArray out;
    appendLittleEndian(out, k_formatTags[m_audioKind], 2);
    appendLittleEndian(out, quint32(m_audioChannels), 2);
    appendLittleEndian(out, quint32(m_audioSampleRate), 4);
    appendLittleEndian(out, quint32(m_audioBytesPerSecond), 4);
    appendLittleEndian(out, quint32(m_audioBlockAlign), 2);
    appendLittleEndian(out, quint32(m_audioBitsPerSample), 2);
    appendLittleEndian(out, 0, 2);
    return out;
}

QByteArray MediaPackager::tracks() const
{
    using W = MatroskaWriter;
    QByteArray video;
    // The display size repeats the pixel size.
    W::appendUInt(video, W::k_pixelWidth, quint64(m_videoWidth));
    W::appendUInt(video, W::k_pixelHeight, quint64(m_videoHeight));
    W::appendUInt(video, W::k_displayUnit, quint64(m_displayUnit));
    W::appendUInt(video, W::k_displayWidth, quint64(m_videoWidth));
    W::appendUInt(video, W::k_displayHeight, quint64(m_videoHeight));

    QByteArray videoEntry;
    // Track type 1 marks video and 2 marks audio; the UIDs are fixed at 1 and 2.
    W::appendUInt(videoEntry, W::k_trackNumber, k_videoTrack);
    W::appendUInt(videoEntry, W::k_trackUid, 1);
    W::appendUInt(videoEntry, W::k_trackType, 1);
    W::appendUInt(videoEntry, W::k_flagLacing, 0);
    W::appendString(videoEntry, W::k_codecId, m_videoCodecId);
    W::appendBinary(videoEntry, W::k_codecPrivate, m_videoCodecPrivate);
    W::appendMaster(videoEntry, W::k_video, video);

    QByteArray audio;
    W::appendUInt(audio, W::k_channels, quint64(m_audioChannels));
    // SamplingFrequency is a float element, so the rate is written as a double.
    W::appendFloat(audio, W::k_samplingFrequency, double(m_audioSampleRate));
    W::appendUInt(audio, W::k_bitDepth, quint64(m_audioBitsPerSample));

    QByteArray audioEntry;
    W::appendUInt(audioEntry, W::k_trackNumber, k_audioTrack);
    W::appendUInt(audioEntry, W::k_trackUid, 2);
    W::appendUInt(audioEntry, W::k_flagLacing, 0);
    W::appendUInt(audioEntry, W::k_trackType, 2);
    W::appendString(audioEntry, W::k_codecId, m_audioKind ? "A_MS/ACM" : "A_PCM/INT/LIT");
    W::appendMaster(audioEntry, W::k_audio, audio);
    // Only the ACM kinds carry a WAVEFORMATEX as CodecPrivate; the PCM track carries none.
    if (m_audioKind)
        W::appendBinary(audioEntry, W::k_codecPrivate, waveFormat());

    QByteArray entries;
    W::appendMaster(entries, W::k_trackEntry, videoEntry);
    W::appendMaster(entries, W::k_trackEntry, audioEntry);
    QByteArray out;
    W::appendMaster(out, W::k_tracks, entries);
    return out;
}

bool MediaPackager::writeHeader()
{
    // Repeat calls succeed without writing a second header.
    if (m_writer.headerWritten())
        return true;
    // Width and height come from setVideo or the SPS; codec private data comes only from
    // setVideoParameters.
    if (m_videoWidth <= 0 || m_videoHeight <= 0 || m_videoCodecId.isEmpty()
        || m_videoCodecPrivate.isEmpty()) {
        logHeaderError(__LINE__);
        return false;
    }
    int durationOffset = -1;
    // Info is built once so that durationOffset refers to exactly the bytes passed to the writer.
    const QByteArray infoBytes = info(&durationOffset);
    if (!m_writer.writeHeader(ebmlHead(), infoBytes, durationOffset, tracks())) {
        logHeaderError(__LINE__);
        return false;
    }
    return true;
}

bool MediaPackager::writeVideo(const char *data, int length, bool keyFrame, qint64 time)
{
    return m_writer.writeBlock(k_videoTrack, time, keyFrame, data, length);
}

bool MediaPackager::writeAudio(const char *data, int length, qint64 time)
{
    // Audio blocks never carry the key-frame flag.
    return m_writer.writeBlock(k_audioTrack, time, false, data, length);
}

QVector<MediaPackager::NalUnit> MediaPackager::findNalUnits(const char *data, int length)
{
    QVector<NalUnit> units;
    if (!data || length <= 0)
        return units;
    const auto *p = reinterpret_cast<const quint8 *>(data);
    int start = -1; // header byte of the unit being collected
    int i = 0;
    // Stops when fewer than three bytes remain, since a start code needs all of 00 00 01. Bytes
    // before the first start code belong to no unit.
    while (i + 2 < length) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start >= 0) {
                // A 4-byte start code's leading zero (and any trailing zero
                // bytes) belong to no unit.
                int end = i;
                // Example: in 00 00 00 01 AA BB 00 00 01 CC DD, the first code is found at index
                // 1, giving start 4. The next code, at index 6, ends the unit at 6, so the units
                // are {4,2} and {9,2}.
                while (end > start && p[end - 1] == 0)
                    --end;
                units.append({start, end - start});
            }
            start = i + 3;
            i += 3;
            continue;
        }
        ++i;
    }
    // The last unit runs to the end of the buffer, trailing zeros included.
    if (start >= 0 && start < length)
        units.append({start, length - start});
    // Drop empty units (two start codes in a row).
    for (int k = units.size() - 1; k >= 0; --k) {
        // Walks backwards so that removals do not shift entries still to be checked.
        if (units.at(k).length <= 0)
            units.remove(k);
    }
    return units;
}

QByteArray MediaPackager::avcConfiguration(const QByteArray &sps, const QByteArray &pps)
{
    QByteArray out;
    out.append(char(1));       // configuration version
    out.append(sps.mid(1, 3)); // profile, compatibility, level
    out.append(char(0xFF));    // 4-byte NAL unit lengths
    out.append(char(0xE1));    // one SPS
    // Each parameter set follows its own 16-bit big-endian length.
    out.append(char((sps.size() >> 8) & 0xFF));
    out.append(char(sps.size() & 0xFF));
    out.append(sps);
    out.append(char(1)); // one PPS
    out.append(char((pps.size() >> 8) & 0xFF));
    out.append(char(pps.size() & 0xFF));
    out.append(pps);
    return out;
}

bool MediaPackager::spsPictureSize(const QByteArray &sps, int *width, int *height)
{
    // The low 5 bits of the header byte must be NAL type 7, an SPS.
    if (sps.size() < 4 || (sps.at(0) & 0x1F) != 7)
        return false;
    // Skips the header byte; the reader strips emulation prevention bytes from the rest.
    BitReader r(sps.mid(1));
    quint32 profile = 0, skip = 0, chroma = 1, separatePlanes = 0;
    // Reads profile_idc, then the constraint flags with level_idc (16 bits) and
    // seq_parameter_set_id; only the profile is used.
    if (!r.bits(8, &profile) || !r.bits(16, &skip) || !r.ue(&skip))
        return false;
    static const quint32 k_highProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    // Only these profiles carry a chroma format, bit depths and scaling matrices, which must be
    // read past.
    if (std::find(std::begin(k_highProfiles), std::end(k_highProfiles), profile)
        != std::end(k_highProfiles)) {
        if (!r.ue(&chroma) || chroma > 3)
            return false;
        if (chroma == 3 && !r.bit(&separatePlanes))
            return false;
        quint32 matrix = 0;
        // Skips both bit depths and the transform bypass flag, then reads whether scaling matrices
        // follow.
        if (!r.ue(&skip) || !r.ue(&skip) || !r.bit(&skip) || !r.bit(&matrix))
            return false;
        if (matrix) {
            // Chroma format 3 carries twelve lists, the others eight. The first six lists have 16
            // entries and the rest 64.
            const int lists = chroma != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i) {
                quint32 present = 0;
                if (!r.bit(&present))
                    return false;
                if (present && !skipScalingList(r, i < 6 ? 16 : 64))
                    return false;
            }
        }
    }
    quint32 pocType = 0;
    // Skips log2_max_frame_num_minus4, then reads the picture order count type, which decides the
    // fields that follow.
    if (!r.ue(&skip) || !r.ue(&pocType))
        return false;
    if (pocType == 0) {
        if (!r.ue(&skip))
            return false;
    } else if (pocType == 1) {
        qint32 s = 0;
        quint32 cycle = 0;
        // More than 255 cycle offsets is refused, which bounds the loop.
        if (!r.bit(&skip) || !r.se(&s) || !r.se(&s) || !r.ue(&cycle) || cycle > 255)
            return false;
        for (quint32 i = 0; i < cycle; ++i) {
            if (!r.se(&s))
                return false;
        }
    }
    quint32 widthMbs = 0, heightUnits = 0, frameMbsOnly = 0, cropping = 0;
    // Reads max_num_ref_frames and the gaps flag, then the width in macroblocks and the height in
    // map units, each minus 1.
    if (!r.ue(&skip) || !r.bit(&skip) || !r.ue(&widthMbs) || !r.ue(&heightUnits)
        || !r.bit(&frameMbsOnly))
        return false;
    // Streams that may code fields add mb_adaptive_frame_field_flag here.
    if (!frameMbsOnly && !r.bit(&skip))
        return false;
    if (!r.bit(&skip) || !r.bit(&cropping))
        return false;
    quint32 left = 0, right = 0, top = 0, bottom = 0;
    if (cropping && (!r.ue(&left) || !r.ue(&right) || !r.ue(&top) || !r.ue(&bottom)))
        return false;
    // These limits keep the computed size well within int range.
    if (widthMbs > 1024 || heightUnits > 1024)
        return false;
    // Separate colour planes are cropped like monochrome.
    const qint64 arrayType = separatePlanes ? 0 : chroma;
    const qint64 cropX = arrayType == 0 || arrayType == 3 ? 1 : 2;
    // Vertical crop units double for chroma format 1 and double again when frames are coded as
    // fields.
    const qint64 cropY = (arrayType == 1 ? 2 : 1) * (2 - qint64(frameMbsOnly));
    const qint64 w = (qint64(widthMbs) + 1) * 16 - cropX * (qint64(left) + right);
    // Example: 1920x1080 at chroma format 1 codes widthMbs 119, heightUnits 67, frameMbsOnly 1 and
    // a bottom crop of 4. That gives w = 120*16 = 1920 and h = 68*16 - 2*4 = 1080.
    const qint64 h = (2 - qint64(frameMbsOnly)) * (qint64(heightUnits) + 1) * 16
        - cropY * (qint64(top) + bottom);
    // A crop that covers the whole picture leaves no usable size.
    if (w <= 0 || h <= 0)
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}
