// The main window's side of the Weibo share: opening the share settings
// of the current camera over the view.
#include "Main_Window.h"

#include "BCP.h"
#include "OxaClient.h"
#include "SINADialog.h"
#include "TitleBar.h"

void Main_Window::openShare()
{
    if (m_cameraJid.isEmpty()) {
        tell(tr("Microblog Share Setting"), tr("Camera is not ready for setting."));
        return;
    }
    if (!m_shareDlg) {
        m_shareDlg = new SINADialog(m_client, m_msgDlg, this);
        connect(m_shareDlg, &QDialog::finished, this, &Main_Window::on_share_finished);
    }
    setTitle(QT_TR_NOOP("Microblog Share Setting"));
    m_shareDlg->setup(m_cameraJid, QString(), QString(), 1);
    m_shareDlg->setGeometry(0, TitleBar::k_height, width(), height() - TitleBar::k_height);
    m_shareDlg->show();
    m_shareDlg->raise();
    coverView();
    // The camera's answer fills the page (OxaClient::OnWeiboReceived).
    m_client->command(&BCP::sendStatusWeibo, m_cameraJid);
}

void Main_Window::on_share_finished()
{
    // The same title as after the settings window: what runs underneath.
    on_setting_finished();
}
