// The main window's side of a Weibo sign-in: the service account
// "sina_<uid>" has the camera bound to it as a roster contact. When no
// camera shows within the presence wait, the camera bound before is bound
// again with the identifier and password its binding used, or, when none
// is remembered or that fails, the user binds one; the camera's presence
// then starts the live view as for a camera login.
#include "Main_Window.h"

#include "LoginDialog.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SINADialog.h"
#include "TitleBar.h"

void Main_Window::startWeiboLogin()
{
    m_weiboName = m_loginDialog->weiboName();
    m_rosterCamera.clear();
}

void Main_Window::on_rosterChanged(const QString &jid)
{
    // Whether the roster's camera is online is decided at the end of the
    // presence wait: the roster comes before the presences, and judging it
    // here would call an online camera offline.
    if (m_weiboLogin && !jid.isEmpty() && jid != m_jid)
        m_rosterCamera = jid;
}

void Main_Window::need_bind_slot_right_now()
{
    showMidStatus(false);
    if (!m_rosterCamera.isEmpty()) {
        // Bound, and not online: the offline camera's way.
        m_cameraJid = m_rosterCamera;
        setTitle(nullptr);
        slot_presence_offline();
        return;
    }
    setTitle(QT_TR_NOOP("Bind Camera"));
    if (!m_loginDialog->weiboBoundJid().isEmpty()) {
        // The contact list has lost the camera this account was bound to.
        m_awaitingBoundCamera = true;
        m_loginDialog->requestWeiboBoundCamera();
        return;
    }
    openBindDialog();
}

void Main_Window::onBoundCameraReady(const QString &jid, const QString &password)
{
    if (!m_awaitingBoundCamera)
        return;
    m_awaitingBoundCamera = false;
    if (m_presenceSeen)
        return;
    if (jid.isEmpty() || password.isEmpty()) {
        openBindDialog();
        return;
    }
    m_rebinding = true;
    // The same check as the binding dialog's: the account tool signs in as
    // the camera with that password before the contact is added.
    m_client->addCamera(m_server, jid, password, QStringLiteral("Home"), jid.section(QLatin1Char('@'), 0, 0));
}

void Main_Window::on_add_process_finished(bool ok)
{
    // The binding dialog's own adds are its business.
    if (!m_rebinding)
        return;
    m_rebinding = false;
    // Bound again: the camera's presence follows and starts the view.
    if (ok)
        return;
    openBindDialog();
    tell(tr("Bind Camera"), tr("The Camera you want to bind has been bound to this account or make sure the "
                               "informatin you input is correct!"));
}

SINADialog *Main_Window::bindDialog() const
{
    return m_bindDlg;
}

void Main_Window::openBindDialog()
{
    if (!m_bindDlg) {
        m_bindDlg = new SINADialog(m_client, m_msgDlg, this);
        m_bindDlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_bindDlg, &SINADialog::need_redo, this, &Main_Window::relogin, Qt::QueuedConnection);
        connect(m_bindDlg, &SINADialog::cameraBound, m_loginDialog, &LoginDialog::setWeiboBoundCamera);
    }
    m_bindDlg->setup(QString(), m_loginDialog->weiboUid(), m_weiboName, 0);
    m_bindDlg->setGeometry(0, TitleBar::k_height, width(), height() - TitleBar::k_height);
    m_bindDlg->show();
    m_bindDlg->raise();
}

void Main_Window::onWeiboCameraOnline(const QString &jid)
{
    if (m_bindDlg)
        m_bindDlg->close();
    // The record keeps the camera bound first.
    const QString bound = m_loginDialog->weiboBoundJid();
    if (bound.isEmpty())
        m_loginDialog->setWeiboBoundJid(jid);
    else if (bound.compare(jid, Qt::CaseInsensitive) != 0)
        tell(tr("Bound Error"), tr("Your sina account has already bound to a camera,so turn to the original one."));
    if (!m_weiboName.isEmpty())
        slot_got_sinaname();
}

void Main_Window::slot_got_sinaname()
{
    setStatus(tr("Camera %1 is online").arg(cameraId()) + QLatin1Char('\n')
              + tr("Microblog account: %1").arg(m_weiboName));
}

void Main_Window::relogin()
{
    // Back to the login dialog, through the same log-out as the user item.
    on_logout_slot();
}
