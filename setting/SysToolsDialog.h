#pragma once

#include "SettingPage.h"

#include <QDateTime>

#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QRadioButton;
class MessageDialog;
class OxaClient;
struct DeviceRecord;

// System tools of the camera: mains frequency, on-screen display, privacy,
// mirror/flip, the camera's time zone and reboot. Raises signals for the
// settings window to act on; only the time zone goes to the camera from
// here, through the session.
class SysToolsDialog : public SettingPage
{
    Q_OBJECT

public:
    SysToolsDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent);

    // Shows the camera's values from its record. The frequency, OSD and
    // privacy buttons act only after this, so setting them sends nothing.
    void init(const QString &jid, const DeviceRecord &record, const QString &mirror, const QString &flip,
              const QString &osd, const QString &priv);
    // The clock the offset is measured against (UTC now unless a test sets one).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    int offsetHours() const { return m_offset; }

signals:
    void reboot_camera();
    void systool_set_freq(const QString &freq);
    void flipmirror_set(const QString &mirrorFlip);
    void osd_set(const QString &value);
    void priv_set(const QString &value);
    void deleteCamera();

public slots:
    void on_radio_std_60_clicked();
    void on_radio_std_50_clicked();
    void on_radio_priv_off_clicked();
    void on_radio_priv_on_clicked();
    void on_radio_osd_off_clicked();
    void on_radio_osd_on_clicked();
    void on_dateTimeEdit_editingFinished();
    void on_checkBox_Mirror_toggled(bool checked);
    void on_checkBox_Flip_toggled(bool checked);
    void on_btn_back_clicked();
    void on_rebootcamera_clicked();
    void on_msgDlg(const QString &command);

protected:
    void retranslate() override;

private:
    QRadioButton *radio(const char *name);

    OxaClient *m_client;
    MessageDialog *m_msgDlg;
    std::function<QDateTime()> m_clock;
    bool m_initialised = false;
    QString m_mirror = QStringLiteral("0");
    QString m_flip = QStringLiteral("0");
    int m_offset = 0;   // hours, -12 ... +12

    QRadioButton *m_std50, *m_std60, *m_osdOn, *m_osdOff, *m_privOn, *m_privOff;
    QCheckBox *m_mirrorBox, *m_flipBox;
    QDateTimeEdit *m_time;
    QPushButton *m_reboot;
    QGroupBox *m_stdGroup, *m_flipGroup, *m_osdGroup, *m_privGroup, *m_timeGroup;
};
