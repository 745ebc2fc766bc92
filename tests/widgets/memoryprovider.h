#pragma once

#include "platform/dataset/provider.h"

#include <QString>

// Rows held in memory, for driving a working copy without an engine. With autoApply the copy
// sends every post here; refusal makes the next apply fail with that reason.
class MemoryProvider : public dataset::Provider
{
public:
    dataset::DataPacket packet;
    std::vector<dataset::ChangeLog> applied;
    QString refusal;

    dataset::DataPacket getRecords(int count, const QVariantMap&) override
    {
        dataset::DataPacket result = packet;
        if (count >= 0 && size_t(count) < result.rows.size())
            result.rows.resize(size_t(count));
        return result;
    }

    dataset::ApplyResult applyUpdates(const dataset::ChangeLog& log, int) override
    {
        dataset::ApplyResult result;
        if (!refusal.isEmpty()) {
            result.ok = false;
            result.refusedChange = 0;
            result.reason = refusal;
            return result;
        }
        applied.push_back(log);
        result.appliedCount = int(log.changes.size());
        return result;
    }
};

// Names, counts and a flag: enough columns for text, number and check-box cells.
inline dataset::DataPacket samplePacket(int rows)
{
    dataset::DataPacket packet;
    packet.fields = {{QStringLiteral("Имя"), engine::FieldType::Char, 40},
                     {QStringLiteral("Количество"), engine::FieldType::Integer},
                     {QStringLiteral("Допуск"), engine::FieldType::Boolean},
                     {QStringLiteral("Пароль"), engine::FieldType::Char, 50}};
    for (int i = 0; i < rows; ++i) {
        packet.rows.push_back({QStringLiteral("Запись %1").arg(i), qint64(i * 10),
                               i == 1 ? QVariant() : QVariant(i % 2 == 0), QStringLiteral("secret%1").arg(i)});
    }
    return packet;
}
