#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class UpnpControl;

// Shows the password of a camera found on the local network, fetched from
// the camera (UPnP GetPassword) only when "GetPassword" is pressed. Opened
// from the login dialog's "Forget password". The password appears in the
// dialog only; it is never logged. The camera takes no new password this
// way, so "Apply" is never offered and the dialog says where it is changed.
class ReSetPasswdDialog : public QDialog
{
    Q_OBJECT

public:
    // upnp has looked the camera up already; it outlives the dialog.
    ReSetPasswdDialog(UpnpControl *upnp, const QString &cameraId, QWidget *parent = nullptr);

public slots:
    void on_btn_get_clicked();
    void on_btn_close_clicked();
    void on_newpasswd_textChanged(const QString &text);
    void on_btn_apply_clicked();
    void on_cmd_delivery(const QString &command);

private:
    void onPassword(const QString &password);
    void onActionFinished(const QString &action, bool ok, const QString &error);

    UpnpControl *m_upnp;
    QLabel *m_password;
    QLineEdit *m_newPassword;
    QPushButton *m_get;
    QPushButton *m_apply;
};
