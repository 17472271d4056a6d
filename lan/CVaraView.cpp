/*
 * Starts and stops the two relay helpers, each through its own HelperProcess. Both get the same
 * command line shape and the account set by setAccount(), and a failure of either is passed on as
 * s_HelperFailed.
 */
#include "CVaraView.h"

namespace {
// The relay helpers' control port, fixed on their command line.
const QString k_controlPort = QStringLiteral("1465");
} // namespace

CVaraView::CVaraView(QObject *parent)
    : QObject(parent),
      m_receiver(QStringLiteral("VARA_Reciever"), this),
      m_sender(QStringLiteral("VARA_sender"), this)
{
    connect(&m_receiver, &HelperProcess::failed, this, &CVaraView::s_HelperFailed);
    connect(&m_sender, &HelperProcess::failed, this, &CVaraView::s_HelperFailed);
}

void CVaraView::setAccount(const QString &jid, const QString &password)
{
    m_jid = jid;
    m_password = password;
}

// Example: id "cam", peer "relay" and port 36185 give -id cam -p 1465 -s relay -l 36185.
QStringList CVaraView::arguments(const QString &id, const QString &peer, int localPort)
{
    return {QStringLiteral("-id"), id, QStringLiteral("-p"), k_controlPort,
            QStringLiteral("-s"), peer, QStringLiteral("-l"), QString::number(localPort)};
}

// The JID line, then the password line; HelperProcess appends the session key as the third line.
QByteArray CVaraView::accountInput() const
{
    return m_jid.toUtf8() + '\n' + m_password.toUtf8() + '\n';
}

void CVaraView::startReceiver(const QString &id, const QString &peer)
{
    // 0 when no port could be had, so receiverPort() then reads 0.
    m_receiverStarted = m_receiver.startOnPort(
        m_receiverPort, [&](int port) { return arguments(id, peer, port); }, accountInput());
}

void CVaraView::startSender(const QString &id, const QString &peer)
{
    m_sender.startOnPort(m_senderPort, [&](int port) { return arguments(id, peer, port); }, accountInput());
}

void CVaraView::stop()
{
    m_receiver.stop();
    m_sender.stop();
}
