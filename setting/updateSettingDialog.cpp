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
    m_cameraLabel = new QLabel(this);
    m_fwButton = new QPushButton(this);
    m_fwButton->setObjectName(QStringLiteral("check_fw_btn"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_cameraLabel);
    row->addWidget(m_fwButton, 1);
    body()->addLayout(row);

    connect(m_fwButton, &QPushButton::clicked, this, &updateSettingDialog::on_check_fw_btn_clicked);
    connect(backButton(), &QPushButton::clicked, this, &updateSettingDialog::on_pushButton_clicked);
    connect(m_client, &OxaClient::OnDeviceStatusChanged, this, [this](const QString &jid) {
        if (jid == m_jid && isVisible())
            showFirmware();
    });
    m_msgDlg->connectCaller(this, &updateSettingDialog::on_msgconfirm);
    retranslate();
}

void updateSettingDialog::retranslate()
{
    m_cameraLabel->setText(tr("Camera"));
    showFirmware();
}

void updateSettingDialog::init(const QString &jid)
{
    m_jid = jid;
    m_client->command(&BCP::sendFwChecking, jid);
    showFirmware();
}

void updateSettingDialog::showFirmware()
{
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
    emit updateViewer();
}

void updateSettingDialog::on_check_fw_btn_clicked()
{
    const DeviceRecord *record = m_client->bcp()->deviceRecord(m_jid);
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
    if (command == QLatin1String("UpdateFW"))
        m_client->command(&BCP::sendFwUpdate, m_jid);
}
