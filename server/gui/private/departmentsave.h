#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace dataset {
class WorkingCopy;
}
namespace engine {
class Table;
}

namespace kelmarin {

// Saving a department row. A database error while the row is written is reported as
// "Ошибка сохранения базы данных", without the error's own text; a value that its column refuses
// is a failure of another kind, reported with its own text; so is a path that names a database
// someone else keeps data in (pathRefusal: the check's text for the row as typed, empty when
// the path is free). Either way the row stays in editing with the values typed.
bool saveDepartmentRow(QWidget* window, dataset::WorkingCopy& departments, const engine::Table* table,
                       const std::function<QString()>& pathRefusal);

// The report of a refused save of the current department row, for saves that the grid or the
// navigator made themselves; message is the refusal's own text.
void reportDepartmentSaveFailure(QWidget* window, const dataset::WorkingCopy& departments, const engine::Table* table,
                                 const std::function<QString()>& pathRefusal, const QString& message);

} // namespace kelmarin
