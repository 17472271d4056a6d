#pragma once

#include "BcpTypes.h"
#include "SessionTypes.h"

#include <QGraphicsView>
#include <QTranslator>

class LoginDialog;
class MessageDialog;
class OxaClient;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QPushButton;

// The conductor of the viewer: owns the session, the shared message panel
// and the login dialog (with its account store); signs in through the dialog
// and follows the camera's presence and status.
class Main_Window : public QGraphicsView
{
    Q_OBJECT

public:
    explicit Main_Window(QWidget *parent = nullptr);
    ~Main_Window() override;

    OxaClient *client() const { return m_client; }
    LoginDialog *loginDialog() const { return m_loginDialog; }
    MessageDialog *messageDialog() const { return m_msgDlg; }
    QString cameraJid() const { return m_cameraJid; }
    bool cameraOnline() const { return m_cameraOnline; }
    // The signed-in account's folders, native paths ending in a separator.
    QString downloadDir() const { return m_downloadDir; }
    QString snapshotDir() const { return m_snapshotDir; }

signals:
    void view_logout();
    void view_resize(int width, int height);

public slots:
    void doLogin();
    void on_logout_slot();
    void on_language_setting(int index);
    void on_presenceChanged(const QString &bareJid, const QString &resource);
    void on_status_changed(const QString &jid);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onLoginFinished(int result);
    void onConnectionStateChanged(ConnectionState state, int secondsUntilRetry);

private:
    void retranslate();
    void setStatus(const QString &text);

    QTranslator m_translator;
    OxaClient *m_client = nullptr;           // owned
    MessageDialog *m_msgDlg = nullptr;       // owned, shared with the dialogs
    LoginDialog *m_loginDialog = nullptr;    // owned

    QGraphicsScene *m_scene = nullptr;
    QGraphicsSimpleTextItem *m_statusItem = nullptr;
    // Stands in for the navigation bar's "user" item until it exists.
    QPushButton *m_logoutButton = nullptr;

    QString m_statusText;
    QString m_jid;
    QString m_password;
    QString m_server;
    QString m_cameraJid;
    QString m_downloadDir;
    QString m_snapshotDir;
    bool m_cameraOnline = false;
    ConnectionState m_connectionState = ConnectionState::Offline;
};
