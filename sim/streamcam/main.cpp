// orvane-streamcam: a camera that streams a test picture with a clock and a
// beep, for the viewer's stream transports. See doc/local-stack-streaming.md.

#include "StreamCamServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The one time format shared by --range-start, --range-end and the "seek" lines read from standard
// input: four-digit year, slashes and a 24-hour clock to the whole second.
const char k_timeFormat[] = "yyyy/MM/dd hh:mm:ss";

// Surrounding whitespace is trimmed first, so a line's trailing newline or extra spaces after
// "seek" still parse. Text that does not match the format gives an invalid QDateTime, which the
// seek handler checks with isValid().
QDateTime parseTime(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), QString::fromLatin1(k_timeFormat));
}

// Always returns false, so callers can write `return fail(...)` or `ok = fail(...)` in one step.
// The message goes to stderr with the program's name in front.
bool fail(const QString &message)
{
    std::fprintf(stderr, "orvane-streamcam: %s\n", qPrintable(message));
    return false;
}

// Reads an option whose value is one word of a table.
template <typename T>
bool choose(const QCommandLineParser &p, const char *name, std::initializer_list<std::pair<const char *, T>> table,
            T *out)
{
    // The value is compared exactly and case-sensitively with each word, in table order, and the
    // first match is stored. For example, "--audio AMR" matches nothing and prints "unknown
    // --audio AMR". On failure *out keeps whatever it held before.
    const QString value = p.value(QString::fromLatin1(name));
    for (const auto &[word, choice] : table) {
        if (value == QLatin1String(word)) {
            *out = choice;
            return true;
        }
    }
    return fail(QStringLiteral("unknown --%1 %2").arg(QLatin1String(name), value));
}

// Stops at the first malformed choice, port, address, size or stall and prints one message. Bad
// numbers are only recorded in ok, so parsing continues and each bad number is reported.
// validate() runs only when every number parsed.
bool parseOptions(const QCommandLineParser &p, StreamCamOptions *o)
{
    using Mode = StreamCamOptions::Mode;
    // Mode is parsed first because the default port below depends on it.
    if (!choose<Mode>(p, "mode",
                      {{"lan-live", Mode::LanLive}, {"lan-playback", Mode::LanPlayback}, {"helper", Mode::HelperPair}},
                      &o->mode))
        return false;

    bool ok = true;
    // On a non-number this prints the error and clears ok, but still returns toInt's 0, so the
    // caller carries on and later bad numbers get their own messages.
    auto number = [&](const char *name) {
        bool good = false;
        const int v = p.value(QString::fromLatin1(name)).toInt(&good);
        if (!good)
            ok = fail(QStringLiteral("--%1 needs a number").arg(QLatin1String(name)));
        return v;
    };

    // Without --port the mode's own default is used; with "--port 0" the server picks a free port.
    const int port = p.isSet(QStringLiteral("port")) ? number("port")
                                                     : StreamCamOptions::defaultPort(o->mode);
    // Checked before the cast to quint16, which would otherwise wrap a value such as 70000 into a
    // wrong but valid-looking port.
    if (port < 0 || port > 65535)
        return fail(QStringLiteral("bad port"));
    o->port = quint16(port);
    if (!o->address.setAddress(p.value(QStringLiteral("bind"))))
        return fail(QStringLiteral("bad address %1").arg(p.value(QStringLiteral("bind"))));

    // "640x360" splits into two parts. "640" or "640x360x2" are rejected here.
    const QStringList size = p.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() != 2)
        return fail(QStringLiteral("--size is WIDTHxHEIGHT"));
    // These conversions are not checked, so "axb" yields 0 by 0.
    o->width = size.at(0).toInt();
    o->height = size.at(1).toInt();
    o->frameRate = number("fps");
    o->keyIntervalMs = number("key-interval");
    o->bitrateKbps = number("bitrate");
    o->noise = number("noise");
    o->packetPayload = number("packet-size");

    using Split = StreamCamOptions::HelperSplit;
    if (!choose<AudioCodec>(p, "audio",
                            {{"g726", AudioCodec::G726}, {"amr", AudioCodec::AmrNb}, {"none", AudioCodec::None}},
                            &o->audio)
        || !choose<ContentFormat>(p, "content",
                                  {{"mediaframe", ContentFormat::MediaFrame}, {"mkv", ContentFormat::Matroska}},
                                  &o->content)
        || !choose<Framing>(p, "framing",
                            {{"net", Framing::NetPacket}, {"stamped", Framing::StampedPacket}, {"none", Framing::None}},
                            &o->framing)
        || !choose<Split>(p, "split", {{"duplicate", Split::Duplicate}, {"alternate", Split::Alternate}}, &o->split))
        return false;

    // isSet is true only when the option is on the command line, not for its default. lan-playback
    // always gets a range, while other modes get one only when --range-start is given.
    if (o->mode == StreamCamOptions::Mode::LanPlayback || p.isSet(QStringLiteral("range-start"))) {
        o->rangeStart = parseTime(p.value(QStringLiteral("range-start")));
        // Without --range-end the recording lasts one hour, so 08:00:00 runs to 09:00:00.
        o->rangeEnd = p.isSet(QStringLiteral("range-end")) ? parseTime(p.value(QStringLiteral("range-end")))
                                                           : o->rangeStart.addSecs(3600);
        o->playbackSpeed = p.value(QStringLiteral("speed")).toDouble();
    }

    if (p.isSet(QStringLiteral("garbage"))) {
        // "16@3" puts 16 filler bytes before packet 3, and "16" alone puts them before packet 1.
        const QStringList g = p.value(QStringLiteral("garbage")).split(QLatin1Char('@'));
        o->garbageBytes = g.at(0).toInt();
        o->garbageBeforePacket = g.size() > 1 ? g.at(1).toInt() : 1;
    }
    o->duplicateEvery = number("duplicate-every");
    o->dropAfterMs = number("drop-after");
    if (p.isSet(QStringLiteral("stall"))) {
        // "5000:2000" sends nothing from 5000 ms on, for 2000 ms.
        const QStringList s = p.value(QStringLiteral("stall")).split(QLatin1Char(':'));
        if (s.size() != 2)
            return fail(QStringLiteral("--stall is AFTER_MS:FOR_MS"));
        o->stallAfterMs = s.at(0).toInt();
        o->stallForMs = s.at(1).toInt();
    }
    QString error;
    // validate() is skipped when a number already failed, so its message does not pile onto a
    // numeric error, and the false in ok still decides the result.
    if (ok && !o->validate(&error))
        return fail(error);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-streamcam"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Streams a moving test picture with a clock (H.264) and a beep every second\n"
        "(G.726 or AMR-NB, 100 ms packets) the way a camera or the stream helpers do.\n"
        "Prints \"listening on ADDRESS:PORT\" when ready. During playback, a line\n"
        "\"seek yyyy/MM/dd hh:mm:ss\" on standard input moves every stream to that time."));
    p.addHelpOption();
    // An option with a value name takes a value, with defaultValue as its default (none when
    // null). Without a value name it is a plain flag.
    auto opt = [&p](const char *name, const char *help, const char *valueName = nullptr,
                    const char *defaultValue = nullptr) {
        if (valueName)
            p.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                           QString::fromLatin1(valueName), QString::fromLatin1(defaultValue)));
        else
            p.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    };
    opt("mode",
        "lan-live (no request, port 10547), lan-playback (recorded range with seek,\n"
        "port 10548) or helper (HTTP/1.0 request on PORT and PORT+1, default 36184).",
        "mode", "lan-live");
    opt("port", "Port to listen on; 0 picks a free one (a free pair for helper).", "port");
    opt("bind", "Address to listen on.", "address", "127.0.0.1");
    opt("size", "Picture size, even, up to 1920x1080.", "WxH", "640x360");
    opt("fps", "Frame rate.", "n", "15");
    opt("key-interval", "Milliseconds between key frames (SPS and PPS before each).", "ms", "2000");
    opt("bitrate", "Video bit rate in kbit/s; 0 chooses from size and rate.", "kbps", "0");
    opt("noise", "Luma grain 0 to 64, as a camera sensor gives; makes the video\n"
        "use its bit rate (0: a still picture that needs little).", "amplitude", "0");
    opt("audio", "Sound: g726 (16 kbit/s), amr (AMR-NB 12.2) or none.", "codec", "g726");
    opt("content", "mediaframe (20-byte frame records) or mkv (Matroska).", "format", "mediaframe");
    opt("framing", "net (Net_Packet), stamped (StampedPacket) or none.", "framing", "net");
    opt("packet-size", "Content bytes per packet, 1 to 65535.", "bytes", "4096");
    opt("split",
        "helper with net framing: duplicate (every packet on both ports) or\n"
        "alternate (media units alternate between the ports).",
        "how", "duplicate");
    opt("range-start",
        "Playback: first recorded second. Given with helper, the pair serves\n"
        "playback too (default for lan-playback: 2026/01/01 08:00:00).",
        "yyyy/MM/dd hh:mm:ss", "2026/01/01 08:00:00");
    opt("range-end", "Playback: end of the recording (default: an hour later).", "yyyy/MM/dd hh:mm:ss");
    opt("speed", "Playback: sending speed relative to real time.", "factor", "2");
    opt("garbage", "Fault: N filler bytes before the head of packet K (default 1).", "N[@K]");
    opt("duplicate-every", "Fault: send every Nth packet twice.", "N", "0");
    opt("drop-after", "Fault: cut each connection this many ms after it began.", "ms", "0");
    opt("stall", "Fault: send nothing from AFTER ms on for FOR ms, then the backlog.", "AFTER:FOR");
    opt("seconds", "Exit after this many seconds (0: run until killed).", "s", "0");
    // process() handles --help itself and ends the program on an unknown option or a missing
    // value.
    p.process(app);

    // Set before the server starts encoding, so the library's informational log lines never
    // appear.
    av_log_set_level(AV_LOG_WARNING); // the encoder's statistics are noise here

    StreamCamOptions options;
    // Exit code 2 means bad options; 1 means the server could not start.
    if (!parseOptions(p, &options))
        return 2;

    StreamCamServer server(options);
    QString error;
    if (!server.start(&error)) {
        fail(error);
        return 1;
    }
    // Printed only after start(), so server.port() reports the port actually bound when 0 asked
    // for a free one.
    std::printf("listening on %s:%u\n", qPrintable(options.address.toString()), unsigned(server.port()));
    // Flushed because stdout to a pipe is block-buffered, and a process waiting for this line
    // would otherwise not see it.
    std::fflush(stdout);

    // Each read of standard input is taken as one command of at most 255 bytes. Text that does not
    // start with "seek " once trimmed is ignored.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        if (n <= 0) {
            // Without this the notifier would keep firing at end of file. Disabling it leaves the
            // server running with no more seeks.
            input.setEnabled(false); // end of input: keep serving
            return;
        }
        // Only the n bytes read are converted, so the buffer needs no terminating NUL.
        const QString text = QString::fromLocal8Bit(line, int(n)).trimmed();
        if (!text.startsWith(QLatin1String("seek ")))
            return;
        // From "seek 2026/01/01 08:30:00", mid(5) leaves "2026/01/01 08:30:00".
        const QDateTime position = parseTime(text.mid(5));
        if (!position.isValid()) {
            fail(QStringLiteral("bad seek time %1").arg(text.mid(5)));
            return;
        }
        server.seek(position);
    });

    const int seconds = p.value(QStringLiteral("seconds")).toInt();
    // A value of 0 or less sets no timer, and the program runs until killed.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
