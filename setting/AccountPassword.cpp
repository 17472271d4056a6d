/*
 * Fetches a remembered account password from the cache and hands the first matching answer to a
 * callback.
 */
#include "AccountPassword.h"

#include "accountsCache.h"

#include <memory>

namespace AccountPassword {

void remembered(accountsCache *store, QObject *context, const QString &name,
                std::function<void(const QString &password)> done)
{
    // The shared pointer lets the handler disconnect itself after the first answer for this name.
    // Answers for other names are ignored.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(store, &accountsCache::passwordReady, context,
                                   [connection, name, done](const QString &key, const QString &password) {
                                       if (key != name)
                                           return;
                                       QObject::disconnect(*connection);
                                       done(password);
                                   });
    // Asked only after connecting, so an immediate answer is not missed.
    store->requestPassword(name);
}

} // namespace AccountPassword
