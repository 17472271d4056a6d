// The capture folders (downloads and snapshots) of each remembered account,
// as a person meets them in the viewer: signing in as one account and then
// another, a new account, and a Weibo account changing its folders. Runs
// against a private Prosody and secret store (with-keyring).
#include "BackgroundFrame.h"
#include "LoginDialog.h"
#include "Main_Window.h"
#include "OxaClient.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "accountsCache.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString k_first = QStringLiteral("510001");
const QString k_second = QStringLiteral("510002");
const QString k_new = QStringLiteral("510003");
const QString k_weiboUid = QStringLiteral("sina_88");
const QString k_weiboName = QStringLiteral("Carol");
const QString k_password = QStringLiteral("Fold3r-pw");
constexpr int k_waitMs = 15000;

// The viewer as it starts: the frame, its main window and login dialog.
struct Viewer
{
    BackgroundFrame frame;
    Main_Window *window() const { return frame.mainWindow(); }
    LoginDialog *dialog() const { return window() ? window()->loginDialog() : nullptr; }
    template <typename T>
    T *child(const char *name) const
    {
        return dialog()->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *name() const { return child<QLineEdit>("account_lineEdit"); }
    QLineEdit *password() const { return child<QLineEdit>("password_lineEdit"); }

    Viewer()
    {
        frame.resize(722, 517);
        frame.show();
    }
    bool ready()
    {
        return QTest::qWaitForWindowExposed(&frame)
               && QTest::qWaitFor([this] { return dialog() && dialog()->isVisible(); }, k_waitMs);
    }
    bool logOut()
    {
        window()->on_logout_slot();
        return QTest::qWaitFor([this] { return dialog() && dialog()->isVisible(); }, k_waitMs);
    }
    // Types into a field as a person does, over what it held.
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    bool pressLogin()
    {
        auto *login = child<QPushButton>("loginButton");
        if (!login->isEnabled())
            return false;
        QTest::mouseClick(login, Qt::LeftButton);
        return QTest::qWaitFor([this] { return !dialog()->isVisible(); }, k_waitMs);
    }
};

} // namespace

class TestCaptureFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachAccountSignsInWithItsOwnFolders_data();
    void eachAccountSignsInWithItsOwnFolders();
    void weiboAccountKeepsItsFoldersAndNoCameraRecord();

private:
    QString accountsFile() const { return m_data->filePath(QStringLiteral("accounts.xml")); }
    QString dir(const QString &name) const
    {
        return QDir::toNativeSeparators(m_data->filePath(name) + QLatin1Char('/'));
    }
    void writeAccounts(const QByteArray &records);
    QByteArray accountRecord(const QString &name) const;

    ServiceStack m_stack;
    std::unique_ptr<FreshViewerData> m_data;
};

void TestCaptureFolders::initTestCase()
{
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    for (const QString &user : {k_first, k_second, k_new, k_weiboUid})
        QVERIFY(m_stack.addUser(user, k_password));
}

void TestCaptureFolders::init()
{
    m_data = std::make_unique<FreshViewerData>(m_stack);
}

void TestCaptureFolders::cleanup()
{
    m_data.reset();
}

void TestCaptureFolders::writeAccounts(const QByteArray &records)
{
    QFile file(accountsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<accounts>" + records + "</accounts>");
}

// An account remembered without its password, with folders named after it.
QByteArray TestCaptureFolders::accountRecord(const QString &name) const
{
    return QStringLiteral("<account><bareJid>%1</bareJid><password/><Local_Dir>%2</Local_Dir>"
                          "<Snap_Dir>%3</Snap_Dir></account>")
        .arg(name, dir(name + QStringLiteral("-dl")), dir(name + QStringLiteral("-snap")))
        .toUtf8();
}

void TestCaptureFolders::eachAccountSignsInWithItsOwnFolders_data()
{
    QTest::addColumn<bool>("picked");
    QTest::newRow("second account picked from the list") << true;
    QTest::newRow("second account typed") << false;
}

void TestCaptureFolders::eachAccountSignsInWithItsOwnFolders()
{
    QFETCH(bool, picked);
    // The first account is the last stored: the dialog offers it.
    writeAccounts(accountRecord(k_second) + accountRecord(k_first));
    Viewer viewer;
    QVERIFY(viewer.ready());
    QCOMPARE(viewer.name()->text(), k_first);
    Viewer::retype(viewer.password(), k_password);
    QVERIFY(viewer.pressLogin());
    QCOMPARE(viewer.window()->downloadDir(), dir(k_first + QStringLiteral("-dl")));
    QCOMPARE(viewer.window()->snapshotDir(), dir(k_first + QStringLiteral("-snap")));
    QVERIFY(viewer.logOut());

    if (picked) {
        QTest::mouseClick(viewer.name(), Qt::LeftButton);
        auto *list = viewer.child<QListWidget>("dropList");
        QVERIFY(list->isVisible());
        const QList<QListWidgetItem *> rows = list->findItems(k_second, Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
    } else {
        Viewer::retype(viewer.name(), k_second);
    }
    QCOMPARE(viewer.name()->text(), k_second);
    Viewer::retype(viewer.password(), k_password);
    QVERIFY(viewer.pressLogin());
    QCOMPARE(viewer.window()->client()->jid().section(QLatin1Char('@'), 0, 0), k_second);
    QCOMPARE(viewer.window()->downloadDir(), dir(k_second + QStringLiteral("-dl")));
    QCOMPARE(viewer.window()->snapshotDir(), dir(k_second + QStringLiteral("-snap")));
    QVERIFY(viewer.logOut());

    // An account never stored before gets the defaults.
    Viewer::retype(viewer.name(), k_new);
    Viewer::retype(viewer.password(), k_password);
    QVERIFY(viewer.pressLogin());
    QCOMPARE(viewer.window()->downloadDir(), dir(QStringLiteral("download")));
    QCOMPARE(viewer.window()->snapshotDir(), dir(QStringLiteral("snapshot")));
    QVERIFY(viewer.logOut());

    // And the file still holds each account's own.
    accountsCache store;
    QVERIFY(store.load());
    for (const QString &name : {k_first, k_second}) {
        QCOMPARE(store.downloadDir(name), dir(name + QStringLiteral("-dl")));
        QCOMPARE(store.snapshotDir(name), dir(name + QStringLiteral("-snap")));
    }
    QCOMPARE(store.downloadDir(k_new), dir(QStringLiteral("download")));
}

void TestCaptureFolders::weiboAccountKeepsItsFoldersAndNoCameraRecord()
{
    // A camera account, then a Weibo account bound to another camera (its
    // password in the older scrambled form, which the store still reads).
    const QString camera = QStringLiteral("510009@") + m_stack.domain();
    writeAccounts(accountRecord(k_first)
                  + QStringLiteral("<sina_account><UID>%1</UID><name>%2</name><password>%3</password>"
                                   "<server>%4</server><boundJid>%5</boundJid></sina_account>")
                        .arg(k_weiboUid, k_weiboName, accountsCache::scramble(k_password, k_weiboUid),
                             m_stack.domain(), camera)
                        .toUtf8());
    Viewer viewer;
    QVERIFY(viewer.ready());
    const auto signInAsWeibo = [&viewer] {
        auto *pages = viewer.child<QStackedWidget>("stackedWidget");
        QTRY_COMPARE_WITH_TIMEOUT(pages->currentWidget()->objectName(), QStringLiteral("page_1"), k_waitMs);
        auto *list = viewer.child<QListWidget>("listWidget");
        QCOMPARE(list->count(), 1);
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.dialog()->isVisible(), k_waitMs);
        QVERIFY(viewer.window()->isWeiboLogin());
    };
    signInAsWeibo();
    if (QTest::currentTestFailed())
        return;
    const QString firstDownload = viewer.window()->downloadDir();

    // The capture page's new folders, as the settings window relays them.
    const QString download = dir(QStringLiteral("weibo-dl"));
    const QString snapshot = dir(QStringLiteral("weibo-snap"));
    viewer.window()->on_dl_flag_path_changed(download, snapshot);
    QCOMPARE(viewer.window()->downloadDir(), download);
    {
        accountsCache store;
        QVERIFY(store.load());
        // No record of an account this user never signed in as.
        QCOMPARE(store.accounts(), QStringList{k_first});
        QCOMPARE(store.downloadDir(k_weiboUid), download);
        QCOMPARE(store.snapshotDir(k_weiboUid), snapshot);
        QCOMPARE(store.downloadDir(k_first), dir(k_first + QStringLiteral("-dl")));
        QCOMPARE(store.weiboBoundJid(k_weiboUid), camera);
    }
    // Before any were chosen for this account: the defaults, not the camera
    // account's folders.
    QCOMPARE(firstDownload, dir(QStringLiteral("download")));

    // Signed in again, the Weibo account has its folders back.
    QVERIFY(viewer.logOut());
    signInAsWeibo();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(viewer.window()->downloadDir(), download);
    QCOMPARE(viewer.window()->snapshotDir(), snapshot);
    accountsCache store;
    QVERIFY(store.load());
    QCOMPARE(store.accounts(), QStringList{k_first});
}

QTEST_MAIN(TestCaptureFolders)
#include "tst_capturefolders.moc"
