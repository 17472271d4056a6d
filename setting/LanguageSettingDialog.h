#pragma once

#include "SettingPage.h"

class QComboBox;

// The interface language: English or Simplified Chinese. The choice goes
// up as language_changed(index); the main window stores and applies it.
class LanguageSettingDialog : public SettingPage
{
    Q_OBJECT

public:
    explicit LanguageSettingDialog(QWidget *parent);

    // Selects the language of lang.txt's base name ("lang_en", "lang_zh_cn").
    void init(const QString &baseName);

signals:
    void language_changed(int index);

public slots:
    void on_language_comboBox_currentIndexChanged(int index);
    void on_btn_ok_clicked();

protected:
    void retranslate() override;

private:
    QLabel *m_label;
    QComboBox *m_combo;
    bool m_initialising = false;
};
