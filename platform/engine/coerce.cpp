/*
 * Checks a field number against the table's schema, then hands the value to checkedValue with that
 * field. Messages number fields from 1, so index 4 is reported as 5.
 */
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "platform/engine/values.h"

namespace engine {

QVariant Table::coerce(int field, const QVariant& value) const
{
    if (field < 0 || std::size_t(field) >= m_schema.fields.size())
        throw Error(QStringLiteral("В таблице \"%1\" нет поля с номером %2.").arg(name()).arg(field + 1));
    return checkedValue(m_schema.fields[std::size_t(field)], value, name());
}

} // namespace engine
