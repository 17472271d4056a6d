#pragma once

// The streaming camera of the local stack: serves a live or recorded test
// stream the way a camera (LAN ports) or the stream helpers (a pair of local
// ports) deliver it to the viewer.
//
//   StreamCamOptions options;
//   options.mode = StreamCamOptions::Mode::HelperPair;
//   options.port = StreamCamOptions::defaultPort(options.mode); // 36184 and 36185
//   options.content = ContentFormat::Matroska;
//   StreamCamServer server(options);
//   QString error;
//   if (!server.start(&error)) ...         // listening when it returns true
//   ...
//   server.seek(position);                // playback: jump to a recorded time
//   server.stop();                        // or destroy the server
//
// Every connection (LAN) or every pair of connections (helper pair) gets a
// stream of its own that begins with a key frame. The encoding and the
// sockets run on a thread owned by the server; the API is called from the
// thread that made the server.

#include "PacketFramer.h"
#include "StreamContent.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>

#include <memory>

class QThread;
class StreamTally;
class StreamCamWorker;

struct StreamCamOptions
{
    enum class Mode {
        LanLive,     // port 10547: stream starts with the first byte, no request
        LanPlayback, // port 10548: a recorded time range, paced by the viewer's reading, with seek
        HelperPair,  // PORT and PORT+1 (36184/36185): an HTTP/1.0 request, then the stream
    };
    // How the packets of one stream are spread over the two connections of
    // a helper pair. Only Net_Packet framing is spread (its index lets the
    // viewer merge); other framings go on PORT alone.
    enum class HelperSplit {
        Duplicate, // every packet on both connections, as when relay and peer-to-peer both deliver
        Alternate, // whole media units alternate between the connections
    };

    Mode mode = Mode::LanLive;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0: any free port (a free pair for HelperPair); see defaultPort

    int width = 640;   // even, at most 1920
    int height = 360;  // even, at most 1080
    int frameRate = 15;
    int keyIntervalMs = 2000;
    int bitrateKbps = 0; // 0: chosen from size and frame rate
    int noise = 0;       // luma grain 0 to 64; 0 leaves the picture so still that it needs far less than the bit rate
    QString label;       // drawn large on the picture (digits, '-', ':', '.', '/'); none when empty
    AudioCodec audio = AudioCodec::G726;
    ContentFormat content = ContentFormat::MediaFrame;
    Framing framing = Framing::NetPacket;
    int packetPayload = 4096; // bytes of content per packet, at most 65,535
    HelperSplit split = HelperSplit::Duplicate;

    // Playback: the recorded range and the sending speed relative to real
    // time. LanPlayback needs a range; a HelperPair given a range serves it
    // as playback too (remote playback through the helpers).
    QDateTime rangeStart;
    QDateTime rangeEnd;
    double playbackSpeed = 2.0;

    // Faults, all off at 0.
    int garbageBytes = 0;        // filler bytes (0xA5) written before a packet head ...
    int garbageBeforePacket = 1; // ... of this packet (1 = the first)
    int duplicateEvery = 0;      // every Nth packet is sent twice in a row
    int dropAfterMs = 0;         // the connection is cut this long after it began
    int stallAfterMs = 0;        // nothing is sent from this time ...
    int stallForMs = 0;          // ... for this long; the backlog follows at once

    // Optional, shared with the owner: the camera's sound switch (audio
    // units are left out while it is off) and the count of units sent.
    std::shared_ptr<StreamTally> tally;

    // The ports the viewer uses: 10547 live, 10548 playback, 36184 helper pair.
    static quint16 defaultPort(Mode mode);
    bool isPlayback() const { return mode == Mode::LanPlayback || (mode == Mode::HelperPair && rangeStart.isValid()); }
    int effectiveBitrateKbps() const;
    bool validate(QString *error) const;
};

class StreamCamServer : public QObject
{
    Q_OBJECT

public:
    explicit StreamCamServer(const StreamCamOptions &options, QObject *parent = nullptr);
    ~StreamCamServer() override;

    // Listens on the port (and the next one for a helper pair). With port
    // 0 and mode HelperPair a free pair is searched. false with a message
    // when the options are wrong or a port is taken.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_worker != nullptr; }

    // First listening port (the pair's lower one).
    quint16 port() const { return m_port; }

    // Playback: every running stream continues from position (clamped to the
    // range) with a key frame.
    void seek(const QDateTime &position);

    const StreamCamOptions &options() const { return m_options; }

signals:
    void sessionStarted(const QString &peer);
    void sessionFinished(const QString &peer);
    // Playback: the recorded position reached (ms since the epoch), once a second of it.
    void playbackPosition(qint64 clockMs);

private:
    StreamCamOptions m_options;
    QThread *m_thread = nullptr;
    StreamCamWorker *m_worker = nullptr; // lives on m_thread
    quint16 m_port = 0;
};
