#include "server/core/passwordstore.h"

#include "platform/automation/registry.h"

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {
const QString RootKey = u"Tresk"_s;
const QString PasswordKey = RootKey + u"\\StrKey"_s;
const QString PasswordValue = u"Value"_s;
} // namespace

void createPasswordKey()
{
    automation::Registry currentUser(automation::Hive::CurrentUser);
    if (currentUser.keyExists(RootKey))
        return;
    // A key lives in the hive by its values: an empty default value makes it exist.
    currentUser.setDefaultValue(RootKey, QString());
    currentUser.flush();
}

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
