/*
 * Gathers the identity constants and the caller's executable path into one description, so that
 * registering and unregistering work from the same values.
 */
#include "server/core/classidentity.h"

#include "platform/automation/classregistration.h"

namespace kelmarin::classidentity {

automation::ClassDescription classDescription(const QString& serverPath)
{
    automation::ClassDescription d;
    d.clsid = classId;
    d.progId = progId;
    d.description = classHelpString;
    d.version = classVersion;
    d.serverPath = serverPath;
    // The class identifier serves as the application identifier too.
    d.appId = classId;
    d.category = appServersCategory;
    d.typeLibrary = {libraryId, libraryVersion, libraryLocale, libraryHelpString};
    d.interfaces = {{interfaceId, interfaceName, libraryVersion}};
    return d;
}

} // namespace kelmarin::classidentity
