#pragma once

#include <QDialog>
#include <QString>

class MessageDialog;
class OxaClient;
class QFrame;
class QPushButton;
class SettingPage;
class SysToolsDialog;
class updateSettingDialog;
class capturesettingDlg;
class RecordSettingDialog;
class accountSettingDialog;
class LanguageSettingDialog;
class WirelessSettingDialog;
class accountsCache;

// The settings window of one camera: a menu on the left, one page at a
// time in the content area. Turns the pages' signals into camera commands
// through the session and relays the rest to the main window. A panel
// drawn inside the main window; lives on the GUI thread.
class SettingDialog : public QDialog
{
    Q_OBJECT

public:
    SettingDialog(OxaClient *client, MessageDialog *msgDlg, accountsCache *store, QWidget *parent);

    // Sets the window up for a camera and closes every page. recordDir and
    // snapDir are the local folders; language is lang.txt's base name.
    void setup(const QString &jid, const QString &name, const QString &recordDir, const QString &snapDir,
               const QString &language);

    QString jid() const { return m_jid; }
    QString mirrorFlip() const { return m_mirror + m_flip; }
    SysToolsDialog *sysToolsPage() const { return m_sysTools; }
    updateSettingDialog *updatePage() const { return m_update; }
    capturesettingDlg *capturePage() const { return m_capture; }
    RecordSettingDialog *recordPage() const { return m_record; }
    accountSettingDialog *accountPage() const { return m_account; }
    LanguageSettingDialog *languagePage() const { return m_language; }
    WirelessSettingDialog *wirelessPage() const { return m_wireless; }

signals:
    void setting_updateViewer();
    void passwd_changed();
    void setting_finished();
    void dl_flag_path_changed(const QString &path, const QString &snap);
    void need_reconnect();
    void deletecamera();
    void language_setting(int index);
    void flipmirror_set(const QString &mirrorFlip);

public slots:
    void on_lang_setting_clicked();
    void on_account_setting_clicked();
    void on_recording_setting_clicked();
    void on_firmware_update_clicked();
    void on_wireless_setting_clicked();
    void on_capture_setting_clicked();
    void on_systemtools_clicked();
    void on_pushButton_ok_clicked();
    void on_passwd_changed_solt();
    void on_dl_flag_path_changed(const QString &path, const QString &snap);
    void on_ftp_set_changed(const QString &barejid, const QString &ftp_ip, const QString &ftp_user_name,
                            const QString &ftp_passwd, const QString &ftp_flg);
    void on_set_freq(const QString &freq);
    void on_start_record();
    void on_stop_record();
    void on_enable_audio();
    void on_disable_audio();
    void on_format_sd();
    void on_camera_reboot();
    void on_delete_camera();
    void on_flipmirror(const QString &mirrorFlip);
    void on_osdset(const QString &value);
    void on_privmodeset(const QString &value);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void closePages();
    // Sizes the page to the content area and shows it alone.
    void openPage(SettingPage *page);
    // stream_record_setup with the record's other values and this muxaudio.
    void setupAudio(bool audio);

    OxaClient *m_client;
    MessageDialog *m_msgDlg;
    QString m_jid;
    QString m_name;
    QString m_recordDir;
    QString m_snapDir;
    QString m_languageBase;
    // The picture settings last shown, "1" or "0" each.
    QString m_mirror = QStringLiteral("0");
    QString m_flip = QStringLiteral("0");
    QString m_osd = QStringLiteral("0");
    QString m_priv = QStringLiteral("0");
    bool m_cardError = false;

    QFrame *m_menu;
    QFrame *m_content;
    QList<QPushButton *> m_menuButtons;
    QPushButton *m_back;
    QList<SettingPage *> m_pages;
    SysToolsDialog *m_sysTools;
    updateSettingDialog *m_update;
    capturesettingDlg *m_capture;
    RecordSettingDialog *m_record;
    accountSettingDialog *m_account;
    LanguageSettingDialog *m_language;
    WirelessSettingDialog *m_wireless;
};
