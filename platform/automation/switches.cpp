/*
 * Turns the command line into a start mode by scanning the arguments in order, so "report.txt
 * -regserver /Automation" gives RegServer.
 */
#include "platform/automation/switches.h"

#include <array>
#include <utility>

namespace automation {

StartMode parseSwitches(const QStringList& arguments)
{
    static const std::array<std::pair<QLatin1StringView, StartMode>, 4> switches{{
        {QLatin1StringView("REGSERVER"), StartMode::RegServer},
        {QLatin1StringView("UNREGSERVER"), StartMode::UnregServer},
        {QLatin1StringView("AUTOMATION"), StartMode::Automation},
        {QLatin1StringView("EMBEDDING"), StartMode::Automation},
    }};
    for (const QString& argument : arguments) {
        // The length is tested first because front() needs a non-empty string; a lone "/" names
        // nothing.
        if (argument.size() < 2 || (argument.front() != QLatin1Char('/') && argument.front() != QLatin1Char('-')))
            continue;
        const QStringView name = QStringView(argument).mid(1);
        for (const auto& [text, mode] : switches) {
            // The whole name must agree: "/AutomationX" is no switch.
            if (name.compare(text, Qt::CaseInsensitive) == 0)
                return mode;
        }
    }
    return StartMode::User;
}

} // namespace automation
