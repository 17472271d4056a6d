// The bound on what a server can make one download cost: an endless body,
// an announced length beyond the limit, and a body that trickles in for
// ever are each stopped; a download within the bounds arrives whole.
#include "BoundedDownload.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

constexpr qint64 k_limit = 256 * 1024;
constexpr int k_chunk = 16 * 1024;
constexpr qint64 k_slack = k_limit + 8 * 1024 * 1024;

// A picture server that misbehaves in one way per test. It sends the
// headers after the request, then follows its mode; it counts what it sent
// and notices when the client hangs up.
class HostileServer : public QTcpServer
{
public:
    enum Mode { Whole, Endless, HugeLength, Trickle };
    explicit HostileServer(Mode mode) : m_mode(mode) {}

    qint64 sent() const { return m_sent; }
    bool hungUp() const { return m_hungUp; }
    static QByteArray body() { return QByteArray(100000, 'p'); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_hungUp = true; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n") || m_answered)
                return;
            m_answered = true;
            answer(socket);
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n";
        if (m_mode == Whole)
            head += "Content-Length: " + QByteArray::number(body().size()) + "\r\n";
        else if (m_mode == HugeLength)
            head += "Content-Length: " + QByteArray::number(qint64(100) << 30) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        if (m_mode == Whole) {
            socket->write(body());
            socket->disconnectFromHost();
            return;
        }
        // Endless: a chunk whenever the last one has left; Trickle and
        // HugeLength: one byte every 20 ms, for ever.
        auto *pump = new QTimer(socket);
        pump->setInterval(m_mode == Endless ? 0 : 20);
        connect(pump, &QTimer::timeout, socket, [this, socket] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (m_mode == Endless && socket->bytesToWrite() > k_chunk)
                return;
            const QByteArray piece(m_mode == Endless ? k_chunk : 1, 'x');
            m_sent += socket->write(piece);

        });
        pump->start();
    }

    Mode m_mode;
    QByteArray m_request;
    bool m_answered = false;
    qint64 m_sent = 0;
    bool m_hungUp = false;
};

} // namespace

class tst_BoundedDownload : public QObject
{
    Q_OBJECT

private slots:
    void hostileServersAreCutOff_data();
    void hostileServersAreCutOff();
    void downloadWithinBoundsArrivesWhole();
};

void tst_BoundedDownload::hostileServersAreCutOff_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("deadlineMs");
    // The deadline of the first two is far beyond what the size check needs.
    QTest::newRow("endless body") << int(HostileServer::Endless) << 600000;
    QTest::newRow("announced 100 GiB") << int(HostileServer::HugeLength) << 600000;
    QTest::newRow("trickle past the deadline") << int(HostileServer::Trickle) << 1500;
}

void tst_BoundedDownload::hostileServersAreCutOff()
{
    QFETCH(int, mode);
    QFETCH(int, deadlineMs);
    HostileServer server{HostileServer::Mode(mode)};
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QNetworkAccessManager manager;
    QElapsedTimer clock;
    clock.start();
    QPointer<QNetworkReply> reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/show.jpg").arg(server.serverPort()))));
    // Connected first, so that they see what arrived before the bound acts.
    qint64 mostReceived = 0;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [&](qint64 received, qint64) { mostReceived = qMax(mostReceived, received); });
    qint64 mostHeld = 0;
    connect(reply, &QNetworkReply::readyRead, this, [&] { mostHeld = qMax(mostHeld, reply->bytesAvailable()); });
    BoundedDownload::bound(reply, k_limit, deadlineMs);
    QSignalSpy finished(reply, &QNetworkReply::finished);

    // Without the bound none of these would ever finish.
    QVERIFY(finished.wait(120000) || finished.count() == 1);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // What was held stays near the limit: one batch of the transfer thread
    // beyond it at most (loopback under load: a few hundred kilobytes),
    // where without the bound it grows by megabytes a second.
    QVERIFY2(mostHeld <= k_slack, qPrintable(QString::number(mostHeld)));
    QVERIFY2(reply->bytesAvailable() <= k_slack, qPrintable(QString::number(reply->bytesAvailable())));
    if (mode == HostileServer::Trickle)
        QVERIFY(clock.elapsed() >= deadlineMs);
    if (mode == HostileServer::HugeLength)   // refused on the announcement
        QVERIFY2(mostReceived < k_limit && mostHeld < k_limit, qPrintable(QString::number(mostReceived)));
    // The connection is closed, so the server stops sending.
    QTRY_VERIFY_WITH_TIMEOUT(server.hungUp(), 30000);
    delete reply;
}

void tst_BoundedDownload::downloadWithinBoundsArrivesWhole()
{
    HostileServer server{HostileServer::Whole};
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QNetworkAccessManager manager;
    QNetworkReply *reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/show.jpg").arg(server.serverPort()))));
    BoundedDownload::bound(reply, k_limit);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), HostileServer::body());
    delete reply;
}

QTEST_GUILESS_MAIN(tst_BoundedDownload)
#include "tst_boundeddownload.moc"
