#include "Main_Window.h"

#include "Language.h"
#include "OxaClient.h"
#include "ServiceConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

Main_Window::Main_Window(QWidget *parent) : QGraphicsView(parent)
{
    Language::load(m_translator, Language::currentBaseName());
    qApp->installTranslator(&m_translator);

    m_client = new OxaClient(this);
    connect(m_client, &OxaClient::OnConnected, this, &Main_Window::onConnected);
    connect(m_client, &OxaClient::OnError, this, &Main_Window::onError);
    connect(m_client, &OxaClient::OnConnectionStateChanged, this, &Main_Window::onConnectionStateChanged);
    connect(m_client, &OxaClient::OnPresenceChanged, this, &Main_Window::on_presenceChanged);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, &Main_Window::on_status_changed);
    connect(m_client, &OxaClient::OnMessageLog, this, &Main_Window::onMessageLog);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(0x20, 0x24, 0x2a));
    setScene(m_scene);
    m_statusItem = m_scene->addSimpleText(QString());
    m_statusItem->setBrush(Qt::white);

    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(true);
    auto *form = new QVBoxLayout(m_panel);
    auto *row = new QHBoxLayout;
    m_nameLabel = new QLabel(m_panel);
    m_account = new QLineEdit(m_panel);
    m_account->setObjectName(QStringLiteral("account_lineEdit"));
    m_passwordLabel = new QLabel(m_panel);
    m_password = new QLineEdit(m_panel);
    m_password->setObjectName(QStringLiteral("password_lineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_loginButton = new QPushButton(m_panel);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_logoutButton = new QPushButton(m_panel);
    m_language = new QComboBox(m_panel);
    m_language->addItems({QStringLiteral("English"), QStringLiteral("中文")});
    m_language->setCurrentIndex(Language::currentBaseName() == QLatin1String("lang_zh_cn") ? 1 : 0);
    row->addWidget(m_nameLabel);
    row->addWidget(m_account);
    row->addWidget(m_passwordLabel);
    row->addWidget(m_password);
    row->addWidget(m_loginButton);
    row->addWidget(m_logoutButton);
    row->addWidget(m_language);
    form->addLayout(row);
    m_log = new QPlainTextEdit(m_panel);
    m_log->setReadOnly(true);
    m_log->setMaximumBlockCount(500);
    form->addWidget(m_log);

    connect(m_loginButton, &QPushButton::clicked, this, &Main_Window::on_loginButton_clicked);
    connect(m_password, &QLineEdit::returnPressed, this, &Main_Window::on_loginButton_clicked);
    connect(m_logoutButton, &QPushButton::clicked, this, &Main_Window::on_logout_slot);
    connect(m_language, QOverload<int>::of(&QComboBox::activated), this, &Main_Window::on_language_setting);

    retranslate();
    QTimer::singleShot(0, this, &Main_Window::doLogin);
}

Main_Window::~Main_Window()
{
    qApp->removeTranslator(&m_translator);
}

void Main_Window::retranslate()
{
    m_nameLabel->setText(tr("Camera ID:"));
    m_passwordLabel->setText(tr("Password:"));
    m_loginButton->setText(tr("Login"));
    m_logoutButton->setText(tr("Log out"));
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
    m_panel->setGeometry(0, size.height() / 3, size.width(), size.height() - size.height() / 3);
    emit view_resize(size.width(), size.height());
    QGraphicsView::resizeEvent(event);
}

void Main_Window::doLogin()
{
    // The demo sets a camera account to sign in to at once.
    const QString account = ServiceConfig::demoAccount();
    if (account.isEmpty())
        return;
    m_account->setText(account);
    m_password->setText(ServiceConfig::demoPassword());
    on_loginButton_clicked();
}

void Main_Window::on_loginButton_clicked()
{
    if (m_account->text().isEmpty())
        return;
    m_loginButton->setEnabled(false);
    m_lastError = -1;
    setStatus(tr("Connecting..."));
    const QString resource = QStringLiteral("viewer_%1").arg(QRandomGenerator::global()->bounded(1000000));
    m_client->login(m_account->text(), m_password->text(), resource);
}

void Main_Window::onConnected()
{
    setStatus(tr("Signed in as %1").arg(m_client->jid()));
    // A camera login: the camera is this very account, online as "useragent".
    m_cameraJid = m_client->jid();
}

void Main_Window::onError(ERROR_TYPE_CODE code)
{
    m_loginButton->setEnabled(true);
    if (int(code) == m_lastError)
        return;
    m_lastError = int(code);
    switch (code) {
    case ERROR_SOCKET:
        setStatus(tr("Can't connect to server: invalid name or server not reachable."));
        break;
    case ERROR_NOT_AUTHORIZED:
        setStatus(tr("Invalid username or password."));
        break;
    default:
        setStatus(tr("Internal error."));
        break;
    }
}

void Main_Window::onConnectionStateChanged(ConnectionState state, int secondsUntilRetry)
{
    // Only a lost session's way back is told here; a first sign-in speaks
    // through onConnected() and onError().
    if (state == ConnectionState::Reconnecting)
        setStatus(tr("Connection lost; reconnecting in %n s", nullptr, secondsUntilRetry));
    else if (state == ConnectionState::Connecting && m_connectionState == ConnectionState::Reconnecting)
        setStatus(tr("Reconnecting..."));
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

void Main_Window::onMessageLog(MESSAGE_TYPE type, const QString &text)
{
    m_log->appendPlainText(QStringLiteral("[%1] %2").arg(int(type)).arg(text.trimmed()));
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
