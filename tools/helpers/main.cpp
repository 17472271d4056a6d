// The stream helpers jv, VARA_Reciever and VARA_sender: one program built
// three times (HELPER_KIND). See doc/stream-helpers.md.
//
//   jv -j JID -p - -S SERVER -c CAMERA -H PORT -P N [-s TEXT] [-D LOG]
//       password: first line of standard input ("-p -")
//   VARA_Reciever -id SERVER -p 1465 -s CAMERA -l 36185
//   VARA_sender   -id SERVER -p 1465 -s CAMERA -l 36186
//       account JID and password: first two lines of standard input
//
// The next line of standard input is the session key that a viewer must
// give to get the stream. Later lines: "EXIT" ends the helper; so does the
// end of its standard input (the viewer is gone). Status datagrams go to
// standard output, one a line.
#include "HelperSession.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// One line of standard input, read byte by byte so that nothing after it is
// taken from the descriptor the notifier watches later.
bool readLine(QByteArray *line)
{
    line->clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0)
            return !line->isEmpty();
        if (c == '\n')
            return true;
        if (line->size() < 4096 && c != '\r')
            line->append(c);
    }
}

bool parseArguments(const QStringList &args, HelperConfig *config, QString *error)
{
    auto value = [&](int &i) -> QString {
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(args[i]);
            return QString();
        }
        return args[++i];
    };
    bool stdinPassword = false;
    for (int i = 1; i < args.size() && error->isEmpty(); ++i) {
        const QString &opt = args[i];
        if (config->kind == HelperConfig::Kind::Jingle) {
            if (opt == QLatin1String("-j"))
                config->jid = value(i);
            else if (opt == QLatin1String("-p"))
                stdinPassword = value(i) == QLatin1String("-");
            else if (opt == QLatin1String("-S"))
                config->server = value(i);
            else if (opt == QLatin1String("-c"))
                config->camera = value(i);
            else if (opt == QLatin1String("-H"))
                config->localPort = quint16(value(i).toUInt());
            else if (opt == QLatin1String("-P") || opt == QLatin1String("-s"))
                value(i); // not used by this helper
            else if (opt == QLatin1String("-D"))
                config->logPath = value(i);
            else
                *error = QStringLiteral("unknown option %1").arg(opt);
        } else {
            if (opt == QLatin1String("-id"))
                config->server = value(i);
            else if (opt == QLatin1String("-p"))
                value(i); // the control port of the relay; the stream needs none
            else if (opt == QLatin1String("-s"))
                config->camera = value(i);
            else if (opt == QLatin1String("-l"))
                config->localPort = quint16(value(i).toUInt());
            else
                *error = QStringLiteral("unknown option %1").arg(opt);
        }
    }
    if (!error->isEmpty())
        return false;
    if (config->kind == HelperConfig::Kind::Jingle && !stdinPassword) {
        // Anything else would have put the password where every local user can read it.
        *error = QStringLiteral("the password is read from standard input: give \"-p -\"");
        return false;
    }
    QByteArray line;
    if (config->kind != HelperConfig::Kind::Jingle) {
        if (!readLine(&line)) {
            *error = QStringLiteral("no account on standard input");
            return false;
        }
        config->jid = QString::fromUtf8(line);
    }
    if (!readLine(&line)) {
        *error = QStringLiteral("no password on standard input");
        return false;
    }
    config->password = QString::fromUtf8(line);
    if (!readLine(&line) || line.size() < HelperConfig::k_minSessionKey) {
        *error = QStringLiteral("no session key on standard input");
        return false;
    }
    config->sessionKey = line;
    if (config->jid.isEmpty() || config->server.isEmpty() || config->camera.isEmpty() || config->localPort == 0) {
        *error = QStringLiteral("the account, server, camera and local port are required");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A viewer gone mid-status must not kill the helper before it closed the session.
    std::signal(SIGPIPE, SIG_IGN);
    HelperConfig config;
    config.kind = HelperConfig::Kind::HELPER_KIND;
    QString error;
    if (!parseArguments(app.arguments(), &config, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(config.name()), qPrintable(error));
        return 2;
    }
    bool ok = false;
    const int xmppPort = qEnvironmentVariableIntValue("ORVANE_XMPP_PORT", &ok);
    if (ok && xmppPort > 0 && xmppPort < 65536)
        config.xmppPort = quint16(xmppPort);
    config.caFile = qEnvironmentVariable("ORVANE_CA_FILE");
    config.turn = TurnServer::fromEnvironment(&error);
    if (!error.isEmpty() || (config.relayOnly() && !config.turn.isSet())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(config.name()),
                     error.isEmpty() ? "the relay needs ORVANE_TURN_SERVER" : qPrintable(error));
        return 2;
    }

    HelperSession session(config);
    QObject::connect(&session, &HelperSession::finished, &app, &QCoreApplication::exit);
    if (!session.start(&error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(config.name()), qPrintable(error));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            session.shutdown();
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "EXIT") {
                input.setEnabled(false);
                session.shutdown();
                return;
            }
        }
        if (pending.size() > 4096)
            pending.clear();
    });
    return app.exec();
}
