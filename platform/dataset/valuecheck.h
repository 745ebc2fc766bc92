#pragma once

#include "field.h"

#include <QString>
#include <QStringView>
#include <QVariant>

namespace dataset {

// The value a column holds for what was typed or delivered: null, qint64 (integer kinds),
// bool, QString (no trailing blanks, at most the column's width), QDate or QDateTime.
// Empty text is null in every column. Throws engine::Error naming the column when the value
// does not fit (text in a number column, a malformed date, a number out of range).
QVariant checkedValue(const FieldDef& field, const QVariant& value);

// Text as a fixed-width column keeps it: cut to width characters (0: no limit), trailing
// blanks dropped.
QString fittedText(QStringView text, int width);
inline QStringView withoutTrailingBlanks(QStringView text)
{
    qsizetype size = text.size();
    while (size > 0 && text[size - 1] == u' ')
        --size;
    return text.first(size);
}

// Accepted forms of a date: "YYYY-MM-DD" and "DD.MM.YYYY"; invalid QDate otherwise.
QDate parseDate(QStringView text);

} // namespace dataset
