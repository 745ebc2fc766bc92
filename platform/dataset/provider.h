#pragma once

#include "platform/dataset/packet.h"
#include "platform/dataset/private/changelog.h"

#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace engine {
class Reader;
}

namespace dataset {

// A changed row found changed or deleted by someone else since it was read.
struct Conflict
{
    int change = -1;              // index into the change log
    QString row;                  // the row's caption, as a refusal names it
    QStringList changedHere;      // fields this change writes (none for a deletion)
    QStringList changedElsewhere; // fields whose stored value is no longer the one read
    bool deletedElsewhere = false;
    std::vector<QVariant> stored; // the row stored now, in the log's field order; empty when gone
};

// Outcome of applying a change log. On refusal nothing was written (the transaction rolled back)
// and the log is left as it was.
struct ApplyResult
{
    bool ok = true;
    int appliedCount = 0;
    int refusedChange = -1; // index into the change log of the first refused change
    QString reason;         // why the engine or the matching refused it
    // The engine's N for each applied insert, by change index, so the copy can show it.
    std::vector<std::pair<int, qint64>> assignedIds;
    // Every conflicting row of the log, not only the first, so that all can be shown at once.
    std::vector<Conflict> conflicts;
};

// Source of a working copy's rows and sink of its changes.
class Provider
{
public:
    virtual ~Provider() = default;
    // count: -1 every row, 0 the structure only, n at most n rows. params restrict the rows.
    virtual DataPacket getRecords(int count, const QVariantMap& params = {}) = 0;
    // Applies every change in one transaction, tolerating maxErrors refusals (0 here).
    virtual ApplyResult applyUpdates(const ChangeLog& log, int maxErrors = 0) = 0;
    // The rows getRecords(-1, params) delivers, read in place for a copy that keeps them in a
    // form of its own: fieldsRead is given the packet's fields, then rowRead each row, its cells
    // in their order. False, having read nothing, where the packet is the only way.
    virtual bool readRecords(const QVariantMap& /*params*/, const std::function<void(const Fields&)>& /*fieldsRead*/,
                             const std::function<void(const engine::Reader&)>& /*rowRead*/)
    {
        return false;
    }
};

} // namespace dataset
