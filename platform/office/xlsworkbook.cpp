/*
 * Reads a legacy .xls workbook through one libfreexl handle, open from the constructor to the
 * destructor. The constructor refuses workbooks with a password and stores the sheet names, whose
 * positions are libfreexl's sheet numbers. lastRowHint and readRows first call select, which
 * changes the active sheet inside the handle even though the methods are const; a visitor must
 * therefore not ask the same object about another sheet while readRows runs. Cells become
 * SheetCell values, with failures kept in the cell they concern.
 */
#include "xlsworkbook.h"

#include "error.h"

#include <QFile>
#include <freexl.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

QString failure(const QString& path, int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return u"Файл \"%1\" не открывается"_s.arg(path);
    case FREEXL_INSUFFICIENT_MEMORY: return u"Не хватает памяти, чтобы прочитать файл \"%1\""_s.arg(path);
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return u"Файл \"%1\" не является книгой MS Excel"_s.arg(path);
    case FREEXL_CRAFTED_FILE: return u"Файл \"%1\" отклонён: он повреждён так, как повреждают нарочно"_s.arg(path);
    default: return u"Файл \"%1\" повреждён (код %2)"_s.arg(path).arg(code);
    }
}

// Tries a date with a time, then a date alone ("2020-05-01" becomes midnight); text that is
// neither gives an invalid result, which readRows turns into an error cell.
QDateTime moment(const char* text)
{
    const QString value = QString::fromUtf8(text);
    QDateTime parsed = QDateTime::fromString(value, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!parsed.isValid())
        parsed = QDateTime(QDate::fromString(value, u"yyyy-MM-dd"_s), QTime(0, 0));
    // Relabels the same clock reading as UTC instead of converting it from local time.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

} // namespace

XlsWorkbook::XlsWorkbook(const QString& path) : m_path(path)
{
    const int opened = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (opened != FREEXL_OK) {
        // The destructor does not run when a constructor throws, so each failure here closes the
        // handle itself.
        freexl_close(m_handle);
        m_handle = nullptr;
        throw Error(failure(path, opened));
    }
    unsigned int value = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(m_handle);
        throw Error(u"Книга зашифрована паролем: снимите пароль в MS Excel и сохраните книгу снова"_s);
    }
    unsigned int sheets = 0;
    // If this fails, the count stays 0 and the workbook is refused below as having no sheets.
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(m_handle, i, &name);
        // A missing name still takes its place, or later names would shift against the sheet
        // numbers.
        m_names << QString::fromUtf8(name ? name : "");
    }
    if (m_names.isEmpty()) {
        freexl_close(m_handle);
        throw Error(u"В книге \"%1\" нет ни одного листа"_s.arg(path));
    }
}

XlsWorkbook::~XlsWorkbook()
{
    freexl_close(m_handle);
}

QStringList XlsWorkbook::sheetNames() const
{
    return m_names;
}

QString XlsWorkbook::readingNote() const
{
    return u"Книга старого формата (.xls): результаты формул читаются пустыми, логические значения — как 0 и 1."_s;
}

void XlsWorkbook::select(int sheet) const
{
    // The range is checked before the cast: as an unsigned short, 65536 would turn into sheet 0.
    if (sheet < 0 || sheet >= m_names.size() || freexl_select_active_worksheet(m_handle, (unsigned short)sheet) != FREEXL_OK)
        throw Error(u"В книге нет листа с номером %1"_s.arg(sheet + 1));
}

int XlsWorkbook::lastRowHint(int sheet) const
{
    select(sheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(m_handle, &rows, &columns);
    return int(rows);
}

void XlsWorkbook::readRows(int sheet, const RowVisitor& visit) const
{
    select(sheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        throw Error(failure(m_path, FREEXL_CFBF_READ_ERROR));
    SheetRow row;
    for (unsigned int r = 0; r < rows; ++r) {
        row.number = int(r) + 1;
        // All cells start anew, since the visitor may have taken or changed those of the last row.
        row.cells.assign(columns, {});
        int last = -1;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            const int got = freexl_get_cell_value(m_handle, r, c, &value);
            SheetCell& cell = row.cells[c];
            if (got != FREEXL_OK) {
                cell.kind = SheetCell::Kind::Error;
                cell.text = failure(m_path, got);
            } else {
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.kind = SheetCell::Kind::Number;
                    cell.number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = SheetCell::Kind::Number;
                    cell.number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.text = QString::fromUtf8(value.value.text_value);
                    cell.kind = cell.text.isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    cell.moment = moment(value.value.text_value);
                    // Midnight makes a plain date, also for a cell typed as date and time.
                    cell.kind = cell.moment.time() == QTime(0, 0) ? SheetCell::Kind::Date : SheetCell::Kind::DateTime;
                    if (!cell.moment.isValid()) {
                        cell.kind = SheetCell::Kind::Error;
                        cell.text = u"дата \"%1\" не читается"_s.arg(QString::fromUtf8(value.value.text_value));
                    }
                    break;
                case FREEXL_CELL_TIME:
                    cell.kind = SheetCell::Kind::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                default: break;
                }
            }
            if (!cell.isEmpty())
                last = c;
        }
        // With A and C filled in 8 columns, last is 2 and 3 cells remain; an empty row shrinks to
        // none and is not visited.
        row.cells.resize(std::size_t(last + 1));
        if (!row.cells.empty() && !visit(row))
            return;
    }
}

} // namespace office
