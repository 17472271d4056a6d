#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A plain-HTTP query endpoint on 127.0.0.1 that answers the way a test
// needs: at once, only when released, a byte at a time, or without end.
class FakeQueryServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Answer,    // the body at once
        Hold,      // the body on release()
        Trickle,   // the headers, then one byte of the body every 50 ms, forever
        Flood,     // the headers, then the body over and over, forever
    };

    explicit FakeQueryServer(QObject *parent = nullptr);

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // The endpoint to put in ORVANE_QUERY_URL.
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1/query").arg(m_server.serverPort()); }

    void setMode(Mode mode) { m_mode = mode; }
    void setBody(const QByteArray &body) { m_body = body; }
    // Answers every held request.
    void release();

    // The request targets received ("/query/?jid=..."), in order.
    QStringList targets() const { return m_targets; }
    // Connections whose client has gone away.
    int closedByClient() const { return m_closed; }

signals:
    void requestReceived(const QString &target);

private:
    void onConnection();
    void answer(QTcpSocket *socket);
    static QByteArray headers(qint64 length);

    QTcpServer m_server;
    Mode m_mode = Mode::Answer;
    QByteArray m_body;
    QStringList m_targets;
    QList<QPointer<QTcpSocket>> m_held;
    int m_closed = 0;
};
