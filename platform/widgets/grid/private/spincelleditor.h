#pragma once

#include "platform/widgets/grid/private/celleditorwidget.h"

namespace widgets {

// A number kept as text with arrows adding or taking a step: "0,5" becomes "0,51". The text
// keeps its decimal separator and as many decimals as the step has (or the text, when more);
// text that is not a number is left alone. Ctrl+Up and Ctrl+Down step from the keyboard.
class SpinCellEditor : public CellEditorWidget
{
    Q_OBJECT
public:
    explicit SpinCellEditor(double step, QWidget* parent = nullptr);

    void stepBy(int steps);
    bool takeKey(QKeyEvent* event) override;

private:
    double m_step;
};

// The text after steps of step added to it; the text itself when it is not a number.
QString steppedNumber(const QString& text, double step, int steps);

} // namespace widgets
