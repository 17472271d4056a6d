// The main window's home automation and alarms: the camera's alarm blinks
// the home item and goes to the desktop as a notification; the alarm record
// opens over the view.
#include "Main_Window.h"

#include "AlarmNotifier.h"
#include "AlterDialog.h"
#include "MessageDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "SensorDialog.h"

AlterDialog *Main_Window::alarmRecord() const
{
    return m_alarmRecord;
}

SensorDialog *Main_Window::ensureSensorDialog()
{
    if (!m_sensorDlg) {
        m_sensorDlg = new SensorDialog(m_client, m_msgDlg, m_cameraJid, this);
        m_sensorDlg->hide();
        connect(m_sensorDlg, &SensorDialog::alarm_happend, this, &Main_Window::on_alarm_happend);
        connect(m_sensorDlg, &SensorDialog::show_alarm_dialog, this, &Main_Window::on_item_clicked);
        connect(this, &Main_Window::view_resize, m_sensorDlg,
                [this](int width, int height) { m_sensorDlg->resize(width - 1, height - 36); });
    }
    return m_sensorDlg;
}

void Main_Window::openHomeAutomation()
{
    if (m_cameraJid.isEmpty())
        return;
    m_naviBar->setAlarmPending(false);
    SensorDialog *dialog = ensureSensorDialog();
    dialog->show();
    dialog->raise();
    dialog->refresh();
}

void Main_Window::openAlarmRecords()
{
    openAlarmRecordOf(m_cameraJid);
}

void Main_Window::openAlarmRecordOf(const QString &cameraJid)
{
    // A notification of a camera this window no longer shows opens nothing.
    if (cameraJid.isEmpty() || cameraJid != m_cameraJid)
        return;
    m_naviBar->setAlarmPending(false);
    if (m_alarmRecord) {
        m_alarmRecord->raise();
        return;
    }
    m_alarmRecord = new AlterDialog(this, m_cameraJid, QString(), m_msgDlg);
    m_alarmRecord->setAttribute(Qt::WA_DeleteOnClose);
    m_alarmRecord->show();
    m_alarmRecord->raise();
}

void Main_Window::on_alarm_happend()
{
    m_naviBar->setAlarmPending(true);
    if (!m_alarmNotifier) {
        m_alarmNotifier = new AlarmNotifier(this);
        connect(m_alarmNotifier, &AlarmNotifier::openRecord, this, &Main_Window::openAlarmRecordOf);
    }
    m_alarmNotifier->notify(m_cameraJid);
}

void Main_Window::onHomeResponse(const QString &jid, const QString &type, const QString &parameter)
{
    // The sensor view keeps the camera's devices even while hidden, and
    // relays its alarms.
    if (jid == m_cameraJid && !m_cameraJid.isEmpty())
        ensureSensorDialog()->on_zwave_response(jid, type, parameter);
}
