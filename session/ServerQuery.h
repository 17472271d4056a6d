#pragma once

#include "QueryReply.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One question to the service's query endpoint: which XMPP server and
// domain serve this user. The answer decides where the password goes, so
// the endpoint must be HTTPS with a verified certificate (plain HTTP only
// to a loopback address, for the local stack), the reply is bounded and
// the whole exchange has a time limit. Never blocks: finished() follows
// start() once, unless abort() or the object's deletion comes first.
// Lives on the GUI thread.
class ServerQuery : public QObject
{
    Q_OBJECT

public:
    static constexpr int k_defaultTimeLimitMs = 15000;
    static constexpr qint64 k_maxReplyBytes = 64 * 1024;

    explicit ServerQuery(QObject *parent = nullptr);
    ~ServerQuery() override;

    // Total time for the query, from start() to the last byte (not an
    // inactivity limit).
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Asks the endpoint of ServiceConfig::queryUrl() about `user`. A query
    // still running is abandoned first.
    void start(const QString &user);
    void abort();
    bool isRunning() const { return m_reply != nullptr || m_refusalPending; }

    // Why the last query gave no reply (empty after a valid one).
    QString errorString() const { return m_error; }

    // The address asked for `user`: the endpoint + "/?jid=" + the name,
    // encoded as one query value.
    static QUrl address(const QString &endpoint, const QString &user);
    // Whether a query may go to `url`: HTTPS anywhere, HTTP only to a
    // loopback address.
    static bool endpointAllowed(const QUrl &url);

signals:
    // The parsed reply; not valid when the query failed in any way.
    void finished(const QueryReply &reply);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &why);
    void finish(QByteArray body);   // a copy: the member is cleared before the emission

    QNetworkAccessManager *m_manager = nullptr;   // owned
    QNetworkReply *m_reply = nullptr;             // owned while running
    QTimer m_deadline;
    QByteArray m_body;
    QString m_error;
    int m_timeLimitMs = k_defaultTimeLimitMs;
    bool m_refusalPending = false;   // a refused endpoint reports on the next turn
};
