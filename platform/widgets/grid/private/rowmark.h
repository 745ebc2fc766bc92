#pragma once

#include <QString>
#include <functional>

namespace widgets {

// A sign beside a row's number in the row indicator, and the words saying why, which the row
// indicator's and the row's cells' hints show. Empty: the row is not marked.
struct RowMark
{
    QString symbol;
    QString hint;
};
// The mark of a visible row, asked for the rows being painted or hinted.
using RowMarker = std::function<RowMark(int row)>;

} // namespace widgets
