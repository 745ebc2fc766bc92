#pragma once

#include <QStringList>

namespace automation {

enum class StartMode
{
    User,        // no switch: started by a user
    RegServer,   // write the registration and exit
    UnregServer, // remove the registration and exit
    Automation,  // started on a client's request ("AUTOMATION" or "EMBEDDING")
};

// The mode named by the first recognised switch among the arguments (program name excluded);
// a switch starts with "/" or "-" and is matched in any letter case. Other arguments are ignored.
StartMode parseSwitches(const QStringList& arguments);

} // namespace automation
