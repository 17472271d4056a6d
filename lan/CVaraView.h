#pragma once

#include "HelperProcess.h"

#include <QObject>
#include <QString>

// Owns the relay helpers: "VARA_Reciever" (the camera's stream through the
// TURN relay, offered on 36185) and "VARA_sender" (the sending direction,
// 36186). GUI thread.
//
// Their command line names the server and the camera only; the account
// they sign in with goes to their standard input (JID, then password, one
// line each, then the session key of HelperProcess), never to the command
// line. A local port that is taken is replaced by a free one.
class CVaraView : public QObject
{
    Q_OBJECT

public:
    static constexpr int k_receiverPort = 36185;
    static constexpr int k_senderPort = 36186;

    explicit CVaraView(QObject *parent = nullptr);

    // Local ports other than 36185/36186 (tests beside a running viewer).
    void setLocalPorts(int receiverPort, int senderPort)
    {
        m_receiverPort = receiverPort;
        m_senderPort = senderPort;
    }
    // The account the next start signs in with.
    void setAccount(const QString &jid, const QString &password);
    void startReceiver(const QString &id, const QString &peer);
    void startSender(const QString &id, const QString &peer);
    // "EXIT\n" to both, a kill after 1000 ms.
    void stop();

    static QStringList arguments(const QString &id, const QString &peer, int localPort);
    // Where the latest receiver offers the stream; 0 before it.
    int receiverPort() const { return m_receiverStarted; }

    HelperProcess &receiver() { return m_receiver; }
    HelperProcess &sender() { return m_sender; }

signals:
    void s_HelperFailed(const QString &program, const QString &reason);

private:
    QByteArray accountInput() const;

    HelperProcess m_receiver;
    HelperProcess m_sender;
    QString m_jid;
    QString m_password;
    int m_receiverPort = k_receiverPort;
    int m_senderPort = k_senderPort;
    int m_receiverStarted = 0;
};
