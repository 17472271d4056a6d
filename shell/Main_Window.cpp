#include "Main_Window.h"

#include "Language.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "ServiceConfig.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>

namespace {

// The demo signs in once per process; after a log-out a person types.
bool g_demoUsed = false;

} // namespace

Main_Window::Main_Window(QWidget *parent) : QGraphicsView(parent)
{
    Language::load(m_translator, Language::currentBaseName());
    qApp->installTranslator(&m_translator);

    m_client = new OxaClient(this);
    connect(m_client, &OxaClient::OnConnectionStateChanged, this, &Main_Window::onConnectionStateChanged);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::on_presenceChanged);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, &Main_Window::on_status_changed);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(0x20, 0x24, 0x2a));
    setScene(m_scene);
    m_statusItem = m_scene->addSimpleText(QString());
    m_statusItem->setBrush(Qt::white);

    m_logoutButton = new QPushButton(this);
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->hide();
    connect(m_logoutButton, &QPushButton::clicked, this, &Main_Window::on_logout_slot);

    // The message panel raises itself above the dialog when it shows.
    m_msgDlg = new MessageDialog(this);
    m_loginDialog = new LoginDialog(m_client, m_msgDlg, this);
    connect(m_loginDialog, &QDialog::finished, this, &Main_Window::onLoginFinished);

    retranslate();
    QTimer::singleShot(0, this, &Main_Window::doLogin);
}

Main_Window::~Main_Window()
{
    qApp->removeTranslator(&m_translator);
}

void Main_Window::retranslate()
{
    m_logoutButton->setText(tr("Log out"));
    m_logoutButton->adjustSize();
    if (m_statusText.isEmpty())
        setStatus(tr("Welcome"));
}

void Main_Window::setStatus(const QString &text)
{
    m_statusText = text;
    m_statusItem->setText(text);
}

void Main_Window::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QGraphicsView::changeEvent(event);
}

void Main_Window::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    m_statusItem->setPos(16, 16);
    m_logoutButton->move(size.width() - m_logoutButton->width() - 16, 12);
    if (m_loginDialog->isVisible())
        m_loginDialog->move((size.width() - m_loginDialog->width()) / 2,
                            (size.height() - m_loginDialog->height()) / 2);
    emit view_resize(size.width(), size.height());
    QGraphicsView::resizeEvent(event);
}

void Main_Window::doLogin()
{
    m_cameraOnline = false;
    // The dialog hears the session only while it is in use.
    connect(m_client, &OxaClient::OnConnected, m_loginDialog, &LoginDialog::on_connected, Qt::UniqueConnection);
    connect(m_client, &OxaClient::OnError, m_loginDialog, &LoginDialog::on_error, Qt::UniqueConnection);
    connect(m_client, &OxaClient::OnRegisterAccountFinished, m_loginDialog,
            &LoginDialog::on_register_process_finished, Qt::UniqueConnection);
    // Not exec(): a log-out may delete this window while the dialog is up.
    m_loginDialog->open();

    // The demo fills in its camera and presses Login, as a person would.
    const QString account = ServiceConfig::demoAccount();
    if (!account.isEmpty() && !g_demoUsed) {
        g_demoUsed = true;
        m_loginDialog->loginAs(account, ServiceConfig::demoPassword());
    }
}

void Main_Window::onLoginFinished(int result)
{
    if (result != QDialog::Accepted)
        return;
    disconnect(m_client, nullptr, m_loginDialog, nullptr);
    m_jid = m_client->jid();
    m_password = m_client->password();
    m_server = m_client->server();
    // A camera login: the camera is this very account, online as "useragent".
    static const QRegularExpression cameraId(QStringLiteral("^[0-9][0-9][0-9][0-9][0-9][0-9]"));
    if (cameraId.match(m_jid).hasMatch())
        m_cameraJid = m_jid;
    m_downloadDir = m_loginDialog->downloadDir();
    m_snapshotDir = m_loginDialog->snapshotDir();
    setStatus(tr("Signed in as %1").arg(m_jid));
    m_logoutButton->adjustSize();
    m_logoutButton->move(width() - m_logoutButton->width() - 16, 12);
    m_logoutButton->show();
}

void Main_Window::onConnectionStateChanged(ConnectionState state, int secondsUntilRetry)
{
    // Only a lost session's way back is told here; a first sign-in speaks
    // through the login dialog.
    if (state == ConnectionState::Reconnecting)
        setStatus(tr("Connection lost; reconnecting in %n s", nullptr, secondsUntilRetry));
    else if (state == ConnectionState::Connecting && m_connectionState == ConnectionState::Reconnecting)
        setStatus(tr("Reconnecting..."));
    else if (state == ConnectionState::Online && m_connectionState != ConnectionState::Online && !m_jid.isEmpty())
        setStatus(tr("Signed in as %1").arg(m_jid));
    m_connectionState = state;
}

void Main_Window::on_presenceChanged(const QString &bareJid, const QString &resource)
{
    if (resource != QLatin1String("useragent"))
        return;
    const PresenceMap map = m_client->presences(bareJid);
    const bool online = map.value(resource).statusType == 1;
    if (online && m_cameraJid.isEmpty())
        m_cameraJid = bareJid;
    if (bareJid != m_cameraJid)
        return;
    m_cameraOnline = online;
    if (online) {
        setStatus(tr("Camera %1 is online").arg(bareJid.section(QLatin1Char('@'), 0, 0)));
        m_client->cameraInfoOnArrival(bareJid);
    } else {
        setStatus(tr("Camera %1 is offline").arg(bareJid.section(QLatin1Char('@'), 0, 0)));
    }
}

void Main_Window::on_status_changed(const QString &jid)
{
    if (jid != m_cameraJid)
        return;
    if (const DeviceRecord *record = m_client->deviceRecord(jid)) {
        setStatus(tr("Camera %1 is online").arg(jid.section(QLatin1Char('@'), 0, 0)) + QStringLiteral("\n")
                  + tr("Model: %1  Firmware: %2").arg(record->model, record->fw_version));
    }
}

void Main_Window::on_logout_slot()
{
    m_client->logout();
    emit view_logout();
}

void Main_Window::on_language_setting(int index)
{
    const QString baseName = Language::choose(index);
    if (baseName.isEmpty())
        return;
    Language::load(m_translator, baseName);
    // Installing again sends every widget a language-change event.
    qApp->removeTranslator(&m_translator);
    qApp->installTranslator(&m_translator);
}
