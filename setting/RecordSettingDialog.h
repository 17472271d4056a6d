#pragma once

#include "SettingPage.h"

#include <QTimer>

class MessageDialog;
class QCheckBox;
class QLineEdit;

// Card recording, recording sound, card formatting and the camera's FTP
// upload profile. Shows state and raises signals; the settings window
// sends the commands and feeds the answers back.
class RecordSettingDialog : public SettingPage
{
    Q_OBJECT

public:
    static constexpr int k_formatDelayMs = 1000;   // the format question after opening

    RecordSettingDialog(MessageDialog *msgDlg, QWidget *parent);

    // Shows the page's state; a card error brings the format question one
    // second later (once per opening).
    void init(const QString &jid, bool recording, bool audio, bool cardError);
    void setRecording(bool recording);
    void setAudio(bool audio);
    bool recording() const { return m_recording; }
    // The settings window refused to send the profile: the camera records.
    void refuseWhileRecording();

signals:
    void start_record();
    void stop_record();
    void enable_audio();
    void disable_audio();
    void format_sd();
    void dl_flag_path_changed(bool live_flag, bool playback_flag, const QString &path);
    void ftp_set_changed(const QString &barejid, const QString &ftp_ip, const QString &ftp_user_name,
                         const QString &ftp_passwd, const QString &ftp_flg);

public slots:
    void on_ok_btn_clicked();
    void on_cancel_btn_clicked();
    void on_ftpcheck_clicked();
    void set_ftp_info(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                      const QString &ftp_passwd, const QString &ftp_flag);
    void set_ftp_response(const QString &jid, int result);
    void on_msgDlg(const QString &command);
    void on_start_rcd_clicked();
    void on_stop_rcd_clicked();
    void on_enableaudio_clicked();
    void on_disableaudio_clicked();
    void on_format_sd();

protected:
    void retranslate() override;

private:
    // Button pairs: the current state's button checked and disabled.
    static void showPair(QPushButton *current, QPushButton *other);
    // A click that checked the button raises its signal; any click then
    // shows the pair as the state says.
    void pairClicked(QPushButton *button, void (RecordSettingDialog::*raise)());
    void updateFields();
    void note(const QString &text, bool closeAfter = false);

    MessageDialog *m_msgDlg;
    bool m_recording = false;
    bool m_audio = false;
    bool m_ftpEnabled = false;
    bool m_cardError = false;
    // The folder of an ftp_ip that names the camera itself: not shown, but
    // kept so that saving the profile again does not drop it.
    QString m_hiddenFolder;
    QTimer m_formatTimer;

    QLabel *m_statusPicture;
    QPushButton *m_start, *m_stop, *m_enableAudio, *m_disableAudio, *m_ok;
    QCheckBox *m_ftpCheck;
    QLabel *m_ipLabel, *m_userLabel, *m_passwdLabel, *m_pathLabel, *m_hint, *m_ftpTitle;
    QLineEdit *m_ip, *m_user, *m_passwd, *m_path;
};
