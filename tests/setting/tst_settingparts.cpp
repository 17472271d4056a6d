// The pieces of the settings pages that read outside input or compute:
// the camera's access point document, the signal icons, the order of the
// list, and the camera's hour offset.
#include "AccessPointList.h"
#include "CameraTime.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "WirelessSettingDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

// Calls AccessPointList and CameraTime helpers directly, then drives one wireless settings page
// end to end with a client that is never signed in.
class TestSettingParts : public QObject
{
    Q_OBJECT

private slots:
    // Registers the "setting" resource so the ":/image/..." icon paths checked with QFile::exists
    // resolve.
    void initTestCase() { Q_INIT_RESOURCE(setting); }

    void accessPoints_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("expected");   // "name:signal:on|off", table order

        // Every document wraps its ap entries in response, wireless and wirelessinfo elements.
        const QString head = QStringLiteral("<response><wireless><wirelessinfo>");
        const QString tail = QStringLiteral("</wirelessinfo></wireless></response>");
        const auto ap = [](const char *ssid, const char *enc, const char *signal) {
            return QStringLiteral("<ap><ssid>%1</ssid><encryption>%2</encryption><signal>%3</signal></ap>")
                .arg(QString::fromUtf8(ssid), QString::fromUtf8(enc), QString::fromUtf8(signal));
        };
        // Home comes first in the document but second in the expected list: the list follows the
        // table's iteration order, not the document's.
        QTest::newRow("two") << head + ap("Home", "on", "78") + ap("Cafe", "off", "40") + tail
                             << QStringList{"Cafe:40:off", "Home:78:on"};
        // An ap entry is dropped if its signal is not a number, its encryption is missing or the
        // document ends after its name; a cut document keeps the entries parsed before the cut.
        QTest::newRow("non-numeric signal skipped")
            << head + ap("Bad", "on", "strong") + ap("Good", "on", "50") + tail << QStringList{"Good:50:on"};
        QTest::newRow("missing encryption skipped")
            << head + QStringLiteral("<ap><ssid>Short</ssid><signal>30</signal></ap>") + ap("Next", "off", "20") + tail
            << QStringList{"Next:20:off"};
        QTest::newRow("name at the end") << head + ap("Good", "on", "50") + QStringLiteral("<ap><ssid>Last</ssid></ap>") + tail
                                         << QStringList{"Good:50:on"};
        QTest::newRow("broken document keeps what came before")
            << head + ap("Good", "on", "50") + QStringLiteral("<ap><ssid>Cut") << QStringList{"Good:50:on"};
        // A null document is expected to give an empty table.
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void accessPoints()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, expected);
        const AccessPointTable table = AccessPointList::parse(document);
        QStringList got;
        for (auto it = table.begin(); it != table.end(); ++it)
            got << QStringLiteral("%1:%2:%3").arg(it.key()).arg(it.value().signal).arg(it.value().encrypted ? "on" : "off");
        QCOMPARE(got, expected);
    }

    // Expected levels: 100 gives 5, 60 gives 3, 19 gives 0; 250 is held at level 5 and -40 at 0.
    // Encrypted networks use "-en" icons, open ones "-disen".
    void signalIcons_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("icon");
        QTest::newRow("100 encrypted") << 100 << true << ":/image/signal-5-en.png";
        QTest::newRow("19 open") << 19 << false << ":/image/signal-0-disen.png";
        QTest::newRow("60 encrypted") << 60 << true << ":/image/signal-3-en.png";
        QTest::newRow("above 100 held") << 250 << true << ":/image/signal-5-en.png";
        QTest::newRow("negative held") << -40 << false << ":/image/signal-0-disen.png";
    }

    void signalIcons()
    {
        QFETCH(int, signal);
        QFETCH(bool, encrypted);
        QFETCH(QString, icon);
        QCOMPARE(AccessPointList::signalIcon(signal, encrypted), icon);
        // Also checks the returned path exists in the resource, so a wrong file name fails even if
        // the level is right.
        QVERIFY(QFile::exists(icon));
    }

    void listRunsStrongestFirst()
    {
        // The empty name carries the highest signal, 99, yet must not appear in the list; the rest
        // run by signal descending, with the tie at 50 kept in name order.
        AccessPointTable table;
        table.insert(QStringLiteral("A-weak"), {10, true});
        table.insert(QStringLiteral("B-strong"), {90, true});
        table.insert(QStringLiteral("C-open"), {50, false});
        table.insert(QStringLiteral("D-open"), {50, false});
        table.insert(QString(), {99, false});
        QComboBox list;
        AccessPointList::fill(&list, table);
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.itemText(i);
        QCOMPARE(names, (QStringList{"B-strong", "C-open", "D-open", "A-weak"}));
        // An open network listed after an encrypted one keeps its own icon.
        QCOMPARE(list.itemData(1, AccessPointList::k_iconRole).toString(), QStringLiteral(":/image/signal-2-disen.png"));
        // B-strong, encrypted at 90, is expected to get level 4.
        QCOMPARE(list.itemData(0, AccessPointList::k_iconRole).toString(), QStringLiteral(":/image/signal-4-en.png"));
    }

    void hourOffset_data()
    {
        // hoursAhead is how far the camera's shown hour runs ahead of UTC; offset is what
        // offsetHours should return.
        QTest::addColumn<int>("hoursAhead");
        QTest::addColumn<int>("offset");
        QTest::newRow("same hour") << 0 << 0;
        QTest::newRow("one ahead") << 1 << 1;
        QTest::newRow("twelve ahead") << 12 << 12;
        // Differences past 12 wrap by 24: 13 gives -11, 23 gives -1, while -5 stays -5.
        QTest::newRow("thirteen ahead wraps") << 13 << -11;
        QTest::newRow("23 ahead is one behind") << 23 << -1;
        QTest::newRow("five behind") << -5 << -5;
    }

    void hourOffset()
    {
        QFETCH(int, hoursAhead);
        QFETCH(int, offset);
        // From 10:20 UTC, hoursAhead 23 shows 09:45 the next day; 9 against 10 gives the expected
        // -1.
        const QDateTime utc(QDate(2026, 3, 1), QTime(10, 20), Qt::UTC);
        // The camera shows a local time without zone: only its hour counts.
        const QDateTime shown = QDateTime(utc.date(), utc.time()).addSecs(hoursAhead * 3600 + 25 * 60);
        QCOMPARE(CameraTime::offsetHours(shown, utc), offset);
    }

    // The camera's "done" (code 4) after a set counts as success only with
    // the network it reported; without one it is told as a failure.
    void wirelessDoneNeedsANetwork_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("chosen network") << "Neighbour" << "Status:  Set Neighbour successfully!"
                                        << "Success!\nYour current set is OK!";
        QTest::newRow("previous network") << "HomeNet" << "Status:  Recovery HomeNet successfully!"
                                          << "Success!\nRecovery succeed!";
        QTest::newRow("no network") << "" << "Status:  The camera did not say which network it joined."
                                    << "The camera did not report a wireless network. Please check its network.";
    }

    // Order matters: the list is filled from the camera before an entry is chosen, the password is
    // typed before OK, and the network report comes before code 4.
    void wirelessDoneNeedsANetwork()
    {
        QFETCH(QString, reported);
        QFETCH(QString, status);
        QFETCH(QString, message);
        const QString jid = QStringLiteral("123456@orvane.test");
        // Declared first so it is destroyed last; panel and page leave it as children but go out
        // of scope before it.
        QWidget window;
        OxaClient client;
        MessageDialog panel(&window);
        WirelessSettingDialog page(&client, &panel, &window);
        // Shown so that panel.isVisible can be true: Qt counts a child visible only when its
        // parents are shown too.
        window.show();
        page.init(jid);
        page.ssid_get_from_camera_slot(
            jid, QStringLiteral("<response><wireless><wirelessinfo><ap><ssid>Neighbour</ssid><encryption>on</encryption>"
                                "<signal>15</signal></ap></wirelessinfo></wireless></response>"));
        auto *list = page.findChild<QComboBox *>(QStringLiteral("ssid_box"));
        QCOMPARE(list->count(), 1);
        list->setCurrentIndex(0);
        page.findChild<QLineEdit *>(QStringLiteral("passwd_edit"))->setText(QStringLiteral("neighbour-key"));
        page.on_btn_ok_clicked();
        // The no-network row sends no network report at all, rather than an empty name.
        if (!reported.isEmpty())
            page.wirelesssetting_set_ssid_response_slot(jid, reported);
        page.wirelesssetting_set_response_slot(jid, 4);
        QCOMPARE(page.statusText(), status);
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.findChild<QTextBrowser *>()->toPlainText(), message);
    }
};

QTEST_MAIN(TestSettingParts)
#include "tst_settingparts.moc"
