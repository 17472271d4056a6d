#include "OxaClient.h"

#include "AppPaths.h"
#include "ServerQuery.h"
#include "ServiceConfig.h"
#include "TrustStore.h"

#include <QDateTime>
#include <QDebug>
#include <QSignalBlocker>

#include <cmath>

#include <QXmppConfiguration.h>
#include <QXmppLogger.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>
#include <QXmppRosterManager.h>

namespace {

QXmppPresence initialPresence()
{
    QXmppPresence presence(QXmppPresence::Available);
    presence.setAvailableStatusType(QXmppPresence::Online);
    presence.setStatusText(QString());
    presence.setPriority(0);
    return presence;
}

} // namespace

OxaClient::OxaClient(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ERROR_TYPE_CODE>("ERROR_TYPE_CODE");
    qRegisterMetaType<MESSAGE_TYPE>("MESSAGE_TYPE");
    qRegisterMetaType<ConnectionState>("ConnectionState");

    m_client = new QXmppClient;
    m_bcp = new BCP(m_client, this);
    m_query = new ServerQuery(this);
    connect(m_query, &ServerQuery::finished, this, &OxaClient::on_query_finished);

    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &OxaClient::retry);
    m_stableTimer.setSingleShot(true);
    connect(&m_stableTimer, &QTimer::timeout, this, [this] { m_schedule.reset(); });

    connect(m_client, &QXmppClient::error, m_bcp, &BCP::on_xmpp_error);
    connect(m_bcp, &BCP::errorOccurred, this, &OxaClient::on_error_occurred);
    connect(m_bcp, &BCP::streamRecordSearchValidTimesResponse, this, &OxaClient::OnRecordSearchValidTimeResponse);
    connect(m_bcp, &BCP::oxaeye_received, this, &OxaClient::OnOxaeyeReceived);
    connect(m_bcp, &BCP::bcp_passwd_change_result, this, &OxaClient::OnPasswdChangeResult);
    connect(m_client, &QXmppClient::connected, this, &OxaClient::on_connected);
    connect(m_client, &QXmppClient::disconnected, this, &OxaClient::on_disconnected);
    connect(m_client, &QXmppClient::sslErrors, this, &OxaClient::on_ssl_errors);

    auto *roster = m_client->findExtension<QXmppRosterManager>();
    connect(roster, &QXmppRosterManager::rosterReceived, this, &OxaClient::on_roster_received);
    connect(roster, &QXmppRosterManager::itemChanged, this, &OxaClient::on_roster_changed);
    connect(roster, &QXmppRosterManager::itemAdded, this, &OxaClient::on_roster_changed);
    connect(roster, &QXmppRosterManager::presenceChanged, this, &OxaClient::OnPresenceChanged);
    connect(roster, &QXmppRosterManager::subscriptionReceived, this, &OxaClient::on_subscription_received);
    connect(m_client, &QXmppClient::messageReceived, m_bcp, &BCP::messageReceived);

    // The client's own log goes through the codec, which masks secrets.
    auto *logger = new QXmppLogger(m_client);
    logger->setLoggingType(QXmppLogger::SignalLogging);
    logger->setMessageTypes(QXmppLogger::AnyMessage);
    m_client->setLogger(logger);
    connect(logger, &QXmppLogger::message, m_bcp, &BCP::message);
    connect(m_bcp, &BCP::messageLog, this, &OxaClient::on_message_log);

    connect(m_bcp, &BCP::deviceStatusChanged, this, &OxaClient::OnDeviceStatusChanged);
    connect(m_bcp, &BCP::deviceStreamControlResponse, this, &OxaClient::OnDeviceStreamControlResponse);
    connect(m_bcp, &BCP::ftpRecordSetResponse, this, &OxaClient::OnFtpRecordSetResponse);
    connect(m_bcp, &BCP::weibo_received, this, &OxaClient::OnWeiboReceived);
    connect(m_bcp, &BCP::wirelessSettingInfoResponse, this, &OxaClient::OnWirelessSettingInfoResponse);
    connect(m_bcp, &BCP::wirelessSettingSetResponse, this, &OxaClient::OnWirelessSettingSetResponse);
    connect(m_bcp, &BCP::wirelessSettingSetSsidResponse, this, &OxaClient::OnWirelessSettingSetSsidResponse);
    connect(m_bcp, &BCP::ftpinfoResponse, this, &OxaClient::OnFtpInfoResponse);
    connect(m_bcp, &BCP::bcpZwaveResponse, this, &OxaClient::on_zwave_response);
    setUpStreams();
}

OxaClient::~OxaClient()
{
    // An unanswered query goes first, so that nothing answers into a
    // half-destroyed session.
    delete m_query;
    m_query = nullptr;
    delete m_bcp;
    m_bcp = nullptr;
    delete m_client;
}

QString OxaClient::logLine(const QString &operation, const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QStringLiteral("[%1-%2]:[%3][%4]\n\n")
                             .arg(now.toString(QStringLiteral("yyyy.MM.dd")),
                                  now.toString(QStringLiteral("hh:mm:ss")), operation, text);
    qDebug().noquote() << line;
    return line;
}

void OxaClient::setKeepAlive(int intervalSeconds, int timeoutSeconds)
{
    m_keepAliveInterval = intervalSeconds;
    m_keepAliveTimeout = timeoutSeconds;
}

void OxaClient::configureSecurity(QXmppConfiguration &config) const
{
    // TLS is required and its certificate checked: a server that offers no
    // STARTTLS, or whose certificate does not verify, never sees the password.
    config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    config.setIgnoreSslErrors(false);
    config.setCaCertificates(TrustStore::caCertificates());
    // Lost sessions are taken up by afterLoss(), with a back-off of our own.
    config.setAutoReconnectionEnabled(false);
    config.setPort(ServiceConfig::xmppPort());
    config.setKeepAliveInterval(m_keepAliveInterval);
    config.setKeepAliveTimeout(m_keepAliveTimeout);
    // Subscriptions are accepted by on_subscription_received(), without
    // the library's request back: a stranger that accepted that request
    // would become a "both" contact, which the camera documents trust.
    config.setAutoAcceptSubscriptions(false);
}

void OxaClient::connectWith(QXmppConfiguration config, const QString &resource)
{
    config.setResource(resource.isEmpty() ? QStringLiteral("viewer") : resource);
    configureSecurity(config);
    m_connecting = true;
    m_errorReported = false;
    dropClosingSocket();
    m_client->connectToServer(config, initialPresence());
}

void OxaClient::dropClosingSocket()
{
    // A session that just ended (a refused password, a lost server) may
    // still be closing its socket, and a socket that is closing ignores a
    // new connection: the sign-in would never start. What is left of the
    // old one goes at once, unheard: its end was told already.
    const auto *stream = m_client->findChild<QXmppOutgoingClient *>();
    if (!stream || stream->socket()->state() == QAbstractSocket::UnconnectedState)
        return;
    const QSignalBlocker quiet(m_client);
    stream->socket()->abort();
}

void OxaClient::beginLogin()
{
    m_query->abort();
    m_retryTimer.stop();
    m_stableTimer.stop();
    m_schedule.reset();
    m_wanted = true;
    m_wasOnline = false;
    m_retryAllowed = true;
    setState(ConnectionState::Connecting);
}

void OxaClient::login(const QString &account, const QString &password, const QString &resource)
{
    if (m_query->isRunning()) {
        logLine(QStringLiteral("login"), QStringLiteral("a sign-in is already waiting for the server query; ignored"));
        return;
    }
    beginLogin();
    const int at = account.indexOf(QLatin1Char('@'));
    m_pendingUser = at >= 0 ? account.left(at) : account;
    m_pendingResource = resource;
    m_password = password;
    m_query->start(m_pendingUser);
}

void OxaClient::on_query_finished(const QueryReply &reply)
{
    if (!reply.valid && !m_query->errorString().isEmpty())
        logLine(QStringLiteral("server query"), m_query->errorString());
    if (reply.valid) {
        m_server = reply.server;
        m_domain = reply.domain;
        m_update = reply.update;
    } else {
        m_domain = ServiceConfig::serviceDomain();
        m_server = ServiceConfig::defaultServer();
        m_update = QStringLiteral("0");
    }
    m_jid = m_pendingUser + QLatin1Char('@') + m_domain;

    QXmppConfiguration config;
    config.setPassword(m_password);
    config.setHost(m_server);
    config.setJid(m_jid);
    config.setDomain(m_domain);
    connectWith(config, m_pendingResource);
}

void OxaClient::loginWithHost(const QString &jid, const QString &password, const QString &resource,
                              const QString &host)
{
    const int at = jid.indexOf(QLatin1Char('@'));
    const QString user = at >= 0 ? jid.left(at) : jid;
    const QString jidDomain = at >= 0 ? jid.mid(at + 1) : QString();
    beginLogin();
    m_domain = jidDomain;
    m_password = password;

    QXmppConfiguration config;
    config.setPassword(password);
    if (!host.isEmpty()) {
        // The domain part of the given JID is the host to connect to; the
        // given host becomes the account's domain.
        m_jid = user + QLatin1Char('@') + host;
        config.setHost(jidDomain);
        config.setJid(m_jid);
        config.setDomain(host);
    } else {
        m_jid = jid;
        config.setJid(jid);
    }
    connectWith(config, resource);
}

void OxaClient::logout()
{
    stopStreams();
    m_query->abort();
    m_wanted = false;
    m_retryTimer.stop();
    m_stableTimer.stop();
    m_connecting = false;
    m_client->disconnectFromServer();
    m_bcp->removeDevice(QString());
    setState(ConnectionState::Offline);
}

void OxaClient::setState(ConnectionState state, int secondsUntilRetry)
{
    if (state == m_state && state != ConnectionState::Reconnecting)
        return;
    m_state = state;
    emit OnConnectionStateChanged(state, secondsUntilRetry);
}

void OxaClient::afterLoss()
{
    m_stableTimer.stop();
    if (m_retryTimer.isActive() || m_connecting)
        return;
    if (!m_wanted || !m_wasOnline || !m_retryAllowed) {
        // A first sign-in that fails is the login form's to repeat; a
        // refusal would only be repeated.
        m_wanted = false;
        setState(ConnectionState::Offline);
        return;
    }
    m_retryDelayMs = m_schedule.nextDelayMs();
    m_retryTimer.start(m_retryDelayMs);
    setState(ConnectionState::Reconnecting, int(std::ceil(m_retryDelayMs / 1000.0)));
}

void OxaClient::retry()
{
    if (!m_wanted)
        return;
    logLine(QStringLiteral("reconnect"), QStringLiteral("attempt %1").arg(m_schedule.attempts()));
    setState(ConnectionState::Connecting);
    m_connecting = true;
    m_errorReported = false;
    dropClosingSocket();
    m_client->connectToServer(m_client->configuration(), initialPresence());
}

void OxaClient::on_error_occurred(ERROR_TYPE_CODE code)
{
    // A refused password is final: another attempt would only repeat it.
    // So is a resource conflict: two sessions would take the name from
    // each other in turn. (A refused certificate is handled in
    // on_ssl_errors(), a server without TLS in on_disconnected(); socket,
    // stream and keep-alive losses are retried.)
    if (code == ERROR_NOT_AUTHORIZED
        || (code == ERROR_XML_STREAM && m_client->xmppStreamError() == QXmppStanza::Error::Conflict))
        m_retryAllowed = false;
    m_connecting = false;
    m_errorReported = true;
    emit OnError(code);
    afterLoss();
}

void OxaClient::on_ssl_errors(const QList<QSslError> &errors)
{
    for (const QSslError &e : errors)
        logLine(QStringLiteral("tls"), e.errorString());
    // The socket error that follows is reported as OnError(0); no retry
    // may come after it.
    m_retryAllowed = false;
}

void OxaClient::on_connected()
{
    m_connecting = false;
    m_errorReported = false;
    m_wasOnline = true;
    m_stableTimer.start(m_schedule.policy().stableMs);
    setState(ConnectionState::Online);
    emit OnConnected();
}

void OxaClient::on_disconnected()
{
    if (m_connecting && !m_errorReported) {
        // The stream closed during negotiation without an error of its own:
        // the server offered no encryption, which this client requires.
        m_connecting = false;
        m_retryAllowed = false;
        logLine(QStringLiteral("connect"), QStringLiteral("the server does not offer TLS; login refused"));
        emit OnError(ERROR_XML_STREAM);
    }
    m_connecting = false;
    emit OnDisconnected();
    afterLoss();
}

void OxaClient::on_message_log(MESSAGE_TYPE type, const QString &text)
{
    emit OnMessageLog(type, text);
}
