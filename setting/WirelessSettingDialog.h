#pragma once

#include "AccessPointList.h"
#include "SettingPage.h"

class MessageDialog;
class OxaClient;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Puts an online camera on another wireless network: lists the access
// points the camera sees, sends the chosen one with its key, and follows
// the camera's progress reports.
class WirelessSettingDialog : public SettingPage
{
    Q_OBJECT

public:
    WirelessSettingDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent);

    // Asks the camera for its access points; needs the camera's record.
    void init(const QString &jid);
    QString statusText() const;
    bool wired() const { return m_wired; }

signals:
    void wireless_setting();

public slots:
    void on_ssid_box_currentIndexChanged(int index);
    void on_ssid_box_textChanged(const QString &text);
    void on_passwd_edit_textChanged(const QString &text);
    void on_checkBox_toggled(bool checked);
    void ssid_get_from_camera_slot(const QString &jid, const QString &document);
    void wirelesssetting_set_response_slot(const QString &jid, int state);
    void wirelesssetting_set_ssid_response_slot(const QString &jid, const QString &ssid);
    void on_btn_ok_clicked(bool checked = false);
    void on_btn_cancle_clicked();
    void on_cmd_delivery(const QString &command);

protected:
    void retranslate() override;

private:
    void setStatus(const QString &text);
    QString chosenName() const;

    OxaClient *m_client;
    MessageDialog *m_msgDlg;
    bool m_wired = false;
    QString m_currentSsid;         // the network the camera is on
    int m_connectedIndex = -1;     // its list entry, when on wireless
    bool m_setting = false;        // a set is in progress
    QString m_chosen;              // the network sent
    QString m_reportedSsid;        // the network the camera last reported
    AccessPointTable m_table;

    QLabel *m_apLabel, *m_passwdLabel, *m_status;
    QComboBox *m_list;
    QLineEdit *m_passwd;
    QCheckBox *m_show;
    QPushButton *m_ok;
};
