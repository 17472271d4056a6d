/*
 * Runs the upgrade flow inside the main window. checkForUpdate() asks Upgrade for its descriptor,
 * and version_fileCheck() shows the offer when a newer version exists. The Yes button downloads
 * the installer into Upgrade's temporary folder, then its detached .sig file. httpReadyRead() caps
 * both downloads and writes the installer to m_installFile; httpFinished() checks completeness and
 * chains from installer to signature. upgrade_fileinstall() verifies the pair, makes the file
 * executable for its owner and asks to close through the message panel's word. m_downloadKind
 * selects how each reply is handled, and every failure goes through refuse(), which resets via
 * endUpgrade() and tells the user.
 */
#include "TolvexDownloadDialog.h"

#include "AbandonReply.h"
#include "MessageDialog.h"
#include "ServiceConfig.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Tags for m_downloadKind and the command word; they are only compared, never shown.
const QString k_installFile = QStringLiteral("install file");
const QString k_signatureFile = QStringLiteral("signature file");
const QString k_upgradeExit = QStringLiteral("upgrade exit");

} // namespace

TolvexDownloadDialog::TolvexDownloadDialog(QWidget *parent)
    : QDialog(parent), m_manager(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("TolvexDownloadDialog"));
    // Frameless and nothing else: a panel inside the main window.
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QDialog { background:#f4f4f4; border: 1px solid gray }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(3, 3);
    shadow->setColor(QColor(96, 97, 98, 255));
    shadow->setBlurRadius(18);
    setGraphicsEffect(shadow);
    setFixedSize(340, 150);

    auto label = [this](const char *name, const QRect &at) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(at);
        return l;
    };
    m_label = label("label", QRect(20, 10, 300, 24));
    m_label2 = label("label_2", QRect(80, 55, 110, 24));
    m_labelVersion = label("label_version", QRect(190, 55, 120, 24));
    m_labelForce = label("label_force_to_upgrade", QRect(20, 75, 300, 24));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(20, 55, 300, 22);
    m_btnUpgrade = new QPushButton(this);
    m_btnUpgrade->setObjectName(QStringLiteral("btn_upgrade"));
    m_btnUpgrade->setGeometry(160, 112, 75, 26);
    m_btnCancel = new QPushButton(this);
    m_btnCancel->setObjectName(QStringLiteral("btn_cancel"));
    m_btnCancel->setGeometry(245, 112, 75, 26);
    connect(m_btnUpgrade, &QPushButton::clicked, this, &TolvexDownloadDialog::on_btn_upgrade_clicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &TolvexDownloadDialog::on_btn_cancel_clicked);
    connect(&m_upgrade, &Upgrade::descriptorFetched, this, &TolvexDownloadDialog::onDescriptorFetched);
    retranslate();
    hide();
}

TolvexDownloadDialog::~TolvexDownloadDialog()
{
    // Only the reply is abandoned here; unlike endUpgrade(), this does not remove a partly written
    // installer.
    cancelDownload();
}

void TolvexDownloadDialog::retranslate()
{
    setWindowTitle(tr("Dialog"));
    // During an upgrade the label shows progress text, so a language change leaves it alone; the
    // cancel button reads Cancel then, and No otherwise.
    if (!m_upgrading)
        m_label->setText(tr("Found the new version, do you want to upgrade?"));
    m_label2->setText(tr("New Version is:"));
    // The fixed text is set only while the label is empty; version_fileCheck() overwrites it with
    // the descriptor's version.
    if (m_labelVersion->text().isEmpty())
        m_labelVersion->setText(QStringLiteral("1.00.0.4"));
    m_labelForce->setText(tr("The upgrade is forced to upgrade!"));
    m_btnUpgrade->setText(tr("Yes"));
    m_btnCancel->setText(m_upgrading ? tr("Cancel") : tr("No"));
}

void TolvexDownloadDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void TolvexDownloadDialog::setMessageDialog(MessageDialog *dialog)
{
    m_msgDlg = dialog;
    // The dialog receives only the words it set itself, through its own connection.
    m_msgDlg->connectCaller(this, &TolvexDownloadDialog::on_msgDlg_clicked);
}

QString TolvexDownloadDialog::installPath() const
{
    return QStringLiteral("%1/%2").arg(m_upgrade.tempDir(), m_upgrade.installLocation());
}

void TolvexDownloadDialog::tell(const QString &title, const QString &text)
{
    // With no message panel set, the message is dropped; refuse() still logs it.
    if (!m_msgDlg)
        return;
    m_msgDlg->showMessage(title, text);
    m_msgDlg->show();
    m_msgDlg->raise();
}

void TolvexDownloadDialog::checkForUpdate()
{
    // Not while an upgrade runs: the descriptor names the file being fetched.
    if (m_upgrading)
        return;
    m_upgrade.fetchDescriptor();
}

void TolvexDownloadDialog::onDescriptorFetched(const QString &error)
{
    if (!error.isEmpty()) {
        tell(tr("Note"), tr("Unable to check the version.txt ,please check the update server!") + QLatin1Char('\n')
                             + error);
        close();
        return;
    }
    version_fileCheck();
}

void TolvexDownloadDialog::version_fileCheck()
{
    const int r = m_upgrade.readDescriptor();
    // Three outcomes matter: Unusable reports the problem and closes, NewerVersion shows the
    // offer, and any other result leaves the dialog unchanged.
    if (r == Upgrade::Unusable) {
        tell(tr("Note"), tr("Unable to check the version.txt ,please check the update server!") + QLatin1Char('\n')
                             + m_upgrade.errorString());
        close();
        return;
    }
    if (r != Upgrade::NewerVersion)
        return;

    m_label->setText(tr("Found the new version, do you want to upgrade?"));
    m_btnCancel->setText(tr("No"));
    m_label->show();
    m_label2->move(80, 55);
    m_label2->show();
    m_labelForce->hide();
    m_labelVersion->setText(m_upgrade.newVersion());
    m_labelVersion->move(190, 55);
    m_labelVersion->show();
    m_progressBar->setValue(0);
    m_progressBar->hide();
    m_btnUpgrade->show();
    m_btnUpgrade->setEnabled(true);
    m_btnCancel->show();
    m_btnCancel->setEnabled(true);
    // A forced upgrade moves the version line up to make room for the notice and disables No,
    // leaving Yes as the only answer.
    if (m_upgrade.isForceUpgrade()) {
        m_label2->move(80, 40);
        m_labelVersion->move(190, 40);
        m_labelForce->show();
        m_btnCancel->setEnabled(false);
    }
    if (const QWidget *outer = parentWidget())
        move((outer->width() - width()) / 2, (outer->height() - height()) / 2);
    show();
    raise();
}

void TolvexDownloadDialog::on_btn_upgrade_clicked(bool)
{
    m_label->setText(tr("Downloading..."));
    m_label2->hide();
    m_labelVersion->hide();
    m_labelForce->hide();
    m_btnUpgrade->hide();
    m_btnCancel->setText(tr("Cancel"));
    m_progressBar->setValue(0);
    m_progressBar->show();
    // Set before the download starts, so retranslate() and checkForUpdate() treat the dialog as
    // busy.
    m_upgrading = true;
    emit upgrade_signal(QStringLiteral("start upgrade"));
    downloadInstallFile();
}

void TolvexDownloadDialog::downloadInstallFile()
{
    m_downloadKind = k_installFile;
    m_installFile.setFileName(installPath());
    // Owner only until verified; the execute bit comes after the checks.
    // Without the private folder there is no place to put it.
    if (!m_upgrade.hasTempDir() || !m_installFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !m_installFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        refuse(tr("HTTP"), tr("Unable to save the file %1: %2.").arg(m_installFile.fileName(), m_installFile.errorString()));
        return;
    }
    // httpReadyRead() writes only through m_outputFile, which is null during the signature
    // download.
    m_outputFile = &m_installFile;
    startRequest(QUrl(QStringLiteral("%1%2").arg(ServiceConfig::downloadBase(), m_upgrade.installLocation())));
}

void TolvexDownloadDialog::startRequest(const QUrl &url)
{
    // Every URL, installer and signature alike, is checked against Upgrade's address rule before a
    // request goes out.
    if (!Upgrade::addressAllowed(url)) {
        refuse(tr("Upgrade Error"), Upgrade::refusalText(url));
        return;
    }
    // The byte count restarts for each request, because each download has its own bound.
    m_received = 0;
    m_reply = Upgrade::get(m_manager, url);
    connect(m_reply, &QNetworkReply::finished, this, &TolvexDownloadDialog::httpFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &TolvexDownloadDialog::httpReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &TolvexDownloadDialog::DataTransferProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &TolvexDownloadDialog::httpError);
}

void TolvexDownloadDialog::httpReadyRead()
{
    if (!m_reply)
        return;
    const bool signature = m_downloadKind == k_signatureFile;
    const qint64 bound = signature ? k_maxSignatureBytes : ServiceConfig::upgradeMaxBytes();
    // Reads at most one byte past the remaining allowance, which is enough to detect an overrun.
    // With bound 100 and 98 received, it reads up to 3 bytes; getting 3 makes 101 and stops the
    // download.
    const QByteArray data = m_reply->read(bound + 1 - m_received);
    m_received += data.size();
    if (m_received > bound) {
        refuse(tr("Upgrade Error"), tr("The download is larger than %1 bytes; it was stopped.").arg(bound));
        return;
    }
    // The signature collects in memory. The installer goes to disk, and a short write ends the
    // upgrade.
    if (signature)
        m_signature += data;
    else if (m_outputFile && m_outputFile->write(data) != data.size())
        refuse(tr("HTTP"), tr("Unable to save the file %1: %2.").arg(m_installFile.fileName(), m_installFile.errorString()));
}

void TolvexDownloadDialog::DataTransferProgress(qint64 read, qint64 total)
{
    // Progress and the announced-size check apply only to the installer; the signature relies on
    // its byte cap in httpReadyRead().
    if (m_downloadKind != k_installFile)
        return;
    // The announced size decides before a byte is written.
    if (total > ServiceConfig::upgradeMaxBytes()) {
        refuse(tr("Upgrade Error"),
               tr("The download is larger than %1 bytes; it was stopped.").arg(ServiceConfig::upgradeMaxBytes()));
        return;
    }
    // An unknown total (-1 or 0) leaves the bar's maximum unchanged, and both values are clamped
    // to int for the bar.
    if (total > 0)
        m_progressBar->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_progressBar->setValue(int(qMin<qint64>(read, INT_MAX)));
}

void TolvexDownloadDialog::httpError(QNetworkReply::NetworkError code)
{
    if (!m_reply)
        return;
    QString text;
    // A missing signature gets its own message, because the installer itself was already
    // downloaded.
    if (m_downloadKind == k_signatureFile && code == QNetworkReply::ContentNotFoundError)
        text = tr("The installer carries no signature.");
    else if (code == QNetworkReply::RemoteHostClosedError)
        text = tr("The download arrived incomplete: the server closed the connection early.");
    else if (code == QNetworkReply::HostNotFoundError)
        text = tr("Remote upgrade host name was not found.");
    else
        text = tr("Network reply error occurred.") + QLatin1Char('\n') + m_reply->errorString();
    refuse(tr("Upgrade Error"), text);
}

void TolvexDownloadDialog::httpFinished()
{
    if (!m_reply)
        return;
    // m_reply is cleared and the reply disconnected first, so its later signals reach no slot here
    // and the next startRequest() can reuse m_reply.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        refuse(tr("Upgrade Error"), tr("Network reply error occurred.") + QLatin1Char('\n') + reply->errorString());
        return;
    }

    if (m_downloadKind == k_installFile) {
        m_outputFile = nullptr;
        const bool flushed = m_installFile.flush();
        m_installFile.close();
        // A connection that closed early can end without an error.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The download is incomplete if the flush failed or the announced length differs from the
        // count, e.g. Content-Length 5000 with 4200 received. A missing header skips the length
        // test.
        if (!flushed || (length.isValid() && length.toLongLong() != m_received)) {
            refuse(tr("Tolvex Upgrade"), tr("Download failed. You can login and try again.") + QLatin1Char('\n')
                                             + tr("The installer arrived incomplete."));
            return;
        }
        // The detached signature lies beside the installer.
        m_downloadKind = k_signatureFile;
        m_signature.clear();
        startRequest(QUrl(QStringLiteral("%1%2.sig").arg(ServiceConfig::downloadBase(), m_upgrade.installLocation())));
    } else if (m_downloadKind == k_signatureFile) {
        upgrade_fileinstall();
    }
}

void TolvexDownloadDialog::upgrade_fileinstall()
{
    const QString why = m_upgrade.verifyInstaller(m_installFile.fileName(), m_signature);
    if (!why.isEmpty()) {
        refuse(tr("Tolvex Upgrade"), tr("Download failed. You can login and try again.") + QLatin1Char('\n') + why);
        return;
    }
    // From here Cancel is disabled, and the only way forward is OK on the message panel.
    m_btnCancel->setEnabled(false);
    // Verified: only now may the file run, and only for its owner.
    m_installFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!m_msgDlg)
        return;
    // The exit word is tied to this dialog, so when OK is pressed only on_msgDlg_clicked()
    // receives it.
    m_msgDlg->setCommand(k_upgradeExit, this);
    tell(tr("Tolvex Upgrade"), tr("The current Tolvex is to close for upgrading!"));
}

void TolvexDownloadDialog::on_msgDlg_clicked(const QString &cmd)
{
    if (cmd != k_upgradeExit)
        return;
    const QString program = m_installFile.fileName();
    // The installer is started detached, with the temporary folder as its working directory.
    if (!QProcess::startDetached(program, QStringList(), m_upgrade.tempDir())) {
        qWarning() << "called the upgrade programe error";
        // The viewer stays: closing it would leave the user with neither
        // the old version running nor the new one installed.
        refuse(tr("Tolvex Upgrade"), tr("The installer could not be started. The viewer stays open."));
        return;
    }
    // The installer still reads its own file after this process ends.
    m_upgrade.keepTempDir();
    m_upgrading = false;
    close();
    // After a successful start, the parent's top-level window is closed as well.
    if (QWidget *outer = parentWidget())
        outer->window()->close();
}

void TolvexDownloadDialog::cancelDownload()
{
    // An aborted reply must not read as a completed download.
    abandonReply(m_reply, this);
}

void TolvexDownloadDialog::endUpgrade()
{
    cancelDownload();
    m_outputFile = nullptr;
    m_installFile.close();
    // Only the file this dialog made, inside its private folder.
    if (m_upgrade.hasTempDir() && !m_upgrade.installLocation().isEmpty() && QFile::exists(m_installFile.fileName()))
        m_installFile.remove();
    m_signature.clear();
    m_downloadKind.clear();
    // The cancel signal goes out only if an upgrade had started, matching the start signal sent
    // from the Yes button.
    if (m_upgrading) {
        m_upgrading = false;
        emit upgrade_signal(QStringLiteral("cancel upgrade"));
    }
    close();
}

void TolvexDownloadDialog::on_btn_cancel_clicked(bool)
{
    // Hiding the panel clears any pending exit word, so an earlier notice cannot start the
    // installer after a cancel.
    if (m_msgDlg)
        m_msgDlg->hide();
    endUpgrade();
}

void TolvexDownloadDialog::refuse(const QString &title, const QString &text)
{
    qWarning().noquote() << "upgrade refused:" << text;
    // The reset runs before the message, so tell() shows the reason once the dialog is closed.
    endUpgrade();
    tell(title, text);
}
