// reconnect_run [N]: signs a session in to a private stack, restarts the
// XMPP server N times (down 0 to 2.5 s, at random) and prints, per run and
// as a distribution, the seconds from the server accepting connections
// again to the session being signed in again. Real reconnection times;
// each run starts with a fresh session. Driven by bench/reconnect.sh.
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QString user = QStringLiteral("123456");
    const QString password = QStringLiteral("reconnect-pw");

    ServiceStack stack;
    if (!stack.start() || !stack.addUser(user, password)) {
        std::fprintf(stderr, "stack: %s\n", qPrintable(stack.errorString()));
        return 1;
    }
    stack.exportToEnvironment();

    QVector<double> seconds;
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        OxaClient client;
        QSignalSpy connected(&client, &OxaClient::OnConnected);
        client.login(user, password, QStringLiteral("viewer_bench"));
        if (!connected.wait(15000)) {
            std::fprintf(stderr, "run %d: first sign-in failed\n", run);
            return 1;
        }
        qint64 signedInAt = 0;
        QObject::connect(&client, &OxaClient::OnConnected, &app,
                         [&] { signedInAt = QDateTime::currentMSecsSinceEpoch(); });
        const int downMs = int(QRandomGenerator::global()->bounded(2500));
        qint64 acceptingAt = 0;
        if (!stack.restartProsody(downMs, &acceptingAt)) {
            std::fprintf(stderr, "run %d: the server did not come back\n", run);
            return 1;
        }
        // Signed in again: the second OnConnected, up to 40 s. A session
        // back before the port probe noticed counts as 0 s.
        (void)QTest::qWaitFor([&] { return signedInAt != 0; }, 40000);
        if (signedInAt != 0)
            signedInAt = std::max(signedInAt, acceptingAt);
        if (signedInAt == 0) {
            ++failures;
            std::printf("run %2d: down %4d ms, not signed in within 40 s\n", run, downMs);
        } else {
            const double s = (signedInAt - acceptingAt) / 1000.0;
            seconds << s;
            std::printf("run %2d: down %4d ms, signed in %.3f s after the server accepted\n", run, downMs, s);
        }
        std::fflush(stdout);
        client.logout();
    }

    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double q) { return seconds.isEmpty() ? 0.0 : seconds.at(int(q * (seconds.size() - 1) + 0.5)); };
    const int within5 = int(std::count_if(seconds.cbegin(), seconds.cend(), [](double s) { return s <= 5.0; }));
    std::printf("runs %d, signed in again %d, within 5 s %d\n", runs, int(seconds.size()), within5);
    std::printf("seconds from accepting to signed in: min %.3f p50 %.3f p90 %.3f max %.3f\n", at(0), at(0.5), at(0.9),
                seconds.isEmpty() ? 0.0 : seconds.last());
    return failures == 0 && within5 == runs ? 0 : 1;
}
