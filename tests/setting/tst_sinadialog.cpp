// The Weibo share and binding dialog driven through its widgets, against
// the local stack (Prosody, the service's query and fake Weibo) and the
// camera simulator: the sign-in page yields the token, the share settings
// reach the camera's `weibo` state and read back, binding adds a camera.
#include "CamSimProcess.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SINADialog.h"
#include "ServiceStack.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include <QXmppRosterManager.h>

namespace {

// Types `text` as key presses, also characters that have no key of their
// own (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// The viewer client in init signs in with this same account (resource viewer_1) that the camera
// simulator uses, so the dialog talks to a camera of its own account.
const QString k_camUser = QStringLiteral("314159");
const QString k_camPassword = QStringLiteral("cam-pass-1");
// Waits on the network, the web engine or a process: generous, for a loaded
// machine and the sanitizer build.
constexpr int k_waitMs = 30000;
// A fixed "now" in seconds since the epoch, handed to the dialog through setClock so that the
// hours left until a token expires come out exact instead of drifting with the wall clock.
constexpr qint64 k_now = 1800000000;

} // namespace

// The stack and the camera simulator live for the whole run, set up once in initTestCase; the
// window, client, message dialog and dialog are made anew by init for each slot and dropped by
// cleanup.
class TestSinaDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shareAfterSignIn();
    void attentionHours_data();
    void attentionHours();
    void textLimitInUtf8Bytes();
    void durationLimit();
    void startNeedsTokenIntervalAndDuration();
    void bindChecksTheCamera();
    void textsInChinese();

private:
    // Looks a widget up by object name; when none is found it logs the name and returns null, and
    // the callers below use the result unchecked.
    template <typename T> T *child(const char *name) const
    {
        T *w = m_dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    // The stacked widget's pages as these tests use them: 0 is the binding form, 1 the share
    // settings, 2 the web sign-in page.
    int page() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    QJsonObject cameraWeibo() const;
    // The camera's answer to status_weibo, as the facade relays it.
    void cameraSays(const QString &tokenTime, const QString &enable = QStringLiteral("0"),
                    const QString &text = QString());
    bool signIn(OxaClient &client, const QString &user, const QString &password);

    // Declared before m_cam, so it is destroyed after it: the camera process ends while the stack
    // it talks to still runs.
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    // Owns the client, the message dialog and the dialog as Qt children; resetting it deletes all
    // three, and the raw pointers below stay dangling until the next init sets them.
    std::unique_ptr<QWidget> m_window;
    OxaClient *m_client = nullptr;
    MessageDialog *m_msgDlg = nullptr;
    SINADialog *m_dialog = nullptr;
    QString m_camJid;
};

void TestSinaDialog::initTestCase()
{
    // Registered so that QSignalSpy can keep the WeiboGrant argument of WebPage::granted and
    // value<WeiboGrant>() can read it back.
    qRegisterMetaType<WeiboGrant>();
    QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    // Environment variables reach only processes started afterwards, so the export comes before
    // the simulator is launched.
    m_stack.exportToEnvironment();
    QVERIFY(m_stack.addUser(k_camUser, k_camPassword));
    // The camera's bare JID, used to address it, to match its answers in the dialog and to find it
    // in the roster after binding.
    m_camJid = k_camUser + QLatin1Char('@') + m_stack.domain();
    m_cam = std::make_unique<CamSimProcess>();
    QVERIFY(m_cam->start(m_stack, k_camUser, k_camPassword));
    // On failure the simulator's own output is printed as the message.
    QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
}

void TestSinaDialog::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 560);
    m_client = new OxaClient(m_window.get());
    QVERIFY(signIn(*m_client, k_camUser, k_camPassword));
    m_msgDlg = new MessageDialog(m_window.get());
    // Built only after the client is connected; the message dialog passed in is where its errors
    // are shown.
    m_dialog = new SINADialog(m_client, m_msgDlg, m_window.get());
    m_dialog->setGeometry(0, 0, 640, 560);
    m_window->show();
    m_dialog->show();
}

void TestSinaDialog::cleanup()
{
    m_window.reset();
}

bool TestSinaDialog::signIn(OxaClient &client, const QString &user, const QString &password)
{
    // Both spies exist before login is called, so a connect or error that arrives at once is not
    // missed.
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    QSignalSpy failed(&client, &OxaClient::OnError);
    client.login(user, password, QStringLiteral("viewer_1"));
    // True only if OnConnected came; an error or a timeout after k_waitMs both give false.
    return QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, k_waitMs) && !connected.isEmpty();
}

QJsonObject TestSinaDialog::cameraWeibo() const
{
    // Reads the `weibo` section of the simulator's state, which is what the camera actually
    // stored, not what the dialog shows.
    return m_cam->stateSection(QStringLiteral("weibo")).toObject();
}

void TestSinaDialog::cameraSays(const QString &tokenTime, const QString &enable, const QString &text)
{
    // Feeds the slot directly, without the network: token "tok", name "Bo", interval 1800 s and
    // duration 10800 s, which the page shows as 3 hours.
    m_dialog->OnWeiboReceivedSlot(m_camJid, QStringLiteral("tok"), QStringLiteral("Bo"), tokenTime, enable,
                                  QStringLiteral("1800"), QStringLiteral("10800"), text);
}

void TestSinaDialog::shareAfterSignIn()
{
    // Mode 2 opens on the web sign-in page; no name or token is passed, so the token has to come
    // from the grant.
    m_dialog->setup(m_camJid, QString(), QString(), 2);
    QCOMPARE(page(), 2);
    WeiboWebPage *web = m_dialog->webView();
    QVERIFY(web);
    QCOMPARE(web->objectName(), QStringLiteral("webView"));
    QSignalSpy loaded(web, &WeiboWebPage::loadFinished);
    QSignalSpy granted(web, &WeiboWebPage::granted);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, k_waitMs);
    // The first argument of loadFinished is the success flag; a page that failed to load would
    // still count once.
    QVERIFY(loaded.first().first().toBool());
    web->runJavaScript(ServiceStack::fakeWeiboSignInScript(QStringLiteral("bob"), QStringLiteral("pw")));
    QTRY_COMPARE_WITH_TIMEOUT(granted.count(), 1, k_waitMs);
    // The token and its expiry in seconds since the epoch, compared below with what the camera
    // stores.
    const auto grant = granted.first().first().value<WeiboGrant>();

    // The screen name from users/show.json, then the share page.
    QTRY_COMPARE_WITH_TIMEOUT(page(), 1, k_waitMs);
    QCOMPARE(child<QLabel>("name_label")->text(), QStringLiteral("bob"));
    // 30 days: 720 hours, or 719 once a second has passed.
    QVERIFY(QRegularExpression(QStringLiteral("have 7(19|20)-hour expire")).match(child<QLabel>("label_attention")->text()).hasMatch());
    // The date is formatted in local time from the grant's expiry, the same way the dialog is
    // expected to format it.
    QCOMPARE(child<QLabel>("date_lable")->text(),
             QDateTime::fromSecsSinceEpoch(grant.expiresAt).toString(QStringLiteral("yyyy/MM/dd-hh:mm:ss")));

    // Interval 15 minutes, two hours, a text with quotes.
    auto *combo = child<QComboBox>("frequecy_comboBox");
    // 15 minutes reaches the camera as 900 seconds (15 × 60), and "2" hours as 7200 seconds (2 ×
    // 3600).
    combo->setCurrentIndex(combo->findText(QStringLiteral("15")));
    QTest::keyClicks(child<QLineEdit>("cycle_edit"), QStringLiteral("2"));
    QTest::keyClicks(child<QTextEdit>("textEdit"), QStringLiteral("He said \"hi\""));
    auto *start = child<QPushButton>("taken_btn");
    auto *stop = child<QPushButton>("stop_btn");
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    // While a share runs, start and the interval choice are locked and only stop is offered.
    QVERIFY(!start->isEnabled());
    QVERIFY(stop->isEnabled());
    QVERIFY(!combo->isEnabled());
    // Waits on the simulator's state, so the command really reached the camera and was not just
    // reflected in the widgets.
    QTRY_COMPARE_WITH_TIMEOUT(cameraWeibo().value(QStringLiteral("enable")).toString(), QStringLiteral("1"), k_waitMs);
    const QJsonObject shared = cameraWeibo();
    QCOMPARE(shared.value(QStringLiteral("interval")).toString(), QStringLiteral("900"));
    QCOMPARE(shared.value(QStringLiteral("cycle")).toString(), QStringLiteral("7200"));
    // The stored text is wrapped in double quotes, while the quotes inside it are kept as typed.
    QCOMPARE(shared.value(QStringLiteral("text")).toString(), QStringLiteral("\"He said \"hi\"\""));
    QCOMPARE(shared.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));
    QCOMPARE(shared.value(QStringLiteral("token")).toString(), grant.token);
    // token_time is the grant's expiry written as decimal seconds.
    QCOMPARE(shared.value(QStringLiteral("token_time")).toString(), QString::number(grant.expiresAt));

    // Reopened, the camera's word fills the page: the share runs.
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    // setup clears the account name; the page fills again only from the camera's status answer.
    QCOMPARE(child<QLabel>("name_label")->text(), QString());
    // Asks the camera for its share status; the answer comes back through the client into the
    // dialog's slot.
    m_client->command(&BCP::sendStatusWeibo, m_camJid);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("name_label")->text(), QStringLiteral("bob"), k_waitMs);
    // The duration comes back as 7200 seconds and shows as 2 hours again.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("cycle_edit")->text(), QStringLiteral("2"), k_waitMs);
    QCOMPARE(combo->currentText(), QStringLiteral("15"));
    QVERIFY(stop->isEnabled());
    QVERIFY(!start->isEnabled());

    // The camera's answer to the status asked above may come after the
    // click and show the share running a moment longer; its answer to the
    // stop ends that.
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cameraWeibo().value(QStringLiteral("enable")).toString(), QStringLiteral("0"), k_waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), k_waitMs);

    // Reopened once more: stopped, the settings kept, start offered again.
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    // Start stays disabled after setup until a status answer brings a token.
    QVERIFY(!start->isEnabled());
    m_client->command(&BCP::sendStatusWeibo, m_camJid);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), k_waitMs);
    QVERIFY(!stop->isEnabled());
    QCOMPARE(child<QLabel>("name_label")->text(), QStringLiteral("bob"));
    QCOMPARE(page(), 1);
}

void TestSinaDialog::attentionHours_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("hours");
    // Hours left are cut down, not rounded: 7199 s is 1.99 h and shows as 1, and a token already
    // expired shows 0 instead of a negative count.
    QTest::newRow("less than an hour") << qint64(1800) << "0";
    QTest::newRow("one second short of two") << qint64(7199) << "1";
    QTest::newRow("two hours") << qint64(7200) << "2";
    QTest::newRow("expired") << qint64(-4000) << "0";
}

void TestSinaDialog::attentionHours()
{
    QFETCH(qint64, left);
    QFETCH(QString, hours);
    // With the fixed clock, `left` is exactly the seconds until expiry.
    m_dialog->setClock([] { return k_now; });
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    cameraSays(QString::number(k_now + left));
    QCOMPARE(child<QLabel>("label_attention")->text(),
             QStringLiteral("Attention: The usage of microblog have %1-hour expire, please re-authorization by then.")
                 .arg(hours));
    // The date is shown even when it is already past.
    QCOMPARE(child<QLabel>("date_lable")->text(),
             QDateTime::fromSecsSinceEpoch(k_now + left).toString(QStringLiteral("yyyy/MM/dd-hh:mm:ss")));
}

void TestSinaDialog::textLimitInUtf8Bytes()
{
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    // The token time equals the fixed now; the token is there, so start can be offered once a
    // duration is set.
    cameraSays(QString::number(k_now));
    auto *edit = child<QTextEdit>("textEdit");
    edit->clear();
    // 150 one-byte characters, then three-byte ones: 16 fit below 200.
    const QString ascii(150, QLatin1Char('a'));
    QTest::keyClicks(edit, ascii);
    QCOMPARE(edit->toPlainText(), ascii); // past 64 and 128 characters, nothing cleared
    // Twenty are typed one by one, and the last four are refused.
    typeText(edit, QString(20, QChar(0x4e2d)));
    const QString full = ascii + QString(16, QChar(0x4e2d));
    QCOMPARE(edit->toPlainText(), full);
    QCOMPARE(edit->toPlainText().toUtf8().size(), 198);
    QVERIFY(child<QPushButton>("taken_btn")->isEnabled());

    // An insertion in the middle that does not fit is cut, the rest kept.
    QTextCursor c = edit->textCursor();
    c.setPosition(10);
    edit->setTextCursor(c);
    // At 198 bytes only one more byte fits, so "x" goes in while "y" and "z" are dropped, and the
    // cursor stays right after the x.
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    QCOMPARE(edit->toPlainText(), ascii.left(10) + QLatin1Char('x') + ascii.mid(10) + QString(16, QChar(0x4e2d)));
    QCOMPARE(edit->textCursor().position(), 11);

    // A paste past the limit keeps what fits of it; a character outside
    // the basic plane (four bytes) is never split.
    edit->clear();
    // 64 × 3 = 192 bytes, plus 4 for the four-byte character makes 196, and "tai" brings it to
    // 199; the "l" would make 200.
    edit->insertPlainText(QString(64, QChar(0x4e2d)) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail"));
    QCOMPARE(edit->toPlainText(), QString(64, QChar(0x4e2d)) + QString::fromUtf8("\xF0\x9F\x98\x80") + "tai");
    QCOMPARE(edit->toPlainText().toUtf8().size(), 199);
    edit->clear();
    // 66 × 3 = 198 bytes, so the four-byte character would make 202 and is dropped whole.
    edit->insertPlainText(QString(66, QChar(0x4e2d)) + QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(edit->toPlainText(), QString(66, QChar(0x4e2d))); // 198 bytes: the 4-byte one does not fit
}

void TestSinaDialog::durationLimit()
{
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    // The duration of 10800 s from cameraSays shows as 3 hours, checked next.
    cameraSays(QString::number(k_now));
    auto *cycle = child<QLineEdit>("cycle_edit");
    QCOMPARE(cycle->text(), QStringLiteral("3"));
    cycle->clear();
    // Past the limit the last digit is refused; the field is not cleared.
    QTest::keyClicks(cycle, QStringLiteral("7200"));
    QCOMPARE(cycle->text(), QString::number(SINADialog::k_maxShareHours));
    cycle->clear();
    // A non-digit is refused outright; the digit after it is still taken.
    QTest::keyClicks(cycle, QStringLiteral("x1"));
    QCOMPARE(cycle->text(), QStringLiteral("1"));
}

// Start is offered only with a token, an interval and a duration between 1 and the maximum hours,
// checked after each change.
void TestSinaDialog::startNeedsTokenIntervalAndDuration()
{
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    auto *start = child<QPushButton>("taken_btn");
    auto *cycle = child<QLineEdit>("cycle_edit");
    QTest::keyClicks(cycle, QStringLiteral("2"));
    QVERIFY(!start->isEnabled()); // no token yet
    cameraSays(QString::number(k_now));
    QVERIFY(start->isEnabled());
    cycle->clear();
    QVERIFY(!start->isEnabled());
    QTest::keyClicks(cycle, QStringLiteral("0"));
    QVERIFY(!start->isEnabled());
    cycle->clear();
    // 721 is over the limit, so the "1" is refused and 72 remains, a valid duration.
    QTest::keyClicks(cycle, QStringLiteral("721"));
    QCOMPARE(cycle->text(), QStringLiteral("72"));
    QVERIFY(start->isEnabled());
    // Another camera's answer changes nothing.
    m_dialog->OnWeiboReceivedSlot(QStringLiteral("999999@") + m_stack.domain(), QStringLiteral("t2"), QStringLiteral("X"),
                                  QString::number(k_now), QStringLiteral("1"), QStringLiteral("900"),
                                  QStringLiteral("3600"), QString());
    QVERIFY(start->isEnabled());
    QCOMPARE(child<QLabel>("name_label")->text(), QStringLiteral("Bo"));
}

void TestSinaDialog::bindChecksTheCamera()
{
    // A Weibo account of its own, without a camera.
    const QString weibo = QStringLiteral("sina_2718");
    QVERIFY(m_stack.addUser(weibo, QStringLiteral("weibo-pass")));
    // The dialog goes before logout and a new one is made after the new sign-in, so the dialog
    // never holds the session of the camera account.
    delete m_dialog;
    m_client->logout();
    QVERIFY(signIn(*m_client, weibo, QStringLiteral("weibo-pass")));
    m_dialog = new SINADialog(m_client, m_msgDlg, m_window.get());
    m_dialog->show();
    // Mode 0 with no camera gives the binding form.
    m_dialog->setup(QString(), QString(), QString(), 0);
    QCOMPARE(page(), 0);
    QSignalSpy added(m_client, &OxaClient::OnAddingCameraFinished);
    QSignalSpy done(m_dialog, &QDialog::accepted);

    auto *ok = child<QPushButton>("okButton");
    auto *account = child<QLineEdit>("account_lineEdit");
    auto *password = child<QLineEdit>("password_lineEdit");
    // OK needs both the account and the password filled in.
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(account, k_camUser);
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(password, QStringLiteral("wrong"));
    QVERIFY(ok->isEnabled());

    // A wrong password: the account tool refuses, the dialog says so.
    QSignalSpy shown(m_msgDlg, &MessageDialog::messageShown);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Adding finishes once even when refused; the dialog then stays open and is not accepted.
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, k_waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, k_waitMs);
    QVERIFY2(shown.first().at(1).toString().contains(QLatin1String("has been bound to this account")),
             qPrintable(shown.first().at(1).toString()));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(done.count(), 0);

    password->clear();
    QTest::keyClicks(password, k_camPassword);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, k_waitMs);
    // The first argument of OnAddingCameraFinished tells whether adding succeeded.
    QCOMPARE(added.last().first().toBool(), true);
    QCOMPARE(m_dialog->cameraJid(), m_camJid);
    // The service logs the query for the camera's account, so the check went through the service.
    QVERIFY(m_stack.serviceOutput().contains(QStringLiteral("query jid=%1").arg(k_camUser)));
    // The roster is updated asynchronously, so this waits until the camera's JID appears.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_client->xmppClient()->findExtension<QXmppRosterManager>()->getRosterBareJids().contains(m_camJid), k_waitMs);
}

void TestSinaDialog::textsInChinese()
{
    QTranslator zh;
    // The translation file comes from the build tree, from the directory that ORVANE_BIN_DIR
    // names.
    QVERIFY(zh.load(QStringLiteral(ORVANE_BIN_DIR "/language/lang_zh_cn.qm")));
    m_dialog->setClock([] { return k_now; });
    m_dialog->setup(m_camJid, QString(), QString(), 1);
    // Two hours left at the fixed clock, so the translated notice must say 2.
    cameraSays(QString::number(k_now + 7200));
    // Installing a translator sends a LanguageChange event, which the dialog answers by setting
    // its texts again; hence the wait.
    QCoreApplication::installTranslator(&zh);
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("taken_btn")->text(), QStringLiteral("开始分享"), k_waitMs);
    QCOMPARE(child<QPushButton>("name_btn")->text(), QStringLiteral("更换账号"));
    QCOMPARE(child<QLabel>("label_attention")->text(), QStringLiteral("注意：微博授权将在2小时后过期，请在此之前重新授权。"));
    // Removed before `zh` goes out of scope, and the English texts must come back.
    QCoreApplication::removeTranslator(&zh);
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("taken_btn")->text(), QStringLiteral("Start Share"), k_waitMs);
}

int main(int argc, char *argv[])
{
    // The web engine comes in late, from its plug-in, as in the viewer.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSinaDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sinadialog.moc"
