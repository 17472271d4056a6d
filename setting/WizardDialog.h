#pragma once

#include "AccessPointList.h"

#include <QAudio>
#include <QBuffer>
#include <QDialog>
#include <QTimer>

class QAudioOutput;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class UpnpControl;

// Puts an offline camera on a wireless network by sound: lists the
// networks the computer sees (NetworkManager), plays the chosen name and
// key as DTMF tones (WizardTones) to the camera's microphone, then counts
// 60 s down. The main window calls cameraOnline() when the camera signs in:
// the wizard is then accepted. Pages: 0 offline notice, 1 wireless
// settings, 2 countdown, 3 failure. GUI thread.
class WizardDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int k_countdownSeconds = 60;

    // upnp (not owned) serves "Clear WiFi" for the camera cameraJid.
    WizardDialog(UpnpControl *upnp, const QString &cameraJid, QWidget *parent = nullptr);
    ~WizardDialog() override;

    int page() const;
    int countdown() const { return m_countdown; }
    // One countdown step; tests shorten it.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }
    // The camera came online: the set-up worked.
    void cameraOnline();

public slots:
    void on_btn_clear_wifi_clicked();
    void on_btn_try_clicked();
    void on_btn_switch_clicked();
    void on_btn_setwireless_clicked();
    void on_checkBox_toggled(bool checked);
    void on_btn_play_clicked();
    void on_btn_cancle_clicked();
    void finishedPlaying(QAudio::State state);
    void on_timer_timeout();
    void on_btn_leave_clicked();

private:
    void releaseOutput();
    void onActionFinished(const QString &action, bool ok, const QString &error);

    UpnpControl *m_upnp;
    QString m_cameraJid;
    AccessPointTable m_table;
    QVector<int> m_tones;
    QByteArray m_pcm;
    QBuffer m_buffer;
    QAudioOutput *m_output = nullptr;   // while playing
    QTimer m_timer;                     // the countdown, once a second
    int m_countdown = k_countdownSeconds;

    QStackedWidget *m_pages;
    QLabel *m_status;       // page 0: what Clear WiFi did
    QComboBox *m_ssid;
    QLineEdit *m_password;
    QCheckBox *m_show;
    QPushButton *m_play;
    QLabel *m_countdownLabel;
};
