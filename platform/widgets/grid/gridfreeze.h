#pragma once

#include <QSignalBlocker>
#include <optional>

namespace widgets {

class DataGrid;
class DBNavigator;
class RecordLabel;

// While it lives the grid stays out of a walk over every row of its working copy (sorting with
// renumbering, a count): no repaint, no cell editor and no view following the cursor row by
// row; the navigator and the position label beside it let go of the copy too. At its end all
// of them take up the copy again and the grid catches up with the cursor.
class GridFreeze
{
public:
    explicit GridFreeze(DataGrid& grid, DBNavigator* navigator = nullptr, RecordLabel* position = nullptr);
    ~GridFreeze();
    GridFreeze(const GridFreeze&) = delete;
    GridFreeze& operator=(const GridFreeze&) = delete;

private:
    DataGrid& m_grid;
    DBNavigator* m_navigator;
    RecordLabel* m_position;
    bool m_readOnly;
    std::optional<QSignalBlocker> m_cursor;
};

} // namespace widgets
