/*
 * A rounded translucent box showing a looping loading movie beside translated text. Show and hide
 * events start and stop the movie and report the change, and language changes set the text again.
 */
#include "StatusOverlay.h"

#include "Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

StatusOverlay::StatusOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusOverlay"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#statusOverlay { background: rgba(0, 0, 0, 150); border-radius: 8px; }"
                                 "QLabel { color: white; font-weight: bold; }"));
    m_animation = new QLabel(this);
    m_animation->setObjectName(QStringLiteral("animation"));
    // Registers the resources before QMovie opens the gif from them.
    Icons::initResources();
    m_movie = new QMovie(QStringLiteral(":/image/loading.gif"), QByteArray(), this);
    m_animation->setMovie(m_movie);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->addWidget(m_animation);
    layout->addWidget(m_text);
    retranslate();
}

QString StatusOverlay::text() const
{
    return m_text->text();
}

bool StatusOverlay::isAnimating() const
{
    return m_movie->state() == QMovie::Running;
}

void StatusOverlay::retranslate()
{
    m_text->setText(tr("Downloading..."));
    // The text's length changes with the language, so the box is resized to fit.
    adjustSize();
}

void StatusOverlay::showEvent(QShowEvent *event)
{
    m_movie->start();
    QWidget::showEvent(event);
    // Emitted after the base handler, when the movie is already running.
    emit visibilityChanged(true);
}

void StatusOverlay::hideEvent(QHideEvent *event)
{
    m_movie->stop();
    QWidget::hideEvent(event);
    emit visibilityChanged(false);
}

void StatusOverlay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
