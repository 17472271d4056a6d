#pragma once

#include "WeiboAuth.h"

#include <QDialog>
#include <QString>

#include <functional>

class MessageDialog;
class OxaClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class ServerQuery;
struct QueryReply;

// The Weibo binding and share dialog: page 0 binds a camera to the signed-in
// Weibo account, page 1 hands the camera a Weibo token and the share
// settings (start_weibo/stop_weibo, read back with status_weibo), page 2 is
// the Weibo sign-in page that yields the token. A frameless panel inside
// its parent window. GUI thread only.
class SINADialog : public QDialog
{
    Q_OBJECT

public:
    // The share text is sent to the camera as UTF-8, and the camera takes
    // less than 200 bytes ("Less than 200 bytes" on the page).
    static constexpr int k_maxTextBytes = 199;
    // Longest share, in hours: the duration field takes 1 to this.
    static constexpr int k_maxShareHours = 720;

    // The session and the window's shared message panel (both required).
    SINADialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent);
    ~SINADialog() override;

    // The camera (its bare JID) and, when the caller knows them, the Weibo
    // account's uid and screen name; shows `page` (0 bind, 1 share, 2
    // sign-in). The sign-in page is made and loaded when page 2 is shown.
    void setup(const QString &cameraJid, const QString &weiboUid, const QString &weiboName, int page);

    QString cameraJid() const { return m_cameraJid; }
    QString weiboUid() const { return m_weiboUid; }
    QString screenName() const { return m_screenName; }
    qint64 tokenExpiry() const { return m_tokenExpiry; }
    bool hasToken() const { return !m_weiboToken.isEmpty(); }
    // The sign-in page, once made (null before, or when the web engine
    // cannot be loaded).
    WeiboWebPage *webView() const { return m_webView; }
    // For tests: the clock, in UTC seconds since 1970.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

signals:
    void need_redo();
    void got_bind();
    // Declared for callers that bind on their own; the dialog never emits it.
    void need_bind();
    // Page 0 bound the camera (its bare JID) with its password; the dialog
    // closes right after.
    void cameraBound(const QString &cameraJid, const QString &password);

public slots:
    void OnWeiboReceivedSlot(const QString &barejid, const QString &token, const QString &name,
                             const QString &token_time, const QString &enable, const QString &interval,
                             const QString &cycle, const QString &text);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_account_lineEdit_textChanged(const QString &text);
    void on_password_lineEdit_textChanged(const QString &text);
    void on_account_lineEdit_editingFinished();
    void on_add_process_finished(bool result);
    void on_taken_btn_clicked();
    void on_stop_btn_clicked();
    void on_name_btn_clicked();
    void on_pushButton_3_clicked();
    void on_frequecy_lineedit_textChanged(const QString &text);
    void on_cycle_edit_textChanged(const QString &text);
    void on_textEdit_textChanged();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_cancelButton_3_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showPage(int page);
    // The sign-in page's outcomes.
    void onGranted(const WeiboGrant &grant);
    void onPageFailed(const QString &message);
    void onNameFound(const QString &name);
    void onQueryFinished(const QueryReply &reply);
    void addCamera();
    void refuseBind();
    // Token expiry shown in label_attention and date_lable.
    void showExpiry();
    // A share running on the camera: start and the settings locked.
    void setSharing(bool sharing);
    void updateStartButton();
    qint64 now() const { return m_now(); }

    OxaClient *m_client;      // not owned: the window's session
    MessageDialog *m_msgDlg;  // not owned: the window's shared panel
    ServerQuery *m_query;     // owned: the camera account's domain
    WeiboNameLookup *m_lookup; // owned
    std::function<qint64()> m_now;

    QString m_cameraJid;
    QString m_weiboUid;
    QString m_weiboToken;  // a secret: never logged or shown
    QString m_screenName;
    qint64 m_tokenExpiry = 0; // UTC seconds since 1970
    bool m_sharing = false;

    // Page 0: the camera account's domain from the query, and a bind
    // waiting for it.
    QString m_domain;
    bool m_bindWaitsForDomain = false;
    bool m_adding = false; // the camera directory is adding this dialog's camera
    QString m_lastText;    // the share text as last accepted

    QStackedWidget *m_stack;
    // page_0
    QLabel *m_bindTitle, *m_accountLabel, *m_passwordLabel;
    QLineEdit *m_account, *m_password;
    QPushButton *m_cancel, *m_ok;
    // page_1
    QLabel *m_shareTitle, *m_currentLabel, *m_name, *m_durationLabel, *m_hoursLabel, *m_intervalLabel,
        *m_minutesLabel, *m_textLabel, *m_attention, *m_date, *m_note;
    QPushButton *m_nameBtn, *m_taken, *m_stop, *m_back1, *m_cancel1;
    QLineEdit *m_cycle;
    QComboBox *m_frequency;
    QTextEdit *m_text;
    // page_2
    QWidget *m_page2;
    QLabel *m_webStatus;
    WeiboWebPage *m_webView = nullptr; // a child of page_2, made on first show
    QPushButton *m_back2, *m_cancel2;
};
