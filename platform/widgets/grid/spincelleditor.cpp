/*
 * Steps the number in a cell's text. The arrow buttons and the Ctrl keys both end in stepBy(),
 * which passes the edit's text through steppedNumber() and hands the result to changeText() as the
 * user's own change.
 */
#include "platform/widgets/grid/private/spincelleditor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <cmath>

namespace widgets {

namespace {

int decimalsOf(const QString& number)
{
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(number.size() - point - 1);
}

} // namespace

QString steppedNumber(const QString& text, double step, int steps)
{
    const QString trimmed = text.trimmed();
    const QChar separator = trimmed.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    QString number = trimmed;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0;
    // Blank text counts as zero: a step of 0.5 turns it into "0.5", with a point because there was
    // no comma to keep.
    if (!number.isEmpty()) {
        bool ok = false;
        value = QLocale::c().toDouble(number, &ok);
        if (!ok || !std::isfinite(value))
            return text;
    }
    // The longer fraction wins: "0,5" with a step of 0.01 gets 2 decimals and a scale of 100, so
    // the units are 50 + 1 = 51, shown as "0,51".
    const int decimals = std::max(decimalsOf(QLocale::c().toString(step, 'g', 15)), decimalsOf(number));
    const double scale = std::pow(10.0, decimals);
    // Counted in whole units of the last decimal, so that 0.1 + 0.01 steps never show 0.10999.
    const double units = std::round(value * scale) + std::round(step * scale) * steps;
    QString result = QLocale::c().toString(units / scale, 'f', decimals);
    // A zero is shown without a sign; the comparison holds for negative zero too.
    if (result.startsWith(QLatin1Char('-')) && units == 0)
        result.remove(0, 1);
    return result.replace(QLatin1Char('.'), separator);
}

SpinCellEditor::SpinCellEditor(double step, QWidget* parent) : CellEditorWidget(parent), m_step(step)
{
    QToolButton* up = makeButton(Qt::UpArrow, QStringLiteral("Увеличить"));
    QToolButton* down = makeButton(Qt::DownArrow, QStringLiteral("Уменьшить"));
    for (QToolButton* button : {up, down}) {
        // A button held down emits clicked again and again: after half a second, about ten steps a
        // second.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(500);
        button->setAutoRepeatInterval(100);
    }
    addButtonColumn(up, down);
    connect(up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void SpinCellEditor::stepBy(int steps)
{
    changeText(steppedNumber(lineEdit()->text(), m_step, steps));
}

bool SpinCellEditor::takeKey(QKeyEvent* event)
{
    // Plain Up and Down move between rows as in every other cell.
    if (event->modifiers() != Qt::ControlModifier || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down))
        return false;
    // The key counts as taken even when the text is not a number and so stays as it was.
    stepBy(event->key() == Qt::Key_Up ? 1 : -1);
    return true;
}

} // namespace widgets
