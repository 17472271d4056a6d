/*
 * Runs each secret-store operation as a QtKeychain job under m_service. The job gets its key, its
 * finished signal goes to a lambda that classifies it with settle() and emits the matching answer
 * signal, and only then is it started. settle() keeps m_available current across all operations.
 */
#include "SecretStore.h"

#include <qt5keychain/keychain.h>

namespace {

// Read by probe(); a missing entry still counts as a working store, so no entry under this key
// needs to exist.
const QString k_probeKey = QStringLiteral("orvane-probe");

// Jobs have no parent: one deleted while the service still works on it
// would be touched again when the answer comes. Each deletes itself once
// finished; the connections end with this store.

} // namespace

SecretStore::SecretStore(QObject *parent) : SecretStore(QStringLiteral("Orvane"), parent) {}

SecretStore::SecretStore(const QString &service, QObject *parent) : QObject(parent), m_service(service) {}

// A later success sets m_available back to true, but m_unavailableTold is never reset, so a store
// that fails, recovers and fails again sends unavailable() only once.
bool SecretStore::settle(QKeychain::Job *job)
{
    switch (job->error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        m_available = true;
        return true;
    default:
        m_available = false;
        if (!m_unavailableTold) {
            m_unavailableTold = true;
            emit unavailable(job->errorString());
        }
        return false;
    }
}

void SecretStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *finished) {
        const bool ok = settle(finished);
        // EntryNotFound passes settle() but carries no data, so the answer is ok with an empty
        // password, as for a key never written.
        const QString password =
            ok && finished->error() == QKeychain::NoError ? static_cast<QKeychain::ReadPasswordJob *>(finished)->textData()
                                                          : QString();
        emit passwordRead(key, password, ok);
    });
    job->start();
}

void SecretStore::write(const QString &key, const QString &password)
{
    // So write(k, "") is answered by remove()'s written(k, ok), and no write job is made.
    if (password.isEmpty()) {
        remove(key);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this,
            [this, key](QKeychain::Job *finished) { emit written(key, settle(finished)); });
    job->start();
}

void SecretStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this,
            [this, key](QKeychain::Job *finished) { emit written(key, settle(finished)); });
    job->start();
}

void SecretStore::probe()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(k_probeKey);
    connect(job, &QKeychain::Job::finished, this,
            [this](QKeychain::Job *finished) { emit probed(settle(finished)); });
    job->start();
}
