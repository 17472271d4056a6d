// The main window's side of the settings window: opening it for the
// current camera and acting on what it relays.
#include "Main_Window.h"

#include "BCP.h"
#include "Language.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SettingDialog.h"
#include "TitleBar.h"
#include "accountsCache.h"

#include <QTimer>

void Main_Window::openSettings()
{
    if (m_cameraJid.isEmpty()) {
        tell(tr("Setting"), tr("Camera is not ready for setting."));
        return;
    }
    if (!m_settingDlg) {
        m_settingDlg = new SettingDialog(m_client, m_msgDlg, m_loginDialog->store(), this);
        connect(m_settingDlg, &SettingDialog::setting_finished, this, &Main_Window::on_setting_finished);
        connect(m_settingDlg, &SettingDialog::dl_flag_path_changed, this, &Main_Window::on_dl_flag_path_changed);
        connect(m_settingDlg, &SettingDialog::flipmirror_set, this, &Main_Window::on_flipmirror_set);
        connect(m_settingDlg, &SettingDialog::passwd_changed, this, &Main_Window::on_logout_slot);
        connect(m_settingDlg, &SettingDialog::language_setting, this, &Main_Window::on_language_setting);
        connect(m_settingDlg, &SettingDialog::need_reconnect, this, &Main_Window::on_need_reconnect);
        connect(m_settingDlg, &SettingDialog::deletecamera, this, &Main_Window::on_delete_camera_slot);
        connect(m_settingDlg, &SettingDialog::setting_updateViewer, this, &Main_Window::slot_check_update);
    }
    setTitle(QT_TR_NOOP("Setting"));
    m_settingDlg->setup(m_cameraJid, cameraId(), m_downloadDir, m_snapshotDir, Language::currentBaseName());
    m_settingDlg->setGeometry(0, TitleBar::k_height, width(), height() - TitleBar::k_height);
    m_settingDlg->show();
    m_settingDlg->raise();
    // Questions of the pages show above the window.
    m_msgDlg->raise();
    coverView();
}

void Main_Window::on_setting_finished()
{
    // The sound comes back a moment after the panel has gone.
    QTimer::singleShot(300, this, &Main_Window::on_start_audio_play);
    if (m_viewAfterSettings) {
        m_viewAfterSettings = false;
        start_live_view();
        return;
    }
    // Back to what runs underneath: the view goes on while settings show.
    if (!m_viewing)
        setTitle(QT_TR_NOOP("Welcome"));
    else if (m_kind == KindPlayback)
        setTitle(QT_TR_NOOP("Remote Playback"));
    else
        setTitle(QT_TR_NOOP("Live View"), m_busy ? QStringLiteral("..") : QString());
}

void Main_Window::on_dl_flag_path_changed(const QString &path, const QString &snap)
{
    m_downloadDir = path;
    m_snapshotDir = snap;
    // With the record of the account that signed in: a Weibo account's
    // ("sina_<uid>"), never the bound camera's, which this user did not
    // sign in as.
    m_loginDialog->store()->setCaptureDirs(m_jid.section(QLatin1Char('@'), 0, 0), path, snap);
}

void Main_Window::on_flipmirror_set(const QString &mirrorFlip)
{
    m_client->command(&BCP::sendMirrorFlip, m_cameraJid, mirrorFlip.toInt());
}

void Main_Window::on_delete_camera_slot()
{
    // Unbound by the user: never bound again by itself at the next sign-in.
    if (m_weiboLogin)
        m_loginDialog->setWeiboBoundCamera(QString(), QString());
    stop_view_playing();
    QTimer::singleShot(100, this, &Main_Window::on_logout_slot);
}
