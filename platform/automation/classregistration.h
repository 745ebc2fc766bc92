#pragma once

#include <QList>
#include <QString>

namespace automation {

class Registry;

// The component category of application servers a class enters itself in.
inline const QString ApplicationServerCategory = QStringLiteral("{13E85B3C-9508-11D2-AB63-00C04FA35CB8}");
// The standard automation marshaller that carries the registered interfaces.
inline const QString AutomationMarshaller = QStringLiteral("{00020424-0000-0000-C000-000000000046}");

// Everything a server writes about its one creatable class. Identifiers in braces.
struct ClassDescription
{
    struct TypeLibrary
    {
        QString libId;
        QString version;
        int locale = 0;
        QString helpString;
    };
    struct Interface
    {
        QString iid;
        QString name;
        QString version;
    };

    QString clsid;
    QString progId;
    QString description;
    QString version;
    // The executable's full path. There is no short form of a path outside Windows; blanks are
    // harmless because the broker starts the program with its path as one argument.
    QString serverPath;
    QString appId;
    QString category = ApplicationServerCategory;
    TypeLibrary typeLibrary;
    QList<Interface> interfaces;
    bool sockets = true;
    bool web = true;
};

// Key names below HKEY_CLASSES_ROOT, shared by the registration and the broker that reads it.
QString classKey(const QString& clsid);
QString localServerKey(const QString& clsid);

// Writes the registration: the type library first, then the class and ProgID keys, the category,
// the AppID key and value, and last the Sockets and Web values. Throws automation::Error.
void registerClass(Registry& classesRoot, const ClassDescription& description);
// Removes it: the type library first, then Sockets and Web, the category, the AppID, and last the
// class and ProgID keys. Throws automation::Error.
void unregisterClass(Registry& classesRoot, const ClassDescription& description);

} // namespace automation
