/*
 * Checks parley_jid_string_is_valid_jid against a table of accepted and refused texts. It also
 * checks the split parley_jid_new makes at the first slash, and how parley_account_new refuses
 * missing parts and holds a reference on its jid.
 */
#include <QtTest>

#include "parley_account.h"
#include "parley_jid.h"

// The JID record and the shape check that gates every operation of the
// account tool.
class TestParleyJid : public QObject
{
    Q_OBJECT
private slots:
    void validJid_data();
    void validJid();
    void splitsAtFirstSlash_data();
    void splitsAtFirstSlash();
    void accountNeedsNameJidAndServer();
};

void TestParleyJid::validJid_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");

    // A domain needs no dot, but a dot may not follow the at sign or end the text, and something
    // must stand on both sides of the at sign.
    QTest::newRow("domain without dot") << QByteArray("alice@orvane") << true;
    QTest::newRow("dot only in user") << QByteArray("a.lice@orvane") << true;
    QTest::newRow("two-letter top level, resource") << QByteArray("alice@orvane.cn/home") << true;
    QTest::newRow("plain") << QByteArray("123456@orvane.test") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("no at sign") << QByteArray("orvane.test") << false;
    QTest::newRow("at sign first") << QByteArray("@orvane.test") << false;
    QTest::newRow("only at sign last") << QByteArray("alice@") << false;
    QTest::newRow("dot right behind at sign") << QByteArray("alice@.test") << false;
    // A one-letter top-level part is refused when it ends the text; the next row expects it to
    // pass when a resource follows.
    QTest::newRow("one-letter top level") << QByteArray("alice@orvane.t") << false;
    QTest::newRow("one-letter top level, resource") << QByteArray("alice@orvane.t/home") << true;
    QTest::newRow("ends in dot") << QByteArray("alice@orvane.test.") << false;
    QTest::newRow("domain dot is last") << QByteArray("alice@orvane.") << false;
    QTest::newRow("resource ends in dot") << QByteArray("alice@orvane/home.") << false;
}

void TestParleyJid::validJid()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(bool(parley_jid_string_is_valid_jid(text.constData())), valid);
}

void TestParleyJid::splitsAtFirstSlash_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("noResource");
    QTest::addColumn<QByteArray>("resource"); // "-" for none
    QTest::addColumn<QByteArray>("user");

    QTest::newRow("bare") << QByteArray("alice@orvane.test") << QByteArray("alice@orvane.test")
                          << QByteArray("-") << QByteArray("alice");
    QTest::newRow("resource") << QByteArray("alice@orvane.test/viewer")
                              << QByteArray("alice@orvane.test") << QByteArray("viewer")
                              << QByteArray("alice");
    // Only the first slash splits; any later slash stays in the resource.
    QTest::newRow("slash in resource") << QByteArray("alice@orvane.test/a/b")
                                       << QByteArray("alice@orvane.test") << QByteArray("a/b")
                                       << QByteArray("alice");
    // Without an at sign the user part is empty, yet the text still splits at its slash.
    QTest::newRow("no at sign") << QByteArray("orvane.test/x") << QByteArray("orvane.test")
                                << QByteArray("x") << QByteArray("");
}

void TestParleyJid::splitsAtFirstSlash()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, noResource);
    QFETCH(QByteArray, resource);
    QFETCH(QByteArray, user);

    ParleyJID *jid = parley_jid_new(text.constData());
    QVERIFY(jid);
    QCOMPARE(QByteArray(jid->full), text);
    QCOMPARE(QByteArray(jid->no_resource), noResource);
    QCOMPARE(jid->resource ? QByteArray(jid->resource) : QByteArray("-"), resource);
    gchar *name = parley_jid_get_part_name(jid);
    QCOMPARE(QByteArray(name), user);
    g_free(name);

    // A second holder keeps the texts alive after the first lets go.
    parley_jid_ref(jid);
    parley_jid_unref(jid);
    QCOMPARE(QByteArray(jid->full), text);
    // This last unref drops the record, so jid must not be read after it.
    parley_jid_unref(jid);
}

void TestParleyJid::accountNeedsNameJidAndServer()
{
    ParleyJID *jid = parley_jid_new("alice@orvane.test/viewer");
    // A null name, jid or server each makes parley_account_new return null.
    QVERIFY(!parley_account_new(nullptr, jid, "pw", nullptr, "srv", 5222, FALSE));
    QVERIFY(!parley_account_new("alice@orvane.test", nullptr, "pw", nullptr, "srv", 5222, FALSE));
    QVERIFY(!parley_account_new("alice@orvane.test", jid, "pw", nullptr, nullptr, 5222, FALSE));

    // A null password and an empty email are both accepted. The account takes its own reference on
    // jid, raising the count from 1 to 2, and gives it back when the account is unreffed.
    ParleyAccount *account =
        parley_account_new("alice@orvane.test", jid, nullptr, "", "srv", 5222, FALSE);
    QVERIFY(account);
    QVERIFY(!account->password); // a missing password stays missing
    QCOMPARE(QByteArray(account->email), QByteArray(""));
    QCOMPARE(account->jid, jid);
    QCOMPARE(jid->ref_count, 2u);
    parley_account_unref(account);
    QCOMPARE(jid->ref_count, 1u);
    // Drops the test's own reference, which is the last one.
    parley_jid_unref(jid);
}

QTEST_GUILESS_MAIN(TestParleyJid)
#include "tst_parleyjid.moc"
