#include "server/core/passwordstore.h"

#include "platform/automation/registry.h"

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {
const QString PasswordKey = u"Tresk\\StrKey"_s;
const QString PasswordValue = u"Value"_s;
} // namespace

QString readConfiguratorPassword()
{
    const automation::Registry currentUser(automation::Hive::CurrentUser);
    return currentUser.value(PasswordKey, PasswordValue).value_or(QString());
}

void storeConfiguratorPassword(const QString& storedValue)
{
    automation::Registry currentUser(automation::Hive::CurrentUser);
    currentUser.setValue(PasswordKey, PasswordValue, storedValue);
    currentUser.flush();
}

} // namespace kelmarin
