// The camera directory: roster, presence, adding and removing cameras
// through the account tool, registering accounts.
#include "OxaClient.h"

#include "AppPaths.h"

#include <QXmppRosterManager.h>

PresenceMap OxaClient::presences(const QString &) const { return {}; }
void OxaClient::addCamera(const QString &, const QString &, const QString &, const QString &, const QString &) {}
void OxaClient::removeCamera(const QString &) {}
void OxaClient::registerAccount(const QString &, const QString &, const QString &, const QString &) {}
void OxaClient::cameraInfoOnArrival(const QString &) {}
QString OxaClient::accountToolPath() const
{
    return m_accountTool.isEmpty() ? AppPaths::program(QStringLiteral("inbandreg")) : m_accountTool;
}
QProcess *OxaClient::startAccountTool(const QStringList &, const char *) { return nullptr; }
void OxaClient::on_roster_received() {}
void OxaClient::on_roster_changed(const QString &bareJid) { emit OnRosterChanged(bareJid); }
void OxaClient::on_zwave_response(const QString &, const QString &) {}
void OxaClient::on_add_process_finished(int, QProcess::ExitStatus) {}
void OxaClient::on_register_process_finished(int, QProcess::ExitStatus) {}
