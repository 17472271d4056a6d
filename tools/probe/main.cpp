// orvane-probe: a headless player for users and support. It runs the
// viewer's real player on a stream helper pair or a camera on the local
// network and prints one JSON line per event. Exit status 0 when pictures
// came, 1 when none did, 2 on bad arguments or an unreachable source.
#include "ProbeSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Splits at the last colon, so with several colons everything before the final one becomes the
// host. The colon must not be the first character, and the port must parse as an integer from 1 to
// 65534. For example, "cam:554" gives host cam and port 554.
bool splitAddress(const QString &text, QString *host, int *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    *host = text.left(colon);
    *port = text.mid(colon + 1).toInt(&ok);
    return ok && *port > 0 && *port < 65535;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-probe"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a camera stream without a window and reports what it sees."));
    parser.addHelpOption();
    parser.addOptions({
        { QStringLiteral("helper"), QStringLiteral("Stream helper pair on PORT and PORT+1."), QStringLiteral("HOST:PORT") },
        { QStringLiteral("path"), QStringLiteral("Request path for the helper (default xxx.mkv)."), QStringLiteral("P") },
        { QStringLiteral("lan"), QStringLiteral("Camera on the local network."), QStringLiteral("HOST:PORT") },
        { QStringLiteral("playback"), QStringLiteral("Remote playback: buffering and the larger queue.") },
        { QStringLiteral("pictures"), QStringLiteral("Stop after N pictures."), QStringLiteral("N") },
        { QStringLiteral("seconds"), QStringLiteral("Stop after T seconds (default 10)."), QStringLiteral("T") },
        { QStringLiteral("snapshot"), QStringLiteral("Save the last picture as JPEG."), QStringLiteral("FILE.jpg") },
        { QStringLiteral("record"), QStringLiteral("Record the stream to Matroska."), QStringLiteral("FILE.mkv") },
        { QStringLiteral("no-sound"), QStringLiteral("Do not open the audio output.") },
    });
    parser.process(app);

    ProbeOptions options;
    const bool helper = parser.isSet(QStringLiteral("helper"));
    const bool lan = parser.isSet(QStringLiteral("lan"));
    // Exactly one source is needed: giving both or neither of --helper and --lan is a usage error
    // with status 2.
    if (helper == lan) {
        std::fprintf(stderr, "orvane-probe: give one of --helper HOST:PORT or --lan HOST:PORT\n");
        return 2;
    }
    options.source = helper ? ProbeOptions::Helper : ProbeOptions::Lan;
    if (!splitAddress(parser.value(helper ? QStringLiteral("helper") : QStringLiteral("lan")), &options.host,
                      &options.port)) {
        std::fprintf(stderr, "orvane-probe: the address is HOST:PORT\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("path")))
        options.path = parser.value(QStringLiteral("path"));
    // "KEY,KEY" of the helpers on PORT and PORT+1, from the environment:
    // unlike a command line, nobody else can read it.
    const QList<QByteArray> keys = qgetenv("ORVANE_HELPER_SESSION_KEYS").split(',');
    for (int i = 0; i < 2 && i < keys.size(); ++i)
        options.sessionKeys[i] = keys[i].trimmed();
    options.playback = parser.isSet(QStringLiteral("playback"));
    options.sound = !parser.isSet(QStringLiteral("no-sound"));
    // Without --pictures the value is empty and toInt() gives 0, which means no limit; text that
    // does not parse also becomes 0.
    options.pictures = parser.value(QStringLiteral("pictures")).toInt();
    if (parser.isSet(QStringLiteral("seconds")))
        options.seconds = parser.value(QStringLiteral("seconds")).toDouble();
    options.snapshot = parser.value(QStringLiteral("snapshot"));
    options.record = parser.value(QStringLiteral("record"));
    // Checked after all parsing: --pictures 0 stays allowed as no limit, while --seconds must be
    // above zero.
    if (options.seconds <= 0 || options.pictures < 0) {
        std::fprintf(stderr, "orvane-probe: --seconds and --pictures take positive numbers\n");
        return 2;
    }

    ProbeSession session(options, stdout);
    // The session's finished signal ends the event loop with the session's exit code, which
    // app.exec() then returns.
    QObject::connect(&session, &ProbeSession::finished, &app, [&app](int code) { app.exit(code); });
    // A failed start returns status 2 before the event loop ever runs.
    if (!session.start())
        return 2;
    return app.exec();
}
