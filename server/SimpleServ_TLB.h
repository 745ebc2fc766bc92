#pragma once

#include <QString>

namespace automation {
struct ClassDescription;
}

// The automation identity of the server's one creatable class, DDGSimple, as clients and the
// registration know it.
namespace SimpleServ {

inline const QString LibraryName = QStringLiteral("SimpleServ");
inline const QString LIBID_SimpleServ = QStringLiteral("{0EFD24C6-5260-11D3-8DD0-006097319291}");
inline const QString LibraryVersion = QStringLiteral("1.0");
inline constexpr int LibraryLocale = 0x409;
inline const QString LibraryHelpString = QStringLiteral("Project2 Library");

inline const QString InterfaceName = QStringLiteral("IDDGSimple");
inline const QString IID_IDDGSimple = QStringLiteral("{0EFD24C7-5260-11D3-8DD0-006097319291}");
inline const QString InterfaceHelpString = QStringLiteral("Dispatch interface for DDGSimple Object");
// IDDGSimple adds nothing to IAppServer.
inline const QString IID_IAppServer = QStringLiteral("{1AEFCC20-7A24-11D2-98B0-C69BEB4B5B6D}");

inline const QString ClassName = QStringLiteral("DDGSimple");
inline const QString CLASS_DDGSimple = QStringLiteral("{0EFD24C9-5260-11D3-8DD0-006097319291}");
inline const QString ClassHelpString = QStringLiteral("DDGSimple Object");
inline const QString ClassVersion = QStringLiteral("1.0");
inline const QString ProgID = QStringLiteral("SimpleServ.DDGSimple");

// The component category of application servers the class is entered in.
inline const QString CATID_AppServers = QStringLiteral("{13E85B3C-9508-11D2-AB63-00C04FA35CB8}");

// What the registration writes for DDGSimple, served by the executable at serverPath.
automation::ClassDescription classDescription(const QString& serverPath);

} // namespace SimpleServ
