#pragma once

#include <QObject>
#include <QString>

namespace QKeychain {
class Job;
}

// Remembered passwords in the desktop's secret store (the Secret Service
// through QtKeychain), one entry per key under the viewer's service name.
//
// Every operation is asynchronous and answers with a signal: a hung
// service answers only after its own time-out of about 50 s, so nothing on
// the GUI thread ever waits for it. Operations run in the order they were
// started. Lives on the GUI thread.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    explicit SecretStore(QObject *parent = nullptr);
    // A store under another service name (tests keep apart from the viewer).
    explicit SecretStore(const QString &service, QObject *parent = nullptr);

    QString service() const { return m_service; }

    // Answers with passwordRead(); a key without entry reads as empty.
    void read(const QString &key);
    // Stores the password; an empty one removes the entry. Answers with written().
    void write(const QString &key, const QString &password);
    void remove(const QString &key);
    // Asks the store whether it answers at all; answers with probed().
    void probe();

    // False once the store failed for want of a service (no session bus,
    // no Secret Service, a locked or refused keyring).
    bool isAvailable() const { return m_available; }

signals:
    void passwordRead(const QString &key, const QString &password, bool ok);
    void written(const QString &key, bool ok);
    void probed(bool available);
    // The first failure for want of a service, with the store's reason.
    void unavailable(const QString &reason);

private:
    // Classifies a finished job; true when it reached a working store.
    bool settle(QKeychain::Job *job);

    QString m_service;
    bool m_available = true;
    bool m_unavailableTold = false;
};
