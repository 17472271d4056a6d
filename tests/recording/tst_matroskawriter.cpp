// Exact bytes of the Matroska elements the recorder writes.
#include "MatroskaWriter.h"
#include "MediaPackager.h"
#include "RecordingFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Turns spaced hex text into bytes, so "A3 85" becomes the two bytes 0xA3 0x85; spaces only make
// the expected bytes easier to read.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison that
// follows instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot compares the recorder's output with bytes written out by hand. The data slots feed
// rows to the test of the same name.
class TestMatroskaWriter : public QObject
{
    Q_OBJECT
private slots:
    void sizeField_data();
    void sizeField();
    void headerElements();
    void simpleBlock();
    void clustersAndFinish();
    void avcConfiguration();
    void audioTrackEntry_data();
    void audioTrackEntry();
    void nalUnits_data();
    void nalUnits();
    void spsPictureSize_data();
    void spsPictureSize();
};

// A one-byte size carries the 0x80 marker and holds 0 to 126; a two-byte size carries 0x40 and
// holds up to 16382; a three-byte size carries 0x20 and holds up to 2^21 - 2. So 2^21 = 0x200000
// needs four bytes: 0x10 marker, then 20 00 00.
void TestMatroskaWriter::sizeField_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << quint64(0) << hex("80");
    QTest::newRow("126") << quint64(126) << hex("FE");
    // 127 in one byte would read as "unknown".
    QTest::newRow("127") << quint64(127) << hex("40 7F");
    QTest::newRow("16382") << quint64(16382) << hex("7F FE");
    // 16383 in two bytes would be 7F FF, all value bits set, which is the unknown size; so it
    // moves to three bytes.
    QTest::newRow("16383") << quint64(16383) << hex("20 3F FF");
    QTest::newRow("2^21") << (quint64(1) << 21) << hex("10 20 00 00");
}

void TestMatroskaWriter::sizeField()
{
    QFETCH(quint64, size);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    MatroskaWriter::appendSize(out, size);
    // Both sides are compared as spaced hex, so a failure prints the bytes that differ.
    QCOMPARE(out.toHex(' '), bytes.toHex(' '));
}

void TestMatroskaWriter::headerElements()
{
    // The head's size byte A3 means 35 payload bytes: four 4-byte integer elements, an 11-byte
    // string element and two more 4-byte integers.
    const QByteArray ebml = hex("1A45DFA3 A3"
                                "4286 81 01  42F7 81 01  42F2 81 04  42F3 81 08"
                                "4282 88 6D6174726F736B61"
                                "4287 81 02  4285 81 02");
    QCOMPARE(MediaPackager::ebmlHead().toHex(' '), ebml.toHex(' '));

    int durationOffset = -1;
    const QByteArray info = MediaPackager::info(&durationOffset);
    const QByteArray expected = hex("1549A966 B3"
                                    "4D80 98")
        + "Haali Matroska Writer b0" + hex("5741 84") + "x264"
        + hex("2AD7B1 82 C350"
              "4489 88 0000000000000000");
    QCOMPARE(info.toHex(' '), expected.toHex(' '));
    // The Duration payload is the last 8 bytes of Info, and finish() overwrites them in place at
    // this offset.
    QCOMPARE(durationOffset, info.size() - 8);
}

void TestMatroskaWriter::simpleBlock()
{
    QByteArray out;
    // Track 1 is the size byte 81, time -2 is FFFE as a signed 16-bit big-endian number, and flags
    // 80 mark a key frame; 1 + 2 + 1 + 3 data bytes give the block size 87.
    MatroskaWriter::appendSimpleBlock(out, 1, -2, true, "abc", 3);
    QCOMPARE(out.toHex(' '), hex("A3 87 81 FFFE 80 616263").toHex(' '));
    out.clear();
    // Track 2 is 82, time 20 is 0014, and flags 00 mark a non-key frame.
    MatroskaWriter::appendSimpleBlock(out, 2, 20, false, "x", 1);
    QCOMPARE(out.toHex(' '), hex("A3 85 82 0014 00 78").toHex(' '));
}

// Clusters start with an unknown size that is filled in when the next one
// starts; a Cluster never spans a second or more, and a block that would fall
// outside the 16-bit relative range opens a new Cluster. Finishing patches
// the Segment size and the Duration.
void TestMatroskaWriter::clustersAndFinish()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.mkv");
    MatroskaWriter writer;
    writer.setTimecodeScale(MediaPackager::k_timecodeScale);
    QVERIFY(writer.open(path));
    // A recording is readable by its user alone.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    const QByteArray head = MediaPackager::ebmlHead();
    int durationOffset = -1;
    const QByteArray info = MediaPackager::info(&durationOffset);
    QVERIFY(writer.writeHeader(head, info, durationOffset, QByteArray()));
    QVERIFY(writer.writeBlock(1, 0, true, "A", 1));
    // 999 ms at 20 ticks per ms is 19980 ticks, written as 4E0C relative to the cluster's time 0.
    QVERIFY(writer.writeBlock(1, 999, false, "B", 1));
    // Only the last block is in the file so far, cluster size still unknown.
    QByteArray live = readAll(path);
    QVERIFY(live.endsWith(hex("1F43B675 01FFFFFFFFFFFFFF E7 81 00"
                              "A3 85 81 0000 80 41"
                              "A3 85 81 4E0C 00 42")));
    QVERIFY(writer.writeBlock(1, 2000, false, "C", 1)); // a second later: new cluster
    QVERIFY(writer.writeBlock(2, 1000, false, "D", 1)); // -20000 ticks: same cluster
    // 300 ms is 6000 ticks, and 6000 - 40000 = -34000 does not fit in a signed 16-bit relative
    // time.
    QVERIFY(writer.writeBlock(2, 300, false, "E", 1));  // below -32768: new cluster
    writer.finish();

    const QByteArray file = readAll(path);
    const int segment = head.size();
    // The Segment size has 8 bytes: the 01 length marker and seven big-endian value bytes. The
    // value counts everything after the 4-byte ID and these 8 bytes, hence the 12.
    QByteArray segmentSize = hex("01");
    for (int i = 6; i >= 0; --i)
        segmentSize.append(char((qint64(file.size() - segment - 12) >> (8 * i)) & 0xFF));
    QCOMPARE(file.mid(segment, 12).toHex(' '), (hex("18538067") + segmentSize).toHex(' '));
    // Once the next cluster has started, each earlier cluster's unknown size is replaced with its
    // real length. For example, 0x11 = 17 is the 3-byte cluster time plus two 7-byte blocks. The
    // second cluster's time 9C40 is 40000 ticks, and D's 1000 ms sits at B1E0, that is -20000
    // relative to it.
    const QByteArray clusters = hex("1F43B675 01 00000000000011"
                                    "E7 81 00"
                                    "A3 85 81 0000 80 41"
                                    "A3 85 81 4E0C 00 42"
                                    "1F43B675 01 00000000000012"
                                    "E7 82 9C40"
                                    "A3 85 81 0000 00 43"
                                    "A3 85 82 B1E0 00 44"
                                    "1F43B675 01 0000000000000B"
                                    "E7 82 1770"
                                    "A3 85 82 0000 00 45");
    // The clusters follow Info directly, because the fourth writeHeader argument is empty.
    QCOMPARE(file.mid(segment + 12 + info.size()).toHex(' '), clusters.toHex(' '));
    // Duration: 2000 ms - 0 ms = 40000 ticks as a double.
    QCOMPARE(file.mid(segment + 12 + durationOffset, 8).toHex(), QByteArray("40e3880000000000"));
}

void TestMatroskaWriter::avcConfiguration()
{
    const QByteArray sps = hex("67 64 00 1F AC D9 40 50 05 BB 01 10 00 00 03 00 10 00 00 03 03 C0 F1 83 19 60");
    const QByteArray pps = hex("68 EB E3 CB 22 C0");
    // The configuration record has this layout. Version 1 comes first. The profile, compatibility
    // and level are copied from SPS bytes 1 to 3. FF sets NAL lengths to 4 bytes, and E1 says one
    // SPS follows. Then come 16-bit lengths of 26 and 6 bytes in front of the SPS and the PPS.
    const QByteArray expected = hex("01 64 00 1F FF E1 00 1A") + sps + hex("01 00 06") + pps;
    QCOMPARE(MediaPackager::avcConfiguration(sps, pps).toHex(' '), expected.toHex(' '));
}

void TestMatroskaWriter::audioTrackEntry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("entry");
    // The audio element holds 1 channel, the sampling frequency as an 8-byte float and 16 bits per
    // sample.
    const QByteArray audio = hex("E1 91 9F 81 01 B5 88 40BF400000000000 6264 81 10");
    // The 18-byte CodecPrivate is a little-endian wave format header. It holds format tag 0x45, 1
    // channel, 8000 samples a second (401F0000), 2000 bytes a second (D0070000), block align 2, 16
    // bits and no extra bytes.
    QTest::newRow("g726") << 1
                          << hex("AE BF D7 81 02 73C5 81 02 9C 81 00 83 81 02 86 88") + "A_MS/ACM"
            + audio + hex("63A2 92 4500 0100 401F0000 D0070000 0200 1000 0000");
    QTest::newRow("tag 0x58") << 3
                              << hex("AE BF D7 81 02 73C5 81 02 9C 81 00 83 81 02 86 88") + "A_MS/ACM"
            + audio + hex("63A2 92 5800 0100 401F0000 D0070000 0200 1000 0000");
    // Kind 0 has no CodecPrivate. Dropping those 21 bytes and adding 5 longer codec ID characters
    // shrinks the entry from 0xBF to 0xAF.
    QTest::newRow("off") << 0
                         << hex("AE AF D7 81 02 73C5 81 02 9C 81 00 83 81 02 86 8D") + "A_PCM/INT/LIT"
            + audio;
}

void TestMatroskaWriter::audioTrackEntry()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, entry);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mkv");
    {
        MediaPackager packager;
        QCOMPARE(packager.open(path), 0);
        packager.setVideo(1280, 720);
        packager.setAudio(kind);
        QVERIFY(packager.setVideoParameters(hex("67 42 C0 1E"), hex("68 CE")));
        QVERIFY(packager.writeHeader());
    }
    const QByteArray file = readAll(path);
    // On failure the whole file is printed as hex, to show where the entry differs.
    QVERIFY2(file.contains(entry), file.toHex(' ').constData());
    // Unparsable SPS: the configured size stands.
    QVERIFY(file.contains(hex("E0 96 B0 82 0500 BA 82 02D0 54B2 81 00 54B0 82 0500 54BA 82 02D0")));
}

void TestMatroskaWriter::nalUnits_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("units"); // unit bytes joined by '|'
    QTest::newRow("4-byte codes") << hex("00000001 6742 00000001 68CE 00000001 6588") << QByteArray("6742|68ce|6588");
    QTest::newRow("3-byte codes") << hex("000001 6742 000001 0605 000001 4101") << QByteArray("6742|0605|4101");
    // A unit never ends in a zero byte, so zeros before a start code are
    // padding or a 4-byte code's first byte.
    QTest::newRow("trailing zeros") << hex("00000001 67 4200 0000 000001 68") << QByteArray("6742|68");
    // Two start codes in a row enclose no bytes, so nothing is reported between them.
    QTest::newRow("empty unit") << hex("00000001 00000001 65") << QByteArray("65");
    QTest::newRow("no start code") << hex("6742 1234") << QByteArray("");
    // Bytes before the first start code never form a unit, and a start code with nothing after it
    // yields none.
    QTest::newRow("code at end") << hex("6742 000001") << QByteArray("");
}

void TestMatroskaWriter::nalUnits()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, units);
    QByteArrayList found;
    for (const auto &u : MediaPackager::findNalUnits(stream.constData(), stream.size()))
        found.append(stream.mid(u.offset, u.length).toHex());
    QCOMPARE(found.join('|'), units);
}

void TestMatroskaWriter::spsPictureSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("baseline 320x240") << 320 << 240 << QByteArray("baseline");
    // 1080 is not a multiple of the 16-pixel macroblock, so the size is right only if the SPS
    // frame cropping is subtracted from the coded height.
    QTest::newRow("high 1920x1080 cropped") << 1920 << 1080 << QByteArray("high");
    QTest::newRow("main 176x144") << 176 << 144 << QByteArray("main");
}

void TestMatroskaWriter::spsPictureSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, profile);
    RecordingFixture::VideoOptions options;
    options.width = width;
    options.height = height;
    options.profile = profile;
    options.frames = 1;
    const auto packets = RecordingFixture::encodeH264(options);
    QVERIFY(!packets.isEmpty());
    const QByteArray &data = packets.first().data;
    QByteArray sps;
    for (const auto &u : MediaPackager::findNalUnits(data.constData(), data.size())) {
        // The low five bits of the NAL header give the unit type, and type 7 is an SPS; if there
        // are several, the last one found is kept.
        if ((data.at(u.offset) & 0x1F) == 7)
            sps = data.mid(u.offset, u.length);
    }
    QVERIFY(!sps.isEmpty());
    int w = 0, h = 0;
    QVERIFY(MediaPackager::spsPictureSize(sps, &w, &h));
    QCOMPARE(w, width);
    QCOMPARE(h, height);
    // Truncated parameter sets are refused, never read past their end.
    QVERIFY(!MediaPackager::spsPictureSize(sps.left(5), &w, &h));
}

QTEST_GUILESS_MAIN(TestMatroskaWriter)
#include "tst_matroskawriter.moc"
