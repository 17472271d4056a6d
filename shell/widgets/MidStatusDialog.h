#pragma once

#include <QTimer>
#include <QVector>
#include <QWidget>

class QLabel;

// The panel shown while the window waits for the camera after sign-in: the
// computer on the left, the camera on the right, and a row of dots between
// them that runs through nine frames, one every 200 ms.
class MidStatusDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int k_dots = 5;
    static constexpr int k_frames = 9;
    static constexpr int k_frameMs = 200;

    explicit MidStatusDialog(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    int frame() const { return m_counter % k_frames; }
    // Whether dot i is lit in frame f.
    static bool dotLit(int frame, int dot);

public slots:
    void startmovie();

private:
    void showFrame(int frame);

    QLabel *m_pc = nullptr;
    QLabel *m_camera = nullptr;
    QVector<QLabel *> m_dots;
    QTimer m_timer;
    int m_counter = 0;
};
