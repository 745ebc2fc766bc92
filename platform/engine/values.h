#pragma once

#include "platform/engine/schema.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace engine {

// The value a column holds for what was typed or delivered: null, qlonglong (integer kinds),
// bool, QString (no trailing blanks, at most the column's width), QDate or QDateTime. Empty
// text is null in every column. Throws Error naming the column (and the table, when given) when
// the value does not fit: text in a number column, a malformed date, a number out of range.
QVariant checkedValue(const Field& field, const QVariant& value, const QString& tableName = {});

// True when checkedValue gives the value back unchanged: null, or a value of the column's own
// type and form.
bool inColumnForm(const Field& field, const QVariant& value);

// Text as a fixed-width column keeps it: cut to width characters (0: no limit), trailing
// blanks dropped.
QString fittedText(QStringView text, int width);
QStringView withoutTrailingBlanks(QStringView text);

// The forms of a date users type and files hold: "YYYY-MM-DD" and "DD.MM.YYYY"; invalid otherwise.
QDate parseDate(QStringView text);

} // namespace engine
