#pragma once

#include <QChar>
#include <QProxyStyle>

namespace widgets {

// The look a program keeps all over: hints after the given delay, password characters shown as
// the given character.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle(int hintDelayMs, QChar passwordCharacter, QStyle* base = nullptr);
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    int m_hintDelayMs;
    QChar m_passwordCharacter;
};

} // namespace widgets
