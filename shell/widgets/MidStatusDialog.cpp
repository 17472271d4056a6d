/*
 * Builds a row made of a computer icon, five dot labels and a camera icon, and animates the dots
 * from a timer. Each tick advances a counter, and showFrame() maps the counter through dotLit() to
 * lit or unlit icons. startAnimation() resets to frame 0; stopAnimation() halts the timer and
 * drops its connection.
 */
#include "MidStatusDialog.h"

#include "Icons.h"

#include <QHBoxLayout>
#include <QLabel>

MidStatusDialog::MidStatusDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MidStatusDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#MidStatusDialog { background: rgba(21, 25, 30, 220); border-radius: 12px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(10);
    m_pc = new QLabel(this);
    m_pc->setObjectName(QStringLiteral("label_PC"));
    m_pc->setPixmap(Icons::pixmap(QStringLiteral(":/image/PC.png"), QSize(64, 64)));
    row->addWidget(m_pc);
    for (int i = 0; i < k_dots; ++i) {
        auto *dot = new QLabel(this);
        dot->setObjectName(QStringLiteral("label_dot%1").arg(i + 1));
        dot->setFixedSize(12, 12);
        m_dots << dot;
        row->addWidget(dot);
    }
    m_camera = new QLabel(this);
    m_camera->setObjectName(QStringLiteral("label_camera"));
    m_camera->setPixmap(Icons::pixmap(QStringLiteral(":/image/camera.png"), QSize(64, 64)));
    row->addWidget(m_camera);
    adjustSize();
    m_timer.setInterval(k_frameMs);
    // Shows the first dot lit before any animation has started.
    showFrame(0);
}

// Frame 2 lights dots 0..2. Frame 6 lights dots 2..4, since the test is dot > 1. Frame 8 leaves
// only dot 4 lit.
bool MidStatusDialog::dotLit(int frame, int dot)
{
    // Frames 0..4 fill the row from the computer's side; 5..8 empty it
    // towards the camera, so the dots seem to travel across.
    return frame < k_dots ? dot <= frame : dot > frame - k_dots;
}

void MidStatusDialog::showFrame(int frame)
{
    const QPixmap off = Icons::pixmap(QStringLiteral(":/image/conect_status_1.png"), QSize(12, 12));
    const QPixmap on = Icons::pixmap(QStringLiteral(":/image/conect_status_2.png"), QSize(12, 12));
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setPixmap(dotLit(frame, i) ? on : off);
}

void MidStatusDialog::startAnimation()
{
    m_counter = 0;
    // UniqueConnection keeps repeated starts from stacking connections, which would advance
    // several frames per tick.
    connect(&m_timer, &QTimer::timeout, this, &MidStatusDialog::startmovie, Qt::UniqueConnection);
    m_timer.start();
    showFrame(0);
}

void MidStatusDialog::stopAnimation()
{
    m_timer.stop();
    m_counter = 0;
    disconnect(&m_timer, &QTimer::timeout, this, &MidStatusDialog::startmovie);
}

void MidStatusDialog::startmovie()
{
    ++m_counter;
    // The counter grows without bound; the modulo keeps the frame within 0..8.
    showFrame(m_counter % k_frames);
}
