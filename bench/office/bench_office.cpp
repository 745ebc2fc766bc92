// Import of a sheet of BENCH_ROWS rows (50 000 unless set) and 17 columns and export of the same
// register to each format, each against the library alone on the same data in the same run: for
// the .xlsx import, libzip and QXmlStreamReader over the same parts; for the .xlsx export,
// libxlsxwriter writing the same cells in its constant-memory mode, as ours does; for .docx,
// libzip packing the same document; for RTF and CSV, the same bytes written with stdio from text
// made beforehand. An export writes a new file and syncs it before it replaces the old one
// (QSaveFile): each writer's file is written anew and synced too, so both sides pay the same
// disk. Prints the best of five rounds and the ratio, and for the xlsx and CSV exports the most
// heap they held above what was in use before. Name measurements (import, xlsx, docx, rtf, csv)
// to run only those.
#include "platform/office/sheetimport.h"
#include "platform/office/tableexport.h"
#include "platform/office/workbook.h"

#include "platform/dataset/workingcopy.h"

#include "bench/common/size.h"
#include "bench/common/timing.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;

namespace {

const int kRows = bench::rows(50000);
constexpr int kColumns = 17;
constexpr int kRounds = 5;
constexpr double kTarget = 1.5; // each format against its library alone

// A register like UCHET: text of register widths, a few numbers and two dates.
dataset::Fields registerFields()
{
    dataset::Fields fields;
    for (int c = 0; c < kColumns; ++c) {
        if (c == 0 || c == 9)
            fields.push_back({u"Число%1"_s.arg(c), FieldType::Integer});
        else if (c == 4 || c == 5)
            fields.push_back({u"Дата%1"_s.arg(c), FieldType::Date});
        else
            fields.push_back({u"Текст%1"_s.arg(c), FieldType::Char, c == 3 ? 100 : 30});
    }
    return fields;
}

QVariant cellValue(int row, int column)
{
    switch (column) {
    case 0:
        return qlonglong(row + 1);
    case 9:
        return qlonglong((row * 7) % 1000);
    case 4:
    case 5:
        return QDate(1990, 1, 1).addDays((row * 13 + column) % 12000);
    case 3:
        return u"Котлоагрегат ТП-%1, паропровод острого пара; \"узел\" %2"_s.arg(row % 900).arg(row % 17);
    default:
        return u"Метран-%1-ДИ %2"_s.arg(row % 400).arg(column);
    }
}

class Register : public dataset::Provider
{
public:
    explicit Register(int rows) : m_rows(rows) {}
    dataset::DataPacket getRecords(int, const QVariantMap&) override
    {
        dataset::DataPacket packet;
        packet.fields = registerFields();
        for (int r = 0; r < m_rows; ++r) {
            std::vector<QVariant> row;
            for (int c = 0; c < kColumns; ++c)
                row.push_back(cellValue(r, c));
            packet.rows.push_back(std::move(row));
        }
        return packet;
    }
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog&, int) override { return {}; }

private:
    int m_rows;
};

template <typename Run> double timed(Run&& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ours and the floor in turns, so that both see the same load of a shared machine; the best
// round of each.
template <typename Ours, typename Floor>
void compare(const char* what, Ours&& ours, const char* floorName, Floor&& floor)
{
    double bestOurs = 1e300;
    double bestFloor = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        bestFloor = std::min(bestFloor, timed(floor));
        bestOurs = std::min(bestOurs, timed(ours));
    }
    bench::report(28, what, "", bestOurs, floorName, bestFloor, kTarget);
    std::fflush(stdout);
}

// A writer's file to disk, as QSaveFile puts an export before it replaces the target.
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ::fdatasync(fd);
    ::close(fd);
}

// The cells written with libxlsxwriter alone: with texts shared, the workbook the import reads;
// with constant memory, what the export does.
void writeWithLibrary(const QString& path, const std::vector<std::vector<QByteArray>>& texts, bool constantMemory)
{
    QByteArray temporaries = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = temporaries.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QVariant v = cellValue(r, c);
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime moment{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &moment, date);
            } else if (v.typeId() == QMetaType::LongLong) {
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       texts[std::size_t(r)][std::size_t(c)].constData(), nullptr);
            }
        }
    }
    workbook_close(book);
}

// libzip and QXmlStreamReader alone over the parts the reader reads.
qint64 parseWithLibraries(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    qint64 tokens = 0;
    for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_file_t* file = zip_fopen(archive, part, 0);
        QXmlStreamReader xml;
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::Invalid) {
                const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
                if (got <= 0)
                    break;
                xml.addData(buffer.first(got));
                continue;
            }
            ++tokens;
        }
        zip_fclose(file);
    }
    zip_discard(archive);
    return tokens;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&](const QString& name) { return only.isEmpty() || only.contains(name); };
    QTemporaryDir folder;
    QDir::setCurrent(folder.path()); // the import's error.log goes there

    Register provider(kRows);
    dataset::WorkingCopy copy;
    copy.setProvider(&provider);
    copy.open();
    std::vector<std::vector<QByteArray>> texts(kRows);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            texts[std::size_t(r)].push_back(office::cellText(cellValue(r, c)).toUtf8());
    }
    std::map<QString, QString> titles;
    const office::WorkingCopySource source(copy, titles);
    std::printf("%d rows x %d columns, best of %d\n", kRows, kColumns, kRounds);

    if (wanted(u"import"_s)) {
        const QString book = folder.filePath(u"register.xlsx"_s);
        writeWithLibrary(book, texts, false);
        const auto floor = [&] { parseWithLibraries(book); };
        compare(
            "xlsx read (our reader)",
            [&] {
                const auto workbook = office::openWorkbook(book);
                int rows = 0;
                workbook->readRows(0, [&](const office::SheetRow&) { return ++rows, true; });
            },
            "libzip + QXmlStreamReader", floor);
        office::ImportMapping mapping;
        for (int c = 0; c < kColumns; ++c)
            mapping.columns[copy.fields()[std::size_t(c)].name] = c;
        compare(
            "xlsx import into a copy",
            [&] {
                dataset::WorkingCopy target;
                Register empty(0);
                target.setProvider(&empty);
                target.open();
                office::importSheet(*office::openWorkbook(book), mapping, target, u"error.log"_s, book);
            },
            "libzip + QXmlStreamReader", floor);
    }
    // The writers: each format of ours against the library alone (or, for the text formats,
    // stdio writing the same text made beforehand).
    const auto file = [&](const char* suffix) { return folder.filePath(u"export."_s + QLatin1StringView(suffix)); };
    // The most heap an export holds above what was in use before, seen at each progress step.
    const auto heldHeap = [&](office::ExportFormat format, const char* suffix) {
        const std::size_t before = mallinfo2().uordblks;
        std::size_t most = 0;
        office::exportTable(format, source, file(suffix), {}, [&](int, int) {
            most = std::max(most, mallinfo2().uordblks);
            return true;
        });
        return double(most > before ? most - before : 0) / 1024.0;
    };
    if (wanted(u"xlsx"_s)) {
        compare(
            "xlsx export", [&] { office::exportTable(office::ExportFormat::Xlsx, source, file("xlsx"), {}); },
            "libxlsxwriter alone",
            [&] {
                QFile::remove(file("lib.xlsx"));
                writeWithLibrary(file("lib.xlsx"), texts, true);
                syncFile(file("lib.xlsx"));
            });
        std::printf("  heap held by the xlsx export %9.0f KB, by the CSV export %.0f KB\n",
                    heldHeap(office::ExportFormat::Xlsx, "xlsx"), heldHeap(office::ExportFormat::Csv, "csv"));
    }
    if (wanted(u"docx"_s)) {
        office::exportTable(office::ExportFormat::Docx, source, file("docx"), {});
        QByteArray document;
        {
            int error = 0;
            zip_t* archive = zip_open(QFile::encodeName(file("docx")).constData(), ZIP_RDONLY, &error);
            zip_stat_t stat;
            zip_stat(archive, "word/document.xml", 0, &stat);
            document.resize(qsizetype(stat.size));
            zip_file_t* part = zip_fopen(archive, "word/document.xml", 0);
            zip_fread(part, document.data(), stat.size);
            zip_fclose(part);
            zip_discard(archive);
        }
        compare(
            "docx export", [&] { office::exportTable(office::ExportFormat::Docx, source, file("docx"), {}); },
            "libzip packing the same document",
            [&] {
                int error = 0;
                zip_t* archive =
                    zip_open(QFile::encodeName(file("lib.docx")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
                zip_file_add(archive, "word/document.xml",
                             zip_source_buffer(archive, document.constData(), zip_uint64_t(document.size()), 0), 0);
                zip_close(archive);
                syncFile(file("lib.docx"));
            });
    }
    const auto plainFloor = [&](const char* name, const std::vector<QByteArray>& cells, const QByteArray& between,
                                const QByteArray& rowStart, const QByteArray& rowEnd) {
        return [&, name, between, rowStart, rowEnd] {
            QFile::remove(file(name));
            FILE* out = std::fopen(QFile::encodeName(file(name)).constData(), "wb");
            std::setvbuf(out, nullptr, _IOFBF, 1 << 20); // written in pieces as large as ours
            for (int r = 0; r < kRows; ++r) {
                std::fwrite(rowStart.constData(), 1, std::size_t(rowStart.size()), out);
                for (int c = 0; c < kColumns; ++c) {
                    const QByteArray& cell = cells[std::size_t(r * kColumns + c)];
                    if (c > 0)
                        std::fwrite(between.constData(), 1, std::size_t(between.size()), out);
                    std::fwrite(cell.constData(), 1, std::size_t(cell.size()), out);
                }
                std::fwrite(rowEnd.constData(), 1, std::size_t(rowEnd.size()), out);
            }
            std::fflush(out);
            ::fdatasync(fileno(out));
            std::fclose(out);
        };
    };
    if (wanted(u"csv"_s)) {
        std::vector<QByteArray> cells;
        for (const auto& row : texts) {
            for (const QByteArray& text : row)
                cells.push_back(text.contains(';') || text.contains('"')
                                    ? '"' + QByteArray(text).replace("\"", "\"\"") + '"'
                                    : text);
        }
        compare(
            "csv export", [&] { office::exportTable(office::ExportFormat::Csv, source, file("csv"), {}); },
            "stdio, text made beforehand", plainFloor("lib.csv", cells, ";", {}, "\r\n"));
    }
    if (wanted(u"rtf"_s)) {
        std::vector<QByteArray> cells;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                QByteArray escaped = "\\pard\\intbl ";
                for (const QChar ch : office::cellText(cellValue(r, c))) {
                    if (ch.unicode() < 0x80)
                        escaped += char(ch.unicode());
                    else
                        escaped += "\\u" + QByteArray::number(qint16(ch.unicode())) + '?';
                }
                cells.push_back(escaped + "\\cell\n");
            }
        }
        QByteArray rowStart = "\\trowd\\trgaph57\\trleft0";
        for (int c = 0; c < kColumns; ++c)
            rowStart += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\b"
                        "rdrw10\\cellx" +
                        QByteArray::number((c + 1) * 900);
        compare(
            "rtf export", [&] { office::exportTable(office::ExportFormat::Rtf, source, file("rtf"), {}); },
            "stdio, text made beforehand", plainFloor("lib.rtf", cells, {}, rowStart + "\n", "\\row\n"));
    }
    return 0;
}
