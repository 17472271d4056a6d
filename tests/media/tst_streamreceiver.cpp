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

using namespace MediaStreams;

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
        // open() connects and takes the first bytes before returning: send
        // them as soon as the connection is there.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *peer = server.nextPendingConnection();
            peer->write(stampedPacket(QByteArray(300, 's')));
            peer->flush();
        });
        int opened = -2;
        QThread *opener = QThread::create([&] { opened = stream.open(); });
        opener->start();
        QTRY_VERIFY(opener->isFinished());
        delete opener;
        QCOMPARE(opened, 0);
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
};

QTEST_GUILESS_MAIN(tst_StreamReceiver)
#include "tst_streamreceiver.moc"
