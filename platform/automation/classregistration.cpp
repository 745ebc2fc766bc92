/*
 * Writes and removes the registry entries that describe an automation class: its type library and
 * interfaces, its CLSID and ProgID keys, its category and its AppID. registerClass and
 * unregisterClass build their paths with the same key helpers, so a changed path changes for both;
 * entries written earlier under the old path would then be left behind. Activation in the broker
 * reads these entries through classKey and localServerKey, which is why those two are public. Both
 * operations end by flushing the registry they were given.
 */
#include "platform/automation/classregistration.h"

#include "platform/automation/registry.h"

#include <QFileInfo>

namespace automation {

namespace {

const QString SocketsValue = QStringLiteral("Sockets");
const QString WebValue = QStringLiteral("Web");
const QString AppIdValue = QStringLiteral("AppID");

QString typeLibraryKey(const ClassDescription::TypeLibrary& library)
{
    return QStringLiteral("TypeLib\\") + library.libId;
}

QString typeLibraryVersionKey(const ClassDescription::TypeLibrary& library)
{
    return typeLibraryKey(library) + QLatin1Char('\\') + library.version;
}

QString interfaceKey(const ClassDescription::Interface& iface)
{
    return QStringLiteral("Interface\\") + iface.iid;
}

QString implementedCategoriesKey(const QString& clsid)
{
    return classKey(clsid) + QStringLiteral("\\Implemented Categories");
}

QString appIdKey(const QString& appId)
{
    return QStringLiteral("AppID\\") + appId;
}

// A key counts as empty only with neither subkeys nor values, so a parent shared with other
// registrations survives.
void removeKeyIfEmpty(Registry& registry, const QString& key)
{
    if (registry.subkeys(key).isEmpty() && registry.valueNames(key).isEmpty())
        registry.removeKey(key);
}

// The library is filed by id, then version, then locale, with the server's own path as the library
// file. The locale is written in hexadecimal without a prefix: 1033 becomes the subkey 409.
void writeTypeLibrary(Registry& registry, const ClassDescription& d)
{
    const QString versionKey = typeLibraryVersionKey(d.typeLibrary);
    registry.setDefaultValue(versionKey, d.typeLibrary.helpString);
    registry.setDefaultValue(versionKey + QLatin1Char('\\') + QString::number(d.typeLibrary.locale, 16) +
                                 QStringLiteral("\\win32"),
                             d.serverPath);
    registry.setDefaultValue(versionKey + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
    registry.setDefaultValue(versionKey + QStringLiteral("\\HELPDIR"), QFileInfo(d.serverPath).absolutePath());
    // Interfaces sit under their own top-level keys, so each one names its library by id and
    // version to be traced back to it.
    for (const ClassDescription::Interface& iface : d.interfaces) {
        const QString key = interfaceKey(iface);
        registry.setDefaultValue(key, iface.name);
        registry.setDefaultValue(key + QStringLiteral("\\ProxyStubClsid32"), AutomationMarshaller);
        registry.setDefaultValue(key + QStringLiteral("\\TypeLib"), d.typeLibrary.libId);
        registry.setValue(key + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), iface.version);
    }
}

// ProgID and CLSID are linked both ways because the broker's lookup accepts either: from a ProgID
// it reads the Clsid subkey, from a CLSID the ProgID subkey. It rejects a class when either name
// comes back empty. LocalServer32 holds the plain path without quotes, which the lookup takes as
// it stands.
void writeClassKeys(Registry& registry, const ClassDescription& d)
{
    const QString key = classKey(d.clsid);
    registry.setDefaultValue(key, d.description);
    registry.setDefaultValue(localServerKey(d.clsid), d.serverPath);
    registry.setDefaultValue(key + QStringLiteral("\\ProgID"), d.progId);
    registry.setDefaultValue(key + QStringLiteral("\\Version"), d.version);
    registry.setDefaultValue(key + QStringLiteral("\\TypeLib"), d.typeLibrary.libId);
    registry.setDefaultValue(d.progId, d.description);
    registry.setDefaultValue(d.progId + QStringLiteral("\\Clsid"), d.clsid);
}

void removeTypeLibrary(Registry& registry, const ClassDescription& d)
{
    // The version goes first: while it is there, the library key above it is not empty and would
    // be kept.
    registry.removeKey(typeLibraryVersionKey(d.typeLibrary));
    // Other versions of the library may stay registered.
    removeKeyIfEmpty(registry, typeLibraryKey(d.typeLibrary));
    for (const ClassDescription::Interface& iface : d.interfaces)
        registry.removeKey(interfaceKey(iface));
}

} // namespace

QString classKey(const QString& clsid)
{
    return QStringLiteral("CLSID\\") + clsid;
}

QString localServerKey(const QString& clsid)
{
    return classKey(clsid) + QStringLiteral("\\LocalServer32");
}

void registerClass(Registry& registry, const ClassDescription& d)
{
    writeTypeLibrary(registry, d);
    writeClassKeys(registry, d);
    // An ini hive keeps no empty key, so the category key carries an empty default value.
    registry.setDefaultValue(implementedCategoriesKey(d.clsid) + QLatin1Char('\\') + d.category, QString());
    registry.setDefaultValue(appIdKey(d.appId), d.description);
    // The broker follows this value to the AppID key, where it looks for RemoteServerName, and
    // falls back to the CLSID itself when the value is absent.
    registry.setValue(classKey(d.clsid), AppIdValue, d.appId);
    if (d.sockets)
        registry.setValue(classKey(d.clsid), SocketsValue, QStringLiteral("1"));
    if (d.web)
        registry.setValue(classKey(d.clsid), WebValue, QStringLiteral("1"));
    registry.flush();
}

// Needs the same ids, version and category that registerClass was given, as the paths are rebuilt
// from them. The sockets and web flags do not matter here: both values are removed either way.
void unregisterClass(Registry& registry, const ClassDescription& d)
{
    removeTypeLibrary(registry, d);
    registry.removeValue(classKey(d.clsid), SocketsValue);
    registry.removeValue(classKey(d.clsid), WebValue);
    registry.removeKey(implementedCategoriesKey(d.clsid) + QLatin1Char('\\') + d.category);
    // Checked after this class's category is gone, so the parent stays if another category is
    // still listed under it.
    removeKeyIfEmpty(registry, implementedCategoriesKey(d.clsid));
    // Remote server settings stored in this key, such as RemoteServerName, go with it.
    registry.removeKey(appIdKey(d.appId));
    registry.removeValue(classKey(d.clsid), AppIdValue);
    registry.removeKey(classKey(d.clsid));
    registry.removeKey(d.progId);
    registry.flush();
}

} // namespace automation
