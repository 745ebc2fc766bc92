/*
 * Reads the rows of a reference table for a lookup list. DatabaseLookupSource makes a table from
 * the editor's table name, and lookupRows orders it, resolves the field names to indexes once and
 * scans it, keeping the records that meet the editor's conditions.
 */
#include "platform/widgets/grid/lookupsource.h"

#include "platform/engine/table.h"
#include "platform/widgets/error.h"

namespace widgets {

namespace {

// A condition's value against a stored one: numbers by value, text as text; empty never matches.
bool matches(const QVariant& stored, const QVariant& wanted)
{
    if (stored.isNull())
        return false;
    // Comes before the numbers: a stored 2 meets a wanted true here, while as numbers 2 and 1
    // would differ.
    if (wanted.typeId() == QMetaType::Bool || stored.typeId() == QMetaType::Bool)
        return stored.toBool() == wanted.toBool();
    bool storedNumber = false;
    bool wantedNumber = false;
    const double left = stored.toDouble(&storedNumber);
    const double right = wanted.toDouble(&wantedNumber);
    // A text that reads as a number counts as one, so a stored "007" meets a wanted 7.
    if (storedNumber && wantedNumber)
        return left == right;
    return stored.toString() == wanted.toString();
}

} // namespace

std::vector<std::vector<QVariant>> lookupRows(engine::Table& table, const CellEditor& editor, const QStringList& fields)
{
    if (!editor.order.isEmpty())
        table.setOrderBy(table.schema().fields[size_t(table.requireField(editor.order))].name);
    std::vector<int> wanted;
    for (const QString& field : fields)
        wanted.push_back(table.requireField(field));
    std::vector<std::pair<int, QVariant>> conditions;
    for (const auto& [field, value] : editor.where)
        conditions.emplace_back(table.requireField(field), value);

    std::vector<std::vector<QVariant>> result;
    engine::Reader reader = table.read();
    while (reader.next()) {
        // Without conditions all_of is true, and each record is admitted.
        const bool admitted = std::all_of(conditions.begin(), conditions.end(), [&reader](const auto& condition) {
            return matches(reader.value(condition.first), condition.second);
        });
        if (!admitted)
            continue;
        std::vector<QVariant> row;
        row.reserve(wanted.size());
        // The cells follow the order of fields, and a field asked for twice appears twice;
        // LookupList finds its value and search cells by that position.
        for (int field : wanted)
            row.push_back(reader.value(field));
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<std::vector<QVariant>> DatabaseLookupSource::rows(const CellEditor& editor, const QStringList& fields)
{
    if (!m_database.isOpen())
        throw widgets::Error(QStringLiteral("Нет связи с базой данных"));
    engine::Table table(m_database, editor.table);
    return lookupRows(table, editor, fields);
}

} // namespace widgets
