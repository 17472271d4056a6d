/*
 * Builds the capture page's two folder rows and reports edited folders. init() records the folders
 * it shows, and the browse buttons fill a field through the replaceable chooser. OK compares the
 * trimmed fields with the recorded folders and emits dl_flag_path_changed only when either
 * differs, with both paths passed through AppPaths::nativeDir, then closes the page.
 */
#include "capturesettingDlg.h"

#include "AppPaths.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// By default the browse buttons open the platform's directory dialog; setChooser() replaces it.
capturesettingDlg::capturesettingDlg(QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Capture Setting"), parent),
      m_chooser([](QWidget *p, const QString &title, const QString &start) {
          return QFileDialog::getExistingDirectory(p, title, start);
      })
{
    setObjectName(QStringLiteral("capturesettingDlg"));
    // Fills the member pointers by reference, and the path field takes the row's spare width.
    const auto folderRow = [this](QLabel *&heading, QLabel *&label, QLineEdit *&edit, QPushButton *&button,
                                  const char *editName, const char *buttonName) {
        heading = new QLabel(this);
        label = new QLabel(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::fromLatin1(buttonName));
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(edit, 1);
        row->addWidget(button);
        body()->addWidget(heading);
        body()->addLayout(row);
    };
    folderRow(m_rcdLabel, m_rcdPathLabel, m_rcdPath, m_rcdBrowse, "rcd_path_LineEdit", "dl_path_btn");
    folderRow(m_snapLabel, m_snapPathLabel, m_snapPath, m_snapBrowse, "snap_path_LineEdit", "snap_path_btn");
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("ok_pushButton"));
    footer()->addWidget(m_ok);
    backButton()->setObjectName(QStringLiteral("cancel_pushButton"));

    connect(m_rcdPath, &QLineEdit::textChanged, this, &capturesettingDlg::on_rcd_path_LineEdit_textChanged);
    connect(m_snapPath, &QLineEdit::textChanged, this, &capturesettingDlg::on_snap_path_LineEdit_textChanged);
    connect(m_rcdBrowse, &QPushButton::clicked, this, &capturesettingDlg::on_dl_path_btn_clicked);
    connect(m_snapBrowse, &QPushButton::clicked, this, &capturesettingDlg::on_snap_path_btn_clicked);
    connect(m_ok, &QPushButton::clicked, this, &capturesettingDlg::on_ok_pushButton_clicked);
    connect(backButton(), &QPushButton::clicked, this, &capturesettingDlg::on_cancel_pushButton_clicked);
    retranslate();
}

void capturesettingDlg::retranslate()
{
    m_rcdLabel->setText(tr("Streaming Download Setting"));
    m_snapLabel->setText(tr("SnapShot Setting"));
    m_rcdPathLabel->setText(tr("Save Path:"));
    m_snapPathLabel->setText(tr("Save Path:"));
    m_ok->setText(tr("OK"));
}

void capturesettingDlg::init(const QString &recordDir, const QString &snapDir)
{
    // The folders are kept exactly as given; OK compares them with the trimmed fields.
    m_shownRecordDir = recordDir;
    m_shownSnapDir = snapDir;
    m_rcdPath->setText(recordDir);
    m_snapPath->setText(snapDir);
}

void capturesettingDlg::on_rcd_path_LineEdit_textChanged(const QString &)
{
    // OK is enabled only while both fields hold something other than blanks, so "   " counts as
    // empty. Both fields share this check, because an edit to either can flip it.
    m_ok->setEnabled(!m_rcdPath->text().trimmed().isEmpty() && !m_snapPath->text().trimmed().isEmpty());
}

void capturesettingDlg::on_snap_path_LineEdit_textChanged(const QString &text)
{
    on_rcd_path_LineEdit_textChanged(text);
}

void capturesettingDlg::browse(QLineEdit *field)
{
    // The chooser always starts in the process's current directory. If it returns an empty string,
    // as a cancelled dialog does, the field keeps its text.
    const QString folder = m_chooser(this, tr("Open Directory"), QDir::currentPath());
    if (!folder.isEmpty())
        field->setText(QDir::toNativeSeparators(folder));
}

void capturesettingDlg::on_dl_path_btn_clicked()
{
    browse(m_rcdPath);
}

void capturesettingDlg::on_snap_path_btn_clicked()
{
    browse(m_snapPath);
}

void capturesettingDlg::on_ok_pushButton_clicked()
{
    const QString recordDir = m_rcdPath->text().trimmed();
    const QString snapDir = m_snapPath->text().trimmed();
    // Both folders are emitted even when only one of them changed.
    if (recordDir != m_shownRecordDir || snapDir != m_shownSnapDir)
        emit dl_flag_path_changed(AppPaths::nativeDir(recordDir), AppPaths::nativeDir(snapDir));
    // The page closes whether or not anything was emitted.
    close();
}

void capturesettingDlg::on_cancel_pushButton_clicked()
{
    close();
}
