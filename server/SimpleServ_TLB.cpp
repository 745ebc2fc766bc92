/*
 * Fills the registration record of the server's class from the header's constants, taking only the
 * executable's path from the caller.
 */
#include "SimpleServ_TLB.h"

#include "../platform/automation/classregistration.h"

namespace SimpleServ {

automation::ClassDescription classDescription(const QString& serverPath)
{
    automation::ClassDescription d;
    d.clsid = CLASS_DDGSimple;
    d.progId = ProgID;
    d.description = ClassHelpString;
    d.version = ClassVersion;
    d.serverPath = serverPath;
    // The class identifier doubles as the application identifier, so changing it changes both.
    d.appId = CLASS_DDGSimple;
    d.category = CATID_AppServers;
    d.typeLibrary = {LIBID_SimpleServ, LibraryVersion, LibraryLocale, LibraryHelpString};
    d.interfaces = {{IID_IDDGSimple, InterfaceName, LibraryVersion}};
    return d;
}

} // namespace SimpleServ
