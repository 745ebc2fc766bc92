#include "workstation/registers/streamrows.h"

#include "platform/dataset/valuecheck.h"
#include "platform/errors/usererror.h"
#include "workstation/registers/error.h"

namespace orvanta::registers {

namespace {

// Restricts the table to one key for as long as it lives: the record filter, which compares the
// keys, decides; a range on the same key lets the engine seek the row instead of handing every
// row of the register to the filter.
class RestrictedTable
{
public:
    RestrictedTable(engine::Table& table, const QVariant& key) : m_table(table), m_ranged(!table.hasRange())
    {
        if (m_ranged)
            m_table.setRange(datamodel::identityColumn(), key);
        m_table.setFiltered(true);
    }
    ~RestrictedTable()
    {
        m_table.setFiltered(false);
        if (m_ranged)
            m_table.clearRange();
    }
    RestrictedTable(const RestrictedTable&) = delete;
    RestrictedTable& operator=(const RestrictedTable&) = delete;

private:
    engine::Table& m_table;
    bool m_ranged;
};

} // namespace

std::optional<UnfitValue> firstUnfitValue(const dataset::WorkingCopy& copy, const std::vector<FieldValue>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            const int field = copy.requireField(values[i].field);
            dataset::checkedValue(copy.fields()[std::size_t(field)], values[i].value);
        } catch (const UserError& e) {
            return UnfitValue{i, e.message()};
        }
    }
    return std::nullopt;
}

namespace {

// One new row of the copy, in the order of its fields, holding the given values.
std::vector<QVariant> rowOf(const dataset::WorkingCopy& copy, const std::vector<FieldValue>& values)
{
    std::vector<QVariant> row(copy.fields().size());
    for (const FieldValue& v : values)
        row[std::size_t(copy.requireField(v.field))] = v.value;
    return row;
}

} // namespace

void appendRows(dataset::WorkingCopy& copy, const std::vector<FieldValue>& values, int count)
{
    // One block: views are told once, and a value the copy refuses leaves it as it was. Each row
    // is a posted insert of its own, as after append() and post().
    copy.appendRows(std::vector<std::vector<QVariant>>(std::size_t(std::max(count, 0)), rowOf(copy, values)));
}

bool hasUnsavedNewRows(const dataset::WorkingCopy& copy)
{
    if (copy.state() == dataset::WorkingCopy::State::Insert)
        return true;
    const auto& changes = copy.changeLog().changes;
    return std::any_of(changes.begin(), changes.end(),
                       [](const dataset::Change& c) { return c.kind == dataset::Change::Kind::Insert; });
}

std::vector<QVariant> storedRowOfCurrent(RegisterChain& chain)
{
    engine::Table* table = chain.table();
    if (!table)
        throw registers::Error(QStringLiteral("Таблица \"%1\" не открыта").arg(chain.info().table));
    if (!chain.hasRecordFilter())
        throw registers::Error(QStringLiteral("Таблица \"%1\" не выбирает запись по ключу").arg(chain.info().table));
    const dataset::WorkingCopy& copy = *chain.workingCopy();
    const QVariant key =
        copy.currentRow() >= 0 ? copy.value(copy.requireField(datamodel::identityColumn())) : QVariant();
    if (key.isNull())
        return {}; // a new row: the table has none of it
    const RestrictedTable restricted(*table, key);
    engine::Reader reader = table->read();
    if (!reader.next())
        return {};
    std::vector<QVariant> row;
    row.reserve(std::size_t(reader.fieldCount()));
    for (int f = 0; f < reader.fieldCount(); ++f)
        row.push_back(reader.value(f));
    return row;
}

void appendCopies(RegisterChain& chain, const std::vector<QVariant>& stored, const QStringList& fields, int count,
                  const std::function<void(int)>& progress)
{
    dataset::WorkingCopy& copy = *chain.workingCopy();
    const engine::Table* table = chain.table();
    if (!table)
        throw registers::Error(QStringLiteral("Таблица \"%1\" не открыта").arg(chain.info().table));
    std::vector<FieldValue> values;
    values.reserve(std::size_t(fields.size()));
    for (const QString& name : fields) {
        const int field = table->requireField(name);
        if (field >= int(stored.size()))
            throw registers::Error(QStringLiteral("Запись таблицы \"%1\" неполна").arg(chain.info().table));
        values.push_back({name, stored[std::size_t(field)]});
    }
    // The copies are made one by one, the bar telling each, and join the register as one block.
    const std::vector<QVariant> row = rowOf(copy, values);
    std::vector<std::vector<QVariant>> copies;
    copies.reserve(std::size_t(std::max(count, 0)));
    for (int i = 1; i <= count; ++i) {
        if (progress)
            progress(i);
        copies.push_back(row);
    }
    copy.appendRows(copies);
}

} // namespace orvanta::registers
