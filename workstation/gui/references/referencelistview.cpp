#include "workstation/gui/references/private/referencelistview.h"

#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/gridfreeze.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/messages.h"
#include "workstation/references/referencelist.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::references {

namespace {

const QString& notSortable = gui::messages::NotSortable;

// The twelve buttons of a list's navigator: all but the bookmarks.
std::vector<widgets::DBNavigator::Button> navigatorButtons()
{
    using B = widgets::DBNavigator::Button;
    return {B::First,  B::Back10, B::Prior, B::Next, B::Forward10, B::Last,
            B::Insert, B::Delete, B::Edit,  B::Post, B::Cancel,    B::Refresh};
}

widgets::ColumnLayout columnsOf(const datamodel::ReferencePageList& info, int sequenceWidth, int valueWidth)
{
    widgets::ColumnLayout layout;
    const auto add = [&layout](const QString& field, int width, const QString& title) {
        widgets::GridColumn column;
        column.field = field;
        column.width = width;
        column.title = title;
        layout.columns.push_back(std::move(column));
    };
    // A list without a sequence column gets only the value column: with widths 60 and 300, the
    // grid then has a single column of 300.
    if (!info.sequenceColumn.isEmpty())
        add(info.sequenceColumn, sequenceWidth, info.sequenceTitle);
    add(info.valueColumn, valueWidth, info.valueTitle);
    return layout;
}

} // namespace

ReferenceListView::ReferenceListView(ReferenceList& list, int sequenceWidth, int valueWidth, QWidget* parent)
    : QWidget(parent), m_list(list), m_grid(new widgets::DataGrid(this)), m_navigator(new widgets::DBNavigator(this))
{
    const datamodel::ReferencePageList& info = list.info();
    setObjectName(u"lst"_s + info.table);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_navigator);
    column->addWidget(m_grid, 1);

    m_navigator->setObjectName(u"nav"_s + info.table);
    m_navigator->setVisibleButtons(navigatorButtons());
    m_navigator->setWorkingCopy(list.workingCopy());
    m_navigator->setGrid(m_grid);

    m_grid->setObjectName(u"grd"_s + info.table);
    m_grid->setAccessibleName(info.valueTitle);
    m_grid->setSource(list.workingCopy(), columnsOf(info, sequenceWidth, valueWidth));
    m_grid->setMultiSelect(false);

    connect(m_grid, &widgets::DataGrid::titleClicked, this, &ReferenceListView::sortBy);
    // A row the table refuses stays in its edit state as typed; the engine's words say why.
    connect(m_grid, &widgets::DataGrid::postFailed, this, &ReferenceListView::reportError);
    connect(m_navigator, &widgets::DBNavigator::errorOccurred, this, &ReferenceListView::reportError);
}

// The grid and navigator are child widgets, destroyed only after this body has run. Detaching them
// first means they no longer refer to the list's working copy while being torn down. The list
// itself is held by reference and must still exist here.
ReferenceListView::~ReferenceListView()
{
    m_navigator->setWorkingCopy(nullptr);
    m_grid->setSource(nullptr, {});
}

void ReferenceListView::setEditAllowed(bool allowed)
{
    // The read-only state set on the grid is also what sortBy() reads to decide on renumbering, so
    // this switch governs both.
    m_navigator->setVisible(allowed);
    m_grid->setReadOnly(!allowed);
}

void ReferenceListView::sortBy(const QString& field)
{
    // What is typed goes first; a row the table refuses has been reported and stays as typed.
    if (!m_list.isOpen() || !m_grid->settleCurrentRow())
        return;
    const bool renumber = !m_grid->isReadOnly(); // a read-only list is sorted and nothing written
    SortOutcome outcome;
    {
        const widgets::GridFreeze frozen(*m_grid, m_navigator);
        outcome = m_list.sortBy(field, renumber);
    }
    switch (outcome.result) {
    case SortOutcome::Result::Sorted:
        return;
    case SortOutcome::Result::NotSortable:
        widgets::warn(this, notSortable);
        return;
    case SortOutcome::Result::NotRenumbered:
        widgets::warn(this,
                      u"%1\n\nНумерация не записана, номера остались прежними: %2"_s.arg(notSortable, outcome.reason));
        return;
    }
}

void ReferenceListView::refresh()
{
    if (!m_list.isOpen() || !m_grid->settleCurrentRow())
        return;
    dataset::WorkingCopy& copy = *m_list.workingCopy();
    const int row = copy.currentRow();
    const widgets::GridFreeze frozen(*m_grid, m_navigator);
    try {
        copy.reload();
    } catch (const UserError& e) {
        reportError(e.message());
        return;
    }
    if (row >= 0 && row < copy.recordCount())
        copy.setCurrentRow(row);
}

void ReferenceListView::reportError(const QString& text)
{
    gui::messages::reportError(this, text);
}

} // namespace orvanta::references
