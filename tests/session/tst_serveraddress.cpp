// The server a camera is moved to, as its device_server names it.
#include "ServerAddress.h"

#include <QtTest>

class tst_ServerAddress : public QObject
{
    Q_OBJECT

private slots:
    // A port of 0 in the table means no port was written; an explicit port must be 1 to 65535.
    // Surrounding spaces are trimmed. A bare IPv6 address such as "::1" is read whole as the host,
    // so a port after an IPv6 host needs brackets. Anything else after the closing bracket, or a
    // missing closing bracket, makes the text invalid.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name") << "xmpp2.orvane.test" << true << "xmpp2.orvane.test" << 0;
        QTest::newRow("name and port") << "xmpp2.orvane.test:5223" << true << "xmpp2.orvane.test" << 5223;
        QTest::newRow("address and port") << " 127.0.0.1:40001 " << true << "127.0.0.1" << 40001;
        QTest::newRow("bare IPv6") << "::1" << true << "::1" << 0;
        QTest::newRow("IPv6 and port") << "[::1]:5222" << true << "::1" << 5222;
        QTest::newRow("IPv6 in brackets") << "[::1]" << true << "::1" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("port alone") << ":5222" << false << "" << 0;
        QTest::newRow("empty port") << "host:" << false << "" << 0;
        QTest::newRow("port 0") << "host:0" << false << "" << 0;
        QTest::newRow("port too big") << "host:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "host:52x" << false << "" << 0;
        QTest::newRow("negative port") << "host:-1" << false << "" << 0;
        QTest::newRow("unclosed bracket") << "[::1:5222" << false << "" << 0;
        QTest::newRow("text after bracket") << "[::1]5222" << false << "" << 0;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ServerAddress> address = ServerAddress::parse(text);
        QCOMPARE(address.has_value(), valid);
        // The host and port columns of invalid rows are never read, because there is no address to
        // check.
        if (!valid)
            return;
        QTEST(address->host, "host");
        // The port is converted to int so that QTEST can compare it with the int column.
        QTEST(int(address->port), "port");
    }
};

QTEST_MAIN(tst_ServerAddress)
#include "tst_serveraddress.moc"
