#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

class MediaPackager;

// The recorder of one decoder: takes the coded H.264 video packets (Annex B,
// as the camera sends them) and the G.726 audio packets of a running stream
// and writes them, without re-encoding, into a Matroska file.
//
// Two ways in:
//  - recordVideo()/recordAudio() take stream timestamps (ms) and keep the
//    recording's own timeline: a jump of more than one second between video
//    packets is cut out, and audio runs on its own clock of 100 ms a packet;
//  - writeVideo()/writeAudio() take recording times (ms) directly.
// Video times written are strictly increasing, and so are audio times.
//
// Threads: the writes run on the decoder thread; open() and close() may come
// from the player's thread. m_mutex guards every member below it, and no
// other lock is held while it is taken.
class QMkv : public QObject
{
    Q_OBJECT
public:
    // Video packets are converted in a scratch buffer of this size, grown on
    // demand up to k_maxPacketBytes; larger packets are refused.
    static constexpr int k_scratchBytes = 0x20000;
    static constexpr int k_maxPacketBytes = 8 * 1024 * 1024;
    // A jump in the video timestamps above this (ms) is kept out of the file.
    static constexpr qint64 k_maxVideoGapMs = 1000;
    // Recording time advanced by each audio packet (ms).
    static constexpr int k_audioPacketMs = 100;
    // Time (ms) of the 32-byte audio marker block that opens the audio track.
    static constexpr qint64 k_audioMarkerTime = 1;

    explicit QMkv(QObject *parent = nullptr);
    ~QMkv() override;

    // Opens a new file; 0 on success, -1 when it cannot be created.
    int open(const QString &path);
    bool isOpen() const;
    // The configured size stands until the stream's SPS tells the real one;
    // frameRate is not used (blocks carry their own times).
    void setVideo(int width, int height, int frameRate);
    void setAudio(int kind);

    // Recording times in ms. The first accepted video packet must carry SPS
    // and PPS; packets before it are dropped. Audio before the first video
    // packet is dropped (the tracks do not exist yet).
    bool writeVideo(const char *data, int length, bool keyFrame, qint64 time);
    bool writeAudio(const char *data, int length, qint64 time);

    // Stream timestamps in ms; see the class comment.
    bool recordVideo(const char *data, int length, bool keyFrame, qint64 streamTs);
    bool recordAudio(const char *data, int length);

    // The 32-byte block written to the audio track with the first video
    // packet; the decoder recognises "RIFF" at its start as G.726.
    static QByteArray audioMarker();

    // Finishes the file (sizes, Duration) and closes it.
    void close();

private:
    bool writeVideoLocked(const char *data, int length, bool keyFrame, qint64 time);
    bool writeAudioLocked(const char *data, int length, qint64 time);
    bool startFile(const char *data, int length, qint64 time);
    // Copies the packet's NAL units into m_scratch, each behind a 4-byte
    // big-endian length; SPS and PPS are left out when withParameterSets is
    // false. False when the packet is too large or holds no unit.
    bool toLengthPrefixed(const char *data, int length, bool withParameterSets);

    mutable QMutex m_mutex;
    MediaPackager *m_packager = nullptr;
    QByteArray m_scratch;
    bool m_started = false;   // first video packet written
    qint64 m_firstTs = 0;     // recording time of the first video packet
    qint64 m_lastVideoTime = 0; // last video time written, relative to m_firstTs
    qint64 m_lastAudioTime = 0; // last audio time written
    // Stream timeline (recordVideo/recordAudio).
    qint64 m_lastVideoTs = 0;
    qint64 m_recordBase = 0;
    bool m_haveBase = false;
    qint64 m_videoInterval = 0; // last step between video packets (ms), 0 unknown
    qint64 m_audioClock = 0;
};
