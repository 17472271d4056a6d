#pragma once

#include <QPointer>
#include <QWidget>

class Main_Window;

// The frameless outer window. Its only content is the main window, which
// it throws away and builds afresh at every log-out: that is how the
// viewer returns to its login state.
class BackgroundFrame : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundFrame(QWidget *parent = nullptr);
    ~BackgroundFrame() override;

    Main_Window *mainWindow() const { return m_mainWindow; }

public slots:
    void init_frame();
    // Builds a new main window 50 ms later, once the signal that asked for
    // the log-out has returned into the old window.
    void view_logout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Main_Window *m_mainWindow = nullptr;   // owned
};
