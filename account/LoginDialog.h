#pragma once

#include "BcpTypes.h"
#include "ReSetPasswdDialog.h"
#include "WeiboAuth.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class MessageDialog;
class OxaClient;
class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMovie;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class Title;
class accountsCache;

// The way into the viewer: remembered accounts, a camera identifier and
// password, the sign-in through the session with progress and errors, and
// the account stored on success. A panel drawn inside the main window; the
// main window shows it at start and after every log-out and reads the
// session's values once it is accepted.
//
// The Weibo pages (page_1 to page_3, LoginDialogWeibo.cpp) sign in with a
// microblog account instead: a remembered one, or a new one through the
// authorisation page, whose service account "sina_<uid>" is registered on
// first use with a random password kept in the secret store.
//
// Lives on the GUI thread.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    // The store is owned; without one the dialog keeps its own over
    // accounts.xml in the data root.
    LoginDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent, accountsCache *store = nullptr);
    ~LoginDialog() override;

    // The login timer's period, 30000 ms; tests shorten it.
    void setLoginTimeout(int milliseconds) { m_loginTimer.setInterval(milliseconds); }
    accountsCache *store() const { return m_store; }
    QString downloadDir() const { return m_downloadDir; }
    QString snapshotDir() const { return m_snapshotDir; }
    QString server() const { return m_server; }
    bool isPending() const { return m_pending; }

    // Refills the name list and the fields from the store.
    void fill_lists();
    // Fills the fields and presses the login button, as a person would.
    void loginAs(const QString &name, const QString &password);
    // The window's LAN discovery, for "Forget password" (not owned).
    void setUpnp(class UpnpControl *upnp) { m_upnp = upnp; }
    // The password dialog "Forget password" opened, while it is open.
    ReSetPasswdDialog *resetDialog() const { return m_resetDialog; }

    // The Weibo sign-in in progress or done: the service account's user
    // part ("sina_<uid>", the record's UID), the screen name, the grant of
    // a sign-in through the web page (empty token otherwise), and the camera
    // the record says is bound.
    QString weiboUid() const { return m_weiboUid; }
    QString weiboName() const { return m_weiboName; }
    WeiboGrant weiboGrant() const { return m_grant; }
    QString weiboBoundJid() const;
    // Remembers the camera bound to the signed-in Weibo account.
    void setWeiboBoundJid(const QString &jid);
    // Remembers the camera a binding of the signed-in Weibo account made,
    // with the camera's password; empty texts forget it (an unbinding).
    void setWeiboBoundCamera(const QString &jid, const QString &password);
    // Asks for the remembered bound camera of the signed-in Weibo account:
    // answers with weiboBoundCameraReady(), an empty text for what is not
    // remembered.
    void requestWeiboBoundCamera();
    // The authorisation page, once made (tests drive it).
    WeiboWebPage *webPage() const { return m_webPage; }

signals:
    void using_sina_account();
    void got_sinaname();
    void need_register();
    // The answer to requestWeiboBoundCamera().
    void weiboBoundCameraReady(const QString &jid, const QString &password);

public slots:
    void on_loginButton_clicked();
    void on_connected();
    void on_error(ERROR_TYPE_CODE code);
    void on_timer_timeout();
    void on_register_process_finished(bool ok);
    void userNameCompleter_activated(const QString &name);
    void on_account_lineEdit_textChanged(const QString &text);
    void on_password_lineEdit_textChanged(const QString &text);
    void on_account_lineEdit_editingFinished();
    void slot_edit_focusout();
    void slot_item_entered(QListWidgetItem *item);
    void slot_item_clicked(QListWidgetItem *item, Qt::MouseButton button);
    void actionDelIDTriggered();
    void on_reset_password_clicked();
    void on_weiboLoginButton_clicked();
    void on_backButton_1_clicked();
    void on_backButton_2_clicked();
    void on_newAccount_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_stackedWidget_currentChanged(int index);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onUrlChanged(const QUrl &url);
    void slot_process();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPages();
    void retranslate();
    void updateLoginButton();
    void filterList(const QString &text);
    void showDropList(const QStringList &names);
    void hideDropList();
    void takeName(const QString &name);
    void askPassword(const QString &name, bool tickWhenFound);
    // Takes the capture folders of a stored account or Weibo UID, or the
    // defaults where it has none.
    void takeCaptureDirs(const QString &identifier);
    void onPasswordReady(const QString &name, const QString &password);
    void onSecretStoreUnavailable();
    void setPending(bool pending);
    void tellDamagedStore();
    // Shows a message through the main window's panel.
    void tell(const QString &title, const QString &text, bool warning = false);

    // The Weibo pages (LoginDialogWeibo.cpp).
    void buildWeiboPages();
    void retranslateWeibo();
    bool startWebPage();
    void onGranted(const WeiboGrant &grant);
    void onWebFailed(const QString &message);
    void onScreenName(const QString &screenName);
    void onLookupFailed(const QString &message);
    void onWeiboPasswordReady(const QString &password);
    void signInWeibo(const QString &password, bool fresh);
    void registerWeibo();
    void onWeiboNotAuthorised();
    void onWeiboRegistered(bool ok);
    void onWeiboConnected();
    void onMessageWord(const QString &word);
    void showProgress(bool show);
    void leaveWeibo(const QString &title, const QString &text);

    OxaClient *m_client = nullptr;            // not owned
    QPointer<MessageDialog> m_msgDlg;         // not owned, the main window's
    accountsCache *m_store = nullptr;         // owned

    Title *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_welcomeLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_account = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_saveAccount = nullptr;
    QLabel *m_secretNote = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_resetPassword = nullptr;
    QPushButton *m_weiboLoginButton = nullptr;
    QLabel *m_movieLabel = nullptr;
    QMovie *m_movie = nullptr;
    QListWidget *m_weiboList = nullptr;
    QPushButton *m_backButton1 = nullptr;
    QPushButton *m_newAccount = nullptr;
    QPushButton *m_backButton2 = nullptr;
    QLabel *m_weiboNote = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_registering = nullptr;
    QLabel *m_webNote = nullptr;              // why the web page cannot show
    WeiboWebPage *m_webPage = nullptr;        // made on first use
    WeiboNameLookup *m_nameLookup = nullptr;
    QTimer m_progressTimer;
    int m_progress = 0;                       // tenths of a percent, 0 to 1000

    QCompleter *m_completer = nullptr;
    QStringListModel *m_completerModel = nullptr;
    QListWidget *m_dropList = nullptr;        // the drop-down under the name field
    QMenu *m_rowMenu = nullptr;
    QStringList m_names;                      // remembered names, sorted

    QTimer m_loginTimer;
    // The login in progress: the fields at the click, and the server value.
    QString m_loginName;
    QString m_loginPassword;
    QString m_server;
    // The capture folders of the account shown or signed in.
    QString m_downloadDir;
    QString m_snapshotDir;
    bool m_pending = false;
    // The last code shown within the current attempt, -1 for none.
    int m_lastError = -1;
    // The name whose remembered password is awaited, and whether its
    // arrival ticks "Save Account" (the prefill does).
    QString m_awaitedName;
    bool m_tickWhenFound = false;
    bool m_secretNoteShown = false;
    // A file of remembered accounts that could not be read, told once.
    QString m_damagedFile;
    bool m_damageTold = false;
    class UpnpControl *m_upnp = nullptr;
    QPointer<ReSetPasswdDialog> m_resetDialog;

    // The Weibo sign-in: the account, the screen name, the grant of the web
    // page, the secret-store key whose password is awaited, whether the
    // password was made just now (a refusal then means "not registered
    // yet"), and whether the account tool is registering it.
    QString m_weiboUid;
    QString m_weiboName;
    WeiboGrant m_grant;
    QString m_awaitedWeiboKey;
    bool m_weiboFresh = false;
    bool m_registeringWeibo = false;
};
