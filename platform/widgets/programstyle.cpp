#include "widgets/programstyle.h"

namespace widgets {

ProgramStyle::ProgramStyle(int hintDelayMs, QChar passwordCharacter, QStyle* base)
    : QProxyStyle(base), m_hintDelayMs(hintDelayMs), m_passwordCharacter(passwordCharacter)
{
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return m_hintDelayMs;
    if (hint == SH_LineEdit_PasswordCharacter)
        return m_passwordCharacter.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace widgets
