/*
 * A settings page for one camera's card recording, sound recording, card formatting and FTP upload
 * profile. The paired toggle buttons raise request signals, then redraw from whatever state the
 * settings window has set. The FTP form is filled by set_ftp_info, sent by OK as ftp_set_changed
 * and confirmed by set_ftp_response; answers for another jid are ignored. A single-shot timer asks
 * about formatting a faulty card after opening, and message dialog commands return through
 * on_msgDlg.
 */
#include "RecordSettingDialog.h"

#include "MessageDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Checkable, so a click flips the checked state before pairClicked reads it.
QPushButton *newToggle(const char *name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    return button;
}

QLineEdit *newField(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

RecordSettingDialog::RecordSettingDialog(MessageDialog *msgDlg, QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Recording Setting"), parent), m_msgDlg(msgDlg)
{
    setObjectName(QStringLiteral("RecordSettingDialog"));
    m_statusPicture = new QLabel(this);
    m_statusPicture->setObjectName(QStringLiteral("record_status"));
    m_start = newToggle("start_rcd", this);
    m_stop = newToggle("stop_rcd", this);
    m_enableAudio = newToggle("enableaudio", this);
    m_disableAudio = newToggle("disableaudio", this);
    auto *grid = new QGridLayout;
    // The status picture spans both rows, beside the recording pair and the sound pair.
    grid->addWidget(m_statusPicture, 0, 0, 2, 1);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(m_stop, 0, 2);
    grid->addWidget(m_enableAudio, 1, 1);
    grid->addWidget(m_disableAudio, 1, 2);
    body()->addLayout(grid);

    m_ftpTitle = new QLabel(this);
    m_ftpCheck = new QCheckBox(this);
    m_ftpCheck->setObjectName(QStringLiteral("ftpcheck"));
    m_ip = newField("ftp_ip_edit", this);
    m_user = newField("ftp_user_edit", this);
    m_passwd = newField("ftp_passwd_edit", this);
    // A secret: never shown as typed.
    m_passwd->setEchoMode(QLineEdit::Password);
    m_path = newField("ftp_path_edit", this);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    auto *form = new QFormLayout;
    m_ipLabel = new QLabel(this);
    m_userLabel = new QLabel(this);
    m_passwdLabel = new QLabel(this);
    m_pathLabel = new QLabel(this);
    form->addRow(m_ipLabel, m_ip);
    form->addRow(m_userLabel, m_user);
    form->addRow(m_passwdLabel, m_passwd);
    form->addRow(m_pathLabel, m_path);
    body()->addWidget(m_ftpTitle);
    body()->addWidget(m_ftpCheck);
    body()->addLayout(form);
    body()->addWidget(m_hint);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("ok_btn"));
    footer()->addWidget(m_ok);
    backButton()->setObjectName(QStringLiteral("cancel_btn"));

    // Single-shot: one format question per init() with a card error, k_formatDelayMs after that
    // call.
    m_formatTimer.setSingleShot(true);
    m_formatTimer.setInterval(k_formatDelayMs);
    connect(&m_formatTimer, &QTimer::timeout, this, &RecordSettingDialog::on_format_sd);
    connect(m_start, &QPushButton::clicked, this, &RecordSettingDialog::on_start_rcd_clicked);
    connect(m_stop, &QPushButton::clicked, this, &RecordSettingDialog::on_stop_rcd_clicked);
    connect(m_enableAudio, &QPushButton::clicked, this, &RecordSettingDialog::on_enableaudio_clicked);
    connect(m_disableAudio, &QPushButton::clicked, this, &RecordSettingDialog::on_disableaudio_clicked);
    connect(m_ftpCheck, &QCheckBox::clicked, this, &RecordSettingDialog::on_ftpcheck_clicked);
    connect(m_ok, &QPushButton::clicked, this, &RecordSettingDialog::on_ok_btn_clicked);
    connect(backButton(), &QPushButton::clicked, this, &RecordSettingDialog::on_cancel_btn_clicked);
    // on_msgDlg handles the "SD_Format" and "close" commands that on_format_sd and note() set on
    // the message dialog.
    m_msgDlg->connectCaller(this, &RecordSettingDialog::on_msgDlg);
    retranslate();
}

void RecordSettingDialog::retranslate()
{
    m_start->setText(tr("Start SD Card Recording"));
    m_stop->setText(tr("Stop SD Card Recording"));
    m_enableAudio->setText(tr("Enable Recording Audio"));
    m_disableAudio->setText(tr("disable Recording Audio"));
    m_ftpTitle->setText(tr("FTP Recording Setting"));
    m_ftpCheck->setText(tr("Enable Ftp Record"));
    m_ipLabel->setText(tr("IP Address:"));
    m_userLabel->setText(tr("Account:"));
    m_passwdLabel->setText(tr("Password:"));
    m_pathLabel->setText(tr("Save Path:"));
    m_hint->setText(tr("To Set FTP Profile Correctly,Please Stop SD Card Record First!"));
    m_ok->setText(tr("OK"));
}

void RecordSettingDialog::init(const QString &jid, bool recording, bool audio, bool cardError)
{
    m_jid = jid;
    m_cardError = cardError;
    setRecording(recording);
    setAudio(audio);
    setBusy(false);
    // Stopping it otherwise keeps a question armed by an earlier opening with a card error from
    // appearing for this camera.
    if (cardError)
        m_formatTimer.start();
    else
        m_formatTimer.stop();
}

void RecordSettingDialog::setRecording(bool recording)
{
    m_recording = recording;
    m_statusPicture->setPixmap(QPixmap(recording ? QStringLiteral(":/image/record_a.png")
                                                 : QStringLiteral(":/image/record_b.png")));
    recording ? showPair(m_start, m_stop) : showPair(m_stop, m_start);
    // The FTP fields lock while the camera records, so they follow every recording change.
    updateFields();
}

void RecordSettingDialog::setAudio(bool audio)
{
    m_audio = audio;
    audio ? showPair(m_enableAudio, m_disableAudio) : showPair(m_disableAudio, m_enableAudio);
}

void RecordSettingDialog::showPair(QPushButton *current, QPushButton *other)
{
    current->setChecked(true);
    current->setEnabled(false);
    other->setChecked(false);
    other->setEnabled(true);
}

void RecordSettingDialog::pairClicked(QPushButton *button, void (RecordSettingDialog::*raise)())
{
    // Only the enabled, unchecked button of a pair can be clicked, and the click checks it, so the
    // request goes out. Example: clicking Start while stopped emits start_record. If
    // setRecording(true) is called during the emission, Start stays checked; otherwise the redraw
    // unchecks it again.
    if (button->isChecked())
        emit(this->*raise)();
    // The settings window set the new state meanwhile; show it either way.
    setRecording(m_recording);
    setAudio(m_audio);
}

void RecordSettingDialog::on_start_rcd_clicked()
{
    pairClicked(m_start, &RecordSettingDialog::start_record);
}

void RecordSettingDialog::on_stop_rcd_clicked()
{
    pairClicked(m_stop, &RecordSettingDialog::stop_record);
}

void RecordSettingDialog::on_enableaudio_clicked()
{
    pairClicked(m_enableAudio, &RecordSettingDialog::enable_audio);
}

void RecordSettingDialog::on_disableaudio_clicked()
{
    pairClicked(m_disableAudio, &RecordSettingDialog::disable_audio);
}

void RecordSettingDialog::on_format_sd()
{
    // A page closed before the delay ends shows no question.
    if (!isVisible())
        return;
    // The command is set before the question is shown. on_msgDlg turns "SD_Format" into format_sd.
    m_msgDlg->setCommand(QStringLiteral("SD_Format"), this);
    m_msgDlg->showQuestion(tr("Recording Storage Error"),
                           tr("Do you want to format storage device?\nIt will clean stored recording media and then "
                              "reboot camera!"),
                           false, true);
}

void RecordSettingDialog::on_msgDlg(const QString &command)
{
    if (command == QLatin1String("SD_Format"))
        emit format_sd();
    else if (command == QLatin1String("close"))
        close();
}

void RecordSettingDialog::set_ftp_info(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                                       const QString &ftp_passwd, const QString &ftp_flag)
{
    // Profiles for a camera other than the one given to init() are ignored.
    if (jid != m_jid)
        return;
    setBusy(false);
    m_ftpEnabled = ftp_flag == QLatin1String("enable");
    // Cleared so that a folder hidden from an earlier profile cannot be appended to this one.
    m_hiddenFolder.clear();
    const int slash = ftp_ip.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        m_ip->setText(ftp_ip.left(slash));
        // The whole rest, so that a nested folder survives a re-save.
        const QString folder = ftp_ip.mid(slash);
        // The test covers the whole text. When it contains the camera's jid anywhere, the folder
        // is kept in m_hiddenFolder instead of being shown.
        if (ftp_ip.contains(m_jid)) {
            m_path->clear();
            m_hiddenFolder = folder;
        } else {
            m_path->setText(folder);
        }
    } else {
        m_ip->setText(ftp_ip);
        m_path->clear();
    }
    m_user->setText(ftp_user_name);
    m_passwd->setText(ftp_passwd);
    m_ftpCheck->setChecked(m_ftpEnabled);
    updateFields();
}

void RecordSettingDialog::updateFields()
{
    // The fields are editable only with FTP enabled and recording stopped, as the page's hint
    // asks.
    const bool editable = m_ftpEnabled && !m_recording;
    for (QLineEdit *field : {m_ip, m_user, m_passwd, m_path})
        field->setEnabled(editable);
}

void RecordSettingDialog::on_ftpcheck_clicked()
{
    m_ftpEnabled = m_ftpCheck->isChecked();
    updateFields();
}

void RecordSettingDialog::note(const QString &text, bool closeAfter)
{
    // Arms the "close" command, which on_msgDlg handles by closing the page.
    if (closeAfter)
        m_msgDlg->setCommand(QStringLiteral("close"), this);
    m_msgDlg->showMessage(tr("Note"), text);
}

void RecordSettingDialog::refuseWhileRecording()
{
    setBusy(false);
    note(tr("Please stop SD Card recording first! "));
}

void RecordSettingDialog::on_ok_btn_clicked()
{
    // A profile is never sent while the camera records; the user is told to stop recording first.
    if (m_recording) {
        refuseWhileRecording();
        return;
    }
    setBusy(true);
    // The camera keeps address and folder in one text, "addr/folder".
    QString address = m_ip->text().trimmed();
    const QString folder = m_path->text().trimmed();
    if (!folder.isEmpty())
        address += folder.startsWith(QLatin1Char('/')) ? folder : QLatin1Char('/') + folder;
    else
        address += m_hiddenFolder;
    // The flag is "enable" or "disable", the spelling that set_ftp_info tests for.
    emit ftp_set_changed(m_jid, address, m_user->text(), m_passwd->text(),
                         m_ftpCheck->isChecked() ? QStringLiteral("enable") : QStringLiteral("disable"));
}

void RecordSettingDialog::set_ftp_response(const QString &jid, int result)
{
    if (jid != m_jid)
        return;
    setBusy(false);
    // A result of 0 means success and any other value means failure. Either note closes the page
    // through the "close" command.
    note(result == 0 ? tr("Your ftp is success!") : tr("Your ftp is failed!"), true);
}

void RecordSettingDialog::on_cancel_btn_clicked()
{
    m_formatTimer.stop();
    close();
}
