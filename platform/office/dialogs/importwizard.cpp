/*
 * Loads rows of an Excel sheet into a dataset::WorkingCopy and previews what will be taken.
 * Opening a book fills the sheet list; choosing a sheet reads its first rows into m_head, from
 * which the column choices and the preview are made without reading the book again. The widgets
 * hold the mapping: mapping() collects it, setMapping() puts it back, and a template is that
 * mapping in a file. m_filling silences the widgets' signals while code fills them, m_busy and
 * m_stop govern a running import, and importSheet() does the loading itself.
 */
#include "platform/office/dialogs/importwizard.h"

#include "platform/office/error.h"
#include "platform/office/exportsource.h"
#include "platform/office/workbook.h"

#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace office {

namespace {

constexpr int headRows = 210; // read for the column choices and the preview
constexpr int previewRows = 10;
constexpr int maxSheetRow = 1048576;
const QString notMapped = u"— не загружать —"_s;
const QString templateFilter = u"Шаблоны загрузки (*.json)"_s;

// The hyphen with its break must go first; were "~" replaced before it, "изме-~рений" would become
// "изме- рений". simplified() then joins runs of spaces.
QString plainTitle(QString title)
{
    // "изме-~рений" is one word broken over two lines.
    return title.replace(u"-~"_s, QString()).replace(u'~', u' ').replace(u'\n', u' ').simplified();
}

void tell(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent,
                         {widgets::programTitle(), text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

} // namespace

// The copy is held by reference and must outlive the wizard.
ImportWizard::ImportWizard(dataset::WorkingCopy& copy, ImportWizardSettings settings, QWidget* parent)
    : QDialog(parent), m_copy(copy), m_settings(std::move(settings))
{
    setObjectName(u"ImportWizard"_s);
    setWindowTitle(m_settings.caption);
    m_fields = m_settings.fields;
    // Without a list from the caller, the copy's own value fields are offered, leaving out
    // read-only and auto-increment ones.
    if (m_fields.isEmpty()) {
        for (const dataset::FieldDef& field : copy.fields()) {
            if (field.kind == dataset::FieldDef::Kind::Value && !field.readOnly &&
                field.type != engine::FieldType::AutoInc)
                m_fields << field.name;
        }
    }
    // build() makes one table row per entry of m_fields, so the list must be ready by now; the
    // template in turn needs the widgets that build() makes.
    build();
    if (!m_settings.templateFile.isEmpty() && QFile::exists(m_settings.templateFile))
        loadTemplate(m_settings.templateFile);
}

ImportWizard::~ImportWizard() = default;

QString ImportWizard::titleOf(const QString& field) const
{
    const auto found = m_settings.titles.find(field);
    return found == m_settings.titles.end() ? field : plainTitle(found->second);
}

void ImportWizard::build()
{
    auto* column = new QVBoxLayout(this);

    auto* source = new QGroupBox(u"Книга MS Excel"_s, this);
    auto* form = new QFormLayout(source);
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(source);
    m_file->setObjectName(u"edtFile"_s);
    m_file->setReadOnly(true);
    m_file->setAccessibleName(u"Файл"_s);
    auto* browse = new QPushButton(u"Обзор…"_s, source);
    browse->setObjectName(u"btnBrowse"_s);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    form->addRow(u"Файл:"_s, fileRow);
    m_sheet = new QComboBox(source);
    m_sheet->setObjectName(u"cmbSheet"_s);
    m_sheet->setAccessibleName(u"Лист"_s);
    form->addRow(u"Лист:"_s, m_sheet);
    auto* rows = new QHBoxLayout;
    m_firstRow = new QSpinBox(source);
    m_firstRow->setObjectName(u"spnFirstRow"_s);
    m_firstRow->setRange(1, maxSheetRow);
    m_firstRow->setAccessibleName(u"Первая строка"_s);
    m_lastRow = new QSpinBox(source);
    m_lastRow->setObjectName(u"spnLastRow"_s);
    // 0 is the minimum and therefore shows the special text. mapping() passes it on as it is,
    // which is why the range checks test lastRow > 0 first.
    m_lastRow->setRange(0, maxSheetRow);
    m_lastRow->setSpecialValueText(u"до конца листа"_s);
    m_lastRow->setAccessibleName(u"Последняя строка"_s);
    rows->addWidget(new QLabel(u"с"_s, source));
    rows->addWidget(m_firstRow);
    rows->addWidget(new QLabel(u"по"_s, source));
    rows->addWidget(m_lastRow);
    rows->addStretch(1);
    form->addRow(u"Строки листа:"_s, rows);
    column->addWidget(source);

    auto* middle = new QHBoxLayout;
    auto* mapping = new QGroupBox(u"Столбцы"_s, this);
    auto* mappingColumn = new QVBoxLayout(mapping);
    m_columns = new QTableWidget(int(m_fields.size()), 2, mapping);
    m_columns->setObjectName(u"tblMapping"_s);
    m_columns->setAccessibleName(u"Соответствие столбцов"_s);
    m_columns->setHorizontalHeaderLabels({u"Поле журнала"_s, u"Столбец листа"_s});
    m_columns->verticalHeader()->hide();
    m_columns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_columns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Row r belongs to m_fields[r] for the life of the wizard, and its column 1 holds a QComboBox.
    // Other methods index by r and cast the cell widget on the strength of this.
    for (int r = 0; r < int(m_fields.size()); ++r) {
        auto* item = new QTableWidgetItem(titleOf(m_fields[r]));
        item->setFlags(Qt::ItemIsEnabled);
        item->setToolTip(m_fields[r]);
        m_columns->setItem(r, 0, item);
        auto* choice = new QComboBox(m_columns);
        choice->setObjectName(u"cmbColumn_"_s + m_fields[r]);
        choice->setAccessibleName(titleOf(m_fields[r]));
        // The item's data is the sheet column counted from 0, with -1 for none; choices are read
        // back through it and not through the text. It is added before the connect, so it starts
        // no preview.
        choice->addItem(notMapped, -1);
        m_columns->setCellWidget(r, 1, choice);
        connect(choice, &QComboBox::currentIndexChanged, this, &ImportWizard::updatePreview);
    }
    mappingColumn->addWidget(m_columns);
    middle->addWidget(mapping, 2);

    auto* preview = new QGroupBox(u"Так строки будут загружены"_s, this);
    auto* previewColumn = new QVBoxLayout(preview);
    m_preview = new QTableWidget(preview);
    m_preview->setObjectName(u"tblPreview"_s);
    m_preview->setAccessibleName(u"Предварительный просмотр"_s);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewColumn->addWidget(m_preview);
    middle->addWidget(preview, 3);
    column->addLayout(middle, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(u"lblNote"_s);
    m_note->setWordWrap(true);
    m_note->setText(u"Слова «True» и «False» читаются как логические значения, «Null» — как пустое значение. "
                    "Строки вставляются перед текущей записью и сохраняются кнопкой «Сохранить все изменения»; "
                    "каждую вставленную строку можно отменить кнопкой «Отменить»."_s);
    column->addWidget(m_note);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"prgImport"_s);
    m_progress->setValue(0);
    column->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(u"Загрузить шаблон…"_s, this);
    load->setObjectName(u"btnLoadTemplate"_s);
    auto* save = new QPushButton(u"Сохранить шаблон…"_s, this);
    save->setObjectName(u"btnSaveTemplate"_s);
    m_import = new QPushButton(u"Импортировать"_s, this);
    m_import->setObjectName(u"btnImport"_s);
    m_import->setDefault(true);
    m_stopButton = new QPushButton(u"Прервать"_s, this);
    m_stopButton->setObjectName(u"btnStop"_s);
    m_stopButton->setEnabled(false);
    m_close = new QPushButton(u"Закрыть"_s, this);
    m_close->setObjectName(u"btnClose"_s);
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    // The buttons a running import must lock. The stop button is left out because setBusy()
    // switches it the other way.
    m_idleButtons = {browse, load, save, m_import, m_close};

    connect(browse, &QPushButton::clicked, this, &ImportWizard::browse);
    // These signals also fire when code sets the widgets; m_filling is what holds the slots back
    // then.
    connect(m_sheet, &QComboBox::currentIndexChanged, this, &ImportWizard::sheetChosen);
    connect(m_firstRow, &QSpinBox::valueChanged, this, &ImportWizard::updatePreview);
    connect(m_lastRow, &QSpinBox::valueChanged, this, &ImportWizard::updatePreview);
    connect(m_import, &QPushButton::clicked, this, &ImportWizard::runImport);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_stop = true; });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, [this] {
        widgets::FileDialogRequest request;
        request.caption = u"Загрузить шаблон"_s;
        request.directory = m_settings.templateFile;
        request.nameFilters = {templateFilter};
        const QString path = widgets::FileDialogService::instance().choose(this, request);
        if (!path.isEmpty())
            loadTemplate(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        widgets::FileDialogRequest request;
        request.kind = widgets::FileDialogRequest::Kind::Save;
        request.caption = u"Сохранить шаблон"_s;
        request.directory = m_settings.templateFile;
        request.nameFilters = {templateFilter};
        request.defaultSuffix = u"json"_s;
        const QString path = widgets::FileDialogService::instance().choose(this, request);
        if (!path.isEmpty())
            saveTemplate(path);
    });
    resize(900, 560);
}

void ImportWizard::browse()
{
    widgets::FileDialogRequest request;
    request.caption = u"Открыть книгу MS Excel"_s;
    request.directory = m_path;
    request.nameFilters = {u"Книги MS Excel (*.xlsx *.xlsm *.xls)"_s};
    request.pathMustExist = true;
    const QString path = widgets::FileDialogService::instance().choose(this, request);
    if (!path.isEmpty())
        openWorkbook(path);
}

// Opens the book into a local pointer first, so a file that cannot be opened leaves the present
// book and mapping in place. Columns chosen so far, by hand or from a template, are carried over
// to the new book; with none chosen, the titles in its first row are tried.
bool ImportWizard::openWorkbook(const QString& path)
{
    std::unique_ptr<Workbook> workbook;
    try {
        // The namespace is needed: the bare name would find this method itself.
        workbook = office::openWorkbook(path);
    } catch (const Error& error) {
        widgets::warn(this, error.message());
        return false;
    }
    // Taken before m_workbook and the sheet list change, since mapping() reads both.
    ImportMapping wanted = mapping();
    if (wanted.sheet.isEmpty())
        wanted.sheet = m_sheetWanted;
    m_workbook = std::move(workbook);
    m_path = path;
    m_file->setText(QFileInfo(path).fileName());
    m_file->setToolTip(path);
    QString note = u"Слова «True» и «False» читаются как логические значения, «Null» — как пустое значение."_s;
    if (!m_workbook->readingNote().isEmpty())
        note = m_workbook->readingNote() + u' ' + note;
    m_note->setText(note);
    // Emptying and refilling the list moves its current index several times; with m_filling set,
    // the sheet is read once, by the direct call below.
    m_filling = true;
    m_sheet->clear();
    m_sheet->addItems(m_workbook->sheetNames());
    m_sheet->setCurrentIndex(sheetIndex(*m_workbook, wanted));
    m_filling = false;
    sheetChosen();
    // sheetChosen() has just refilled the choices and dropped a column that the new sheet lacks;
    // setMapping() puts it back.
    if (wanted.columns.empty())
        mapByTitles();
    else
        setMapping(wanted);
    return true;
}

void ImportWizard::sheetChosen()
{
    if (m_filling || !m_workbook || m_sheet->currentIndex() < 0)
        return;
    m_head.clear();
    try {
        m_workbook->readRows(m_sheet->currentIndex(), [this](const SheetRow& row) {
            m_head.push_back(row);
            // Returning false ends the reading: at the 210th row the size is no longer below
            // headRows, so a long sheet is not read whole.
            return int(m_head.size()) < headRows;
        });
        m_lastRow->setToolTip(u"Последняя строка листа: %1"_s.arg(m_workbook->lastRowHint(m_sheet->currentIndex())));
    } catch (const Error& error) {
        widgets::warn(this, error.message());
    }
    // Also reached after a reading error: the rows that arrived before it are still offered and
    // previewed.
    fillColumnChoices();
    updatePreview();
}

void ImportWizard::fillColumnChoices()
{
    std::size_t columns = 1;
    for (const SheetRow& row : m_head)
        columns = std::max(columns, row.cells.size());
    // The row above the first imported one names the columns, when there is one.
    const SheetRow* header = nullptr;
    for (const SheetRow& row : m_head) {
        // With a first row of 5, row 4 gives the names; with 1 there is nothing above, so row 1
        // itself does. row.number is the row's number in the sheet, not its place in m_head.
        if (row.number == m_firstRow->value() - 1 || (m_firstRow->value() == 1 && row.number == 1))
            header = &row;
    }
    m_filling = true;
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        auto* choice = static_cast<QComboBox*>(m_columns->cellWidget(r, 1));
        // Read before clear(), which takes the data away with the items.
        const int chosen = choice->currentData().toInt();
        choice->clear();
        choice->addItem(notMapped, -1);
        for (std::size_t c = 0; c < columns; ++c) {
            QString label = columnName(int(c));
            if (header && c < header->cells.size() && !header->cells[c].isEmpty())
                label += u": "_s + cellDisplay(header->cells[c]).left(40).simplified();
            choice->addItem(label, int(c));
        }
        // A column that the sheet does not have falls back to item 0, not mapped.
        const int index = choice->findData(chosen);
        choice->setCurrentIndex(index < 0 ? 0 : index);
    }
    m_filling = false;
}

void ImportWizard::mapByTitles()
{
    // A sheet whose first row names the columns as the register does maps itself.
    if (m_head.empty())
        return;
    const SheetRow& first = m_head.front();
    bool any = false;
    m_filling = true;
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        const QString field = m_fields[r];
        // The first column whose text equals the field's name or its title wins, letter case
        // aside. The cell and the title both go through plainTitle(), so a line break in either
        // does not prevent a match.
        for (std::size_t c = 0; c < first.cells.size(); ++c) {
            const QString text = plainTitle(cellDisplay(first.cells[c]));
            if (text.compare(field, Qt::CaseInsensitive) == 0 ||
                text.compare(titleOf(field), Qt::CaseInsensitive) == 0) {
                auto* choice = static_cast<QComboBox*>(m_columns->cellWidget(r, 1));
                choice->setCurrentIndex(std::max(0, choice->findData(int(c))));
                any = true;
                break;
            }
        }
    }
    m_filling = false;
    // The row of titles must not be loaded as data: with titles in row 1, a first row of 1 moves
    // to 2. A first row already below the titles stays.
    if (any && m_firstRow->value() <= first.number)
        m_firstRow->setValue(first.number + 1);
    updatePreview();
}

// While no book is open, the sheet name comes from the last mapping set, so saving a template then
// does not lose it. Fields without a column are absent from the result, which lets callers test
// columns.empty().
ImportMapping ImportWizard::mapping() const
{
    ImportMapping result;
    result.sheet = m_workbook ? m_sheet->currentText() : m_sheetWanted;
    result.firstRow = m_firstRow->value();
    result.lastRow = m_lastRow->value();
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        const int column = static_cast<QComboBox*>(m_columns->cellWidget(r, 1))->currentData().toInt();
        if (column >= 0)
            result.columns[m_fields[r]] = column;
    }
    return result;
}

// The order matters: first the sheet and rows, then sheetChosen(), which uses the first row for
// its labels and rebuilds the column lists, and last the columns, which that rebuild could
// otherwise reset.
void ImportWizard::setMapping(const ImportMapping& wanted)
{
    m_filling = true;
    // Kept for a book opened later, as a template can be loaded before there is one.
    m_sheetWanted = wanted.sheet;
    if (m_workbook && !wanted.sheet.isEmpty() && m_sheet->findText(wanted.sheet) >= 0)
        m_sheet->setCurrentIndex(m_sheet->findText(wanted.sheet));
    m_firstRow->setValue(wanted.firstRow);
    m_lastRow->setValue(wanted.lastRow);
    // Cleared for the call below, because sheetChosen() returns at once while it is set.
    m_filling = false;
    if (m_workbook)
        sheetChosen();
    m_filling = true;
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        auto* choice = static_cast<QComboBox*>(m_columns->cellWidget(r, 1));
        const auto found = wanted.columns.find(m_fields[r]);
        const int column = found == wanted.columns.end() ? -1 : found->second;
        // A column missing from the list is added, not dropped. Before a book is opened the list
        // starts with just -1, so a template's column 3 gets its item here and mapping() can
        // return it.
        if (choice->findData(column) < 0)
            choice->addItem(columnName(column), column);
        choice->setCurrentIndex(choice->findData(column));
    }
    m_filling = false;
    updatePreview();
}

// Shows up to ten rows of m_head that lie in the chosen range and are not empty. As nothing past
// the head is looked at, a first row beyond it leaves the preview empty.
void ImportWizard::updatePreview()
{
    if (m_filling)
        return;
    const ImportMapping current = mapping();
    std::vector<int> shown;
    QStringList titles{u"Строка"_s};
    for (const QString& field : m_fields) {
        if (current.columns.count(field)) {
            // These are positions in the copy's field list, by which converted.values is indexed
            // too. Preview column 0 is the sheet's row number, so shown[i] lands in column i + 1.
            shown.push_back(m_copy.fieldIndex(field));
            titles << titleOf(field);
        }
    }
    m_preview->clear();
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setHorizontalHeaderLabels(titles);
    m_preview->verticalHeader()->hide();
    m_preview->setRowCount(0);
    const ResolvedColumns columns = resolveColumns(current, m_copy);
    for (const SheetRow& row : m_head) {
        // Both ends belong to the range, and a last row of 0 means no upper end.
        if (row.number < current.firstRow || (current.lastRow > 0 && row.number > current.lastRow))
            continue;
        if (m_preview->rowCount() >= previewRows)
            break;
        const ConvertedRow converted = convertRow(row, columns, m_copy);
        if (converted.empty)
            continue;
        const int r = m_preview->rowCount();
        m_preview->insertRow(r);
        m_preview->setItem(r, 0, new QTableWidgetItem(QString::number(row.number)));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QString field = m_copy.fields()[std::size_t(shown[i])].name;
            auto* item = new QTableWidgetItem(cellText(converted.values[std::size_t(shown[i])]));
            for (const ConvertedRow::Problem& problem : converted.problems) {
                if (problem.field != field)
                    continue;
                // A refused value costs the whole row, so its cell shows the problem's own value
                // on red; a cut value is still loaded and appears as converted, on yellow.
                const bool refused = problem.status == ImportedValue::Status::Refused;
                if (refused)
                    item->setText(problem.value);
                item->setBackground(refused ? QColor(255, 200, 200) : QColor(255, 240, 180));
                item->setToolTip((refused ? u"Строка не будет загружена: "_s : u"Обрезано: "_s) + problem.reason);
            }
            m_preview->setItem(r, int(i) + 1, item);
        }
    }
    m_preview->resizeColumnsToContents();
}

// runImport() handles events while importSheet() works on *m_workbook, and opening another book
// then would destroy the one being read. So the controls that open a book, change the mapping or
// start a second import are off while busy.
void ImportWizard::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* button : m_idleButtons)
        button->setEnabled(!busy);
    m_columns->setEnabled(!busy);
    m_sheet->setEnabled(!busy);
    m_firstRow->setEnabled(!busy);
    m_lastRow->setEnabled(!busy);
    m_stopButton->setEnabled(busy);
}

// Returns true when at least one row was taken. A failed check, an error, a stop or a run that
// took no row gives false.
bool ImportWizard::runImport()
{
    if (!m_workbook) {
        widgets::warn(this, u"Выберите книгу MS Excel"_s);
        return false;
    }
    const ImportMapping current = mapping();
    if (current.columns.empty()) {
        widgets::warn(this, u"Укажите хотя бы один столбец листа для загрузки"_s);
        return false;
    }
    if (current.lastRow > 0 && current.lastRow < current.firstRow) {
        widgets::warn(this, u"Последняя строка раньше первой"_s);
        return false;
    }
    m_stop = false;
    setBusy(true);
    QElapsedTimer sincePump;
    sincePump.start();
    try {
        m_report = importSheet(*m_workbook, current, m_copy, m_settings.logName, m_path, [&](int row, int last) {
            if (sincePump.elapsed() >= 40) {
                // Rows 2 to 101 give a maximum of 100, and row 51 then shows as 50. When the last
                // row is not beyond the first, the maximum is 0, which makes the bar run without
                // an end.
                m_progress->setMaximum(last > current.firstRow ? last - current.firstRow + 1 : 0);
                m_progress->setValue(row - current.firstRow + 1);
                // Only "Прервать" can be pressed meanwhile; every other control is disabled.
                QCoreApplication::processEvents();
                sincePump.restart();
            }
            // False asks importSheet() to stop; m_stop can turn true inside processEvents() above,
            // through the button or reject().
            return !m_stop;
        });
    } catch (const UserError& error) {
        setBusy(false);
        // The run may have left a maximum of 0; 100 ends the endless display.
        m_progress->setMaximum(100);
        m_progress->setValue(0);
        widgets::warn(this, u"Импорт не выполнен: %1"_s.arg(error.message()));
        return false;
    }
    setBusy(false);
    m_progress->setMaximum(100);
    m_progress->setValue(m_report->stopped ? 0 : 100);
    if (m_report->stopped) {
        tell(this, u"Импорт прерван: строки не загружены."_s);
        return false;
    }
    QString summary = u"Загружено строк: %1.\nОтклонено строк: %2."_s.arg(m_report->taken).arg(m_report->rejected);
    if (m_report->cut > 0)
        summary += u"\nОбрезано значений: %1."_s.arg(m_report->cut);
    summary += u"\nЖурнал ошибок: %1"_s.arg(m_report->logPath);
    tell(this, summary);
    // The constructor loads templateFile, so the next wizard given the same one starts with this
    // mapping. The wizard closes even when no row was taken, although the return value is then
    // false.
    if (m_settings.behaviour == WizardBehaviour::CloseWhenDone) {
        if (!m_settings.templateFile.isEmpty())
            saveTemplate(m_settings.templateFile);
        accept();
    }
    return m_report->taken > 0;
}

// Closing while busy becomes a request to stop: runImport() is still on the call stack beneath
// processEvents() and goes on using the dialog. Once the run has ended, a further close request
// takes effect.
void ImportWizard::reject()
{
    if (m_busy) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

// An Error from load() comes before setMapping() starts, so the present mapping stays as it was.
void ImportWizard::loadTemplate(const QString& path)
{
    try {
        setMapping(ImportMapping::load(path));
    } catch (const Error& error) {
        widgets::warn(this, error.message());
    }
}

// A failed save is told to the user and not passed on, so after an import the wizard still closes.
void ImportWizard::saveTemplate(const QString& path)
{
    try {
        mapping().save(path);
    } catch (const Error& error) {
        widgets::warn(this, error.message());
    }
}

} // namespace office
