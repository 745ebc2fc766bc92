// A UCHET register of BENCH_ROWS rows (20 000 unless set) printed to PDF through its delivered template against a bare
// QPdfWriter drawing the same cells' texts with no layout (fixed rows, no header, no wrapping
// measure), in one run; then the time from a caption's click to the preview's first page on the
// screen. Run with QT_QPA_PLATFORM=offscreen.
#include "bench/common/size.h"
#include "bench/common/department.h"
#include "bench/common/timing.h"
#include "platform/reports/datasource.h"
#include "platform/reports/private/pageview.h"
#include "platform/reports/report.h"
#include "platform/reports/reportpreview.h"
#include "workstation/registers/departmentregisters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(20000);
constexpr int kRounds = 3;

void fill(const QString& file)
{
    static const QStringList places{u"Котлоагрегат ТП-%1, паропровод острого пара"_s, u"Турбина Т-%1, маслосистема"_s,
                                    u"Деаэратор ДСА-%1"_s, u"Ёмкость запаса конденсата %1"_s};
    engine::Database database = bench::createDepartment(file);
    bench::writeRows(database, u"UCHET"_s, kRows, [](int i, bench::RowMaker& row) {
        row.set(u"НомерПП"_s, i + 1);
        row.set(u"КодВида"_s, 1 + i % 9);
        row.set(u"ИзмерПараметр"_s, u"Давление пара %1"_s.arg(i % 97));
        row.set(u"ГдеИзмеряется"_s, places.at(i % places.size()).arg((i * 7919) % 900));
        row.set(u"ПределИзмерения"_s, u"0-16 МПа"_s);
        row.set(u"Тип1"_s, u"Метран-100-ДИ"_s);
        row.set(u"Погрешность1"_s, u"0,25"_s);
        row.set(u"Завод№1"_s, QString::number(100000 + (i * 31) % 899999));
        row.set(u"ДатаИзготовления1"_s, QDate(2000 + i % 24, 1 + i % 12, 1 + i % 28));
        row.set(u"Тип2"_s, u"Диск-250"_s);
        row.set(u"Погрешность2"_s, u"0,5"_s);
        row.set(u"Завод№2"_s, QString::number(200000 + (i * 17) % 799999));
    });
}

// The floor: the same texts onto the same pages, one line a cell at fixed places.
void barePdf(const reports::DataSource& source, const reports::ReportTemplate& t, const QString& path)
{
    std::vector<int> fields;
    for (const reports::Column& c : t.columns)
        fields.push_back(source.fieldIndex(c.field));
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(t.pageSize), t.orientation, QMarginsF()));
    QPainter painter(&writer);
    QFont font(t.dataFont.family);
    font.setPixelSize(125);
    painter.setFont(font);
    const double width = 11.2 * 1200 / 25.4;
    const double rowHeight = 180;
    const double bottom = writer.height() - 500;
    double y = 500;
    for (int row = 0; row < source.rowCount(); ++row) {
        if (y + rowHeight > bottom) {
            writer.newPage();
            y = 500;
        }
        double x = 700;
        for (int field : fields) {
            painter.drawText(QRectF(x, y, width, rowHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, source.text(row, field));
            x += width;
        }
        y += rowHeight;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"department.adb"_s);
    fill(file);
    const engine::Database database = engine::Database::open(file);
    registers::DepartmentRegisters chains;
    chains.openTables(database);
    chains.openWorkingCopies();
    registers::RegisterChain* uchet = chains.chain(u"UCHET"_s);
    const reports::ModelSource source(uchet->info().reportSource, uchet->dataSource());
    const reports::ReportInputs inputs{{&source}, {{u"department"_s, u"Цех ТАИ"_s}}};
    const reports::ReportTemplate t =
        reports::ReportTemplate::load(QStringLiteral(DELIVERED_REPORTS) + u"/Приборы учета тепловой этергии (техучет).frf"_s);

    int pages = 0;
    const double prepare = bench::bestOf(kRounds, [&] { pages = reports::Report(t, inputs).pageCount(); });
    const QString pdf = dir.filePath(u"report.pdf"_s);
    const double report = bench::bestOf(kRounds, [&] { reports::Report(t, inputs).savePdf(pdf); });
    const double bare = bench::bestOf(kRounds, [&] { barePdf(source, t, dir.filePath(u"bare.pdf"_s)); });
    std::printf("%d rows, %d pages (%lld KB of PDF)\n", kRows, pages, QFile(pdf).size() / 1024);
    std::printf("report to PDF: %9.1f ms (of which prepared: %.1f ms)\n", report, prepare);
    std::printf("bare QPdfWriter: %7.1f ms\n", bare);
    std::printf("ratio: %.2f (at most 2)\n", report / bare);

    // From the click to the first page drawn on the screen: prepare, open the window, paint.
    const double firstPage = bench::bestOf(kRounds, [&] {
        auto* window = new reports::ReportPreview(std::make_unique<reports::Report>(t, inputs), {}, inputs);
        window->show();
        window->pageView()->viewport()->repaint();
        delete window;
    });
    std::printf("first page in the preview: %.1f ms (at most 1000)\n", firstPage);
    return 0;
}
