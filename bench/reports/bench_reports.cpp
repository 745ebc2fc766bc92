// A UCHET register of BENCH_ROWS rows (20 000 unless set) printed to PDF through its delivered template against a bare
// QPdfWriter drawing the same cells' texts with no layout (fixed rows, no header, no wrapping
// measure), in one run; then the time from a caption's click to the preview's first page on the
// screen against reading every cell and drawing the first page's texts bare in a window, and the
// longest the preview's window waited for its events while the rest of the pages were laid out.
// Run with QT_QPA_PLATFORM=offscreen.
#include "bench/common/department.h"
#include "bench/common/size.h"
#include "bench/common/timing.h"
#include "bench/common/window.h"
#include "platform/reports/datasource.h"
#include "platform/reports/private/pageview.h"
#include "platform/reports/report.h"
#include "platform/reports/reportpreview.h"
#include "workstation/registers/departmentregisters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(20000);
constexpr int kRounds = 3;

// Each value follows from the row number, so two runs print the same register. Row i = 10 takes
// place 10 % 4 = 2 with the number 10 * 7919 % 900 = 890, which gives "Деаэратор ДСА-890".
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
        // With 20 000 rows i * 31 stays below 899 999, so the remainder never wraps and every row
        // gets its own six-digit number.
        row.set(u"Завод№1"_s, QString::number(100000 + (i * 31) % 899999));
        // The day ends at 28, so each combination is a real date, February included: i = 27 gives
        // 28 April 2003.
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
            painter.drawText(QRectF(x, y, width, rowHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             source.text(row, field));
            x += width;
        }
        y += rowHeight;
    }
}

// The floor of the first page: every cell read, as a report must take them, and the texts of
// the rows of one page drawn in a window at fixed places.
class BarePage : public QWidget
{
public:
    BarePage(const reports::DataSource& source, const reports::ReportTemplate& t) : m_source(source)
    {
        for (const reports::Column& c : t.columns)
            m_fields.push_back(source.fieldIndex(c.field));
        m_font = QFont(t.dataFont.family);
        m_font.setPixelSize(12);
        resize(1280, 860);
    }
    void read()
    {
        m_texts.clear();
        m_texts.reserve(std::size_t(m_source.rowCount()) * m_fields.size());
        for (int row = 0; row < m_source.rowCount(); ++row) {
            for (int field : m_fields)
                m_texts.push_back(m_source.text(row, field));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setFont(m_font);
        const int rows = std::min(40, int(m_texts.size() / std::max<std::size_t>(1, m_fields.size())));
        for (int row = 0; row < rows; ++row) {
            for (std::size_t c = 0; c < m_fields.size(); ++c)
                painter.drawText(QRectF(20 + 60 * double(c), 20 + 18 * row, 60, 18),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                 m_texts[std::size_t(row) * m_fields.size() + c]);
        }
    }

private:
    const reports::DataSource& m_source;
    std::vector<int> m_fields;
    QFont m_font;
    std::vector<QString> m_texts;
};

// Shown, and the events handled until its pages have been painted on the screen once: whatever
// the window does first (a slice of the layout, say) is part of the wait.
void show(reports::ReportPreview& window)
{
    struct PaintWatch : QObject
    {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    window.pageView()->viewport()->installEventFilter(&watch);
    window.show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.pageView()->viewport()->removeEventFilter(&watch);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    const reports::ReportTemplate t = reports::ReportTemplate::load(QStringLiteral(DELIVERED_REPORTS) +
                                                                    u"/Приборы учета тепловой этергии (техучет).frf"_s);

    int pages = 0;
    const double prepare = bench::bestOf(kRounds, [&] { pages = reports::Report(t, inputs).pageCount(); });
    const QString pdf = dir.filePath(u"report.pdf"_s);
    bench::Timed report{[] {}, [&] { reports::Report(t, inputs).savePdf(pdf); }};
    bench::Timed bare{[] {}, [&] { barePdf(source, t, dir.filePath(u"bare.pdf"_s)); }};
    bench::bestOfEach(kRounds, {&report, &bare});
    std::printf("%d rows, %d pages (%lld KB of PDF), all laid out in %.1f ms\n", kRows, pages, QFile(pdf).size() / 1024,
                prepare);
    bench::report(30, "report to PDF", "", report.best, "bare QPdfWriter", bare.best, 2);

    // From the click to the first page drawn on the screen: the rows taken, the window opened,
    // the first page laid out and painted.
    BarePage barePage(source, t);
    barePage.show();
    bench::Timed firstPage{bench::settleWindow, [&] {
                               auto* window =
                                   new reports::ReportPreview(std::make_unique<reports::Report>(t, inputs), {}, inputs);
                               show(*window);
                               delete window;
                           }};
    bench::Timed floor{bench::settleWindow, [&] {
                           barePage.read();
                           barePage.repaint();
                       }};
    bench::bestOfEach(kRounds, {&firstPage, &floor});
    bench::report(30, "first page on screen", "", firstPage.best, "read + bare page", floor.best, 2);
    std::printf("%-30s %9.2f ms (target <= 1000)%s\n", "first page on screen", firstPage.best,
                firstPage.best <= 1000 ? "" : "  MISSED");

    // The rest laid out while the window goes on answering: the longest wait of a timer asking
    // every 10 ms, from the first page on the screen.
    auto* window = new reports::ReportPreview(std::make_unique<reports::Report>(t, inputs), {}, inputs);
    show(*window);
    QElapsedTimer since;
    QElapsedTimer all;
    double longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
        if (window->report().isLaidOut())
            loop.quit();
    });
    all.start();
    since.start();
    tick.start();
    loop.exec();
    std::printf("%-30s %9.2f ms, longest pause %.2f ms (target <= 200)%s\n", "rest of the pages laid out",
                double(all.nsecsElapsed()) / 1e6, longest, longest <= 200 ? "" : "  MISSED");
    delete window;
    return 0;
}
