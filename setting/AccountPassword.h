#pragma once

#include <QString>

#include <functional>

class QObject;
class accountsCache;

namespace AccountPassword {

// Calls done once with the password the store remembers for the account
// (empty when it keeps none), as long as context lives. The store may
// answer at once or later, from its secret store.
void remembered(accountsCache *store, QObject *context, const QString &name,
                std::function<void(const QString &password)> done);

} // namespace AccountPassword
