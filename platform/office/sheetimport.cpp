#include "platform/office/sheetimport.h"

#include "platform/errors/usererror.h"
#include "platform/office/error.h"
#include "platform/office/private/errorlog.h"
#include "platform/office/private/rowfeed.h"
#include "platform/office/workbook.h"

#include "platform/dataset/workingcopy.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// Rows go into the copy in blocks: one insertion for views per block, and never the whole
// sheet converted in memory at once.
constexpr std::size_t blockSize = 2000;

} // namespace

// One refused value rejects the whole row; a cut value alone does not.
bool ConvertedRow::refused() const
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& p) { return p.status == ImportedValue::Status::Refused; });
}

ResolvedColumns resolveColumns(const ImportMapping& mapping, const dataset::WorkingCopy& copy)
{
    ResolvedColumns resolved;
    for (const auto& [name, column] : mapping.columns) {
        const int field = copy.fieldIndex(name);
        if (field >= 0)
            resolved.emplace_back(field, column);
    }
    return resolved;
}

ConvertedRow convertRow(const SheetRow& row, const ResolvedColumns& columns, const dataset::WorkingCopy& copy)
{
    ConvertedRow converted;
    const dataset::Fields& fields = copy.fields();
    converted.values.resize(fields.size());
    static const SheetCell blank;
    for (const auto& [field, column] : columns) {
        const SheetCell& cell = column < int(row.cells.size()) ? row.cells[std::size_t(column)] : blank;
        if (cell.isEmpty())
            continue;
        converted.empty = false;
        ImportedValue value = importValue(cell, fields[std::size_t(field)]);
        if (value.status != ImportedValue::Status::Taken)
            converted.problems.push_back(
                {column, fields[std::size_t(field)].name, cellDisplay(cell), value.status, value.reason});
        converted.values[std::size_t(field)] = std::move(value.value);
    }
    return converted;
}

int sheetIndex(const Workbook& workbook, const ImportMapping& mapping)
{
    const int found = int(workbook.sheetNames().indexOf(mapping.sheet));
    return found < 0 ? 0 : found;
}

ImportReport importSheet(const Workbook& workbook, const ImportMapping& mapping, dataset::WorkingCopy& copy,
                         const QString& logName, const QString& source, const ImportProgress& progress)
{
    const int sheet = sheetIndex(workbook, mapping);
    const QString sheetName = workbook.sheetNames().value(sheet);
    ErrorLog log(logName, u"Импорт из \"%1\", лист \"%2\", строки %3–%4, %5"_s.arg(source, sheetName)
                              .arg(mapping.firstRow)
                              .arg(mapping.lastRow > 0 ? QString::number(mapping.lastRow) : u"до конца"_s)
                              .arg(QDateTime::currentDateTime().toString(u"dd.MM.yyyy HH:mm:ss"_s)));
    const int lastRow = mapping.lastRow > 0 ? mapping.lastRow : workbook.lastRowHint(sheet);
    ImportReport report;
    report.logPath = log.path();
    // The import goes to the journal as one record, or as nothing when it is taken back.
    const dataset::WorkingCopy::Batch batch(copy);
    std::vector<std::vector<QVariant>> block;
    const auto flush = [&] {
        copy.insertRows(block);
        report.taken += int(block.size());
        block.clear();
    };
    // Undo of a failed or stopped import: the rows taken so far leave again, newest first.
    const auto takeBack = [&] {
        for (int i = 0; i < report.taken; ++i)
            copy.undoLastChange();
        report.taken = 0;
    };
    try {
        copy.settle();
        const ResolvedColumns columns = resolveColumns(mapping, copy);
        // Read ahead on another thread; a stop or a failure here ends it as the feed goes.
        RowFeed feed(workbook, sheet, mapping.firstRow, mapping.lastRow);
        const auto take = [&](const SheetRow& row) {
            if (progress && !progress(row.number, lastRow)) {
                report.stopped = true;
                return false;
            }
            ConvertedRow converted = convertRow(row, columns, copy);
            if (converted.empty) {
                ++report.empty;
                return true;
            }
            const bool refused = converted.refused();
            for (const ConvertedRow::Problem& p : converted.problems) {
                log.add(row.number, columnName(p.column), p.field, p.value,
                        p.status == ImportedValue::Status::Cut ? u"обрезано: "_s + p.reason
                                                               : u"строка не загружена: "_s + p.reason);
                if (p.status == ImportedValue::Status::Cut && !refused)
                    ++report.cut;
            }
            if (refused) {
                ++report.rejected;
                return true;
            }
            block.push_back(std::move(converted.values));
            if (block.size() >= blockSize)
                flush();
            return true;
        };
        std::vector<SheetRow> rows;
        while (!report.stopped && feed.next(rows)) {
            for (const SheetRow& row : rows) {
                if (!take(row))
                    break;
            }
        }
        if (report.stopped) {
            feed.stop();
            block.clear();
            takeBack();
            log.finish(u"Импорт прерван пользователем: строки не загружены"_s);
            return report;
        }
        flush();
    } catch (const Error&) {
        takeBack();
        throw;
    } catch (const UserError& error) {
        takeBack();
        throw Error(error.message());
    }
    log.finish(u"Загружено строк: %1, отклонено: %2, обрезано значений: %3"_s.arg(report.taken)
                   .arg(report.rejected)
                   .arg(report.cut));
    return report;
}

} // namespace office
