#pragma once

class QWidget;

namespace orvanta::gui {

// The workstation's help file, a path relative to the program's data folders.
inline constexpr char16_t programHelpFile[] = u"Help/Ulvendor.hlp";

// Context numbers of the pages' help topics.
enum HelpTopic : int
{
    HelpContents = 0,
    HelpRegisters = 100,
    HelpReferences = 50,
    HelpInstruments = 70,
    HelpReports = 80,
};

// Opens the workstation's help at topic (HelpContents: its contents), found in the current
// folder, beside the program or in the installed data folder.
void openProgramHelp(int topic, QWidget* parent);

} // namespace orvanta::gui
