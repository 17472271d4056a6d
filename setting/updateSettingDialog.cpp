/*
 * Drives the update page's two lines from two sources. showFirmware() draws the camera line from
 * the client's device record for m_jid; it runs on init() and whenever that camera reports its
 * status while the page is visible, and a confirmed question sends the firmware update.
 * showViewer() draws the viewer line each time Upgrade reports a descriptor fetch. It offers the
 * newer release only if the fetch succeeded and the update flag is not "0".
 */
#include "updateSettingDialog.h"

#include "MessageDialog.h"
#include "OxaClient.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

updateSettingDialog::updateSettingDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Update Setting"), parent), m_client(client), m_msgDlg(msgDlg)
{
    setObjectName(QStringLiteral("updateSettingDialog"));
    // One line each for the camera and the viewer: a label and its button.
    auto line = [this](QLabel *&label, QPushButton *&button, const char *buttonName) {
        label = new QLabel(this);
        button = new QPushButton(this);
        button->setObjectName(QLatin1String(buttonName));
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(button, 1);
        body()->addLayout(row);
    };
    line(m_cameraLabel, m_fwButton, "check_fw_btn");
    line(m_tolvexLabel, m_tolvexButton, "check_tolvex_btn");

    connect(m_fwButton, &QPushButton::clicked, this, &updateSettingDialog::on_check_fw_btn_clicked);
    connect(m_tolvexButton, &QPushButton::clicked, this, &updateSettingDialog::on_check_tolvex_btn_clicked);
    // An empty error means the fetch worked; any error leaves the viewer shown as up to date.
    connect(&m_upgrade, &Upgrade::descriptorFetched, this, [this](const QString &error) {
        m_descriptorFetched = error.isEmpty();
        showViewer();
    });
    connect(backButton(), &QPushButton::clicked, this, &updateSettingDialog::on_pushButton_clicked);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, [this](const QString &jid) {
        // Reports about other cameras, or those arriving while the page is hidden, are not drawn;
        // the next init() draws the record again.
        if (jid == m_jid && isVisible())
            showFirmware();
    });
    m_msgDlg->connectCaller(this, &updateSettingDialog::on_msgconfirm);
    retranslate();
}

void updateSettingDialog::retranslate()
{
    m_cameraLabel->setText(tr("Camera"));
    m_tolvexLabel->setText(tr("Orvane %1").arg(Upgrade::currentVersion()));
    // Both buttons carry translated texts, so both are drawn again.
    showFirmware();
    showViewer();
}

void updateSettingDialog::init(const QString &jid)
{
    m_jid = jid;
    // The check is sent before drawing, so the first drawing shows the record as it stands; the
    // camera's answer updates the line through its next status report.
    m_client->command(&BCP::sendFwChecking, jid);
    showFirmware();
    // Up to date until the service's descriptor says otherwise; with the
    // sign-in's update flag "0" it stays so, and nothing is fetched.
    m_descriptorFetched = false;
    showViewer();
    if (m_client->update() != QLatin1String("0"))
        m_upgrade.fetchDescriptor();
}

void updateSettingDialog::showViewer()
{
    // The sign-in's update flag "0" keeps the viewer where it is.
    const bool newer = m_descriptorFetched && m_client->update() != QLatin1String("0")
        && m_upgrade.readDescriptor() == Upgrade::NewerVersion;
    m_tolvexButton->setText(newer ? tr("New version %1 is available, click here to upgrade.").arg(m_upgrade.newVersion())
                                  : tr("Orvane is up to date."));
    m_tolvexButton->setEnabled(newer);
}

void updateSettingDialog::showFirmware()
{
    // Before init() the jid is empty, and the line reads up to date without any lookup.
    const DeviceRecord *record = m_jid.isEmpty() ? nullptr : m_client->bcp()->deviceRecord(m_jid);
    const bool found = record && record->new_fw_found;
    m_fwButton->setText(found ? tr("New version %1 is available, click here to upgrade.").arg(record->new_fw_version)
                              : tr("Camera is up to date."));
    m_fwButton->setEnabled(found);
}

void updateSettingDialog::on_pushButton_clicked()
{
    close();
}

void updateSettingDialog::on_check_tolvex_btn_clicked()
{
    setBusy(true);
    setBusy(false);
    // Only the signal is raised; the upgrade itself is left to its receiver.
    emit updateViewer();
}

void updateSettingDialog::on_check_fw_btn_clicked()
{
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_jid);
    // A camera without a record gets no question.
    if (!record)
        return;
    m_msgDlg->setCommand(QStringLiteral("UpdateFW"), this);
    m_msgDlg->showQuestion(tr("Camera Updating"),
                           QStringLiteral("%1\n%2:%3\n%4:%5")
                               .arg(tr("Do you want to update the camera's program?"), tr("Current Version"),
                                    record->fw_version, tr("Available Version"), record->new_fw_version));
}

void updateSettingDialog::on_msgconfirm(const QString &command)
{
    // Only "UpdateFW" sends anything, and it goes to the camera in m_jid at the moment of
    // confirmation.
    if (command == QLatin1String("UpdateFW"))
        m_client->command(&BCP::sendFwUpdate, m_jid);
}
