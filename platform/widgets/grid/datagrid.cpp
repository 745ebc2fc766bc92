#include "platform/widgets/grid/datagrid.h"

#include "platform/dataset/fieldmatcher.h"
#include "platform/dataset/workingcopy.h"
#include "platform/dataset/workingcopymodel.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/controls/passwordmask.h"
#include "platform/widgets/dialogs/private/confirmation.h"
#include "platform/widgets/grid/gridheader.h"
#include "platform/widgets/grid/lookupcelleditor.h"
#include "platform/widgets/grid/private/celleditorwidget.h"
#include "platform/widgets/grid/private/celltextcache.h"
#include "platform/widgets/grid/private/datecelleditor.h"
#include "platform/widgets/grid/private/gridmodel.h"
#include "platform/widgets/grid/private/proportionalwidths.h"
#include "platform/widgets/grid/private/rowheader.h"
#include "platform/widgets/grid/private/spincelleditor.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/programstyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace widgets {

namespace {

const QString dateFormat = QStringLiteral("dd.MM.yyyy");
const QString dateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
constexpr int cellPadding = 3;

// What the user typed, as the copy's column takes it; anything unreadable goes as text so that
// post() refuses it with the column's own message.
QVariant typedValue(const QString& text, engine::FieldType type)
{
    if (text.isEmpty())
        return {};
    switch (type) {
    case engine::FieldType::AutoInc:
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::BigInt: {
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(text);
    }
    case engine::FieldType::Date: {
        const QDate date = QDate::fromString(text.trimmed(), dateFormat);
        return date.isValid() ? QVariant(date) : QVariant(text);
    }
    case engine::FieldType::DateTime: {
        // A date alone is that day's midnight, as the cell shows it.
        const QDateTime moment = QDateTime::fromString(text.trimmed(), dateTimeFormat);
        const QDate date = QDate::fromString(text.trimmed(), dateFormat);
        return moment.isValid() ? QVariant(moment)
               : date.isValid() ? QVariant(QDateTime(date, QTime(0, 0)))
                                : QVariant(text);
    }
    default:
        return text;
    }
}

// Rich text makes the tooltip wrap on word boundaries instead of running off as one line.
QString wrappedHint(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

// Keeps the copy's cursor where the grid's is: a move to another row first posts the row
// being left, and a refused post keeps the current index where it was.
class DataGrid::SelectionModel : public QItemSelectionModel
{
public:
    SelectionModel(QAbstractItemModel* model, DataGrid* grid) : QItemSelectionModel(model, grid), m_grid(grid) {}

    // The grid selects whole rows itself (see clickRow); moving the cursor never selects.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags) override
    {
        const QModelIndex old = currentIndex();
        if (index.isValid() && old.isValid() && index.row() != old.row() && !m_grid->m_followingCopy) {
            // The copy decides where the cursor lands: dropping an untouched new row above the
            // target moves the target up.
            const int column = index.column();
            if (!m_grid->moveCopyTo(index.row()))
                return;
            QItemSelectionModel::setCurrentIndex(model()->index(m_grid->m_copy->currentRow(), column), NoUpdate);
            return;
        }
        QItemSelectionModel::setCurrentIndex(index, NoUpdate);
    }

private:
    DataGrid* m_grid;
};

class DataGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* editor() const { return m_editor; }

    // What the cell shows; the model answers a masked cell with its mask.
    QString text(const QModelIndex& index) const { return dataset::cellText(index.data(Qt::DisplayRole)); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool check = m_grid->isCheckColumn(index.column());
        const bool masked = m_grid->m_layout.columns[index.column()].masked;
        QStyleOptionViewItem& item = m_item;
        item = option;
        initStyleOption(&item, index);
        const QStyle* style = m_grid->style();
        if (!check && !masked) {
            // The style lays a cell's text out five times each paint; a plain cell is drawn here as
            // the style draws it, from a layout made once.
            const bool plain =
                item.showDecorationSelected && !(item.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
                !(item.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration));
            if (!plain) {
                style->drawControl(QStyle::CE_ItemViewItem, &item, painter, m_grid);
                return;
            }
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, m_grid);
            m_texts.draw(painter, item, m_grid);
            return;
        }
        const QString mask = item.text;
        item.text.clear();
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, m_grid);
        if (check) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled | (isChecked(index) ? QStyle::State_On : QStyle::State_Off);
            const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, m_grid),
                             style->pixelMetric(QStyle::PM_IndicatorHeight, &box, m_grid));
            box.rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, option.rect);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_grid);
            return;
        }
        // Asterisks sit high on the text line: centre the glyphs themselves in the cell.
        const QRectF glyphs = outline(mask, item.font);
        const int baseline =
            int(std::lround(option.rect.top() + (option.rect.height() - glyphs.height()) / 2 - glyphs.top()));
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(
            QPalette::Normal, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QPoint(option.rect.left() + cellPadding, baseline), mask);
        painter->restore();
    }

    // The glyphs' own outline, relative to the baseline (the metrics' tight box is only an
    // estimate with some font engines); kept for the last font asked about.
    QRectF outline(const QString& text, const QFont& font) const
    {
        if (text != m_outlineText || font != m_outlineFont) {
            QPainterPath path;
            path.addText(0, 0, font, text);
            m_outline = path.boundingRect();
            m_outlineText = text;
            m_outlineFont = font;
        }
        return m_outline;
    }

    QString displayText(const QVariant& value, const QLocale&) const override { return dataset::cellText(value); }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The current row is marked also while the grid has no focus; selected rows keep
        // the selection's colours.
        if (index.row() == m_grid->currentIndex().row() && !(option->state & QStyle::State_Selected)) {
            option->backgroundBrush = m_grid->m_currentRowBackground;
            option->palette.setColor(QPalette::Text, m_grid->m_currentRowText);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (!m_grid->isEditableColumn(index.column()) || m_grid->isCheckColumn(index.column()))
            return nullptr;
        const GridColumn& column = m_grid->m_layout.columns[index.column()];
        const dataset::FieldDef& field = m_grid->m_copy->fields()[size_t(m_grid->fieldOfColumn(index.column()))];
        QWidget* editor = column.masked ? nullptr : makeCellEditor(column.editor, field, parent);
        if (!editor && !column.masked && m_spare && m_spare->parent() == parent) {
            // The plain editor of the row left, set up again rather than made anew each move.
            QLineEdit* spare = m_spare.data();
            m_spare.clear();
            spare->setModified(false); // the view sets the cell's text next
            m_editor = spare;
            return spare;
        }
        QLineEdit* edit = editor ? lineEditOf(editor) : new QLineEdit(parent);
        if (!editor) {
            editor = edit;
            edit->setFrame(false);
            // A masked cell takes secrets: what is typed is not shown either.
            if (column.masked)
                maskWithAsterisks(edit);
            // The row is in editing from the first change, so post and cancel apply at once.
            connect(edit, &QLineEdit::textEdited, m_grid, &DataGrid::startRowEdit);
        } else {
            auto* cell = static_cast<CellEditorWidget*>(editor);
            connect(cell, &CellEditorWidget::edited, m_grid, &DataGrid::startRowEdit);
            connect(cell, &CellEditorWidget::failed, m_grid, &DataGrid::errorOccurred);
            // The view filters the editor it was given; keys and clicks reach the line edit.
            edit->installEventFilter(const_cast<Delegate*>(this));
        }
        edit->setMouseTracking(true);
        m_editor = editor;
        return editor;
    }

    // The editor a column's layout asks for; nullptr for a plain line edit.
    CellEditorWidget* makeCellEditor(const CellEditor& wanted, const dataset::FieldDef& field, QWidget* parent) const
    {
        CellEditor::Kind kind = wanted.kind;
        if (kind == CellEditor::Kind::Default)
            kind = field.type == engine::FieldType::Date ? CellEditor::Kind::Date : CellEditor::Kind::Text;
        switch (kind) {
        case CellEditor::Kind::Date:
            return new DateCellEditor(parent);
        case CellEditor::Kind::Spin:
            return new SpinCellEditor(wanted.step, parent);
        case CellEditor::Kind::Lookup:
            return new LookupCellEditor(wanted, m_grid->m_lookupSource,
                                        field.type == engine::FieldType::Char ? field.size : 0, parent);
        default:
            return nullptr;
        }
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor == m_editor)
            m_editor = nullptr;
        // A plain editor, hidden by the view, waits for the next row; others go.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && !m_spare && edit->echoMode() == QLineEdit::Normal) {
            edit->setText({}); // no row's text kept, nor its undo history
            m_spare = edit;
            return;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The view refreshes open editors whenever their row changes; what the user typed stays.
        QLineEdit* edit = lineEditOf(editor);
        if (!edit || edit->isModified())
            return;
        edit->setText(m_grid->m_layout.columns[index.column()].masked ? QString() : text(index));
        edit->setModified(false);
    }

    // Only what the user typed goes to the copy: an untouched editor writes nothing, which
    // matters for a masked cell whose editor starts empty.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QLineEdit* edit = lineEditOf(editor);
        if (!edit || !edit->isModified())
            return;
        edit->setModified(false);
        const int field = m_grid->fieldOfColumn(index.column());
        QVariant value;
        if (m_grid->m_layout.columns[index.column()].masked)
            value = edit->text().isNull() ? QString(QLatin1String("")) : edit->text();
        else
            value = typedValue(edit->text(), m_grid->m_copy->fields()[field].type);
        model->setData(index, value, Qt::EditRole);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!m_grid->isCheckColumn(index.column()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()))
                m_grid->toggleCheck(index);
            return true;
        }
        // The press must reach the view so that the cursor moves to the row first.
        return event->type() == QEvent::MouseButtonDblClick;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // A composite editor's line edit stands for the editor itself.
        if (m_editor && object != m_editor && object->parent() == m_editor)
            object = m_editor;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (auto* cell = qobject_cast<CellEditorWidget*>(object); cell && cell->takeKey(key))
                return true;
            if (m_grid->handleKey(key))
                return true;
            // An Escape the grid had no use for goes on to the window, as from any line edit.
            if (key->key() == Qt::Key_Escape)
                return false;
        }
        // The editor covers the current cell, so a click on it is a click on the row.
        if (event->type() == QEvent::MouseButtonPress && object == m_editor && m_grid->m_editorIndex.isValid()) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                m_grid->clickRow(m_grid->m_editorIndex.row(), mouse->modifiers());
            emit m_grid->mousePressed(mouse->button());
        }
        if (event->type() == QEvent::MouseButtonDblClick && object == m_editor)
            emit m_grid->gridDoubleClicked();
        if (event->type() == QEvent::MouseMove && object == m_editor)
            emit m_grid->mouseMoved();
        return QStyledItemDelegate::eventFilter(object, event);
    }

    static bool isChecked(const QModelIndex& index)
    {
        const QVariant state = index.data(Qt::CheckStateRole);
        if (state.isValid())
            return state.toInt() == Qt::Checked;
        return index.data(Qt::EditRole).toBool();
    }

private:
    DataGrid* m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPointer<QLineEdit> m_spare; // the plain editor last closed, hidden
    mutable CellTextCache m_texts;
    // The option of the cell being painted, kept: a new one makes two fonts from the
    // application's, which it hands out under a lock.
    mutable QStyleOptionViewItem m_item;
    mutable QString m_outlineText;
    mutable QFont m_outlineFont;
    mutable QRectF m_outline;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    m_header = new GridHeader(this);
    setHorizontalHeader(m_header);
    setVerticalHeader(new RowHeader(this));
    m_delegate = new Delegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(SelectRows);
    setSelectionMode(MultiSelection);
    // The editor is kept open on the current cell by the grid itself (openRowEditor).
    setEditTriggers(AnyKeyPressed | EditKeyPressed | SelectedClicked | DoubleClicked);
    setHorizontalScrollMode(ScrollPerPixel);
    setGridStyle(Qt::NoPen); // the lines are drawn solid by paintGridLines()
    // The frame, the headers, the viewport, the scroll bars and the corner between them cover
    // every pixel, so what lies beneath (a tab widget's pane) is not painted with each repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent); // filled by fillBackground()
    // The selected rows stay marked while another control has the focus.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    viewport()->setMouseTracking(true);
    verticalHeader()->setSectionsClickable(true);
    m_unlimitedSectionSize = m_header->maximumSectionSize();
    setOptions(m_options);
    m_normalRowHeight = verticalHeader()->defaultSectionSize();
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_options.proportionalColumns && !m_scalingColumns && section < int(m_columnShares.size()) &&
            viewport()->width() > 0) {
            m_columnShares[size_t(section)] = double(size) / viewport()->width();
            m_sizedByUser[size_t(section)] = true;
        }
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < static_cast<int>(m_layout.columns.size()))
            emit titleClicked(m_layout.columns[section].field);
    });
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        if (!m_model)
            return;
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(m_model->index(row, column));
        if (currentIndex().row() == row)
            clickRow(row, QGuiApplication::keyboardModifiers());
    });
}

DataGrid::~DataGrid()
{
    // The view must let go of the model before it goes.
    setModel(nullptr);
}

dataset::WorkingCopyModel* DataGrid::dataModel() const
{
    return m_model.get();
}

void DataGrid::setOptions(const GridOptions& options)
{
    m_options = options;
    setWordWrap(options.wordWrap);
    setAlternatingRowColors(options.alternatingRows);
    setTabKeyNavigation(options.tabBetweenCells);
    verticalHeader()->setSectionResizeMode(options.resizableRows ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_header->setSectionResizeMode(options.resizableColumns ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (options.navyCurrentRow) {
        m_currentRowBackground = QColor(0, 0, 128);
        m_currentRowText = Qt::white;
    } else {
        QColor tint = palette().color(QPalette::Active, QPalette::Highlight);
        tint.setAlpha(60);
        m_currentRowBackground = tint;
        m_currentRowText = palette().color(QPalette::Active, QPalette::Text);
    }
    static_cast<RowHeader*>(verticalHeader())->setRowLines(options.indicatorRowLines);
    setProportionalColumns(options.proportionalColumns);
    viewport()->update();
}

void DataGrid::setSource(dataset::WorkingCopy* copy, const ColumnLayout& layout)
{
    if (m_copy)
        disconnect(m_copy, nullptr, this, nullptr);
    closeRowEditor(false);
    m_selected.clear();
    attachModel(false);
    m_model.reset();

    m_copy = copy;
    m_layout = layout;
    m_header->setColumnLayout(layout);
    setOptions(layout.options);
    if (!copy)
        return;
    // A copy that takes its fields from the provider is checked when they are known.
    if (!copy->fields().empty()) {
        for (const GridColumn& column : layout.columns)
            copy->requireField(column.field);
    }
    m_model = std::make_unique<GridModel>(copy, layout);
    m_model->setRowMarker(m_marker);
    m_model->holdRowChanges(m_bulkChange);
    attachModel(true);
    applyColumnWidths();

    // Connected after the model's own connections, so the model is up to date when these run.
    const auto follow = [this] { followCopyCursor(m_copy->currentRow()); };
    connect(copy, &dataset::WorkingCopy::currentRowChanged, this, &DataGrid::followCopyCursor);
    // A changed row may change its mark beside the number.
    connect(copy, &dataset::WorkingCopy::rowChanged, this, [this] {
        if (m_marker)
            verticalHeader()->viewport()->update();
    });
    connect(copy, &dataset::WorkingCopy::rowsInserted, this, follow);
    connect(copy, &dataset::WorkingCopy::rowsRemoved, this, follow);
    connect(copy, &dataset::WorkingCopy::rowsMoved, this, follow);
    connect(copy, &dataset::WorkingCopy::reset, this, [this] {
        m_selected.clear();
        followCopyCursor(m_copy->currentRow());
        fitColumnsToWidth(); // a copy opened now tells its date columns
    });
    connect(m_model.get(), &dataset::WorkingCopyModel::errorOccurred, this, &DataGrid::postFailed);
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { shiftSelection(first, last - first + 1); });
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { shiftSelection(first, first - last - 1); });
    connect(m_model.get(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) { moveSelection(from, to); });
    followCopyCursor(copy->currentRow());
}

void DataGrid::setProportionalColumns(bool on)
{
    m_options.proportionalColumns = on;
    takeLayoutShares();
    fitColumnsToWidth();
}

// A column's share of the cells' area is its layout width's share of all of them.
void DataGrid::takeLayoutShares()
{
    m_columnShares.clear();
    m_sizedByUser.assign(m_layout.columns.size(), false);
    if (!m_options.proportionalColumns || m_layoutWidth <= 0)
        return;
    for (size_t column = 0; column < m_layout.columns.size(); ++column)
        m_columnShares.push_back(double(layoutWidth(column)) / m_layoutWidth);
}

int DataGrid::layoutWidth(size_t column) const
{
    // A character is the width of "0", as in CSS's ch: the font's average is taken over Latin
    // letters and leaves Russian titles and values cut short.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return m_layout.columns[column].width * charWidth + 2 * cellPadding;
}

// The scroll area hands the viewport's resizes here: the grid's own, a scroll bar shown or
// hidden, the row indicator growing with its numbers.
void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumnsToWidth();
}

// A date cut short reads as another date, or none: a date column keeps room for a whole date,
// unless the user has sized it himself.
std::vector<int> DataGrid::columnFloors() const
{
    std::vector<int> floors(m_layout.columns.size(), 0);
    if (!m_copy)
        return floors;
    const int margin = std::max(cellPadding, style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int date =
        int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("00.00.0000")))) + 2 * margin + 2;
    for (size_t column = 0; column < floors.size(); ++column) {
        const int field = fieldOfColumn(int(column));
        if (field < 0 || field >= int(m_copy->fields().size()) || m_sizedByUser[column])
            continue;
        const engine::FieldType type = m_copy->fields()[size_t(field)].type;
        if (type == engine::FieldType::Date || type == engine::FieldType::DateTime)
            floors[column] = date;
    }
    return floors;
}

void DataGrid::fitColumnsToWidth()
{
    if (m_scalingColumns || !m_model)
        return;
    m_scalingColumns = true;
    auto* rows = static_cast<RowHeader*>(verticalHeader());
    const bool proportional = m_options.proportionalColumns && m_columnShares.size() == m_layout.columns.size();
    // The indicator takes its share of the grid as the columns do, never narrower than its numbers.
    double factor = 1;
    if (proportional && m_options.proportionalIndicator && !rows->isHidden())
        factor = double(viewport()->width() + rows->width()) / (m_layoutWidth + rows->naturalWidth());
    if (rows->setWidthFactor(factor))
        updateGeometries(); // the viewport takes what the indicator leaves
    const int width = viewport()->width();
    const int widest =
        m_options.unlimitedColumnWidth || width < m_header->minimumSectionSize() ? m_unlimitedSectionSize : width;
    if (m_header->maximumSectionSize() != widest)
        m_header->setMaximumSectionSize(widest);
    if (proportional) {
        const std::vector<int> widths = proportionalWidths(m_columnShares, columnFloors(), width);
        for (size_t column = 0; column < widths.size(); ++column)
            setColumnWidth(int(column), widths[column]);
    }
    m_scalingColumns = false;
}

void DataGrid::attachModel(bool attach)
{
    // A view makes a selection model of its own for every model it is given.
    QItemSelectionModel* previous = selectionModel();
    setModel(attach ? m_model.get() : nullptr);
    QItemSelectionModel* made = selectionModel();
    if (attach)
        setSelectionModel(new SelectionModel(m_model.get(), this));
    if (made != selectionModel())
        delete made;
    delete previous;
}

int DataGrid::columnOfField(const QString& field) const
{
    return m_layout.columnOfField(field);
}

int DataGrid::fieldOfColumn(int column) const
{
    return m_model ? m_model->fieldOfColumn(column) : -1;
}

bool DataGrid::isCheckColumn(int column) const
{
    return m_model && m_model->isCheckColumn(column);
}

bool DataGrid::isEditableColumn(int column) const
{
    if (m_readOnly || !m_model || column < 0 || column >= static_cast<int>(m_layout.columns.size()))
        return false;
    const int field = fieldOfColumn(column);
    return !m_layout.columns[column].readOnly && field >= 0 && !m_copy->fields()[field].readOnly;
}

void DataGrid::applyColumnWidths()
{
    m_scalingColumns = true;
    m_layoutWidth = 0;
    for (size_t column = 0; column < m_layout.columns.size(); ++column) {
        setColumnWidth(static_cast<int>(column), layoutWidth(column));
        m_layoutWidth += layoutWidth(column);
    }
    m_scalingColumns = false;
    takeLayoutShares();
    fitColumnsToWidth();
}

// ---- cursor and editor

bool DataGrid::moveCopyTo(int row)
{
    commitEditor();
    m_leavingRow = true;
    bool moved = true;
    try {
        m_copy->setCurrentRow(row);
    } catch (const UserError& error) {
        emit postFailed(error.message());
        moved = false;
    }
    m_leavingRow = false;
    return moved;
}

bool DataGrid::postCurrentRow()
{
    return endEdit(&dataset::WorkingCopy::post);
}

bool DataGrid::settleCurrentRow()
{
    return endEdit(&dataset::WorkingCopy::settle);
}

bool DataGrid::endEdit(void (dataset::WorkingCopy::*end)())
{
    commitEditor();
    if (!m_copy)
        return true;
    try {
        (m_copy->*end)();
    } catch (const UserError& error) {
        emit postFailed(error.message());
        return false;
    }
    return true;
}

void DataGrid::commitEditor()
{
    if (QWidget* editor = m_delegate->editor(); editor && m_editorIndex.isValid())
        commitData(editor);
}

void DataGrid::setBulkChange(bool on)
{
    if (m_bulkChange == on)
        return;
    m_bulkChange = on;
    if (!m_model)
        return;
    m_model->holdRowChanges(on);
    if (!on && m_copy)
        followCopyCursor(m_copy->currentRow());
}

void DataGrid::followCopyCursor(int row)
{
    if (m_leavingRow || m_followingCopy || m_bulkChange || !m_model)
        return;
    const QModelIndex current = currentIndex();
    if (row >= 0 && current.isValid() && current.row() == row) {
        if (m_editorIndex != current)
            openRowEditor(current, false);
        return;
    }
    m_followingCopy = true;
    closeRowEditor(false);
    const int column = current.isValid() ? current.column() : 0;
    selectionModel()->setCurrentIndex(row >= 0 ? m_model->index(row, column) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
    m_followingCopy = false;
    if (row >= 0)
        openRowEditor(currentIndex(), false);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // While the copy moves or deletes on the grid's behalf the view's index only shifts with
    // the rows; the grid settles on the copy's cursor once it is done.
    if (m_leavingRow) {
        QTableView::currentChanged(current, previous);
        return;
    }
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == this || isAncestorOf(focus));
    if (m_editorIndex != current)
        closeRowEditor(!m_followingCopy);
    QTableView::currentChanged(current, previous);
    if (previous.row() != current.row()) {
        updateRow(previous.row());
        updateRow(current.row());
    }
    if (!m_followingCopy && m_copy && current.isValid() && current.row() != m_copy->currentRow()) {
        m_followingCopy = true;
        try {
            m_copy->setCurrentRow(current.row());
        } catch (const UserError& error) {
            emit postFailed(error.message());
        }
        m_followingCopy = false;
    }
    if (!m_followingCopy)
        openRowEditor(current, hadFocus);
}

void DataGrid::openRowEditor(const QModelIndex& index, bool focus)
{
    if (!index.isValid() || m_editorIndex == index || !isEditableColumn(index.column()) ||
        isCheckColumn(index.column()))
        return;
    closeRowEditor(true);
    m_editorIndex = index;
    openPersistentEditor(index);
    if (focus) {
        if (QLineEdit* edit = lineEditOf(m_delegate->editor())) {
            edit->setFocus();
            edit->selectAll(); // typing into a cell entered from another replaces its value
        }
    }
}

void DataGrid::editFirstCell()
{
    if (!m_model || !m_copy || m_copy->currentRow() < 0)
        return;
    int column = 0;
    while (column < m_model->columnCount() && (!isEditableColumn(column) || isCheckColumn(column)))
        ++column;
    if (column == m_model->columnCount())
        return;
    setCurrentIndex(m_model->index(m_copy->currentRow(), column));
    const QModelIndex current = currentIndex();
    if (current.row() != m_copy->currentRow() || current.column() != column)
        return;
    openRowEditor(current, true);
    if (QWidget* editor = m_delegate->editor(); editor && m_editorIndex == current)
        editor->setFocus(Qt::OtherFocusReason);
}

void DataGrid::startRowEdit()
{
    if (!m_copy || m_copy->state() != dataset::WorkingCopy::State::Browse || m_copy->currentRow() < 0)
        return;
    try {
        m_copy->edit();
    } catch (const UserError& error) {
        emit postFailed(error.message());
    }
}

bool DataGrid::escape()
{
    if (!m_copy || !m_copy->isOpen())
        return false;
    QLineEdit* edit = m_editorIndex.isValid() ? lineEditOf(m_delegate->editor()) : nullptr;
    const bool cellPending = edit && edit->isModified();
    const auto state = m_copy->state();
    const bool editing = state == dataset::WorkingCopy::State::Edit || state == dataset::WorkingCopy::State::Insert;
    // Nothing to abandon: the key is the window's (a dialog closes on it).
    if (!cellPending && !editing)
        return false;
    const QPersistentModelIndex cell = m_editorIndex;
    const auto showRowAgain = [this, edit, &cell] {
        if (edit && cell.isValid() && cell == m_editorIndex && lineEditOf(m_delegate->editor()) == edit) {
            edit->setModified(false);
            m_delegate->setEditorData(m_delegate->editor(), cell);
        }
    };
    if (m_options.confirmCancel) {
        // The typed text of the cell goes first; a row's posted cells only on a Yes.
        if (cellPending) {
            const bool rowChanged = rowHasPostedChanges();
            if (editing && !rowChanged)
                m_copy->cancel();
            showRowAgain();
            return true;
        }
        if (rowHasPostedChanges()) {
            const Message question{QStringLiteral("СООБЩЕНИЕ"), QStringLiteral("Отменить изменения для этой записи?"),
                                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
            if (showMessage(this, question) != QMessageBox::Yes)
                return true;
        }
    }
    if (editing)
        m_copy->cancel();
    showRowAgain();
    return true;
}

bool DataGrid::rowHasPostedChanges() const
{
    const int row = m_copy->currentRow();
    if (row < 0 || m_copy->state() == dataset::WorkingCopy::State::Browse)
        return false;
    for (int field = 0; field < int(m_copy->fields().size()); ++field) {
        if (m_copy->fields()[size_t(field)].kind == dataset::FieldDef::Kind::Value &&
            m_copy->value(field) != m_copy->value(row, field))
            return true;
    }
    return false;
}

void DataGrid::updateRow(int row)
{
    if (row >= 0)
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void DataGrid::closeRowEditor(bool commit)
{
    if (!m_editorIndex.isValid()) {
        m_editorIndex = QPersistentModelIndex();
        return;
    }
    if (commit)
        commitEditor();
    // Hiding a focused editor would hand the focus on as a Tab does, moving the cursor again.
    if (QWidget* editor = m_delegate->editor(); editor && editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    const QModelIndex index = m_editorIndex;
    m_editorIndex = QPersistentModelIndex();
    closePersistentEditor(index);
}

// ---- selection

QItemSelectionModel::SelectionFlags DataGrid::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (index.isValid() && event->button() == Qt::LeftButton && currentIndex().row() == index.row())
        clickRow(index.row(), event->modifiers());
    emit mousePressed(event->button());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit gridDoubleClicked();
}

void DataGrid::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (!m_multiSelect || !m_model)
        return;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const auto found = std::find(m_selected.begin(), m_selected.end(), row);
        if (found != m_selected.end())
            m_selected.erase(found);
        else
            m_selected.push_back(row);
    } else {
        m_selected.assign(1, row);
    }
    syncSelection();
}

// The selected rows are plain numbers kept up to date here, not persistent model indexes:
// a model keeps the room its persistent indexes once took, and then walks all of it on every
// inserted or removed row, long after a large selection was cleared.
void DataGrid::shiftSelection(int first, int count)
{
    if (count < 0)
        std::erase_if(m_selected, [first, count](int row) { return row >= first && row < first - count; });
    for (int& row : m_selected) {
        if (row >= first)
            row += count;
    }
}

void DataGrid::moveSelection(int from, int to)
{
    for (int& row : m_selected) {
        if (row == from)
            row = to > from ? to - 1 : to;
        else if (from < row && row < to)
            --row;
        else if (to <= row && row < from)
            ++row;
    }
}

void DataGrid::syncSelection()
{
    if (!m_model)
        return;
    std::vector<int> rows = m_selected;
    std::sort(rows.begin(), rows.end());
    // One range per run of adjacent rows: painting asks about every cell, and a selection of
    // thousands of single rows would make each question slow.
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.append(QItemSelectionRange(m_model->index(rows[i], 0), m_model->index(rows[end - 1], lastColumn)));
        i = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void DataGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
}

bool DataGrid::isRowSelected(int row) const
{
    return std::find(m_selected.begin(), m_selected.end(), row) != m_selected.end();
}

void DataGrid::selectAll()
{
    m_multiSelect = true;
    if (!m_model)
        return;
    m_selected.resize(size_t(m_model->rowCount()));
    std::iota(m_selected.begin(), m_selected.end(), 0);
    syncSelection();
}

void DataGrid::clearSelection()
{
    m_selected.clear();
    syncSelection();
}

int DataGrid::deleteSelectedRows()
{
    if (!m_copy || !m_model)
        return 0;
    commitEditor();
    closeRowEditor(false);
    const std::vector<int> rows = selectedRows();
    clearSelection();
    if (rows.empty())
        return 0;
    // Rows go one by one, and a view keeps its header and indexes exact after each: for a large
    // register that is most of the time. The view lets go of the model meanwhile and takes it
    // back, with its column widths and scroll position, at the end.
    std::vector<int> widths;
    for (int column = 0; column < m_model->columnCount(); ++column)
        widths.push_back(columnWidth(column));
    const int scrolled = verticalScrollBar()->value();
    struct Reattach
    {
        DataGrid* grid;
        const std::vector<int>& widths;
        int scrolled;
        ~Reattach()
        {
            grid->m_leavingRow = false;
            grid->attachModel(true);
            for (size_t column = 0; column < widths.size(); ++column)
                grid->setColumnWidth(int(column), widths[column]);
            grid->followCopyCursor(grid->m_copy->currentRow());
            grid->verticalScrollBar()->setValue(scrolled);
            grid->setUpdatesEnabled(true);
        }
    } reattach{this, widths, scrolled};
    setUpdatesEnabled(false);
    attachModel(false);
    m_leavingRow = true; // the cursor is followed once, at the end

    // Where a row stands now: its first place less the rows above it already deleted,
    // counted in a Fenwick tree over the first places.
    std::vector<int> deletedAbove(size_t(m_copy->recordCount()) + 1, 0);
    const auto countAbove = [&deletedAbove](int row) {
        int sum = 0;
        for (int i = row; i > 0; i -= i & -i)
            sum += deletedAbove[size_t(i)];
        return sum;
    };
    int count = 0;
    for (int row : rows) {
        const int before = m_copy->recordCount();
        m_copy->setCurrentRow(row - countAbove(row));
        m_copy->remove();
        if (m_copy->recordCount() != before - 1)
            break; // the copy kept the row; later places cannot be known
        for (int i = row + 1; i < int(deletedAbove.size()); i += i & -i)
            ++deletedAbove[size_t(i)];
        ++count;
    }
    return count;
}

// ---- keys and cells

bool DataGrid::handleKey(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        insertRow();
        return true;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        deleteCurrentRow();
        return true;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return escape();
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && !m_options.tabBetweenCells) {
        // The grid is one stop of the window's focus chain.
        commitEditor();
        focusNextPrevChild(event->key() == Qt::Key_Tab);
        return true;
    }
    if (m_options.enterMovesToNextCell && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        moveToNextCell();
        return true;
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier && isCheckColumn(currentIndex().column())) {
        toggleCheck(currentIndex());
        return true;
    }
    return false;
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        return;
    // Typing on the grid goes into the open editor of the current cell.
    QLineEdit* editor = lineEditOf(m_delegate->editor());
    if (editor && !event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        editor->setFocus();
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(editor, &copy);
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::insertRow()
{
    if (m_readOnly || !m_copy || !m_copy->isOpen())
        return;
    commitEditor();
    try {
        m_copy->insert();
    } catch (const UserError& error) {
        emit postFailed(error.message());
        return;
    }
    editFirstCell();
}

void DataGrid::moveToNextCell()
{
    const QModelIndex current = currentIndex();
    if (!m_model || !current.isValid())
        return;
    const bool lastColumn = current.column() + 1 >= m_model->columnCount();
    if (lastColumn && current.row() + 1 >= m_model->rowCount())
        return;
    const QModelIndex next =
        lastColumn ? m_model->index(current.row() + 1, 0) : m_model->index(current.row(), current.column() + 1);
    setCurrentIndex(next);
}

void DataGrid::deleteCurrentRow()
{
    if (m_readOnly || !m_copy || m_copy->currentRow() < 0)
        return;
    if (!confirmRecordDeletion(this))
        return;
    closeRowEditor(false);
    try {
        m_copy->remove();
    } catch (const UserError& error) {
        emit postFailed(error.message());
    }
}

void DataGrid::toggleCheck(const QModelIndex& index)
{
    if (!m_copy || !index.isValid() || m_readOnly || m_layout.columns[index.column()].readOnly)
        return;
    const int field = fieldOfColumn(index.column());
    if (field < 0 || m_copy->fields()[field].readOnly || index.row() != m_copy->currentRow())
        return;
    try {
        m_copy->setValue(field, m_model->checkValue(index.column(), !m_model->isChecked(index)));
    } catch (const UserError& error) {
        emit postFailed(error.message());
    }
}

void DataGrid::setReadOnly(bool readOnly)
{
    if (readOnly)
        closeRowEditor(true);
    m_readOnly = readOnly;
    if (!readOnly)
        openRowEditor(currentIndex(), false);
}

void DataGrid::setRowHeightFactor(int factor)
{
    m_rowHeightFactor = std::clamp(factor, 1, 100);
    verticalHeader()->setDefaultSectionSize(m_normalRowHeight * m_rowHeightFactor);
}

void DataGrid::setRowMarker(RowMarker marker, const QString& widestSymbol)
{
    m_marker = std::move(marker);
    if (m_model)
        m_model->setRowMarker(m_marker);
    static_cast<RowHeader*>(verticalHeader())->setMarkRoom(m_marker ? widestSymbol : QString());
    verticalHeader()->viewport()->update();
}

QString DataGrid::cellHint(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QString why = m_model ? m_model->rowMark(index.row()).hint : QString();
    if (!m_options.cellHints || isCheckColumn(index.column()) || m_layout.columns[index.column()].masked)
        return why;
    const QString text = m_delegate->text(index);
    if (text.isEmpty())
        return why;
    const QRect cell = visualRect(index).adjusted(cellPadding, 1, -cellPadding, -1);
    const QRect needed =
        fontMetrics().boundingRect(QRect(0, 0, std::max(cell.width(), 1), 1 << 20), Qt::TextWordWrap, text);
    if (needed.width() <= cell.width() && needed.height() <= cell.height())
        return why;
    return why.isEmpty() ? text : why + QStringLiteral("\n\n") + text;
}

void DataGrid::paintEvent(QPaintEvent* event)
{
    const int height = viewport()->height();
    const int lastRow = m_options.wholeRowsOnly && m_model ? rowAt(height - 1) : -1;
    const int top = lastRow >= 0 ? rowViewportPosition(lastRow) : 0;
    // A row cut off at the bottom is left out, unless it is the only one in view.
    if (lastRow < 0 || top + rowHeight(lastRow) <= height || top <= 0) {
        fillBackground(event->region(), event->region());
        QTableView::paintEvent(event);
        paintGridLines(event->region());
        return;
    }
    QPaintEvent whole(event->region().intersected(QRect(0, 0, viewport()->width(), top)));
    fillBackground(event->region(), whole.region());
    QTableView::paintEvent(&whole);
    paintGridLines(whole.region());
}

// Qt would fill all the viewport with the base before each paint, and the style then fills every
// other row again. The grid's own fill leaves out the rows the style fills whole.
void DataGrid::fillBackground(const QRegion& dirty, const QRegion& cells)
{
    QWidget* area = viewport();
    if (!area->testAttribute(Qt::WA_OpaquePaintEvent))
        return; // filled by Qt
    QRegion base = dirty;
    const auto* own = dynamic_cast<const ProgramStyle*>(style());
    const QPalette& colours = palette();
    if (alternatingRowColors() && own && own->fillsAlternateRows() &&
        colours.brush(QPalette::AlternateBase).isOpaque() && colours.brush(QPalette::Highlight).isOpaque())
        base -= alternateRows(cells);
    QPainter painter(area);
    const QBrush brush = area->palette().brush(area->backgroundRole());
    for (const QRect& rect : base)
        painter.fillRect(rect, brush);
}

// Where the view paints the cells of its alternate rows within the region: every other row by its
// place in the header, as wide as the columns reach. With rows hidden the view counts only those
// shown, and the grid fills beneath them all.
QRegion DataGrid::alternateRows(const QRegion& cells) const
{
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (rows->sectionsHidden())
        return {};
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    for (int column = 0; column < columns->count(); ++column) {
        if (columns->isSectionHidden(column))
            continue;
        const int x = columnViewportPosition(column);
        left = std::min(left, x);
        right = std::max(right, x + columnWidth(column));
    }
    QRegion alternate;
    if (!model() || left >= right)
        return alternate;
    const QRect bounds = cells.boundingRect();
    const int first = rows->visualIndexAt(bounds.top());
    int last = rows->visualIndexAt(bounds.bottom());
    if (last < 0)
        last = rows->count() - 1;
    for (int visual = std::max(first, 0) | 1; first >= 0 && visual <= last; visual += 2) {
        const int row = rows->logicalIndex(visual);
        alternate += QRect(left, rowViewportPosition(row), right - left, rowHeight(row));
    }
    return alternate & cells;
}

// The lines the view would draw with a solid pen, along the bottom of every row and the right of
// every column as far as the table reaches, as filled rectangles: the view's pen goes a pixel at a
// time, and that was an eighth of painting the grid.
void DataGrid::paintGridLines(const QRegion& region)
{
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (gridStyle() != Qt::NoPen || !showGrid() || !model() || rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool leftToRight = isLeftToRight();
    const int tableRight = columns->length() - columns->offset() - (leftToRight ? 1 : 0);
    const int tableBottom = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), tableBottom));
        if (leftToRight)
            dirty.setRight(std::min(dirty.right(), tableRight));
        else
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - tableRight));
        if (!dirty.isValid())
            continue;
        const int top = rows->visualIndexAt(dirty.top());
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom < 0)
            bottom = rows->count() - 1;
        if (top < 0 || top > bottom)
            continue;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row))
                painter.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1),
                                 colour);
        }
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (!leftToRight)
            std::swap(left, right);
        if (left < 0)
            left = 0;
        if (right < 0)
            right = columns->count() - 1;
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int x = columnViewportPosition(column) + (leftToRight ? columnWidth(column) - 1 : 0);
            painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), colour);
        }
    }
}

void DataGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyColumnWidths();
}

bool DataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        emit mouseMoved();
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString hint = cellHint(index);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), m_options.wrappedHints ? wrappedHint(hint) : hint, viewport(),
                               visualRect(index));
        return true;
    }
    // The cell editor's showing and hiding asks the viewport for a layout. The scroll area
    // would lay out its scroll bars again for it, raising them and so repainting them and all
    // beneath on every move of the cursor; what is in the viewport never moves them.
    if (event->type() == QEvent::LayoutRequest)
        return true;
    return QTableView::viewportEvent(event);
}

} // namespace widgets
