/*
 * Shows the rows of a reference table in a popup and lets the user pick one by key, mouse or typed
 * search. The list holds the rows and columns, RowsModel reads them by reference, and each row
 * carries its value and search cells behind the shown ones. eventFilter sees the input before the
 * view does and ends in picked, or by way of hideEvent in dismissed; m_picked tells the two apart.
 */
#include "platform/widgets/grid/private/lookuplist.h"

#include "platform/widgets/grid/gridheader.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace widgets {

namespace {

// Display, value and search all go through this text, so a date is compared and searched for as
// dd.MM.yyyy: typing "05.03" finds a 5 March.
QString shownText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString();
}

// Keeps references, not copies, and sends no change signals, so the vectors have to stay in place
// and unchanged while a view reads through it.
class RowsModel : public QAbstractTableModel
{
public:
    RowsModel(const std::vector<std::vector<QVariant>>& rows, const std::vector<LookupColumn>& columns, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_columns(columns)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // Counts the shown columns only, so the value and search cells at the end of a row stay
        // out of the view.
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return shownText(m_rows[size_t(index.row())][size_t(index.column())]);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()) ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return titleLines(m_columns[size_t(section)].title).join(QLatin1Char(' '));
    }

private:
    const std::vector<std::vector<QVariant>>& m_rows;
    const std::vector<LookupColumn>& m_columns;
};

} // namespace

// With 3 shown columns the value is at index 3 and the search text at 4, so each row must hold at
// least 5 cells; neither index is checked against the row's size.
LookupList::LookupList(const CellEditor& editor, std::vector<std::vector<QVariant>> rows, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_rows(std::move(rows)), m_columns(editor.columns),
      m_valueColumn(int(editor.columns.size())), m_searchColumn(int(editor.columns.size()) + 1),
      m_view(new QTableView(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);

    ColumnLayout titles;
    for (const LookupColumn& column : editor.columns) {
        GridColumn shown;
        shown.field = column.field;
        shown.width = column.width;
        shown.title = column.title;
        titles.columns.push_back(shown);
        // The header gives all titles the same band, as high as the title with the most lines
        // needs.
        titles.titleLines = std::max<int>(titles.titleLines, titleLines(column.title).size());
    }
    auto* header = new GridHeader(m_view);
    header->setColumnLayout(titles);
    m_view->setHorizontalHeader(header);
    // The model gets the members, not the arguments: it refers to them later, and rows has already
    // been moved from.
    m_view->setModel(new RowsModel(m_rows, m_columns, this));
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setWordWrap(false);
    m_view->installEventFilter(this);
    // Keys arrive at the view and mouse events at its viewport, so the filter is installed on
    // both.
    m_view->viewport()->installEventFilter(this);

    const int charWidth = m_view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int width = 0;
    for (int column = 0; column < int(editor.columns.size()); ++column) {
        // Widths are given in characters: 10 characters at 7 pixels for a "0" make 76 pixels.
        const int pixels = editor.columns[size_t(column)].width * charWidth + 6;
        m_view->setColumnWidth(column, pixels);
        width += pixels;
    }
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int frames = 2 * m_view->frameWidth() + 2;
    // The height follows editor.rows, not the number of rows read: a longer list scrolls and a
    // shorter one leaves space below. The width has to hold all columns, as there is no horizontal
    // scroll bar.
    setFixedSize(width + m_view->verticalScrollBar()->sizeHint().width() + frames + 2,
                 header->sizeHint().height() + editor.rows * rowHeight + frames + 2);
    // With a row current from the start, Enter can pick at once.
    if (!m_rows.empty())
        setCurrentRow(0);
}

int LookupList::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void LookupList::setCurrentRow(int row)
{
    // A row out of range is ignored and the current one stays, so the result of a failed
    // rowOfValue can be passed in as it is.
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = m_view->model()->index(row, 0);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

int LookupList::rowOfValue(const QString& value) const
{
    // Compares the whole text with case and takes the first of several equal values.
    for (int row = 0; row < rowCount(); ++row) {
        if (valueOf(row) == value)
            return row;
    }
    return -1;
}

QString LookupList::valueOf(int row) const
{
    // A row out of range, such as the -1 of a dismissal, gives an empty string.
    return row >= 0 && row < rowCount() ? shownText(m_rows[size_t(row)][size_t(m_valueColumn)]) : QString();
}

void LookupList::search(const QString& typed)
{
    // A "\b" is how eventFilter passes on Backspace; on an empty search it removes nothing.
    if (typed == QLatin1String("\b"))
        m_search.chop(1);
    else
        m_search += typed;
    emit searchChanged(m_search);
    if (m_search.isEmpty())
        return;
    // Each change searches anew from the first row for a text starting with the whole search,
    // whatever its case. Without a match the current row stays and so does the typed text.
    for (int row = 0; row < rowCount(); ++row) {
        if (shownText(m_rows[size_t(row)][size_t(m_searchColumn)]).startsWith(m_search, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}

bool LookupList::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier, which would fail the exact comparison with Alt
        // below.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentRow() >= 0) {
                // Must be set before hide(): hideEvent runs inside it and would otherwise emit
                // dismissed, upon which LookupCellEditor closes the list without a value and the
                // pick comes too late.
                m_picked = true;
                hide();
                emit picked(currentRow());
            }
            // Enter without a current row is swallowed and the list stays open.
            return true;
        case Qt::Key_Escape:
        case Qt::Key_F4:
            hide();
            return true;
        case Qt::Key_Backspace:
            search(QStringLiteral("\b"));
            return true;
        default:
            break;
        }
        if (modifiers == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            hide();
            return true;
        }
        // Arrows and paging keys carry no printable text and go on to the view; Shift is let
        // through for capitals.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            search(key->text());
            return true;
        }
    }
    // indexAt takes viewport coordinates, so only releases on the viewport count. A release beside
    // the rows picks nothing and goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && object == m_view->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            m_picked = true;
            hide();
            emit picked(index.row());
            return true;
        }
    }
    return QFrame::eventFilter(object, event);
}

void LookupList::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // A click outside closes a popup without passing the key handling above, so the dismissal is
    // reported here, where each way of hiding ends.
    if (!m_picked)
        emit dismissed();
}

} // namespace widgets
