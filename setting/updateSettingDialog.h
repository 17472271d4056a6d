#pragma once

#include "SettingPage.h"
#include "Upgrade.h"

class MessageDialog;
class OxaClient;

// The update page. The camera line shows whether the camera has newer
// firmware and, confirmed, tells it to update (it reboots afterwards). The
// viewer line shows the viewer's version and, when the service describes
// a newer release and the sign-in's update flag allows it, offers it
// (updateViewer(), which ends in the download dialog).
class updateSettingDialog : public SettingPage
{
    Q_OBJECT

public:
    updateSettingDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent);

    // Asks the camera to look for new firmware and shows what its record
    // says; the line follows the camera's next status report.
    void init(const QString &jid);

signals:
    void updateViewer();

public slots:
    void on_pushButton_clicked();
    void on_check_tolvex_btn_clicked();
    void on_check_fw_btn_clicked();
    void on_msgconfirm(const QString &command);

protected:
    void retranslate() override;

private:
    void showFirmware();
    void showViewer();

    OxaClient *m_client;
    MessageDialog *m_msgDlg;
    QLabel *m_cameraLabel;
    QPushButton *m_fwButton;
    QLabel *m_tolvexLabel;
    QPushButton *m_tolvexButton;
    Upgrade m_upgrade;
    bool m_descriptorFetched = false;   // the service's descriptor is at hand
};
