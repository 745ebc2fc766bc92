/*
 * Keeps a spin box open to any typing and turns the text into a count in range. count(), fixup()
 * and valueFromText() share countOf(), so they agree on each text.
 */
#include "workstation/gui/streamentry/private/countbox.h"

#include <algorithm>

namespace orvanta::streamentry {

CountBox::CountBox(int low, int high, QWidget* parent) : QSpinBox(parent)
{
    setRange(low, high);
    setValue(low);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int CountBox::countOf(const QString& text) const
{
    bool number = false;
    const qlonglong typed = text.trimmed().toLongLong(&number);
    // Digits too long for 64 bits fail here too and give the minimum, not the maximum.
    if (!number)
        return minimum();
    // With a range of 1 to 100, "250" gives 100 and "-3" gives 1.
    return int(std::clamp<qlonglong>(typed, minimum(), maximum()));
}

int CountBox::count() const
{
    return countOf(cleanText());
}

QValidator::State CountBox::validate(QString& input, int&) const
{
    bool number = false;
    const qlonglong typed = input.trimmed().toLongLong(&number);
    // Not refused while typing: the box mends it on leaving.
    return number && typed >= minimum() && typed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void CountBox::fixup(QString& input) const
{
    input = QString::number(countOf(input));
}

int CountBox::valueFromText(const QString& text) const
{
    return countOf(text);
}

} // namespace orvanta::streamentry
