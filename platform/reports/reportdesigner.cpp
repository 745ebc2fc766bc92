/*
 * Edits a report template in a modal dialog beside a live preview of its first pages. Edits end in
 * changed(), which restarts a short timer; when it runs out, refresh() gathers the editors into a
 * template through currentTemplate() and prepares a new Report from it, or shows the error
 * instead. m_columns is the master copy of the columns: fillColumns() rebuilds the table from it,
 * and single edits are written back into it. m_base keeps the template as opened and supplies
 * whatever has no editor, while m_saved is what isModified() compares with, so that closing knows
 * whether to ask.
 */
#include "platform/reports/reportdesigner.h"

#include "platform/reports/datasource.h"
#include "platform/reports/error.h"
#include "platform/reports/private/filechoice.h"
#include "platform/reports/private/pageview.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

// Positions of the table's columns, in the order of the header labels in buildColumns(). Field and
// alignment cells hold combo boxes with their own handlers; the other four are items whose edits
// reach columnEdited().
enum ColumnCell
{
    FieldCell,
    TitleCell,
    GroupCell,
    WidthCell,
    AlignCell,
    WrapCell
};

const struct
{
    Align align;
    const char16_t* text;
} AlignChoices[] = {{Align::Left, u"слева"}, {Align::Center, u"по центру"}, {Align::Right, u"справа"}};

// The live preview shows the first pages: a register of thousands of rows would otherwise be
// laid out again on every key typed.
class FirstRows : public DataSource
{
public:
    // Upper limit of the rows given to the preview: a source of 5000 rows reports 200, one of 30
    // reports 30.
    static constexpr int Rows = 200;
    explicit FirstRows(const DataSource& source) : m_source(source) {}
    QString name() const override { return m_source.name(); }
    QString title() const override { return m_source.title(); }
    QStringList fieldNames() const override { return m_source.fieldNames(); }
    int rowCount() const override { return std::min(Rows, m_source.rowCount()); }
    QString text(int row, int field) const override { return m_source.text(row, field); }

private:
    // Held by reference, not copied: the wrapped source has to outlive this object, which
    // refresh() keeps only while it prepares a report.
    const DataSource& m_source;
};

QPlainTextEdit* bandEditor(const QString& name, const QString& text, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 2 + 10);
    return edit;
}

// Builds a font on top of base, so anything without an editor is carried over. The family is read
// from the combo box only once its "picked" property is set, which addFontEditor() does on the
// first change: a template naming a font not installed here can have its size edited and keep that
// name.
FontSpec fontFrom(const QFontComboBox* family, const QDoubleSpinBox* size, const QCheckBox* bold, const FontSpec& base)
{
    FontSpec font = base;
    // A family this machine lacks shows as another one; it stays as named until one is picked.
    if (family->property("picked").toBool())
        font.family = family->currentFont().family();
    font.size = size->value();
    font.bold = bold->isChecked();
    return font;
}

} // namespace

// m_base is declared before m_saved and m_columns and so is initialised first: tpl is copied
// before being moved from, and the columns come from the finished copy. buildSettings() has to run
// before buildColumns(), which fills its field lists from the source chosen there.
ReportDesigner::ReportDesigner(ReportTemplate tpl, QString path, ReportInputs inputs, QWidget* parent)
    : QDialog(parent), m_base(tpl), m_saved(std::move(tpl)), m_path(std::move(path)), m_inputs(std::move(inputs)),
      m_columns(m_base.columns)
{
    setObjectName(u"reportDesigner"_s);
    setWindowTitle(m_path.isEmpty() ? u"Дизайнер отчетов — новый отчет"_s
                                    : u"Дизайнер отчетов — "_s + QFileInfo(m_path).fileName());
    setModal(true);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"splDesigner"_s);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildSettings());
    leftLayout->addWidget(buildColumns(), 1);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_error = new QLabel(right);
    m_error->setObjectName(u"lblError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #b00000; font-weight: bold"_s);
    m_error->hide();
    m_view = new PageView(right);
    m_view->setObjectName(u"pageView"_s);
    m_view->setFit(PageView::Fit::Width);
    rightLayout->addWidget(m_error);
    rightLayout->addWidget(m_view, 1);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(u"Сохранить"_s, QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(u"btnSave"_s);
    QPushButton* saveAsButton = buttons->addButton(u"Сохранить как…"_s, QDialogButtonBox::ActionRole);
    saveAsButton->setObjectName(u"btnSaveAs"_s);
    QPushButton* closeButton = buttons->addButton(u"Закрыть"_s, QDialogButtonBox::RejectRole);
    closeButton->setObjectName(u"btnClose"_s);
    // Without this, Enter pressed in a spin box or another editor could trigger one of these
    // buttons, such as saving a template half edited.
    saveButton->setAutoDefault(false);
    saveAsButton->setAutoDefault(false);
    closeButton->setAutoDefault(false);
    // The buttons' own clicks are connected, not the box's accepted signal, so saving leaves the
    // designer open.
    connect(saveButton, &QPushButton::clicked, this, &ReportDesigner::save);
    connect(saveAsButton, &QPushButton::clicked, this, &ReportDesigner::saveAs);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(1280, 820);

    // Single shot, restarted by each edit: keys pressed at 0, 100 and 200 ms lead to one refresh
    // at about 350 ms, not three.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(150);
    connect(&m_refresh, &QTimer::timeout, this, &ReportDesigner::refresh);
    // What the editors show counts as unchanged: a new report takes the first data source.
    m_saved = currentTemplate();
    refresh();
}

// m_report is a member and goes before the child widgets, which the QWidget base deletes later.
// The view has to drop its pointer here, or it would outlive the report it shows.
ReportDesigner::~ReportDesigner()
{
    m_view->setReport(nullptr);
}

// Creates the editors for everything except the columns. Each gets its value from m_base before
// its signal is connected, so that filling them starts no refresh and marks no font as picked.
QWidget* ReportDesigner::buildSettings()
{
    auto* box = new QGroupBox(u"Отчет"_s, this);
    auto* form = new QFormLayout(box);

    m_source = new QComboBox(box);
    m_source->setObjectName(u"cmbSource"_s);
    // Templates name their source; the user knows it by its title.
    for (const DataSource* source : m_inputs.sources)
        m_source->addItem(source->title().isEmpty() ? source->name() : source->name() + u" — "_s + source->title(),
                          source->name());
    // Keeping the template's own source in the list means that opening and saving does not switch
    // the report to another one, and that the lookup below finds it.
    if (!m_base.dataSource.isEmpty() && m_source->findData(m_base.dataSource) < 0)
        m_source->addItem(m_base.dataSource, m_base.dataSource); // named by the template, not available here
    m_source->setCurrentIndex(m_base.dataSource.isEmpty() ? 0 : m_source->findData(m_base.dataSource));
    // Long titles widen the list that opens, not the designer's settings.
    m_source->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_source->setMinimumContentsLength(24);
    m_source->view()->setMinimumWidth(m_source->view()->sizeHintForColumn(0));
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] {
        fillColumns(); // the field lists follow the source
        changed();
    });
    form->addRow(u"Источник данных:"_s, m_source);

    auto* page = new QHBoxLayout;
    m_pageSize = new QComboBox(box);
    m_pageSize->setObjectName(u"cmbPageSize"_s);
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
        m_pageSize->addItem(QPageSize::key(id), int(id));
    // A size outside the usual five is appended, so that the lookup below succeeds and saving
    // keeps it.
    if (m_pageSize->findData(int(m_base.pageSize)) < 0)
        m_pageSize->addItem(QPageSize::key(m_base.pageSize), int(m_base.pageSize));
    m_pageSize->setCurrentIndex(m_pageSize->findData(int(m_base.pageSize)));
    m_orientation = new QComboBox(box);
    m_orientation->setObjectName(u"cmbOrientation"_s);
    m_orientation->addItem(u"Книжная"_s, int(QPageLayout::Portrait));
    m_orientation->addItem(u"Альбомная"_s, int(QPageLayout::Landscape));
    m_orientation->setCurrentIndex(m_base.orientation == QPageLayout::Landscape ? 1 : 0);
    page->addWidget(m_pageSize);
    page->addWidget(m_orientation, 1);
    form->addRow(u"Лист:"_s, page);
    connect(m_pageSize, &QComboBox::currentIndexChanged, this, &ReportDesigner::changed);
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &ReportDesigner::changed);

    m_title = bandEditor(u"edtTitle"_s, m_base.title.text, box);
    m_pageHeader = bandEditor(u"edtPageHeader"_s, m_base.pageHeader.text, box);
    m_pageFooter = bandEditor(u"edtPageFooter"_s, m_base.pageFooter.text, box);
    m_summary = bandEditor(u"edtSummary"_s, m_base.summary.text, box);
    form->addRow(u"Заголовок отчета:"_s, m_title);
    form->addRow(u"Верх страницы:"_s, m_pageHeader);
    form->addRow(u"Низ страницы:"_s, m_pageFooter);
    form->addRow(u"Итог отчета:"_s, m_summary);
    for (QPlainTextEdit* edit : {m_title, m_pageHeader, m_pageFooter, m_summary})
        connect(edit, &QPlainTextEdit::textChanged, this, &ReportDesigner::changed);
    auto* hint = new QLabel(u"Подстановки: {page} — страница, {pages} — всего страниц, {rows} — число записей, "
                            "{date} — дата"_s,
                            box);
    // Adds the caller's placeholders to the hint: a variable dept with the value Sales appends ",
    // {dept} — Sales". One arg() call takes both, so a "%1" inside a value stays as it is.
    for (auto it = m_inputs.variables.cbegin(); it != m_inputs.variables.cend(); ++it)
        hint->setText(hint->text() + u", {%1} — %2"_s.arg(it.key(), it.value()));
    hint->setWordWrap(true);
    hint->setEnabled(false);
    form->addRow(hint);

    m_titleFont = addFontEditor(box, u"Title"_s, m_base.title.font);
    m_headerFont = addFontEditor(box, u"Header"_s, m_base.headerFont);
    m_dataFont = addFontEditor(box, u"Data"_s, m_base.dataFont);
    const auto fontRow = [&](const FontEditor& editor) {
        auto* row = new QHBoxLayout;
        row->addWidget(editor.family, 1);
        row->addWidget(editor.size);
        row->addWidget(editor.bold);
        return row;
    };
    form->addRow(u"Шрифт заголовка:"_s, fontRow(m_titleFont));
    form->addRow(u"Шрифт шапки таблицы:"_s, fontRow(m_headerFont));
    form->addRow(u"Шрифт строк:"_s, fontRow(m_dataFont));
    return box;
}

ReportDesigner::FontEditor ReportDesigner::addFontEditor(QWidget* parent, const QString& name, const FontSpec& font)
{
    FontEditor editor{new QFontComboBox(parent), new QDoubleSpinBox(parent), new QCheckBox(u"Жирный"_s, parent)};
    editor.family->setObjectName(u"cmb%1Font"_s.arg(name));
    editor.size->setObjectName(u"spn%1FontSize"_s.arg(name));
    editor.bold->setObjectName(u"chk%1Bold"_s.arg(name));
    editor.family->setCurrentFont(QFont(font.family));
    editor.size->setRange(1, 72);
    editor.size->setDecimals(2);
    editor.size->setSingleStep(0.5);
    editor.size->setSuffix(u" пт"_s);
    editor.size->setValue(font.size);
    editor.bold->setChecked(font.bold);
    connect(editor.family, &QFontComboBox::currentFontChanged, this, [this, family = editor.family] {
        family->setProperty("picked", true);
        changed();
    });
    connect(editor.size, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::changed);
    connect(editor.bold, &QCheckBox::toggled, this, &ReportDesigner::changed);
    return editor;
}

QWidget* ReportDesigner::buildColumns()
{
    auto* box = new QGroupBox(u"Столбцы"_s, this);
    auto* layout = new QVBoxLayout(box);
    m_table = new QTableWidget(0, 6, box);
    m_table->setObjectName(u"twColumns"_s);
    m_table->setHorizontalHeaderLabels(
        {u"Поле"_s, u"Заголовок"_s, u"Группа"_s, u"Ширина, мм"_s, u"Выравнивание"_s, u"Перенос"_s});
    m_table->horizontalHeaderItem(TitleCell)->setToolTip(u"«~» переносит заголовок на новую строку"_s);
    m_table->horizontalHeaderItem(GroupCell)->setToolTip(u"Общий заголовок над соседними столбцами с той же группой"_s);
    m_table->horizontalHeader()->setSectionResizeMode(TitleCell, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(GroupCell, QHeaderView::Stretch);
    m_table->setColumnWidth(FieldCell, m_table->fontMetrics().horizontalAdvance(u"НаименованиеКотлоагрегата"_s) + 40);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_table, &QTableWidget::cellChanged, this, &ReportDesigner::columnEdited);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, box);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(u"btnAddColumn"_s, u"Добавить"_s), &QPushButton::clicked, this, [this] {
        const QStringList fields = sourceFields();
        addColumns({fields.isEmpty() ? u"Поле"_s : fields.first()});
    });
    connect(button(u"btnAllFields"_s, u"Все поля"_s), &QPushButton::clicked, this,
            [this] { addColumns(sourceFields()); });
    connect(button(u"btnRemoveColumn"_s, u"Удалить"_s), &QPushButton::clicked, this, &ReportDesigner::removeColumn);
    connect(button(u"btnColumnUp"_s, u"Выше"_s), &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(button(u"btnColumnDown"_s, u"Ниже"_s), &QPushButton::clicked, this, [this] { moveColumn(1); });
    buttons->addStretch(1);
    layout->addLayout(buttons);
    fillColumns();
    return box;
}

// Field names of the selected source, matched by the name stored as item data. Empty when the
// template names a source that was not supplied; field names can then still be typed.
QStringList ReportDesigner::sourceFields() const
{
    for (const DataSource* source : m_inputs.sources) {
        if (m_source && source->name() == m_source->currentData().toString())
            return source->fieldNames();
    }
    return {};
}

// Rebuilds the whole table from m_columns. This is needed after each insertion, removal or move,
// because the handlers of the cell widgets capture their row number and would otherwise write to
// the wrong column. The current row is noted before the table is cleared and selected again if it
// still exists.
void ReportDesigner::fillColumns()
{
    if (!m_table)
        return;
    // Filling the cells emits cellChanged, which would run columnEdited() on rows still half
    // built. The combo boxes are not covered by this; they are connected only after receiving
    // their values.
    const QSignalBlocker blocker(m_table);
    const int current = m_table->currentRow();
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_columns.size()));
    const QStringList fields = sourceFields();
    for (int row = 0; row < int(m_columns.size()); ++row) {
        const Column& column = m_columns[std::size_t(row)];
        auto* field = new QComboBox(m_table);
        // Editable, so a field the current source lacks stays visible and is kept instead of being
        // replaced by the first in the list.
        field->setEditable(true);
        field->addItems(fields);
        field->setCurrentText(column.field);
        connect(field, &QComboBox::currentTextChanged, this, [this, row](const QString& text) {
            m_columns[std::size_t(row)].field = text;
            changed();
        });
        m_table->setCellWidget(row, FieldCell, field);
        m_table->setItem(row, TitleCell, new QTableWidgetItem(column.title));
        m_table->setItem(row, GroupCell, new QTableWidgetItem(column.group));
        auto* width = new QTableWidgetItem;
        width->setData(Qt::EditRole, column.width);
        m_table->setItem(row, WidthCell, width);
        auto* align = new QComboBox(m_table);
        for (const auto& choice : AlignChoices)
            align->addItem(QString::fromUtf16(choice.text), int(choice.align));
        align->setCurrentIndex(align->findData(int(column.align)));
        connect(align, &QComboBox::currentIndexChanged, this, [this, row, align](int index) {
            m_columns[std::size_t(row)].align = Align(align->itemData(index).toInt());
            changed();
        });
        m_table->setCellWidget(row, AlignCell, align);
        auto* wrap = new QTableWidgetItem;
        wrap->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        wrap->setCheckState(column.wordWrap ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, WrapCell, wrap);
    }
    if (current >= 0 && current < m_table->rowCount())
        m_table->selectRow(current);
}

// Copies one edited item into m_columns; row numbers of table and vector match. Field and
// alignment cells update m_columns through their own widgets, so the default branch returns
// without a refresh.
void ReportDesigner::columnEdited(int row, int cell)
{
    Column& column = m_columns[std::size_t(row)];
    QTableWidgetItem* item = m_table->item(row, cell);
    switch (cell) {
    case TitleCell:
        column.title = item->text();
        break;
    case GroupCell:
        column.group = item->text();
        break;
    case WidthCell: {
        bool ok = false;
        const double width = item->data(Qt::EditRole).toDouble(&ok);
        // Widths from 1 to 1000 mm are accepted, both ends included; 0.5 or text that is no number
        // is refused.
        if (ok && width >= 1 && width <= 1000) {
            column.width = width;
        } else {
            // Out of bounds: the cell goes back to the width in force.
            const QSignalBlocker blocker(m_table);
            item->setData(Qt::EditRole, column.width);
        }
        break;
    }
    case WrapCell:
        column.wordWrap = item->checkState() == Qt::Checked;
        break;
    default:
        return;
    }
    changed();
}

// Inserts one column per field after the current row, or at the end when none is current. With row
// 1 current, two fields become rows 2 and 3, and row 2 is selected. The field name serves as the
// first title, and the width starts at 25 mm.
void ReportDesigner::addColumns(const QStringList& fields)
{
    const int at = m_table->currentRow() >= 0 ? m_table->currentRow() + 1 : int(m_columns.size());
    std::vector<Column> added;
    for (const QString& field : fields)
        added.push_back({field, field, {}, 25, Align::Left, true});
    m_columns.insert(m_columns.begin() + at, added.begin(), added.end());
    fillColumns();
    m_table->selectRow(at);
    changed();
}

// Removes the current column, if any, and selects the row that takes its place, or the new last
// one: after removing row 3 of 0 to 3, row 2 is selected.
void ReportDesigner::removeColumn()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    m_columns.erase(m_columns.begin() + row);
    fillColumns();
    if (!m_columns.empty())
        m_table->selectRow(std::min(row, int(m_columns.size()) - 1));
    changed();
}

void ReportDesigner::moveColumn(int by)
{
    const int row = m_table->currentRow();
    const int to = row + by;
    // The test on row matters by itself: with nothing current, row is -1 and moving down gives 0,
    // which would pass the bounds on to.
    if (row < 0 || to < 0 || to >= int(m_columns.size()))
        return;
    std::swap(m_columns[std::size_t(row)], m_columns[std::size_t(to)]);
    fillColumns();
    m_table->selectRow(to);
    changed();
}

// Collects the template as edited, starting from m_base so that settings without an editor
// survive. Both isModified() and save() work on this result, so an editor not read here would
// affect neither.
ReportTemplate ReportDesigner::currentTemplate() const
{
    ReportTemplate t = m_base;
    t.dataSource = m_source->currentData().toString();
    t.pageSize = QPageSize::PageSizeId(m_pageSize->currentData().toInt());
    t.orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    t.title.text = m_title->toPlainText();
    t.pageHeader.text = m_pageHeader->toPlainText();
    t.pageFooter.text = m_pageFooter->toPlainText();
    t.summary.text = m_summary->toPlainText();
    t.title.font = fontFrom(m_titleFont.family, m_titleFont.size, m_titleFont.bold, m_base.title.font);
    t.headerFont = fontFrom(m_headerFont.family, m_headerFont.size, m_headerFont.bold, m_base.headerFont);
    t.dataFont = fontFrom(m_dataFont.family, m_dataFont.size, m_dataFont.bold, m_base.dataFont);
    t.columns = m_columns;
    return t;
}

// Tests isHidden() rather than isVisible(): a label is not visible until its window is, but the
// error has to be readable before the dialog is shown too.
QString ReportDesigner::previewError() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void ReportDesigner::changed()
{
    m_refresh.start();
}

// Prepares the preview anew, from sources cut to their first rows. The samples last only for this
// call, which suffices because Report takes its texts when constructed.
void ReportDesigner::refresh()
{
    std::vector<std::unique_ptr<FirstRows>> samples;
    ReportInputs inputs{{}, m_inputs.variables};
    for (const DataSource* source : m_inputs.sources) {
        samples.push_back(std::make_unique<FirstRows>(*source));
        inputs.sources.push_back(samples.back().get());
    }
    // The view lets go before m_report is replaced, as the assignment deletes the report it was
    // showing.
    m_view->setReport(nullptr);
    try {
        m_report = std::make_unique<Report>(currentTemplate(), inputs);
        m_error->hide();
    } catch (const Error& e) {
        // A failed preparation leaves the previous report in m_report; it is dropped so that
        // previewReport() gives nullptr and no outdated pages show.
        m_report.reset();
        m_error->setText(e.message());
        m_error->show();
    }
    m_view->setReport(m_report.get());
}

// Writes the template to m_path, asking for a file first if there is none. m_saved changes only
// after a successful write, so a failed one leaves the report modified.
bool ReportDesigner::save()
{
    if (m_path.isEmpty())
        return saveAs();
    const ReportTemplate t = currentTemplate();
    try {
        t.save(m_path);
    } catch (const Error& e) {
        widgets::warn(this, e.message());
        return false;
    }
    m_saved = t;
    return true;
}

// Sets the chosen path and lets save() do the writing; the path is not empty then, so save() does
// not come back here. A failed write restores the previous path for later saves.
bool ReportDesigner::saveAs()
{
    const QString path = chooseTemplateToSave(this, m_path);
    if (path.isEmpty())
        return false;
    const QString previous = m_path;
    m_path = path;
    if (save()) {
        setWindowTitle(u"Дизайнер отчетов — "_s + QFileInfo(m_path).fileName());
        return true;
    }
    m_path = previous;
    return false;
}

// The Close button, Escape and the window's close box reach this through reject(). Returning early
// keeps the dialog open: on Cancel, and on Yes when saving failed or its file choice was
// cancelled. No closes and drops the edits.
void ReportDesigner::done(int result)
{
    if (isModified()) {
        const QMessageBox::StandardButton answer = widgets::showMessage(
            this, {u"СООБЩЕНИЕ"_s, u"Сохранить изменения в шаблоне отчета?"_s, QMessageBox::Question,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes});
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
    }
    QDialog::done(result);
}

} // namespace reports
