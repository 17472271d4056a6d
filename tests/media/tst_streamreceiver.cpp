// The receivers over real sockets on 127.0.0.1: the request, any reply head
// skipped, the LAN stream, and quitting without waiting on a blocked receive.
#include "MediaStreams.h"
#include "StreamReceiver.h"
#include "StreamRing.h"
#include "UpnpStream.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace MediaStreams;

namespace {

// A listening socket on 127.0.0.1 whose queue of accepted connections is
// full, so a further connect gets no answer at all: a dead camera address,
// without leaving the loopback interface.
class DeafListener
{
public:
    DeafListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // Backlog 0 queues one connection; two fillers leave no room.
        for (int &filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), length);
            pollfd p { filler, POLLOUT, 0 };
            ::poll(&p, 1, 200);
        }
        m_port = ntohs(address.sin_port);
    }
    ~DeafListener()
    {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[2] = { -1, -1 };
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class tst_StreamReceiver : public QObject
{
    Q_OBJECT
private slots:
    void requestAndReplyHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("200") << QByteArray("HTTP/1.0 200 OK\r\n\r\n");
        QTest::newRow("404 with fields") << QByteArray("HTTP/1.1 404 Not Found\r\nServer: x\r\nA: b\r\n\r\n");
        QTest::newRow("long head") << QByteArray("HTTP/1.0 200 OK\r\nX-Pad: " + QByteArray(5000, 'p') + "\r\n\r\n");
        QTest::newRow("bare CR LF CR LF") << QByteArray("\r\n\r\n");
    }
    void requestAndReplyHead()
    {
        QFETCH(QByteArray, head);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("/xxx.mkv"));
        receiver.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        const QByteArray expectedRequest("GET /xxx.mkv HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: STREAMIO 1.0\r\n\r\n");
        QTRY_COMPARE(peer->bytesAvailable(), qint64(expectedRequest.size()));
        QCOMPARE(peer->readAll(), expectedRequest);
        const QByteArray body = netPacket(1, QByteArray(100, 'a')) + netPacket(2, QByteArray(50, 'b'));
        peer->write(head + body);
        peer->flush();
        QTRY_COMPARE(ring.used(), 150);
        QCOMPARE(drain(ring), QByteArray(100, 'a') + QByteArray(50, 'b'));
        peer->close();
        QVERIFY(receiver.wait(5000));
    }

    void primarySignalsAndBandwidth()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("x"), true);
        // Seconds advance by 4 per block received: a period closes every
        // third block.
        std::atomic<qint64> seconds { 0 };
        receiver.setSecondsClock([&seconds] { return seconds.fetch_add(4); });
        QSignalSpy first(&receiver, &StreamReceiver::jv_received);
        QSignalSpy relay(&receiver, &StreamReceiver::stop_vara);
        QSignalSpy bandwidth(&receiver, &StreamReceiver::update_bandwidth_statistics);
        receiver.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write("HTTP/1.0 200 OK\r\n\r\n");
        // Unframed bytes in 100 KiB blocks, each sent once the last is in.
        const QByteArray block(100 * 1024, 'u');
        for (int i = 0; i < 7; ++i) {
            peer->write(block);
            peer->flush();
            QTRY_COMPARE(ring.used(), (i + 1) * block.size());
        }
        QTRY_COMPARE(first.count(), 1);
        // stop_vara once more than 512 KiB had come before a block.
        QTRY_COMPARE(relay.count(), 1);
        QVERIFY(!bandwidth.isEmpty());
        peer->close();
        QVERIFY(receiver.wait(5000));
        QCOMPARE(first.count(), 1);
        QCOMPARE(relay.count(), 1);
    }

    // The figure itself: a period's bytes over ten seconds, counted from the
    // first block after the reply head, whatever connection reports it.
    void bandwidthValue_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::newRow("primary") << true;
        QTest::newRow("second of a pair") << false;
    }
    void bandwidthValue()
    {
        QFETCH(bool, primary);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("x"), primary);
        std::atomic<qint64> seconds { 100 };
        receiver.setSecondsClock([&seconds] { return seconds.load(); });
        QSignalSpy bandwidth(&receiver, &StreamReceiver::update_bandwidth_statistics);
        receiver.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        // Net_Packets, so that the second receiver of a pair keeps them too;
        // the ring's growth shows when each block is in.
        quint32 index = 1;
        qint64 period = 0; // bytes sent in the current period
        auto send = [&](int payloadBytes) {
            const QByteArray packet = netPacket(index++, QByteArray(payloadBytes, 'n'));
            const int before = ring.used();
            peer->write(packet);
            peer->flush();
            period += packet.size();
            QTRY_COMPARE(ring.used(), before + payloadBytes);
        };
        peer->write("HTTP/1.0 200 OK\r\n\r\n");
        for (int i = 0; i < 5; ++i)
            send(20000);
        seconds = 109; // not yet ten seconds: nothing reported
        send(100);
        QCOMPARE(bandwidth.count(), 0);
        seconds = 110; // the block that sees ten seconds closes the period
        send(100);
        QTRY_COMPARE(bandwidth.count(), 1);
        QCOMPARE(bandwidth.at(0).at(0).toInt(), int(period / 10));
        // The next period starts empty at that time.
        period = 0;
        send(30000);
        seconds = 125;
        send(100);
        QTRY_COMPARE(bandwidth.count(), 2);
        QCOMPARE(bandwidth.at(1).at(0).toInt(), int(period / 10));
        peer->close();
        QVERIFY(receiver.wait(5000));
    }

    void secondOfAPairIsQuiet()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("x"), false);
        QSignalSpy first(&receiver, &StreamReceiver::jv_received);
        receiver.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(4096, 'u') + netPacket(1, "framed payload"));
        peer->flush();
        peer->close();
        QVERIFY(receiver.wait(5000));
        QCOMPARE(first.count(), 0);
        QCOMPARE(drain(ring), QByteArray()); // unframed: nothing from the second receiver
    }

    void unreachableHelperIsReported()
    {
        // Nothing listens: told once, and not as the end of a stream.
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), closedPort(), QStringLiteral("x"), true);
        QSignalSpy unreachable(&receiver, &StreamReceiver::unreachable);
        QSignalSpy ended(&receiver, &StreamReceiver::ended);
        receiver.start();
        QVERIFY(receiver.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(unreachable.count(), 1);
        QCOMPARE(ended.count(), 0);
        QVERIFY(receiver.hasEnded());
    }

    void quitDoesNotWaitOnBlockedReceive()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        StreamReceiver receiver(&ring, QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("a"));
        receiver.start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write("HTTP/1.0 200 OK\r\n\r\n");
        peer->flush();
        QTest::qWait(50); // the receiver now blocks in a receive: the peer sends nothing
        QElapsedTimer timer;
        timer.start();
        receiver.requestQuit();
        QVERIFY(receiver.wait(2000));
        QVERIFY(timer.elapsed() < 1000);
    }

    void lanStream()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        UpnpStream bad(&ring, QStringLiteral("127.0.0.1"));
        QCOMPARE(bad.port(), 0);
        UpnpStream stream(&ring, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        // The stream's thread connects and takes the first bytes: send them
        // as soon as the connection is there.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *peer = server.nextPendingConnection();
            peer->write(stampedPacket(QByteArray(300, 's')));
            peer->flush();
        });
        QSignalSpy opened(&stream, &UpnpStream::opened);
        QCOMPARE(stream.open(), 0);
        QTRY_COMPARE(opened.count(), 1);
        QTRY_COMPARE(ring.used(), 300);
        stream.requestQuit();
        QVERIFY(stream.wait(2000));
    }

    void lanStreamRefusesNames()
    {
        StreamRing ring;
        UpnpStream stream(&ring, QStringLiteral("localhost:1"));
        QCOMPARE(stream.open(), -1);
    }

    // A camera that cannot be reached, or that accepts and sends nothing:
    // open() returns at once, and the thread reports the failure once,
    // within the open limit (cut to 300 ms here).
    void lanOpenFailures_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing listens") << "closed" << "cannot connect to 127.0.0.1:%1: Connection refused";
        QTest::newRow("no answer to the connect") << "deaf" << "127.0.0.1:%1 did not answer within 0.3 s";
        QTest::newRow("accepts and stays silent")
            << "silent" << "127.0.0.1:%1 accepted the connection but sent nothing within 0.3 s";
        QTest::newRow("accepts and closes") << "closing" << "127.0.0.1:%1 closed the connection before sending anything";
    }
    void lanOpenFailures()
    {
        QFETCH(QString, camera);
        QFETCH(QString, reason);
        QTcpServer server;
        DeafListener deaf;
        int port = 0;
        if (camera == QLatin1String("closed")) {
            port = closedPort();
        } else if (camera == QLatin1String("deaf")) {
            port = deaf.port();
        } else {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            port = server.serverPort();
            if (camera == QLatin1String("closing"))
                connect(&server, &QTcpServer::newConnection, this, [&] { server.nextPendingConnection()->close(); });
        }
        QVERIFY(port > 0);
        StreamRing ring;
        UpnpStream stream(&ring, QStringLiteral("127.0.0.1:%1").arg(port));
        stream.setOpenLimit(300);
        QSignalSpy opened(&stream, &UpnpStream::opened);
        QSignalSpy failed(&stream, &UpnpStream::failed);
        QSignalSpy ended(&stream, &UpnpStream::ended);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(stream.open(), 0);
        QVERIFY(timer.elapsed() < 100);
        QTRY_VERIFY_WITH_TIMEOUT(stream.isFinished(), 3000); // the server runs meanwhile
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(stream.hasEnded());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason.arg(port));
        QCOMPARE(opened.count(), 0);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(ring.used(), 0);
    }

    // With the real 5 s limit on a dead address, the caller is not held and
    // a quit ends the connect at once, reporting nothing.
    void lanQuitDuringConnect()
    {
        DeafListener deaf;
        QVERIFY(deaf.port() > 0);
        StreamRing ring;
        UpnpStream stream(&ring, QStringLiteral("127.0.0.1:%1").arg(deaf.port()));
        QSignalSpy failed(&stream, &UpnpStream::failed);
        QElapsedTimer timer;
        timer.start();
        // Bounds well below the 5 s limit, for a loaded machine.
        QCOMPARE(stream.open(), 0);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QTest::qWait(100); // inside the connect
        QVERIFY(!stream.isFinished());
        timer.restart();
        stream.requestQuit();
        QVERIFY(stream.wait(5000));
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(failed.count(), 0);
    }

    // The sender closes: a receiver that had its connection says so once
    // with ended(); one told to quit says nothing.
    void endOfStream_data()
    {
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("quit");
        QTest::newRow("helper, sender closes") << false << false;
        QTest::newRow("helper, told to quit") << false << true;
        QTest::newRow("lan, camera closes") << true << false;
        QTest::newRow("lan, told to quit") << true << true;
    }
    void endOfStream()
    {
        QFETCH(bool, lan);
        QFETCH(bool, quit);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        StreamRing ring;
        const QString host = QStringLiteral("127.0.0.1");
        std::unique_ptr<QThread> receiver;
        if (lan)
            receiver.reset(new UpnpStream(&ring, QStringLiteral("%1:%2").arg(host).arg(server.serverPort())));
        else
            receiver.reset(new StreamReceiver(&ring, host, server.serverPort(), QStringLiteral("x"), true));
        QSignalSpy ended(receiver.get(), SIGNAL(ended())); // both classes have it
        if (lan)
            QCOMPARE(static_cast<UpnpStream *>(receiver.get())->open(), 0);
        else
            receiver->start();
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        if (!lan)
            peer->write("HTTP/1.0 200 OK\r\n\r\n");
        peer->write(netPacket(1, QByteArray(500, 'e')));
        peer->flush();
        QTRY_COMPARE(ring.used(), 500);
        if (quit) {
            if (lan)
                static_cast<UpnpStream *>(receiver.get())->requestQuit();
            else
                static_cast<StreamReceiver *>(receiver.get())->requestQuit();
        } else {
            peer->close();
        }
        QVERIFY(receiver->wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), quit ? 0 : 1);
        QVERIFY(lan ? static_cast<UpnpStream *>(receiver.get())->hasEnded()
                    : static_cast<StreamReceiver *>(receiver.get())->hasEnded());
    }
};

QTEST_GUILESS_MAIN(tst_StreamReceiver)
#include "tst_streamreceiver.moc"
