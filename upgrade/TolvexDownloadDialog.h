#pragma once

#include "Upgrade.h"

#include <QDialog>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>

class MessageDialog;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// The viewer's upgrade: asks whether to install a newer release (or says
// it is forced), downloads the installer and its signature with a progress
// bar, verifies both, and on the user's acknowledgement starts the
// installer and closes the viewer.
//
// Every failure ends the same way: the download stops, a partly or wholly
// downloaded installer is deleted, the user is told which check failed,
// "cancel upgrade" goes out when the download had started, and the viewer
// stays open. Nothing outside the private download folder is touched.
//
// A panel inside its parent (the main window). Lives on the GUI thread.
class TolvexDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TolvexDownloadDialog(QWidget *parent);
    ~TolvexDownloadDialog() override;

    void setMessageDialog(MessageDialog *dialog);
    Upgrade *upgrade() { return &m_upgrade; }
    // Where the installer is (or would be) saved.
    QString installPath() const;
    bool isUpgrading() const { return m_upgrading; }

    // Fetches the descriptor from the service, then version_fileCheck().
    void checkForUpdate();

signals:
    // "start upgrade" when the download starts, "cancel upgrade" when a
    // started upgrade ends without installing.
    void upgrade_signal(const QString &what);

public slots:
    void version_fileCheck();
    void on_btn_upgrade_clicked(bool checked = false);
    void on_btn_cancel_clicked(bool checked = false);
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void httpError(QNetworkReply::NetworkError code);
    void DataTransferProgress(qint64 read, qint64 total);
    void upgrade_fileinstall();
    void on_msgDlg_clicked(const QString &cmd);

protected:
    void changeEvent(QEvent *event) override;

private:
    void startRequest(const QUrl &url);
    void downloadInstallFile();
    void onDescriptorFetched(const QString &error);
    // Ends the upgrade without installing: see the class comment.
    void refuse(const QString &title, const QString &text);
    void endUpgrade();
    void retranslate();
    void tell(const QString &title, const QString &text);

    static constexpr qint64 k_maxSignatureBytes = 4096;

    QLabel *m_label;
    QLabel *m_label2;
    QLabel *m_labelVersion;
    QLabel *m_labelForce;
    QProgressBar *m_progressBar;
    QPushButton *m_btnUpgrade;
    QPushButton *m_btnCancel;

    QString m_downloadKind;   // "install file" or "signature file"
    bool m_upgrading = false;
    QFile m_installFile;
    QIODevice *m_outputFile = nullptr;   // m_installFile while it downloads
    QByteArray m_signature;
    qint64 m_received = 0;   // bytes of the running download
    QNetworkAccessManager *m_manager;      // owned
    QPointer<QNetworkReply> m_reply;       // owned while running
    Upgrade m_upgrade;
    MessageDialog *m_msgDlg = nullptr;
};
