/*
 * A frameless three-page dialog for a camera's microblog sharing. Page 0 binds a camera:
 * ServerQuery looks up the account's domain, and the client's addCamera result returns through
 * OnAddingCameraFinished. Page 1 edits the share settings the camera reports through
 * OnWeiboReceived, and sends start and stop commands through the client. Page 2 holds a sign-in
 * web page built on first use; its grant supplies the token, and WeiboNameLookup fills in the
 * account name before page 1 returns. setup() resets all per-camera state before any page is
 * shown.
 */
#include "SINADialog.h"

#include "BCP.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "QueryReply.h"
#include "ServerQuery.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// Status tip that marks the OK button as the bind button. on_okButton_clicked takes the bind path
// only when the tip matches.
const char k_bindTip[] = "Bind";

QString timeText(qint64 utcSeconds)
{
    // The seconds are shown in local time, which is what fromSecsSinceEpoch gives by default.
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toString(QStringLiteral("yyyy/MM/dd-hh:mm:ss"));
}

// `text` with the part inserted between its common head and tail with
// `previous` cut back, whole characters from its end, until the UTF-8 form
// fits `maxBytes`. Returns the kept text and, in *cursor, the end of what
// was kept of the insertion.
QString fitInsertion(const QString &previous, const QString &text, int maxBytes, int *cursor)
{
    // Example with maxBytes 5: previous "abc" and text "aXYZbc" give head 1 ("a"), tail 2 ("bc")
    // and insertion "XYZ". The 3 fixed bytes leave room for "XY", so the result is "aXYbc" with
    // cursor 3.
    int head = 0;
    const int common = std::min(previous.size(), text.size());
    while (head < common && previous.at(head) == text.at(head))
        ++head;
    int tail = 0;
    // The tail is bounded by what the head left of the shorter text, so the two never overlap.
    // "aa" to "aaa" gives head 2, tail 0 and insertion "a".
    while (tail < common - head && previous.at(previous.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    const QString before = text.left(head);
    const QString after = text.right(tail);
    QString inserted = text.mid(head, text.size() - head - tail);
    const int fixed = before.toUtf8().size() + after.toUtf8().size();
    // Only the insertion is cut; the text before and after it is kept whole.
    while (!inserted.isEmpty() && fixed + inserted.toUtf8().size() > maxBytes) {
        // A surrogate pair goes as one character.
        const int cut = inserted.size() >= 2 && inserted.at(inserted.size() - 1).isLowSurrogate()
                && inserted.at(inserted.size() - 2).isHighSurrogate()
            ? 2
            : 1;
        inserted.chop(cut);
    }
    *cursor = head + inserted.size();
    return before + inserted + after;
}

// Whole hours from 1 to the limit. A digit that would pass the limit is
// refused as it is typed (QIntValidator lets "721" stand as unfinished).
class HoursValidator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;
    State validate(QString &input, int &pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        // Only an unfinished number past top() becomes Invalid. "0" stays Intermediate, so
        // hasAcceptableInput is false and Start stays disabled.
        return state == Intermediate && input.toInt() > top() ? Invalid : state;
    }
};

} // namespace

SINADialog::SINADialog(OxaClient *client, MessageDialog *msgDlg, QWidget *parent)
    : QDialog(parent), m_client(client), m_msgDlg(msgDlg), m_query(new ServerQuery(this)),
      m_lookup(new WeiboNameLookup(this)), m_now([] { return QDateTime::currentSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("SINADialog"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_stack);

    const auto button = [](QWidget *page, const char *name) {
        auto *b = new QPushButton(page);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto label = [](QWidget *page, const char *name = nullptr) {
        auto *l = new QLabel(page);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    // page_0: bind a camera.
    auto *page0 = new QWidget(m_stack);
    page0->setObjectName(QStringLiteral("page_0"));
    m_bindTitle = label(page0);
    m_accountLabel = label(page0);
    m_passwordLabel = label(page0);
    m_account = new QLineEdit(page0);
    m_account->setObjectName(QStringLiteral("account_lineEdit"));
    m_password = new QLineEdit(page0);
    m_password->setObjectName(QStringLiteral("password_lineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_cancel = button(page0, "cancelButton");
    m_ok = button(page0, "okButton");
    // The bind tip is what on_okButton_clicked checks. The button stays disabled until both
    // account and password hold text.
    m_ok->setStatusTip(QString::fromLatin1(k_bindTip));
    m_ok->setEnabled(false);
    {
        auto *form = new QFormLayout;
        form->addRow(m_accountLabel, m_account);
        form->addRow(m_passwordLabel, m_password);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_ok);
        auto *v = new QVBoxLayout(page0);
        v->addWidget(m_bindTitle);
        v->addLayout(form);
        v->addStretch();
        v->addLayout(buttons);
    }

    // page_1: the share settings.
    auto *page1 = new QWidget(m_stack);
    page1->setObjectName(QStringLiteral("page_1"));
    m_shareTitle = label(page1);
    m_currentLabel = label(page1);
    m_name = label(page1, "name_label");
    m_nameBtn = button(page1, "name_btn");
    m_taken = button(page1, "taken_btn");
    m_stop = button(page1, "stop_btn");
    m_durationLabel = label(page1);
    m_cycle = new QLineEdit(page1);
    m_cycle->setObjectName(QStringLiteral("cycle_edit"));
    // Durations run from 1 hour to k_maxShareHours; anything else leaves the field without
    // acceptable input.
    m_cycle->setValidator(new HoursValidator(1, k_maxShareHours, m_cycle));
    m_hoursLabel = label(page1);
    m_intervalLabel = label(page1);
    m_frequency = new QComboBox(page1);
    m_frequency->setObjectName(QStringLiteral("frequecy_comboBox"));
    // Share intervals in minutes, longest first. OnWeiboReceivedSlot picks the one nearest the
    // camera's value.
    m_frequency->addItems({QStringLiteral("60"), QStringLiteral("30"), QStringLiteral("15")});
    m_minutesLabel = label(page1);
    m_textLabel = label(page1);
    m_text = new QTextEdit(page1);
    m_text->setObjectName(QStringLiteral("textEdit"));
    // Plain text only, so toPlainText is exactly what gets measured and sent.
    m_text->setAcceptRichText(false);
    m_attention = label(page1, "label_attention");
    m_attention->setWordWrap(true);
    m_date = label(page1, "date_lable");
    m_note = label(page1);
    m_note->setWordWrap(true);
    m_back1 = button(page1, "pushButton");
    m_cancel1 = button(page1, "pushButton_2");
    {
        auto *grid = new QGridLayout;
        grid->addWidget(m_currentLabel, 0, 0);
        grid->addWidget(m_name, 0, 1);
        grid->addWidget(m_nameBtn, 0, 2);
        grid->addWidget(m_durationLabel, 1, 0);
        grid->addWidget(m_cycle, 1, 1);
        grid->addWidget(m_hoursLabel, 1, 2);
        grid->addWidget(m_intervalLabel, 2, 0);
        grid->addWidget(m_frequency, 2, 1);
        grid->addWidget(m_minutesLabel, 2, 2);
        grid->addWidget(m_textLabel, 3, 0, Qt::AlignTop);
        grid->addWidget(m_text, 3, 1, 1, 2);
        auto *share = new QHBoxLayout;
        share->addWidget(m_taken);
        share->addWidget(m_stop);
        share->addStretch();
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_back1);
        buttons->addWidget(m_cancel1);
        auto *v = new QVBoxLayout(page1);
        v->addWidget(m_shareTitle);
        v->addLayout(grid);
        v->addLayout(share);
        v->addWidget(m_attention);
        v->addWidget(m_date);
        v->addWidget(m_note);
        v->addLayout(buttons);
    }

    // page_2: the Weibo sign-in; the web view comes with the first showing.
    m_page2 = new QWidget(m_stack);
    // showPage inserts the web view above this page's stretch on first use.
    m_page2->setObjectName(QStringLiteral("page_2"));
    m_webStatus = label(m_page2, "webStatus_label");
    m_webStatus->setWordWrap(true);
    m_back2 = button(m_page2, "pushButton_3");
    m_cancel2 = button(m_page2, "cancelButton_3");
    {
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_webStatus, 1);
        buttons->addWidget(m_back2);
        buttons->addWidget(m_cancel2);
        auto *v = new QVBoxLayout(m_page2);
        v->addStretch();
        v->addLayout(buttons);
    }

    // Added in this order so that indices 0, 1 and 2 match the page numbers used by showPage and
    // setCurrentIndex.
    m_stack->addWidget(page0);
    m_stack->addWidget(page1);
    m_stack->addWidget(m_page2);

    connect(m_ok, &QPushButton::clicked, this, &SINADialog::on_okButton_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &SINADialog::on_cancelButton_clicked);
    connect(m_account, &QLineEdit::textChanged, this, &SINADialog::on_account_lineEdit_textChanged);
    connect(m_password, &QLineEdit::textChanged, this, &SINADialog::on_password_lineEdit_textChanged);
    connect(m_account, &QLineEdit::editingFinished, this, &SINADialog::on_account_lineEdit_editingFinished);
    connect(m_taken, &QPushButton::clicked, this, &SINADialog::on_taken_btn_clicked);
    connect(m_stop, &QPushButton::clicked, this, &SINADialog::on_stop_btn_clicked);
    connect(m_nameBtn, &QPushButton::clicked, this, &SINADialog::on_name_btn_clicked);
    connect(m_back2, &QPushButton::clicked, this, &SINADialog::on_pushButton_3_clicked);
    connect(m_frequency, &QComboBox::currentTextChanged, this, &SINADialog::on_frequecy_lineedit_textChanged);
    connect(m_cycle, &QLineEdit::textChanged, this, &SINADialog::on_cycle_edit_textChanged);
    connect(m_text, &QTextEdit::textChanged, this, &SINADialog::on_textEdit_textChanged);
    connect(m_back1, &QPushButton::clicked, this, &SINADialog::on_pushButton_clicked);
    connect(m_cancel1, &QPushButton::clicked, this, &SINADialog::on_pushButton_2_clicked);
    connect(m_cancel2, &QPushButton::clicked, this, &SINADialog::on_cancelButton_3_clicked);
    // Reports can concern any camera; OnWeiboReceivedSlot keeps only those for m_cameraJid.
    connect(m_client, &OxaClient::OnWeiboReceived, this, &SINADialog::OnWeiboReceivedSlot);
    connect(m_client, &OxaClient::OnAddingCameraFinished, this, [this](bool ok) {
        // The window's own bindings use the directory too: only ours count.
        if (m_adding) {
            m_adding = false;
            on_add_process_finished(ok);
        }
    });
    connect(m_query, &ServerQuery::finished, this, &SINADialog::onQueryFinished);
    connect(m_lookup, &WeiboNameLookup::found, this, &SINADialog::onNameFound);
    connect(m_lookup, &WeiboNameLookup::failed, this, &SINADialog::onPageFailed);

    retranslate();
    // Starts unshared, with Stop disabled and the settings editable.
    setSharing(false);
}

SINADialog::~SINADialog() = default;

void SINADialog::retranslate()
{
    m_bindTitle->setText(tr("Bind Camera"));
    m_accountLabel->setText(tr("Account:"));
    m_passwordLabel->setText(tr("Password:"));
    m_cancel->setText(tr("Cancel"));
    m_ok->setText(tr("Bind"));
    m_shareTitle->setText(tr("Microblog Share Setting"));
    m_currentLabel->setText(tr("Current Microblog:"));
    m_nameBtn->setText(tr("Change Account"));
    m_taken->setText(tr("Start Share"));
    m_stop->setText(tr("Stop Share"));
    m_durationLabel->setText(tr("Share Duration："));
    m_hoursLabel->setText(tr("Hours"));
    m_intervalLabel->setText(tr("Share Interval："));
    m_minutesLabel->setText(tr("Minutes"));
    m_textLabel->setText(tr("Share text: \n(Less than 200 bytes)"));
    m_note->setText(tr("Please stop current share before change account."));
    m_back1->setText(tr("Back"));
    m_cancel1->setText(tr("Cancel"));
    m_back2->setText(tr("Back"));
    m_cancel2->setText(tr("Cancel"));
    // The attention line carries a number, so it is rebuilt only once an expiry is known.
    if (m_tokenExpiry > 0)
        showExpiry();
}

void SINADialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void SINADialog::setup(const QString &cameraJid, const QString &weiboUid, const QString &weiboName, int page)
{
    // The resource is dropped, so "cam@host/res" becomes "cam@host", the form OnWeiboReceivedSlot
    // compares against.
    m_cameraJid = cameraJid.section(QLatin1Char('/'), 0, 0);
    m_weiboUid = weiboUid;
    m_screenName = weiboName;
    m_name->setText(weiboName);
    // Token and expiry are cleared before showPage, so page 2 starts a fresh sign-in and Start
    // stays disabled until a token arrives.
    m_weiboToken.clear();
    m_tokenExpiry = 0;
    m_attention->clear();
    m_date->clear();
    m_webStatus->clear();
    // Another camera's settings never show: the camera's answer fills these.
    m_cycle->clear();
    m_lastText.clear();
    m_text->clear();
    m_account->clear();
    m_password->clear();
    m_domain.clear();
    m_bindWaitsForDomain = false;
    // Dropping m_adding makes a bind started before this setup ignore its late result.
    m_adding = false;
    setSharing(false);
    showPage(page);
}

void SINADialog::showPage(int page)
{
    m_stack->setCurrentIndex(page);
    if (page != 2)
        return;
    // The web page is built only once. Creation can fail; the error then stays in the status line
    // and the page shows no view.
    if (!m_webView) {
        QString error;
        m_webView = WeiboWebPage::create(m_page2, &error);
        if (!m_webView) {
            m_webStatus->setText(tr("The microblog sign-in page cannot be shown: %1").arg(error));
            return;
        }
        m_webView->setObjectName(QStringLiteral("webView"));
        // Page 2's layout is the QVBoxLayout made in the constructor. Index 0 puts the view above
        // the stretch and the button row.
        static_cast<QBoxLayout *>(m_page2->layout())->insertWidget(0, m_webView, 1);
        connect(m_webView, &WeiboWebPage::loadStarted, this, &SINADialog::onLoadStarted);
        connect(m_webView, &WeiboWebPage::loadFinished, this, &SINADialog::onLoadFinished);
        connect(m_webView, &WeiboWebPage::granted, this, &SINADialog::onGranted);
        connect(m_webView, &WeiboWebPage::failed, this, &SINADialog::onPageFailed);
    }
    // Every showing, first or later, restarts the sign-in.
    m_webView->show();
    m_webStatus->clear();
    m_webView->start();
}

// --- page_2: the sign-in -------------------------------------------------

void SINADialog::onLoadStarted()
{
    m_webStatus->setText(tr("Loading..."));
}

void SINADialog::onLoadFinished(bool ok)
{
    // A failure was shown by onPageFailed with its reason.
    if (ok)
        m_webStatus->clear();
}

void SINADialog::onPageFailed(const QString &message)
{
    m_webStatus->setText(message);
}

void SINADialog::onGranted(const WeiboGrant &grant)
{
    // Token, uid and expiry come from the grant. The page stays on sign-in until the name lookup
    // answers.
    m_webView->hide();
    m_weiboToken = grant.token;
    m_weiboUid = grant.uid;
    m_tokenExpiry = grant.expiresAt;
    showExpiry();
    m_webStatus->setText(tr("Reading the microblog account..."));
    m_lookup->lookUp(grant);
}

void SINADialog::onNameFound(const QString &name)
{
    // An answer without a name leaves the page as it is.
    if (name.isEmpty())
        return;
    // Only a found name returns to page 1, where the new token may now enable Start.
    m_screenName = name;
    m_name->setText(name);
    m_webStatus->clear();
    m_stack->setCurrentIndex(1);
    updateStartButton();
}

void SINADialog::showExpiry()
{
    // Whole hours left; a token past its time has none.
    const qint64 hours = std::max<qint64>(0, (m_tokenExpiry - now()) / 3600);
    // Example: an expiry 9000 seconds ahead shows 2 hours. One 100 seconds past truncates to 0,
    // and one 7200 seconds past is held at 0 by the max.
    m_attention->setText(
        tr("Attention: The usage of microblog have %1-hour expire, please re-authorization by then.").arg(hours));
    m_date->setText(timeText(m_tokenExpiry));
}

// --- page_1: the share ----------------------------------------------------

void SINADialog::OnWeiboReceivedSlot(const QString &barejid, const QString &token, const QString &name,
                                     const QString &token_time, const QString &enable, const QString &interval,
                                     const QString &cycle, const QString &text)
{
    // Reports are matched by bare jid, so a resource on either side does not matter.
    if (barejid.section(QLatin1Char('/'), 0, 0) != m_cameraJid)
        return;
    bool ok = false;
    const qint64 expiry = token_time.toLongLong(&ok);
    // An expiry that is not a number is taken as 0, which showExpiry shows as 0 hours left.
    m_tokenExpiry = ok ? expiry : 0;
    showExpiry();
    // Any enable value other than "1" or "0" leaves the sharing state as it was.
    if (enable == QLatin1String("1"))
        setSharing(true);
    else if (enable == QLatin1String("0"))
        setSharing(false);
    // With no token the camera has no account, so the sign-in page opens and the rest of the
    // report is not applied.
    if (token.isEmpty()) {
        showPage(2);
        return;
    }
    m_weiboToken = token;
    m_screenName = name;
    m_name->setText(name);
    // The item nearest to the camera's interval (in seconds).
    const int minutes = interval.toInt() / 60;
    // Example: interval "1200" is 20 minutes; the distances to 60, 30 and 15 are 40, 10 and 5, so
    // 15 is chosen. Ties keep the earlier, longer item, so 45 minutes selects 60.
    int best = 0;
    for (int i = 1; i < m_frequency->count(); ++i) {
        if (std::abs(m_frequency->itemText(i).toInt() - minutes) < std::abs(m_frequency->itemText(best).toInt() - minutes))
            best = i;
    }
    m_frequency->setCurrentIndex(best);
    const int hours = cycle.toInt() / 3600;
    // Example: "7200" gives 2 hours, and longer cycles are capped at k_maxShareHours. A cycle
    // under an hour or not a number leaves the field empty, which keeps Start disabled.
    m_cycle->setText(hours > 0 ? QString::number(std::min(hours, k_maxShareHours)) : QString());
    // With the previous text cleared, on_textEdit_textChanged cuts an over-long report from its
    // end.
    m_lastText.clear();
    m_text->setPlainText(text); // cut to the limit by on_textEdit_textChanged
    updateStartButton();
}

void SINADialog::on_taken_btn_clicked()
{
    // Example: 30 minutes and 4 hours are sent as 1800 and 14400 seconds.
    const int interval = m_frequency->currentText().toInt() * 60;
    const int duration = m_cycle->text().toInt() * 3600;
    // The text goes in a pair of quotes; quotes inside it stay as typed.
    const QString text = QLatin1Char('"') + m_text->toPlainText() + QLatin1Char('"');
    m_client->command(&BCP::sendStartWeibo, m_cameraJid, m_weiboToken, m_screenName,
                      QString::number(m_tokenExpiry), QString::number(interval), QString::number(duration), text);
    // The page shows sharing at once, without waiting for the camera's answer.
    setSharing(true);
}

void SINADialog::on_stop_btn_clicked()
{
    m_client->command(&BCP::sendStopWeibo, m_cameraJid);
    setSharing(false);
}

void SINADialog::setSharing(bool sharing)
{
    // While sharing, the settings are frozen and the account cannot be changed, as the page's note
    // asks.
    m_sharing = sharing;
    m_stop->setEnabled(sharing);
    m_cycle->setEnabled(!sharing);
    m_frequency->setEnabled(!sharing);
    m_text->setReadOnly(sharing);
    m_nameBtn->setEnabled(!sharing);
    updateStartButton();
}

void SINADialog::updateStartButton()
{
    const bool durationOk = m_cycle->hasAcceptableInput();
    // Start needs no share running, a token, an interval chosen and a duration from 1 hour to the
    // limit.
    m_taken->setEnabled(!m_sharing && !m_weiboToken.isEmpty() && m_frequency->currentIndex() >= 0 && durationOk);
}

void SINADialog::on_frequecy_lineedit_textChanged(const QString &)
{
    updateStartButton();
}

void SINADialog::on_cycle_edit_textChanged(const QString &)
{
    // The validator refuses a duration past the limit as it is typed.
    updateStartButton();
}

void SINADialog::on_textEdit_textChanged()
{
    const QString text = m_text->toPlainText();
    // The limit is on UTF-8 bytes, not characters; a CJK character counts as three.
    if (text.toUtf8().size() <= k_maxTextBytes) {
        m_lastText = text;
        return;
    }
    // Over the limit: what was just typed or pasted is cut back until it
    // fits; what was there before stays.
    int cursor = 0;
    const QString kept = fitInsertion(m_lastText, text, k_maxTextBytes, &cursor);
    {
        // Blocked so that replacing the text does not call this slot again.
        const QSignalBlocker blocker(m_text);
        m_text->setPlainText(kept);
    }
    QTextCursor c = m_text->textCursor();
    // The cursor goes to the end of what was kept of the insertion, held within the kept text.
    c.setPosition(std::min(cursor, kept.size()));
    m_text->setTextCursor(c);
    // Remembered so the next edit is compared with the text as it now stands.
    m_lastText = kept;
}

void SINADialog::on_name_btn_clicked()
{
    showPage(2);
}

void SINADialog::on_pushButton_3_clicked()
{
    m_stack->setCurrentIndex(1);
}

void SINADialog::on_pushButton_clicked()
{
    close();
}

void SINADialog::on_pushButton_2_clicked()
{
    close();
}

void SINADialog::on_cancelButton_3_clicked()
{
    close();
}

// --- page_0: binding a camera ---------------------------------------------

void SINADialog::on_account_lineEdit_textChanged(const QString &)
{
    // The domain asked for belongs to the text before.
    m_domain.clear();
    // A running lookup belongs to the old text. It is dropped, along with any bind that was
    // waiting for it.
    m_query->abort();
    m_bindWaitsForDomain = false;
    // OK needs both an account and a password.
    m_ok->setEnabled(!m_account->text().isEmpty() && !m_password->text().isEmpty());
}

void SINADialog::on_password_lineEdit_textChanged(const QString &)
{
    m_ok->setEnabled(!m_account->text().isEmpty() && !m_password->text().isEmpty());
}

void SINADialog::on_account_lineEdit_editingFinished()
{
    // Only the part before '@' is looked up, so "cam01@any" asks for "cam01".
    const QString user = m_account->text().section(QLatin1Char('@'), 0, 0);
    // No second lookup runs while one is running or once a domain is known for this text.
    if (user.isEmpty() || !m_domain.isEmpty() || m_query->isRunning())
        return;
    m_query->start(user);
}

void SINADialog::onQueryFinished(const QueryReply &reply)
{
    // Read before clearing, so only a bind that was waiting goes on or is refused.
    const bool wanted = m_bindWaitsForDomain;
    m_bindWaitsForDomain = false;
    if (reply.domain.isEmpty()) {
        // No domain means the account is unknown, so the field is emptied and a waiting bind is
        // refused.
        m_account->clear();
        if (wanted)
            refuseBind();
        return;
    }
    m_domain = reply.domain;
    if (wanted)
        addCamera();
}

void SINADialog::on_okButton_clicked()
{
    // Only a button without the bind tip raises got_bind instead of binding.
    if (m_ok->statusTip() != QLatin1String(k_bindTip)) {
        emit got_bind();
        return;
    }
    // Without a domain the bind waits for the lookup, and onQueryFinished continues or refuses it.
    if (m_domain.isEmpty()) {
        // The domain first; the bind goes on when it comes.
        m_bindWaitsForDomain = true;
        if (!m_query->isRunning())
            m_query->start(m_account->text().section(QLatin1Char('@'), 0, 0));
        return;
    }
    addCamera();
}

void SINADialog::addCamera()
{
    const QString user = m_account->text().section(QLatin1Char('@'), 0, 0);
    // The jid is rebuilt with the looked-up domain, whatever domain was typed: "cam01@x" with
    // domain "d" binds "cam01@d".
    m_cameraJid = QStringLiteral("%1@%2").arg(user, m_domain);
    // Marks the result as this dialog's own, so the handler connected in the constructor passes it
    // on.
    m_adding = true;
    m_ok->setEnabled(false);
    // The account tool checks the camera's password before the contact is
    // added (group "Home").
    m_client->addCamera(m_client->server(), m_cameraJid, m_password->text(), QStringLiteral("Home"), user);
}

void SINADialog::on_add_process_finished(bool result)
{
    // The button is enabled again from the fields, whatever the result.
    m_ok->setEnabled(!m_account->text().isEmpty() && !m_password->text().isEmpty());
    if (result) {
        // On success the bound jid and the typed password go up, then the dialog closes as
        // accepted.
        emit cameraBound(m_cameraJid, m_password->text());
        accept();
        return;
    }
    refuseBind();
}

void SINADialog::refuseBind()
{
    m_msgDlg->showMessage(tr("Bind Camera"), tr("The Camera you want to bind has been bound to this account or make "
                                                "sure the informatin you input is correct!"));
}

void SINADialog::on_cancelButton_clicked()
{
    // Cancelling on the bind page raises need_redo before closing.
    emit need_redo();
    close();
}
