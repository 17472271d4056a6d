#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// The waiting overlay over the picture: "Downloading..." beside a turning
// wheel (":/image/loading.gif"), shown while a running view has had no
// picture for a second. The wheel turns only while the overlay shows.
// GUI thread only.
class StatusOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit StatusOverlay(QWidget *parent = nullptr);

    QString text() const;
    bool isAnimating() const;

signals:
    // Shown (true) or hidden (false), as it happens.
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_text = nullptr;
    QLabel *m_animation = nullptr;
    QMovie *m_movie = nullptr;   // owned (child)
};
