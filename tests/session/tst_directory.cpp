// The camera directory of a Weibo-style account through a private Prosody
// and the real account tool: registering, binding cameras, the roster
// signals, a bound camera's presence, removing a camera. Each test function
// has an account of its own (init()) and binds what it needs, so any one of
// them runs alone.
#include "CamSimProcess.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QtTest>

#include <QXmppRosterManager.h>

namespace {

constexpr int k_waitMs = 15000;
const QString k_accountPassword = QStringLiteral("weibo-pass");
const QString k_camPassword = QStringLiteral("cam-pass");

} // namespace

class tst_Directory : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack;
    QString m_account;   // the account of the running test function
    int m_accounts = 0;

    QString camJid(const char *user) const { return QString::fromLatin1(user) + QLatin1Char('@') + m_stack.domain(); }

    static bool signIn(OxaClient &client, const QString &user, const QString &password)
    {
        QSignalSpy connected(&client, &OxaClient::OnConnected);
        QSignalSpy failed(&client, &OxaClient::OnError);
        client.login(user, password, QStringLiteral("viewer_7"));
        return QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, k_waitMs)
            && !connected.isEmpty();
    }

    static bool add(OxaClient &client, const QString &camera, const QString &password,
                    const QString &group = QString(), const QString &name = QString())
    {
        QSignalSpy finished(&client, &OxaClient::OnAddingCameraFinished);
        client.addCamera(QStringLiteral("127.0.0.1"), camera, password, group, name);
        return finished.wait(k_waitMs) && finished.first().at(0).toBool();
    }

    static QXmppRosterManager *roster(OxaClient &client)
    {
        return client.xmppClient()->findExtension<QXmppRosterManager>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        for (const char *cam : {"111111", "222222", "333333"})
            QVERIFY(m_stack.addUser(QString::fromLatin1(cam), k_camPassword));
        QVERIFY2(QFile::exists(OxaClient().accountToolPath()), "inbandreg is not built");
    }

    void init()
    {
        m_account = QStringLiteral("sina_%1").arg(1000 + ++m_accounts);
        QVERIFY(m_stack.addUser(m_account, k_accountPassword));
    }

    void registerAccount()
    {
        const QString name = QStringLiteral("new_") + m_account;
        OxaClient client;
        QSignalSpy finished(&client, &OxaClient::OnRegisterAccountFinished);
        client.registerAccount(QStringLiteral("127.0.0.1"), name + QLatin1Char('@') + m_stack.domain(),
                               k_accountPassword, QStringLiteral("me@example.test"));
        QVERIFY(finished.wait(k_waitMs));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QVERIFY(signIn(client, name, k_accountPassword));

        // The same name again is refused.
        client.registerAccount(QStringLiteral("127.0.0.1"), name + QLatin1Char('@') + m_stack.domain(),
                               QStringLiteral("other"), QString());
        QVERIFY(finished.wait(k_waitMs));
        QCOMPARE(finished.last().at(0).toBool(), false);
    }

    void addCamera()
    {
        OxaClient client;
        QVERIFY(signIn(client, m_account, k_accountPassword));
        QSignalSpy changed(&client, &OxaClient::OnRosterChanged);

        // Empty name and group: the identifier and "Home".
        QVERIFY(add(client, QStringLiteral("111111"), k_camPassword));
        QTRY_VERIFY_WITH_TIMEOUT(changed.contains(QVariantList{camJid("111111")}), k_waitMs);
        const QXmppRosterIq::Item item = roster(client)->getRosterEntry(camJid("111111"));
        QCOMPARE(item.name(), QStringLiteral("111111"));
        QCOMPARE(item.groups(), QSet<QString>{QStringLiteral("Home")});

        // An identifier with the domain goes to the tool unchanged.
        QVERIFY(add(client, camJid("222222"), k_camPassword, QStringLiteral("Garage"), QStringLiteral("Back door")));
        QTRY_COMPARE_WITH_TIMEOUT(roster(client)->getRosterEntry(camJid("222222")).name(), QStringLiteral("Back door"),
                                  k_waitMs);
        QCOMPARE(roster(client)->getRosterEntry(camJid("222222")).groups(), QSet<QString>{QStringLiteral("Garage")});
        QVERIFY(add(client, QStringLiteral("333333"), k_camPassword));

        // Wrong password, unknown camera, missing tool: no binding.
        QVERIFY(!add(client, QStringLiteral("111111"), QStringLiteral("wrong")));
        QVERIFY(!add(client, QStringLiteral("999999"), k_camPassword));
        client.setAccountToolPath(QStringLiteral("/nonexistent/inbandreg"));
        QVERIFY(!add(client, QStringLiteral("111111"), k_camPassword));
    }

    void rosterArrivesWhole()
    {
        {
            OxaClient binder;
            QVERIFY(signIn(binder, m_account, k_accountPassword));
            for (const char *cam : {"111111", "222222", "333333"})
                QVERIFY(add(binder, QString::fromLatin1(cam), k_camPassword));
            QTRY_COMPARE_WITH_TIMEOUT(roster(binder)->getRosterBareJids().size(), 3, k_waitMs);
            binder.logout();
        }
        OxaClient client;
        QSignalSpy changed(&client, &OxaClient::OnRosterChanged);
        int atArrival = -1;
        connect(roster(client), &QXmppRosterManager::rosterReceived, this, [&] { atArrival = changed.size(); });
        QVERIFY(signIn(client, m_account, k_accountPassword));
        // The roster, once per entry in roster order (the server's pushes
        // for still pending subscriptions may follow).
        QTRY_VERIFY_WITH_TIMEOUT(atArrival >= 0, k_waitMs);
        QCOMPARE(atArrival, 3);
        QCOMPARE((QStringList{changed.at(0).at(0).toString(), changed.at(1).at(0).toString(), changed.at(2).at(0).toString()}),
                 (QStringList{camJid("111111"), camJid("222222"), camJid("333333")}));
    }

    void boundCameraPresence()
    {
        // The camera accepts the binding's subscription; its "useragent"
        // presence then reaches the account as a contact's.
        CamSimProcess cam;
        // The window lets the account bind the camera, as its pairing button would.
        QVERIFY(cam.start(m_stack, QStringLiteral("111111"), k_camPassword,
                          {QStringLiteral("--pairing-window"), QStringLiteral("60")}));
        QVERIFY2(cam.waitOnline(), qPrintable(cam.output()));
        OxaClient client;
        QSignalSpy presence(&client, &OxaClient::OnPresenceChanged);
        QVERIFY(signIn(client, m_account, k_accountPassword));
        QVERIFY(add(client, QStringLiteral("111111"), k_camPassword));
        QTRY_COMPARE_WITH_TIMEOUT(client.presences(camJid("111111")).value(QStringLiteral("useragent")).statusType, 1,
                                  k_waitMs);
        QVERIFY(presence.contains(QVariantList{camJid("111111"), QStringLiteral("useragent")}));

        // A bound account may command the camera; its answers are accepted.
        QSignalSpy status(&client, &OxaClient::OnDeviceStatusChanged);
        client.cameraInfoOnArrival(camJid("111111"));
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, k_waitMs);
        QCOMPARE(client.bcp()->deviceRecord(camJid("111111"))->cap_state, QStringLiteral("online"));

        cam.stop();
        QTRY_COMPARE_WITH_TIMEOUT(client.presences(camJid("111111")).value(QStringLiteral("useragent")).statusType, 0,
                                  k_waitMs);
    }

    void removeCamera()
    {
        OxaClient client;
        QVERIFY(signIn(client, m_account, k_accountPassword));
        QVERIFY(add(client, QStringLiteral("333333"), k_camPassword));
        QTRY_VERIFY_WITH_TIMEOUT(roster(client)->getRosterBareJids().contains(camJid("333333")), k_waitMs);
        QSignalSpy removed(roster(client), &QXmppRosterManager::itemRemoved);
        client.removeCamera(camJid("333333"));
        QVERIFY(removed.wait(k_waitMs));
        QCOMPARE(removed.first().at(0).toString(), camJid("333333"));
        QVERIFY(!roster(client)->getRosterBareJids().contains(camJid("333333")));
    }
};

QTEST_MAIN(tst_Directory)
#include "tst_directory.moc"
