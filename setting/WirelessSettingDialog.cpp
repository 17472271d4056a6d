/*
 * Builds the wireless page: an editable list of access points, a password field with a show
 * toggle, a status line and an OK button. init() resets the page and asks the camera for its site
 * list. The client's answer fills the list and marks the network the camera is on. OK sends the
 * chosen name and key, then the page follows the camera's reports: an SSID report records the
 * network, state reports update the status, and state 4 ends the set with a message whose "close"
 * answer closes the page. Reports for other cameras, or arriving outside a set, are dropped.
 */
#include "WirelessSettingDialog.h"

#include "MessageDialog.h"
#include "OxaClient.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

WirelessSettingDialog::WirelessSettingDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Wireless Setting"), parent), m_client(client), m_msgDlg(msgDlg)
{
    setObjectName(QStringLiteral("WirelessSettingDialog"));
    m_apLabel = new QLabel(this);
    m_passwdLabel = new QLabel(this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("ssid_box"));
    // Editable so that an unlisted network can be typed; chosenName() tells typed text apart from
    // a listed entry.
    m_list->setEditable(true);
    m_passwd = new QLineEdit(this);
    m_passwd->setObjectName(QStringLiteral("passwd_edit"));
    m_show = new QCheckBox(this);
    m_show->setObjectName(QStringLiteral("checkBox"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status_label"));
    m_status->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(m_apLabel, m_list);
    form->addRow(m_passwdLabel, m_passwd);
    form->addRow(QString(), m_show);
    body()->addLayout(form);
    body()->addWidget(m_status);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("btn_ok"));
    footer()->addWidget(m_ok);
    backButton()->setObjectName(QStringLiteral("btn_cancle"));

    // QOverload picks the int overload, since Qt 5 declares currentIndexChanged for both int and
    // QString.
    connect(m_list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WirelessSettingDialog::on_ssid_box_currentIndexChanged);
    // Any change to the name, typed or chosen, clears the password, so a key typed for one network
    // is not sent with another.
    connect(m_list, &QComboBox::editTextChanged, this, &WirelessSettingDialog::on_ssid_box_textChanged);
    connect(m_passwd, &QLineEdit::textChanged, this, &WirelessSettingDialog::on_passwd_edit_textChanged);
    connect(m_show, &QCheckBox::toggled, this, &WirelessSettingDialog::on_checkBox_toggled);
    connect(m_ok, &QPushButton::clicked, this, &WirelessSettingDialog::on_btn_ok_clicked);
    connect(backButton(), &QPushButton::clicked, this, &WirelessSettingDialog::on_btn_cancle_clicked);
    // Made once for the page's life; the slots take only what concerns the
    // camera and the set in progress, so no report is shown twice.
    connect(m_client, &OxaClient::OnWirelessSettingInfoResponse, this,
            &WirelessSettingDialog::ssid_get_from_camera_slot);
    connect(m_client, &OxaClient::OnWirelessSettingSetResponse, this,
            &WirelessSettingDialog::wirelesssetting_set_response_slot);
    connect(m_client, &OxaClient::OnWirelessSettingSetSsidResponse, this,
            &WirelessSettingDialog::wirelesssetting_set_ssid_response_slot);
    // Answers from the message dialog arrive in on_cmd_delivery.
    m_msgDlg->connectCaller(this, &WirelessSettingDialog::on_cmd_delivery);
    retranslate();
}

void WirelessSettingDialog::retranslate()
{
    m_apLabel->setText(tr("Wireless AP:"));
    m_passwdLabel->setText(tr("Password:"));
    m_show->setText(tr("Show Password"));
    m_ok->setText(tr("OK"));
}

QString WirelessSettingDialog::statusText() const
{
    return m_status->text();
}

void WirelessSettingDialog::setStatus(const QString &text)
{
    m_status->setText(text);
}

void WirelessSettingDialog::init(const QString &jid)
{
    m_jid = jid;
    m_setting = false;
    m_reportedSsid.clear();
    m_connectedIndex = -1;
    // Without a record, m_wired and m_currentSsid keep the values from the previous camera.
    if (const DeviceRecord *record = m_client->deviceRecord(jid)) {
        m_wired = record->con_type == QLatin1String("0");
        m_currentSsid = record->ssid;
    }
    // The list and the password stay disabled, and OK stays off, until the camera's list arrives.
    m_list->setEnabled(false);
    m_passwd->setEnabled(false);
    m_show->setEnabled(true);
    m_show->setChecked(false);
    m_passwd->setEchoMode(QLineEdit::Password);
    m_list->clear();
    m_passwd->clear();
    m_ok->setEnabled(false);
    // The answer comes back through ssid_get_from_camera_slot.
    m_client->command(&BCP::sendGetWirelessSitelist, jid);
    setBusy(true);
    setStatus(tr("Status: Getting AP list from camera ..."));
}

void WirelessSettingDialog::ssid_get_from_camera_slot(const QString &jid, const QString &document)
{
    // Answers for another camera, or arriving after the page has closed, are dropped.
    if (!isVisible() || jid != m_jid)
        return;
    setBusy(false);
    m_list->setEnabled(true);
    setStatus(tr("Status: Got AP list from camera."));
    // The parsed table is kept for the encryption lookups in on_ssid_box_currentIndexChanged.
    m_table = AccessPointList::parse(document);
    {
        // Filling moves the current entry; the choice is settled below.
        const QSignalBlocker block(m_list);
        AccessPointList::fill(m_list, m_table);
        // Reset because fill() replaced the entries the old index referred to.
        m_connectedIndex = -1;
        if (!m_wired) {
            for (int i = 0; i < m_list->count(); ++i) {
                if (m_list->itemText(i) != m_currentSsid)
                    continue;
                // Pads the name toward 20 characters with at least 4 spaces: "home" gets 16, and a
                // 30-character name gets 4. Only the shown text changes; the lookups read the
                // k_nameRole data instead.
                const int gap = std::max(4, 20 - m_currentSsid.size());
                m_list->setItemText(i, m_currentSsid + QString(gap, QLatin1Char(' ')) + tr("connected"));
                m_connectedIndex = i;
                break;
            }
        }
        // Selects the first entry, or none when the list is empty.
        m_list->setCurrentIndex(m_list->count() > 0 ? 0 : -1);
    }
    // Called by hand because the blocker suppressed the signal, so that OK and the password field
    // match the selected entry.
    on_ssid_box_currentIndexChanged(m_list->currentIndex());
}

QString WirelessSettingDialog::chosenName() const
{
    const int index = m_list->currentIndex();
    // If the shown text matches the selected item, the item's bare name is used, so the
    // "connected" padding never leaves the page. Otherwise the edited text is used as typed, e.g.
    // "office".
    if (index >= 0 && m_list->currentText() == m_list->itemText(index))
        return m_list->itemData(index, AccessPointList::k_nameRole).toString();
    return m_list->currentText();
}

void WirelessSettingDialog::on_ssid_box_currentIndexChanged(int index)
{
    // No selection or an empty entry leaves the buttons as they are.
    if (index < 0 || m_list->itemText(index).isEmpty())
        return;
    // Choosing the network the camera is already on disables OK and the password.
    if (!m_wired && index == m_connectedIndex) {
        m_ok->setEnabled(false);
        m_passwd->setEnabled(false);
        return;
    }
    const auto entry = m_table.constFind(m_list->itemData(index, AccessPointList::k_nameRole).toString());
    // A name missing from the table counts as protected, so it needs a password. An open network
    // enables OK at once.
    const bool encrypted = entry == m_table.constEnd() || entry->encrypted;
    m_passwd->setEnabled(encrypted);
    m_ok->setEnabled(!encrypted || !m_passwd->text().isEmpty());
}

void WirelessSettingDialog::on_ssid_box_textChanged(const QString &)
{
    m_passwd->clear();
}

void WirelessSettingDialog::on_passwd_edit_textChanged(const QString &)
{
    // Typing into an enabled password field enables OK, except while a set is in progress.
    if (m_passwd->isEnabled() && !m_setting)
        m_ok->setEnabled(true);
}

void WirelessSettingDialog::on_checkBox_toggled(bool checked)
{
    m_passwd->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void WirelessSettingDialog::on_btn_ok_clicked(bool)
{
    const QString name = chosenName();
    // An empty name sends nothing and leaves the page unchanged.
    if (name.isEmpty())
        return;
    m_setting = true;
    m_chosen = name;
    m_client->command(&BCP::sendAddWirelessProfile, m_jid, name, m_passwd->text());
    setStatus(tr("Status: Connecting to ") + name + QStringLiteral(" ..."));
    setBusy(true);
    for (QWidget *w : {static_cast<QWidget *>(m_show), static_cast<QWidget *>(m_list),
                       static_cast<QWidget *>(m_passwd), static_cast<QWidget *>(m_ok)})
        w->setEnabled(false);
    // Cleared so that state 4 only names a network reported during this set.
    m_reportedSsid.clear();
    // Over wireless the camera leaves the network it is reached by: the
    // main window reconnects. Its reports, while they still come, show.
    if (!m_wired)
        emit wireless_setting();
}

void WirelessSettingDialog::wirelesssetting_set_ssid_response_slot(const QString &jid, const QString &ssid)
{
    if (jid == m_jid && isVisible() && m_setting)
        m_reportedSsid = ssid;
}

void WirelessSettingDialog::wirelesssetting_set_response_slot(const QString &jid, int state)
{
    if (jid != m_jid || !m_setting)
        return;
    // State 1 means connecting, 3 means requesting an address and 4 means done; any other state
    // changes nothing.
    switch (state) {
    case 1:
        setStatus(tr("Status:  Connecting to ") + m_reportedSsid + QStringLiteral(" ......"));
        break;
    case 3:
        setStatus(tr("Status:  Requesting ") + m_reportedSsid + tr(" for IP address ......"));
        break;
    case 4: {
        // State 4 ends following the set, whether or not a network was named.
        m_setting = false;
        setBusy(false);
        // Done, but on no network it named: that is no success to report.
        if (m_reportedSsid.isEmpty()) {
            setStatus(tr("Status:  The camera did not say which network it joined."));
            // Tagged "close" so that on_cmd_delivery closes the page when the message is
            // dismissed.
            m_msgDlg->setCommand(QStringLiteral("close"), this);
            m_msgDlg->showMessage(tr("Wireless Setting"),
                                  tr("The camera did not report a wireless network. Please check its network."),
                                  false, true);
            break;
        }
        // A reported network other than the one sent means the camera went back to another
        // network. For example, sending "office" and getting "home" reports "Recovery home
        // successfully!".
        const bool recovered = m_reportedSsid != m_chosen;
        setStatus(recovered ? tr("Status:  Recovery ") + m_reportedSsid + tr(" successfully!")
                            : tr("Status:  Set ") + m_reportedSsid + tr(" successfully!"));
        m_msgDlg->setCommand(QStringLiteral("close"), this);
        m_msgDlg->showMessage(tr("Wireless Setting"), recovered ? tr("Success!\n Recovery succeed!")
                                                                : tr("Success!\n Your current set is OK!"));
        break;
    }
    default:
        break;
    }
}

void WirelessSettingDialog::on_btn_cancle_clicked()
{
    // With m_setting false, later reports for this set are dropped.
    m_setting = false;
    setBusy(false);
    close();
}

void WirelessSettingDialog::on_cmd_delivery(const QString &command)
{
    // Only the "close" tag closes the page.
    if (command == QLatin1String("close"))
        close();
}
