/*
 * Drives the client library inside the test process against a private XMPP stack, with QXmpp
 * clients as viewers, devices and strangers and a camera simulator process as a device.
 * initTestCase starts the stack, exports its environment so the library finds the server, adds
 * four accounts sharing one password and registers m_events as the library's callback target. init
 * clears the recorded events and cleanup disconnects, so each test starts unconnected and with no
 * events. Tests observe the library through the events in m_events, the viewer list, contact names
 * and the device records read under bcp_records_lock. Some tests swap an ORVANE_ environment
 * variable around a single connect and restore it right after.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QTcpServer>

#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppElement.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>
#include <QXmppRosterManager.h>
#include <QXmppVersionIq.h>
#include <QXmppVersionManager.h>

#include "BcpEvents.h"
#include "CamSimProcess.h"
#include "ServiceStack.h"
#include "bcp_client.h"

// The library's client against a private Prosody with STARTTLS and the
// stack's own authority: sign-in, viewer clients, the send queue and the
// device answers, with plain clients as viewers, devices and strangers and
// the camera simulator as a device the library did not write.
class TestBcpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void untrustedCertificateIsRefused();
    void emptyPasswordSendsNothing();
    void connectDisconnectRepeatedly();
    void viewerClientComesAndGoes();
    void queuedRequestsLeaveOnePerTick();
    void strangersAnswerIsIgnored();
    void simulatedCameraFillsRecords();
    void exampleListsCameraFilesAndSettings();
    void subscriptionNeedsPermission();
    void versionNamesNoSystem();
    void serverGoneIsReported();
    void strangersPresenceMakesNoViewer();

private:
    QString jid(const QString &user) const { return user + QLatin1Char('@') + m_stack.domain(); }
    // With a null resource the tests expect the library to sign in as "/Home".
    bool connectLibrary(const QString &user, const QString &password, const char *resource = nullptr);

    ServiceStack m_stack;
    // Gathers the library's callbacks; tests count them by type and by JID.
    BcpEvents m_events;
};

namespace {

// Upper bound for each wait on the network or on the library.
const int k_waitMs = 15000;
const char k_server[] = "127.0.0.1";
const QString k_password = QStringLiteral("Lib-pw-5521");

// A plain client that keeps every chat message it gets with the time it
// arrived.
class PlainClient : public QObject
{
public:
    // One chat message: the value of its "content" element, its body, and the milliseconds since
    // signIn when it arrived.
    struct Received
    {
        QString content;
        QString body;
        qint64 atMs;
    };

    // Signs in with the shared test password, trusting only the stack's authority, and returns
    // whether the connection came up within k_waitMs.
    bool signIn(const ServiceStack &stack, const QString &fullJid)
    {
        QXmppConfiguration config;
        config.setJid(fullJid);
        config.setPassword(k_password);
        config.setHost(QStringLiteral("127.0.0.1"));
        config.setPort(stack.xmppPort());
        config.setCaCertificates(QSslCertificate::fromPath(stack.caFile()));
        m_clock.start();
        // Connected before signing in, so no message is missed; m_answer lets a test reply from
        // inside the handler.
        connect(&m_client, &QXmppClient::messageReceived, this, [this](const QXmppMessage &m) {
            QString content;
            for (const QXmppElement &e : m.extensions()) {
                if (e.tagName() == QLatin1String("content"))
                    content = e.value();
            }
            m_received.append({content, m.body(), m_clock.elapsed()});
            if (m_answer)
                m_answer(m);
        });
        // The spy exists before connectToServer, so a fast connection is still caught.
        QSignalSpy online(&m_client, &QXmppClient::connected);
        m_client.connectToServer(config);
        return online.wait(k_waitMs);
    }

    // Sends a chat message with a "content" element naming the kind of answer and the XML document
    // as its body.
    void sendAnswer(const QString &to, const QString &content, const QString &document)
    {
        QXmppMessage m(QString(), to, document);
        m.setType(QXmppMessage::Chat);
        QXmppElement element;
        element.setTagName(QStringLiteral("content"));
        element.setValue(content);
        m.setExtensions({element});
        m_client.sendPacket(m);
    }

    QXmppClient m_client;
    QVector<Received> m_received;
    std::function<void(const QXmppMessage &)> m_answer;

private:
    QElapsedTimer m_clock;
};

QString settingsDocument(const QString &name)
{
    // The answer a device gives to a settings request, with only the name varying.
    return QStringLiteral("<?xml version=\"1.0\"?><response><result>OK</result><name>%1</name></response>").arg(name);
}

// Copies the library's viewer list, whose items hold bcp_rosteritem_s entries, then frees it with
// the library's own call.
QStringList viewerClients()
{
    QStringList jids;
    list_head_s *list = bcp_get_rosterlist();
    for (list_item_s *at = list->first; at; at = at->next)
        jids << QString::fromUtf8(static_cast<bcp_rosteritem_s *>(at->entity)->fullJID);
    bcp_free_rosterlist(list);
    return jids;
}

} // namespace

void TestBcpClient::initTestCase()
{
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    m_stack.exportToEnvironment();
    for (const char *user : {"210001", "210002", "210003", "210004"})
        QVERIFY(m_stack.addUser(QString::fromLatin1(user), k_password));
    // Called once for all tests, with m_events as the callback's user data.
    bcp_init(BcpEvents::callback, &m_events);
}

void TestBcpClient::init()
{
    m_events.clear();
}

void TestBcpClient::cleanup()
{
    bcp_disconnect();
    QVERIFY(!bcp_is_connected());
}

bool TestBcpClient::connectLibrary(const QString &user, const QString &password, const char *resource)
{
    // Only a return value of 1 counts as connected.
    return bcp_connect_xmpp(k_server, jid(user).toUtf8().constData(), password.toUtf8().constData(), resource) == 1;
}

void TestBcpClient::untrustedCertificateIsRefused()
{
    // The previous value is put back right after the connect, so later tests trust the stack
    // again.
    const QByteArray trusted = qgetenv("ORVANE_CA_FILE");
    qputenv("ORVANE_CA_FILE", m_stack.untrustedCaFile().toUtf8());
    const bool connected = connectLibrary(QStringLiteral("210001"), k_password);
    qputenv("ORVANE_CA_FILE", trusted);
    QVERIFY(!connected);
    // A refused certificate is reported as an error notification, and no connection event follows.
    QCOMPARE(m_events.textOf(ERROR_NOTIFY), QStringLiteral("server error!"));
    QCOMPARE(m_events.count(ON_CONNECTED), 0);
}

// Refused before a connection is even made: a listener in the server's
// place sees nobody.
void TestBcpClient::emptyPasswordSendsNothing()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QByteArray port = qgetenv("ORVANE_XMPP_PORT");
    // The library is pointed at a listener that records whether anyone connects.
    qputenv("ORVANE_XMPP_PORT", QByteArray::number(listener.serverPort()));
    const bool connected = connectLibrary(QStringLiteral("210001"), QString());
    qputenv("ORVANE_XMPP_PORT", port);
    QVERIFY(!connected);
    // An empty password is refused with its own message.
    QCOMPARE(m_events.textOf(ERROR_NOTIFY), QStringLiteral("account or password error!"));
    // No connection arrives within 200 ms, so the library did not even open one.
    QVERIFY(!listener.waitForNewConnection(200));
}

// Each round joins the client thread; under the sanitizers a use after
// free or a race at this point is reported.
void TestBcpClient::connectDisconnectRepeatedly()
{
    for (int round = 0; round < 3; ++round) {
        QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
        QVERIFY(bcp_is_connected());
        // A second client while one runs is refused.
        QVERIFY(!connectLibrary(QStringLiteral("210002"), k_password));
        // The request to another JID is still accepted on the running connection.
        QCOMPARE(bcp_file_list(jid("210002").toUtf8().constData(), "/", 0, 1), 0);
        bcp_disconnect();
        QVERIFY(!bcp_is_connected());
    }
    // Three rounds give three connection events, each under the default "/Home" resource.
    QCOMPARE(m_events.count(ON_CONNECTED, jid("210001") + QStringLiteral("/Home")), 3);
    // A disconnect asked for by the caller is not reported as a termination.
    QCOMPARE(m_events.count(ON_TERMINATED), 0);
}

void TestBcpClient::viewerClientComesAndGoes()
{
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    // A second connection to the same account, whose resource the library reports as a viewer
    // client.
    const QString viewerJid = jid("210001") + QStringLiteral("/useragent_tab1");
    {
        PlainClient viewer;
        QVERIFY(viewer.signIn(m_stack, viewerJid));
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(ON_CLIENT_SUB, viewerJid), 1, k_waitMs);
        QCOMPARE(viewerClients(), QStringList{viewerJid});
        viewer.m_client.disconnectFromServer();
        // Disconnecting the plain client ends its viewer entry.
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(ON_CLIENT_UNSUB, viewerJid), 1, k_waitMs);
    }
    QCOMPARE(viewerClients(), QStringList());
    // The contact stays: only the connection went.
    char *name = bcp_get_contact_name(viewerJid.toUtf8().constData());
    QCOMPARE(QString::fromUtf8(name), QStringLiteral("210001"));
    // The name is allocated by the library and freed with g_free.
    g_free(name);
}

void TestBcpClient::queuedRequestsLeaveOnePerTick()
{
    PlainClient device;
    const QString deviceJid = jid("210002") + QStringLiteral("/cam");
    QVERIFY(device.signIn(m_stack, deviceJid));
    // The device signs in first, so the queued requests reach it.
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password, "bench"));
    const QByteArray dev = deviceJid.toUtf8();

    // Refused requests queue nothing, so the first message is the list.
    QCOMPARE(bcp_file_remove(dev.constData(), nullptr), -1);
    QCOMPARE(bcp_network_set_static(dev.constData(), "10.0.0.2", nullptr, "10.0.0.1", "10.0.0.1", nullptr), -1);
    QCOMPARE(bcp_password_set(dev.constData(), "admin", "", "new"), -1);
    QCOMPARE(bcp_device_name_set(dev.constData(), nullptr), -1);
    QCOMPARE(bcp_send_command(dev.constData(), "files", ""), -1);
    QCOMPARE(bcp_queued_count(), 0);

    QCOMPARE(fm_file_list(dev.constData(), "/mnt/sd", 0, 20), 0);
    QCOMPARE(sm_device_info(dev.constData()), 0);
    // The name holds XML special characters; the body below is compared with a document the
    // library builds from the same values.
    QCOMPARE(sm_device_name_set(dev.constData(), "Hall <1> & co"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(device.m_received.size(), 3, k_waitMs);

    // Key and value pairs ending with a null pointer.
    const char *listParams[] = {"path", "/mnt/sd", "from", "0", "to", "20", nullptr};
    const char *nameParams[] = {"device_name", "Hall <1> & co", nullptr};
    const struct
    {
        const char *content;
        // Allocated by bcp_request_document and freed in the loop below once compared.
        char *document;
    } expected[] = {{"files", bcp_request_document("list", listParams)},
                    {"settings", bcp_request_document("device_info", nullptr)},
                    {"settings", bcp_request_document("set_device_name", nameParams)}};
    for (int i = 0; i < 3; ++i) {
        // The document travels as the body's plain text, not Base64.
        QCOMPARE(device.m_received[i].content, QString::fromLatin1(expected[i].content));
        QCOMPARE(device.m_received[i].body, QString::fromUtf8(expected[i].document));
        g_free(expected[i].document);
    }
    // One message per 500 ms tick (with room for the server's jitter).
    for (int i = 1; i < 3; ++i)
        QVERIFY2(device.m_received[i].atMs - device.m_received[i - 1].atMs >= 400,
                 qPrintable(QString::number(device.m_received[i].atMs - device.m_received[i - 1].atMs)));
}

void TestBcpClient::strangersAnswerIsIgnored()
{
    PlainClient device;
    PlainClient stranger;
    const QString deviceJid = jid("210002") + QStringLiteral("/cam");
    QVERIFY(device.signIn(m_stack, deviceJid));
    QVERIFY(stranger.signIn(m_stack, jid("210003") + QStringLiteral("/x")));
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    const QString library = jid("210001") + QStringLiteral("/Home");
    // The device answers every message with a settings document naming itself "Device".
    device.m_answer = [&](const QXmppMessage &m) {
        device.sendAnswer(m.from(), QStringLiteral("settings"), settingsDocument(QStringLiteral("Device")));
    };

    // Unasked, before the request leaves: must not land anywhere.
    stranger.sendAnswer(library, QStringLiteral("settings"), settingsDocument(QStringLiteral("Stranger")));
    QCOMPARE(sm_device_info(deviceJid.toUtf8().constData()), 0);
    // Exactly one settings update, and it belongs to the device's bare JID.
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(SETTING_UPDATE), 1, k_waitMs);
    QCOMPARE(m_events.count(SETTING_UPDATE, jid("210002")), 1);

    // The records are read and the name copied under the lock, and the lock is released before the
    // checks.
    bcp_records_lock();
    const device_info_s *asked = sm_find_device_info(jid("210002").toUtf8().constData());
    const device_info_s *unasked = sm_find_device_info(jid("210003").toUtf8().constData());
    const QByteArray name = asked ? QByteArray(asked->name) : QByteArray();
    bcp_records_unlock();
    QCOMPARE(name, QByteArray("Device"));
    // The stranger's unasked answer made no record.
    QVERIFY(unasked == nullptr);
}

static QString recordsSummary(const QString &bareJid)
{
    const QByteArray jid = bareJid.toUtf8();
    QStringList parts;
    bcp_records_lock();
    const list_head_s *dirs = fm_file_list_get(jid.constData());
    for (const list_item_s *d = dirs->first; d; d = d->next) {
        const auto *dir = static_cast<const file_info_s *>(d->entity);
        parts << QStringLiteral("%1:%2").arg(QString::fromUtf8(dir->name)).arg(dir->child.count);
    }
    const device_info_s *info = sm_find_device_info(jid.constData());
    if (info) {
        parts << QString::fromUtf8(info->name) << QString::fromUtf8(info->model) << QString::fromUtf8(info->ip);
        for (const storage_info_s *s = info->storage_info; s; s = s->next) {
            int partitions = 0;
            for (const partition_info_s *p = s->first_partition; p; p = p->next)
                ++partitions;
            // The storage type goes in as its numeric value, as the test's expected text builds it
            // from SD_STORAGE.
            parts << QStringLiteral("disk%1:%2").arg(int(s->type)).arg(partitions);
        }
    }
    bcp_records_unlock();
    return parts.join(QLatin1Char(' '));
}

void TestBcpClient::simulatedCameraFillsRecords()
{
    CamSimProcess camera;
    // The simulator signs in to account 210004 with the given extra option.
    QVERIFY(camera.start(m_stack, QStringLiteral("210004"), k_password, {QStringLiteral("--lib-dialect")}));
    QVERIFY2(camera.waitOnline(), qPrintable(camera.output()));
    // Signed in to the camera's own account, which the camera trusts.
    QVERIFY(connectLibrary(QStringLiteral("210004"), k_password));
    const QString bare = jid("210004");
    // The simulator's full JID, as the library's requests address it.
    const QByteArray dev = (bare + QStringLiteral("/useragent")).toUtf8();
    const QString expected = QStringLiteral("/mnt/sd:2 Camera OC-100 192.168.1.64 disk%1:1").arg(int(SD_STORAGE));

    // The second round asks again; the same summary with counts of 2 shows that the answers
    // replaced the records instead of adding to them.
    for (int round = 1; round <= 2; ++round) {
        QCOMPARE(fm_file_list(dev.constData(), "/mnt/sd", 0, 100), 0);
        QCOMPARE(sm_device_info(dev.constData()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(FILE_UPDATE, bare), round, k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(SETTING_UPDATE, bare), round, k_waitMs);
        // A refresh replaces what the first answers filled in.
        QCOMPARE(recordsSummary(bare), expected);
    }
}

// The example program, as a person would run it, against the simulator.
void TestBcpClient::exampleListsCameraFilesAndSettings()
{
    CamSimProcess camera;
    QVERIFY(camera.start(m_stack, QStringLiteral("210004"), k_password, {QStringLiteral("--lib-dialect")}));
    QVERIFY2(camera.waitOnline(), qPrintable(camera.output()));
    QProcess example;
    QProcessEnvironment env = m_stack.processEnvironment();
    // Built with AddressSanitizer: the library must leave nothing behind
    // when the program connects, asks, disconnects and exits. Only what
    // Loudmouth itself keeps is suppressed (tests/inbandreg/lsan.supp).
    if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
        // Leak detection is added to any options already set, with full stack traces on
        // allocation.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=1:fast_unwind_on_malloc=0"));
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" ORVANE_SOURCE_DIR "/tests/inbandreg/lsan.supp:print_suppressions=0"));
    }
    example.setProcessEnvironment(env);
    example.start(QStringLiteral(ORVANE_BIN_DIR "/bcp_example"),
                  {QString::fromLatin1(k_server), jid("210004"), jid("210004") + QStringLiteral("/useragent"),
                   QStringLiteral("/mnt/sd")});
    // The password goes in on standard input and the channel is closed, so the program does not
    // wait for more.
    example.write(k_password.toUtf8() + '\n');
    example.closeWriteChannel();
    QVERIFY(example.waitForFinished(60000));
    const QString output = QString::fromUtf8(example.readAllStandardOutput());
    const QString errors = QString::fromUtf8(example.readAllStandardError());
    // A leak report would show in standard error even with exit code 0.
    QVERIFY2(!errors.contains(QLatin1String("LeakSanitizer")), qPrintable(errors));
    QVERIFY2(example.exitStatus() == QProcess::NormalExit && example.exitCode() == 0, qPrintable(output + errors));
    for (const QString &line : {QStringLiteral("viewer clients: 1"), QStringLiteral("folder /mnt/sd: 2 files"),
                                QStringLiteral("device Camera (OC-100), serial OC1000123456, firmware 1.2.0"),
                                QStringLiteral("SUCCEED")})
        QVERIFY2(output.contains(line), qPrintable(output));
    // The password must not be echoed.
    QVERIFY2(!output.contains(k_password), qPrintable(output));
}

// Subscription filter: accepts only the bare JID equal to the QString passed as user data.
static gboolean allowOnly(const char *bareJid, void *allowed)
{
    return QString::fromUtf8(bareJid) == *static_cast<const QString *>(allowed);
}

void TestBcpClient::subscriptionNeedsPermission()
{
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    PlainClient asker;
    QVERIFY(asker.signIn(m_stack, jid("210003") + QStringLiteral("/x")));
    QStringList answers;
    connect(&asker.m_client, &QXmppClient::presenceReceived, this, [&answers](const QXmppPresence &p) {
        if (p.type() == QXmppPresence::Subscribed)
            answers << QStringLiteral("subscribed");
        else if (p.type() == QXmppPresence::Unsubscribed)
            answers << QStringLiteral("unsubscribed");
    });
    auto *roster = asker.m_client.findExtension<QXmppRosterManager>();

    // Nobody allowed by default.
    roster->subscribe(jid("210001"));
    // With no filter set, the request is answered with "unsubscribed".
    QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{"unsubscribed"}, k_waitMs);

    const QString allowed = jid("210003");
    // The filter keeps a pointer to the local allowed, so it is cleared below before allowed goes
    // out of scope.
    bcp_set_subscription_filter(allowOnly, const_cast<QString *>(&allowed));
    roster->subscribe(jid("210001"));
    QTRY_COMPARE_WITH_TIMEOUT(answers, (QStringList{"unsubscribed", "subscribed"}), k_waitMs);
    bcp_set_subscription_filter(nullptr, nullptr);
    // The allowed asker became a contact.
    const auto isContact = [&allowed] {
        char *name = bcp_get_contact_name(allowed.toUtf8().constData());
        const bool known = name != nullptr;
        g_free(name);
        return known;
    };
    QTRY_VERIFY_WITH_TIMEOUT(isContact(), k_waitMs);
    // Its subscription changing is an update, named by the device's full JID.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_events.count(ON_CLIENT_ROSTERITEM_UPDATED, allowed + QStringLiteral("/useragent")) > 0, k_waitMs);
}

void TestBcpClient::versionNamesNoSystem()
{
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    PlainClient asker;
    QVERIFY(asker.signIn(m_stack, jid("210003") + QStringLiteral("/x")));
    auto *versions = asker.m_client.findExtension<QXmppVersionManager>();
    QVERIFY(versions);
    QXmppVersionIq iq;
    bool received = false;
    connect(versions, &QXmppVersionManager::versionReceived, this, [&](const QXmppVersionIq &answer) {
        iq = answer;
        received = true;
    });
    // The version query goes to the library's own "/Home" resource.
    versions->requestVersion(jid("210001") + QStringLiteral("/Home"));
    QTRY_VERIFY_WITH_TIMEOUT(received, k_waitMs);
    QCOMPARE(iq.name(), QStringLiteral("Quenra Parley"));
    QCOMPARE(iq.version(), QStringLiteral("1.0"));
    // The answer names a program and a version but no operating system.
    QCOMPARE(iq.os(), QString());
}

// The server ends the stream: the client reports it, its viewers are gone
// and a later disconnect still joins a thread that has ended on its own.
void TestBcpClient::serverGoneIsReported()
{
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    const QString viewerJid = jid("210001") + QStringLiteral("/useragent_tab2");
    PlainClient viewer;
    QVERIFY(viewer.signIn(m_stack, viewerJid));
    QTRY_COMPARE_WITH_TIMEOUT(viewerClients(), QStringList{viewerJid}, k_waitMs);

    // Restarting the server ends the library's stream without any call from the test.
    QVERIFY(m_stack.restartProsody());
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(ON_TERMINATED, jid("210001") + QStringLiteral("/Home")), 1, k_waitMs);
    QVERIFY(!bcp_is_connected());
    QCOMPARE(viewerClients(), QStringList());
    // After the stream ended, a new request is refused with -1; cleanup then still disconnects the
    // ended client.
    QCOMPARE(bcp_device_info(jid("210002").toUtf8().constData()), -1);
}

// Anyone may send a presence to the library's own connection; one from
// outside the roster (here named like a viewer client) is no contact and
// no connected viewer.
void TestBcpClient::strangersPresenceMakesNoViewer()
{
    QVERIFY(connectLibrary(QStringLiteral("210001"), k_password));
    const QString library = jid("210001") + QStringLiteral("/Home");
    // Account 210004 is not in 210001's roster; the resource only looks like a viewer's.
    const QString strangerJid = jid("210004") + QStringLiteral("/useragent_x");
    PlainClient stranger;
    QVERIFY(stranger.signIn(m_stack, strangerJid));
    QXmppPresence presence(QXmppPresence::Available);
    presence.setTo(library);
    QVERIFY(stranger.m_client.sendPacket(presence));

    // The library answers a version query only after it has handled what
    // the same sender sent before.
    auto *versions = stranger.m_client.findExtension<QXmppVersionManager>();
    QVERIFY(versions);
    bool answered = false;
    connect(versions, &QXmppVersionManager::versionReceived, this, [&answered] { answered = true; });
    // The answer to this query shows the earlier presence has been handled, so the checks below do
    // not run too early.
    versions->requestVersion(library);
    QTRY_VERIFY_WITH_TIMEOUT(answered, k_waitMs);

    QCOMPARE(viewerClients(), QStringList());
    QCOMPARE(m_events.count(ON_CLIENT_SUB, strangerJid), 0);
    // A null name means the stranger did not become a contact.
    char *name = bcp_get_contact_name(strangerJid.toUtf8().constData());
    QVERIFY2(name == nullptr, name);
    g_free(name);
}

QTEST_GUILESS_MAIN(TestBcpClient)
#include "tst_bcpclient.moc"
