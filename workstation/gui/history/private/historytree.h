#pragma once

#include "workstation/session/changehistory.h"

#include <QTreeWidget>
#include <functional>

namespace orvanta::gui {

// History entries as a tree: an entry a line (local time, user, machine, table, action), its
// fields below it (title as the grid shows it, old → new).
class HistoryTree : public QTreeWidget
{
    Q_OBJECT
public:
    // title: a field's title in its table's grid; the column name where it has none.
    using FieldTitle = std::function<QString(const QString& table, const QString& field)>;
    HistoryTree(FieldTitle title, bool showTable, QWidget* parent = nullptr);

    void setEntries(std::vector<session::HistoryEntry> entries);
    // The entry of the current line (of its parent for a field line); nullptr when none.
    const session::HistoryEntry* currentEntry() const;
    // The field of the current line; nullptr on an entry's line.
    const session::HistoryField* currentField() const;
    const std::vector<session::HistoryEntry>& entries() const { return m_entries; }

private:
    FieldTitle m_title;
    bool m_showTable;
    std::vector<session::HistoryEntry> m_entries;
};

// A value as a history line shows it: "пусто" for none.
QString historyValueText(const QVariant& value);

} // namespace orvanta::gui
