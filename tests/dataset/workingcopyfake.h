#pragma once

#include "platform/dataset/provider.h"
#include "platform/engine/error.h"

#include <QString>
#include <algorithm>
#include <functional>

// A table in memory behind the Provider interface: rows are found by all of their values
// before a change, as the real provider finds them, and inserts get the next N.
class FakeProvider : public dataset::Provider
{
public:
    using Row = std::vector<QVariant>;

    dataset::Fields fields;
    std::vector<Row> rows;
    qint64 nextId = 1;
    int refuseAt = -1; // change index to refuse, -1 for none
    QString refusal = QStringLiteral("Запись изменена другим пользователем");
    std::vector<dataset::ChangeLog> applied; // every log offered, refused ones too
    int reads = 0;
    bool unreachable = false; // applying throws, as a locked or vanished file does
    bool unreadable = false;  // reading throws likewise

    dataset::DataPacket getRecords(int, const QVariantMap& = {}) override
    {
        if (unreadable)
            throw engine::Error(QStringLiteral("Нет связи с базой данных"));
        ++reads;
        dataset::DataPacket packet;
        packet.fields = fields;
        packet.rows = rows;
        return packet;
    }

    dataset::ApplyResult applyUpdates(const dataset::ChangeLog& log, int) override
    {
        applied.push_back(log);
        if (unreachable)
            throw engine::Error(QStringLiteral("Нет связи с базой данных"));
        dataset::ApplyResult result;
        std::vector<Row> table = rows;
        qint64 id = nextId;
        for (std::size_t i = 0; i < log.changes.size(); ++i) {
            const dataset::Change& change = log.changes[i];
            const auto found = std::find_if(table.begin(), table.end(), [&](const Row& row) {
                return change.kind != dataset::Change::Kind::Insert && same(log, row, change.before);
            });
            if (int(i) == refuseAt || (change.kind != dataset::Change::Kind::Insert && found == table.end())) {
                return {false, 0, int(i), refusal, {}, {}};
            }
            switch (change.kind) {
            case dataset::Change::Kind::Insert: {
                Row row = toTable(log, change.after);
                row[0] = id;
                result.assignedIds.emplace_back(int(i), id++);
                table.push_back(row);
                break;
            }
            case dataset::Change::Kind::Edit: {
                Row row = toTable(log, change.after);
                row[0] = (*found)[0];
                *found = row;
                break;
            }
            case dataset::Change::Kind::Delete:
                table.erase(found);
                break;
            }
            ++result.appliedCount;
        }
        rows = std::move(table);
        nextId = id;
        return result;
    }

private:
    // Values of a change in the table's own field order (the log may order them otherwise).
    Row toTable(const dataset::ChangeLog& log, const Row& values) const
    {
        Row row(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int at = dataset::fieldIndex(log.fields, fields[i].name);
            if (at >= 0)
                row[i] = values[std::size_t(at)];
        }
        return row;
    }

    bool same(const dataset::ChangeLog& log, const Row& row, const Row& before) const
    {
        const Row expected = toTable(log, before);
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (dataset::fieldIndex(log.fields, fields[i].name) < 0)
                continue;
            const bool nullA = !row[i].isValid() || row[i].toString().isEmpty();
            const bool nullB = !expected[i].isValid() || expected[i].toString().isEmpty();
            if (nullA != nullB || (!nullA && row[i] != expected[i]))
                return false;
        }
        return true;
    }
};
