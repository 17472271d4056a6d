/*
 * Builds the common frame of each settings page: a header row with a bold title and a hidden busy
 * animation, a body layout, and a footer row that starts with a "Back" button that rejects the
 * dialog. Subclasses fill body() and footer(). On a language change the frame's texts are redone
 * first and the subclass's retranslate() second.
 */
#include "SettingPage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

// Outside any namespace: the resource's initialiser is a global function.
static void initSettingResources()
{
    Q_INIT_RESOURCE(setting);
}

SettingPage::SettingPage(const char *title, QWidget *parent) : QDialog(parent), m_title(title)
{
    // The pages' icons live in this static library's resource file.
    initSettingResources();
    // A panel inside the settings window, not a window of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("page_title"));
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);

    m_movie = new QMovie(QStringLiteral(":/image/ajax-loader.gif"), QByteArray(), this);
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("busy_label"));
    m_busy->setMovie(m_movie);
    m_busy->hide();

    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("btn_back"));
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);

    auto *outer = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(m_titleLabel);
    header->addStretch();
    header->addWidget(m_busy);
    outer->addLayout(header);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body);
    outer->addStretch();
    m_footer = new QHBoxLayout;
    m_footer->addWidget(m_back);
    m_footer->addStretch();
    outer->addLayout(m_footer);
    // Only the frame's texts are set here. During the base constructor a call to the virtual
    // retranslate() would not reach a subclass override, so each subclass calls its own.
    retranslateFrame();
}

void SettingPage::setBusy(bool busy)
{
    // The label and the movie are switched together, so the animation runs only while it is shown.
    m_busy->setVisible(busy);
    if (busy)
        m_movie->start();
    else
        m_movie->stop();
}

void SettingPage::retranslateFrame()
{
    // m_title holds the untranslated source text, and subclasses mark it with QT_TRANSLATE_NOOP in
    // the "SettingPage" context. Each call therefore looks it up again in the current language.
    m_titleLabel->setText(tr(m_title));
    m_back->setText(tr("Back"));
}

void SettingPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateFrame();
        retranslate();
    }
    QDialog::changeEvent(event);
}
