/*
 * Turns media units into one of two byte streams, chosen by ContentWriter::create: MediaFrame
 * records, each a fixed 20-byte little-endian head followed by the unit's bytes, or a live
 * Matroska stream. The Matroska writer keeps one piece of state, whether its head has gone out.
 * The first write puts the EBML head, an unknown-size segment, the info and a track list built
 * from that first unit in front of the unit. After that, every write adds one cluster holding a
 * single block. Video is rewritten from Annex B start codes to length-prefixed NAL units, while
 * audio goes on track 2 as it comes.
 */
#include "StreamContent.h"

#include "MatroskaWriter.h"
#include "MediaPackager.h"

#include <QtEndian>
#include <cstring>

namespace {

// Writes v as four little-endian bytes at the end of out; the MediaFrame head and the wave format
// are built with it.
void appendLe32(QByteArray *out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out->append(b, 4);
}

class MediaFrameWriter : public ContentWriter
{
public:
    explicit MediaFrameWriter(AudioCodec audio)
        : m_audio(audio)
    {
    }

    QByteArray write(const MediaUnit &unit) override
    {
        QByteArray out;
        // Reserving the 20-byte head plus the payload lets the five fields and the data go in
        // without growing the array.
        out.reserve(k_mediaFrameHeadSize + unit.data.size());
        appendLe32(&out, k_mediaFrameMagic);
        appendLe32(&out, quint32(unit.data.size()));
        appendLe32(&out, mediaFrameKind(unit, m_audio));
        // The clock splits into whole seconds and the leftover milliseconds scaled to
        // microseconds: clockMs 5123 gives 5 and 123000.
        appendLe32(&out, quint32(unit.clockMs / 1000));
        appendLe32(&out, quint32(unit.clockMs % 1000) * 1000);
        out.append(unit.data);
        return out;
    }

private:
    // Fixed at creation; it decides the kind code of every audio record.
    AudioCodec m_audio;
};

// The element builders are the recorder's; the stream's layout is the
// camera's own (one cluster per unit, see below).
using Mkv = ::MatroskaWriter;

class MatroskaStream : public ContentWriter
{
public:
    explicit MatroskaStream(const ContentSetup &setup)
        : m_setup(setup)
    {
    }

    QByteArray write(const MediaUnit &unit) override
    {
        QByteArray out;
        // Only the first call carries the head, so the track list and the AVC configuration come
        // from whatever unit arrives first.
        if (!m_headWritten) {
            out = head(unit);
            m_headWritten = true;
            // With G.726 the marker block becomes the first audio block, in its own key cluster on
            // track 2 at the unit's time, ahead of the unit itself.
            if (m_setup.audio == AudioCodec::G726)
                out += cluster(2, unit.clockMs, true, g726MarkerBlock());
        }
        if (unit.audio)
            return out + cluster(2, unit.clockMs, true, unit.data);
        // Video keeps its own key flag, while audio blocks are always marked key.
        return out + cluster(1, unit.clockMs, unit.keyFrame, lengthPrefixed(unit.data));
    }

private:
    // AVC decoder configuration record from the SPS and PPS of the first
    // key frame.
    static QByteArray avcConfiguration(const QByteArray &accessUnit)
    {
        QByteArray sps, pps;
        for (const QByteArray &nal : splitAnnexB(accessUnit)) {
            // The NAL type is the low five bits of the first byte; 7 is an SPS and 8 a PPS, and
            // only the first of each is kept.
            const int type = nal.isEmpty() ? 0 : quint8(nal.at(0)) & 0x1F;
            if (type == 7 && sps.isEmpty())
                sps = nal;
            else if (type == 8 && pps.isEmpty())
                pps = nal;
        }
        return MediaPackager::avcConfiguration(sps, pps);
    }

    static QByteArray waveFormat(AudioCodec codec)
    {
        // WAVEFORMATEX, little-endian: tag, channels, rate, bytes per second,
        // block align, bits per sample, extra size.
        const bool g726 = codec == AudioCodec::G726;
        QByteArray w;
        auto le16 = [&w](quint16 v) { w.append(char(v & 0xFF)).append(char(v >> 8)); };
        // Format tag, byte rate, block align and bits per sample differ between G.726 and the
        // other codec; channels and rate are 1 and 8000 for both.
        le16(g726 ? 0x0045 : 0x0057);
        le16(1);
        appendLe32(&w, 8000);
        appendLe32(&w, g726 ? 2000 : 1600);
        le16(g726 ? 1 : 32);
        le16(g726 ? 2 : 0);
        le16(0);
        return w;
    }

    // Track 1 is the video (type 1), track 2 the sound (type 2).
    static void putTrack(QByteArray *tracks, int number, const char *codecId, const QByteArray &codecPrivate,
                         quint32 settingsId, const QByteArray &settings)
    {
        QByteArray entry;
        Mkv::appendUInt(entry, Mkv::k_trackNumber, quint64(number));
        Mkv::appendUInt(entry, Mkv::k_trackUid, quint64(number));
        // The track type is set to the track number, which matches because the video track is 1
        // and the audio track 2.
        Mkv::appendUInt(entry, Mkv::k_trackType, quint64(number));
        Mkv::appendUInt(entry, Mkv::k_flagLacing, 0);
        Mkv::appendString(entry, Mkv::k_codecId, codecId);
        Mkv::appendBinary(entry, Mkv::k_codecPrivate, codecPrivate);
        Mkv::appendMaster(entry, settingsId, settings);
        Mkv::appendMaster(*tracks, Mkv::k_trackEntry, entry);
    }

    QByteArray head(const MediaUnit &first) const
    {
        QByteArray out = MediaPackager::ebmlHead();

        // A live stream has no end: the segment's size is "unknown".
        Mkv::appendId(out, Mkv::k_segment);
        out.append("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);

        QByteArray info;
        Mkv::appendUInt(info, Mkv::k_timecodeScale, 1000000); // 1 ms
        Mkv::appendString(info, Mkv::k_muxingApp, "orvane-streamcam");
        Mkv::appendString(info, Mkv::k_writingApp, "orvane-streamcam");
        Mkv::appendMaster(out, Mkv::k_info, info);

        QByteArray video;
        Mkv::appendUInt(video, Mkv::k_pixelWidth, quint64(m_setup.width));
        Mkv::appendUInt(video, Mkv::k_pixelHeight, quint64(m_setup.height));
        QByteArray tracks;
        // When the first unit is audio, the video track gets an empty codec private.
        putTrack(&tracks, 1, "V_MPEG4/ISO/AVC", first.audio ? QByteArray() : avcConfiguration(first.data),
                 Mkv::k_video, video);
        // The audio track is listed only when the setup names a codec.
        if (m_setup.audio != AudioCodec::None) {
            QByteArray audio;
            Mkv::appendUInt(audio, Mkv::k_channels, 1);
            Mkv::appendFloat(audio, Mkv::k_samplingFrequency, 8000.0);
            putTrack(&tracks, 2, "A_MS/ACM", waveFormat(m_setup.audio), Mkv::k_audio, audio);
        }
        Mkv::appendMaster(out, Mkv::k_tracks, tracks);
        return out;
    }

    // One cluster per unit: the viewer gets every picture at once, and the
    // cluster's own time lets playback jump backwards after a seek.
    QByteArray cluster(int track, qint64 clockMs, bool key, const QByteArray &frame) const
    {
        QByteArray body;
        // Cluster times count from the setup's origin and are never negative: origin 10000 and
        // clock 10040 give 40, and a clock before the origin gives 0.
        Mkv::appendUInt(body, Mkv::k_timecode, quint64(qMax<qint64>(0, clockMs - m_setup.originMs)));
        // The block's own offset is 0, so its time is the cluster's.
        Mkv::appendSimpleBlock(body, track, 0, key, frame.constData(), int(frame.size()));
        QByteArray out;
        Mkv::appendMaster(out, Mkv::k_cluster, body);
        return out;
    }

    // Matroska stores H.264 with 4-byte big-endian NAL lengths.
    static QByteArray lengthPrefixed(const QByteArray &accessUnit)
    {
        QByteArray out;
        // Each NAL gets its size in four big-endian bytes; a 300-byte NAL is preceded by 00 00 01
        // 2C.
        for (const QByteArray &nal : splitAnnexB(accessUnit)) {
            char b[4];
            qToBigEndian(quint32(nal.size()), b);
            out.append(b, 4).append(nal);
        }
        return out;
    }

    ContentSetup m_setup;
    // Set by the first write and never reset, so one writer serves exactly one stream.
    bool m_headWritten = false;
};

} // namespace

quint32 mediaFrameKind(const MediaUnit &unit, AudioCodec audio)
{
    if (!unit.audio)
        return unit.keyFrame ? 0u : 2u;
    // Every codec other than AMR-NB, None included, maps to the G.726 code.
    return audio == AudioCodec::AmrNb ? 0x21u : 0x41u;
}

QByteArray g726MarkerBlock()
{
    static const char k_marker[32] = {'R', 'I', 'F', 'F', char(0xBE), 0x66, 0x79, char(0xE1),
                                      char(0xE0), 0x01, char(0xE7), char(0xAF), char(0xF0), 0, 0, 0,
                                      char(0x80)};
    // Always 32 bytes; those after the listed ones are zero.
    return QByteArray(k_marker, sizeof(k_marker));
}

std::unique_ptr<ContentWriter> ContentWriter::create(ContentFormat format, const ContentSetup &setup)
{
    // Any format other than Matroska gets MediaFrame records.
    if (format == ContentFormat::Matroska)
        return std::make_unique<MatroskaStream>(setup);
    return std::make_unique<MediaFrameWriter>(setup.audio);
}
