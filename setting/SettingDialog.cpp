/*
 * Builds one camera's settings panel: a fixed-width menu frame on the left, made from the k_menu
 * table, and a content frame that holds seven page widgets, of which openPage shows one at a time.
 * The menu slots act on the camera last passed to setup. They read its DeviceRecord from the
 * session, stop or warn when a page needs data that is missing, then init and show the page. Page
 * signals are either turned into BCP commands through m_client->command for m_jid, or re-emitted
 * to the main window. The dialog has no layout, so resizeEvent places the menu, the content frame
 * and every page by hand.
 */
#include "SettingDialog.h"

#include "LanguageSettingDialog.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "RecordSettingDialog.h"
#include "SysToolsDialog.h"
#include "WirelessSettingDialog.h"
#include "accountSettingDialog.h"
#include "capturesettingDlg.h"
#include "updateSettingDialog.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QPushButton>

namespace {

// resizeEvent gives the content frame whatever width is left; for example, a 1000-pixel-wide
// dialog leaves 760 pixels for the pages.
constexpr int k_menuWidth = 240;   // pixels

// Menu entries: object name and text, in menu order.
struct MenuEntry
{
    // The button's object name, read as Latin-1.
    const char *name;
    // The untranslated source text; tr() turns it into the label in retranslate.
    const char *text;
    // The slot that the button's clicked signal is connected to.
    void (SettingDialog::*open)();
};

// retranslate pairs k_menu[i] with m_menuButtons[i], so the table order is the button order;
// adding an entry adds a button with no other change.
const MenuEntry k_menu[] = {
    {"account_setting", QT_TRANSLATE_NOOP("SettingDialog", "Account Setting              ＞"),
     &SettingDialog::on_account_setting_clicked},
    {"recording_setting", QT_TRANSLATE_NOOP("SettingDialog", "Recording Setting            >"),
     &SettingDialog::on_recording_setting_clicked},
    {"firmware_update", QT_TRANSLATE_NOOP("SettingDialog", "Update Setting                >"),
     &SettingDialog::on_firmware_update_clicked},
    {"wireless_setting", QT_TRANSLATE_NOOP("SettingDialog", "Wireless Setting               >"),
     &SettingDialog::on_wireless_setting_clicked},
    {"capture_setting", QT_TRANSLATE_NOOP("SettingDialog", "Capture Setting               >"),
     &SettingDialog::on_capture_setting_clicked},
    {"lang_setting", QT_TRANSLATE_NOOP("SettingDialog", "Language Setting            >"),
     &SettingDialog::on_lang_setting_clicked},
    {"systemtools", QT_TRANSLATE_NOOP("SettingDialog", "System Tools                    >"),
     &SettingDialog::on_systemtools_clicked},
};

// Turns a state into the "1"/"0" strings that the system tools page and mirrorFlip() use.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

SettingDialog::SettingDialog(OxaClient *client, MessageDialog *msgDlg, accountsCache *store, QWidget *parent)
    : QDialog(parent), m_client(client), m_msgDlg(msgDlg)
{
    setObjectName(QStringLiteral("SettingDialog"));
    // A panel inside the main window, not a window of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    // The panel fills its own background, so what lies behind it in the main window does not show
    // through.
    setAutoFillBackground(true);

    m_menu = new QFrame(this);
    m_menu->setObjectName(QStringLiteral("menu"));
    // The entries' texts carry their own padding up to the ">".
    m_menu->setStyleSheet(QStringLiteral("QPushButton:flat { text-align: left; padding: 6px 8px; }"));
    auto *menuLayout = new QVBoxLayout(m_menu);
    // Each entry gives one flat button, connected through its member-function pointer; its text is
    // set later by retranslate.
    for (const MenuEntry &entry : k_menu) {
        auto *button = new QPushButton(m_menu);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setFlat(true);
        menuLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, entry.open);
        m_menuButtons << button;
    }
    menuLayout->addStretch();
    // Added after the stretch, so Back sits at the bottom of the menu.
    m_back = new QPushButton(m_menu);
    m_back->setObjectName(QStringLiteral("pushButton_ok"));
    menuLayout->addWidget(m_back);
    connect(m_back, &QPushButton::clicked, this, &SettingDialog::on_pushButton_ok_clicked);
    m_content = new QFrame(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFrameShape(QFrame::StyledPanel);

    m_sysTools = new SysToolsDialog(client, msgDlg, m_content);
    m_update = new updateSettingDialog(client, msgDlg, m_content);
    m_capture = new capturesettingDlg(m_content);
    m_record = new RecordSettingDialog(msgDlg, m_content);
    m_account = new accountSettingDialog(client, msgDlg, store, m_content);
    m_language = new LanguageSettingDialog(m_content);
    m_wireless = new WirelessSettingDialog(client, msgDlg, m_content);
    // closePages and resizeEvent reach only the pages listed here; a page left out would never be
    // hidden or resized.
    m_pages = {m_sysTools, m_update, m_capture, m_record, m_account, m_language, m_wireless};

    connect(m_sysTools, &SysToolsDialog::reboot_camera, this, &SettingDialog::on_camera_reboot);
    connect(m_sysTools, &SysToolsDialog::systool_set_freq, this, &SettingDialog::on_set_freq);
    connect(m_sysTools, &SysToolsDialog::flipmirror_set, this, &SettingDialog::on_flipmirror);
    connect(m_sysTools, &SysToolsDialog::osd_set, this, &SettingDialog::on_osdset);
    connect(m_sysTools, &SysToolsDialog::priv_set, this, &SettingDialog::on_privmodeset);
    connect(m_sysTools, &SysToolsDialog::deleteCamera, this, &SettingDialog::on_delete_camera);
    connect(m_update, &updateSettingDialog::updateViewer, this, &SettingDialog::setting_updateViewer);
    connect(m_capture, &capturesettingDlg::dl_flag_path_changed, this, &SettingDialog::on_dl_flag_path_changed);
    connect(m_record, &RecordSettingDialog::start_record, this, &SettingDialog::on_start_record);
    connect(m_record, &RecordSettingDialog::stop_record, this, &SettingDialog::on_stop_record);
    connect(m_record, &RecordSettingDialog::enable_audio, this, &SettingDialog::on_enable_audio);
    connect(m_record, &RecordSettingDialog::disable_audio, this, &SettingDialog::on_disable_audio);
    connect(m_record, &RecordSettingDialog::format_sd, this, &SettingDialog::on_format_sd);
    connect(m_record, &RecordSettingDialog::ftp_set_changed, this, &SettingDialog::on_ftp_set_changed);
    // The FTP replies go straight to the record page and answer the sendFtpInfoRequest sent when
    // that page is opened.
    connect(m_client, &OxaClient::OnFtpInfoResponse, m_record, &RecordSettingDialog::set_ftp_info);
    connect(m_client, &OxaClient::OnFtpRecordSetResponse, m_record, &RecordSettingDialog::set_ftp_response);
    connect(m_account, &accountSettingDialog::passwd_changed, this, &SettingDialog::on_passwd_changed_solt);
    connect(m_account, &accountSettingDialog::deleteCamera, this, &SettingDialog::on_delete_camera);
    connect(m_language, &LanguageSettingDialog::language_changed, this, &SettingDialog::language_setting);
    connect(m_wireless, &WirelessSettingDialog::wireless_setting, this, &SettingDialog::need_reconnect);
    // Sets the first texts; changeEvent runs this again on each LanguageChange.
    retranslate();
}

void SettingDialog::retranslate()
{
    for (int i = 0; i < m_menuButtons.size(); ++i)
        m_menuButtons[i]->setText(tr(k_menu[i].text));
    m_back->setText(tr("Back"));
    setWindowTitle(tr("Setting"));
}

void SettingDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void SettingDialog::resizeEvent(QResizeEvent *event)
{
    // Placed by hand because the dialog itself has no layout.
    m_menu->setGeometry(0, 0, k_menuWidth, height());
    m_content->setGeometry(k_menuWidth, 0, width() - k_menuWidth, height());
    // Hidden pages are resized too, so any page opened later already fits the content area.
    for (SettingPage *page : qAsConst(m_pages))
        page->setGeometry(m_content->rect());
    QDialog::resizeEvent(event);
}

void SettingDialog::setup(const QString &jid, const QString &name, const QString &recordDir, const QString &snapDir,
                          const QString &language)
{
    m_jid = jid;
    m_name = name;
    m_recordDir = recordDir;
    m_snapDir = snapDir;
    m_languageBase = language;
    // Hides any page left open for a previous camera.
    closePages();
}

void SettingDialog::closePages()
{
    for (SettingPage *page : qAsConst(m_pages))
        page->hide();
}

void SettingDialog::openPage(SettingPage *page)
{
    // Hiding every page first keeps exactly one page visible; raise puts it above its siblings.
    closePages();
    page->setGeometry(m_content->rect());
    page->show();
    page->raise();
}

// --- Menu -----------------------------------------------------------------

void SettingDialog::on_account_setting_clicked()
{
    m_account->init(m_jid);
    openPage(m_account);
}

void SettingDialog::on_recording_setting_clicked()
{
    // The FTP request is sent before the storage check, so it goes out even when the page is then
    // refused.
    m_client->command(&BCP::sendFtpInfoRequest, m_jid);
    const DeviceRecord *record = m_client->deviceRecord(m_jid);
    // Only a record whose storage is false blocks the page; with no record the page opens with
    // recording, audio and card error all false.
    if (record && !record->storage) {
        m_msgDlg->showMessage(tr("Note"), tr("Your device doesn't have storage"));
        return;
    }
    // Any nonzero sd_state counts as a card error; for example, sd_state 2 gives true.
    m_cardError = record && record->sd_state != 0;
    openPage(m_record);
    m_record->init(m_jid, record && record->recording, record && record->muxaudio, m_cardError);
}

void SettingDialog::on_firmware_update_clicked()
{
    // With no record, the update page shows a message, while the wireless and system tools pages
    // just return.
    if (!m_client->deviceRecord(m_jid)) {
        m_msgDlg->showMessage(tr("Update Setting"), tr("Camera is not ready for update setting."));
        return;
    }
    openPage(m_update);
    m_update->init(m_jid);
}

void SettingDialog::on_wireless_setting_clicked()
{
    if (!m_client->deviceRecord(m_jid))
        return;
    openPage(m_wireless);
    m_wireless->init(m_jid);
}

void SettingDialog::on_capture_setting_clicked()
{
    m_capture->init(m_recordDir, m_snapDir);
    openPage(m_capture);
}

void SettingDialog::on_lang_setting_clicked()
{
    m_language->init(m_languageBase);
    openPage(m_language);
}

void SettingDialog::on_systemtools_clicked()
{
    const DeviceRecord *record = m_client->deviceRecord(m_jid);
    if (!record)
        return;
    // mirror_flip holds two digits: the tens digit is mirror and the ones digit is flip. For
    // example, 10 gives mirror "1" and flip "0", and 1 gives mirror "0" and flip "1".
    m_mirror = flag(record->mirror_flip / 10 != 0);
    m_flip = flag(record->mirror_flip % 10 != 0);
    m_osd = flag(record->osd_state);
    m_priv = flag(record->priv_mode);
    m_sysTools->init(m_jid, *record, m_mirror, m_flip, m_osd, m_priv);
    openPage(m_sysTools);
}

void SettingDialog::on_pushButton_ok_clicked()
{
    // Back hides the pages, tells the main window and closes the panel.
    closePages();
    emit setting_finished();
    close();
}

void SettingDialog::on_passwd_changed_solt()
{
    emit passwd_changed();
    close();
}

// --- Relays and commands ----------------------------------------------------

void SettingDialog::on_dl_flag_path_changed(const QString &path, const QString &snap)
{
    // Kept so that the next opening of the capture page shows the new folders.
    m_recordDir = path;
    m_snapDir = snap;
    emit dl_flag_path_changed(path, snap);
}

void SettingDialog::on_ftp_set_changed(const QString &barejid, const QString &ftp_ip, const QString &ftp_user_name,
                                       const QString &ftp_passwd, const QString &ftp_flg)
{
    const DeviceRecord *record = m_client->deviceRecord(barejid);
    // With no record, the command is sent anyway.
    if (record && record->recording) {
        // The camera would not take the profile now; say so rather than
        // leave the page waiting for an answer that never comes.
        m_record->refuseWhileRecording();
        return;
    }
    qDebug() << "recording is stop";
    m_client->command(&BCP::sendSetRecordingFtp, barejid, ftp_ip, ftp_user_name, ftp_passwd, ftp_flg);
}

void SettingDialog::on_set_freq(const QString &freq)
{
    m_client->command(&BCP::sendVideoFreq, m_jid, freq);
}

void SettingDialog::on_start_record()
{
    m_client->command(&BCP::sendStreamRecordStart, m_jid);
    // The page is marked as recording right after the command goes out, without waiting for the
    // camera to answer.
    m_record->setRecording(true);
}

void SettingDialog::on_stop_record()
{
    m_client->command(&BCP::sendStreamRecordStop, m_jid);
    m_record->setRecording(false);
}

void SettingDialog::setupAudio(bool audio)
{
    const DeviceRecord *record = m_client->deviceRecord(m_jid);
    // Each value falls back to false when there is no record. For example, trigger on, mode off,
    // osd on and audio true send (1, 0, 1, 1).
    const bool trigger = record && record->trigger_mode;
    const bool mode = record && record->recording_mode;
    const bool osd = record && record->enable_osd;
    m_client->command(&BCP::sendStreamRecordSetup, m_jid, int(trigger), int(mode), int(osd), int(audio));
    // A running recording takes the new setting only when restarted.
    if (record && record->recording) {
        // Stop is sent before start, so the camera restarts the recording rather than starting one
        // twice.
        m_client->command(&BCP::sendStreamRecordStop, m_jid);
        m_client->command(&BCP::sendStreamRecordStart, m_jid);
    }
    // The page shows the new audio state whether or not a recording was restarted.
    m_record->setAudio(audio);
}

void SettingDialog::on_enable_audio()
{
    setupAudio(true);
}

void SettingDialog::on_disable_audio()
{
    setupAudio(false);
}

void SettingDialog::on_format_sd()
{
    m_client->command(&BCP::sendSdFormat, m_jid);
    // The main window is asked to reconnect right after formatting; the same happens after a
    // reboot.
    emit need_reconnect();
}

void SettingDialog::on_camera_reboot()
{
    m_client->command(&BCP::sendDeviceReboot, m_jid);
    emit need_reconnect();
}

void SettingDialog::on_delete_camera()
{
    // Both the system tools page and the account page lead here; the camera is removed from the
    // session before the main window hears of it.
    m_client->removeCamera(m_jid);
    emit deletecamera();
}

void SettingDialog::on_flipmirror(const QString &mirrorFlip)
{
    // The string is mirror then flip, one character each; for example, "10" gives mirror "1" and
    // flip "0", which mirrorFlip() joins back together. No command is sent here; the value only
    // goes to the main window.
    m_mirror = mirrorFlip.left(1);
    m_flip = mirrorFlip.mid(1, 1);
    emit flipmirror_set(mirrorFlip);
}

void SettingDialog::on_osdset(const QString &value)
{
    // Stored first so the value last shown stays in step with what was sent.
    m_osd = value;
    m_client->command(&BCP::sendSetOsdState, m_jid, value);
}

void SettingDialog::on_privmodeset(const QString &value)
{
    m_priv = value;
    m_client->command(&BCP::sendSetPrivMode, m_jid, value);
}
