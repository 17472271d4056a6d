#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTextBrowser;
class Title;

// The viewer's one message and question panel, drawn inside its parent
// window (the main window) and shared by every dialog.
//
// Confirmations carry a command word: the caller sets it with
// setCommand() directly before showing a question, and OK delivers it
// through cmd_delivery() to that caller alone (connect with
// connectCaller()). Cancel, the close button and the next show without a
// word drop it, so no later OK can deliver a stale word.
//
// Texts are plain: markup in them is shown as typed, so names from the
// network, device labels and file paths cannot restyle the panel.
//
// The keyboard answers it: while it shows it has the focus, Enter is OK and
// Escape closes it (as Cancel); the focus then goes back where it was.
//
// Lives on the GUI thread.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget *parent);

    // Registers the shared icons (":/image/..."); safe to call repeatedly.
    static void initResources();

    // The word OK will deliver for the next show, to caller only.
    void setCommand(const QString &word, QObject *caller);
    QString command() const { return m_command; }

    // Delivers the words set by caller to its slot, and no one else's.
    template <typename Caller>
    QMetaObject::Connection connectCaller(Caller *caller, void (Caller::*slot)(const QString &))
    {
        return connect(this, &MessageDialog::cmd_delivery, caller, [this, caller, slot](const QString &word) {
            if (m_delivering == caller)
                (caller->*slot)(word);
        });
    }

    void showMessage(const QString &title, const QString &text, bool wrapAnywhere = false, bool warning = false);
    void showQuestion(const QString &title, const QString &text, bool wrapAnywhere = false, bool warning = false);
    // A question answered "Yes" or "No" (the OK and Cancel buttons, so
    // named for this show only).
    void showYesNoQuestion(const QString &title, const QString &text);
    // Shows the message and waits in a local event loop until the panel
    // closes. Returns false when the panel was destroyed meanwhile (its
    // window torn down by a log-out): the caller must then return at once
    // without touching anything of that window.
    bool showModalMessage(const QString &title, const QString &text, bool wrapAnywhere = false,
                          bool warning = false);

signals:
    void cmd_delivery(const QString &word);
    // Every message and question as it is put up, before it shows: a later
    // one replaces it in the same panel, so this is the only account of the
    // whole sequence (a status line, an accessibility reader, a log).
    void messageShown(const QString &title, const QString &text);

public slots:
    void send_command();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void present(const QString &title, const QString &text, bool wrapAnywhere, bool warning, bool question);
    void appear();
    void retranslate();

    Title *m_title = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_icon = nullptr;
    QTextBrowser *m_text = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;

    // The word the shown panel's OK delivers, and the caller that set it.
    QString m_command;
    QPointer<QObject> m_owner;
    // Set by setCommand() for the next show only.
    QString m_pendingCommand;
    QPointer<QObject> m_pendingOwner;
    // The caller whose connection may take the word being emitted.
    QObject *m_delivering = nullptr;
    // The shown question's buttons read "Yes" and "No".
    bool m_yesNo = false;
    // Where the keyboard was before the panel took it.
    QPointer<QWidget> m_returnFocus;
};
