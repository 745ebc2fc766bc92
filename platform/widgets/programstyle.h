#pragma once

#include <QProxyStyle>

namespace widgets {

// The look a program keeps all over: hints after the given delay.
class ProgramStyle : public QProxyStyle
{
public:
    explicit ProgramStyle(int hintDelayMs, QStyle* base = nullptr);
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    int m_hintDelayMs;
};

} // namespace widgets
