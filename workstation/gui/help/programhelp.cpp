#include "workstation/gui/help/programhelp.h"

#include "platform/help/openhelp.h"
#include "workstation/session/datafiles.h"

#include <QString>

namespace orvanta::gui {

void openProgramHelp(int topic, QWidget* parent)
{
    const QString relative = QString::fromUtf16(programHelpFile);
    const QString located = session::locateDataFile(relative);
    // A missing file is reported under the name the program looks for.
    help::openHelp(located.isEmpty() ? relative : located, topic, parent);
}

} // namespace orvanta::gui
