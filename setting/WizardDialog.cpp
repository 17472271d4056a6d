/*
 * Runs a four-page wizard for an offline camera. Page 0 offers wireless setup, switching account,
 * or clearing Wi-Fi over UPnP. Page 1 takes a network name and password, page 2 counts down, and
 * page 3 reports failure. OK on page 1 turns the name and password into tones, renders them as
 * 16-bit mono PCM and plays them from an in-memory buffer. When playback goes idle the countdown
 * starts; it ends either with cameraOnline() accepting the dialog or with the failure page at
 * zero. releaseOutput() runs before any new output and on every exit, because the output reads
 * m_buffer.
 */
#include "WizardDialog.h"

#include "UpnpControl.h"
#include "WifiScan.h"
#include "WizardTones.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const QString &text, const char *name, QLayout *layout)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

// Labels are word-wrapped and returned for the few whose text changes later.
QLabel *label(QWidget *parent, const QString &text, QLayout *layout)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    layout->addWidget(l);
    return l;
}

} // namespace

WizardDialog::WizardDialog(UpnpControl *upnp, const QString &cameraJid, QWidget *parent)
    : QDialog(parent), m_upnp(upnp), m_cameraJid(cameraJid)
{
    setWindowTitle(tr("Setup Wizard"));
    m_pages = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);

    // Pages are created without a parent; adding them to the stacked widget makes it their parent.
    auto *page0 = new QWidget;
    auto *l0 = new QVBoxLayout(page0);
    label(page0,
          tr("The camera you want to access is offline, you can recover it by configuring the camera wireless "
             "network or switching to another camera account."),
          l0);
    m_status = label(page0, QString(), l0);
    m_status->setObjectName(QStringLiteral("status_label"));
    auto *b0 = new QHBoxLayout;
    l0->addLayout(b0);
    connect(button(page0, tr("Setup Wireless"), "btn_setwireless", b0), &QPushButton::clicked, this,
            &WizardDialog::on_btn_setwireless_clicked);
    connect(button(page0, tr("Switch Account"), "btn_switch", b0), &QPushButton::clicked, this,
            &WizardDialog::on_btn_switch_clicked);
    connect(button(page0, tr("Clear WiFi"), "btn_clear_wifi", b0), &QPushButton::clicked, this,
            &WizardDialog::on_btn_clear_wifi_clicked);

    auto *page1 = new QWidget;
    auto *l1 = new QVBoxLayout(page1);
    label(page1, tr("Wireless Setting"), l1);
    label(page1, tr("Wireless AP:"), l1);
    m_ssid = new QComboBox(page1);
    m_ssid->setObjectName(QStringLiteral("ssid_box"));
    m_ssid->setEditable(true);
    l1->addWidget(m_ssid);
    label(page1, tr("Password:"), l1);
    m_password = new QLineEdit(page1);
    m_password->setObjectName(QStringLiteral("passwd_edit"));
    m_password->setEchoMode(QLineEdit::Password);
    l1->addWidget(m_password);
    m_show = new QCheckBox(tr("Show Password"), page1);
    m_show->setObjectName(QStringLiteral("checkBox"));
    l1->addWidget(m_show);
    connect(m_show, &QCheckBox::toggled, this, &WizardDialog::on_checkBox_toggled);
    label(page1, tr("1. Put your camera near computer's speaker and power on it."), l1);
    label(page1, tr("2. Select or input wireless AP and password of your network."), l1);
    label(page1, tr("3. Click OK button after you hear the camera's beep booting voice."), l1);
    label(page1, tr("4. Wireless network is setting by sound ."), l1);
    label(page1, tr("The network name and password are played aloud: anyone near the speaker can hear them."), l1);
    auto *b1 = new QHBoxLayout;
    l1->addLayout(b1);
    m_play = button(page1, tr("OK"), "btn_play", b1);
    connect(m_play, &QPushButton::clicked, this, &WizardDialog::on_btn_play_clicked);
    connect(button(page1, tr("Cancel"), "btn_cancle", b1), &QPushButton::clicked, this,
            &WizardDialog::on_btn_cancle_clicked);

    auto *page2 = new QWidget;
    auto *l2 = new QVBoxLayout(page2);
    label(page2, tr("Wireless network is setting. Please wait camera setting and rebooting..."), l2);
    m_countdownLabel = label(page2, QString(), l2);
    m_countdownLabel->setObjectName(QStringLiteral("countdown_label"));

    auto *page3 = new QWidget;
    auto *l3 = new QVBoxLayout(page3);
    label(page3, tr("Setup Failed"), l3);
    label(page3, tr("Fail to setup camera wireless network, please follow up below instructions to get help"), l3);
    label(page3, tr("1. Replug in the camera power cable and waiting for two minutes until you hear the beep booting voice."), l3);
    label(page3, tr("2. Moving the camera to computer's speaker less than 10cm."), l3);
    label(page3, tr("3. Click \"Try Again\" go to camera's wireless setup."), l3);
    auto *b3 = new QHBoxLayout;
    l3->addLayout(b3);
    connect(button(page3, tr("Leave"), "btn_leave", b3), &QPushButton::clicked, this,
            &WizardDialog::on_btn_leave_clicked);
    connect(button(page3, tr("Try Again"), "btn_try", b3), &QPushButton::clicked, this,
            &WizardDialog::on_btn_try_clicked);

    // The adding order fixes the page indexes 0-3 that setCurrentIndex and page() use.
    for (QWidget *p : {page0, page1, page2, page3})
        m_pages->addWidget(p);

    // One tick per second, and each tick lowers the count by one.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &WizardDialog::on_timer_timeout);
    // m_upnp may be null; clearing Wi-Fi then reports that the camera is not on the local network.
    if (m_upnp)
        connect(m_upnp, &UpnpControl::actionFinished, this, &WizardDialog::onActionFinished);
}

WizardDialog::~WizardDialog()
{
    // Stops any playback still reading m_buffer before the buffer is destroyed.
    releaseOutput();
}

int WizardDialog::page() const
{
    return m_pages->currentIndex();
}

void WizardDialog::cameraOnline()
{
    // The countdown ends here: the tones were heard.
    m_timer.stop();
    // The countdown has stopped, so releasing the output only matters if sound is still playing.
    releaseOutput();
    accept();
}

void WizardDialog::on_btn_clear_wifi_clicked()
{
    // A missing UPnP control, a camera not found locally, or a refused request all show the same
    // message. A sent request reports back through onActionFinished.
    if (!m_upnp || !m_upnp->lookUp(m_cameraJid) || !m_upnp->resetWifi()) {
        m_status->setText(tr("The camera is not on the local network."));
        return;
    }
    m_status->setText(tr("Clearing the camera's wireless settings..."));
}

void WizardDialog::onActionFinished(const QString &action, bool ok, const QString &error)
{
    // Other UPnP actions finishing are ignored.
    if (action != QLatin1String("ResetWifiCfg"))
        return;
    m_status->setText(ok ? tr("The camera forgot its wireless settings.")
                         : tr("The camera could not clear its wireless settings: %1").arg(error));
}

void WizardDialog::on_btn_try_clicked()
{
    // Trying again goes back to page 1 with a fresh scan.
    on_btn_setwireless_clicked();
}

void WizardDialog::on_btn_switch_clicked()
{
    // Switching account and leaving both reject, so the dialog's result does not tell them apart.
    reject();
}

void WizardDialog::on_btn_leave_clicked()
{
    reject();
}

void WizardDialog::on_btn_setwireless_clicked()
{
    m_pages->setCurrentIndex(1);
    // The scan blocks while it runs; an empty result leaves the user to type the name.
    m_table = WifiScan::scan();
    AccessPointList::fill(m_ssid, m_table);
    if (m_table.isEmpty())
        QMessageBox::information(this, tr("Wireless Setting"),
                                 tr("Can not get wireless AP automatically. Please input available wireless AP by "
                                    "yourself."));
}

void WizardDialog::on_checkBox_toggled(bool checked)
{
    m_password->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void WizardDialog::on_btn_play_clicked()
{
    const int index = m_ssid->currentIndex();
    const QString typed = m_ssid->currentText();
    // A listed entry carries its bare name; a typed one is its text.
    const QVariant data = index >= 0 && m_ssid->itemText(index) == typed ? m_ssid->itemData(index, AccessPointList::k_nameRole)
                                                                         : QVariant();
    const QString ssid = data.isValid() ? data.toString() : typed;
    if (ssid.isEmpty())
        return;
    QAudioFormat format;
    format.setSampleRate(WizardTones::k_sampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    // If the default output cannot play this format, nothing is played and OK stays enabled.
    if (!QAudioDeviceInfo::defaultOutputDevice().isFormatSupported(format)) {
        qDebug() << "don't support and return";
        return;
    }
    // OK stays disabled until playback goes idle, fails or is cancelled.
    m_play->setEnabled(false);
    m_tones = WizardTones::symbols(ssid, m_password->text());
    m_pcm = WizardTones::render(m_tones);
    // The previous output is released and the buffer closed first, because QBuffer refuses setData
    // while it is open.
    releaseOutput();
    m_buffer.setData(m_pcm);
    m_buffer.open(QIODevice::ReadOnly);
    m_output = new QAudioOutput(format, this);
    // Idle in finishedPlaying means the whole buffer has been played.
    connect(m_output, &QAudioOutput::stateChanged, this, &WizardDialog::finishedPlaying);
    m_output->start(&m_buffer);
    // If start fails, the output is dropped and OK is enabled again so the user can retry.
    if (m_output->error() != QAudio::NoError) {
        qWarning() << "WizardDialog: no sound output:" << m_output->error();
        releaseOutput();
        m_play->setEnabled(true);
    }
}

void WizardDialog::on_btn_cancle_clicked()
{
    // Cancelling stops the sound and stays on page 1.
    releaseOutput();
    m_play->setEnabled(true);
}

void WizardDialog::finishedPlaying(QAudio::State state)
{
    // Only Idle counts; releaseOutput() disconnects before stopping, so its stops never reach
    // here.
    if (state != QAudio::IdleState)
        return;
    m_play->setEnabled(true);
    releaseOutput();
    qDebug() << "play finished";
    // The label starts at the full count, and on_timer_timeout lowers it each second.
    m_countdown = k_countdownSeconds;
    m_countdownLabel->setText(QString::number(m_countdown));
    m_pages->setCurrentIndex(2);
    m_timer.start();
}

void WizardDialog::on_timer_timeout()
{
    // The count is lowered before it is shown: starting from 3, the ticks show 2, 1, 0 and the
    // failure page opens at 0.
    m_countdownLabel->setText(QString::number(--m_countdown));
    if (m_countdown > 0)
        return;
    m_timer.stop();
    m_pages->setCurrentIndex(3);
    qDebug() << "setup Failed time out";
}

void WizardDialog::releaseOutput()
{
    if (m_output) {
        // Disconnecting first keeps stop()'s state change from reaching finishedPlaying.
        // deleteLater is used because this can run inside the output's own stateChanged signal.
        disconnect(m_output, nullptr, this, nullptr);
        m_output->stop();
        m_output->deleteLater();
        m_output = nullptr;
    }
    // Closing the buffer lets the next setData and open start cleanly.
    m_buffer.close();
}
