#pragma once

#include "MatroskaWriter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

// One recorded Matroska file: the track set-up, the codec private data and
// the blocks, written through MatroskaWriter. Track 1 is H.264 video in
// length-prefixed form ("V_MPEG4/ISO/AVC"), track 2 the camera's audio.
// Destroying the packager finishes and closes the file.
//
// Owning thread: the decoder thread (through QMkv).
class MediaPackager : public QObject
{
    Q_OBJECT
public:
    // Timecode scale of every recording: 50,000 ns, so 1 ms is 20 ticks.
    static constexpr quint64 k_timecodeScale = 50000;
    static constexpr int k_videoTrack = 1;
    static constexpr int k_audioTrack = 2;

    // One NAL unit inside an Annex B buffer: offset of its header byte and
    // its length, both in bytes and without the start code.
    struct NalUnit {
        int offset = 0;
        int length = 0;
    };

    explicit MediaPackager(QObject *parent = nullptr);
    ~MediaPackager() override;

    // 0 when the file could be created, -1 otherwise.
    int open(const QString &path);
    void setVideo(int width, int height);
    // 0 off (PCM track), 1 G.726 (WAVE format tag 0x0045), 2 tag 0x0057,
    // 3 tag 0x0058.
    void setAudio(int kind);

    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }

    // Takes the stream's SPS and PPS (NAL units without start codes) as the
    // track's AVC configuration record; the picture size coded in the SPS
    // replaces the configured one when it can be read. False when either is
    // empty or too short.
    bool setVideoParameters(const QByteArray &sps, const QByteArray &pps);
    // EBML head, Segment, Info and Tracks. False (and logged) when the tracks
    // cannot be built or the file cannot be written.
    bool writeHeader();
    bool headerWritten() const { return m_writer.headerWritten(); }
    // Blocks; times in milliseconds. Video data is length-prefixed already.
    bool writeVideo(const char *data, int length, bool keyFrame, qint64 time);
    bool writeAudio(const char *data, int length, qint64 time);

    // --- H.264 helpers shared by the recorder ---
    // Every NAL unit of an Annex B buffer, split at 3- and 4-byte start codes.
    static QVector<NalUnit> findNalUnits(const char *data, int length);
    // AVCDecoderConfigurationRecord for one SPS and one PPS, 4-byte lengths.
    static QByteArray avcConfiguration(const QByteArray &sps, const QByteArray &pps);
    // Cropped picture size coded in an SPS NAL unit (header byte included).
    static bool spsPictureSize(const QByteArray &sps, int *width, int *height);
    // The EBML head and the Info element; durationOffset receives the offset
    // of the Duration payload inside the Info bytes.
    static QByteArray ebmlHead();
    static QByteArray info(int *durationOffset);

private:
    QByteArray tracks() const;
    QByteArray waveFormat() const;

    MatroskaWriter m_writer;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    int m_displayUnit = 0;
    QByteArray m_videoCodecId;
    QByteArray m_videoCodecPrivate;
    int m_audioKind = 0;
    int m_audioChannels = 1;
    int m_audioSampleRate = 8000;
    int m_audioBytesPerSecond = 2000;
    int m_audioBlockAlign = 2;
    int m_audioBitsPerSample = 16;
};
