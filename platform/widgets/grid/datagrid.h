#pragma once

#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/private/rowmark.h"

#include <QPersistentModelIndex>
#include <QTableView>
#include <memory>
#include <vector>

namespace dataset {
class WorkingCopy;
class WorkingCopyModel;
} // namespace dataset

namespace widgets {

class GridHeader;
class GridModel;
class LookupSource;

// A data-aware grid over a working copy, laid out by a ColumnLayout.
// The grid's current row and the copy's cursor follow each other. Editing is in place with the
// editor always open on the current cell; leaving a row posts it, and a refused post keeps the
// cursor on the row in its edit state and emits postFailed() (the window decides what to say).
// Rows are selected one by one: a plain click selects the clicked row alone, Shift+click or
// Ctrl+click toggles it; there is no range. While multi-select is off clicks leave the
// selection alone; moving with the keyboard never selects. Insert adds a row; Ctrl+Delete
// deletes the current one after asking; Escape abandons the changes of the row (or asks first,
// under confirmCancel). The options and the layout format are described in docs/grid.md.
// The grid draws its lines itself, solid; a grid style other than Qt::NoPen is left to the view.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The grid does not own the copy, which must outlive it or be replaced first (nullptr).
    // Column widths come from the layout's characters; the layout's options are applied.
    void setSource(dataset::WorkingCopy* copy, const ColumnLayout& layout);
    void setOptions(const GridOptions& options);
    const GridOptions& options() const { return m_options; }
    // Where drop-down cell editors read their lists; not owned, may be nullptr.
    void setLookupSource(LookupSource* source) { m_lookupSource = source; }
    dataset::WorkingCopy* workingCopy() const { return m_copy; }
    dataset::WorkingCopyModel* dataModel() const;
    const ColumnLayout& columnLayout() const { return m_layout; }
    GridHeader* titleHeader() const { return m_header; }
    int columnOfField(const QString& field) const; // -1 when not shown

    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // Selected rows in the order they were selected.
    const std::vector<int>& selectedRows() const { return m_selected; }
    bool isRowSelected(int row) const;
    void selectAll() override; // and switches multi-select on
    // Hides the view's own clearSelection(), which would leave the grid's list of rows behind.
    void clearSelection();
    // Deletes each selected row from the copy in the order of selection, without repainting
    // row by row; returns how many went. Throws the copy's UserError.
    int deleteSelectedRows();

    // Row height as a multiple (1..100) of the normal height.
    void setRowHeightFactor(int factor);
    int rowHeightFactor() const { return m_rowHeightFactor; }

    // Rights: a read-only grid moves and selects but opens no editor and toggles nothing.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Marks rows in the row indicator; the mark's words lead each of the row's cell hints.
    // widestSymbol: the widest sign the marker gives, kept room for. nullptr: no marks.
    void setRowMarker(RowMarker marker, const QString& widestSymbol = {});

    // The full text of a cell that does not fit, for its tooltip, after the row's mark's words;
    // empty when it fits and the row is not marked.
    QString cellHint(const QModelIndex& index) const;
    // Off: the hint is one line. On: it wraps on word boundaries and may be as tall as the screen.
    void setWrappedHints(bool on) { m_options.wrappedHints = on; }
    bool wrappedHints() const { return m_options.wrappedHints; }

    // The columns fill the cells' area, each by its layout width's share of them all, and keep
    // their shares as the grid grows or shrinks; a column the user resizes takes its new share.
    // Under proportionalIndicator the row indicator grows with them (never below its numbers).
    // A date column is never narrower than a whole date, unless the user makes it so.
    void setProportionalColumns(bool on);

    // Enter in a cell moves on to the next cell (the next row's first after the last column).
    void setEnterMovesToNextCell(bool on) { m_options.enterMovesToNextCell = on; }

    // Commits the open editor and posts an edit in progress. False (and postFailed()) when
    // the copy refuses.
    bool postCurrentRow();
    // The same as leaving the row: what was typed is posted, an untouched new row dropped.
    bool settleCurrentRow();
    // Commits the open editor into the copy without posting, before an outside command.
    void commitEditor();
    // On for a walk over many rows (renumbering, saving): the view hears nothing of each row
    // changed and does not follow each move of the copy's cursor. Off: it repaints what changed
    // and takes the copy's current row once.
    void setBulkChange(bool on);
    // Puts the cursor in the current row's first editable cell with its editor focused, so
    // that typing goes there (after an insert).
    void editFirstCell();

signals:
    void titleClicked(const QString& fieldName);
    void postFailed(const QString& message);
    // A cell editor could not do its work (a drop-down list that could not be read).
    void errorOccurred(const QString& message);
    void mousePressed(Qt::MouseButton button);
    void mouseMoved(); // over the cells, the open editor included
    // Also when the double click lands in the open cell editor.
    void gridDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override; // widths follow the font
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool endEdit(void (dataset::WorkingCopy::*end)());
    class SelectionModel;
    class Delegate;
    friend class Delegate;

    bool moveCopyTo(int row); // leaving the row posts it, or drops an untouched new row
    void followCopyCursor(int row);
    void openRowEditor(const QModelIndex& index, bool focus);
    void closeRowEditor(bool commit);
    void applyColumnWidths();
    void takeLayoutShares();
    int layoutWidth(size_t column) const; // pixels, from the layout's characters
    void fitColumnsToWidth();
    std::vector<int> columnFloors() const; // pixels; 0: none
    void attachModel(bool attach);
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    void syncSelection();
    void shiftSelection(int first, int count); // rows inserted (count > 0) or removed (< 0)
    void moveSelection(int from, int to);
    bool handleKey(QKeyEvent* event); // the grid's own keys, also while an editor has focus
    void insertRow();
    void moveToNextCell();
    void deleteCurrentRow();
    void toggleCheck(const QModelIndex& index);
    void startRowEdit(); // the open editor's first change
    bool escape();       // false when there was nothing to abandon
    bool rowHasPostedChanges() const;
    void updateRow(int row);
    void fillBackground(const QRegion& dirty, const QRegion& cells);
    QRegion alternateRows(const QRegion& cells) const;
    void paintGridLines(const QRegion& region);
    bool isCheckColumn(int column) const;
    bool isEditableColumn(int column) const;
    int fieldOfColumn(int column) const;

    dataset::WorkingCopy* m_copy = nullptr;
    std::unique_ptr<GridModel> m_model;
    ColumnLayout m_layout;
    GridHeader* m_header = nullptr;
    Delegate* m_delegate = nullptr;
    std::vector<int> m_selected; // in order of selection
    bool m_multiSelect = true;
    bool m_readOnly = false;
    GridOptions m_options;
    LookupSource* m_lookupSource = nullptr;
    RowMarker m_marker;
    QString m_markRoom;
    bool m_scalingColumns = false;
    std::vector<double> m_columnShares; // of the viewport's width; empty unless proportional
    std::vector<bool> m_sizedByUser;    // by column, since the shares were taken from the layout
    int m_layoutWidth = 0;              // of all columns, from the layout
    int m_unlimitedSectionSize = 0;
    QPersistentModelIndex m_editorIndex;
    bool m_followingCopy = false;
    bool m_leavingRow = false;
    bool m_bulkChange = false;
    int m_rowHeightFactor = 1;
    int m_normalRowHeight = 0;
    QBrush m_currentRowBackground;
    QColor m_currentRowText;
};

} // namespace widgets
