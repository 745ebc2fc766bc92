#pragma once

#include "platform/engine/database.h"
#include "platform/widgets/grid/columnlayout.h"

#include <QStringList>
#include <QVariant>
#include <vector>

namespace engine {
class Table;
}

namespace widgets {

// Where a grid's drop-down lists take their rows from.
class LookupSource
{
public:
    virtual ~LookupSource() = default;
    // The given fields of the rows the editor offers: those its `where` admits, in its `order`
    // (else as stored). Throws widgets::Error naming what could not be read.
    virtual std::vector<std::vector<QVariant>> rows(const CellEditor& editor, const QStringList& fields) = 0;
};

// The rows of an open table that the editor offers, as LookupSource::rows() gives them. The
// editor's order, when it names one, becomes the table's.
std::vector<std::vector<QVariant>> lookupRows(engine::Table& table, const CellEditor& editor,
                                              const QStringList& fields);

// Reads the tables of an open engine database, anew each time a list opens.
class DatabaseLookupSource : public LookupSource
{
public:
    explicit DatabaseLookupSource(engine::Database database) : m_database(std::move(database)) {}
    void setDatabase(engine::Database database) { m_database = std::move(database); }
    std::vector<std::vector<QVariant>> rows(const CellEditor& editor, const QStringList& fields) override;

private:
    engine::Database m_database;
};

} // namespace widgets
