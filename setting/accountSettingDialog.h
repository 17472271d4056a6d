#pragma once

#include "SettingPage.h"

class MessageDialog;
class OxaClient;
class QLineEdit;
class accountsCache;

// The camera account page: changes the camera's password (the camera
// answers "OK" twice; only the second completes the change) and unbinds
// the camera from the user's account.
class accountSettingDialog : public SettingPage
{
    Q_OBJECT

public:
    accountSettingDialog(OxaClient *client, MessageDialog *msgDlg, accountsCache *store, QWidget *parent);

    void init(const QString &jid);
    bool changePending() const { return m_pending; }

signals:
    void passwd_changed();
    void deleteCamera();

public slots:
    void on_ok_pushButton_clicked(bool checked = false);
    void on_cancel_pushButton_clicked();
    void on_passwd_changed_result(const QString &bareJid, const QString &result);
    void on_oldpasswd_lineEdit_textChanged(const QString &text);
    void on_newpasswd_lineEdit_textChanged(const QString &text);
    void on_confirmpasswd_lineEdit_textChanged(const QString &text);
    void on_msgDlg(const QString &command);
    void on_btn_delete_clicked();

protected:
    void retranslate() override;

private:
    void tell(const QString &text, const QString &command = QString());
    void endChange();
    void enableButtons(bool enabled);
    // The store's name of this camera's account (its user part).
    QString accountName() const;
    // Stores the new password where the old one was remembered, then
    // raises passwd_changed().
    void storeNewPassword();

    OxaClient *m_client;
    MessageDialog *m_msgDlg;
    accountsCache *m_store;   // not owned: the login dialog's
    bool m_initialised = false;
    // Between sending change_password and its outcome; answers count only
    // then. The camera answers "OK" twice for one change.
    bool m_pending = false;
    int m_result = 0;
    QString m_newPassword;   // of the change under way, until stored

    QLabel *m_intro, *m_oldLabel, *m_newLabel, *m_confirmLabel, *m_bindLabel;
    QLineEdit *m_old, *m_new, *m_confirm;
    QPushButton *m_ok, *m_delete;
};
