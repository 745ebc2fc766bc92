#include "widgets/programstyle.h"

namespace widgets {

ProgramStyle::ProgramStyle(int hintDelayMs, QStyle* base) : QProxyStyle(base), m_hintDelayMs(hintDelayMs)
{
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return m_hintDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace widgets
