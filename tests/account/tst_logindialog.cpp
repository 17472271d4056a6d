// The login dialog as a person uses it, in the viewer's own main window,
// against a private Prosody and a real secret store (with-keyring).
#include "BackgroundFrame.h"
#include "LoginDialog.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SecretStore.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "accountsCache.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// The six-digit camera account registered on the stack for every function; signed in with a
// domain, it is still stored and offered under these digits alone.
const QString k_camera = QStringLiteral("123456");
const QString k_password = QStringLiteral("Secr3t-pw");
// Compared word for word with the panel's text when the login times out.
const QString k_connectText = QStringLiteral("Can't connect to server: invalid name or server not reachable.");
// Waits on the network, the secret store or a process: generous, for a
// loaded machine and the sanitizer build.
constexpr int k_waitMs = 30000;

// An unreadable or missing file gives an empty array, so a contains() check on it fails rather
// than erroring.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The viewer as it starts: the frame, its main window and login dialog.
struct Viewer
{
    BackgroundFrame frame;
    Main_Window *window() const { return frame.mainWindow(); }
    LoginDialog *dialog() const { return window()->loginDialog(); }
    MessageDialog *panel() const { return window()->messageDialog(); }
    template <typename T>
    T *child(const char *name) const
    {
        return dialog()->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *name() const { return child<QLineEdit>("account_lineEdit"); }
    QLineEdit *password() const { return child<QLineEdit>("password_lineEdit"); }
    QPushButton *login() const { return child<QPushButton>("loginButton"); }
    QCheckBox *save() const { return child<QCheckBox>("checkBox"); }
    QListWidget *dropList() const { return child<QListWidget>("dropList"); }
    // Takes the first text browser under the panel, whichever that is; the panel is expected to
    // hold one message view.
    QString message() const { return panel()->findChild<QTextBrowser *>()->toPlainText(); }
    void okMessage() const { QTest::mouseClick(panel()->findChild<QPushButton *>("okButton"), Qt::LeftButton); }

    Viewer()
    {
        frame.resize(722, 517);
        frame.show();
    }
    // Checks the dialog's visibility at once, without waiting; it must already be shown when the
    // frame is exposed.
    bool ready() { return QTest::qWaitForWindowExposed(&frame) && dialog()->isVisible(); }
    // True once the secret store has answered everything the dialog asked
    // of it so far (its probe, a remembered password): the store answers in
    // the order it was asked, so a probe asked now comes back after them.
    bool storeAnswered()
    {
        SecretStore *store = dialog()->store()->secrets();
        // The spy is connected before probe() is called, so an answer emitted during the call is
        // still counted.
        QSignalSpy probed(store, &SecretStore::probed);
        store->probe();
        return probed.wait(k_waitMs);
    }
    // Name first, then password, each cleared with a Backspace over the selection and typed key by
    // key, so the dialog's edit handlers run as for a person; typing the name after the password
    // would empty the password again, as the drop-down test shows.
    void type(const QString &name, const QString &password)
    {
        QLineEdit *fields[] = {this->name(), this->password()};
        const QString texts[] = {name, password};
        for (int i = 0; i < 2; ++i) {
            fields[i]->setFocus();
            fields[i]->selectAll();
            QTest::keyClick(fields[i], Qt::Key_Backspace);
            QTest::keyClicks(fields[i], texts[i]);
        }
    }
};

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void goodLoginIsRememberedAndPrefilled();
    void wrongPasswordShownEachTry();
    void silentServerTimesOut();
    void dropDownFiltersAndRemoves();
    void keysAndForgetPassword();
    void damagedStoreIsTold();
    void secretStoreNote();

private:
    // Every record has an empty password and empty folders; the last name written is the one the
    // dialog offers on start.
    void writeAccounts(const QStringList &names);
    QString accountsFile() const { return m_data->filePath(QStringLiteral("accounts.xml")); }

    ServiceStack m_stack;
    std::unique_ptr<FreshViewerData> m_data;
};

// Runs once for the whole program: one stack and one registered camera account serve every
// function.
void TestLoginDialog::initTestCase()
{
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    QVERIFY(m_stack.addUser(k_camera, k_password));
}

// A fresh data folder per function, so each starts with no accounts file and no remembered
// passwords.
void TestLoginDialog::init()
{
    m_data = std::make_unique<FreshViewerData>(m_stack);
}

void TestLoginDialog::cleanup()
{
    m_data.reset();
}

void TestLoginDialog::writeAccounts(const QStringList &names)
{
    QByteArray xml = "<accounts>";
    for (const QString &name : names)
        xml += "<account><bareJid>" + name.toUtf8() + "</bareJid><password/><Local_Dir/><Snap_Dir/></account>";
    xml += "</accounts>";
    QFile file(accountsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

void TestLoginDialog::goodLoginIsRememberedAndPrefilled()
{
    {
        Viewer viewer;
        QVERIFY(viewer.ready());
        QVERIFY(viewer.name()->text().isEmpty());
        QVERIFY(!viewer.login()->isEnabled());
        // The domain is typed here, yet the file below must hold the bare digits.
        viewer.type(k_camera + QStringLiteral("@orvane.test"), k_password);
        QVERIFY(viewer.login()->isEnabled());
        // Presses five pixels in from the left at half the height, where the box itself is drawn,
        // rather than on its label.
        QTest::mouseClick(viewer.save(), Qt::LeftButton, {}, QPoint(5, viewer.save()->height() / 2));
        QVERIFY(viewer.save()->isChecked());
        QTest::mouseClick(viewer.login(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.dialog()->isVisible(), k_waitMs);
        QCOMPARE(viewer.window()->client()->jid(), QStringLiteral("123456@orvane.test"));
        QCOMPARE(viewer.dialog()->server(), QStringLiteral("orvane.test"));
        // With no folders chosen, downloads go to "download/" under the data folder, in native
        // separators.
        QCOMPARE(viewer.window()->downloadDir(), QDir::toNativeSeparators(m_data->path() + QStringLiteral("/download/")));
        QVERIFY(!viewer.panel()->isVisible());
        // Logged out while the viewer still exists, so the next start finds the account written.
        viewer.window()->on_logout_slot();
    }
    // Stored under the six digits alone, and no password in the file.
    const QByteArray file = readFile(accountsFile());
    QVERIFY(file.contains("<bareJid>123456</bareJid>"));
    QVERIFY(file.contains("<password/>"));
    QVERIFY(!file.contains(k_password.toUtf8()));

    // The next start offers it again, password and all.
    Viewer next;
    QVERIFY(next.ready());
    QCOMPARE(next.name()->text(), k_camera);
    // The password comes from the secret store after the dialog shows, so it is polled rather than
    // read once.
    QTRY_COMPARE_WITH_TIMEOUT(next.password()->text(), k_password, k_waitMs);
    QVERIFY(next.save()->isChecked());
    QTest::mouseClick(next.login(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!next.dialog()->isVisible(), k_waitMs);

    // Signed in without "Save Account": the password is forgotten.
    next.window()->on_logout_slot();
    QTRY_VERIFY_WITH_TIMEOUT(next.dialog() && next.dialog()->isVisible(), k_waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(next.password()->text(), k_password, k_waitMs);
    QTest::mouseClick(next.save(), Qt::LeftButton, {}, QPoint(5, next.save()->height() / 2));
    QVERIFY(!next.save()->isChecked());
    QTest::mouseClick(next.login(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!next.dialog()->isVisible(), k_waitMs);
    next.window()->on_logout_slot();
    QTRY_VERIFY_WITH_TIMEOUT(next.dialog() && next.dialog()->isVisible(), k_waitMs);
    QCOMPARE(next.name()->text(), k_camera);
    // Waits until the store has answered any password request; without it an empty field could
    // only mean the answer has not come yet.
    QVERIFY(next.storeAnswered());
    QVERIFY(next.password()->text().isEmpty());
    QVERIFY(!next.save()->isChecked());
}

void TestLoginDialog::wrongPasswordShownEachTry()
{
    Viewer viewer;
    QVERIFY(viewer.ready());
    viewer.type(k_camera, QStringLiteral("not-the-password"));
    // Two tries: the second failure must show the message again and re-enable the button, just as
    // the first did.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(viewer.login(), Qt::LeftButton);
        QVERIFY(!viewer.login()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.panel()->isVisible(), k_waitMs);
        QCOMPARE(viewer.message(), QStringLiteral("Invalid username or password."));
        QVERIFY(viewer.login()->isEnabled());
        QVERIFY(viewer.dialog()->isVisible());
        viewer.okMessage();
        QVERIFY(!viewer.panel()->isVisible());
    }
    // A missing file also has size zero; either way a failed login leaves no account behind.
    QVERIFY(!QFile(accountsFile()).size());
}

void TestLoginDialog::silentServerTimesOut()
{
    // Takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // The viewer takes its XMPP port from this variable, so it connects to the silent listener
    // instead of the stack's server.
    qputenv("ORVANE_XMPP_PORT", QByteArray::number(silent.serverPort()));

    Viewer viewer;
    QVERIFY(viewer.ready());
    // 300 ms instead of the dialog's own time-out, so each attempt fails quickly.
    viewer.dialog()->setLoginTimeout(300);
    viewer.type(k_camera, k_password);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(viewer.login(), Qt::LeftButton);
        QVERIFY(viewer.dialog()->isPending());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.panel()->isVisible(), k_waitMs);
        QCOMPARE(viewer.message(), k_connectText);
        QVERIFY(!viewer.dialog()->isPending());
        QVERIFY(viewer.login()->isEnabled());
        viewer.okMessage();
    }
    // A connection that comes through after the time-out does not sign in.
    emit viewer.window()->client()->OnConnected();
    QVERIFY(viewer.dialog()->isVisible());
    QVERIFY(!QFile(accountsFile()).size());
}

void TestLoginDialog::dropDownFiltersAndRemoves()
{
    // Eleven names: 100001 to 100009, then 200001 and 200002; the last, 200002, is the one
    // offered.
    QStringList names;
    for (int i = 1; i <= 9; ++i)
        names << QStringLiteral("10000%1").arg(i);
    names << QStringLiteral("200001") << QStringLiteral("200002");
    writeAccounts(names);

    Viewer viewer;
    QVERIFY(viewer.ready());
    QCOMPARE(viewer.name()->text(), QStringLiteral("200002"));
    QListWidget *list = viewer.dropList();
    QVERIFY(!list->isVisible());

    // A press in the name field shows every name; 7 rows or more: 140 px.
    QTest::mouseClick(viewer.name(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 11);
    // The expected heights fit 20 px a row plus 3: one row 23, two rows 43, and from seven rows
    // (143) the cap of 140.
    QCOMPARE(list->height(), 140);
    QCOMPARE(list->width(), viewer.name()->width());
    // A second press in the field hides the list again.
    QTest::mouseClick(viewer.name(), Qt::LeftButton);
    QVERIFY(!list->isVisible());

    struct Case
    {
        QString typed;
        int rows;
        int height;
    };
    // A prefix filters: "2000" and "20000" keep the two 2000xx names, "1000" the nine others; a
    // full name with the domain matches its bare name alone; "x" matches none, so the list hides
    // and its count is not checked.
    for (const Case &c : {Case{QStringLiteral("2000"), 2, 43}, Case{QStringLiteral("1000"), 9, 140},
                          Case{QStringLiteral("20000"), 2, 43}, Case{QStringLiteral("200001@orvane.test"), 1, 23},
                          Case{QStringLiteral("x"), 0, 0}}) {
        viewer.name()->setFocus();
        viewer.name()->selectAll();
        QTest::keyClick(viewer.name(), Qt::Key_Backspace);
        QTest::keyClicks(viewer.name(), c.typed);
        QCOMPARE(list->isVisible(), c.rows > 0);
        if (c.rows) {
            QCOMPARE(list->count(), c.rows);
            QCOMPARE(list->height(), c.height);
        }
    }

    // Up from the first row wraps to the last; Return takes the name.
    viewer.password()->setText(QStringLiteral("typed"));
    viewer.name()->selectAll();
    QTest::keyClick(viewer.name(), Qt::Key_Backspace);
    // Editing the name empties a password typed for the name before.
    QVERIFY(viewer.password()->text().isEmpty());
    QTest::keyClicks(viewer.name(), QStringLiteral("2000"));
    // The first match is current as soon as it shows; with two rows, Up from row 0 wraps to row 1
    // and Down from row 1 wraps back to 0.
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(viewer.name(), Qt::Key_Up);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(viewer.name(), Qt::Key_Down);
    QCOMPARE(list->currentRow(), 0);
    // Return on row 0 puts 200001 in the field and closes only the list, not the dialog.
    QTest::keyClick(viewer.name(), Qt::Key_Return);
    QCOMPARE(viewer.name()->text(), QStringLiteral("200001"));
    QVERIFY(!list->isVisible());
    QVERIFY(viewer.dialog()->isVisible());

    // "Remove ID" on the shown account: gone from the file, and the
    // fields show the new last account.
    QTest::mouseClick(viewer.name(), Qt::LeftButton);
    const QList<QListWidgetItem *> rows = list->findItems(QStringLiteral("200002"), Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(rows.first()).center());
    auto *menu = viewer.dialog()->findChild<QMenu *>(QStringLiteral("rowMenu"));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Remove ID"));
    menu->actions().first()->trigger();
    // Triggering the action does not close the menu by itself, so it is hidden here before the
    // next press.
    menu->hide();
    QVERIFY(!readFile(accountsFile()).contains("200002"));
    QCOMPARE(viewer.name()->text(), QStringLiteral("200001"));
    QVERIFY(!list->isVisible());

    // A left press on a row takes it.
    QTest::mouseClick(viewer.name(), Qt::LeftButton);
    // Ten rows remain after the removal, in file order, so row 2 is 100003.
    QCOMPARE(list->count(), 10);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(viewer.name()->text(), QStringLiteral("100003"));
    QVERIFY(!list->isVisible());
}

void TestLoginDialog::keysAndForgetPassword()
{
    Viewer viewer;
    QVERIFY(viewer.ready());
    // Escape must not close the login dialog.
    QTest::keyClick(viewer.dialog(), Qt::Key_Escape);
    QVERIFY(viewer.dialog()->isVisible());
    QTest::keyClicks(viewer.name(), QStringLiteral("654321"));
    // A reset for this name only brings the panel's message; nothing leaves the dialog.
    QTest::mouseClick(viewer.dialog()->findChild<QPushButton *>(QStringLiteral("reset_password")), Qt::LeftButton);
    QVERIFY(viewer.panel()->isVisible());
    QCOMPARE(viewer.message(), QStringLiteral("Cannot found this camera in local network area."));
    viewer.okMessage();
    // Return with both fields filled starts a login.
    QTest::keyClicks(viewer.password(), QStringLiteral("x"));
    QTest::keyClick(viewer.password(), Qt::Key_Return);
    QVERIFY(viewer.dialog()->isPending());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.panel()->isVisible(), k_waitMs);
    QCOMPARE(viewer.message(), QStringLiteral("Invalid username or password."));
}

void TestLoginDialog::damagedStoreIsTold()
{
    QFile file(accountsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A record cut off mid-element, which the store cannot parse.
    file.write("<accounts><account><bareJid>1234");
    file.close();
    Viewer viewer;
    QVERIFY(viewer.ready());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.panel()->isVisible(), k_waitMs);
    // The panel must name where the damaged file was moved: the accounts file's path with ".bad"
    // added.
    QVERIFY2(viewer.message().contains(QDir::toNativeSeparators(accountsFile() + QStringLiteral(".bad"))),
             qPrintable(viewer.message()));
    QVERIFY(viewer.name()->text().isEmpty());
    // The moved file keeps the damaged bytes unchanged, and no name is offered.
    QCOMPARE(readFile(accountsFile() + QStringLiteral(".bad")), QByteArray("<accounts><account><bareJid>1234"));
}

void TestLoginDialog::secretStoreNote()
{
    // Run twice: with the keyring, and as tst_logindialog_nokeyring without.
    const bool keyring = qEnvironmentVariableIsEmpty("ORVANE_TEST_NO_KEYRING");
    Viewer viewer;
    QVERIFY(viewer.ready());
    auto *note = viewer.dialog()->findChild<QLabel *>(QStringLiteral("secretNote"));
    if (keyring) {
        // Waits for the store's answer to its probe first, otherwise a hidden note would prove
        // nothing.
        QVERIFY(viewer.storeAnswered());
        QVERIFY(!note->isVisible());
        QVERIFY(viewer.save()->toolTip().isEmpty());
    } else {
        // Without a keyring the note appears once the probe fails, and the save box's tooltip
        // repeats its text.
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), k_waitMs);
        QVERIFY(!note->text().isEmpty());
        QCOMPARE(viewer.save()->toolTip(), note->text());
    }
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
