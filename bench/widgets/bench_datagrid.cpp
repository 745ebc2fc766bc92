// The grid over a register of BENCH_ROWS rows (50 000 unless set) against the working copy alone, in the same run:
// opening (the copy loaded, then the grid laid out and painted once), scrolling from top to bottom a page at a time
// (each page painted; floors: reading the same cells' texts from the copy, and Qt's bare table view painting the same
// texts), and typing into a cell (a keystroke must not lay the grid out again).
#include "bench/common/size.h"
#include "platform/dataset/workingcopy.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/datagrid.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::rows(50000);
// ROUNDS counts only when it parses to a positive number. Unset, unreadable, zero or negative
// values leave 3 rounds, so best() runs its body at least once.
const int kRounds = qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3;

// Serves the whole register from memory and ignores the arguments of getRecords, so opening the
// copy costs no database work. applyUpdates returns an empty result and stores nothing.
class VectorProvider : public dataset::Provider
{
public:
    dataset::DataPacket packet;
    dataset::DataPacket getRecords(int, const QVariantMap&) override { return packet; }
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog&, int) override { return {}; }
};

// Returns the shortest of kRounds runs in milliseconds, which drops rounds slowed by other
// processes. The body runs again each round, so it must restore its own starting state.
double best(const std::function<void()>& run)
{
    double fastest = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// The ratio is ours divided by floor, so the floor must not be zero: 30 ms against 20 ms prints
// 1.50.
void report(const char* what, double ours, double floor)
{
    std::printf("%-44s %9.2f ms   floor %9.2f ms   ratio %5.2f\n", what, ours, floor, ours / floor);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    VectorProvider provider;
    QByteArray layout = R"({"titleLines": 4, "options": {"proportionalColumns": true}, "columns": [)";
    for (int column = 0; column < 16; ++column) {
        const QString name = u"Поле%1"_s.arg(column);
        // Every fourth column (3, 7, 11 and 15) is a date, and the row loop below uses the same
        // test, so values and field types agree.
        provider.packet.fields.push_back(
            {name, column % 4 == 3 ? engine::FieldType::Date : engine::FieldType::Char, 50});
        // The comma goes before every column but the first, which keeps the JSON valid. Dividing
        // by 4 puts columns 0 to 3 in group 0 and 12 to 15 in group 3.
        layout += QStringLiteral(R"(%1{"field": "%2", "width": 8, "title": "Заголовок~%2", "group": "Группа %3"})")
                      .arg(column ? u","_s : QString(), name)
                      .arg(column / 4)
                      .toUtf8();
    }
    layout += "]}";
    for (int row = 0; row < kRows; ++row) {
        std::vector<QVariant> values;
        for (int column = 0; column < 16; ++column) {
            // Dates repeat after 7000 rows, so 50 000 rows go through the range seven times and
            // begin an eighth.
            if (column % 4 == 3)
                values.emplace_back(QDate(2000, 1, 1).addDays(row % 7000));
            else
                values.emplace_back(u"Датчик %1, отметка %2 м"_s.arg(row).arg(column));
        }
        provider.packet.rows.push_back(std::move(values));
    }
    const widgets::ColumnLayout columns = widgets::ColumnLayout::fromJson(layout);

    dataset::WorkingCopy copy;
    copy.setProvider(&provider);
    // Closing first makes each round load the rows again instead of finding the copy already open.
    const double openFloor = best([&] {
        copy.close();
        copy.open();
    });
    widgets::DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    // The grid lets go of the copy before it is closed and reloaded, so each round attaches
    // afresh. The load is timed here too, so the ratio to the floor shows what the grid adds to
    // it.
    const double openOurs = best([&] {
        grid.setSource(nullptr, columns);
        copy.close();
        copy.open();
        grid.setSource(&copy, columns);
        QApplication::processEvents();
        // repaint() paints at once, where update() would only queue the painting and could leave
        // it outside the measured time.
        grid.viewport()->repaint();
    });
    report(("open " + bench::count(kRows) + " rows and paint").constData(), openOurs, openFloor);

    QApplication::processEvents();
    QScrollBar* bar = grid.verticalScrollBar();
    // At least 1, or the scrolling loops that add it would never advance.
    const int page = std::max(1, bar->pageStep());
    const int visibleRows = std::max(1, grid.viewport()->height() / grid.rowHeight(0));
    // The summed text lengths reach the exit code, so the compiler cannot drop the reads of the
    // floor loop as unused.
    qint64 sink = 0;
    // The page step is taken as a number of rows, so this walk matches the grid's scrolling while
    // one step of the bar is one row. The last page is cut at kRows.
    const double scrollFloor = best([&] {
        for (int top = 0; top < kRows; top += page) {
            for (int row = top; row < std::min(kRows, top + visibleRows); ++row) {
                for (int field = 0; field < 16; ++field)
                    sink += copy.value(row, field).toString().size();
            }
        }
    });
    int pages = 0;
    const double scrollOurs = best([&] {
        // Reset in each round, so the count printed below is that of one pass. With a maximum of
        // 100 and a page of 30 the stops are 0, 30, 60 and 90, four pages.
        pages = 0;
        for (int value = 0; value <= bar->maximum(); value += page, ++pages) {
            bar->setValue(value);
            grid.viewport()->repaint();
        }
    });
    std::printf("(%d pages of %d rows)\n", pages, visibleRows);
    report("scroll top to bottom, page by page", scrollOurs, scrollFloor);

    // Qt's own table view painting the same texts, the floor a grid cannot go below.
    QStandardItemModel plain(kRows, 16);
    // The texts come from the grid's own model, so both views draw the same strings. setItem hands
    // each item to the model, which deletes it.
    for (int row = 0; row < kRows; ++row) {
        for (int field = 0; field < 16; ++field)
            plain.setItem(row, field, new QStandardItem(grid.model()->index(row, field).data().toString()));
    }
    QTableView bare;
    bare.setModel(&plain);
    bare.resize(grid.size());
    // Equal size and column widths make both views show about the same cells on a page.
    for (int field = 0; field < 16; ++field)
        bare.setColumnWidth(field, grid.columnWidth(field));
    bare.show();
    QApplication::processEvents();
    QScrollBar* bareBar = bare.verticalScrollBar();
    const double scrollBare = best([&] {
        // Steps by its own bar's page, so its number of pages can differ from the one printed for
        // the grid.
        for (int value = 0; value <= bareBar->maximum(); value += bareBar->pageStep()) {
            bareBar->setValue(value);
            bare.viewport()->repaint();
        }
    });
    report("scroll, against Qt's bare table view", scrollOurs, scrollBare);

    // The order matters: the row and cell are made current first, because the line edit is then
    // looked up at the current index.
    copy.setCurrentRow(kRows / 2);
    grid.setCurrentIndex(grid.model()->index(kRows / 2, 0));
    auto* edit = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    edit->setFocus();
    constexpr int keys = 200;
    const double typing = best([&] {
        for (int i = 0; i < keys; ++i) {
            // The key code is 0, and the line edit inserts the event's text. Processing events
            // after each key counts the work it queued, such as repainting.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, u"ж"_s);
            QApplication::sendEvent(edit, &press);
            QApplication::processEvents();
        }
        // Later rounds start from an empty field, so the text does not grow from round to round.
        edit->clear();
    });
    std::printf("%-44s %9.3f ms a key (%d keys)\n",
                ("typing into a cell of row " + bench::count(kRows / 2)).constData(), typing / keys, keys);
    return sink == 42 ? 1 : 0;
}
