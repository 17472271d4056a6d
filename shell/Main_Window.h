#pragma once

#include "BcpTypes.h"
#include "SessionTypes.h"

#include <QGraphicsView>
#include <QTranslator>

class OxaClient;
class QComboBox;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The conductor of the viewer: owns the session, signs in, follows the
// camera's presence and status. The login form here is a plain panel that
// stands in for the full login dialog.
class Main_Window : public QGraphicsView
{
    Q_OBJECT

public:
    explicit Main_Window(QWidget *parent = nullptr);
    ~Main_Window() override;

    OxaClient *client() const { return m_client; }
    QString cameraJid() const { return m_cameraJid; }
    bool cameraOnline() const { return m_cameraOnline; }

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
    void on_loginButton_clicked();
    void onConnected();
    void onError(ERROR_TYPE_CODE code);
    void onConnectionStateChanged(ConnectionState state, int secondsUntilRetry);
    void onMessageLog(MESSAGE_TYPE type, const QString &text);

private:
    void retranslate();
    void setStatus(const QString &text);

    QTranslator m_translator;
    OxaClient *m_client = nullptr;   // owned

    QGraphicsScene *m_scene = nullptr;
    QGraphicsSimpleTextItem *m_statusItem = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QComboBox *m_language = nullptr;
    QPlainTextEdit *m_log = nullptr;

    QString m_statusText;
    QString m_cameraJid;
    bool m_cameraOnline = false;
    int m_lastError = -1;
    ConnectionState m_connectionState = ConnectionState::Offline;
};
