#pragma once

#include "SettingPage.h"

#include <functional>

class QLineEdit;

// The local folders of recordings and snapshots. Folders are native paths
// with one trailing separator and no doubled separators.
class capturesettingDlg : public SettingPage
{
    Q_OBJECT

public:
    explicit capturesettingDlg(QWidget *parent);

    void init(const QString &recordDir, const QString &snapDir);
    // The directory chooser behind the browse buttons (a test sets its own).
    using Chooser = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

signals:
    void dl_flag_path_changed(const QString &path, const QString &snap);

public slots:
    void on_rcd_path_LineEdit_textChanged(const QString &text);
    void on_snap_path_LineEdit_textChanged(const QString &text);
    void on_dl_path_btn_clicked();
    void on_ok_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_snap_path_btn_clicked();

protected:
    void retranslate() override;

private:
    void browse(QLineEdit *field);

    Chooser m_chooser;
    QString m_shownRecordDir;
    QString m_shownSnapDir;
    QLabel *m_rcdLabel, *m_rcdPathLabel, *m_snapLabel, *m_snapPathLabel;
    QLineEdit *m_rcdPath, *m_snapPath;
    QPushButton *m_rcdBrowse, *m_snapBrowse, *m_ok;
};
