/*
 * Builds and runs the shared in-window message panel. present() fills in the title, icon and plain
 * text, sizes the panel to the text and places the buttons; appear() shows it and takes the
 * keyboard focus; hideEvent() drops the word and gives the focus back. A command word moves in
 * steps: setCommand() stores it as pending, and the next present() makes it the shown panel's word
 * or clears it. On OK, send_command() hands it out through cmd_delivery, while m_delivering names
 * the one caller whose connection may act. showModalMessage() waits in a local event loop until
 * the panel finishes or is destroyed.
 */
#include "MessageDialog.h"

#include "Title.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// The panel's base size: the width stays fixed, and present() grows only the height for long
// texts.
constexpr int k_width = 280;
constexpr int k_height = 130;

const char k_buttonStyle[] =
    "QPushButton{border:1px solid #f4f4f4;border-right:2px solid #3e3e3e;border-bottom:2px solid #2e2e2e;"
    "background-color:#2672ec;color:white} QPushButton:hover{background-color:#0356dc;}";

} // namespace

void MessageDialog::initResources()
{
    // The icons live in this static library; naming its resource keeps the
    // linker from dropping them.
    Q_INIT_RESOURCE(ui);
}

MessageDialog::MessageDialog(QWidget *parent) : QDialog(parent)
{
    // Registered on every construction; the close and message icons below are loaded from these
    // resources.
    initResources();
    setObjectName(QStringLiteral("messageDialog"));
    // Frameless and nothing else: a panel inside the parent, not a window.
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background:#f4f4f4; border: 1px solid gray"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    setGraphicsEffect(shadow);
    resize(k_width, k_height);

    m_title = new Title(this);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/image/close.png")));
    m_closeButton->setStyleSheet(QStringLiteral("border:0px groove gray; background:#757575;border-radius:11px; "));
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("iconLabel"));
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("textBrowser"));
    m_text->setReadOnly(true);
    m_text->setOpenLinks(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *button : {m_okButton, m_cancelButton})
        button->setStyleSheet(QLatin1String(k_buttonStyle));
    // Enter clicks OK wherever the focus is inside the panel.
    m_okButton->setDefault(true);
    // Neither Cancel nor the close button becomes default when focused, so Enter keeps reaching
    // OK.
    m_cancelButton->setAutoDefault(false);
    m_closeButton->setAutoDefault(false);
    m_cancelButton->hide();

    connect(m_okButton, &QPushButton::clicked, this, &MessageDialog::send_command);
    // Cancel and the close button only close the panel; hideEvent() then discards the word, so
    // nothing is delivered.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    retranslate();
    hide();
}

void MessageDialog::retranslate()
{
    // The Yes/No labels apply only while m_yesNo is set, and present() clears it for every show.
    m_okButton->setText(m_yesNo ? tr("Yes") : tr("OK"));
    m_cancelButton->setText(m_yesNo ? tr("No") : tr("Cancel"));
}

void MessageDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void MessageDialog::hideEvent(QHideEvent *event)
{
    // However the panel closes, its word is spent.
    m_command.clear();
    // Cleared on every way of hiding (Escape, Cancel, the close button), so a later OK on another
    // message cannot deliver this word.
    m_owner = nullptr;
    QDialog::hideEvent(event);
    const QWidget *focus = QApplication::focusWidget();
    // The focus is given back only if the remembered widget is still visible and the current focus
    // is either gone or still inside this panel. If the user has moved to another widget, the
    // focus stays there.
    if (m_returnFocus && m_returnFocus->isVisible() && (!focus || focus == this || isAncestorOf(focus)))
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    m_returnFocus = nullptr;
}

void MessageDialog::appear()
{
    show();
    raise();
    // The focus is read after show() and raise() but before OK takes it. A focus already inside
    // the panel is not recorded, so an earlier return target is kept.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        m_returnFocus = focus;
    m_okButton->setFocus(Qt::PopupFocusReason);
}

void MessageDialog::setCommand(const QString &word, QObject *caller)
{
    m_pendingCommand = word;
    m_pendingOwner = caller;
}

void MessageDialog::send_command()
{
    // The word and owner are copied and cleared first, so a second OK sends nothing and close()
    // has nothing left to clear.
    const QString word = m_command;
    QPointer<QObject> owner = m_owner;
    m_command.clear();
    m_owner = nullptr;
    // Closed before the word goes out: the caller's slot may show the next
    // message at once ("Rebooting" after a confirmed reboot), which must stay.
    close();
    // Nothing is emitted when no word was set, or when the caller that set it has been destroyed
    // since.
    if (!word.isEmpty() && owner) {
        QPointer<MessageDialog> self(this);
        // The lambdas from connectCaller() compare this pointer with their own caller, so every
        // connection hears the signal but only the setter's slot runs.
        m_delivering = owner;
        emit cmd_delivery(word);
        // A slot may have torn down the window and this panel with it.
        if (self)
            m_delivering = nullptr;
    }
}

void MessageDialog::present(const QString &title, const QString &text, bool wrapAnywhere, bool warning,
                            bool question)
{
    // The pending word becomes this show's word and is used up, so a show without a preceding
    // setCommand() carries none.
    m_command = m_pendingCommand;
    m_owner = m_pendingOwner;
    m_pendingCommand.clear();
    m_pendingOwner = nullptr;
    m_yesNo = false;
    retranslate();

    const QString icon = warning ? QStringLiteral(":/image/ico_warn.png") : QStringLiteral(":/image/ico_info.png");
    m_icon->setPixmap(QPixmap(icon).scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_title->setText(QLatin1Char(' ') + title);
    // The text is escaped into HTML paragraphs, so markup from the caller shows as typed.
    m_text->setHtml(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    m_text->setWordWrapMode(wrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);

    // Lay the text out at the text area's width to learn its height.
    m_text->setGeometry(50, 35, k_width - 70, k_height - 65);
    m_text->document()->setTextWidth(m_text->viewport()->width());
    const qreal documentHeight = m_text->document()->size().height();
    // Documents shorter than 68 pixels keep the base height. Taller ones grow the panel by their
    // height minus 45: a 100-pixel document gives 100 - 45 + 130 = 185.
    const int h = documentHeight >= 68 ? int(documentHeight - 45 + k_height) : k_height;
    const int w = k_width;

    resize(w, h);
    m_title->setGeometry(0, 0, w, 30);
    m_closeButton->setGeometry(w - 29, 3, 22, 22);
    m_icon->setGeometry(15, 40, 30, 30);
    m_text->setGeometry(50, 35, w - 70, h - 65);
    if (question) {
        m_cancelButton->show();
        // For a question, OK moves left to make room for Cancel at the right edge, and both sit 30
        // pixels above the bottom.
        m_okButton->setGeometry(w - 130, h - 30, 50, 23);
        m_cancelButton->setGeometry(w - 70, h - 30, 50, 23);
    } else {
        m_cancelButton->hide();
        m_okButton->setGeometry(w - 70, h - 30, 50, 23);
    }
    if (const QWidget *outer = parentWidget())
        move((outer->width() - k_width) / 2, (outer->height() - h) / 2);
    emit messageShown(title, text);
}

void MessageDialog::showMessage(const QString &title, const QString &text, bool wrapAnywhere, bool warning)
{
    present(title, text, wrapAnywhere, warning, false);
    appear();
}

void MessageDialog::showQuestion(const QString &title, const QString &text, bool wrapAnywhere, bool warning)
{
    present(title, text, wrapAnywhere, warning, true);
    appear();
}

void MessageDialog::showYesNoQuestion(const QString &title, const QString &text)
{
    present(title, text, false, false, true);
    // Set after present(), which always clears it, and the buttons are relabelled before the panel
    // shows.
    m_yesNo = true;
    retranslate();
    appear();
}

bool MessageDialog::showModalMessage(const QString &title, const QString &text, bool wrapAnywhere, bool warning)
{
    present(title, text, wrapAnywhere, warning, false);
    QPointer<MessageDialog> self(this);
    QEventLoop loop;
    // The wait ends when the panel finishes or is destroyed; destruction can come from a slot that
    // runs inside the local loop.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    appear();
    loop.exec();
    // The guard tells whether the panel outlived the loop.
    return !self.isNull();
}
