/*
 * Takes a grid and its companion widgets off per-row work for the lifetime of one object. The
 * destructor attaches them again and sets the current cell last, when the view can follow it.
 */
#include "platform/widgets/grid/gridfreeze.h"

#include "platform/dataset/workingcopy.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/controls/recordlabel.h"
#include "platform/widgets/grid/datagrid.h"

namespace widgets {

GridFreeze::GridFreeze(DataGrid& grid, DBNavigator* navigator, RecordLabel* position)
    : m_grid(grid), m_navigator(navigator), m_position(position), m_readOnly(grid.isReadOnly())
{
    grid.commitEditor();
    if (m_navigator)
        m_navigator->setWorkingCopy(nullptr);
    if (m_position)
        m_position->setWorkingCopy(nullptr);
    grid.setReadOnly(true); // no cell editor opened and closed on each row
    grid.setUpdatesEnabled(false);
    m_cursor.emplace(grid.selectionModel());
}

GridFreeze::~GridFreeze()
{
    // The blocker goes first: the view learns of the setCurrentIndex below through the selection
    // model's signals.
    m_cursor.reset();
    m_grid.setUpdatesEnabled(true);
    m_grid.setReadOnly(m_readOnly);
    dataset::WorkingCopy* copy = m_grid.workingCopy();
    if (m_navigator)
        m_navigator->setWorkingCopy(copy);
    if (m_position)
        m_position->setWorkingCopy(copy);
    const int row = copy ? copy->currentRow() : -1;
    // With no current cell the column is -1, which becomes column 0.
    if (row >= 0)
        m_grid.setCurrentIndex(m_grid.model()->index(row, std::max(m_grid.currentIndex().column(), 0)));
}

} // namespace widgets
