#pragma once

#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/private/celleditorwidget.h"

#include <QPointer>

namespace widgets {

class LookupList;
class LookupSource;

// A cell with a drop-down list over a reference table. The list opens with the button, F4 or
// Alt+Down and never by itself; the search typed into it shows in the cell, and a picked row's
// value replaces the cell's text (cut to width characters when width > 0) as the user's own
// change. Without a pick the cell keeps its text.
class LookupCellEditor : public CellEditorWidget
{
    Q_OBJECT
public:
    LookupCellEditor(const CellEditor& editor, LookupSource* source, int width, QWidget* parent = nullptr);

    void openList();
    LookupList* list() const; // while open
    bool takeKey(QKeyEvent* event) override;

private:
    void closeList(int picked);

    CellEditor m_editor;
    LookupSource* m_source;
    int m_width;
    QPointer<LookupList> m_list;
    QString m_textBefore;
    bool m_modifiedBefore = false;
};

} // namespace widgets
