/*
 * A settings page with a two-item language combo box. init() selects the stored language without
 * reporting it, and later selections by the user are raised as language_changed.
 */
#include "LanguageSettingDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

LanguageSettingDialog::LanguageSettingDialog(QWidget *parent)
    : SettingPage(QT_TRANSLATE_NOOP("SettingPage", "Language Setting"), parent)
{
    setObjectName(QStringLiteral("LanguageSettingDialog"));
    m_label = new QLabel(this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("language_comboBox"));
    // Each language in its own script, whatever the current one.
    m_combo->addItem(QStringLiteral("English"));
    m_combo->addItem(QStringLiteral("简体中文"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_combo, 1);
    body()->addLayout(row);
    // The page's back button serves as the OK button and simply closes the page.
    backButton()->setObjectName(QStringLiteral("btn_ok"));
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LanguageSettingDialog::on_language_comboBox_currentIndexChanged);
    connect(backButton(), &QPushButton::clicked, this, &LanguageSettingDialog::on_btn_ok_clicked);
    retranslate();
}

void LanguageSettingDialog::retranslate()
{
    m_label->setText(tr("Language:"));
}

void LanguageSettingDialog::init(const QString &baseName)
{
    // Raised while the stored language is being selected, so that setting it does not report a
    // change back up.
    m_initialising = true;
    // Any base name other than lang_zh_cn selects English.
    m_combo->setCurrentIndex(baseName == QLatin1String("lang_zh_cn") ? 1 : 0);
    m_initialising = false;
}

void LanguageSettingDialog::on_language_comboBox_currentIndexChanged(int index)
{
    // Index -1 comes from an emptied combo box and is not a language.
    if (!m_initialising && index >= 0)
        emit language_changed(index);
}

void LanguageSettingDialog::on_btn_ok_clicked()
{
    close();
}
