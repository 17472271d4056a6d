// The shared message panel: its shape, and that a confirmed word reaches
// the one caller that asked for it, once.
#include "MessageDialog.h"
#include "Title.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// Stands in for a window that listens to the panel: every word delivered to its slot is appended
// in order, so a test can compare the whole list and catch a word delivered twice or to the wrong
// caller.
struct Caller : QObject
{
    QStringList words;
    void on_cmd_delivery(const QString &word) { words << word; }
};

// Finds one of the panel's buttons by object name, such as "okButton", "cancelButton" or
// "closeButton".
QPushButton *button(MessageDialog &panel, const char *name)
{
    return panel.findChild<QPushButton *>(QLatin1String(name));
}

// Sends a press at global point `from`, then a move to `to` with the left button held and no
// release. The local position is 5,5 in both events, so only the global points differ, and the
// tests read the move as `to` minus `from`; for example, (500,500) to (-500,500) is 1000 pixels to
// the left.
void drag(Title *title, const QPoint &from, const QPoint &to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
}

// Long enough to wrap past the 130-pixel height of a short message, so the panel has to grow
// taller while keeping its 280-pixel width.
const QString k_long = QStringLiteral("A message long enough to need many lines of the text area: it goes on "
                                      "and on, past the third and the fourth line, so that the panel has to "
                                      "grow to show all of it to the person who reads it.");

} // namespace

// Each test gets a fresh 722 x 517 window that holds the panel as a Qt child, so deleting the
// window in cleanup deletes the panel too.
class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shapeGrowsWithText();
    void questionThenMessage();
    void okWithAndWithoutWord();
    void cancelOrCloseSpendsTheWord_data();
    void cancelOrCloseSpendsTheWord();
    void eachCallerGetsItsOwnWord();
    void outsideTextIsShownAsTyped();
    void dragStaysInside();
    void modalMessageSurvivesItsWindow();
    void messageShownByTheConfirmedCallerStays();
    void yesNoQuestionOnlyForItsShow();
    void keysAnswerThePanel();

private:
    QWidget *m_window = nullptr;
    // Valid only between init and cleanup, because it is owned by m_window.
    MessageDialog *m_panel = nullptr;
};

void TestMessageDialog::init()
{
    m_window = new QWidget;
    m_window->resize(722, 517);
    m_panel = new MessageDialog(m_window);
    m_window->show();
    // Geometry and visibility checks only hold once the window is mapped, so init waits for
    // exposure.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestMessageDialog::cleanup()
{
    // modalMessageSurvivesItsWindow may already have deleted the window and set this to null;
    // deleting null does nothing.
    delete m_window;
    m_window = nullptr;
}

void TestMessageDialog::shapeGrowsWithText()
{
    QVERIFY(!m_panel->isWindow());
    m_panel->showMessage(QStringLiteral("Snap Shot"), QStringLiteral("Camera is not ready for snapshot"));
    QVERIFY(m_panel->isVisible());
    // The panel is centred in the window: x = (722 - 280) / 2 = 221 and y = (517 - 130) / 2 = 193.
    QCOMPARE(m_panel->geometry(), QRect((722 - 280) / 2, (517 - 130) / 2, 280, 130));
    // A lone OK sits 20 pixels from the right edge (280 - 210 - 50) and 30 pixels above the bottom
    // (130 - 100).
    QCOMPARE(button(*m_panel, "okButton")->geometry(), QRect(210, 100, 50, 23));
    QVERIFY(button(*m_panel, "cancelButton")->isHidden());
    // The title text is shown with one leading space.
    QCOMPARE(m_panel->findChild<Title *>()->text(), QStringLiteral(" Snap Shot"));
    const QPixmap icon = m_panel->findChild<QLabel *>(QStringLiteral("iconLabel"))->pixmap(Qt::ReturnByValue);
    QCOMPARE(icon.size(), QSize(30, 30));

    m_panel->showMessage(QStringLiteral("Long"), k_long);
    const int h = m_panel->height();
    QVERIFY2(h > 130, qPrintable(QString::number(h)));
    QCOMPARE(m_panel->width(), 280);
    // After growing, the panel is centred again at its new height.
    QCOMPARE(m_panel->y(), (517 - h) / 2);
    QCOMPARE(button(*m_panel, "okButton")->geometry(), QRect(210, h - 30, 50, 23));
    // The text area runs from y 35 to 30 pixels above the bottom. For example, h = 200 puts OK at
    // y 170 and gives the text area a height of 135.
    QCOMPARE(m_panel->findChild<QTextBrowser *>()->geometry(), QRect(50, 35, 210, h - 65));
}

void TestMessageDialog::questionThenMessage()
{
    m_panel->showQuestion(QStringLiteral("Q"), QStringLiteral("Format?"));
    QVERIFY(button(*m_panel, "cancelButton")->isVisible());
    // A question places OK at x 150, 60 pixels to the left of Cancel; a following message hides
    // Cancel and moves OK back to 210.
    QCOMPARE(button(*m_panel, "okButton")->geometry(), QRect(150, 100, 50, 23));
    QCOMPARE(button(*m_panel, "cancelButton")->geometry(), QRect(210, 100, 50, 23));
    m_panel->showMessage(QStringLiteral("M"), QStringLiteral("Done"));
    QVERIFY(button(*m_panel, "cancelButton")->isHidden());
    QCOMPARE(button(*m_panel, "okButton")->geometry(), QRect(210, 100, 50, 23));
}

void TestMessageDialog::okWithAndWithoutWord()
{
    Caller caller;
    m_panel->connectCaller(&caller, &Caller::on_cmd_delivery);
    // With no word set, OK must emit cmd_delivery zero times, and the spy counts that.
    QSignalSpy delivered(m_panel, &MessageDialog::cmd_delivery);

    m_panel->showMessage(QStringLiteral("Info"), QStringLiteral("Nothing to confirm"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(delivered.count(), 0);

    m_panel->setCommand(QStringLiteral("SD_Format"), &caller);
    m_panel->showQuestion(QStringLiteral("Recording Storage Error"), QStringLiteral("Format?"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(caller.words, QStringList{QStringLiteral("SD_Format")});
    // Delivery empties the word, so the next OK, below, delivers nothing.
    QVERIFY(m_panel->command().isEmpty());

    // Spent: the next OK delivers nothing.
    m_panel->showMessage(QStringLiteral("Info"), QStringLiteral("Again"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QCOMPARE(caller.words, QStringList{QStringLiteral("SD_Format")});
}

void TestMessageDialog::cancelOrCloseSpendsTheWord_data()
{
    QTest::addColumn<QString>("closer");
    QTest::newRow("Cancel") << QStringLiteral("cancelButton");
    QTest::newRow("close button") << QStringLiteral("closeButton");
}

// Runs once for Cancel and once for the close button: either way of closing empties the word
// without delivering it.
void TestMessageDialog::cancelOrCloseSpendsTheWord()
{
    QFETCH(QString, closer);
    Caller caller;
    m_panel->connectCaller(&caller, &Caller::on_cmd_delivery);
    m_panel->setCommand(QStringLiteral("Delete Camera"), &caller);
    m_panel->showQuestion(QStringLiteral("Delete"), QStringLiteral("Delete this camera?"));
    // button() takes a const char *, hence the Latin-1 conversion.
    QTest::mouseClick(button(*m_panel, closer.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(!m_panel->isVisible());
    QVERIFY(m_panel->command().isEmpty());

    m_panel->showMessage(QStringLiteral("Info"), QStringLiteral("Something else"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QVERIFY(caller.words.isEmpty());
}

// Both callers are connected to the same panel; the second argument of setCommand picks which one
// receives the word, so each list ends up with exactly one entry.
void TestMessageDialog::eachCallerGetsItsOwnWord()
{
    Caller settings;
    Caller window;
    m_panel->connectCaller(&settings, &Caller::on_cmd_delivery);
    m_panel->connectCaller(&window, &Caller::on_cmd_delivery);

    m_panel->setCommand(QStringLiteral("Reboot Camera"), &settings);
    m_panel->showQuestion(QStringLiteral("Reboot"), QStringLiteral("Reboot?"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    m_panel->setCommand(QStringLiteral("SD_Format"), &window);
    m_panel->showQuestion(QStringLiteral("Format"), QStringLiteral("Format?"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QCOMPARE(settings.words, QStringList{QStringLiteral("Reboot Camera")});
    QCOMPARE(window.words, QStringList{QStringLiteral("SD_Format")});

    // A word set for one question does not ride on another caller's
    // message shown over it.
    m_panel->setCommand(QStringLiteral("UpdateFW"), &settings);
    m_panel->showQuestion(QStringLiteral("Upgrade"), QStringLiteral("Upgrade?"));
    // A message shown over a pending question drops the question's word, so OK on the message
    // leaves settings.words unchanged.
    m_panel->showMessage(QStringLiteral("Live View"), QStringLiteral("Busy"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QCOMPARE(settings.words, QStringList{QStringLiteral("Reboot Camera")});
}

void TestMessageDialog::outsideTextIsShownAsTyped()
{
    // The text carries markup and an entity. An exact plain-text match shows it was not rendered
    // as an image, bold text or an entity.
    const QString ssid = QStringLiteral("<img src=x><b>Home</b> & \"net\"");
    m_panel->showMessage(QStringLiteral("Wireless"), QStringLiteral("Network: %1\nnext line").arg(ssid));
    const QTextBrowser *text = m_panel->findChild<QTextBrowser *>();
    QCOMPARE(text->toPlainText(), QStringLiteral("Network: %1\nnext line").arg(ssid));
}

void TestMessageDialog::dragStaysInside()
{
    m_panel->showMessage(QStringLiteral("Drag"), QStringLiteral("me"));
    auto *title = m_panel->findChild<Title *>();
    const QPoint start = m_panel->pos();
    // Dragged 1000 pixels to the left, the panel stops 2 pixels inside the left edge and its y
    // does not change.
    drag(title, QPoint(500, 500), QPoint(500 - 1000, 500));
    QCOMPARE(m_panel->pos(), QPoint(2, start.y()));
    // 100 pixels to the right of x 2 gives x 102; dragged far upward, the top stops at 37, not at
    // 2.
    drag(title, QPoint(500, 500), QPoint(500 + 100, 500 - 1000));
    QCOMPARE(m_panel->pos(), QPoint(102, 37));
    // Dragged far to the right, the right edge stops 2 pixels inside the window's width of 722.
    drag(title, QPoint(500, 500), QPoint(500 + 2000, 500));
    QCOMPARE(m_panel->geometry().right() + 1, 722 - 2);
    drag(title, QPoint(500, 500), QPoint(500 - 200, 500 + 2000));
    QCOMPARE(m_panel->geometry().bottom() + 1, 517 - 2);
}

void TestMessageDialog::modalMessageSurvivesItsWindow()
{
    // A zero timer fires inside the wait that showModalMessage runs and clicks OK, so the call
    // returns true.
    QTimer::singleShot(0, this, [this] { QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton); });
    QVERIFY(m_panel->showModalMessage(QStringLiteral("Snap Shot"), QStringLiteral("Saved")));
    QVERIFY(!m_panel->isVisible());

    // A log-out tears the window down while the message waits.
    QTimer::singleShot(20, this, [this] {
        delete m_window;
        m_window = nullptr;
    });
    QVERIFY(!m_panel->showModalMessage(QStringLiteral("Snap Shot"), QStringLiteral("Saved")));
    QVERIFY(!m_window);
}

// The caller's slot shows a new message and sets a new word during delivery; the panel must stay
// open on that message rather than hide after the slot returns.
void TestMessageDialog::messageShownByTheConfirmedCallerStays()
{
    // A confirmed reboot tells "Rebooting" at once, from the word's slot:
    // the panel must show that message, not close over it.
    struct Teller : QObject
    {
        MessageDialog *panel = nullptr;
        QStringList words;
        void on_cmd_delivery(const QString &word)
        {
            words << word;
            if (word != QLatin1String("Reboot Camera"))
                return;
            // Re-armed from inside the slot, so command() reads "close" afterwards and the second
            // OK delivers that word.
            panel->setCommand(QStringLiteral("close"), this);
            panel->showMessage(QStringLiteral("Rebooting"), QStringLiteral("The camera is restarting."));
        }
    } teller;
    teller.panel = m_panel;
    m_panel->connectCaller(&teller, &Teller::on_cmd_delivery);
    m_panel->setCommand(QStringLiteral("Reboot Camera"), &teller);
    m_panel->showQuestion(QStringLiteral("Reboot Camera"), QStringLiteral("Reboot?"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QVERIFY(m_panel->isVisible());
    QCOMPARE(m_panel->findChild<QTextBrowser *>()->toPlainText(), QStringLiteral("The camera is restarting."));
    QCOMPARE(m_panel->command(), QStringLiteral("close"));
    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(teller.words, (QStringList{QStringLiteral("Reboot Camera"), QStringLiteral("close")}));
}

// A question answered Yes or No names its buttons so, in the chosen
// language, and delivers its word on Yes; the next panel is OK/Cancel again.
void TestMessageDialog::yesNoQuestionOnlyForItsShow()
{
    Caller caller;
    m_panel->connectCaller(&caller, &Caller::on_cmd_delivery);
    m_panel->setCommand(QStringLiteral("Reboot Camera"), &caller);
    m_panel->showYesNoQuestion(QStringLiteral("Reboot Camera"), QStringLiteral("Reboot?"));
    QCOMPARE(button(*m_panel, "okButton")->text(), QStringLiteral("Yes"));
    QCOMPARE(button(*m_panel, "cancelButton")->text(), QStringLiteral("No"));
    QVERIFY(button(*m_panel, "cancelButton")->isVisible());

    QTranslator chinese;
    // The translation file is loaded from the language folder beside the executable.
    QVERIFY(chinese.load(QCoreApplication::applicationDirPath() + QStringLiteral("/language/lang_zh_cn.qm")));
    qApp->installTranslator(&chinese);
    // QTRY_COMPARE because the button texts change when the language change reaches the panel, not
    // at the moment the translator is installed.
    QTRY_COMPARE(button(*m_panel, "okButton")->text(), QString::fromUtf8("是"));
    QCOMPARE(button(*m_panel, "cancelButton")->text(), QString::fromUtf8("否"));
    qApp->removeTranslator(&chinese);
    QTRY_COMPARE(button(*m_panel, "okButton")->text(), QStringLiteral("Yes"));

    QTest::mouseClick(button(*m_panel, "okButton"), Qt::LeftButton);
    QCOMPARE(caller.words, QStringList{QStringLiteral("Reboot Camera")});

    // Yes/No lasts for one show only; the next question is labelled OK/Cancel again.
    m_panel->showQuestion(QStringLiteral("Format"), QStringLiteral("Format?"));
    QCOMPARE(button(*m_panel, "okButton")->text(), QStringLiteral("OK"));
    QCOMPARE(button(*m_panel, "cancelButton")->text(), QStringLiteral("Cancel"));
    m_panel->showYesNoQuestion(QStringLiteral("Unbind Camera"), QStringLiteral("Delete?"));
    // A Yes/No question followed by a message leaves only OK, labelled "OK".
    m_panel->showMessage(QStringLiteral("Info"), QStringLiteral("Done"));
    QCOMPARE(button(*m_panel, "okButton")->text(), QStringLiteral("OK"));
    QVERIFY(!button(*m_panel, "cancelButton")->isVisible());
}

// The keyboard answers the panel wherever it was typing: Escape closes a
// question (its word spent), Enter is OK, and the focus goes back.
void TestMessageDialog::keysAnswerThePanel()
{
    // This field holds the focus before the panel appears, so the test can check that the focus
    // comes back to it after each answer.
    auto *field = new QLineEdit(m_window);
    field->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    Caller caller;
    m_panel->connectCaller(&caller, &Caller::on_cmd_delivery);

    m_panel->setCommand(QStringLiteral("SD_Format"), &caller);
    m_panel->showQuestion(QStringLiteral("Q"), QStringLiteral("Format?"));
    // The key goes to whichever widget has the focus when the question is up, and the panel must
    // still answer it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!m_panel->isVisible());
    QVERIFY(caller.words.isEmpty());
    QVERIFY(field->hasFocus());

    m_panel->setCommand(QStringLiteral("SD_Format"), &caller);
    m_panel->showQuestion(QStringLiteral("Q"), QStringLiteral("Format?"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(caller.words, QStringList{QStringLiteral("SD_Format")});
    QVERIFY(field->hasFocus());

    m_panel->showMessage(QStringLiteral("M"), QStringLiteral("Done"));
    // Keypad Enter counts as OK, like Return. The field stays empty, so the key did not reach it
    // as text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!m_panel->isVisible());
    QVERIFY(field->hasFocus());
    QVERIFY(field->text().isEmpty());
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
