#pragma once

#include "platform/widgets/grid/columnlayout.h"

#include <QFrame>
#include <QVariant>
#include <vector>

class QTableView;

namespace widgets {

// The drop-down list of a lookup cell: the listed columns with their widths and titles, a fixed
// number of rows high. It takes the keys while open: typed text searches the search column
// from its start (Backspace shortens the search), Enter or a click picks the current row,
// Escape or a click elsewhere closes it without a pick.
class LookupList : public QFrame
{
    Q_OBJECT
public:
    // rows: the listed columns' values, then the value and the search column's.
    LookupList(const CellEditor& editor, std::vector<std::vector<QVariant>> rows, QWidget* parent);

    QTableView* view() const { return m_view; }
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const;
    void setCurrentRow(int row);
    int rowOfValue(const QString& value) const; // -1 when none holds it
    QString valueOf(int row) const;
    QString searchText() const { return m_search; }
    // Appends to the search (or removes its last character for "\b") and moves to the first
    // row that starts with it; the row stays where it was when none does.
    void search(const QString& typed);

signals:
    void picked(int row);
    void searchChanged(const QString& text);
    void dismissed();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<LookupColumn> m_columns;
    int m_valueColumn;
    int m_searchColumn;
    QTableView* m_view;
    QString m_search;
    bool m_picked = false;
};

} // namespace widgets
