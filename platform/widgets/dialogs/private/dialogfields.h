#pragma once

#include <QString>
#include <QStringList>

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// The copy's own spelling of each wanted field; every value field of the copy in column order
// when none is wanted. Throws widgets::Error naming a field the copy lacks.
QStringList resolveFields(const dataset::WorkingCopy& copy, const QStringList& wanted);
// One field likewise; an empty name stays empty.
QString resolveField(const dataset::WorkingCopy& copy, const QString& wanted);

} // namespace widgets
