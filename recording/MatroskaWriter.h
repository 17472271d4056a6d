#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A small EBML/Matroska element writer: builds elements into byte arrays and
// writes a live file of one Segment whose Clusters hold SimpleBlocks.
//
// Layout on disk (sizes are EBML variable-length integers):
//   EBML head | Segment [size unknown, 8 bytes] { Info | Tracks | Cluster* }
// The Segment and every Cluster start with the 8-byte "unknown" size
// 0x01FFFFFFFFFFFFFF; a Cluster's real size is filled in when the next one
// starts, the Segment's and the Duration when the file is finished. A file cut
// off by a crash therefore still parses up to its last written block: every
// block goes to the operating system in one write, and a new Cluster starts at
// least once per second of media.
//
// Times given to the writer are milliseconds; on disk they are ticks of the
// timecode scale (nanoseconds per tick).
//
// Owning thread: whichever thread owns the recorder (the decoder thread).
class MatroskaWriter
{
public:
    // Element IDs written by the recorder, with their marker bits.
    enum ElementId : quint32 {
        k_ebml = 0x1A45DFA3,
        k_ebmlVersion = 0x4286,
        k_ebmlReadVersion = 0x42F7,
        k_ebmlMaxIdLength = 0x42F2,
        k_ebmlMaxSizeLength = 0x42F3,
        k_docType = 0x4282,
        k_docTypeVersion = 0x4287,
        k_docTypeReadVersion = 0x4285,
        k_segment = 0x18538067,
        k_info = 0x1549A966,
        k_timecodeScale = 0x2AD7B1,
        k_duration = 0x4489,
        k_muxingApp = 0x4D80,
        k_writingApp = 0x5741,
        k_tracks = 0x1654AE6B,
        k_trackEntry = 0xAE,
        k_trackNumber = 0xD7,
        k_trackUid = 0x73C5,
        k_trackType = 0x83,
        k_flagLacing = 0x9C,
        k_codecId = 0x86,
        k_codecPrivate = 0x63A2,
        k_video = 0xE0,
        k_pixelWidth = 0xB0,
        k_pixelHeight = 0xBA,
        k_displayWidth = 0x54B0,
        k_displayHeight = 0x54BA,
        k_displayUnit = 0x54B2,
        k_audio = 0xE1,
        k_samplingFrequency = 0xB5,
        k_channels = 0x9F,
        k_bitDepth = 0x6264,
        k_cluster = 0x1F43B675,
        k_timecode = 0xE7,
        k_simpleBlock = 0xA3,
    };

    // Range of a SimpleBlock's timecode relative to its Cluster, in ticks.
    static constexpr qint64 k_minRelativeTicks = -32768;
    static constexpr qint64 k_maxRelativeTicks = 32767;
    // A Cluster never spans more media than this (milliseconds), so that a
    // file cut off by a crash loses at most about this much.
    static constexpr qint64 k_maxClusterSpanMs = 1000;

    MatroskaWriter();
    ~MatroskaWriter();
    MatroskaWriter(const MatroskaWriter &) = delete;
    MatroskaWriter &operator=(const MatroskaWriter &) = delete;

    // --- element building (pure, for the header and for tests) ---
    static void appendId(QByteArray &out, quint32 id);
    // Minimal-length size field; sizes beyond 2^56 - 2 are not representable.
    static void appendSize(QByteArray &out, quint64 size);
    static void appendUInt(QByteArray &out, quint32 id, quint64 value);
    // 8-byte IEEE double, big-endian.
    static void appendFloat(QByteArray &out, quint32 id, double value);
    static void appendString(QByteArray &out, quint32 id, const QByteArray &text);
    static void appendBinary(QByteArray &out, quint32 id, const QByteArray &data);
    // Master element of known size wrapping already built children.
    static void appendMaster(QByteArray &out, quint32 id, const QByteArray &children);
    // SimpleBlock: track number (1-byte vint), 16-bit signed relative
    // timecode, flags (0x80 key frame), frame bytes.
    static void appendSimpleBlock(QByteArray &out, int track, qint16 relativeTicks, bool keyFrame,
                                  const char *data, int length);

    void setTimecodeScale(quint64 nanoseconds) { m_timecodeScale = nanoseconds; }
    quint64 timecodeScale() const { return m_timecodeScale; }
    qint64 toTicks(qint64 ms) const;

    // --- the file ---
    bool open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes the EBML head, the Segment start and the given Info and Tracks
    // element bytes; durationOffset is the offset inside info of the Duration
    // element's 8-byte payload (-1 when there is none).
    bool writeHeader(const QByteArray &ebmlHead, const QByteArray &info, int durationOffset,
                     const QByteArray &tracks);
    bool headerWritten() const { return m_headerWritten; }
    // Writes one SimpleBlock at a time in milliseconds, starting a Cluster when
    // needed, and hands it to the operating system at once.
    bool writeBlock(int track, qint64 timeMs, bool keyFrame, const char *data, int length);
    // Fills in the open Cluster's and the Segment's sizes and the Duration
    // (ticks between the first and the last block), then closes the file.
    void finish();

private:
    bool patchSize(qint64 sizeOffset, quint64 size);
    bool closeCluster();

    QFile m_file;
    quint64 m_timecodeScale = 1000000;
    bool m_headerWritten = false;
    bool m_failed = false;          // a write failed; later writes are skipped
    qint64 m_segmentSizeOffset = -1; // file offset of the Segment's size field
    qint64 m_durationOffset = -1;    // file offset of the Duration payload
    qint64 m_clusterSizeOffset = -1; // open Cluster's size field, -1 when none
    qint64 m_clusterTicks = 0;       // open Cluster's Timecode
    qint64 m_firstTicks = 0;
    qint64 m_lastTicks = 0;
    bool m_anyBlock = false;
};
