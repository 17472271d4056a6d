// Signing in with a microblog account, end to end as a person meets it:
// "Login with microblog account", the sign-in page of the stack's fake
// Weibo filled in and submitted, the service account "sina_<uid>"
// registered by the account tool and signed in, no camera yet, the
// simulated camera bound with its password, its live view; the camera's
// share started and stopped; and after a restart the remembered account
// signs in again without the web page. Runs in a private secret store.
//
// One stack for the program; every function signs up a microblog account
// and binds a camera of its own, in a data folder of its own, so that none
// depends on what another left behind.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "LoginDialog.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "SINADialog.h"
#include "SettingDialog.h"
#include "SecretStore.h"
#include "TitleBar.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "WeiboAuth.h"
#include "WizardDialog.h"
#include "accountSettingDialog.h"
#include "accountsCache.h"
#include "vItem.h"
#include "vShowImage.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QXmppRosterManager.h>
#include <QtTest>

#include <memory>

namespace {

const QString k_cameraPassword = QStringLiteral("cam-pass-5");
constexpr int k_waitMs = 30000;

} // namespace

class TestWeiboLogin : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<BackgroundFrame> m_frame;
    quint16 m_streamPort = 0;
    QString m_camera;   // this function's camera account
    int m_cameras = 0;

    Main_Window *window() const { return m_frame->mainWindow(); }
    LoginDialog *loginDialog() const { return window()->loginDialog(); }

    void openWindow()
    {
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 560);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        window()->setHelperPort(m_streamPort);
        window()->camera()->setAudioEnabled(false);
    }

    template <typename T>
    static T *child(QObject *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }

    void pressItem(const QString &name) { QVERIFY2(pressNaviItem(window(), name), qPrintable(name)); }

    // Fills the fake Weibo's form on a loaded sign-in page and submits it.
    static void signInAtWeibo(WeiboWebPage *page, const QString &user)
    {
        QTRY_COMPARE_WITH_TIMEOUT(page->url().path(), QStringLiteral("/oauth2/authorize"), k_waitMs);
        // The form exists once the page has loaded; submitting before that
        // does nothing, so the script is repeated until the grant comes. The
        // page marks its one submission: the grant's redirect is caught and
        // the form stays, and a slow answer must not bring a second sign-in.
        QSignalSpy granted(page, &WeiboWebPage::granted);
        const QString script =
            QStringLiteral("if (!window.orvaneSubmitted) { window.orvaneSubmitted = !!document.getElementById('submit'); %1 }")
                .arg(ServiceStack::fakeWeiboSignInScript(user, QStringLiteral("secret")));
        // The pause between tries is only a pace; the wait is k_waitMs.
        QVERIFY(QTest::qWaitFor(
            [&] {
                page->runJavaScript(script);
                return QTest::qWaitFor([&] { return granted.count() > 0; }, 500);
            },
            k_waitMs));
        QCOMPARE(granted.count(), 1);
    }

    QVector<QJsonObject> commands(const QString &action) const
    {
        QVector<QJsonObject> out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == action)
                out << c;
        return out;
    }

    // A double click as the mouse makes it: a press and release, then the
    // second press (the list takes a double click only on the row it was
    // pressed on).
    static void doubleClick(QListWidget *list, QListWidgetItem *item)
    {
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // What the message panel shows, for failure messages.
    QString panelText() const
    {
        MessageDialog *panel = window()->messageDialog();
        auto *text = panel->findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        return panel->isVisible() && text ? text->toPlainText() : QStringLiteral("(no message)");
    }

    // The camera's last commands, for failure messages.
    QString lastCommands() const
    {
        QStringList lines;
        for (const QJsonObject &c : m_cam->commands())
            lines << QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
        return lines.mid(std::max(0, int(lines.size()) - 5)).join(QLatin1Char('\n'));
    }

    QJsonObject cameraWeibo() const
    {
        return m_cam->stateSection(QStringLiteral("weibo")).toObject();
    }

    // Signs up as a person does with the microblog account `weiboUser`:
    // "Login with microblog account", the fake Weibo's page, the service
    // account registered and signed in, then this function's camera bound
    // with its password, through to its live view.
    void signUpAndBind(const QString &weiboUser)
    {
        openWindow();
        LoginDialog *login = loginDialog();
        QTRY_VERIFY_WITH_TIMEOUT(login->isVisible(), k_waitMs);
        QTest::mouseClick(child<QPushButton>(login, "weiboLoginButton"), Qt::LeftButton);
        // Nothing remembered yet: straight to the sign-in page.
        auto *pages = child<QStackedWidget>(login, "stackedWidget");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("page_2"));
        QTRY_VERIFY_WITH_TIMEOUT(login->webPage(), k_waitMs);
        signInAtWeibo(login->webPage(), weiboUser);
        if (QTest::currentTestFailed())
            return;

        // Registered with the account tool, then signed in.
        QTRY_VERIFY_WITH_TIMEOUT(!login->isVisible(), k_waitMs);
        QVERIFY(window()->isWeiboLogin());
        const QString uid = login->weiboUid();
        QVERIFY2(uid.startsWith(QLatin1String("sina_")), qPrintable(uid));
        QVERIFY2(m_stack.serviceOutput().contains(QStringLiteral("user=%1 uid=%2\n").arg(weiboUser, uid.mid(5))),
                 qPrintable(m_stack.serviceOutput()));
        QCOMPARE(login->weiboName(), weiboUser);
        // The service account's password is random, never the uid's.
        QVERIFY(!window()->client()->password().contains(uid.mid(5)));
        QCOMPARE(window()->client()->password().size(), 32);

        // No camera in the account: binding opens after the presence wait.
        QTRY_VERIFY_WITH_TIMEOUT(window()->bindDialog() && window()->bindDialog()->isVisible(), k_waitMs);
        SINADialog *bind = window()->bindDialog();
        auto *account = child<QLineEdit>(bind, "account_lineEdit");
        auto *password = child<QLineEdit>(bind, "password_lineEdit");
        auto *ok = child<QPushButton>(bind, "okButton");
        QTest::keyClicks(account, m_camera);
        QTest::keyClick(account, Qt::Key_Tab);
        QTest::keyClicks(password, k_cameraPassword);
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), k_waitMs);
        QTest::mouseClick(ok, Qt::LeftButton);

        // Bound: the camera's presence starts the live view.
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(!window()->bindDialog());
        QCOMPARE(login->weiboBoundJid(), m_camera + QLatin1Char('@') + m_stack.domain());
    }

private slots:
    void initTestCase()
    {
        QString error;
        m_streamPort = prepareViewerTest(m_stack, &error);
        QVERIFY2(m_streamPort > 0, qPrintable(error));
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_camera = QString::number(300500 + ++m_cameras);
        QVERIFY(m_stack.addUser(m_camera, k_cameraPassword));
        // A new owner may subscribe while the camera pairs.
        m_cam = std::make_unique<CamSimProcess>();
        QVERIFY(m_cam->start(m_stack, m_camera, k_cameraPassword,
                             {QStringLiteral("--pairing-window"), QStringLiteral("600")}));
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
        m_data.reset();
    }

    void newAccountBindsTheCameraAndViewsIt() { signUpAndBind(QStringLiteral("bob")); }

    void cameraSharesAndReadsItBack()
    {
        signUpAndBind(QStringLiteral("carol"));
        if (QTest::currentTestFailed())
            return;
        pressItem(QStringLiteral("share"));
        QTRY_VERIFY_WITH_TIMEOUT(window()->shareDialog() && window()->shareDialog()->isVisible(), k_waitMs);
        SINADialog *share = window()->shareDialog();
        // The camera holds no token yet: "Change Account" signs in at Weibo.
        QTRY_VERIFY2_WITH_TIMEOUT(!commands(QStringLiteral("status_weibo")).isEmpty(), qPrintable(lastCommands()),
                                  k_waitMs);
        QVERIFY(child<QLabel>(share, "name_label")->text().isEmpty());
        QTest::mouseClick(child<QPushButton>(share, "name_btn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(share->webView(), k_waitMs);
        signInAtWeibo(share->webView(), QStringLiteral("bob"));
        auto *name = child<QLabel>(share, "name_label");
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("bob"), k_waitMs);

        auto *interval = child<QComboBox>(share, "frequecy_comboBox");
        auto *cycle = child<QLineEdit>(share, "cycle_edit");
        auto *text = child<QTextEdit>(share, "textEdit");
        auto *start = child<QPushButton>(share, "taken_btn");
        auto *stop = child<QPushButton>(share, "stop_btn");
        interval->setCurrentText(QStringLiteral("15"));
        cycle->clear();
        QTest::keyClicks(cycle, QStringLiteral("2"));
        text->clear();
        QTest::keyClicks(text, QStringLiteral("Hello \"home\""));
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), k_waitMs);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cameraWeibo().value(QStringLiteral("enable")).toString(), QStringLiteral("1"),
                                  k_waitMs);
        const QJsonObject weibo = cameraWeibo();
        QCOMPARE(weibo.value(QStringLiteral("interval")).toString(), QStringLiteral("900"));
        QCOMPARE(weibo.value(QStringLiteral("cycle")).toString(), QStringLiteral("7200"));
        QCOMPARE(weibo.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));
        QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), k_waitMs);
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cameraWeibo().value(QStringLiteral("enable")).toString(), QStringLiteral("0"),
                                  k_waitMs);

        // Reopened, the page shows what the camera keeps.
        share->close();
        QTRY_VERIFY_WITH_TIMEOUT(!share->isVisible(), k_waitMs);
        pressItem(QStringLiteral("share"));
        QTRY_VERIFY_WITH_TIMEOUT(window()->shareDialog()->isVisible(), k_waitMs);
        // The camera's answer to the reopened page sets the name and the
        // buttons together; the name alone may be an earlier answer's.
        QTRY_VERIFY_WITH_TIMEOUT(name->text() == QLatin1String("bob") && start->isEnabled() && !stop->isEnabled(),
                                 k_waitMs);
        QCOMPARE(cycle->text(), QStringLiteral("2"));
        QCOMPARE(interval->currentText(), QStringLiteral("15"));
        window()->shareDialog()->close();
    }

    void restartOffersTheRememberedAccount()
    {
        signUpAndBind(QStringLiteral("dave"));
        if (QTest::currentTestFailed())
            return;
        const QString uid = loginDialog()->weiboUid();
        m_frame.reset();
        openWindow();
        LoginDialog *login = loginDialog();
        // The last account was a microblog one: its page comes first.
        auto *pages = child<QStackedWidget>(login, "stackedWidget");
        QTRY_COMPARE_WITH_TIMEOUT(pages->currentWidget()->objectName(), QStringLiteral("page_1"), k_waitMs);
        auto *list = child<QListWidget>(login, "listWidget");
        QCOMPARE(list->count(), 1);
        QListWidgetItem *remembered = list->item(0);
        QCOMPARE(remembered->text(), QStringLiteral("dave"));
        const QString before = m_stack.serviceOutput();
        doubleClick(list, remembered);

        QTRY_VERIFY2_WITH_TIMEOUT(!login->isVisible(),
                                  qPrintable(panelText() + QLatin1Char(' ') + pages->currentWidget()->objectName()
                                             + QLatin1Char(' ') + login->weiboUid()),
                                  k_waitMs);
        QCOMPARE(login->weiboUid(), uid);
        QVERIFY(!login->webPage());
        // No second visit to the fake Weibo.
        QVERIFY(!m_stack.serviceOutput().mid(before.size()).contains(QLatin1String("weibo sign-in")));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(!window()->bindDialog());
        // The roster came before the camera's presence: that alone never
        // counted the camera offline (which opens the wireless wizard).
        QVERIFY(!window()->findChild<WizardDialog *>());
    }

    // The account's contact list no longer holds the bound camera when it
    // signs in again. The camera bound before is bound again by itself,
    // with the identifier and password its binding used, unless the user
    // unbound it; a refused password brings the binding dialog.
    void boundCameraComesBack_data()
    {
        QTest::addColumn<QString>("weiboUser");
        QTest::addColumn<QString>("loss");
        QTest::newRow("contact lost") << QStringLiteral("fay") << QStringLiteral("lost");
        QTest::newRow("camera password changed") << QStringLiteral("gus") << QStringLiteral("refused");
        QTest::newRow("unbound by the user") << QStringLiteral("hal") << QStringLiteral("unbound");
    }

    void boundCameraComesBack()
    {
        QFETCH(QString, weiboUser);
        QFETCH(QString, loss);
        signUpAndBind(weiboUser);
        if (QTest::currentTestFailed())
            return;
        const QString camera = m_camera + QLatin1Char('@') + m_stack.domain();
        if (loss == QLatin1String("unbound")) {
            // Settings, "Unbind Camera", "Yes": the window logs out.
            pressItem(QStringLiteral("setting"));
            QTRY_VERIFY_WITH_TIMEOUT(window()->settingDialog() && window()->settingDialog()->isVisible(), k_waitMs);
            SettingDialog *settings = window()->settingDialog();
            QTest::mouseClick(child<QAbstractButton>(settings, "account_setting"), Qt::LeftButton);
            QTest::mouseClick(child<QAbstractButton>(settings->accountPage(), "btn_delete"), Qt::LeftButton);
            MessageDialog *panel = window()->messageDialog();
            QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), k_waitMs);
            QVERIFY2(panelText().contains(QLatin1String("delete the remote camera")), qPrintable(panelText()));
            QTest::mouseClick(child<QPushButton>(panel, "okButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
        } else {
            // The contact goes from the account's list, as a server that
            // lost it would have it.
            auto *roster = window()->client()->xmppClient()->findExtension<QXmppRosterManager>();
            QVERIFY(roster->getRosterBareJids().contains(camera));
            window()->client()->removeCamera(camera);
            QTRY_VERIFY_WITH_TIMEOUT(!roster->getRosterBareJids().contains(camera), k_waitMs);
            if (loss == QLatin1String("refused")) {
                accountsCache *store = loginDialog()->store();
                QSignalSpy written(store->secrets(), &SecretStore::written);
                QVERIFY(store->setWeiboCamera(loginDialog()->weiboUid(), camera, QStringLiteral("changed-on-camera")));
                QVERIFY(written.wait(k_waitMs));
            }
            m_frame.reset();
            openWindow();
        }

        // The remembered account signs in again.
        auto *list = child<QListWidget>(loginDialog(), "listWidget");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->count() == 1, k_waitMs);
        doubleClick(list, list->item(0));
        QTRY_VERIFY_WITH_TIMEOUT(!loginDialog()->isVisible(), k_waitMs);

        if (loss == QLatin1String("lost")) {
            QTRY_VERIFY2_WITH_TIMEOUT(window()->camera()->cameraOnline(), qPrintable(panelText()), k_waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
            QCOMPARE(window()->camera()->cameraJid(), camera);
            QVERIFY(!window()->bindDialog());
            QCOMPARE(loginDialog()->weiboBoundJid(), camera);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(window()->bindDialog() && window()->bindDialog()->isVisible(), k_waitMs);
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Bind Camera"));
        const QString refusal = QStringLiteral("The Camera you want to bind has been bound to this account");
        if (loss == QLatin1String("refused")) {
            QTRY_VERIFY_WITH_TIMEOUT(panelText().contains(refusal), k_waitMs);
            QCOMPARE(loginDialog()->weiboBoundJid(), camera);
        } else {
            QVERIFY2(!panelText().contains(refusal), qPrintable(panelText()));
            QVERIFY(loginDialog()->weiboBoundJid().isEmpty());
        }
        QVERIFY(!window()->camera()->cameraOnline());
    }

    void refusedPasswordAsksBeforeRegisteringAgain()
    {
        signUpAndBind(QStringLiteral("erin"));
        if (QTest::currentTestFailed())
            return;
        // The service account's password changed behind the viewer's back.
        const QString uid = loginDialog()->weiboUid();
        QVERIFY(m_stack.addUser(uid, QStringLiteral("changed-elsewhere")));
        m_frame.reset();
        openWindow();
        LoginDialog *login = loginDialog();
        auto *list = child<QListWidget>(login, "listWidget");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->count() == 1, k_waitMs);
        doubleClick(list, list->item(0));

        // Asked, not registered silently.
        MessageDialog *panel = window()->messageDialog();
        auto *text = child<QTextBrowser>(panel, "textBrowser");
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && text->toPlainText().contains(QLatin1String("erin")),
                                 k_waitMs);
        QVERIFY2(text->toPlainText().contains(QLatin1String("Register the account again")),
                 qPrintable(text->toPlainText()));
        QVERIFY(login->isVisible());
        // Yes: the account exists on the service, so registering fails, and
        // the failure is shown.
        QTest::mouseClick(child<QPushButton>(panel, "okButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible()
                                     && text->toPlainText().contains(QLatin1String("could not be registered")),
                                 k_waitMs);
        QVERIFY(login->isVisible());
        QVERIFY(!login->isPending());

        // Its password then gone from the secret store: still asked, never
        // registered behind the user's back on the strength of the attempt
        // the user agreed to before.
        QTest::mouseClick(child<QPushButton>(panel, "okButton"), Qt::LeftButton);
        accountsCache *store = login->store();
        const QString name = list->item(0)->text();
        const QString weiboUid = store->weiboUid(name);
        store->addWeiboAccount(weiboUid, name, QString(), store->weiboServer(weiboUid), store->weiboBoundJid(weiboUid));
        const auto storedPassword = [store, &weiboUid] {
            QSignalSpy ready(store, &accountsCache::passwordReady);
            store->requestWeiboPassword(weiboUid);
            return ready.wait(k_waitMs) ? ready.first().at(1).toString() : QStringLiteral("(no answer)");
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedPassword(), QString(), k_waitMs);
        doubleClick(list, list->item(0));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && text->toPlainText().contains(QLatin1String("Register the account again")),
                                 k_waitMs);
        QVERIFY(!login->isPending());
    }
};

int main(int argc, char *argv[])
{
    // The web engine comes in late, from its plug-in, as in the viewer.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWeiboLogin test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_weibologin.moc"
