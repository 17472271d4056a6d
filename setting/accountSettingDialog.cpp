/*
 * Builds the camera account page and runs its two actions. A password change is checked locally on
 * OK, sent through the client, and completed by on_passwd_changed_result, which counts the
 * camera's answers only while m_pending is set. The user's acknowledgement of the success message
 * then reaches on_msgDlg, which stores the new password through AccountPassword. Unbinding asks a
 * yes/no question first and, once confirmed, removes the account from the store and raises
 * deleteCamera(). init() sets the jid that both actions use.
 */
#include "accountSettingDialog.h"

#include "AccountPassword.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "accountsCache.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The shortest new camera password the page sends, in letters or digits
// (as long as the camera's factory password).
constexpr int k_minPasswordLength = 6;

} // namespace

accountSettingDialog::accountSettingDialog(OxaClient *client, MessageDialog *msgDlg, accountsCache *store,
                                           QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Account Setting"), parent), m_client(client), m_msgDlg(msgDlg),
      m_store(store)
{
    setObjectName(QStringLiteral("accountSettingDialog"));
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    body()->addWidget(m_intro);
    auto *form = new QFormLayout;
    // The three fields share one validator, parented to the page, that accepts only ASCII letters
    // and digits, so the length check on OK counts only those.
    const auto *validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), this);
    // Takes the member pointers by reference so that each call fills its own label and masked
    // field in place.
    const auto field = [this, form, validator](QLabel *&label, QLineEdit *&edit, const char *name) {
        label = new QLabel(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setValidator(validator);
        edit->setEchoMode(QLineEdit::Password);
        form->addRow(label, edit);
    };
    field(m_oldLabel, m_old, "oldpasswd_lineEdit");
    field(m_newLabel, m_new, "newpasswd_lineEdit");
    field(m_confirmLabel, m_confirm, "confirmpasswd_lineEdit");
    m_bindLabel = new QLabel(this);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("btn_delete"));
    form->addRow(m_bindLabel, m_delete);
    body()->addLayout(form);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("ok_pushButton"));
    footer()->addWidget(m_ok);
    backButton()->setObjectName(QStringLiteral("cancel_pushButton"));

    connect(m_ok, &QPushButton::clicked, this, &accountSettingDialog::on_ok_pushButton_clicked);
    connect(backButton(), &QPushButton::clicked, this, &accountSettingDialog::on_cancel_pushButton_clicked);
    connect(m_delete, &QPushButton::clicked, this, &accountSettingDialog::on_btn_delete_clicked);
    connect(m_old, &QLineEdit::textChanged, this, &accountSettingDialog::on_oldpasswd_lineEdit_textChanged);
    connect(m_new, &QLineEdit::textChanged, this, &accountSettingDialog::on_newpasswd_lineEdit_textChanged);
    connect(m_confirm, &QLineEdit::textChanged, this, &accountSettingDialog::on_confirmpasswd_lineEdit_textChanged);
    // Connected once; answers count only while a change is pending.
    connect(m_client, &OxaClient::OnPasswdChangeResult, this, &accountSettingDialog::on_passwd_changed_result);
    m_msgDlg->connectCaller(this, &accountSettingDialog::on_msgDlg);
    retranslate();
}

void accountSettingDialog::retranslate()
{
    m_intro->setText(tr("In order to prevent unauthorized use of your product, please replace the original password "
                        "and take good care of your new password."));
    m_oldLabel->setText(tr("Old Password:"));
    m_newLabel->setText(tr("New Password:"));
    m_confirmLabel->setText(tr("Confirm Password:"));
    m_bindLabel->setText(tr("Bind Camera:"));
    m_delete->setText(tr("Unbind Camera"));
    m_ok->setText(tr("OK"));
}

// Empties the fields and abandons any change in progress, so a late answer about an earlier change
// fails the m_pending test and is dropped.
void accountSettingDialog::init(const QString &jid)
{
    m_jid = jid;
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
    endChange();
    m_initialised = true;
}

QString accountSettingDialog::accountName() const
{
    // For "cam01@host" this gives "cam01"; a jid without '@' comes back whole.
    return m_jid.section(QLatin1Char('@'), 0, 0);
}

void accountSettingDialog::tell(const QString &text, const QString &command)
{
    // A message is tagged with a command only when one is given; on_msgDlg acts on
    // "passwd_changed" once the success message is acknowledged.
    if (!command.isEmpty())
        m_msgDlg->setCommand(command, this);
    m_msgDlg->showMessage(tr("Setup password"), text);
}

void accountSettingDialog::enableButtons(bool enabled)
{
    // The back button is disabled as well, so the page cannot be closed through it while a change
    // is pending.
    for (QPushButton *button : {m_ok, m_delete, backButton()})
        button->setEnabled(enabled);
}

// Leaves m_newPassword untouched: after a success storeNewPassword still needs it.
void accountSettingDialog::endChange()
{
    m_pending = false;
    m_result = 0;
    setBusy(false);
    enableButtons(true);
}

void accountSettingDialog::on_ok_pushButton_clicked(bool)
{
    // The checks run in order. New and confirm both "abc12" pass the match check but fail the
    // length check (5 < 6), and an empty new and confirm match but fail it too.
    if (m_old->text().isEmpty()) {
        tell(tr("Sorry, Please input the old password to identify."));
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        tell(tr("Sorry, the password do not match.Please confirm the new password!"));
        return;
    }
    // Never sent: a camera may take an empty or trivial password and then
    // accept anyone.
    if (m_new->text().size() < k_minPasswordLength) {
        tell(tr("Sorry, the new password must have at least %1 letters or digits.").arg(k_minPasswordLength));
        return;
    }
    // The count starts again for this change. The password is copied here, so later edits to the
    // field do not change what gets stored.
    m_result = 0;
    m_pending = true;
    m_newPassword = m_new->text();
    m_client->command(&BCP::sendChangePassword, m_jid, m_jid, m_old->text(), m_newPassword, QString());
    setBusy(true);
    qDebug() << "connect: ";
    enableButtons(false);
}

void accountSettingDialog::on_passwd_changed_result(const QString &bareJid, const QString &result)
{
    // Answers about another camera, or outside a change, are ignored.
    if (bareJid != m_jid || !m_pending)
        return;
    qDebug().noquote() << "THE result is: " << result;
    // "OK" then "OK" counts 1, then 2, and the change succeeds; any other text sets -1 at once. So
    // "OK" followed by anything else ends as a failure, and a count of 1 just waits.
    m_result = result == QLatin1String("OK") ? m_result + 1 : -1;
    if (m_result == 2) {
        endChange();
        // endChange() re-enabled OK, so it is disabled again after the success.
        m_ok->setEnabled(false);
        tell(tr("Your password is changed.\n Please Exit and Login agian with your new password!"),
             QStringLiteral("passwd_changed"));
    } else if (m_result == -1) {
        endChange();
        // With the kept password dropped, the "passwd_changed" branch of on_msgDlg has nothing to
        // store.
        m_newPassword.clear();
        tell(tr("Sorry, the camera did not change its password. Check the old password and try again."));
    }
}

// The fields' rule is their validator (letters and digits); the texts are
// read when OK is pressed.
void accountSettingDialog::on_oldpasswd_lineEdit_textChanged(const QString &) {}

void accountSettingDialog::on_newpasswd_lineEdit_textChanged(const QString &) {}

void accountSettingDialog::on_confirmpasswd_lineEdit_textChanged(const QString &) {}

void accountSettingDialog::on_cancel_pushButton_clicked()
{
    close();
}

void accountSettingDialog::on_btn_delete_clicked()
{
    m_msgDlg->setCommand(QStringLiteral("Delete Camera"), this);
    m_msgDlg->showYesNoQuestion(tr("Unbind Camera"), tr("Do you really want to delete the remote camera?"));
}

void accountSettingDialog::on_msgDlg(const QString &command)
{
    if (command == QLatin1String("Delete Camera")) {
        // Before init() there is no account name, so the confirmed unbind does nothing.
        if (!m_initialised)
            return;
        m_store->remove(accountName());
        emit deleteCamera();
    } else if (command == QLatin1String("passwd_changed") && !m_newPassword.isEmpty()) {
        storeNewPassword();
    }
}

void accountSettingDialog::storeNewPassword()
{
    const QString name = accountName();
    // Copied before clearing, so the callback still has the value after m_newPassword is emptied.
    const QString newPassword = m_newPassword;
    m_newPassword.clear();
    // The log-out tears this page down, so it waits for the store.
    AccountPassword::remembered(m_store, this, name, [this, name, newPassword](const QString &old) {
        // Only an account saved with its password gets the new one.
        if (!old.isEmpty())
            m_store->addAccount(name, newPassword, m_store->downloadDir(name), m_store->snapshotDir(name));
        // Raised whether or not a password was stored.
        emit passwd_changed();
    });
}
