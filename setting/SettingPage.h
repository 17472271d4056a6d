#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QMovie;
class QPushButton;
class QVBoxLayout;

// The common frame of a page of the settings window: a panel drawn inside
// the window's content area with a title line, a busy animation and a
// "Back" button that closes it. Lives on the GUI thread.
class SettingPage : public QDialog
{
    Q_OBJECT

public:
    explicit SettingPage(const char *title, QWidget *parent);

    QString jid() const { return m_jid; }

protected:
    // The page's title is kept untranslated so that a language switch
    // redoes it; the subclass retranslates its own texts in retranslate().
    virtual void retranslate() {}
    void changeEvent(QEvent *event) override;

    // The busy animation ":/image/ajax-loader.gif", for answers awaited.
    QLabel *busyLabel() const { return m_busy; }
    void setBusy(bool busy);
    QPushButton *backButton() const { return m_back; }
    // Where the subclass puts its widgets: the body above, and the button
    // row beside "Back".
    QVBoxLayout *body() const { return m_body; }
    QHBoxLayout *footer() const { return m_footer; }

    QString m_jid;

private:
    void retranslateFrame();

    const char *m_title;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_busy = nullptr;
    QMovie *m_movie = nullptr;
    QPushButton *m_back = nullptr;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_footer = nullptr;
};
