// The main window's side of the application upgrade: the settings' check
// opens the download dialog, and the viewing stops while an installer
// downloads.
#include "Main_Window.h"

#include "MessageDialog.h"
#include "TolvexDownloadDialog.h"

void Main_Window::setupUpgrade()
{
    m_downloadDlg = new TolvexDownloadDialog(this);
    m_downloadDlg->setMessageDialog(m_msgDlg);
    connect(m_downloadDlg, &TolvexDownloadDialog::upgrade_signal, this, &Main_Window::on_upgrade_signal);
}

void Main_Window::slot_check_update()
{
    // The dialog shows itself once the service's descriptor offers a newer
    // release, or tells why it could not check.
    m_downloadDlg->checkForUpdate();
}

void Main_Window::on_upgrade_signal(const QString &what)
{
    if (what == QLatin1String("start upgrade")) {
        m_downloadDlg->show();
        m_downloadDlg->raise();
        stop_view_playing();
    } else if (what == QLatin1String("cancel upgrade")) {
        start_live_view();
    }
}
