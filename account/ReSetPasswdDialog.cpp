/*
 * Builds the camera-password dialog as a grid with a selectable password label, a GetPassword
 * button, a disabled new-password field and a disabled Apply button, and wires them to
 * UpnpControl. Pressing GetPassword calls requestPassword(); the button stays disabled until
 * actionFinished reports the "GetPassword" action, while sig_password fills the password label.
 * Failure texts go into the same label, so it shows either a password or a reason. The Close
 * button and a delivered "close" command both call close().
 */
#include "ReSetPasswdDialog.h"

#include "UpnpControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ReSetPasswdDialog::ReSetPasswdDialog(UpnpControl *upnp, const QString &cameraId, QWidget *parent)
    : QDialog(parent), m_upnp(upnp)
{
    setWindowTitle(tr("Get Local Camera's Password"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Camera Name :"), this), 0, 0);
    auto *name = new QLabel(cameraId, this);
    name->setObjectName(QStringLiteral("camera_label"));
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(tr("Password :"), this), 1, 0);
    m_password = new QLabel(this);
    m_password->setObjectName(QStringLiteral("passwd_label"));
    // Selectable but not editable, so the fetched password can be copied with the mouse.
    m_password->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_password, 1, 1);
    m_get = new QPushButton(tr("GetPassword"), this);
    m_get->setObjectName(QStringLiteral("btn_get"));
    grid->addWidget(m_get, 1, 2);
    grid->addWidget(new QLabel(tr("New Password :"), this), 2, 0);
    m_newPassword = new QLineEdit(this);
    m_newPassword->setObjectName(QStringLiteral("newpasswd"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    // The camera takes no new password over the local network, so neither the
    // field nor "Apply" is offered; the line below says where it is changed.
    m_newPassword->setEnabled(false);
    grid->addWidget(m_newPassword, 2, 1);
    auto *where = new QLabel(tr("A new password is set in Setting > Account after signing in."), this);
    where->setObjectName(QStringLiteral("newpasswd_note"));
    where->setWordWrap(true);
    grid->addWidget(where, 3, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("btn_apply"));
    // Nothing ever enables Apply: on_newpasswd_textChanged sets it false again, and the field
    // itself is disabled.
    m_apply->setEnabled(false);
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(close);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(m_get, &QPushButton::clicked, this, &ReSetPasswdDialog::on_btn_get_clicked);
    connect(close, &QPushButton::clicked, this, &ReSetPasswdDialog::on_btn_close_clicked);
    connect(m_apply, &QPushButton::clicked, this, &ReSetPasswdDialog::on_btn_apply_clicked);
    connect(m_newPassword, &QLineEdit::textChanged, this, &ReSetPasswdDialog::on_newpasswd_textChanged);
    connect(m_upnp, &UpnpControl::sig_password, this, &ReSetPasswdDialog::onPassword);
    connect(m_upnp, &UpnpControl::actionFinished, this, &ReSetPasswdDialog::onActionFinished);
}

// A true return from requestPassword() disables the button, so no second request starts before
// onActionFinished re-enables it; false leaves it enabled and puts the refusal in the password
// label.
void ReSetPasswdDialog::on_btn_get_clicked()
{
    // Asked of the camera now, not when it was looked up.
    if (m_upnp->requestPassword())
        m_get->setEnabled(false);
    else
        m_password->setText(tr("The camera does not tell its password."));
}

void ReSetPasswdDialog::onPassword(const QString &password)
{
    m_password->setText(password);
}

void ReSetPasswdDialog::onActionFinished(const QString &action, bool ok, const QString &)
{
    // The control reports every action through this one signal; answers to other actions leave the
    // button and the label alone.
    if (action != QLatin1String("GetPassword"))
        return;
    m_get->setEnabled(true);
    // On success the label is left as it is; on failure it is overwritten with the no-answer text.
    if (!ok)
        m_password->setText(tr("The camera did not answer."));
}

void ReSetPasswdDialog::on_newpasswd_textChanged(const QString &)
{
    // Nothing to apply: see the constructor.
    m_apply->setEnabled(false);
}

void ReSetPasswdDialog::on_btn_apply_clicked()
{
}

void ReSetPasswdDialog::on_btn_close_clicked()
{
    close();
}

// Any command other than the exact string "close" is ignored.
void ReSetPasswdDialog::on_cmd_delivery(const QString &command)
{
    if (command == QLatin1String("close"))
        close();
}
