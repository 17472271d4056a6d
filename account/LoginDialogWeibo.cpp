// The login dialog's Weibo pages: the remembered microblog accounts
// (page 1), the authorisation page (page 2) and the registration progress
// (page 3).
//
// A microblog account signs in to the service as "sina_<uid>". That account
// is registered with the account tool the first time, with a password made
// here from the system's random source (128 bits) and kept in the secret
// store like every remembered password; it is never derived from the uid
// or the token, which others may know.

#include "LoginDialog.h"

#include "MessageDialog.h"
#include "OxaClient.h"
#include "SecretStore.h"
#include "accountsCache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum Page { LoginPage = 0, AccountsPage = 1, WebPage = 2, ProgressPage = 3 };

constexpr int k_progressTickMs = 200;
const QString k_reregisterWord = QStringLiteral("weibo_reregister");

// 128 bits from the system's random source, as 32 hex digits.
QString randomPassword()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

} // namespace

void LoginDialog::buildWeiboPages()
{
    auto *page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("page_1"));
    m_weiboList = new QListWidget(page1);
    m_weiboList->setObjectName(QStringLiteral("listWidget"));
    m_backButton1 = new QPushButton(page1);
    m_backButton1->setObjectName(QStringLiteral("backButton_1"));
    m_newAccount = new QPushButton(page1);
    m_newAccount->setObjectName(QStringLiteral("newAccount"));
    m_weiboNote = new QLabel(page1);
    m_weiboNote->setWordWrap(true);
    auto *page1Layout = new QVBoxLayout(page1);
    page1Layout->addWidget(m_weiboNote);
    page1Layout->addWidget(m_weiboList);
    auto *page1Buttons = new QHBoxLayout;
    page1Buttons->addWidget(m_backButton1);
    page1Buttons->addStretch();
    page1Buttons->addWidget(m_newAccount);
    page1Layout->addLayout(page1Buttons);

    // The web view comes on first use: the web engine is loaded only then.
    auto *page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("page_2"));
    m_backButton2 = new QPushButton(page2);
    m_backButton2->setObjectName(QStringLiteral("backButton_2"));
    m_webNote = new QLabel(page2);
    m_webNote->setObjectName(QStringLiteral("webNote"));
    m_webNote->setWordWrap(true);
    m_webNote->hide();
    auto *page2Layout = new QVBoxLayout(page2);
    page2Layout->setContentsMargins(2, 2, 2, 2);
    page2Layout->addWidget(m_webNote);
    page2Layout->addWidget(m_backButton2, 0, Qt::AlignLeft);

    auto *page3 = new QWidget(m_pages);
    page3->setObjectName(QStringLiteral("page_3"));
    m_progressBar = new QProgressBar(page3);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 100);
    m_registering = new QLabel(page3);
    auto *page3Layout = new QVBoxLayout(page3);
    page3Layout->addStretch();
    page3Layout->addWidget(m_registering);
    page3Layout->addWidget(m_progressBar);
    page3Layout->addStretch();

    for (QWidget *page : {page1, page2, page3})
        m_pages->addWidget(page);

    m_nameLookup = new WeiboNameLookup(this);
    m_progressTimer.setInterval(k_progressTickMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &LoginDialog::slot_process);
    connect(m_backButton1, &QPushButton::clicked, this, &LoginDialog::on_backButton_1_clicked);
    connect(m_backButton2, &QPushButton::clicked, this, &LoginDialog::on_backButton_2_clicked);
    connect(m_newAccount, &QPushButton::clicked, this, &LoginDialog::on_newAccount_clicked);
    connect(m_weiboList, &QListWidget::itemDoubleClicked, this, &LoginDialog::on_listWidget_itemDoubleClicked);
    connect(m_pages, &QStackedWidget::currentChanged, this, &LoginDialog::on_stackedWidget_currentChanged);
    connect(m_nameLookup, &WeiboNameLookup::found, this, &LoginDialog::onScreenName);
    connect(m_nameLookup, &WeiboNameLookup::failed, this, &LoginDialog::onLookupFailed);
    if (m_msgDlg)
        m_msgDlg->connectCaller(this, &LoginDialog::onMessageWord);
}

void LoginDialog::retranslateWeibo()
{
    m_backButton1->setText(tr("Back"));
    m_backButton2->setText(tr("Back"));
    m_newAccount->setText(tr("new account"));
    m_registering->setText(tr("Registering...."));
    m_weiboNote->setText(tr("Double-click a remembered microblog account, or sign in with a new one."));
}

QString LoginDialog::weiboBoundJid() const
{
    return m_weiboUid.isEmpty() ? QString() : m_store->weiboBoundJid(m_weiboUid);
}

void LoginDialog::setWeiboBoundJid(const QString &jid)
{
    if (m_weiboUid.isEmpty() || m_store->weiboBoundJid(m_weiboUid) == jid)
        return;
    // The record keeps its password: it is written again as it stands.
    m_store->addWeiboAccount(m_weiboUid, m_weiboName, m_loginPassword, m_store->weiboServer(m_weiboUid), jid);
}

void LoginDialog::setWeiboBoundCamera(const QString &jid, const QString &password)
{
    if (!m_weiboUid.isEmpty())
        m_store->setWeiboCamera(m_weiboUid, jid, password);
}

void LoginDialog::requestWeiboBoundCamera()
{
    if (m_weiboUid.isEmpty()) {
        QTimer::singleShot(0, this, [this] { emit weiboBoundCameraReady(QString(), QString()); });
        return;
    }
    m_store->requestWeiboCameraPassword(m_weiboUid);
}

void LoginDialog::on_weiboLoginButton_clicked()
{
    emit using_sina_account();
    // With no account to offer, straight to the authorisation page.
    m_pages->setCurrentIndex(m_weiboList->count() > 0 ? AccountsPage : WebPage);
}

void LoginDialog::on_backButton_1_clicked() { m_pages->setCurrentIndex(LoginPage); }

void LoginDialog::on_backButton_2_clicked() { m_pages->setCurrentIndex(AccountsPage); }

void LoginDialog::on_newAccount_clicked() { m_pages->setCurrentIndex(WebPage); }

void LoginDialog::on_stackedWidget_currentChanged(int index)
{
    if (index == WebPage)
        startWebPage();
    if (index != ProgressPage)
        m_progressTimer.stop();
}

bool LoginDialog::startWebPage()
{
    if (!m_webPage) {
        QString error;
        m_webPage = WeiboWebPage::create(m_pages->widget(WebPage), &error);
        if (!m_webPage) {
            m_webNote->setText(tr("The microblog sign-in page cannot be shown: %1").arg(error));
            m_webNote->show();
            return false;
        }
        m_webPage->setObjectName(QStringLiteral("webView"));
        static_cast<QVBoxLayout *>(m_pages->widget(WebPage)->layout())->insertWidget(1, m_webPage, 1);
        connect(m_webPage, &WeiboWebPage::granted, this, &LoginDialog::onGranted);
        connect(m_webPage, &WeiboWebPage::failed, this, &LoginDialog::onWebFailed);
        connect(m_webPage, &WeiboWebPage::loadStarted, this, &LoginDialog::onLoadStarted);
        connect(m_webPage, &WeiboWebPage::loadFinished, this, &LoginDialog::onLoadFinished);
        connect(m_webPage, &WeiboWebPage::urlChanged, this, &LoginDialog::onUrlChanged);
    }
    m_webNote->hide();
    m_webPage->show();
    m_webPage->start();
    return true;
}

void LoginDialog::onLoadStarted() { m_webNote->hide(); }

void LoginDialog::onLoadFinished(bool) {}

// The token never arrives here: the page catches the portal redirect
// before it loads and hands the grant to onGranted().
void LoginDialog::onUrlChanged(const QUrl &) {}

void LoginDialog::onWebFailed(const QString &message)
{
    m_webNote->setText(message);
    m_webNote->show();
}

void LoginDialog::onGranted(const WeiboGrant &grant)
{
    // The uid becomes a service account name and an argument of the
    // account tool: Weibo's are decimal numbers, and nothing else is used.
    static const QRegularExpression uidPattern(QStringLiteral("^[0-9]{1,20}$"));
    if (!uidPattern.match(grant.uid).hasMatch()) {
        onWebFailed(tr("The microblog sign-in gave an account this viewer cannot use."));
        return;
    }
    m_grant = grant;
    m_weiboUid = QStringLiteral("sina_") + grant.uid;
    m_weiboName.clear();
    showProgress(true);
    m_nameLookup->lookUp(grant);
}

void LoginDialog::onScreenName(const QString &screenName)
{
    // Without a screen name the account is still usable; the uid names it.
    m_weiboName = screenName.isEmpty() ? m_grant.uid : screenName;
    emit got_sinaname();
    if (m_store->weiboName(m_weiboUid).isEmpty() && m_store->weiboServer(m_weiboUid).isEmpty()) {
        signInWeibo(randomPassword(), true);
        return;
    }
    // Known here before: its password is in the secret store.
    m_awaitedWeiboKey = accountsCache::weiboKey(m_weiboUid);
    m_store->requestWeiboPassword(m_weiboUid);
}

void LoginDialog::onLookupFailed(const QString &message)
{
    leaveWeibo(tr("Login Error"), message);
}

void LoginDialog::on_listWidget_itemDoubleClicked(QListWidgetItem *item)
{
    if (!item || m_pending)
        return;
    const QString uid = m_store->weiboUid(item->text());
    if (uid.isEmpty())
        return;
    m_grant = WeiboGrant();
    m_weiboUid = accountsCache::weiboKey(uid);
    m_weiboName = item->text();
    // A remembered account, never registered again without asking, whatever
    // an earlier new account's attempt left behind.
    m_weiboFresh = false;
    showProgress(true);
    m_awaitedWeiboKey = accountsCache::weiboKey(uid);
    m_store->requestWeiboPassword(uid);
}

void LoginDialog::onWeiboPasswordReady(const QString &password)
{
    if (password.isEmpty()) {
        // Not remembered (no secret store then): the account cannot sign
        // in, and registering it again is the user's choice.
        m_loginName = m_weiboUid;
        onWeiboNotAuthorised();
        return;
    }
    signInWeibo(password, false);
}

void LoginDialog::signInWeibo(const QString &password, bool fresh)
{
    m_loginName = m_weiboUid;
    m_loginPassword = password;
    m_weiboFresh = fresh;
    m_lastError = -1;
    setPending(true);
    showProgress(true);
    m_loginTimer.start();
    const QString resource =
        QStringLiteral("%1_%2").arg(QStringLiteral("viewer")).arg(QRandomGenerator::global()->bounded(1u << 30));
    m_client->login(m_loginName, m_loginPassword, resource);
}

void LoginDialog::onWeiboNotAuthorised()
{
    if (m_weiboFresh) {
        registerWeibo();
        return;
    }
    // A remembered account whose password the service refuses: never
    // registered again behind the user's back.
    showProgress(false);
    m_msgDlg->setCommand(k_reregisterWord, this);
    m_msgDlg->showQuestion(tr("Login Error"),
                           tr("The service refused the remembered password of the microblog account %1. "
                              "Register the account again?")
                               .arg(m_weiboName.isEmpty() ? m_weiboUid : m_weiboName));
}

void LoginDialog::onMessageWord(const QString &word)
{
    if (word != k_reregisterWord || m_weiboUid.isEmpty() || m_pending)
        return;
    m_loginPassword = randomPassword();
    m_weiboFresh = true;
    registerWeibo();
}

void LoginDialog::registerWeibo()
{
    m_registeringWeibo = true;
    setPending(true);
    showProgress(true);
    // The failed sign-in has asked the query endpoint already.
    m_client->registerAccount(m_client->server(), QStringLiteral("%1@%2").arg(m_weiboUid, m_client->domain()),
                              m_loginPassword, QString());
}

void LoginDialog::onWeiboRegistered(bool ok)
{
    m_registeringWeibo = false;
    if (!ok) {
        leaveWeibo(tr("Login Error"), tr("The microblog account could not be registered on the service."));
        return;
    }
    // Kept at once: the service knows this password now, and it exists
    // nowhere else.
    m_store->addWeiboAccount(m_weiboUid, m_weiboName, m_loginPassword, m_client->server(),
                             m_store->weiboBoundJid(m_weiboUid));
    m_weiboFresh = false;
    m_lastError = -1;
    m_loginTimer.start();
    m_client->loginWithHost(QStringLiteral("%1@%2").arg(m_weiboUid, m_client->server()), m_loginPassword,
                            QStringLiteral("viewer"), m_client->domain());
}

void LoginDialog::onWeiboConnected()
{
    takeCaptureDirs(m_weiboUid);
    m_store->addWeiboAccount(m_weiboUid, m_weiboName, m_loginPassword, m_client->server(),
                             m_store->weiboBoundJid(m_weiboUid));
    m_server = m_client->server();
    setPending(false);
    showProgress(false);
    m_pages->setCurrentIndex(LoginPage);
    accept();
}

void LoginDialog::leaveWeibo(const QString &title, const QString &text)
{
    m_registeringWeibo = false;
    setPending(false);
    showProgress(false);
    m_pages->setCurrentIndex(m_weiboList->count() > 0 ? AccountsPage : LoginPage);
    tell(title, text);
}

void LoginDialog::showProgress(bool show)
{
    if (!show) {
        m_progressTimer.stop();
        if (m_pages->currentIndex() == ProgressPage)
            m_pages->setCurrentIndex(m_weiboList->count() > 0 ? AccountsPage : LoginPage);
        return;
    }
    m_progress = 0;
    m_progressBar->setValue(0);
    m_pages->setCurrentIndex(ProgressPage);
    m_progressTimer.start();
}

void LoginDialog::slot_process()
{
    m_progress += 100;
    if (m_progress >= 1100)
        m_progress = 0;
    m_progressBar->setValue(m_progress / 10);
}
