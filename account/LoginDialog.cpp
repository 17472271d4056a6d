/*
 * Runs the login page: it builds a panel with name and password fields and a drop-down of
 * remembered names, fills them from the account store, and drives a sign-in through the client.
 * Pressing Login copies the fields into m_loginName and m_loginPassword, sets the pending state
 * (spinner shown, button disabled) and starts a timer. on_connected, on_error or on_timer_timeout
 * then ends the attempt, and only a connection stores the account and accepts the dialog.
 * Remembered passwords arrive later through passwordReady and are matched against the name
 * askPassword last asked for, so a late answer never lands on another name. The Weibo pages share
 * the page stack, the pending flag and the timer, and take over whenever the login name contains
 * "sina_".
 */
#include "LoginDialog.h"

#include "ReSetPasswdDialog.h"
#include "UpnpControl.h"

#include "AppPaths.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "ServiceConfig.h"
#include "Title.h"
#include "accountsCache.h"
#include "SecretStore.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// How long an attempt may wait for on_connected or on_error before on_timer_timeout ends it as a
// socket error; setLoginTimeout replaces it.
constexpr int k_loginTimeoutMs = 30000;
// Height of one drop-down row: showDropList sizes the list as rows times this plus 3, so three
// names give 63 pixels.
constexpr int k_rowHeight = 20;
constexpr int k_panelWidth = 360;
constexpr int k_panelHeight = 300;

// Cuts at the first '@': "cam1@host" gives "cam1", "a@b@c" gives "a", and a name without '@' (or
// an empty one) comes back unchanged.
QString userPart(const QString &name)
{
    const int at = name.indexOf(QLatin1Char('@'));
    return at >= 0 ? name.left(at) : name;
}

// The button is parented to the page, which deletes it, and gets an object name so it can be found
// by name.
QPushButton *makeButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The order matters: widgets are built before anything connects to them, and passwordReady is
// connected before fill_lists asks for the prefilled name's password, so an immediate answer is
// not lost.
LoginDialog::LoginDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent, accountsCache *store)
    : QDialog(parent), m_client(client), m_msgDlg(msgDlg), m_store(store)
{
    MessageDialog::initResources();
    setObjectName(QStringLiteral("LoginDialog"));
    // A panel inside the main window, like the message panel, so that the
    // message panel can stand above it.
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("LoginDialog{background:#f4f4f4; border: 1px solid gray}"));
    resize(k_panelWidth, k_panelHeight);
    // Either way the store ends up a child of this dialog and is deleted with it.
    if (!m_store)
        m_store = new accountsCache(this);
    else
        m_store->setParent(this);

    buildPages();

    // Single-shot: each Login press restarts it once, and on_connected or on_error stops it.
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setInterval(k_loginTimeoutMs);
    connect(&m_loginTimer, &QTimer::timeout, this, &LoginDialog::on_timer_timeout);
    connect(m_store, &accountsCache::passwordReady, this, &LoginDialog::onPasswordReady);
    // Connected before probe() so that an unavailable store reported at once still shows the note.
    connect(m_store->secrets(), &SecretStore::unavailable, this, &LoginDialog::onSecretStoreUnavailable);
    // Learn at once whether passwords can be remembered at all.
    m_store->secrets()->probe();

    retranslate();
    // After filling, the button state is recomputed from the prefilled fields; the panel stays
    // hidden until the main window shows it.
    fill_lists();
    updateLoginButton();
    hide();
}

LoginDialog::~LoginDialog()
{
    // The base class hides the dialog, and the name field then loses the
    // focus and signals editingFinished() to what is no longer a LoginDialog.
    for (QObject *source : std::initializer_list<QObject *>{m_account, m_password, m_dropList, m_completer})
        disconnect(source, nullptr, this, nullptr);
}

// The login page is added first so that it is stack index 0; buildWeiboPages adds its three pages
// after it.
void LoginDialog::buildPages()
{
    m_title = new Title(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));

    // The login page.
    auto *page0 = new QWidget(m_pages);
    page0->setObjectName(QStringLiteral("page_0"));
    m_welcomeLabel = new QLabel(page0);
    m_welcomeLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel = new QLabel(page0);
    m_account = new QLineEdit(page0);
    m_account->setObjectName(QStringLiteral("account_lineEdit"));
    m_passwordLabel = new QLabel(page0);
    m_password = new QLineEdit(page0);
    m_password->setObjectName(QStringLiteral("password_lineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_saveAccount = new QCheckBox(page0);
    m_saveAccount->setObjectName(QStringLiteral("checkBox"));
    m_secretNote = new QLabel(page0);
    m_secretNote->setObjectName(QStringLiteral("secretNote"));
    m_secretNote->setWordWrap(true);
    m_secretNote->setStyleSheet(QStringLiteral("color:#a05a00"));
    m_secretNote->hide();
    m_loginButton = makeButton(page0, "loginButton");
    m_loginButton->setAutoDefault(false);
    m_loginButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid #f4f4f4;border-right:2px solid #3e3e3e;border-bottom:2px solid #2e2e2e;"
        "background-color:#2672ec;color:white;padding:4px 16px} QPushButton:hover{background-color:#0356dc;}"
        "QPushButton:disabled{background-color:#9bb8e8;}"));
    m_resetPassword = makeButton(page0, "reset_password");
    m_resetPassword->setFlat(true);
    m_resetPassword->setCursor(Qt::PointingHandCursor);
    m_resetPassword->setStyleSheet(QStringLiteral("color:#2672ec; text-decoration: underline; border:0px"));
    m_weiboLoginButton = makeButton(page0, "weiboLoginButton");
    m_movieLabel = new QLabel(page0);
    m_movieLabel->setObjectName(QStringLiteral("movie_label"));
    // The spinner is owned by the dialog and runs only while setPending(true) holds.
    m_movie = new QMovie(QStringLiteral(":/image/ajax-loader.gif"), QByteArray(), this);
    m_movieLabel->setMovie(m_movie);
    m_movieLabel->setFixedSize(32, 32);
    m_movieLabel->hide();

    auto *grid = new QGridLayout(page0);
    grid->setContentsMargins(24, 8, 24, 8);
    grid->addWidget(m_welcomeLabel, 0, 0, 1, 3);
    grid->addWidget(m_nameLabel, 1, 0);
    grid->addWidget(m_account, 1, 1, 1, 2);
    grid->addWidget(m_passwordLabel, 2, 0);
    grid->addWidget(m_password, 2, 1, 1, 2);
    grid->addWidget(m_saveAccount, 3, 1);
    grid->addWidget(m_resetPassword, 3, 2, Qt::AlignRight);
    grid->addWidget(m_secretNote, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_movieLabel);
    buttons->addStretch();
    buttons->addWidget(m_loginButton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->addWidget(m_weiboLoginButton, 6, 0, 1, 3);
    // The empty stretch row below the last row keeps the fields packed at the top of the page.
    grid->setRowStretch(7, 1);

    m_pages->addWidget(page0);
    // Called only after page 0 is in the stack, so the Weibo pages land at indices 1 to 3.
    buildWeiboPages();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(m_title);
    outer->addWidget(m_pages);

    // Remembered names: a completer while typing, and our own drop-down
    // list under the name field.
    m_completerModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completerModel, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Completes in the field itself: the drop-down list is the one popup.
    m_completer->setCompletionMode(QCompleter::InlineCompletion);
    m_account->setCompleter(m_completer);
    // A child of the dialog rather than of the page, so it can float over the password row at a
    // position mapped into dialog coordinates.
    m_dropList = new QListWidget(this);
    m_dropList->setObjectName(QStringLiteral("dropList"));
    m_dropList->setMouseTracking(true);
    // Without focus the list never takes focus from the name field, so arrow keys keep reaching
    // the field's event filter.
    m_dropList->setFocusPolicy(Qt::NoFocus);
    m_dropList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_dropList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dropList->setUniformItemSizes(true);
    m_dropList->hide();
    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    // Its text is empty here; retranslate fills it through actions().constFirst(), which relies on
    // it staying the menu's first action.
    QAction *removeId = m_rowMenu->addAction(QIcon(QStringLiteral(":/image/delete.png")), QString());
    removeId->setObjectName(QStringLiteral("actionDelID"));

    m_account->installEventFilter(this);
    m_dropList->viewport()->installEventFilter(this);

    connect(m_loginButton, &QPushButton::clicked, this, &LoginDialog::on_loginButton_clicked);
    connect(m_account, &QLineEdit::textChanged, this, &LoginDialog::on_account_lineEdit_textChanged);
    connect(m_account, &QLineEdit::textEdited, this, &LoginDialog::filterList);
    connect(m_account, &QLineEdit::editingFinished, this, &LoginDialog::on_account_lineEdit_editingFinished);
    connect(m_password, &QLineEdit::textChanged, this, &LoginDialog::on_password_lineEdit_textChanged);
    connect(m_completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &LoginDialog::userNameCompleter_activated);
    connect(m_dropList, &QListWidget::itemEntered, this, &LoginDialog::slot_item_entered);
    connect(removeId, &QAction::triggered, this, &LoginDialog::actionDelIDTriggered);
    connect(m_resetPassword, &QPushButton::clicked, this, &LoginDialog::on_reset_password_clicked);
    connect(m_weiboLoginButton, &QPushButton::clicked, this, &LoginDialog::on_weiboLoginButton_clicked);
}

void LoginDialog::retranslate()
{
    // Runs at construction, on each language change and when the secret-store note first appears.
    m_title->setText(QLatin1Char(' ') + tr("Welcome"));
    m_welcomeLabel->setText(tr("Login With Camera ID"));
    m_nameLabel->setText(tr("Camera ID:"));
    m_passwordLabel->setText(tr("Password:"));
    m_saveAccount->setText(tr("Save Account"));
    m_loginButton->setText(tr("Login"));
    m_resetPassword->setText(tr("Forget password"));
    m_weiboLoginButton->setText(tr("Login with microblog account"));
    retranslateWeibo();
    m_rowMenu->actions().constFirst()->setText(tr("Remove ID"));
    // The note and the tooltip get text only once the store has been reported unavailable.
    if (m_secretNoteShown) {
        const QString note = tr("Passwords cannot be remembered: this desktop offers no secret store.");
        m_secretNote->setText(note);
        m_saveAccount->setToolTip(note);
    }
}

void LoginDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the panel in its parent: a parent of 800 by 600 places the 360 by 300 panel at (220,
    // 150).
    if (const QWidget *outer = parentWidget())
        move((outer->width() - width()) / 2, (outer->height() - height()) / 2);
    // fill_lists runs in the constructor while the panel is hidden, and the visibility check
    // defers the damage message until this point.
    tellDamagedStore();
}

void LoginDialog::tellDamagedStore()
{
    // Told at most once per dialog, and only while the panel is visible and a message panel
    // exists.
    if (m_damageTold || m_damagedFile.isEmpty() || !m_msgDlg || !isVisible())
        return;
    m_damageTold = true;
    tell(tr("Account Store"),
         tr("The remembered accounts could not be read. The file was kept as:\n%1")
             .arg(QDir::toNativeSeparators(m_damagedFile)),
         true);
}

void LoginDialog::fill_lists()
{
    m_weiboList->clear();
    m_dropList->clear();
    m_store->load();
    // A damaged file is kept even when a later load reports none, so the warning can still be
    // given.
    if (!m_store->damagedFile().isEmpty())
        m_damagedFile = m_store->damagedFile();
    if (m_store->lastKind() == QLatin1String("sina_account"))
        QTimer::singleShot(0, this, &LoginDialog::on_weiboLoginButton_clicked);
    const QStringList names = m_store->accounts();
    // m_names is a sorted copy for the completer and the drop-down, while names keeps the store's
    // order for the prefill below.
    m_names = names;
    m_names.sort(Qt::CaseInsensitive);
    m_completerModel->setStringList(m_names);
    m_weiboList->addItems(m_store->weiboNames());
    hideDropList();

    if (names.isEmpty()) {
        m_account->clear();
        m_password->clear();
        m_saveAccount->setChecked(false);
        takeCaptureDirs(QString());
        return;
    }
    // The store order's last entry is prefilled, not the first entry in sorted order.
    const QString last = names.constLast();
    m_account->setText(last);
    m_password->clear();
    m_saveAccount->setChecked(false);
    takeCaptureDirs(userPart(last));
    // tickWhenFound is true only here, so a remembered password found for the prefill ticks Save
    // Account.
    askPassword(last, true);
    tellDamagedStore();
}

void LoginDialog::askPassword(const QString &name, bool tickWhenFound)
{
    // Only the latest request is awaited: an answer for any earlier name fails the match in
    // onPasswordReady and is dropped.
    m_awaitedName = name;
    m_tickWhenFound = tickWhenFound;
    m_store->requestPassword(name);
}

void LoginDialog::onPasswordReady(const QString &name, const QString &password)
{
    // One signal carries three kinds of answer, told apart by the key: the bound camera of the
    // signed-in Weibo account, an awaited Weibo account password, and a plain account name.
    if (!m_weiboUid.isEmpty() && name == accountsCache::weiboCameraKey(m_weiboUid)) {
        emit weiboBoundCameraReady(weiboBoundJid(), password);
        return;
    }
    if (!m_awaitedWeiboKey.isEmpty() && name == m_awaitedWeiboKey) {
        m_awaitedWeiboKey.clear();
        onWeiboPasswordReady(password);
        return;
    }
    // Only the answer still wanted, and never over what the user typed.
    if (name != m_awaitedName || m_account->text() != name || !m_password->text().isEmpty())
        return;
    m_awaitedName.clear();
    m_password->setText(password);
    // Prefill only: an empty answer (nothing remembered) leaves Save Account unticked.
    if (m_tickWhenFound)
        m_saveAccount->setChecked(!password.isEmpty());
}

void LoginDialog::onSecretStoreUnavailable()
{
    // Shown once; later reports do nothing.
    if (m_secretNoteShown)
        return;
    m_secretNoteShown = true;
    m_secretNote->show();
    retranslate();
}

void LoginDialog::updateLoginButton()
{
    // The login button is enabled only when no attempt is pending and both fields are non-empty.
    m_loginButton->setEnabled(!m_pending && !m_account->text().isEmpty() && !m_password->text().isEmpty());
}

void LoginDialog::on_account_lineEdit_textChanged(const QString &text)
{
    // Picked or typed, the name shown is the account whose folders apply.
    takeCaptureDirs(userPart(text));
    updateLoginButton();
}

void LoginDialog::takeCaptureDirs(const QString &identifier)
{
    // Each account keeps its own folders; one without any gets the defaults.
    m_downloadDir = m_store->downloadDir(identifier);
    m_snapshotDir = m_store->snapshotDir(identifier);
    // Where the store gives an empty folder for the identifier, including an empty identifier, the
    // application default is used.
    if (m_downloadDir.isEmpty())
        m_downloadDir = AppPaths::defaultDownloadDir();
    if (m_snapshotDir.isEmpty())
        m_snapshotDir = AppPaths::defaultSnapshotDir();
}

void LoginDialog::on_password_lineEdit_textChanged(const QString &) { updateLoginButton(); }

void LoginDialog::setPending(bool pending)
{
    m_pending = pending;
    if (pending) {
        m_movieLabel->show();
        m_movie->start();
    } else {
        m_movie->stop();
        m_movieLabel->hide();
    }
    // The button state follows, so it is disabled for as long as an attempt runs.
    updateLoginButton();
}

void LoginDialog::loginAs(const QString &name, const QString &password)
{
    m_account->setText(name);
    m_password->setText(password);
    // click() goes through on_loginButton_clicked and its guards, and the setText calls above have
    // already updated the folders and the button state.
    m_loginButton->click();
}

void LoginDialog::on_loginButton_clicked()
{
    // Repeats the enabling rule of the button for callers that reach this slot directly.
    if (m_pending || m_account->text().isEmpty() || m_password->text().isEmpty())
        return;
    hideDropList();
    m_loginName = m_account->text();
    m_loginPassword = m_password->text();
    // A new attempt: whatever the last one showed, its failure is news.
    m_lastError = -1;
    setPending(true);
    // A fresh resource "viewer_<n>" with n below 2^30, for example "viewer_52713", on each
    // attempt.
    const QString resource =
        QStringLiteral("%1_%2").arg(QStringLiteral("viewer")).arg(QRandomGenerator::global()->bounded(1u << 30));
    m_loginTimer.start();
    // Last: the server query waits in a nested loop, and a log-out
    // meanwhile deletes this dialog with its window.
    m_client->login(m_loginName, m_loginPassword, resource);
}

void LoginDialog::on_connected()
{
    // An attempt that already ended (time-out) stays ended: a connection
    // that comes through behind its message is dropped again.
    if (!m_pending) {
        m_client->logout();
        return;
    }
    m_loginTimer.stop();
    // Service accounts of microblog sign-ins carry "sina_", and their success is finished by the
    // Weibo code instead.
    if (m_loginName.contains(QLatin1String("sina_"))) {
        onWeiboConnected();
        return;
    }
    // The account that signed in, as it was when Login was pressed.
    const QString name = m_loginName;
    const int at = name.indexOf(QLatin1Char('@'));
    // "cam1@host" signs in to server "host"; a name without '@' uses the configured default
    // server.
    m_server = at >= 0 ? name.mid(at + 1) : ServiceConfig::defaultServer();
    takeCaptureDirs(userPart(name));
    // The password is stored only when Save Account is ticked; otherwise an empty password goes
    // with the folders.
    m_store->addAccount(userPart(name), m_saveAccount->isChecked() ? m_loginPassword : QString(), m_downloadDir,
                        m_snapshotDir);
    setPending(false);
    // The stack returns to the login page, so the next showing starts there.
    m_pages->setCurrentIndex(0);
    accept();
}

void LoginDialog::on_error(ERROR_TYPE_CODE code)
{
    // After a time-out or a success the attempt is no longer pending, and late errors are ignored.
    if (!m_pending)
        return;
    m_loginTimer.stop();
    setPending(false);
    // The same code within one attempt is shown only once.
    if (int(code) == m_lastError)
        return;
    m_lastError = int(code);
    const bool weibo = m_loginName.contains(QLatin1String("sina_"));
    // A Weibo attempt leaves the progress page before any message appears.
    if (weibo)
        showProgress(false);
    switch (code) {
    case ERROR_SOCKET:
        tell(tr("Login Error"), tr("Can't connect to server: invalid name or server not reachable."));
        break;
    case ERROR_NOT_AUTHORIZED:
        if (weibo) {
            // For Weibo, onWeiboNotAuthorised decides between registering a new account and asking
            // the user, and it shows its own message.
            onWeiboNotAuthorised();
            return;
        }
        tell(tr("Login Error"), tr("Invalid username or password."));
        break;
    default:
        tell(tr("Login Error"), tr("Internal error."));
        break;
    }
}

void LoginDialog::tell(const QString &title, const QString &text, bool warning)
{
    // Warnings carry a path: wrapped anywhere, it stays inside the panel.
    if (m_msgDlg)
        m_msgDlg->showMessage(title, text, warning, warning);
}

void LoginDialog::on_timer_timeout()
{
    m_loginTimer.stop();
    // Read before on_error clears it, because only a live attempt needs the client logged out.
    const bool pending = m_pending;
    on_error(ERROR_SOCKET);
    // The attempt is over: a connection that comes through after this
    // must not sign in behind the message the user saw.
    if (pending)
        m_client->logout();
}

void LoginDialog::on_register_process_finished(bool ok)
{
    // Only the registration of a Weibo account is ours to follow.
    if (m_registeringWeibo)
        onWeiboRegistered(ok);
}

void LoginDialog::userNameCompleter_activated(const QString &name)
{
    m_password->clear();
    // tickWhenFound is false, so picking a name leaves Save Account as the user set it.
    askPassword(name, false);
}

void LoginDialog::on_account_lineEdit_editingFinished()
{
    // Deferred by 30 ms so that focus has settled on its new widget before slot_edit_focusout
    // checks it.
    QTimer::singleShot(30, this, &LoginDialog::slot_edit_focusout);
}

void LoginDialog::slot_edit_focusout()
{
    if (!m_dropList->hasFocus() && !m_account->hasFocus())
        hideDropList();
}

void LoginDialog::filterList(const QString &text)
{
    // Reached only through textEdited, so the list opens on typing and not on setText. Only the
    // part before '@' is matched, case-insensitively, as a substring; an empty part matches every
    // name.
    const QString typed = userPart(text);
    QStringList matches;
    for (const QString &name : qAsConst(m_names)) {
        if (name.contains(typed, Qt::CaseInsensitive))
            matches << name;
    }
    if (matches.isEmpty())
        hideDropList();
    else
        showDropList(matches);
}

void LoginDialog::showDropList(const QStringList &names)
{
    m_dropList->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, m_dropList);
        item->setSizeHint(QSize(0, k_rowHeight));
    }
    const int rows = names.size();
    // With seven or more rows the height is fixed at 140 and the list scrolls; three rows give 20
    // × 3 + 3 = 63.
    const int height = rows >= 7 ? 140 : k_rowHeight * rows + 3;
    // The field's bottom-left corner is mapped into dialog coordinates because the list is a child
    // of the dialog.
    const QPoint below = m_account->mapTo(this, QPoint(0, m_account->height()));
    m_dropList->setGeometry(below.x(), below.y(), m_account->width(), height);
    m_dropList->setCurrentRow(0);
    m_dropList->show();
    // Raised so it draws over the page widgets below the name field.
    m_dropList->raise();
}

void LoginDialog::hideDropList() { m_dropList->hide(); }

void LoginDialog::takeName(const QString &name)
{
    m_account->setText(name);
    hideDropList();
    // The password is cleared before the request, so the remembered one can pass the empty-field
    // check in onPasswordReady.
    m_password->clear();
    askPassword(name, false);
}

void LoginDialog::slot_item_entered(QListWidgetItem *item) { m_dropList->setCurrentItem(item); }

void LoginDialog::slot_item_clicked(QListWidgetItem *item, Qt::MouseButton button)
{
    // A null item comes from a press below the last row.
    if (!item)
        return;
    m_dropList->setCurrentItem(item);
    if (button == Qt::LeftButton) {
        takeName(item->text());
        return;
    }
    // Not exec(): a nested loop here could outlive the window.
    m_rowMenu->popup(QCursor::pos());
}

void LoginDialog::actionDelIDTriggered()
{
    const QListWidgetItem *item = m_dropList->currentItem();
    if (!item)
        return;
    m_store->remove(item->text());
    // Reloading also re-prefills the fields from the store's new last account.
    fill_lists();
    hideDropList();
}

void LoginDialog::on_reset_password_clicked()
{
    const QString name = m_account->text().trimmed();
    // The camera must be found on the local network; with no discovery object set, the same
    // message is shown.
    if (name.isEmpty() || !m_upnp || !m_upnp->lookUp(name)) {
        tell(tr("Reset Password"), tr("Cannot found this camera in local network area."));
        return;
    }
    // Window-modal over this dialog, without a nested event loop.
    if (m_resetDialog)
        m_resetDialog->close();
    m_resetDialog = new ReSetPasswdDialog(m_upnp, name, this);
    m_resetDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_resetDialog->open();
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_account && event->type() == QEvent::MouseButtonPress) {
        if (m_dropList->isVisible()) {
            hideDropList();
            // Closing the list after browsing fetches the password for the name now in the field,
            // if that field is empty.
            if (m_password->text().isEmpty())
                askPassword(m_account->text(), false);
        } else if (!m_names.isEmpty()) {
            showDropList(m_names);
        }
        // Not consumed, so the field still places its cursor.
        return false;
    }
    if (watched == m_account && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int rows = m_dropList->count();
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (m_dropList->isVisible() && rows > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // Wraps around: with 4 rows, Up from row 0 gives (0 − 1 + 4) % 4 = 3, and Down
                // from row 3 gives 0.
                m_dropList->setCurrentRow((m_dropList->currentRow() + step + rows) % rows);
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_dropList->isVisible() && m_dropList->currentItem()) {
                takeName(m_dropList->currentItem()->text());
                return true;
            }
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        // Left to the field and the dialog, so focus moves as usual.
        case Qt::Key_Escape:
            return false;
        default:
            // Typing a new name: the old password does not belong to it.
            if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
                if (rows > 0)
                    m_dropList->setCurrentRow(0);
                m_password->clear();
            }
            return false;
        }
    }
    if (watched == m_dropList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button alone takes the name; any other press opens the menu.
        const bool leftAlone = mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton;
        // The press is consumed, so the list's own selection handling never sees it, and
        // slot_item_clicked does all of the work.
        slot_item_clicked(m_dropList->itemAt(mouse->pos()), leftAlone ? Qt::LeftButton : Qt::RightButton);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Swallowed, so Escape never reaches QDialog, which would reject and hide the panel.
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return logs in only when the button is enabled, and the key is accepted so no default
        // button also acts on it.
        if (m_loginButton->isEnabled())
            on_loginButton_clicked();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
