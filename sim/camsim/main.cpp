// orvane-camsim: a simulated camera on the local service stack.
#include "CamSim.h"
#include "CamSimLan.h"
#include "ToneListener.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

// Set by the signal handlers, read by a timer of the main thread (a handler
// may not call into Qt): an alarm on demand (SIGUSR1), a clean end
// (SIGTERM, SIGINT).
volatile std::sig_atomic_t g_alarmRequested = 0;
// Never cleared: once it is set, the next poll quits the event loop.
volatile std::sig_atomic_t g_quitRequested = 0;
// Set by SIGUSR2 and cleared by the poll, which then opens one pairing window; several signals
// within one 100 ms tick open just one window.
volatile std::sig_atomic_t g_pairingRequested = 0;

// Length of a pairing window opened by SIGUSR2 without --pairing-window.
constexpr int k_defaultPairingSeconds = 120;

// Treats an unset and an empty environment variable alike: with ORVANE_XMPP_PORT set to "" the
// result is the fallback, such as "5222".
QString envOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Whether the state's sites know this network with this key (an open
// network takes any).
bool joinsSite(const CameraState &state, const QString &ssid, const QString &key)
{
    // Only the first site whose ssid matches decides; a later site with the same ssid is never
    // looked at. A site without "encryption" counts as open, since a missing value's toBool() is
    // false.
    for (const QJsonValue &v : state.list(QStringLiteral("sites"))) {
        const QJsonObject site = v.toObject();
        if (site.value(QStringLiteral("ssid")).toString() != ssid)
            continue;
        // For {"ssid":"home","encryption":true,"key":"abc"}, hearing ("home","abc") joins and
        // ("home","abd") does not; with encryption false, any key joins.
        return !site.value(QStringLiteral("encryption")).toBool() || site.value(QStringLiteral("key")).toString() == key;
    }
    // No site carries that ssid.
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-camsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated camera: signs in to the XMPP server as a camera account with resource \"useragent\",\n"
        "answers the viewer's camera commands from a JSON state and reports every change to the viewers\n"
        "that talked to it. Defaults come from the local stack's ORVANE_XMPP_PORT, ORVANE_CA_FILE and\n"
        "ORVANE_SERVICE_DOMAIN. SIGUSR1 raises an alarm, SIGUSR2 opens a pairing window. See doc/camsim.md."));
    parser.addHelpOption();
    const QCommandLineOption server({QStringLiteral("s"), QStringLiteral("server")},
                                    QStringLiteral("XMPP server host (default 127.0.0.1)."), QStringLiteral("host"),
                                    QStringLiteral("127.0.0.1"));
    // The default is read from the environment once, when the option is built; an explicit --port
    // always wins over it.
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("XMPP client port (default $ORVANE_XMPP_PORT or 5222)."),
                                  QStringLiteral("port"), envOr("ORVANE_XMPP_PORT", QStringLiteral("5222")));
    // No default is given, so an absent --jid reaches the checks below as an empty string.
    const QCommandLineOption jid({QStringLiteral("j"), QStringLiteral("jid")},
                                 QStringLiteral("Camera account: six digits, or six digits@domain "
                                                "(domain default $ORVANE_SERVICE_DOMAIN or orvane.test)."),
                                 QStringLiteral("jid"));
    const QCommandLineOption password({QStringLiteral("w"), QStringLiteral("password")},
                                      QStringLiteral("Account password (visible to other local users; prefer "
                                                     "--password-file)."),
                                      QStringLiteral("password"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Read the account password from the first line of this file."),
                                          QStringLiteral("file"));
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("CA certificate to trust for the server (default $ORVANE_CA_FILE)."),
                                QStringLiteral("file"), envOr("ORVANE_CA_FILE", QString()));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("JSON state file; read at start, rewritten after every change "
                                                  "(default: defaults, kept in memory)."),
                                   QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append one JSON line per command received to this file "
                                                "(passwords and tokens masked)."),
                                 QStringLiteral("file"));
    const QCommandLineOption alarmAfter(QStringLiteral("alarm-after"),
                                        QStringLiteral("Raise one alarm this many seconds after start."),
                                        QStringLiteral("seconds"));
    const QCommandLineOption alarmEvery(QStringLiteral("alarm-every"),
                                        QStringLiteral("Raise an alarm every so many seconds (also \"alarm\"/"
                                                       "\"interval_s\" in the state)."),
                                        QStringLiteral("seconds"));
    const QCommandLineOption rebootMs(QStringLiteral("reboot-ms"),
                                      QStringLiteral("How long a reboot keeps the camera offline (default 3000)."),
                                      QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption streamPort(QStringLiteral("stream-port"),
                                       QStringLiteral("Serve the test stream on this port and the next one on "
                                                      "stream_start (helper pair; the viewer uses 36184)."),
                                       QStringLiteral("port"));
    const QCommandLineOption pictureDir(QStringLiteral("picture-dir"),
                                        QStringLiteral("Folder the service's web server serves (default "
                                                       "$ORVANE_PICTURE_DIR); \"mob://\" writes the preview "
                                                       "picture to camera_image/<id>/show.jpg below it."),
                                        QStringLiteral("dir"), envOr("ORVANE_PICTURE_DIR", QString()));
    const QCommandLineOption pairingWindow(QStringLiteral("pairing-window"),
                                           QStringLiteral("Accept any subscription for this many seconds from start, "
                                                          "and again on SIGUSR2 (default 120 s on the signal); "
                                                          "otherwise only the owners of the state may subscribe."),
                                           QStringLiteral("seconds"));
    const QCommandLineOption libDialect(QStringLiteral("lib-dialect"),
                                        QStringLiteral("Also answer the account tool library's device requests."));
    const QCommandLineOption printDefaults(QStringLiteral("print-defaults"),
                                           QStringLiteral("Print the default state as JSON and exit."));
    const QCommandLineOption lan(QStringLiteral("lan"),
                                 QStringLiteral("Also be on the local network at this address: a UPnP device, live "
                                                "view on 10547, playback on 10548 (see doc/camsim.md)."),
                                 QStringLiteral("address"));
    const QCommandLineOption upnpName(QStringLiteral("upnp-name"),
                                      QStringLiteral("The UPnP device's friendly name (default Zelmor)."),
                                      QStringLiteral("name"), QStringLiteral("Zelmor"));
    const QCommandLineOption lanNoUpnp(QStringLiteral("lan-no-upnp"),
                                       QStringLiteral("With --lan, serve the ports but do not announce them over "
                                                      "UPnP (a test announces the camera when it chooses)."));
    const QCommandLineOption listenTones(QStringLiteral("listen-tones"),
                                         QStringLiteral("Start offline, listening to this PulseAudio source for the "
                                                        "wireless set-up's tones; sign in once they name one of the "
                                                        "state's sites with its key."),
                                         QStringLiteral("source"));
    parser.addOptions({lan, upnpName, lanNoUpnp, listenTones});
    parser.addOptions({libDialect, server, port, jid, password, passwordFile, ca, state, log, alarmAfter, alarmEvery, rebootMs,
                       streamPort, pictureDir, pairingWindow, printDefaults});
    // process() handles --help itself and ends the program with an error on an unknown option, so
    // every option has to be added before this call.
    parser.process(app);

    QTextStream err(stderr);
    // This is checked before the jid and password checks, so --print-defaults works without an
    // account.
    if (parser.isSet(printDefaults)) {
        QTextStream(stdout) << QJsonDocument(CameraState::defaults()).toJson(QJsonDocument::Indented);
        return 0;
    }

    CamSimOptions options;
    options.host = parser.value(server);
    bool ok = false;
    // A non-number fails toUInt(), and "0" parses but is rejected; both end with status 2.
    options.port = quint16(parser.value(port).toUInt(&ok));
    if (!ok || options.port == 0) {
        err << "orvane-camsim: bad --port\n";
        return 2;
    }
    options.jid = parser.value(jid);
    if (!options.jid.contains(QLatin1Char('@')))
        options.jid += QLatin1Char('@') + envOr("ORVANE_SERVICE_DOMAIN", QStringLiteral("orvane.test"));
    // An absent --jid was turned into "@orvane.test" above, so a leading '@' is how a missing user
    // part shows.
    if (options.jid.startsWith(QLatin1Char('@'))) {
        err << "orvane-camsim: --jid is required\n";
        return 2;
    }
    options.password = parser.value(password);
    // When both are given, --password-file takes precedence over --password.
    if (parser.isSet(passwordFile)) {
        QFile f(parser.value(passwordFile));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "orvane-camsim: " << f.fileName() << ": " << f.errorString() << "\n";
            return 2;
        }
        // Only the first line counts. trimmed() drops its line break and surrounding blanks, so a
        // file holding only whitespace leaves an empty password, which fails the check below.
        options.password = QString::fromUtf8(f.readLine()).trimmed();
    }
    if (options.password.isEmpty()) {
        err << "orvane-camsim: --password or --password-file is required\n";
        return 2;
    }
    options.caFile = parser.value(ca);
    options.statePath = parser.value(state);
    options.logPath = parser.value(log);
    // This is set only when given, so CamSimOptions keeps its own value otherwise; the other
    // numbers below are always assigned.
    if (parser.isSet(alarmAfter))
        options.alarmAfterSeconds = parser.value(alarmAfter).toInt();
    // An absent or non-numeric value becomes 0 through toInt().
    options.alarmEverySeconds = parser.value(alarmEvery).toInt();
    // Negative values are raised to 0; the default gives 3000.
    options.rebootMs = qMax(0, parser.value(rebootMs).toInt());
    options.streamPort = quint16(parser.value(streamPort).toUInt());
    options.pictureDir = parser.value(pictureDir);
    // An unset option gives 0, which the poll below turns into the 120 s default for SIGUSR2.
    options.pairingWindowSeconds = qMax(0, parser.value(pairingWindow).toInt());

    options.libDialect = parser.isSet(libDialect);

    CameraState cameraState;
    QString error;
    // Without --state, no file is loaded. A failed load ends the program before anything connects.
    if (!options.statePath.isEmpty() && !cameraState.load(options.statePath, &error)) {
        err << "orvane-camsim: " << options.statePath << ": " << error << "\n";
        return 2;
    }
    // sim keeps a pointer to cameraState, which lives on the stack of main() for the whole event
    // loop.
    CamSim sim(options, &cameraState);
    // Offline and listening: the camera signs in once it hears the
    // wireless set-up's tones for one of its sites.
    ToneListener ear;
    // With --listen-tones the sim is not started here; the handler below starts it once a known
    // network is heard.
    if (parser.isSet(listenTones)) {
        // The lambda captures locals by reference; they stay valid because app.exec() returns
        // before they are destroyed. Passing &sim as the context ties the connection to sim's
        // lifetime.
        QObject::connect(&ear, &ToneListener::heard, &sim, [&](const QString &ssid, const QString &key) {
            // An unknown network or a wrong key leaves the listener running, ready for the next
            // attempt.
            if (!joinsSite(cameraState, ssid, key)) {
                qInfo().noquote() << "camsim: heard a network it cannot join:" << ssid;
                return;
            }
            qInfo().noquote() << "camsim: joined" << ssid;
            // Stopping the listener first keeps a second burst of tones from calling start()
            // again.
            ear.stop();
            QString startError;
            if (!sim.start(&startError)) {
                err << "orvane-camsim: " << startError << "\n";
                // exit(2) makes app.exec() return 2.
                QCoreApplication::exit(2);
            }
        });
        // A failure to open the source ends the program before the event loop starts.
        if (!ear.start(parser.value(listenTones), &error)) {
            err << "orvane-camsim: " << error << "\n";
            return 2;
        }
    } else if (!sim.start(&error)) {
        err << "orvane-camsim: " << error << "\n";
        return 2;
    }
    // Declared after sim, so it is destroyed before the sim it was given a pointer to.
    std::unique_ptr<CamSimLan> onLan;
    if (parser.isSet(lan)) {
        CamSimLan::Options o;
        o.address = QHostAddress(parser.value(lan));
        o.serial = options.jid.section(QLatin1Char('@'), 0, 0);
        o.password = options.password;
        o.friendlyName = parser.value(upnpName);
        o.logPath = options.logPath;
        // --lan-no-upnp keeps the ports open but skips the announcement.
        o.upnp = !parser.isSet(lanNoUpnp);
        onLan = std::make_unique<CamSimLan>(o, &sim);
        if (!onLan->start(&error)) {
            err << "orvane-camsim: on the LAN: " << error << "\n";
            return 2;
        }
    }
    // "kill -USR1 <pid>" raises an alarm now.
    std::signal(SIGUSR1, [](int) { g_alarmRequested = 1; });
    // "kill -USR2 <pid>" opens a pairing window, like a camera's button.
    std::signal(SIGUSR2, [](int) { g_pairingRequested = 1; });
    // SIGTERM and SIGINT only set the flag; quitting happens in the poll on the main thread.
    std::signal(SIGTERM, [](int) { g_quitRequested = 1; });
    std::signal(SIGINT, [](int) { g_quitRequested = 1; });
    // Polls the flags every 100 ms, so once the event loop runs, a signal takes effect within
    // about one tick.
    QTimer signalPoll;
    // --pairing-window 30 makes SIGUSR2 open 30 s windows; an unset or 0 value gives
    // k_defaultPairingSeconds, which is 120.
    const int pairingSeconds = options.pairingWindowSeconds > 0 ? options.pairingWindowSeconds
                                                                : k_defaultPairingSeconds;
    QObject::connect(&signalPoll, &QTimer::timeout, &sim, [&sim, pairingSeconds] {
        // Each flag is cleared before its action runs, so a signal that arrives during the action
        // is kept for the next tick.
        if (g_pairingRequested) {
            g_pairingRequested = 0;
            sim.openPairingWindow(pairingSeconds);
        }
        // quit() only asks the loop to end, so an alarm pending in the same tick is still raised
        // below.
        if (g_quitRequested)
            QCoreApplication::quit();
        if (g_alarmRequested) {
            g_alarmRequested = 0;
            sim.raiseAlarm();
        }
    });
    signalPoll.start(100);
    // Returns 0 after quit(), or 2 when the tone handler could not start the sim.
    return app.exec();
}
