/*
 * Builds the system tools page: paired radio buttons, two check boxes and an HH:mm time edit, each
 * in its own group box, with every control wired to a slot. init() loads a camera's values while
 * m_initialised is false, so the radio and time slots stay silent while the widgets are set. After
 * that, clicks emit signals carrying "0"/"1" or "50"/"60". The time edit alone sends to the camera
 * through the client, and only when the whole-hour offset changes. A reboot is confirmed through
 * the shared message dialog, whose answer returns through on_msgDlg.
 */
#include "SysToolsDialog.h"

#include "CameraTime.h"
#include "MessageDialog.h"
#include "OxaClient.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

QRadioButton *newRadio(const char *name, QWidget *parent)
{
    auto *button = new QRadioButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Puts two widgets side by side in an untitled group box; retranslate() sets the title later.
QGroupBox *group(QWidget *a, QWidget *b, QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    auto *row = new QHBoxLayout(box);
    row->addWidget(a);
    row->addWidget(b);
    return box;
}

} // namespace

SysToolsDialog::SysToolsDialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "System Tools"), parent), m_client(client), m_msgDlg(msgDlg),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("SysToolsDialog"));
    m_std50 = newRadio("radio_std_50", this);
    m_std60 = newRadio("radio_std_60", this);
    m_osdOn = newRadio("radio_osd_on", this);
    m_osdOff = newRadio("radio_osd_off", this);
    m_privOn = newRadio("radio_priv_on", this);
    m_privOff = newRadio("radio_priv_off", this);
    m_mirrorBox = new QCheckBox(this);
    m_mirrorBox->setObjectName(QStringLiteral("checkBox_Mirror"));
    m_flipBox = new QCheckBox(this);
    m_flipBox->setObjectName(QStringLiteral("checkBox_Flip"));
    m_time = new QDateTimeEdit(this);
    m_time->setObjectName(QStringLiteral("dateTimeEdit"));
    // Only hours and minutes are shown and edited; the date part keeps whatever init() set.
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_reboot = new QPushButton(this);
    m_reboot->setObjectName(QStringLiteral("rebootcamera"));

    m_stdGroup = group(m_std50, m_std60, this);
    m_flipGroup = group(m_flipBox, m_mirrorBox, this);
    m_osdGroup = group(m_osdOn, m_osdOff, this);
    m_privGroup = group(m_privOn, m_privOff, this);
    m_timeGroup = new QGroupBox(this);
    (new QHBoxLayout(m_timeGroup))->addWidget(m_time);
    for (QWidget *w : {static_cast<QWidget *>(m_stdGroup), static_cast<QWidget *>(m_flipGroup),
                       static_cast<QWidget *>(m_osdGroup), static_cast<QWidget *>(m_privGroup),
                       static_cast<QWidget *>(m_timeGroup)})
        body()->addWidget(w);
    footer()->addWidget(m_reboot);

    connect(m_std50, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_std_50_clicked);
    connect(m_std60, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_std_60_clicked);
    connect(m_osdOn, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_osd_on_clicked);
    connect(m_osdOff, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_osd_off_clicked);
    connect(m_privOn, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_priv_on_clicked);
    connect(m_privOff, &QRadioButton::clicked, this, &SysToolsDialog::on_radio_priv_off_clicked);
    // toggled also fires on setChecked from code, unlike clicked, which is why init() blocks these
    // two boxes' signals.
    connect(m_mirrorBox, &QCheckBox::toggled, this, &SysToolsDialog::on_checkBox_Mirror_toggled);
    connect(m_flipBox, &QCheckBox::toggled, this, &SysToolsDialog::on_checkBox_Flip_toggled);
    connect(m_time, &QDateTimeEdit::editingFinished, this, &SysToolsDialog::on_dateTimeEdit_editingFinished);
    connect(m_reboot, &QPushButton::clicked, this, &SysToolsDialog::on_rebootcamera_clicked);
    connect(backButton(), &QPushButton::clicked, this, &SysToolsDialog::on_btn_back_clicked);
    // Answers from the message dialog arrive in on_msgDlg, which acts only on the reboot command.
    m_msgDlg->connectCaller(this, &SysToolsDialog::on_msgDlg);
    // Fills this page's own texts; the base constructor set only the frame's.
    retranslate();
}

void SysToolsDialog::retranslate()
{
    m_reboot->setText(tr("Reboot Camera"));
    m_stdGroup->setTitle(tr("Video Standard"));
    m_std50->setText(tr("50 Hz"));
    m_std60->setText(tr("60 Hz"));
    m_flipGroup->setTitle(tr("Flip/Mirror Control"));
    m_flipBox->setText(tr("Flip Video"));
    m_mirrorBox->setText(tr("Mirror Video"));
    m_osdGroup->setTitle(tr("OSD (Water Print)"));
    m_privGroup->setTitle(tr("Private Mode"));
    for (QRadioButton *on : {m_osdOn, m_privOn})
        on->setText(tr("On"));
    for (QRadioButton *off : {m_osdOff, m_privOff})
        off->setText(tr("Off"));
    m_timeGroup->setTitle(tr("Set Camera Time"));
}

void SysToolsDialog::init(const QString &jid, const DeviceRecord &record, const QString &mirror, const QString &flip,
                          const QString &osd, const QString &priv)
{
    // Setting the widgets below must not send anything.
    m_initialised = false;
    m_jid = jid;
    m_mirror = mirror;
    m_flip = flip;
    // The camera's stored time is parsed with the shared CameraTime pattern. If parsing fails, the
    // edit shows the clock's current time instead.
    const QDateTime cameraTime = QDateTime::fromString(record.dev_systime, CameraTime::pattern());
    m_time->setDateTime(cameraTime.isValid() ? cameraTime : m_clock());
    // This offset is the baseline that on_dateTimeEdit_editingFinished compares against, so
    // opening the page by itself sends no time zone.
    m_offset = CameraTime::offsetHours(m_time->dateTime(), m_clock());

    {
        // The blockers last only until the closing brace. Without them the toggled slots, which do
        // not check m_initialised, would emit flipmirror_set while loading.
        const QSignalBlocker mirrorBlock(m_mirrorBox);
        const QSignalBlocker flipBlock(m_flipBox);
        // Any value other than "0" checks the box.
        m_mirrorBox->setChecked(mirror != QLatin1String("0"));
        m_flipBox->setChecked(flip != QLatin1String("0"));
    }
    (osd == QLatin1String("1") ? m_osdOn : m_osdOff)->setChecked(true);
    (priv == QLatin1String("1") ? m_privOn : m_privOff)->setChecked(true);
    // The frequency is compared as text: 50 checks the 50 Hz button and 60 the 60 Hz one.
    // setChecked does not emit clicked, so neither radio slot runs here.
    const QString freq = QString::number(record.freq);
    m_std50->setChecked(freq == QLatin1String("50"));
    m_std60->setChecked(freq == QLatin1String("60"));
    // From here on, radio clicks and time edits are passed on.
    m_initialised = true;
}

void SysToolsDialog::on_radio_std_60_clicked()
{
    // Each radio slot emits only after init() and before the page is left.
    if (m_initialised)
        emit systool_set_freq(QStringLiteral("60"));
}

void SysToolsDialog::on_radio_std_50_clicked()
{
    if (m_initialised)
        emit systool_set_freq(QStringLiteral("50"));
}

void SysToolsDialog::on_radio_priv_off_clicked()
{
    if (m_initialised)
        emit priv_set(QStringLiteral("0"));
}

void SysToolsDialog::on_radio_priv_on_clicked()
{
    if (m_initialised)
        emit priv_set(QStringLiteral("1"));
}

void SysToolsDialog::on_radio_osd_off_clicked()
{
    if (m_initialised)
        emit osd_set(QStringLiteral("0"));
}

void SysToolsDialog::on_radio_osd_on_clicked()
{
    if (m_initialised)
        emit osd_set(QStringLiteral("1"));
}

void SysToolsDialog::on_dateTimeEdit_editingFinished()
{
    if (!m_initialised)
        return;
    // Only the zone goes to the camera, never the clock: the camera keeps
    // UTC itself and shows it shifted by whole hours.
    const int offset = CameraTime::offsetHours(m_time->dateTime(), m_clock());
    // If the whole-hour offset is unchanged, nothing is stored or sent.
    if (offset == m_offset)
        return;
    m_offset = offset;
    // The shown time is also written into the client's record for this camera, when one exists, so
    // that a later init() shows it again.
    if (DeviceRecord *record = m_client->deviceRecord(m_jid))
        record->dev_systime = m_time->dateTime().toString(CameraTime::pattern());
    m_client->command(&BCP::sendSetTimezone, m_jid, offset);
}

void SysToolsDialog::on_checkBox_Mirror_toggled(bool checked)
{
    // Mirror and flip always travel together as two characters, mirror first. For example, mirror
    // on with flip off sends "10".
    m_mirror = checked ? QStringLiteral("1") : QStringLiteral("0");
    emit flipmirror_set(m_mirror + m_flip);
}

void SysToolsDialog::on_checkBox_Flip_toggled(bool checked)
{
    m_flip = checked ? QStringLiteral("1") : QStringLiteral("0");
    emit flipmirror_set(m_mirror + m_flip);
}

void SysToolsDialog::on_btn_back_clicked()
{
    // Clearing the flag keeps later clicks silent until the next init().
    m_initialised = false;
    close();
}

void SysToolsDialog::on_rebootcamera_clicked()
{
    // The command text tags the question, and on_msgDlg compares against this same string, so the
    // two must stay equal.
    m_msgDlg->setCommand(QStringLiteral("Reboot Camera"), this);
    m_msgDlg->showYesNoQuestion(tr("Reboot Camera"), tr("Do you really want to reboot the remote camera?"));
    // The page closes whatever the answer.
    close();
}

void SysToolsDialog::on_msgDlg(const QString &command)
{
    // Any other command from the shared dialog is ignored.
    if (command == QLatin1String("Reboot Camera"))
        emit reboot_camera();
}
