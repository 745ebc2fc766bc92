/*
 * Keeps a hive's keys and string values in a QSettings object, turning backslash paths into the
 * slash-separated groups QSettings works with. Each change first passes the writability check,
 * then goes into the settings, then to the observer; reads go straight to the settings object and
 * report nothing. With an ini file a change is only in memory until the settings are synced, so
 * flush has to be called by anyone who must know that it was stored.
 */
#include "platform/automation/registry.h"

#include "platform/appfiles/privatefolder.h"
#include "platform/automation/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace automation {

namespace {

// The default value of a key travels under the name the native registry also accepts for it.
const QString DefaultValueName = QStringLiteral(".");

QString settingsPath(const QString& key)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Key A\B with name C gives A/B/C; with an empty name it gives A/B/. so that a default value has a
// path distinct from the key's own group.
QString settingsPath(const QString& key, const QString& name)
{
    return settingsPath(key) + QLatin1Char('/') + (name.isEmpty() ? DefaultValueName : name);
}

// Reads a group's listing without disturbing the settings object the caller sees as const.
template <typename Listing> QStringList listGroup(QSettings& settings, const QString& key, Listing listing)
{
    // beginGroup prefixes every later path on this object, so endGroup must run before returning,
    // or the next read or write would land below this key.
    settings.beginGroup(settingsPath(key));
    QStringList result = listing(settings);
    settings.endGroup();
    return result;
}

} // namespace

// The location is resolved once here: a configuration folder changed later affects new objects,
// not this one.
Registry::Registry(Hive hive) : m_hive(hive), m_location(hiveLocation(hive))
{
#ifdef Q_OS_WIN
    m_settings = std::make_unique<QSettings>(m_location, QSettings::NativeFormat);
#else
    m_settings = std::make_unique<QSettings>(m_location, QSettings::IniFormat);
#endif
}

Registry::~Registry() = default;

QString Registry::hiveName(Hive hive)
{
    return hive == Hive::ClassesRoot ? QStringLiteral("HKEY_CLASSES_ROOT") : QStringLiteral("HKEY_CURRENT_USER");
}

QString Registry::hiveLocation(Hive hive)
{
#ifdef Q_OS_WIN
    return hiveName(hive);
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/automation-registry/") + hiveName(hive) + QStringLiteral(".ini");
#endif
}

void Registry::setValue(const QString& key, const QString& name, const QString& value)
{
    // Comes first because it may throw: then neither the settings nor the observer has seen the
    // change.
    ensureWritable();
    m_settings->setValue(settingsPath(key, name), value);
    notify(RegistryOperation::Kind::SetValue, key, name, value);
}

std::optional<QString> Registry::value(const QString& key, const QString& name) const
{
    // A hive that exists but cannot be read is not an empty one: a password kept there must not
    // read as "none set".
    if (m_settings->status() != QSettings::NoError)
        throw Error(QStringLiteral("Не удаётся прочитать реестр %1 (%2)").arg(hiveName(m_hive), m_location));
    const QString path = settingsPath(key, name);
    // Tells a missing value from one stored as an empty string, which is returned as an empty
    // string.
    if (!m_settings->contains(path))
        return std::nullopt;
    // An ini line holding a,b without quotes is read as a list of two and comes back as "a, b".
    const QVariant stored = m_settings->value(path);
    // A hand-edited ini file may hold an unquoted list; it is still one string value.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

QStringList Registry::valueNames(const QString& key) const
{
    QStringList names = listGroup(*m_settings, key, [](QSettings& s) { return s.childKeys(); });
    // Callers get the empty name back for the default value, the same name they pass to value and
    // setValue.
    for (QString& name : names) {
        if (name == DefaultValueName)
            name.clear();
    }
    return names;
}

QStringList Registry::subkeys(const QString& key) const
{
    return listGroup(*m_settings, key, [](QSettings& s) { return s.childGroups(); });
}

bool Registry::keyExists(const QString& key) const
{
    // allKeys also descends into subkeys, so a key without values of its own exists as long as
    // something below it holds one.
    return !listGroup(*m_settings, key, [](QSettings& s) { return s.allKeys(); }).isEmpty();
}

bool Registry::valueExists(const QString& key, const QString& name) const
{
    return m_settings->contains(settingsPath(key, name));
}

void Registry::removeKey(const QString& key)
{
    ensureWritable();
    // Removing a group path takes everything below it; an empty key stands for the root and
    // empties the hive.
    m_settings->remove(settingsPath(key));
    notify(RegistryOperation::Kind::RemoveKey, key, {});
}

void Registry::removeValue(const QString& key, const QString& name)
{
    ensureWritable();
    m_settings->remove(settingsPath(key, name));
    notify(RegistryOperation::Kind::RemoveValue, key, name);
}

void Registry::flush()
{
    // The status is read after sync, since only then has the ini file been written.
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw Error(QStringLiteral("Нет доступа на запись в реестр %1 (%2)").arg(hiveName(m_hive), m_location));
    case QSettings::FormatError:
        throw Error(QStringLiteral("Повреждён файл реестра %1 (%2)").arg(hiveName(m_hive), m_location));
    }
}

void Registry::setObserver(std::function<void(const RegistryOperation&)> observer)
{
    m_observer = std::move(observer);
}

void Registry::ensureWritable() const
{
    if (!m_settings->isWritable())
        throw Error(QStringLiteral("Нет доступа на запись в реестр %1 (%2)").arg(hiveName(m_hive), m_location));
#ifndef Q_OS_WIN
    protectHiveFile();
#endif
}

// A hive may hold password hashes: its folder and file are the owner's only before anything is
// written (the settings rewrite the file keeping its permissions), older open ones included.
void Registry::protectHiveFile() const
{
    const QFileInfo file(m_location);
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // Qt reports the current user's rights twice, as owner and as user bits, so the user bits are
    // masked out before comparing. A file with mode 0644 leaves the group and other read bits and
    // is set to 0600; one with 0600 or the narrower 0400 leaves nothing and is not touched.
    const auto restrict = [&](const QString& path, QFile::Permissions allowed) {
        if ((QFile::permissions(path) & ~(allowed | user)) != 0)
            QFile::setPermissions(path, allowed);
    };
    appfiles::makePrivateFolder(file.path());
    // The owner needs the execute bit on the folder to reach the file inside it.
    restrict(file.path(), ownerOnly | QFile::ExeOwner);
    if (!file.exists()) {
        // The file is created empty so that its permissions are narrowed before it holds any
        // value. NewOnly makes the open fail when another process has created the file meanwhile,
        // instead of truncating it.
        QFile created(m_location);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            created.close();
    }
    restrict(m_location, ownerOnly);
}

void Registry::notify(RegistryOperation::Kind kind, const QString& key, const QString& name, const QString& value)
{
    if (m_observer)
        m_observer(RegistryOperation{kind, key, name, value});
}

} // namespace automation
