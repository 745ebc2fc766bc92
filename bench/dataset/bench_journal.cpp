// The journal of pending changes on a UCHET register of BENCH_ROWS rows (50 000 unless set),
// each figure against the same work without a journal in the same run: posting one edited row
// (the median of many, the extra time a post costs, and how long after it the record is on the
// disk), an import of BENCH_ROWS rows from a workbook and a stream entry of 100 copies (each until
// its record is in the file, safe from a kill), and restoring a journal of BENCH_ROWS pending rows
// against importing them.
#include "bench/common/department.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "platform/dataset/journalfile.h"
#include "platform/office/exportsource.h"
#include "platform/office/sheetimport.h"
#include "platform/office/tableexport.h"
#include "platform/office/workbook.h"
#include "workstation/registers/registerchain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(50000);
constexpr int kRounds = 5;
constexpr int kPosts = 300;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::vector<QVariant>> importedRows(const dataset::WorkingCopy& copy, int count)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::vector<QVariant> row(copy.fields().size());
        row[std::size_t(copy.fieldIndex(u"ИзмерПараметр"_s))] = u"Давление пара %1"_s.arg(i);
        row[std::size_t(copy.fieldIndex(u"ГдеИзмеряется"_s))] =
            u"Котлоагрегат ТП-%1, паропровод острого пара"_s.arg(i % 40);
        row[std::size_t(copy.fieldIndex(u"Тип1"_s))] = u"Метран-100-ДИ"_s;
        row[std::size_t(copy.fieldIndex(u"Завод№1"_s))] = QString::number(100000 + i);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bench.adb"_s);
    {
        engine::Database database = bench::createDepartment(file);
        bench::writeRows(database, u"UCHET"_s, kRows, [](int i, bench::RowMaker& row) {
            row.set(u"НомерПП"_s, i + 1);
            row.set(u"ИзмерПараметр"_s, u"Температура питательной воды %1"_s.arg(i));
            row.set(u"ГдеИзмеряется"_s, u"Деаэратор ДСА-%1"_s.arg(i % 30));
        });
    }
    engine::Database database = engine::Database::open(file);
    registers::RegisterChain chain(*datamodel::findRegister(u"UCHET"_s));
    chain.openTable(database);
    chain.openWorkingCopy();
    dataset::WorkingCopy& copy = *chain.workingCopy();
    dataset::JournalFile journal(
        dir.filePath(u"UCHET.journal"_s),
        [&] { return dataset::JournalHeader{u"bench"_s, u"bench"_s, u"UCHET"_s, file, {}, 0, copy.fields()}; },
        [](const QString& reason) { std::printf("journal: %s\n", qPrintable(reason)); });
    const int text = copy.fieldIndex(u"ИзмерПараметр"_s);
    const auto journaled = [&](bool on) {
        copy.cancelChanges();
        copy.setJournal(on ? &journal : nullptr);
    };

    // Posting: an edit typed into a row, the row left, in series of 50 with and without, each
    // series after a save (whose first change makes the journal's file).
    std::vector<double> plain, withJournal, durable;
    for (int series = 0; series < kPosts / 50; ++series) {
        for (const bool on : {false, true}) {
            journaled(on);
            for (int i = 0; i < 50; ++i) {
                copy.setCurrentRow((series * 50 + i) * 7 % kRows);
                copy.setValue(text, u"Расход газа %1 %2"_s.arg(i).arg(on));
                const Clock::time_point start = Clock::now();
                copy.post();
                (on ? withJournal : plain).push_back(msSince(start));
                if (on) {
                    journal.waitDurable();
                    durable.push_back(msSince(start));
                }
            }
        }
    }
    const double extra = median(withJournal) - median(plain);
    std::printf("%-40s journal %7.3f ms   none %7.3f ms   extra %6.3f ms (target <= 2)%s\n", "post a row (median)",
                median(withJournal), median(plain), extra, extra <= 2.0 ? "" : "  MISSED");
    std::printf("  on the disk after the post (median)    %7.3f ms\n", median(durable));

    // Bulk commands, each until its record is in the file (what a killed program keeps); the
    // device flush follows on the journal's thread. The import reads a workbook of the rows.
    const std::vector<std::vector<QVariant>> rows = importedRows(copy, kRows);
    const std::vector<std::vector<QVariant>> copies(100, rows.front());
    const QString book = dir.filePath(u"import.xlsx"_s);
    office::ImportMapping mapping;
    mapping.firstRow = 2;
    {
        copy.appendRows(rows);
        const int key = copy.fieldIndex(u"N"_s); // the new rows have none yet
        copy.setFilter([key](const dataset::WorkingCopy& c, int stored) { return !c.storedNumber(stored, key); });
        office::exportTable(office::ExportFormat::Xlsx, office::WorkingCopySource(copy, {}), book, {});
        copy.setFilter(nullptr);
        copy.cancelChanges();
        for (std::size_t c = 0; c < copy.fields().size(); ++c) {
            if (copy.fields()[c].type != engine::FieldType::AutoInc)
                mapping.columns[copy.fields()[c].name] = int(c);
        }
    }
    const auto workbook = office::openWorkbook(book);
    const auto import = [&](bool on) {
        return bench::Timed{[&, on] {
                                journaled(on);
                                copy.setCurrentRow(kRows / 2);
                            },
                            [&] {
                                const office::ImportReport result =
                                    office::importSheet(*workbook, mapping, copy, dir.filePath(u"error.log"_s), book);
                                if (result.taken != kRows)
                                    std::printf("import took %d rows of %d\n", result.taken, kRows);
                            }};
    };
    const auto bulk = [&](const std::vector<std::vector<QVariant>>& added, bool on) {
        return bench::Timed{[&, on] {
                                journaled(on);
                                copy.setCurrentRow(kRows / 2);
                            },
                            [&] { copy.insertRows(added); }};
    };
    bench::Timed importPlain = import(false), importJournal = import(true);
    bench::bestOfEach(kRounds, {&importPlain, &importJournal});
    const Clock::time_point flushStart = Clock::now();
    journal.waitDurable();
    const double flushMs = msSince(flushStart);
    bench::report(40, ("import of " + bench::count(kRows) + " rows").constData(), "journal ", importJournal.best,
                  "none", importPlain.best, 1.2);
    std::printf("  then on the disk after                  %9.2f ms\n", flushMs);
    bench::Timed streamPlain = bulk(copies, false), streamJournal = bulk(copies, true);
    bench::bestOfEach(kRounds * 4, {&streamPlain, &streamJournal});
    bench::report(40, "stream entry of 100 copies", "journal ", streamJournal.best, "none", streamPlain.best, 1.2);

    // Restoring what a killed program left against importing the same rows, both journaled.
    bench::Timed insertJournal = bulk(rows, true);
    journaled(true);
    copy.insertRows(rows);
    journal.waitDurable();
    const dataset::JournalContents left = dataset::readJournal(journal.path());
    bench::Timed restore{[&] { journaled(true); },
                         [&] { copy.replay(dataset::readJournal(journal.path() + u".left"_s).steps); }};
    QFile::copy(journal.path(), journal.path() + u".left"_s);
    bench::bestOfEach(kRounds, {&importJournal, &insertJournal, &restore});
    bench::report(40, ("restore of " + bench::count(kRows) + " rows").constData(), "restore ", restore.best, "import",
                  importJournal.best, 1.5);
    bench::report(40, "  the same against the rows put in at once", "restore ", restore.best, "insert",
                  insertJournal.best, 1.5);
    journaled(false);
    return left.steps.empty() ? 1 : 0;
}
