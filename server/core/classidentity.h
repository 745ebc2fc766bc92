#pragma once

#include <QString>

namespace automation {
struct ClassDescription;
}

// The automation identity of the server's one creatable class, DDGSimple, as clients and the
// registration know it.
namespace kelmarin::classidentity {

inline const QString libraryName = QStringLiteral("SimpleServ");
inline const QString libraryId = QStringLiteral("{0EFD24C6-5260-11D3-8DD0-006097319291}");
inline const QString libraryVersion = QStringLiteral("1.0");
inline constexpr int libraryLocale = 0x409;
inline const QString libraryHelpString = QStringLiteral("Project2 Library");

inline const QString interfaceName = QStringLiteral("IDDGSimple");
inline const QString interfaceId = QStringLiteral("{0EFD24C7-5260-11D3-8DD0-006097319291}");
inline const QString interfaceHelpString = QStringLiteral("Dispatch interface for DDGSimple Object");
// IDDGSimple adds nothing to IAppServer.
inline const QString appServerInterfaceId = QStringLiteral("{1AEFCC20-7A24-11D2-98B0-C69BEB4B5B6D}");

inline const QString className = QStringLiteral("DDGSimple");
inline const QString classId = QStringLiteral("{0EFD24C9-5260-11D3-8DD0-006097319291}");
inline const QString classHelpString = QStringLiteral("DDGSimple Object");
inline const QString classVersion = QStringLiteral("1.0");
inline const QString progId = QStringLiteral("SimpleServ.DDGSimple");

// The component category of application servers the class is entered in.
inline const QString appServersCategory = QStringLiteral("{13E85B3C-9508-11D2-AB63-00C04FA35CB8}");

// What the registration writes for DDGSimple, served by the executable at serverPath.
automation::ClassDescription classDescription(const QString& serverPath);

} // namespace kelmarin::classidentity
