// The query endpoint's reply: which server and domain an account gets.
#include "QueryReply.h"

#include <QTest>

class TestQueryReply : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

// Each row pins down one reading rule: tags may come in any order, a value ends at its first line
// feed or carriage return, and a reply counts as valid with a domain even when no server is given.
void TestQueryReply::parse_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("update");

    QTest::newRow("full") << "<server>x1.orvane.net</server><domain>orvane.net</domain><update>1</update>"
                          << true << "x1.orvane.net" << "orvane.net" << "1";
    QTest::newRow("any order, line breaks between")
        << "<update>0</update>\n<domain>orvane.net</domain>\n<server>x2</server>\n" << true << "x2" << "orvane.net" << "0";
    QTest::newRow("text after a line feed is cut")
        << "<server>x3.orvane.net\nmore text</server><domain>d\r\nx</domain>" << true << "x3.orvane.net" << "d" << "";
    QTest::newRow("server without domain") << "<server>x4</server>" << false << "x4" << "" << "";
    QTest::newRow("empty body") << "" << false << "" << "" << "";
    QTest::newRow("garbage") << "<html><body>502 Bad Gateway" << false << "" << "" << "";
    // The server's closing tag is cut off, yet "x5" is still expected as the server, so a value is
    // read even without its full closing tag.
    QTest::newRow("domain before broken tail")
        << "<domain>orvane.net</domain><server>x5</ser" << true << "x5" << "orvane.net" << "";
    // The domain sits inside another element and is still found; the server stays empty and the
    // reply is still valid.
    QTest::newRow("nested elements still count") << "<a><domain>n.net</domain></a>" << true << "" << "n.net" << "";
}

void TestQueryReply::parse()
{
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    QFETCH(QString, server);
    QFETCH(QString, domain);
    QFETCH(QString, update);

    // All four fields are compared even on invalid rows, so a partial reply such as "x4" must keep
    // its server while being marked invalid.
    const QueryReply r = QueryReply::parse(reply);
    QCOMPARE(r.valid, valid);
    QCOMPARE(r.server, server);
    QCOMPARE(r.domain, domain);
    QCOMPARE(r.update, update);
}

QTEST_GUILESS_MAIN(TestQueryReply)
#include "tst_queryreply.moc"
