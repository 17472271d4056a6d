#pragma once

#include "LoginDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// What a person does at the login dialog: types the account and password
// and presses Login; returns once the dialog has closed. Header only: the
// tests that use it link the account library themselves.
inline void typeLogin(LoginDialog *dialog, const QString &user, const QString &password, int timeoutMs = 15000)
{
    QTRY_VERIFY(dialog->isVisible());
    auto *account = dialog->findChild<QLineEdit *>(QStringLiteral("account_lineEdit"));
    auto *secret = dialog->findChild<QLineEdit *>(QStringLiteral("password_lineEdit"));
    auto *login = dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
    QVERIFY(account && secret && login);
    account->clear();
    QTest::keyClicks(account, user);
    QTest::keyClicks(secret, password);
    QTRY_VERIFY(login->isEnabled());
    QTest::mouseClick(login, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), timeoutMs);
}
