/*
 * Runs the drop-down list of a lookup cell from opening to closing. openList fetches the rows,
 * remembers the cell's text and modified flag and shows the list, whose search text then
 * overwrites the cell. A pick and a dismissal both end in closeList, which puts the remembered
 * state back before it applies a picked value.
 */
#include "platform/widgets/grid/lookupcelleditor.h"

#include "platform/errors/usererror.h"
#include "platform/widgets/error.h"
#include "platform/widgets/grid/lookupsource.h"
#include "platform/widgets/grid/private/lookuplist.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace widgets {

LookupCellEditor::LookupCellEditor(const CellEditor& editor, LookupSource* source, int width, QWidget* parent)
    : CellEditorWidget(parent), m_editor(editor), m_source(source), m_width(width)
{
    QToolButton* button = addButton(Qt::DownArrow, QStringLiteral("Открыть список"));
    connect(button, &QToolButton::clicked, this, &LookupCellEditor::openList);
}

LookupList* LookupCellEditor::list() const
{
    return m_list;
}

void LookupCellEditor::openList()
{
    // A second opening would remember the search text as the cell's own.
    if (m_list)
        return;
    QStringList fields;
    for (const LookupColumn& column : m_editor.columns)
        fields << column.field;
    // LookupList expects the value and search fields right behind the shown columns, in this
    // order.
    fields << m_editor.valueField << m_editor.searchField;
    std::vector<std::vector<QVariant>> rows;
    try {
        if (!m_source)
            throw widgets::Error(QStringLiteral("Список \"%1\" недоступен").arg(m_editor.table));
        rows = m_source->rows(m_editor, fields);
    } catch (const UserError& error) {
        // Nothing has been changed yet at this point, so the cell keeps its text.
        emit failed(error.message());
        return;
    }
    m_textBefore = lineEdit()->text();
    m_modifiedBefore = lineEdit()->isModified();
    m_list = new LookupList(m_editor, std::move(rows), this);
    // A text found in no row gives -1, which leaves the list on its first row.
    m_list->setCurrentRow(m_list->rowOfValue(m_textBefore.trimmed()));
    connect(m_list, &LookupList::picked, this, &LookupCellEditor::closeList);
    connect(m_list, &LookupList::dismissed, this, [this] { closeList(-1); });
    connect(m_list, &LookupList::searchChanged, this,
            [this](const QString& text) { lineEdit()->setText(text.isEmpty() ? m_textBefore : text); });
    placePopup(m_list);
    m_list->show();
    m_list->view()->setFocus(Qt::PopupFocusReason);
}

void LookupCellEditor::closeList(int picked)
{
    if (!m_list)
        return;
    const QString value = m_list->valueOf(picked);
    // No further signal of the list may come back here. It is deleted later because this runs
    // inside one of its own signals.
    m_list->disconnect(this);
    m_list->deleteLater();
    m_list = nullptr;
    lineEdit()->setText(m_textBefore);
    // setText clears the modified flag, so it is restored after the text.
    lineEdit()->setModified(m_modifiedBefore);
    if (picked >= 0)
        changeText(m_width > 0 ? value.left(m_width) : value);
    lineEdit()->setFocus(Qt::PopupFocusReason);
}

bool LookupCellEditor::takeKey(QKeyEvent* event)
{
    const bool open = (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    if (open)
        openList();
    return open;
}

} // namespace widgets
