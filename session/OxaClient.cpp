#include "OxaClient.h"

#include "AppPaths.h"
#include "ServiceConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

#include <QXmppConfiguration.h>
#include <QXmppLogger.h>
#include <QXmppPresence.h>
#include <QXmppRosterManager.h>

#include "QueryReply.h"

namespace {

// How long the server query may take before the defaults are used.
constexpr int k_queryTimeoutMs = 15000;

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

    m_client = new QXmppClient;
    m_bcp = new BCP(m_client, this);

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

QString OxaClient::queryServer(const QString &user)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("%1/?jid=%2").arg(ServiceConfig::queryUrl(), user)));
    request.setTransferTimeout(k_queryTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString body = reply->error() == QNetworkReply::NoError ? QString::fromUtf8(reply->readAll()) : QString();
    reply->deleteLater();
    return body;
}

void OxaClient::configureSecurity(QXmppConfiguration &config) const
{
    // TLS is required and its certificate checked: a server that offers no
    // STARTTLS, or whose certificate does not verify, never sees the password.
    config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    config.setIgnoreSslErrors(false);
    const QString caFile = ServiceConfig::caFile();
    if (!caFile.isEmpty())
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
    config.setAutoReconnectionEnabled(true);
    config.setPort(ServiceConfig::xmppPort());
    config.setKeepAliveInterval(m_keepAliveInterval);
    config.setKeepAliveTimeout(m_keepAliveTimeout);
    config.setAutoAcceptSubscriptions(true);
}

void OxaClient::connectWith(QXmppConfiguration config, const QString &resource)
{
    config.setResource(resource.isEmpty() ? QStringLiteral("viewer") : resource);
    configureSecurity(config);
    m_connecting = true;
    m_errorReported = false;
    m_client->connectToServer(config, initialPresence());
}

void OxaClient::login(const QString &account, const QString &password, const QString &resource)
{
    const int at = account.indexOf(QLatin1Char('@'));
    const QString user = at >= 0 ? account.left(at) : account;

    const QueryReply reply = QueryReply::parse(queryServer(user));
    if (reply.valid) {
        m_server = reply.server;
        m_domain = reply.domain;
        m_update = reply.update;
    } else {
        m_domain = ServiceConfig::serviceDomain();
        m_server = ServiceConfig::defaultServer();
        m_update = QStringLiteral("0");
    }
    m_jid = user + QLatin1Char('@') + m_domain;
    m_password = password;

    QXmppConfiguration config;
    config.setPassword(password);
    config.setHost(m_server);
    config.setJid(m_jid);
    config.setDomain(m_domain);
    connectWith(config, resource);
}

void OxaClient::loginWithHost(const QString &jid, const QString &password, const QString &resource,
                              const QString &host)
{
    const int at = jid.indexOf(QLatin1Char('@'));
    const QString user = at >= 0 ? jid.left(at) : jid;
    const QString jidDomain = at >= 0 ? jid.mid(at + 1) : QString();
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
    m_connecting = false;
    m_client->configuration().setAutoReconnectionEnabled(false);
    m_client->disconnectFromServer();
    m_bcp->removeDevice(QString());
}

void OxaClient::on_error_occurred(ERROR_TYPE_CODE code)
{
    // A refused password is final for this attempt: the client's own
    // reconnection would only repeat it every few seconds. (A refused
    // certificate is handled in on_ssl_errors(), a server without TLS in
    // on_disconnected(); socket and keep-alive losses keep reconnecting.)
    if (code == ERROR_NOT_AUTHORIZED)
        m_client->configuration().setAutoReconnectionEnabled(false);
    m_connecting = false;
    m_errorReported = true;
    emit OnError(code);
}

void OxaClient::on_ssl_errors(const QList<QSslError> &errors)
{
    for (const QSslError &e : errors)
        logLine(QStringLiteral("tls"), e.errorString());
    // The socket error that follows is reported as OnError(0); make sure no
    // automatic retry comes after it.
    m_client->configuration().setAutoReconnectionEnabled(false);
}

void OxaClient::on_connected()
{
    m_connecting = false;
    m_errorReported = false;
    emit OnConnected();
}

void OxaClient::on_disconnected()
{
    if (m_connecting && !m_errorReported) {
        // The stream closed during negotiation without an error of its own:
        // the server offered no encryption, which this client requires.
        m_connecting = false;
        m_client->configuration().setAutoReconnectionEnabled(false);
        logLine(QStringLiteral("connect"), QStringLiteral("the server does not offer TLS; login refused"));
        emit OnError(ERROR_XML_STREAM);
    }
    emit OnDisconnected();
}

void OxaClient::on_message_log(MESSAGE_TYPE type, const QString &text)
{
    emit OnMessageLog(type, text);
}
