#pragma once

#include "platform/dataset/field.h"

#include <QVariant>
#include <vector>

namespace dataset {

// One pending change with the row's values before it (empty for an insert) and after it
// (empty for a deletion), in the order of the fields it was made against.
struct Change
{
    enum class Kind
    {
        Insert,
        Edit,
        Delete
    };
    Kind kind = Kind::Edit;
    std::vector<QVariant> before;
    std::vector<QVariant> after;
};

struct ChangeLog
{
    Fields fields;
    std::vector<Change> changes;
    bool isEmpty() const { return changes.empty(); }
};

} // namespace dataset
