// The main window's home automation and alarms: the camera's alarm blinks
// the home item and goes to the desktop as a notification; the alarm record
// opens over the view.
#include "Main_Window.h"

#include "AlarmNotifier.h"
#include "AlterDialog.h"
#include "MessageDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"

namespace {

const QString k_alarmPair = QStringLiteral("alarm:alarm_happened");

} // namespace

AlterDialog *Main_Window::alarmRecord() const
{
    return m_alarmRecord;
}

void Main_Window::openHomeAutomation()
{
    m_naviBar->setAlarmPending(false);
    notAvailableYet(tr("Home Automation"));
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
    if (jid != m_cameraJid)
        return;
    if (type == QLatin1String("device") && parameter == k_alarmPair)
        on_alarm_happend();
}
