// The streaming camera as the viewer sees it: a client connects, sends the
// viewer's request where the helpers expect one, skips the reply head and
// takes the stream apart with its own small readers (framing, MediaFrame
// records, Matroska through libavformat), then decodes the H.264 and checks
// the sound packets and the injected faults.

#include "StreamCamServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Reads an unsigned 32-bit little-endian value at byte offset at; the caller keeps at + 4 within
// b.
quint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// One read from the socket: when it came, in ms since the client's open, and how many stream bytes
// it added.
struct Arrival
{
    qint64 ms;
    int bytes;
};

// What one connection delivered after the reply head.
struct Capture
{
    // Stream bytes after the reply head, in arrival order.
    QByteArray bytes;
    // The head including its closing CR LF CR LF; it stays empty when no request was sent.
    QByteArray replyHead;
    QList<Arrival> arrivals;
    // Set once the peer has closed; closedAtMs then holds the client clock's time and is -1 until
    // then.
    bool closedByPeer = false;
    qint64 closedAtMs = -1;
};

// The viewer's request; a connection that is sent it answers with a reply head before the stream,
// which Client strips.
const QByteArray k_viewerRequest = "GET /xxx.mkv HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: STREAMIO 1.0\r\n\r\n";

// Connects, optionally sends the viewer's request and skips the reply head
// up to CR LF CR LF, then collects the stream for ms milliseconds.
class Client
{
public:
    // The clock starts at connection, so arrival times and closedAtMs count from the open.
    bool open(quint16 port, bool request)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(3000))
            return false;
        m_clock.start();
        m_request = request;
        if (request)
            m_socket.write(k_viewerRequest);
        return true;
    }

    // Reads until ms milliseconds past the current clock, and can be called again on the same
    // capture because the head state lives in the client. Until the head's end is found, chunks
    // only grow m_pendingHead; the bytes after CR LF CR LF then become the first stream chunk.
    void collect(int ms, Capture *capture)
    {
        const qint64 until = m_clock.elapsed() + ms;
        while (m_clock.elapsed() < until) {
            // Data already buffered is read without waiting; otherwise an empty 20 ms wait either
            // finds the socket closed, which ends the read, or loops back to check the deadline.
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(20)) {
                if (m_socket.state() != QAbstractSocket::ConnectedState) {
                    capture->closedByPeer = true;
                    capture->closedAtMs = m_clock.elapsed();
                    break;
                }
                continue;
            }
            QByteArray chunk = m_socket.readAll();
            if (m_request && !m_headDone) {
                m_pendingHead += chunk;
                const int end = m_pendingHead.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                // E.g. with "HTTP/1.0 200 OK\r\n\r\nXY" pending, end points at the CR LF CR LF,
                // replyHead keeps end + 4 bytes and "XY" becomes the chunk.
                capture->replyHead = m_pendingHead.left(end + 4);
                chunk = m_pendingHead.mid(end + 4);
                m_headDone = true;
            }
            // A chunk that held exactly the head is recorded as an arrival of zero bytes.
            capture->arrivals.append({m_clock.elapsed(), int(chunk.size())});
            capture->bytes += chunk;
        }
    }

    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QElapsedTimer m_clock;
    // Without a request there is no head, and every byte read is stream from the first.
    bool m_request = false;
    bool m_headDone = false;
    // Bytes read before the head's end, kept across reads and across collect calls.
    QByteArray m_pendingHead;
};

// Runs a camera with the given options and reads one LAN connection for ms,
// or, given `enough`, until it holds for what arrived (looked at every
// 100 ms) with ms as the limit.
bool captureLan(const StreamCamOptions &options, int ms, Capture *capture,
                const std::function<bool(const Capture &)> &enough = {})
{
    // The server is local to this call and is destroyed when it returns.
    StreamCamServer server(options);
    QString error;
    if (!server.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    Client client;
    // A LAN connection sends no request, so the stream starts at the first byte.
    if (!client.open(server.port(), false))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Stops on a close by the peer, at the ms limit or once enough holds; with enough, each
    // collect lasts at most 100 ms so the check runs about ten times a second, and without it one
    // collect takes the whole remaining time, e.g. ms 1600 gives a single read of about 1600 ms.
    while (!capture->closedByPeer && clock.elapsed() < ms && !(enough && enough(*capture)))
        client.collect(int(enough ? std::min<qint64>(100, ms - clock.elapsed()) : ms - clock.elapsed()), capture);
    return true;
}

// Reads until `enough` holds: a slow encoder on a busy machine takes longer
// to send the same pictures, and it is the pictures that are checked, not
// the time.
bool captureLanUntil(const StreamCamOptions &options, const std::function<bool(const Capture &)> &enough,
                     Capture *capture)
{
    // The limit only bounds a run that never gets enough; the result is true only if the camera
    // started and enough holds for the final capture.
    constexpr int k_limitMs = 60000;
    return captureLan(options, k_limitMs, capture, enough) && enough(*capture);
}

struct Packet
{
    // Only Net_Packet heads carry an index; stamped packets leave it at 0.
    quint32 index = 0;
    qint64 offset = 0; // of the head in the capture
    QByteArray payload;
};

// Net_Packet: u32 index, u16 length, u16 magic 0x1115, payload. Leading
// bytes before the first head are returned in *skipped.
QList<Packet> parseNetPackets(const QByteArray &b, int *skipped = nullptr)
{
    QList<Packet> out;
    int at = 0;
    // Searches byte by byte for the magic at offset 6 of a head: after 37 bytes of garbage, the
    // magic is first found with at = 37, which is what skipped returns.
    while (at + 8 <= b.size() && qFromLittleEndian<quint16>(b.constData() + at + 6) != 0x1115)
        ++at;
    if (skipped)
        *skipped = at;
    // From the first head on, packets must follow back to back; a missing magic or a packet cut
    // off at the end stops the walk, and the partial packet is left out.
    while (at + 8 <= b.size()) {
        if (qFromLittleEndian<quint16>(b.constData() + at + 6) != 0x1115)
            break;
        // The 16-bit length keeps each payload to at most 65535 bytes.
        const int length = qFromLittleEndian<quint16>(b.constData() + at + 4);
        if (at + 8 + length > b.size())
            break;
        out.append({le32(b, at), at, b.mid(at + 8, length)});
        at += 8 + length;
    }
    return out;
}

// StampedPacket: u32 magic 0x0ECACBE0, u32 length, u64 stamp, payload.
QList<Packet> parseStampedPackets(const QByteArray &b)
{
    QList<Packet> out;
    int at = 0;
    // No resynchronisation here: the walk needs the magic at the very start and stops where it is
    // missing or a packet is incomplete; the stamp at offset 8 is skipped.
    while (at + 16 <= b.size() && le32(b, at) == 0x0ECACBE0) {
        const int length = int(le32(b, at + 4));
        if (at + 16 + length > b.size())
            break;
        out.append({0, at, b.mid(at + 16, length)});
        at += 16 + length;
    }
    return out;
}

// Concatenates payloads in order, giving back the stream that the framing split up.
QByteArray joinPayloads(const QList<Packet> &packets)
{
    QByteArray out;
    for (const Packet &p : packets)
        out += p.payload;
    return out;
}

// One picture or sound packet, from MediaFrame records or from Matroska; kind is filled only from
// MediaFrame records, and ms is the presentation time in milliseconds.
struct Unit
{
    bool audio = false;
    bool key = false;
    quint32 kind = 0;
    qint64 ms = 0;
    QByteArray data;
};

// MediaFrame records: u32 magic 0x54328765, u32 length, u32 kind,
// u32 seconds, u32 microseconds, payload.
QList<Unit> parseMediaFrames(const QByteArray &b)
{
    QList<Unit> out;
    int at = 0;
    while (at + 20 <= b.size() && le32(b, at) == 0x54328765) {
        const int length = int(le32(b, at + 4));
        if (at + 20 + length > b.size())
            break;
        Unit u;
        u.kind = le32(b, at + 8);
        // Bit 0 of kind marks sound, and a picture is a key frame when its low three bits are all
        // 0; kind 0x21, for example, is sound.
        u.audio = u.kind & 1;
        u.key = !u.audio && (u.kind & 7) == 0;
        // Seconds are widened to 64 bits before the multiply, since 1700000000 times 1000
        // overflows 32 bits; 1700000000 s with 123000 µs gives 1700000000123 ms.
        u.ms = qint64(le32(b, at + 12)) * 1000 + le32(b, at + 16) / 1000;
        u.data = b.mid(at + 20, length);
        out.append(u);
        at += 20 + length;
    }
    return out;
}

// The read position in a byte array, handed to libavformat as the opaque pointer of the I/O
// context.
struct MemoryInput
{
    QByteArray data;
    int pos = 0;
};

// Read callback for avio_alloc_context: copies up to size bytes from pos onward and returns the
// count, or AVERROR_EOF once every byte is used, which ends the demuxer's reading.
int readMemory(void *opaque, uint8_t *buf, int size)
{
    auto *in = static_cast<MemoryInput *>(opaque);
    const int n = std::min(size, int(in->data.size()) - in->pos);
    if (n <= 0)
        return AVERROR_EOF;
    memcpy(buf, in->data.constData() + in->pos, size_t(n));
    in->pos += n;
    return n;
}

// Matroska through libavformat: units with times in ms, the codec
// parameters of the video (size and extradata) and of the sound.
QList<Unit> demuxMatroska(const QByteArray &bytes, AVCodecParameters *videoPar, AVCodecParameters *audioPar,
                          QString *formatName)
{
    QList<Unit> out;
    MemoryInput in{bytes, 0};
    // A 4096-byte buffer in a read-only context with no seek callback, so libavformat reads the
    // capture once from start to end.
    auto *ioBuffer = static_cast<uint8_t *>(av_malloc(4096));
    AVIOContext *io = avio_alloc_context(ioBuffer, 4096, 0, &in, readMemory, nullptr, nullptr);
    AVFormatContext *fmt = avformat_alloc_context();
    // With pb set before avformat_open_input, the demuxer reads from this context and the null URL
    // is never opened.
    fmt->pb = io;
    // Stream info is probed first so that codec parameters such as the video size and extradata
    // are filled in before they are copied.
    if (avformat_open_input(&fmt, nullptr, nullptr, nullptr) == 0 && avformat_find_stream_info(fmt, nullptr) >= 0) {
        *formatName = QString::fromLatin1(fmt->iformat->name);
        int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0)
            avcodec_parameters_copy(videoPar, fmt->streams[video]->codecpar);
        int audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audio >= 0)
            avcodec_parameters_copy(audioPar, fmt->streams[audio]->codecpar);
        AVPacket *pkt = av_packet_alloc();
        // Each packet becomes a unit: sound by its stream's type, key from the packet flag, and
        // pts converted from the stream's time base to ms, e.g. pts 2000 in a 1/1000 base stays
        // 2000.
        while (av_read_frame(fmt, pkt) >= 0) {
            const AVStream *st = fmt->streams[pkt->stream_index];
            Unit u;
            u.audio = st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            u.key = pkt->flags & AV_PKT_FLAG_KEY;
            u.ms = av_rescale_q(pkt->pts, st->time_base, AVRational{1, 1000});
            u.data = QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
            out.append(u);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    // With a caller-supplied pb the format context does not free it, so the I/O context and its
    // buffer are freed here; the buffer is freed through io->buffer because libavformat may have
    // replaced the one allocated above.
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

// luma holds height rows of width bytes each, without the decoder's line padding, so two pictures
// of one size compare byte for byte.
struct Picture
{
    int width = 0;
    int height = 0;
    QByteArray luma; // packed rows
};

// Decodes H.264 units (Annex B, or length-prefixed with extradata) with
// libavcodec; returns the pictures in order.
QList<Picture> decodeVideo(const QList<Unit> &units, const AVCodecParameters *par = nullptr)
{
    QList<Picture> out;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    // Matroska units are length-prefixed and need the SPS and PPS from the container's extradata
    // in par; MediaFrame units carry Annex B start codes and decode without it.
    if (par)
        avcodec_parameters_to_context(ctx, par);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return out;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Takes every picture the decoder has ready, copying plane 0 row by row.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            Picture p{frame->width, frame->height, {}};
            for (int y = 0; y < frame->height; ++y)
                p.luma.append(reinterpret_cast<const char *>(frame->data[0] + y * frame->linesize[0]),
                              frame->width);
            out.append(p);
        }
    };
    for (const Unit &u : units) {
        if (u.audio)
            continue;
        // Each video unit is copied into a fresh packet; a send error stops the loop and leaves
        // fewer pictures, which the callers' count comparisons catch.
        av_new_packet(pkt, int(u.data.size()));
        memcpy(pkt->data, u.data.constData(), size_t(u.data.size()));
        if (avcodec_send_packet(ctx, pkt) < 0)
            break;
        av_packet_unref(pkt);
        drain();
    }
    // A null packet flushes the decoder, so pictures it still holds for reordering come out in the
    // last drain.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

// NAL unit types of an Annex B or length-prefixed access unit.
QList<int> nalTypes(const QByteArray &au, bool lengthPrefixed)
{
    // The NAL type is the low five bits of the first header byte, where 5 marks an IDR slice, 7 an
    // SPS and 8 a PPS; length-prefixed units put a 4-byte big-endian length before each NAL.
    QList<int> types;
    if (lengthPrefixed) {
        for (int at = 0; at + 4 < au.size();) {
            const int len = int(qFromBigEndian<quint32>(au.constData() + at));
            types.append(quint8(au.at(at + 4)) & 0x1F);
            at += 4 + len;
        }
        return types;
    }
    // Annex B units are searched for 00 00 01, which also finds the tail of a four-byte start
    // code; the loop reads one byte past it, so a start code in the last three bytes, with no
    // header after it, is ignored.
    for (int i = 0; i + 3 < au.size(); ++i) {
        if (au.at(i) == 0 && au.at(i + 1) == 0 && au.at(i + 2) == 1)
            types.append(quint8(au.at(i + 3)) & 0x1F);
    }
    return types;
}

// Samples decoded from each packet by the decoder that the stream's own
// parameters name (what the viewer opens for a Matroska sound track). AMR
// packets are walked frame by frame, as the viewer does: a frame is its
// header byte and the storage size of the mode in bits 3-6.
QList<int> decodeAudio(const QList<Unit> &packets, const AVCodecParameters *par)
{
    QList<int> samples;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, par);
    // A codec id with no decoder, or one that fails to open, gives an empty list, which the
    // caller's size comparison turns into a failure.
    if (!codec || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return samples;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    static const int k_amrSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    for (const Unit &u : packets) {
        QList<QByteArray> pieces;
        if (par->codec_id == AV_CODEC_ID_AMR_NB) {
            for (int at = 0; at < u.data.size();) {
                // E.g. header byte 0x3C gives (0x3C >> 3) & 0x0F = 7 and a frame of 1 + 31 = 32
                // bytes, so a 160-byte packet splits into five frames.
                const int size = 1 + k_amrSizes[(quint8(u.data.at(at)) >> 3) & 0x0F];
                pieces.append(u.data.mid(at, size));
                at += size;
            }
        } else {
            pieces.append(u.data);
        }
        // n adds up the samples from every piece of one packet, so each list entry belongs to one
        // input packet; a piece the decoder refuses adds nothing.
        int n = 0;
        for (const QByteArray &piece : pieces) {
            av_new_packet(pkt, int(piece.size()));
            memcpy(pkt->data, piece.constData(), size_t(piece.size()));
            if (avcodec_send_packet(ctx, pkt) >= 0) {
                while (avcodec_receive_frame(ctx, frame) == 0)
                    n += frame->nb_samples;
            }
            av_packet_unref(pkt);
        }
        samples.append(n);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return samples;
}

// Compares rows firstRow to firstRow + rows - 1 of two pictures of the same width; for height 240
// the lower band starting at row 160 with 40 rows covers rows 160 to 199.
bool bandDiffers(const Picture &a, const Picture &b, int firstRow, int rows)
{
    const int w = a.width;
    return a.luma.mid(firstRow * w, rows * w) != b.luma.mid(firstRow * w, rows * w);
}

// 320 by 240 at 15 pictures per second, every other option at its default; each test changes what
// it needs.
StreamCamOptions baseOptions()
{
    StreamCamOptions o;
    o.width = 320;
    o.height = 240;
    o.frameRate = 15;
    return o;
}

} // namespace

class TestStreamCam : public QObject
{
    Q_OBJECT

private slots:
    // Only warnings and errors from libav reach the test log.
    void initTestCase() { av_log_set_level(AV_LOG_WARNING); }
    void wireBytes();
    void liveStream_data();
    void liveStream();
    void grainSpendsTheBitRate();
    void helperPair_data();
    void helperPair();
    void helperRefusesOtherRequests();
    void faults_data();
    void faults();
    void playbackSeekAndEnd_data();
    void playbackSeekAndEnd();
    void rejectsBadOptions();
    void programServesWhatItIsTold();
};

void TestStreamCam::wireBytes()
{
    // With a payload limit of 3, "abcde" becomes two Net_Packets numbered from 1, holding 3 and 2
    // bytes, each head being index, length and magic, all little-endian.
    PacketFramer net(Framing::NetPacket, 3);
    const QList<StreamPacket> n = net.frame("abcde", 7);
    QCOMPARE(n.size(), 2);
    QCOMPARE(n.at(0).bytes, QByteArray::fromHex("01000000" "0300" "1511") + "abc");
    QCOMPARE(n.at(1).bytes, QByteArray::fromHex("02000000" "0200" "1511") + "de");

    PacketFramer stamped(Framing::StampedPacket, 100);
    // A stamped head carries the 64-bit stamp little-endian, and Framing::None passes the bytes
    // unchanged.
    QCOMPARE(stamped.frame("xy", 0x0102030405060708ull).at(0).bytes,
             QByteArray::fromHex("E0CBCA0E" "02000000" "0807060504030201") + "xy");
    QCOMPARE(PacketFramer(Framing::None, 100).frame("xy", 1).at(0).bytes, QByteArray("xy"));

    ContentSetup setup;
    setup.audio = AudioCodec::AmrNb;
    MediaUnit unit;
    unit.audio = true;
    unit.clockMs = 1700000000123;
    unit.data = "zz";
    // MediaFrame head for sound at clockMs 1700000000123: length 2, kind 0x21, then 1700000000 s
    // as 0x6553F100 and 123000 µs as 0x0001E078, each little-endian.
    QCOMPARE(ContentWriter::create(ContentFormat::MediaFrame, setup)->write(unit),
             QByteArray::fromHex("65873254" "02000000" "21000000" "00F15365" "78E00100") + "zz");

    // First audio block of a G.726 Matroska stream: "RIFF", then the tail of
    // an encoded silent AMR frame, 32 bytes in all.
    QCOMPARE(g726MarkerBlock(),
             QByteArray("RIFF") + QByteArray::fromHex("BE6679E1E001E7AFF0000000" "80") + QByteArray(15, '\0'));
}

void TestStreamCam::liveStream_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Enum values travel through the test data as ints; the rows cover each framing with each
    // content format and each sound codec, plus one 1080p row.
    const int net = int(Framing::NetPacket), stamped = int(Framing::StampedPacket), none = int(Framing::None);
    const int mf = int(ContentFormat::MediaFrame), mkv = int(ContentFormat::Matroska);
    const int g726 = int(AudioCodec::G726), amr = int(AudioCodec::AmrNb), silent = int(AudioCodec::None);
    QTest::newRow("net/mediaframe/g726") << net << mf << g726 << 320 << 240;
    QTest::newRow("stamped/mediaframe/amr") << stamped << mf << amr << 320 << 240;
    QTest::newRow("none/mediaframe/none") << none << mf << silent << 320 << 240;
    QTest::newRow("net/mkv/g726") << net << mkv << g726 << 320 << 240;
    QTest::newRow("stamped/mkv/amr") << stamped << mkv << amr << 320 << 240;
    QTest::newRow("none/mkv/g726") << none << mkv << g726 << 320 << 240;
    QTest::newRow("net/mediaframe/1080p") << net << mf << amr << 1920 << 1080;
}

void TestStreamCam::liveStream()
{
    QFETCH(int, framing);
    QFETCH(int, content);
    QFETCH(int, audio);
    QFETCH(int, width);
    QFETCH(int, height);
    StreamCamOptions o = baseOptions();
    o.framing = Framing(framing);
    o.content = ContentFormat(content);
    o.audio = AudioCodec(audio);
    o.width = width;
    o.height = height;
    // Payloads of at most 1000 bytes split each picture over several packets, and the NetPacket
    // branch checks that limit.
    o.packetPayload = 1000;
    const bool matroska = o.content == ContentFormat::Matroska;
    // The stream the camera's framing carries, and the pictures and sound in it.
    const auto streamOf = [&o](const QByteArray &bytes) {
        if (o.framing == Framing::NetPacket)
            return joinPayloads(parseNetPackets(bytes));
        if (o.framing == Framing::StampedPacket)
            return joinPayloads(parseStampedPackets(bytes));
        return bytes;
    };
    const auto unitsOf = [matroska](const QByteArray &stream, AVCodecParameters *par, AVCodecParameters *audioPar,
                                    QString *formatName) {
        return matroska ? demuxMatroska(stream, par, audioPar, formatName) : parseMediaFrames(stream);
    };
    // Two key frame intervals: the second key frame and one picture past it.
    constexpr int k_pictures = 31;
    // Asked about every 100 ms, it parses the whole capture again and counts the pictures; the
    // codec parameters it fills are thrown away.
    const auto enough = [&](const Capture &c) {
        AVCodecParameters *par = avcodec_parameters_alloc();
        AVCodecParameters *audioPar = avcodec_parameters_alloc();
        QString formatName;
        int pictures = 0;
        for (const Unit &u : unitsOf(streamOf(c.bytes), par, audioPar, &formatName))
            pictures += u.audio ? 0 : 1;
        avcodec_parameters_free(&par);
        avcodec_parameters_free(&audioPar);
        return pictures >= k_pictures;
    };
    Capture cap;
    QVERIFY(captureLanUntil(o, enough, &cap));

    QByteArray stream;
    if (o.framing == Framing::NetPacket) {
        int skipped = -1;
        const QList<Packet> packets = parseNetPackets(cap.bytes, &skipped);
        // skipped 0 shows that the first byte after connecting starts a packet head, and the
        // indices must run 1, 2, 3 and on with no gap or repeat.
        QCOMPARE(skipped, 0);
        QVERIFY(packets.size() > 10);
        for (int i = 0; i < packets.size(); ++i) {
            QCOMPARE(packets.at(i).index, quint32(i + 1));
            QVERIFY(packets.at(i).payload.size() <= 1000);
        }
        stream = joinPayloads(packets);
    } else if (o.framing == Framing::StampedPacket) {
        const QList<Packet> packets = parseStampedPackets(cap.bytes);
        QVERIFY(packets.size() > 10);
        // The bytes after the last whole packet must be fewer than 1016, a 16-byte head plus a
        // payload of at most 1000, so parsing stopped only at a packet still arriving and not at
        // damage earlier in the capture.
        QVERIFY(packets.last().offset + 16 + packets.last().payload.size() + 16 > cap.bytes.size() - 1000);
        stream = joinPayloads(packets);
    } else {
        stream = cap.bytes;
    }

    QList<Unit> units;
    AVCodecParameters *par = avcodec_parameters_alloc();
    AVCodecParameters *audioPar = avcodec_parameters_alloc();
    const auto freeParameters = qScopeGuard([&] { avcodec_parameters_free(&audioPar); });
    if (matroska) {
        QString formatName;
        units = unitsOf(stream, par, audioPar, &formatName);
        QVERIFY2(formatName.contains(QLatin1String("matroska")), qPrintable(formatName));
        // The container's own video size must match the options.
        QCOMPARE(par->width, width);
        QCOMPARE(par->height, height);
    } else {
        units = parseMediaFrames(stream);
    }

    QList<Unit> video, sound;
    for (const Unit &u : units)
        (u.audio ? sound : video).append(u);
    QVERIFY(video.size() >= k_pictures);
    // The stream must open with a key frame so that a viewer can decode from its start.
    QVERIFY(video.first().key);

    // Key frames every 2 s, each led by SPS and PPS; no other frame is a key.
    QList<int> keyAt;
    for (int i = 0; i < video.size(); ++i) {
        const QList<int> types = nalTypes(video.at(i).data, matroska);
        // The key flag, from kind or from Matroska, must agree with the presence of an IDR slice.
        QCOMPARE(video.at(i).key, types.contains(5));
        if (video.at(i).key) {
            keyAt.append(i);
            // A key unit holds at least SPS, PPS and one slice, with SPS and PPS first.
            QVERIFY(types.size() >= 3);
            QCOMPARE(types.mid(0, 2), (QList<int>{7, 8}));
        } else {
            QVERIFY(!types.contains(7));
        }
    }
    // At 15 pictures per second a key every 2 s puts the keys at pictures 0 and 30.
    QCOMPARE(keyAt.mid(0, 2), (QList<int>{0, 30}));
    // The pictures are stamped 1/15 s apart whatever the encoder's speed.
    const qint64 span = video.at(30).ms - video.first().ms;
    // 30 intervals of 1/15 s make 2000 ms; 200 ms either way is allowed.
    QVERIFY2(span > 1800 && span < 2200, qPrintable(QString::number(span)));

    const QList<Picture> pictures = matroska ? decodeVideo(video, par) : decodeVideo(video);
    avcodec_parameters_free(&par);
    // Once the decoder is flushed, each video unit must have given one picture.
    QCOMPARE(pictures.size(), video.size());
    QCOMPARE(pictures.first().width, width);
    QCOMPARE(pictures.first().height, height);
    // The clock (top band) and the box (lower third) move; the picture at
    // 1 s shows another second than the first.
    QVERIFY(bandDiffers(pictures.at(0), pictures.at(15), 0, height / 8));
    QVERIFY(bandDiffers(pictures.at(0), pictures.at(5), height * 2 / 3, height / 6));

    if (o.audio == AudioCodec::None) {
        QVERIFY(sound.isEmpty());
        return;
    }
    // With one sound packet per 100 ms, at least 15 means at least 1.5 s of sound next to the
    // pictures.
    QVERIFY(sound.size() >= 15);
    int first = 0;
    if (matroska && o.audio == AudioCodec::G726) {
        // The viewer tells G.726 in Matroska by "RIFF" at the start of the first audio packet.
        QVERIFY(sound.first().data.startsWith("RIFF"));
        first = 1;
    }
    if (o.audio == AudioCodec::AmrNb)
        QVERIFY(sound.first().data.startsWith(QByteArray::fromHex("3C911716"))); // silence at 12.2 kbit/s
    // Stamps of consecutive sound packets differ by exactly 100 ms; a marker packet skipped
    // through first takes no part.
    for (int i = first; i < sound.size(); ++i) {
        const Unit &s = sound.at(i);
        if (i > first)
            QCOMPARE(s.ms - sound.at(i - 1).ms, qint64(100));
        // Both sound kinds have bit 0 set, which is what makes parseMediaFrames mark them as
        // sound.
        if (!matroska)
            QCOMPARE(s.kind, o.audio == AudioCodec::AmrNb ? 0x21u : 0x41u);
        if (o.audio == AudioCodec::G726) {
            QCOMPARE(s.data.size(), 200); // 800 samples of 2 bits
        } else {
            QCOMPARE(s.data.size(), 160); // five 20 ms frames of mode 12.2
            for (int f = 0; f < 5; ++f)
                QCOMPARE(quint8(s.data.at(f * 32)), quint8(0x3C));
        }
    }
    {
        // Matroska: the sound track opens with the decoder its parameters
        // name; MediaFrame: the fixed decoders the viewer opens (G.726 at
        // 16 kbit/s with 2 bits per sample, AMR-NB). Every packet gives 800
        // samples (100 ms at 8 kHz).
        if (!matroska) {
            // MediaFrame carries no codec parameters, so the test fills them in: 8000 samples per
            // second at 2 bits each gives the 16000 bit/s rate.
            audioPar->codec_type = AVMEDIA_TYPE_AUDIO;
            audioPar->codec_id = o.audio == AudioCodec::G726 ? AV_CODEC_ID_ADPCM_G726 : AV_CODEC_ID_AMR_NB;
            audioPar->sample_rate = 8000;
            av_channel_layout_default(&audioPar->ch_layout, 1);
            audioPar->bits_per_coded_sample = 2;
            audioPar->bit_rate = 16000;
        }
        const QList<int> samples = decodeAudio(sound.mid(first), audioPar);
        // One count per packet, and each count must be 800.
        QCOMPARE(samples.size(), sound.size() - first);
        for (int n : samples)
            QCOMPARE(n, 800);
    }
}

void TestStreamCam::grainSpendsTheBitRate()
{
    // With noise set and sound off, the rate measured over the pictures must land between 250 and
    // 800 kbit/s around the 500 asked for.
    StreamCamOptions o = baseOptions();
    o.width = 640;
    o.height = 360;
    o.audio = AudioCodec::None;
    o.noise = 8;
    o.bitrateKbps = 500;
    const auto unitsOf = [](const Capture &c) { return parseMediaFrames(joinPayloads(parseNetPackets(c.bytes))); };
    Capture cap;
    QVERIFY(captureLanUntil(o, [&](const Capture &c) { return unitsOf(c).size() > 30; }, &cap));
    const QList<Unit> units = unitsOf(cap);
    qint64 bytes = 0;
    for (int i = 1; i < units.size(); ++i) // the first key frame fills the rate buffer
        bytes += units.at(i).data.size();
    // Bytes times 8 over milliseconds is bits per ms, the same as kbit/s: 125000 bytes over 2000
    // ms gives 500.
    const qint64 kbps = bytes * 8 / (units.last().ms - units.first().ms);
    QVERIFY2(kbps > 250 && kbps < 800, qPrintable(QString::number(kbps)));
}

void TestStreamCam::helperPair_data()
{
    QTest::addColumn<int>("split");
    // The rows are the two ways of sharing packets between the pair's connections: Duplicate puts
    // every packet on both, Alternate puts each on only one.
    QTest::newRow("duplicate") << int(StreamCamOptions::HelperSplit::Duplicate);
    QTest::newRow("alternate") << int(StreamCamOptions::HelperSplit::Alternate);
}

void TestStreamCam::helperPair()
{
    QFETCH(int, split);
    StreamCamOptions o = baseOptions();
    o.mode = StreamCamOptions::Mode::HelperPair;
    o.split = StreamCamOptions::HelperSplit(split);
    StreamCamServer server(o);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    Client a, b;
    QVERIFY(a.open(server.port(), true));
    // The pair listens on port and port + 1, and each connection sends the viewer's request.
    QVERIFY(b.open(quint16(server.port() + 1), true));
    Capture ca, cb;
    // Both connections are read in turns so that neither backs up.
    for (int turn = 0; turn < 10; ++turn) {
        a.collect(150, &ca);
        b.collect(150, &cb);
    }
    // Each connection gets its own reply head before any packet.
    QVERIFY(ca.replyHead.startsWith("HTTP/1.0 200"));
    QVERIFY(cb.replyHead.startsWith("HTTP/1.0 200"));
    const QList<Packet> pa = parseNetPackets(ca.bytes), pb = parseNetPackets(cb.bytes);
    QVERIFY(!pa.isEmpty());
    QVERIFY(!pb.isEmpty());

    // One index counter for the pair: up to the last index that both
    // captures reach, every index arrived over at least one connection.
    QSet<quint32> onA, onB;
    for (const Packet &p : pa)
        onA.insert(p.index);
    for (const Packet &p : pb)
        onB.insert(p.index);
    // Past the lower of the two last indices a connection may just not have been read yet, so the
    // check stops there.
    const quint32 cut = std::min(pa.last().index, pb.last().index);
    for (quint32 i = 1; i <= cut; ++i)
        QVERIFY2(onA.contains(i) || onB.contains(i), qPrintable(QString::number(i)));
    if (o.split == StreamCamOptions::HelperSplit::Duplicate) {
        // The second connection joins a running stream and then carries
        // the same packets as the first.
        for (quint32 i = pb.first().index; i <= cut; ++i)
            QVERIFY(onA.contains(i) && onB.contains(i));
    } else {
        QVERIFY(!onA.intersects(onB));
    }
}

// A POST in place of the viewer's GET makes the helper close the connection without sending a
// single byte.
void TestStreamCam::helperRefusesOtherRequests()
{
    StreamCamOptions o = baseOptions();
    o.mode = StreamCamOptions::Mode::HelperPair;
    StreamCamServer server(o);
    QVERIFY(server.start());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(s.waitForConnected(3000));
    s.write("POST /xxx.mkv HTTP/1.0\r\n\r\n");
    QVERIFY(s.waitForDisconnected(3000));
    QCOMPARE(s.readAll(), QByteArray());
}

void TestStreamCam::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("duplicate") << "duplicate";
    QTest::newRow("drop") << "drop";
    QTest::newRow("stall") << "stall";
}

void TestStreamCam::faults()
{
    QFETCH(QString, fault);
    StreamCamOptions o = baseOptions();
    // Sound is off for every fault, so every unit in the capture is a picture.
    o.audio = AudioCodec::None;
    if (fault == QLatin1String("garbage")) {
        o.garbageBytes = 37;
        o.garbageBeforePacket = 3;
    } else if (fault == QLatin1String("duplicate")) {
        o.duplicateEvery = 4;
    } else if (fault == QLatin1String("drop")) {
        o.dropAfterMs = 500;
    } else {
        o.stallAfterMs = 400;
        o.stallForMs = 700;
    }
    Capture cap;
    // 1600 ms lets the drop at 500 ms happen and the stall from 400 ms to 1100 ms end before the
    // read stops.
    QVERIFY(captureLan(o, 1600, &cap));

    if (fault == QLatin1String("garbage")) {
        const QList<Packet> first = parseNetPackets(cap.bytes);
        QCOMPARE(first.size(), 2); // the reader stops at the garbage after packet 2
        const int at = int(first.last().offset + 8 + first.last().payload.size());
        QCOMPARE(cap.bytes.mid(at, 37), QByteArray(37, char(0xA5)));
        int skipped = -1;
        // Parsing again from the garbage skips its 37 bytes and resumes at index 3, so the packets
        // on both sides of it are intact.
        const QList<Packet> rest = parseNetPackets(cap.bytes.mid(at), &skipped);
        QCOMPARE(skipped, 37);
        QCOMPARE(rest.first().index, 3u);
    } else if (fault == QLatin1String("duplicate")) {
        const QList<Packet> packets = parseNetPackets(cap.bytes);
        QVERIFY(packets.size() > 12);
        QList<quint32> expected;
        // Every fourth index comes twice, giving 1, 2, 3, 4, 4, 5, 6, 7, 8, 8 and on, built up to
        // the number of packets captured.
        for (quint32 i = 1; expected.size() < packets.size(); ++i) {
            expected.append(i);
            if (i % 4 == 0)
                expected.append(i);
        }
        QList<quint32> indices;
        for (const Packet &p : packets)
            indices.append(p.index);
        QCOMPARE(indices, expected);
        // The repeat of index 4 sits at position 4 and carries the same payload as the original at
        // position 3.
        QCOMPARE(packets.at(4).payload, packets.at(3).payload);
    } else if (fault == QLatin1String("drop")) {
        QVERIFY(cap.closedByPeer);
        // The close must come around 500 ms after connecting, with 50 ms early and 700 ms late
        // allowed.
        QVERIFY2(cap.closedAtMs >= 450 && cap.closedAtMs < 1200, qPrintable(QString::number(cap.closedAtMs)));
    } else {
        // A gap in arrival, then the backlog: no picture is missing.
        qint64 gap = 0;
        for (int i = 1; i < cap.arrivals.size(); ++i)
            gap = std::max(gap, cap.arrivals.at(i).ms - cap.arrivals.at(i - 1).ms);
        // The longest pause between reads must be at least 600 ms of the 700 ms stall.
        QVERIFY2(gap >= 600, qPrintable(QString::number(gap)));
        const QList<Unit> units = parseMediaFrames(joinPayloads(parseNetPackets(cap.bytes)));
        QVERIFY(units.size() >= 20);
        // Once the backlog arrives, pictures stay at most 67 ms apart, a little over 1/15 s, so
        // none is missing.
        for (int i = 1; i < units.size(); ++i)
            QVERIFY(units.at(i).ms - units.at(i - 1).ms <= 67);
    }
}

void TestStreamCam::playbackSeekAndEnd_data()
{
    QTest::addColumn<bool>("helper");
    QTest::newRow("lan") << false;
    QTest::newRow("helper pair with a range") << true;
}

void TestStreamCam::playbackSeekAndEnd()
{
    QFETCH(bool, helper);
    StreamCamOptions o = baseOptions();
    // A six-second recorded range played six times faster; helper mode needs the viewer's request,
    // LAN playback does not.
    o.mode = helper ? StreamCamOptions::Mode::HelperPair : StreamCamOptions::Mode::LanPlayback;
    o.rangeStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0));
    o.rangeEnd = o.rangeStart.addSecs(6);
    o.playbackSpeed = 6.0;
    StreamCamServer server(o);
    QVERIFY(server.start());
    Client client;
    QVERIFY(client.open(server.port(), helper));
    Capture cap;
    client.collect(250, &cap);
    const QDateTime target = o.rangeStart.addSecs(4);
    // After 250 ms of stream the server is told to move 4 s into the range, and reading then goes
    // on until the peer closes.
    server.seek(target);
    client.collect(5000, &cap);
    QVERIFY(cap.closedByPeer); // end of the recorded range

    QList<Unit> video;
    for (const Unit &u : parseMediaFrames(joinPayloads(parseNetPackets(cap.bytes)))) {
        if (!u.audio)
            video.append(u);
    }
    QVERIFY(!video.isEmpty());
    // The first picture is stamped with the start of the range.
    QCOMPARE(video.first().ms, o.rangeStart.toMSecsSinceEpoch());
    int jump = -1;
    for (int i = 1; i < video.size(); ++i) {
        // At 15 pictures per second neighbouring pictures are about 67 ms apart, so exactly one
        // gap over 1000 ms is allowed, the seek.
        if (video.at(i).ms - video.at(i - 1).ms > 1000) {
            QCOMPARE(jump, -1);
            jump = i;
        }
    }
    QVERIFY(jump > 0);
    // The jump lands exactly on the target and on a key frame, so decoding can continue from it.
    QCOMPARE(video.at(jump).ms, target.toMSecsSinceEpoch());
    QVERIFY(video.at(jump).key);
    // The last picture falls within the final 100 ms before the range's end.
    QVERIFY(video.last().ms < o.rangeEnd.toMSecsSinceEpoch());
    QVERIFY(video.last().ms >= o.rangeEnd.toMSecsSinceEpoch() - 100);
    // Every picture, before and after the jump, must decode.
    QCOMPARE(decodeVideo(video).size(), video.size());
}

void TestStreamCam::rejectsBadOptions()
{
    // Each change alone must make start fail with a message: width 2560, height 241, a payload of
    // 70000 that a Net_Packet's 16-bit length cannot hold, and LAN playback with no range set.
    const auto check = [](const std::function<void(StreamCamOptions &)> &change) {
        StreamCamOptions o = baseOptions();
        change(o);
        QString error;
        return !StreamCamServer(o).start(&error) && !error.isEmpty();
    };
    QVERIFY(check([](StreamCamOptions &o) { o.width = 2560; }));
    QVERIFY(check([](StreamCamOptions &o) { o.height = 241; }));
    QVERIFY(check([](StreamCamOptions &o) { o.packetPayload = 70000; }));
    QVERIFY(check([](StreamCamOptions &o) { o.mode = StreamCamOptions::Mode::LanPlayback; }));

    // A taken port is reported, not ignored.
    StreamCamServer first(baseOptions());
    QVERIFY(first.start());
    StreamCamOptions o = baseOptions();
    o.port = first.port();
    QString error;
    // A second server asked for the port the first one holds must fail and name that port in its
    // error.
    QVERIFY(!StreamCamServer(o).start(&error));
    QVERIFY(error.contains(QString::number(first.port())));
}

void TestStreamCam::programServesWhatItIsTold()
{
    const QString program = QStringLiteral(ORVANE_BIN_DIR "/orvane-streamcam");
    QProcess bad;
    // An unknown framing value makes the program exit with code 2 and name the value on standard
    // error.
    bad.start(program, {QStringLiteral("--framing"), QStringLiteral("udp")});
    QVERIFY(bad.waitForFinished(5000));
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(bad.readAllStandardError().contains("unknown --framing udp"));

    QProcess cam;
    // Port 0 lets the program choose; it reports the chosen port on its first output line, read
    // here after the last colon.
    cam.start(program, {QStringLiteral("--mode"), QStringLiteral("helper"), QStringLiteral("--port"),
                        QStringLiteral("0"), QStringLiteral("--framing"), QStringLiteral("stamped"),
                        QStringLiteral("--content"), QStringLiteral("mkv"), QStringLiteral("--seconds"),
                        QStringLiteral("10")});
    QVERIFY(cam.waitForReadyRead(5000));
    const QByteArray line = cam.readLine().trimmed();
    QVERIFY2(line.startsWith("listening on 127.0.0.1:"), line.constData());
    const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());

    Client client;
    // Helper mode answers only the viewer's request, so the client sends it.
    QVERIFY(client.open(port, true));
    Capture cap;
    client.collect(800, &cap);
    QVERIFY(cap.replyHead.startsWith("HTTP/1.0 200"));
    const QList<Packet> packets = parseStampedPackets(cap.bytes);
    QVERIFY(!packets.isEmpty());
    QVERIFY(packets.first().payload.startsWith(QByteArray::fromHex("1A45DFA3"))); // EBML head
    // The program is killed once the check is done rather than left to end by itself.
    cam.kill();
    cam.waitForFinished(3000);
}

QTEST_GUILESS_MAIN(TestStreamCam)
#include "tst_streamcam.moc"
