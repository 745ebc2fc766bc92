/*
 * Shows change history as a two-level tree: an entry is a top-level line and its changed fields
 * are the lines below it. setEntries keeps the entries in m_entries and writes their indexes into
 * the items' data roles; currentEntry and currentField read these indexes back to reach the stored
 * entry or field. The pointers they return lead into m_entries, so the next setEntries makes them
 * invalid.
 */
#include "workstation/gui/history/private/historytree.h"

#include "data-model/changehistory.h"
#include "workstation/gui/history/historytexts.h"

#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// EntryRole holds an index into m_entries on both kinds of line; FieldRole holds an index into
// that entry's fields, or -1 on the entry's own line.
constexpr int EntryRole = Qt::UserRole;
constexpr int FieldRole = Qt::UserRole + 1;

} // namespace

QString historyValueText(const QVariant& value)
{
    return value.isNull() ? historyTexts().noValue : value.toString();
}

HistoryTree::HistoryTree(FieldTitle title, bool showTable, QWidget* parent)
    : QTreeWidget(parent), m_title(std::move(title)), m_showTable(showTable)
{
    const HistoryTexts& texts = historyTexts();
    QStringList headers{texts.time, texts.user, texts.machine};
    if (m_showTable)
        headers << texts.table << texts.key;
    headers << texts.action;
    setHeaderLabels(headers);
    setAlternatingRowColors(true);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void HistoryTree::setEntries(std::vector<session::HistoryEntry> entries)
{
    m_entries = std::move(entries);
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_entries.size()));
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        const session::HistoryEntry& entry = m_entries[e];
        QStringList cells{entry.time.toLocalTime().toString(u"dd.MM.yyyy HH:mm:ss"_s), entry.user, entry.machine};
        // The cells must follow the order and the m_showTable condition of the constructor's
        // headers, or values land under the wrong titles.
        if (m_showTable)
            cells << entry.table << entry.key;
        cells << entry.action;
        auto* item = new QTreeWidgetItem(cells);
        item->setData(0, EntryRole, qint64(e));
        item->setData(0, FieldRole, -1);
        item->setFirstColumnSpanned(false);
        for (std::size_t f = 0; f < entry.fields.size(); ++f) {
            const session::HistoryField& field = entry.fields[f];
            const QString title = m_title(entry.table, field.field);
            // A count of zero or more marks a renumbering and is shown itself; a negative count
            // shows the values before and after.
            const QString change = field.count >= 0
                                       ? historyTexts().renumberedLine.arg(title).arg(field.count)
                                       : historyTexts().fieldLine.arg(title, historyValueText(field.before),
                                                                      historyValueText(field.after));
            auto* line = new QTreeWidgetItem(item, {change});
            line->setData(0, EntryRole, qint64(e));
            line->setData(0, FieldRole, int(f));
            line->setFirstColumnSpanned(true);
        }
        items << item;
    }
    addTopLevelItems(items);
    // Small changes open at once; a deleted or added row's every field waits for a click.
    for (QTreeWidgetItem* item : items) {
        if (m_entries[std::size_t(item->data(0, EntryRole).toLongLong())].action == datamodel::editAction())
            item->setExpanded(true);
        // Qt keeps the span in the view, so it takes hold only on items already in the tree, after
        // addTopLevelItems.
        for (int c = 0; c < item->childCount(); ++c)
            item->child(c)->setFirstColumnSpanned(true);
    }
    if (!items.isEmpty())
        setCurrentItem(items.front());
}

const session::HistoryEntry* HistoryTree::currentEntry() const
{
    const QTreeWidgetItem* item = currentItem();
    return item ? &m_entries[std::size_t(item->data(0, EntryRole).toLongLong())] : nullptr;
}

const session::HistoryField* HistoryTree::currentField() const
{
    const QTreeWidgetItem* item = currentItem();
    // -1 stands for no current line as well as for an entry's line.
    const int field = item ? item->data(0, FieldRole).toInt() : -1;
    return field < 0 ? nullptr : &currentEntry()->fields[std::size_t(field)];
}

} // namespace orvanta::gui
