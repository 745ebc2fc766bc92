#include "platform/office/error.h"
#include "platform/office/private/exportfile.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr int maxCellText = 32767; // the most a cell of a workbook holds

// Drops the characters a sheet name may not hold, keeps 31 at most and falls back to a default
// when nothing is left: "a/b:c" becomes "abc".
QString sheetNameOf(const QString& wanted)
{
    QString name;
    for (const QChar c : wanted) {
        if (!QStringView(u"[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            name += c;
    }
    name = name.trimmed().left(31);
    if (name.startsWith(u'\''))
        name.remove(0, 1);
    return name.isEmpty() ? u"Лист1"_s : name;
}

// A workbook keeps a character as _xHHHH_, so a text that holds such a pattern itself would be
// read back as that character: its underscore goes escaped too (_x005F_).
QString escapedUnderscores(QString text)
{
    static const QRegularExpression pattern(u"_(?=x[0-9A-Fa-f]{4}_)"_s);
    if (text.contains(u"_x"))
        text.replace(pattern, u"_x005F_"_s);
    return text;
}

// A cell's text as written: escaped, and cut to what a cell holds, its escapes counted.
QByteArray cellUtf8(const QString& text)
{
    QString kept = text.left(maxCellText);
    QString written = escapedUnderscores(kept);
    while (written.size() > maxCellText) {
        kept.chop(written.size() - maxCellText);
        written = escapedUnderscores(kept);
    }
    return written.toUtf8();
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw Error(u"Книга MS Excel не записана: %1"_s.arg(QString::fromUtf8(lxw_strerror(error))));
}

// Takes the clock fields as they stand, without a time zone shift; fractions of a second are
// dropped.
lxw_datetime toDatetime(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

// The workbook library frees what it made only when it closes, also after a failure.
struct WorkbookCloser
{
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

} // namespace

void writeXlsx(const ExportSource& source, const ExportOptions& options, ExportFile& file, ExportSteps& steps)
{
    // The library writes to a file name of its own; the finished workbook then goes through
    // the export's file, so the target is replaced only when all is written.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(u"Книга MS Excel не записана: нет временной папки (%1)"_s.arg(folder.errorString()));
    const QString path = folder.filePath(u"export.xlsx"_s);
    // Each row goes to the library's file as the next one starts, so a register of any size
    // takes the memory of one row; texts are then written in their cells, not shared.
    QByteArray temporaries = QFile::encodeName(folder.path());
    lxw_workbook_options bounded{};
    bounded.constant_memory = LXW_TRUE;
    bounded.tmpdir = temporaries.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(QFile::encodeName(path).constData(), &bounded));
    if (!workbook)
        throw Error(u"Книга MS Excel не записана: не хватает памяти"_s);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetNameOf(options.sheetName).toUtf8().constData());
    if (!sheet)
        throw Error(u"Книга MS Excel не записана: лист не создаётся"_s);

    lxw_format* header = workbook_add_format(workbook.get());
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* date = workbook_add_format(workbook.get());
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* stamp = workbook_add_format(workbook.get());
    format_set_num_format(stamp, "dd.mm.yyyy hh:mm:ss");
    lxw_format* wrapped = workbook_add_format(workbook.get());
    format_set_text_wrap(wrapped);

    const std::vector<ExportColumn>& columns = source.columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(1, columns[c].width) + 1, nullptr));
    lxw_row_t row = 0;
    if (options.header) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(sheet, 0, lxw_col_t(c), cellUtf8(columns[c].title).constData(), header));
        worksheet_freeze_panes(sheet, 1, 0);
        row = 1;
    }
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r, ++row) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QVariant value = source.value(r, int(c));
            const lxw_col_t column = lxw_col_t(c);
            switch (value.typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::Bool:
                check(worksheet_write_boolean(sheet, row, column, value.toBool(), nullptr));
                break;
            case QMetaType::QDate: {
                lxw_datetime moment = toDatetime(QDateTime(value.toDate(), QTime(0, 0)));
                check(worksheet_write_datetime(sheet, row, column, &moment, date));
                break;
            }
            case QMetaType::QDateTime: {
                lxw_datetime moment = toDatetime(value.toDateTime());
                check(worksheet_write_datetime(sheet, row, column, &moment, stamp));
                break;
            }
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                check(worksheet_write_number(sheet, row, column, value.toDouble(), nullptr));
                break;
            default: {
                const QString text = value.toString();
                if (text.isEmpty())
                    break;
                check(worksheet_write_string(sheet, row, column, cellUtf8(text).constData(),
                                             text.contains(u'\n') ? wrapped : nullptr));
            }
            }
        }
        steps.done(r + 1);
    }
    check(workbook_close(workbook.release()));
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw Error(u"Книга MS Excel не записана: %1"_s.arg(written.errorString()));
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = written.read(piece.data(), piece.size());
        if (got < 0)
            throw Error(u"Книга MS Excel не записана: %1"_s.arg(written.errorString()));
        if (got == 0)
            break;
        file.write(QByteArrayView(piece.constData(), got));
    }
}

} // namespace office
