/*
 * Posts a department row and turns a failure into the message that suits it. A path refusal
 * becomes a warning with its own text; otherwise the row's values are tried against the table's
 * columns, and the first refused value supplies the error text. If all of them fit, a general save
 * warning is shown.
 */
#include "server/gui/private/departmentsave.h"

#include "server/gui/messages.h"

#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {

// The text of the first value of the current row that its column refuses; empty when every
// value fits, so that the refusal came from writing the row.
QString refusedValue(const dataset::WorkingCopy& departments, const engine::Table& table)
{
    const dataset::Fields& fields = departments.fields();
    for (int field = 0; field < int(fields.size()); ++field) {
        const int column = table.fieldIndex(fields[field].name);
        // A field with no column of that name in the table cannot be checked and is passed over.
        if (column < 0)
            continue;
        try {
            // The converted value is dropped; only whether the conversion throws matters.
            table.coerce(column, departments.value(field));
        } catch (const engine::Error& error) {
            return error.message();
        }
    }
    return {};
}

} // namespace

bool saveDepartmentRow(QWidget* window, dataset::WorkingCopy& departments, const engine::Table* table,
                       const std::function<QString()>& pathRefusal)
{
    try {
        departments.post();
        return true;
    } catch (const engine::Error& error) {
        // The row has not been posted, so its typed values can still be examined.
        reportDepartmentSaveFailure(window, departments, table, pathRefusal, error.message());
    } catch (const std::exception& error) {
        reportError(window, QString::fromUtf8(error.what()));
    }
    return false;
}

void reportDepartmentSaveFailure(QWidget* window, const dataset::WorkingCopy& departments, const engine::Table* table,
                                 const std::function<QString()>& pathRefusal, const QString& message)
{
    // Only the text of the failure arrives here, so equality with a freshly computed refusal
    // identifies it.
    if (const QString refusal = pathRefusal(); !refusal.isEmpty() && message == refusal) {
        warning(window, message);
        return;
    }
    // Without a table the values cannot be tried, so the original message is shown.
    if (!table) {
        reportError(window, message);
        return;
    }
    const QString refused = refusedValue(departments, *table);
    if (!refused.isEmpty())
        reportError(window, refused);
    else
        warning(window, u"Ошибка сохранения базы данных"_s);
}

} // namespace kelmarin
