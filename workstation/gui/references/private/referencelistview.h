#pragma once

#include <QWidget>

namespace widgets {
class DataGrid;
class DBNavigator;
} // namespace widgets

namespace orvanta::references {

class ReferenceList;

// One slot of the reference page: a list's twelve-button navigator over its grid. A click on a
// column title sorts the list and, while the grid accepts edits, renumbers it.
class ReferenceListView : public QWidget
{
    Q_OBJECT
public:
    // valueWidth: characters of the value column (of the only column where the list has no
    // sequence column: singleColumnWidth).
    ReferenceListView(ReferenceList& list, int sequenceWidth, int valueWidth, QWidget* parent = nullptr);
    ~ReferenceListView() override;

    ReferenceList& list() const { return m_list; }
    widgets::DataGrid* grid() const { return m_grid; }
    widgets::DBNavigator* navigator() const { return m_navigator; }

    // The edit right: the navigator shown and the grid accepting edits, or neither.
    void setEditAllowed(bool allowed);

    // As a click on the title of the field's column does.
    void sortBy(const QString& field);
    // "Обновить": what is typed is written, then the list reads what others wrote, staying on
    // the row it showed where that row is still there.
    void refresh();

private:
    void reportError(const QString& text);

    ReferenceList& m_list;
    widgets::DataGrid* m_grid;
    widgets::DBNavigator* m_navigator;
};

} // namespace orvanta::references
