// The camera directory: roster, presence, adding and removing cameras
// through the account tool, registering accounts.
#include "OxaClient.h"

#include "AppPaths.h"
#include "ServerAddress.h"
#include "ServiceConfig.h"
#include "ZwaveResponse.h"

#include <QXmppPresence.h>
#include <QXmppRosterIq.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>

namespace {

const QString k_cameraResource = QStringLiteral("useragent");
// The account tool's password argument that makes it read the password
// from its standard input: other local users can read a command line.
const QString k_passwordFromInput = QStringLiteral("-");

// offline 0; otherwise 1 + the available status (online, away, extended
// away, do not disturb, chat, invisible).
int statusTypeOf(const QXmppPresence &presence)
{
    if (presence.type() != QXmppPresence::Available)
        return 0;
    return 1 + int(presence.availableStatusType());
}

} // namespace

QStringList OxaClient::rosterJids() const
{
    return m_client->findExtension<QXmppRosterManager>()->getRosterBareJids();
}

PresenceMap OxaClient::presences(const QString &bareJid) const
{
    PresenceMap map;
    auto *roster = m_client->findExtension<QXmppRosterManager>();
    const QMap<QString, QXmppPresence> all = roster->getAllPresencesForBareJid(bareJid);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        PresenceEntry entry;
        entry.statusType = statusTypeOf(it.value());
        entry.presenceType = int(it.value().type());
        entry.statusText = it.value().statusText();
        map.insert(it.key(), entry);
    }
    return map;
}

void OxaClient::addCamera(const QString &server, const QString &camera, const QString &password,
                          const QString &group, const QString &displayName)
{
    const QString domain = ServiceConfig::serviceDomain();
    const QString jid = camera.contains(domain) ? camera : QStringLiteral("%1@%2").arg(camera, domain);

    // A second add before the first finishes overwrites these.
    m_addJid = jid;
    m_addGroup = group.isEmpty() ? QStringLiteral("Home") : group;
    m_addName = displayName.isEmpty() ? jid.section(QLatin1Char('@'), 0, 0) : displayName;

    startAccountTool({QStringLiteral("-a"), server, jid, k_passwordFromInput, k_cameraResource}, password,
                     &OxaClient::on_add_process_finished);
}

void OxaClient::registerAccount(const QString &server, const QString &name, const QString &password,
                                const QString &email)
{
    startAccountTool({QStringLiteral("-r"), server, name, k_passwordFromInput, email, QStringLiteral("viewer")},
                     password, &OxaClient::on_register_process_finished);
}

void OxaClient::removeCamera(const QString &bareJid)
{
    // A roster set with subscription "remove"; the server's push follows.
    QXmppRosterIq::Item item;
    item.setBareJid(bareJid);
    item.setSubscriptionType(QXmppRosterIq::Item::Remove);
    QXmppRosterIq iq;
    iq.setType(QXmppIq::Set);
    iq.addItem(item);
    m_client->sendPacket(iq);
}

DeviceRecord *OxaClient::deviceRecord(const QString &jid)
{
    DeviceRecord *record = m_bcp->deviceRecord(jid);
    if (!record)
        m_bcp->sendDeviceInfo(jid);
    return record;
}

void OxaClient::cameraInfoOnArrival(const QString &bareJid)
{
    m_bcp->sendDeviceInfo(bareJid);
    m_bcp->sendGetDeviceCap(bareJid);
}

void OxaClient::changeCameraServer(const QString &camera, const QString &server, const QString &password)
{
    const std::optional<ServerAddress> address = ServerAddress::parse(server);
    if (m_moveTool) {
        // The newer request wins; the older tool's end is not reported.
        disconnect(m_moveTool, nullptr, this, nullptr);
        m_moveTool->kill();
        m_moveTool->deleteLater();
        m_moveTool = nullptr;
    }
    if (camera.isEmpty() || !address) {
        logLine(QStringLiteral("changeCameraServer"), QStringLiteral("no camera or no server named: \"%1\"").arg(server));
        emit OnServerChangeProcessFinished(-1);
        return;
    }
    const QString domain = ServiceConfig::serviceDomain();
    m_moveJid = camera.contains(QLatin1Char('@')) ? camera : QStringLiteral("%1@%2").arg(camera, domain);
    m_moveServer = server.trimmed();
    m_movePassword = password;
    // Does the camera's account already sign in there?
    m_moveTool = startAccountTool({QStringLiteral("-a"), address->host, m_moveJid, k_passwordFromInput, k_cameraResource},
                                  password, &OxaClient::on_move_check_finished, address->port);
}

void OxaClient::on_move_check_finished(int exitCode, QProcess::ExitStatus status)
{
    m_moveTool = nullptr;
    if (exitCode == 0 && status == QProcess::NormalExit) {
        finishServerChange(true);
        return;
    }
    // Not there (or not with this password): the account is made there.
    const std::optional<ServerAddress> address = ServerAddress::parse(m_moveServer);
    m_moveTool = startAccountTool({QStringLiteral("-r"), address->host, m_moveJid, k_passwordFromInput, QString(),
                                   k_cameraResource},
                                  m_movePassword, &OxaClient::on_move_register_finished, address->port);
}

void OxaClient::on_move_register_finished(int exitCode, QProcess::ExitStatus status)
{
    m_moveTool = nullptr;
    finishServerChange(exitCode == 0 && status == QProcess::NormalExit);
}

void OxaClient::finishServerChange(bool accountThere)
{
    m_movePassword.clear();
    if (!accountThere) {
        logLine(QStringLiteral("changeCameraServer"),
                QStringLiteral("the camera's account cannot sign in at %1").arg(m_moveServer));
        emit OnServerChangeProcessFinished(-1);
        return;
    }
    // The camera reads its server when it starts: the reboot moves it.
    m_bcp->sendSetDeviceServer(m_moveJid, m_moveServer);
    m_bcp->sendDeviceReboot(m_moveJid);
    emit OnServerChangeProcessFinished(0);
}

QString OxaClient::accountToolPath() const
{
    return m_accountTool.isEmpty() ? AppPaths::program(QStringLiteral("inbandreg")) : m_accountTool;
}

QProcess *OxaClient::startAccountTool(const QStringList &arguments, const QString &password,
                                      ProcessFinished finished, quint16 port)
{
    // Arguments go straight to the program, never through a shell. Its
    // output is a diagnostic for people (it echoes the password), so it is
    // not kept; only the exit status counts.
    auto *process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, finished](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                (this->*finished)(exitCode, status);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, finished](QProcess::ProcessError error) {
        // A tool that never started emits no finished(): fail it here.
        if (error != QProcess::FailedToStart)
            return;
        logLine(QStringLiteral("account tool"), process->errorString());
        process->deleteLater();
        (this->*finished)(-1, QProcess::CrashExit);
    });
    if (port != 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(port));
        process->setProcessEnvironment(environment);
    }
    process->start(accountToolPath(), arguments);
    // Buffered until the program runs; the closed channel ends its line.
    process->write(password.toUtf8() + '\n');
    process->closeWriteChannel();
    return process;
}

void OxaClient::on_roster_received()
{
    auto *roster = m_client->findExtension<QXmppRosterManager>();
    const QStringList jids = roster->getRosterBareJids();
    for (const QString &jid : jids)
        emit OnRosterChanged(jid);
}

void OxaClient::on_roster_changed(const QString &bareJid)
{
    // The client library also reports the items of the initial roster as
    // added; those are announced once, by on_roster_received().
    if (!m_client->findExtension<QXmppRosterManager>()->isRosterReceived())
        return;
    emit OnRosterChanged(bareJid);
}

void OxaClient::on_subscription_received(const QString &bareJid)
{
    // Anyone may see the account's presence; being seen earns no trust.
    m_client->findExtension<QXmppRosterManager>()->acceptSubscription(bareJid);
}

void OxaClient::on_zwave_response(const QString &jid, const QString &document)
{
    const QVector<ZwaveResponse> responses = ZwaveResponse::parse(document);
    for (const ZwaveResponse &r : responses)
        emit OnZwaveResponse(jid, r.type, r.parameter);
}

void OxaClient::on_add_process_finished(int exitCode, QProcess::ExitStatus status)
{
    if (exitCode != 0 || status != QProcess::NormalExit) {
        emit OnAddingCameraFinished(false);
        return;
    }
    auto *roster = m_client->findExtension<QXmppRosterManager>();
    roster->subscribe(m_addJid);

    QXmppRosterIq::Item item;
    item.setBareJid(m_addJid);
    item.setName(m_addName);
    item.setGroups({m_addGroup});
    item.setSubscriptionType(QXmppRosterIq::Item::Both);
    QXmppRosterIq iq;
    iq.setType(QXmppIq::Set);
    iq.addItem(item);
    m_client->sendPacket(iq);
    emit OnAddingCameraFinished(true);
}

void OxaClient::on_register_process_finished(int exitCode, QProcess::ExitStatus status)
{
    emit OnRegisterAccountFinished(exitCode == 0 && status == QProcess::NormalExit);
}
