/*
 * Ends a failed page command with one fixed warning: requireConnection() leaves the body by
 * throwing Abandoned, which guarded() catches.
 */
#include "workstation/gui/pagekit/guardedcommand.h"

#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/messages.h"

namespace orvanta::pagekit {

void guarded(QWidget* parent, const std::function<void()>& body)
{
    // The handler catches everything because Abandoned has no base class to catch it by.
    try {
        body();
    } catch (...) {
        widgets::warn(parent, gui::messages::CreateOrOpenDatabase, gui::messages::WarningCaption);
    }
}

void requireConnection(QWidget* parent, bool connected)
{
    if (connected)
        return;
    widgets::warn(parent, gui::messages::NoDatabaseConnection, gui::messages::WarningCaption);
    throw Abandoned{};
}

} // namespace orvanta::pagekit
