#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace automation {

enum class Hive
{
    ClassesRoot,
    CurrentUser
};

// One change made to a hive, as the registry's observer sees it.
struct RegistryOperation
{
    enum class Kind
    {
        SetValue,
        RemoveValue,
        RemoveKey
    };
    Kind kind;
    QString key;  // backslash-separated path below the hive
    QString name; // value name; empty for the key's default value or a whole key
    QString value;
};

// A registry hive: keys separated by backslashes, each with a default value (empty name) and
// named string values. On Windows the native registry; elsewhere one ini file per hive under the
// user's configuration folder. Every write failure is thrown as automation::Error.
class Registry
{
public:
    explicit Registry(Hive hive);
    ~Registry();

    static QString hiveName(Hive hive);
    // Where the hive is kept, resolved anew on each call from the current environment
    // (XDG_CONFIG_HOME), so that a changed configuration folder is honoured.
    static QString hiveLocation(Hive hive);

    void setValue(const QString& key, const QString& name, const QString& value);
    void setDefaultValue(const QString& key, const QString& value) { setValue(key, {}, value); }
    // Nothing when the value is missing; throws when the hive cannot be read.
    std::optional<QString> value(const QString& key, const QString& name = {}) const;
    QStringList valueNames(const QString& key) const;
    QStringList subkeys(const QString& key) const;
    bool keyExists(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;

    // Removes the key with its values and subkeys; a missing key is not an error.
    void removeKey(const QString& key);
    void removeValue(const QString& key, const QString& name);

    // Writes pending changes out; throws when they could not be stored.
    void flush();

    void setObserver(std::function<void(const RegistryOperation&)> observer);

private:
    void ensureWritable() const;
    void protectHiveFile() const;
    void notify(RegistryOperation::Kind kind, const QString& key, const QString& name, const QString& value = {});

    Hive m_hive;
    QString m_location;
    std::unique_ptr<QSettings> m_settings;
    std::function<void(const RegistryOperation&)> m_observer;
};

} // namespace automation
