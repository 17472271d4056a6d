#include "BackgroundFrame.h"

#include "Main_Window.h"

#include <QResizeEvent>
#include <QTimer>

BackgroundFrame::BackgroundFrame(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    resize(720, 515);
    setWindowTitle(QStringLiteral("Orvane"));
    init_frame();
}

BackgroundFrame::~BackgroundFrame()
{
    delete m_mainWindow;
}

void BackgroundFrame::init_frame()
{
    if (m_mainWindow) {
        // Deleted by the event loop, not under this timer's call. The loop
        // may still be a nested one of the old window (a modal message, a
        // network wait): those guard themselves and return at once.
        m_mainWindow->close();
        m_mainWindow->hide();
        disconnect(m_mainWindow, nullptr, this, nullptr);
        m_mainWindow->deleteLater();
        m_mainWindow = nullptr;
    }
    m_mainWindow = new Main_Window(this);
    m_mainWindow->resize(width(), height());
    m_mainWindow->show();
    connect(m_mainWindow, &Main_Window::view_logout, this, &BackgroundFrame::view_logout);
}

void BackgroundFrame::view_logout()
{
    QTimer::singleShot(50, this, &BackgroundFrame::init_frame);
}

void BackgroundFrame::resizeEvent(QResizeEvent *event)
{
    if (m_mainWindow)
        m_mainWindow->resize(event->size());
    QWidget::resizeEvent(event);
}

void BackgroundFrame::showEvent(QShowEvent *event)
{
    if (isVisible())
        repaint();
    QWidget::showEvent(event);
}
