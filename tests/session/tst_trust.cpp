// What the viewer trusts and what it gives away: the account tool gets its
// password on standard input, never on its command line; a stranger that
// subscribed to the account is not taken for a camera.
#include "CamSimProcess.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <csignal>

#include <QtTest>

#include <QSslCertificate>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppMessage.h>
#include <QXmppRosterManager.h>

namespace {

constexpr int k_waitMs = 15000;

// Stands in for inbandreg: records its arguments, one a line, and its
// standard input, then fails so that the viewer binds nothing.
const char k_recordingTool[] = "#!/bin/sh\n"
                               "dir=$(dirname \"$0\")\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$dir/argv\"\n"
                               "cat >\"$dir/stdin\"\n"
                               "exit 1\n";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Signs a plain client in to the stack; it accepts every subscription
// request, and asks back, as a hostile one may.
bool signInPlain(QXmppClient &client, const ServiceStack &stack, const QString &jid, const QString &password)
{
    QXmppConfiguration config;
    config.setJid(jid + QStringLiteral("/viewer_9"));
    config.setPassword(password);
    config.setHost(QStringLiteral("127.0.0.1"));
    config.setPort(stack.xmppPort());
    config.setCaCertificates(QSslCertificate::fromPath(stack.caFile()));
    config.setAutoAcceptSubscriptions(true);
    QSignalSpy online(&client, &QXmppClient::connected);
    client.connectToServer(config);
    auto *roster = client.findExtension<QXmppRosterManager>();
    return online.wait(k_waitMs) && QTest::qWaitFor([roster] { return roster->isRosterReceived(); }, k_waitMs);
}

QXmppRosterIq::Item::SubscriptionType subscriptionOf(QXmppClient &client, const QString &bareJid)
{
    return client.findExtension<QXmppRosterManager>()->getRosterEntry(bareJid).subscriptionType();
}

} // namespace

class tst_Trust : public QObject
{
    Q_OBJECT

private slots:
    void accountToolPasswordOnStandardInput_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("add camera") << "-a"
                                    << QStringList{"-a", "127.0.0.1", "654321@orvane.test", "-", "useragent"};
        QTest::newRow("register") << "-r"
                                  << QStringList{"-r", "127.0.0.1", "me@orvane.test", "-", "me@example.test",
                                                 "viewer"};
    }

    void accountToolPasswordOnStandardInput()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, argv);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tool = dir.filePath(QStringLiteral("inbandreg"));
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(k_recordingTool);
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        qputenv("ORVANE_SERVICE_DOMAIN", "orvane.test");
        OxaClient client;
        client.setAccountToolPath(tool);
        const QString password = QStringLiteral("Pa ss-w0rd \"x\"");
        if (operation == QLatin1String("-a")) {
            QSignalSpy finished(&client, &OxaClient::OnAddingCameraFinished);
            client.addCamera(QStringLiteral("127.0.0.1"), QStringLiteral("654321"), password, QString(), QString());
            QVERIFY(finished.wait(k_waitMs));
        } else {
            QSignalSpy finished(&client, &OxaClient::OnRegisterAccountFinished);
            client.registerAccount(QStringLiteral("127.0.0.1"), QStringLiteral("me@orvane.test"), password,
                                   QStringLiteral("me@example.test"));
            QVERIFY(finished.wait(k_waitMs));
        }
        const QByteArray args = readAll(dir.filePath(QStringLiteral("argv")));
        QCOMPARE(QString::fromUtf8(args).split(QLatin1Char('\n'), Qt::SkipEmptyParts), argv);
        QVERIFY(!args.contains(password.toUtf8()));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("stdin"))), password.toUtf8() + '\n');
    }

    // A stranger subscribes to the viewer's account (accepted: anyone may
    // see its presence), accepts any request back, and then sends a forged
    // camera document: the viewer must not take it.
    void subscribedStrangerIsNoCamera()
    {
        ServiceStack stack;
        QVERIFY2(stack.start(), qPrintable(stack.errorString()));
        stack.exportToEnvironment();
        const QString viewerUser = QStringLiteral("sina_2002");
        QVERIFY(stack.addUser(viewerUser, QStringLiteral("viewer-pass")));
        QVERIFY(stack.addUser(QStringLiteral("666666"), QStringLiteral("stranger-pass")));
        const QString viewerJid = viewerUser + QLatin1Char('@') + stack.domain();
        const QString strangerJid = QStringLiteral("666666@") + stack.domain();

        OxaClient viewer;
        QSignalSpy connected(&viewer, &OxaClient::OnConnected);
        viewer.login(viewerUser, QStringLiteral("viewer-pass"), QStringLiteral("viewer_1"));
        QVERIFY(connected.wait(k_waitMs));
        auto *viewerRoster = viewer.xmppClient()->findExtension<QXmppRosterManager>();
        QTRY_VERIFY_WITH_TIMEOUT(viewerRoster->isRosterReceived(), k_waitMs);

        QXmppClient stranger;
        QVERIFY(signInPlain(stranger, stack, strangerJid, QStringLiteral("stranger-pass")));
        stranger.findExtension<QXmppRosterManager>()->subscribe(viewerJid);
        QTRY_COMPARE_WITH_TIMEOUT(viewerRoster->getRosterEntry(strangerJid).subscriptionType(),
                                  QXmppRosterIq::Item::From, k_waitMs);

        // The forged document, then a marker: once the marker is in, the
        // document before it has been judged.
        QSignalSpy status(&viewer, &OxaClient::OnDeviceStatusChanged);
        QSignalSpy received(viewer.xmppClient(), &QXmppClient::messageReceived);
        for (const QByteArray &body : {QByteArray("<response><model>Forged</model></response>").toBase64(),
                                       QByteArray("marker")}) {
            QXmppMessage forged(QString(), viewerJid + QStringLiteral("/viewer_1"), QString::fromLatin1(body));
            forged.setSubject(QStringLiteral("settings"));
            QVERIFY(stranger.sendPacket(forged));
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, k_waitMs);
        QCOMPARE(status.size(), 0);
        QVERIFY(!viewer.bcp()->deviceRecord(strangerJid));
        // The viewer never asked to see the stranger.
        QCOMPARE(viewerRoster->getRosterEntry(strangerJid).subscriptionType(), QXmppRosterIq::Item::From);
        stranger.disconnectFromServer();
    }

    // The simulated camera, like a real one, binds only its owners, or
    // anyone while its pairing window is open, and answers only them.
    void cameraBindsOwnersOnly()
    {
        ServiceStack stack;
        QVERIFY2(stack.start(), qPrintable(stack.errorString()));
        const QString camera = QStringLiteral("777777");
        const QString cameraJid = camera + QLatin1Char('@') + stack.domain();
        const QString ownerJid = QStringLiteral("owner@") + stack.domain();
        const QString strangerJid = QStringLiteral("stranger@") + stack.domain();
        const QString laterJid = QStringLiteral("later@") + stack.domain();
        QVERIFY(stack.addUser(camera, QStringLiteral("cam-pass")));
        for (const QString &jid : {ownerJid, strangerJid, laterJid})
            QVERIFY(stack.addUser(jid.section(QLatin1Char('@'), 0, 0), QStringLiteral("pass")));

        CamSimProcess cam;
        QFile state(cam.statePath());
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(QStringLiteral("{\"owners\": [\"%1\"]}").arg(ownerJid).toUtf8());
        state.close();
        QVERIFY(cam.start(stack, camera, QStringLiteral("cam-pass")));
        QVERIFY2(cam.waitOnline(), qPrintable(cam.output()));

        QXmppClient owner, stranger, later;
        QVERIFY(signInPlain(owner, stack, ownerJid, QStringLiteral("pass")));
        QVERIFY(signInPlain(stranger, stack, strangerJid, QStringLiteral("pass")));
        QVERIFY(signInPlain(later, stack, laterJid, QStringLiteral("pass")));

        // The owner is bound; the stranger is refused.
        owner.findExtension<QXmppRosterManager>()->subscribe(cameraJid);
        stranger.findExtension<QXmppRosterManager>()->subscribe(cameraJid);
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionOf(owner, cameraJid), QXmppRosterIq::Item::Both, k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(cam.output().contains(QStringLiteral("refused the subscription of ") + strangerJid),
                                 k_waitMs);
        QCOMPARE(subscriptionOf(stranger, cameraJid), QXmppRosterIq::Item::None);

        // The stranger's commands are refused and unanswered; the owner's
        // are answered.
        QSignalSpy strangerGot(&stranger, &QXmppClient::messageReceived);
        QSignalSpy ownerGot(&owner, &QXmppClient::messageReceived);
        for (QXmppClient *sender : {&stranger, &owner}) {
            // The owner's reboot would take the camera away for the rest.
            const char *first = sender == &stranger ? "device_reboot" : "get_device_cap";
            for (const char *action : {first, "ftp_info_request", "device_info"}) {
                QXmppMessage request(QString(), cameraJid + QStringLiteral("/useragent"),
                                     QStringLiteral("<request><action>%1</action></request>").arg(QLatin1String(action)));
                request.setSubject(QStringLiteral("settings"));
                QVERIFY(sender->sendPacket(request));
            }
        }
        QTRY_VERIFY2_WITH_TIMEOUT(ownerGot.size() >= 3, qPrintable(cam.output()), k_waitMs);
        QCOMPARE(strangerGot.size(), 0);
        int refused = 0;
        for (const QJsonObject &line : cam.commands()) {
            if (line.value(QStringLiteral("from")).toString().startsWith(strangerJid))
                refused += line.value(QStringLiteral("outcome")).toString() == QLatin1String("refused: unknown sender");
        }
        QCOMPARE(refused, 3);

        // A pairing window (SIGUSR2) binds the next account and makes it an
        // owner in the state.
        QVERIFY(::kill(pid_t(cam.pid()), SIGUSR2) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(cam.output().contains(QStringLiteral("pairing window open")), k_waitMs);
        later.findExtension<QXmppRosterManager>()->subscribe(cameraJid);
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionOf(later, cameraJid), QXmppRosterIq::Item::Both, k_waitMs);
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QJsonArray owners = QJsonDocument::fromJson(state.readAll()).object().value(QStringLiteral("owners")).toArray();
        QCOMPARE(owners, (QJsonArray{ownerJid, laterJid}));
    }
};

QTEST_MAIN(tst_Trust)
#include "tst_trust.moc"
