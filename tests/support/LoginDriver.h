#pragma once

#include "LoginDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Signs in through the viewer's login dialog as a person does: waits for
// the dialog, types the account and the password, sets "Save Account" when
// asked to, and presses Login. True when the dialog went away (signed in)
// within waitMs.
inline bool signInThroughDialog(LoginDialog *dialog, const QString &account, const QString &password,
                                int waitMs = 15000, int saveAccount = -1)
{
    if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }, waitMs))
        return false;
    auto *accountEdit = dialog->findChild<QLineEdit *>(QStringLiteral("account_lineEdit"));
    auto *passwordEdit = dialog->findChild<QLineEdit *>(QStringLiteral("password_lineEdit"));
    auto *login = dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
    if (!accountEdit || !passwordEdit || !login)
        return false;
    accountEdit->clear();
    passwordEdit->clear();
    QTest::keyClicks(accountEdit, account);
    QTest::keyClicks(passwordEdit, password);
    auto *save = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"));
    if (saveAccount >= 0 && save && save->isChecked() != (saveAccount != 0))
        QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, QPoint(4, save->height() / 2));
    if (!QTest::qWaitFor([login] { return login->isEnabled(); }, waitMs))
        return false;
    QTest::mouseClick(login, Qt::LeftButton);
    return QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, waitMs);
}
