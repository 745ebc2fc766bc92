/*
 * Drives a DataGrid over a WorkingCopy of sample records with synthetic mouse, key and paint
 * events, then checks both sides: the grid's cursor, editor, selection, geometry and pixels, and
 * the copy's state, values and change log. Before a test the fixture chains a provider to a copy
 * and the copy to a shown grid, and takes them down in reverse afterwards. Tests act through the
 * small helpers that find cells, click them, fetch the open editor and type into it. Tests with a
 * companion ending in _data run once per row of it, with a fresh fixture for each row.
 */
#include "platform/dataset/workingcopy.h"
#include "platform/dataset/workingcopymodel.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/gridheader.h"
#include "platform/widgets/grid/private/proportionalwidths.h"
#include "platform/widgets/grid/private/rowheader.h"
#include "platform/widgets/shell/messageservice.h"
#include "platform/widgets/shell/programstyle.h"
#include "tests/widgets/eventcounter.h"
#include "tests/widgets/memoryprovider.h"

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <numeric>

using dataset::WorkingCopy;
using widgets::DataGrid;

namespace {

// The columns stand in the order of the Column enum below, and the widths count characters, not
// pixels. The "~" in the first title is a line break in the two-line header; a screen reader is
// given a space there.
const char* layoutJson = R"({"titleLines": 2, "columns": [
    {"field": "Имя", "width": 10, "title": "Имя~записи"},
    {"field": "Количество", "width": 6},
    {"field": "Допуск", "width": 6, "title": "допуск", "group": "Права", "checkbox": true},
    {"field": "Пароль", "width": 8, "masked": true}
]})";

// Unscoped on purpose of use: the values go straight into calls that take an int column. They
// match the layout's order and also the field numbers the tests pass to the copy, so that value(2)
// is the Flag field. A change of order has to be made in all three places.
enum Column
{
    Name,
    Count,
    Flag,
    Password
};

} // namespace

using namespace Qt::Literals::StringLiterals;

// Qt Test runs the private slots that take no arguments, so the helpers above that section are not
// run as tests, and showWith, which stands among the slots, is kept out by its parameters.
class DataGridTest : public QObject
{
    Q_OBJECT

    MemoryProvider provider;
    // The grid works on this object through the bare pointer given to setSource, so the copy has
    // to outlive the grid.
    std::unique_ptr<WorkingCopy> copy;
    // Stays the owner even while a test puts the grid into a window. Such a test takes the grid
    // out again before the window is destroyed, since a parent widget deletes its children.
    std::unique_ptr<DataGrid> grid;
    // Borrowed: the message service owns the recorder after init, so this is for use only while
    // that recorder is installed.
    widgets::RecordingMessageService* messages = nullptr;

    // The index comes from the model the view itself shows, so it can be compared with
    // currentIndex() directly.
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }

    // In viewport coordinates, which is what events sent to the viewport expect; it takes account
    // of scrolling.
    QPoint centre(int row, int column) const { return grid->visualRect(cell(row, column)).center(); }

    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event is addressed to the viewport itself, even where an editor covers the cell. To
        // click in the editor, a test sends the event to editor().
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, centre(row, column));
    }

    // Looks for a visible child at the middle of the current cell. The result is null when no
    // editor is open there, as on a check box or in a read-only grid, so it doubles as a test for
    // an open editor.
    QLineEdit* editor() const
    {
        const QModelIndex current = grid->currentIndex();
        return qobject_cast<QLineEdit*>(grid->viewport()->childAt(centre(current.row(), current.column())));
    }

    // Typed one character at a time: Cyrillic does not pass QTest::keyClicks.
    static void type(QWidget* target, const QString& text)
    {
        for (const QChar ch : text) {
            // Key code 0 leaves the text as the only content, so the target treats it as plain
            // input. No release is sent, and the event reaches the target whether or not it has
            // focus.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
        }
    }

private slots:
    // Called by Qt Test before every test function and every data row, so no test sees another's
    // edits, options or messages.
    void init()
    {
        // Six records, rows 0 to 5. Expected row counts and values such as "Запись 2" in the tests
        // rest on this packet, which must be in place before open() reads it.
        provider.packet = samplePacket(6);
        provider.applied.clear();
        provider.refusal.clear();
        copy = std::make_unique<WorkingCopy>();
        copy->setProvider(&provider);
        copy->open();
        grid = std::make_unique<DataGrid>();
        grid->setSource(copy.get(), widgets::ColumnLayout::fromJson(layoutJson));
        grid->resize(700, 400);
        grid->show();
        // Sizes, cell rectangles and grabbed pixels are read right after this, so the window has
        // to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        // Taken before the move below, after which the unique_ptr is empty.
        messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));
    }

    void cleanup()
    {
        // The grid goes first because it still refers to the copy.
        grid.reset();
        copy.reset();
        widgets::MessageService::install(nullptr);
    }

    void widthsFromCharacters()
    {
        // The width of a "0" is the unit of the layout's widths. With a digit of 8 pixels, width
        // 10 has to give at least 80 pixels and fewer than 98, so padding may not add up to
        // another character and 10 pixels more.
        const int charWidth = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        QVERIFY(grid->columnWidth(Name) >= 10 * charWidth);
        QVERIFY(grid->columnWidth(Name) < 11 * charWidth + 10);
        QVERIFY(grid->columnWidth(Count) < grid->columnWidth(Name));
        // The layout asks for two title lines, so the header needs the height of two even above
        // columns whose title takes one.
        QVERIFY(grid->horizontalHeader()->height() >= 2 * grid->titleHeader()->lineHeight());
        QVERIFY(!grid->titleHeader()->grab().isNull());
    }

    // The grid shown with the test's layout and these options, at the given width.
    void showWith(const std::function<void(widgets::GridOptions&)>& set, int width = 700)
    {
        // Read afresh on each call, so options set by an earlier call do not carry over.
        widgets::ColumnLayout layout = widgets::ColumnLayout::fromJson(layoutJson);
        set(layout.options);
        grid->setSource(copy.get(), layout);
        grid->resize(width, grid->height());
        // Lets pending layout and resize events run, so callers can read the final geometry at
        // once.
        QApplication::processEvents();
    }

    // The cast is unchecked and holds as long as the grid's vertical header is a RowHeader.
    const widgets::RowHeader& rowHeader() const { return *static_cast<widgets::RowHeader*>(grid->verticalHeader()); }

    // The columns fill the cells' area at every width, each by its layout width's share; the row
    // indicator takes its share of the grid with them, never narrower than its numbers, or
    // keeps the width of its numbers.
    void proportionalColumnsFillTheWidth_data()
    {
        // Four widths with both indicator modes make eight rows. The column names and types here
        // must match the QFETCH calls in the test.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("indicatorGrows");
        for (const bool grows : {true, false}) {
            for (const int width : {300, 700, 1400, 2600})
                QTest::addRow("%d px, indicator %s", width, grows ? "grows" : "fixed") << width << grows;
        }
    }

    void proportionalColumnsFillTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, indicatorGrows);
        // Measured while the columns still have their layout widths; these are the shares the
        // proportional widths are compared with.
        std::vector<int> layoutWidths;
        for (int column = Name; column <= Password; ++column)
            layoutWidths.push_back(grid->columnWidth(column));
        const int layoutTotal = std::accumulate(layoutWidths.begin(), layoutWidths.end(), 0);

        showWith(
            [&](widgets::GridOptions& o) {
                o.proportionalColumns = true;
                o.proportionalIndicator = indicatorGrows;
            },
            width);
        // The indicator is scaled as if it were one more column. With numbers 30 wide and columns
        // of 270, a space of 600 gives 30 * 600 / 300 = 60; a space of 150 would give 15, so the
        // natural 30 stays.
        const int natural = rowHeader().naturalWidth();
        const int grown = int(
            std::lround(natural * double(grid->viewport()->width() + rowHeader().width()) / (layoutTotal + natural)));
        QVERIFY(std::abs(rowHeader().width() - (indicatorGrows ? std::max(natural, grown) : natural)) <= 1);
        const int cells = grid->viewport()->width();
        // The cells' area is shared by layout width alone. One pixel of leeway covers the rounding
        // of the edges.
        for (int column = Name; column <= Password; ++column)
            QVERIFY2(std::abs(grid->columnWidth(column) - layoutWidths[size_t(column)] * cells / double(layoutTotal)) <=
                         1,
                     qPrintable(QString::number(column)));
        // Single columns may be a pixel off, but the last edge must meet the area's edge exactly:
        // a pixel less leaves a gap, a pixel more brings up the horizontal scroll bar.
        QCOMPARE(grid->columnViewportPosition(Password) + grid->columnWidth(Password), cells);
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    }

    // Shares of the width, floors taken while there is room for them, edges rounded.
    void proportionalWidths_data()
    {
        // Shares are fractions of the width, floors the least pixels for each column; an empty
        // floor list sets none.
        QTest::addColumn<std::vector<double>>("shares");
        QTest::addColumn<std::vector<int>>("floors");
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<int>>("widths");
        // The running edges are rounded, not the widths: 50.5, 75.75 and 101 become 51, 76 and
        // 101, which gives 51, 25 and 25 and loses no pixel.
        QTest::newRow("edges rounded") << std::vector<double>{0.5, 0.25, 0.25} << std::vector<int>{} << 101
                                       << std::vector<int>{51, 25, 25};
        // A tenth of 200 is 20, below the floor of 30. The column takes 30 and the other two split
        // the remaining 170 evenly.
        QTest::newRow("floor taken") << std::vector<double>{0.1, 0.45, 0.45} << std::vector<int>{30, 0, 0} << 200
                                     << std::vector<int>{30, 85, 85};
        // Half of 200 is already above 40, so the floor changes nothing.
        QTest::newRow("floor not needed")
            << std::vector<double>{0.5, 0.5} << std::vector<int>{40, 0} << 200 << std::vector<int>{100, 100};
        // The first two shares come to 20 each, under their floors of 30 and 25. With both floors
        // taken, 200 - 55 = 145 is left for the third.
        QTest::newRow("one floor calls for another")
            << std::vector<double>{0.1, 0.1, 0.8} << std::vector<int>{30, 25, 0} << 200
            << std::vector<int>{30, 25, 145};
        // A floor of 300 cannot be met within 200, so the plain shares apply.
        QTest::newRow("no room for the floor")
            << std::vector<double>{0.5, 0.5} << std::vector<int>{300, 0} << 200 << std::vector<int>{100, 100};
        // Shares adding up to 1.5 are not scaled back to 1: the columns get 100 and 50 and
        // together run past the width of 100.
        QTest::newRow("widened beyond the width")
            << std::vector<double>{1.0, 0.5} << std::vector<int>{} << 100 << std::vector<int>{100, 50};
        // Rounded edges alone would give 1 and 0. A column never drops below one pixel here, so
        // the sum may exceed the width.
        QTest::newRow("no width") << std::vector<double>{0.5, 0.5} << std::vector<int>{} << 1 << std::vector<int>{1, 1};
    }

    void proportionalWidths()
    {
        QFETCH(std::vector<double>, shares);
        QFETCH(std::vector<int>, floors);
        QFETCH(int, width);
        QFETCH(std::vector<int>, widths);
        // The calculation is called directly, without the grid, so the expected pixels are exact
        // and depend on no font or style.
        QCOMPARE(widgets::proportionalWidths(shares, floors, width), widths);
    }

    // A column the user resizes keeps its new share of the width.
    void resizedColumnKeepsItsShare()
    {
        showWith([](widgets::GridOptions& o) {
            o.proportionalColumns = true;
            // With a fixed indicator, all the width added below goes to the cells' area, so adding
            // that area's own width doubles it.
            o.proportionalIndicator = false;
        });
        const int before = grid->viewport()->width();
        // Read before Count is widened: the check at the end thus also shows that widening Count
        // leaves Name's width alone.
        const int name = grid->columnWidth(Name);
        grid->setColumnWidth(Count, 300);                     // as a user would drag it
        grid->resize(grid->width() + before, grid->height()); // the cells' area doubles
        QTRY_COMPARE(grid->viewport()->width(), 2 * before);
        // 300 pixels in the old area are 600 in one twice as wide; one pixel is allowed for
        // rounding.
        QVERIFY(std::abs(grid->columnWidth(Count) - 600) <= 1);
        QVERIFY(std::abs(grid->columnWidth(Name) - 2 * name) <= 1);
    }

    // Unless told otherwise, a column dragged wider than the cells' area stops at its width.
    void columnWidthLimit_data()
    {
        QTest::addColumn<bool>("unlimited");
        QTest::newRow("limited") << false;
        QTest::newRow("unlimited") << true;
    }

    void columnWidthLimit()
    {
        QFETCH(bool, unlimited);
        showWith([&](widgets::GridOptions& o) {
            o.proportionalColumns = true;
            o.unlimitedColumnWidth = unlimited;
        });
        const int cells = grid->viewport()->width();
        QHeaderView* titles = grid->horizontalHeader();
        // The last pixel of the Name title. A press here grabs the border and starts a resize
        // instead of a click on the title.
        const int edge = titles->sectionViewportPosition(Name) + titles->sectionSize(Name) - 1;
        const int y = titles->height() / 2;
        QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        // The drag goes in steps of a quarter of the cells' area to three times that width past
        // the border, so the limit is met on the way and then exceeded by far.
        for (int x = edge; x <= edge + 3 * cells; x += cells / 4)
            QTest::mouseMove(titles->viewport(), QPoint(x, y));
        QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(edge + 3 * cells, y));
        if (unlimited)
            QVERIFY(grid->columnWidth(Name) > 2 * cells);
        else
            QCOMPARE(grid->columnWidth(Name), cells);
        // Brings Name back to a small width, so that the second half tests Count by itself.
        grid->resizeColumnToContents(Name);
        // The limit holds for widths set by code as well as for those dragged with the mouse.
        grid->setColumnWidth(Count, 3 * cells);
        QCOMPARE(grid->columnWidth(Count), unlimited ? 3 * cells : cells);
    }

    // Without row lines the indicator is one strip: the pixels where the lines between the
    // numbers would be are those of the strip around them.
    void indicatorRowLines_data()
    {
        QTest::addColumn<bool>("rowLines");
        QTest::newRow("with row lines") << true;
        QTest::newRow("without") << false;
    }

    void indicatorRowLines()
    {
        QFETCH(bool, rowLines);
        showWith([&](widgets::GridOptions& o) { o.indicatorRowLines = rowLines; });
        const QImage image = grid->verticalHeader()->grab().toImage();
        const int x = 2; // beside the numbers
        // The last pixel row of row 0, where a line between rows 0 and 1 would be. It is compared
        // with a pixel three higher, inside row 0.
        const int line = grid->rowViewportPosition(1) - 1;
        // Compared as grey levels from 0 to 255: a line must differ by more than 20, while up to 4
        // still counts as the same strip.
        const int difference = std::abs(qGray(image.pixel(x, line)) - qGray(image.pixel(x, line - 3)));
        if (rowLines)
            QVERIFY2(difference > 20, qPrintable(QString::number(difference)));
        else
            QVERIFY2(difference <= 4, qPrintable(QString::number(difference)));
    }

    // Masked, check-box and plain columns answer a view's roles at once as one by one.
    void cellRolesAtOnceAsOneByOne()
    {
        const QAbstractItemModel& model = *grid->model();
        const QList<int> roles{Qt::DisplayRole, Qt::CheckStateRole, Qt::EditRole, Qt::AccessibleTextRole,
                               Qt::ForegroundRole};
        for (int column : {Name, Count, Flag, Password}) {
            // Each entry carries a role and receives its value. The model fills the whole list in
            // one call, which then has to match data() asked role by role.
            std::vector<QModelRoleData> asked(roles.cbegin(), roles.cend());
            model.multiData(cell(2, column), asked);
            for (const QModelRoleData& each : asked)
                QCOMPARE(each.data(), model.data(cell(2, column), each.role()));
        }
    }

    void cursorFollowsBothWays()
    {
        // From the copy to the grid first, then from a click back to the copy.
        copy->setCurrentRow(4);
        QCOMPARE(grid->currentIndex().row(), 4);
        click(2, Count);
        QCOMPARE(copy->currentRow(), 2);
        QCOMPARE(grid->currentIndex(), cell(2, Count));
        // Inserting and cancelling change the rows under the cursor, so the grid's row is compared
        // with the copy's instead of a fixed number.
        copy->insert();
        QCOMPARE(grid->currentIndex().row(), copy->currentRow());
        copy->cancel();
        QCOMPARE(grid->currentIndex().row(), copy->currentRow());
    }

    // A move of the cursor repaints the rows it leaves and enters; the editor moving with it
    // leaves the scroll bars, and what lies beneath them, alone.
    void movingTheCursorRepaintsOnlyItsRows()
    {
        EventCounter paints(QEvent::Paint);
        // These two show that both bars have had their first paint; the other counter starts only
        // after that.
        EventCounter verticalShown(QEvent::Paint), horizontalShown(QEvent::Paint);
        grid->verticalScrollBar()->installEventFilter(&verticalShown);
        grid->horizontalScrollBar()->installEventFilter(&horizontalShown);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        copy->setCurrentRow(1);
        // Both bars shown and painted, however long a busy machine takes for it.
        QTRY_VERIFY(verticalShown.count > 0 && horizontalShown.count > 0);
        // Delivers paints still under way from showing the bars, which would otherwise be counted
        // below.
        QCoreApplication::processEvents();
        grid->verticalScrollBar()->installEventFilter(&paints);
        grid->horizontalScrollBar()->installEventFilter(&paints);
        for (int row : {2, 3, 4}) {
            copy->setCurrentRow(row);
            // Repaints are posted, not done at once. Delivering them here makes any repaint of a
            // bar show up in the count.
            QCoreApplication::sendPostedEvents();
            // Without an editor that moves along, a count of zero would prove nothing.
            QVERIFY(editor());
        }
        QCOMPARE(paints.count, 0);
    }

    // The grid paints each of its pixels itself, with and without scroll bars, so nothing beneath
    // it needs painting.
    void gridCoversItsWholeArea()
    {
        for (const Qt::ScrollBarPolicy bars : {Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff}) {
            grid->setVerticalScrollBarPolicy(bars);
            grid->setHorizontalScrollBarPolicy(bars);
            QTest::qWait(10);
            QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
            // Magenta serves as a marker colour: any pixel still magenta after rendering was left
            // unpainted by the grid.
            const QColor unpainted(255, 0, 255);
            image.fill(unpainted);
            // DrawChildren without DrawWindowBackground keeps Qt from filling the window's
            // background first, which would hide gaps.
            grid->render(&image, {}, {}, QWidget::DrawChildren);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QVERIFY2(image.pixelColor(x, y) != unpainted, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
        // This attribute tells Qt that it need not paint beneath the widget, which is correct only
        // while the pixel check above holds.
        QVERIFY(grid->testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void selection_data()
    {
        QTest::addColumn<QString>("script"); // row: plain click, cN: Ctrl, sN: Shift, off: multi-select off
        // In the order the rows were selected, not sorted.
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("plain click selects one") << "1 3" << QList<int>{3};
        QTest::newRow("ctrl and shift add") << "1 c3 s4" << QList<int>{1, 3, 4};
        // Shift toggles one row as Ctrl does: 1, then 1 and 3, then 3 alone.
        QTest::newRow("shift removes a selected row") << "1 s3 s1" << QList<int>{3};
        QTest::newRow("plain click after several") << "1 c2 c5 4" << QList<int>{4};
        QTest::newRow("no range") << "0 s4" << QList<int>{0, 4};
        // Switching the mode off keeps rows 1 and 2, and later clicks neither add nor remove any.
        QTest::newRow("mode off keeps selection") << "1 c2 off 4 c5 s1" << QList<int>{1, 2};
        QTest::newRow("mode off from the start") << "off 3 c4" << QList<int>{};
        // Row 2 is selected, then a plain click in row 3's editor leaves 3 alone, and a Ctrl click
        // in row 2's editor adds 2: hence 3 before 2.
        QTest::newRow("current row's editor cell") << "2 e3 ce2" << QList<int>{3, 2};
    }

    void selection()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, selected);
        // Taken by value because the modifier letters are cut out of the step below.
        for (QString step : script.split(QLatin1Char(' '))) {
            // Handled before the parsing, where the word would turn into a click on row 0.
            if (step == QLatin1String("off")) {
                grid->setMultiSelect(false);
                continue;
            }
            Qt::KeyboardModifiers modifiers;
            if (step.startsWith(QLatin1Char('c')))
                modifiers = Qt::ControlModifier;
            else if (step.startsWith(QLatin1Char('s')))
                modifiers = Qt::ShiftModifier;
            // An "e" stays in place: "ce2" becomes "e2", with the modifier already noted.
            step.remove(QLatin1Char('c')).remove(QLatin1Char('s'));
            // "e": the click lands in the open editor of the current row (move there first).
            if (step.startsWith(QLatin1Char('e'))) {
                const int row = step.mid(1).toInt();
                // Moving through the copy brings the editor to the row without a click, so the
                // selection is not touched before the click under test.
                if (grid->currentIndex().row() != row)
                    copy->setCurrentRow(row);
                QLineEdit* edit = editor();
                QVERIFY(edit);
                QTest::mouseClick(edit, Qt::LeftButton, modifiers, edit->rect().center());
                continue;
            }
            click(step.toInt(), Name, modifiers);
        }
        const std::vector<int> rows = grid->selectedRows();
        // The comparison includes the order.
        QCOMPARE(QList<int>(rows.begin(), rows.end()), selected);
        // The view's selection model has to agree with the grid's own list for each of the six
        // rows, since the view draws from the former.
        for (int row = 0; row < 6; ++row)
            QCOMPARE(grid->selectionModel()->isRowSelected(row, {}), selected.contains(row));
    }

    void selectAllClearAndDeleteSelected()
    {
        grid->setMultiSelect(false);
        grid->selectAll();
        // selectAll() turns multi-selection back on by itself.
        QVERIFY(grid->multiSelect());
        QCOMPARE(grid->selectedRows().size(), size_t(6));
        grid->clearSelection();
        QVERIFY(grid->selectedRows().empty());
        click(1, Name);
        click(4, Name, Qt::ControlModifier);
        // Clicked out of order, so the deletion cannot count on ascending rows: taking out 1, 4
        // and 2 must leave 0, 3 and 5.
        click(2, Name, Qt::ControlModifier);
        // An unusual width, to show that deleting several rows does not reset the columns.
        grid->setColumnWidth(Count, 77);
        QCOMPARE(grid->deleteSelectedRows(), 3);
        // After the deletion the view has to be on the grid's data model, with its widths and
        // cursor intact.
        QCOMPARE(grid->model(), grid->dataModel());
        QCOMPARE(grid->columnWidth(Count), 77);
        QCOMPARE(grid->currentIndex().row(), copy->currentRow());
        QCOMPARE(copy->recordCount(), 3);
        QStringList left;
        for (int row = 0; row < copy->recordCount(); ++row)
            left << copy->value(row, 0).toString();
        QCOMPARE(left,
                 (QStringList{QStringLiteral("Запись 0"), QStringLiteral("Запись 3"), QStringLiteral("Запись 5")}));
        QVERIFY(grid->selectedRows().empty());
    }

    // The selected rows move with rows put in or taken out above them.
    void selectionFollowsRowChanges()
    {
        click(1, Name);
        click(4, Name, Qt::ControlModifier);
        copy->setCurrentRow(2);
        // The new row takes position 2, which pushes the selected row 4 to 5 and leaves row 1
        // where it is; cancelling undoes the shift.
        copy->insert();
        QCOMPARE(grid->selectedRows(), (std::vector<int>{1, 5}));
        copy->cancel();
        QCOMPARE(grid->selectedRows(), (std::vector<int>{1, 4}));
        copy->setCurrentRow(1);
        // Removing the selected row 1 drops it from the list, and row 4 moves up to 3.
        copy->remove();
        QCOMPARE(grid->selectedRows(), (std::vector<int>{3}));
        QVERIFY(grid->selectionModel()->isRowSelected(3, {}));
        // A reload replaces the records, so no old row number stays selected.
        copy->reload();
        QVERIFY(grid->selectedRows().empty());
    }

    // Null counts as unticked; each click or space flips the value through the copy.
    void checkBoxToggles()
    {
        click(1, Flag);
        QCOMPARE(copy->currentRow(), 1);
        // With one argument, value() reads a field of the current row; with two, it takes the row
        // first. Row 1 starts with an empty flag, so the first click gives true.
        QCOMPARE(copy->value(2), QVariant(true));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        QCOMPARE(cell(1, Flag).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        click(1, Flag);
        QCOMPARE(copy->value(2), QVariant(false));
        QTest::keyClick(grid.get(), Qt::Key_Space);
        QCOMPARE(copy->value(2), QVariant(true));
        click(3, Name); // leaving the row posts it
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QCOMPARE(copy->value(1, 2), QVariant(true));
        // Three flips in one stay on the row end up as a single logged change.
        QCOMPARE(copy->changeLog().changes.size(), size_t(1));
    }

    void readOnlyGridChangesNothing()
    {
        grid->setReadOnly(true);
        click(2, Flag);
        QCOMPARE(copy->currentRow(), 2);
        // Row 2's flag is true from the start, so a click that still toggled would show as false.
        // The cursor, however, may move.
        QCOMPARE(copy->value(2), QVariant(true));
        QVERIFY(!editor());
        // The Insert key, which adds a row in an editable grid, is ignored here.
        QTest::keyClick(grid.get(), Qt::Key_Insert);
        QCOMPARE(copy->recordCount(), 6);
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
    }

    void editorIsAlwaysOpenAndLeavingPosts()
    {
        click(2, Name);
        QLineEdit* edit = editor();
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("Запись 2"));
        edit->setFocus();
        // Selecting the text first makes the typed characters replace it instead of adding to it.
        edit->selectAll();
        type(edit, QStringLiteral("Ёлка"));
        // Nothing commits the text explicitly: leaving the row both writes the cell and posts the
        // record.
        click(4, Count);
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QCOMPARE(copy->value(2, 0).toString(), QStringLiteral("Ёлка"));
        QCOMPARE(copy->changeLog().changes.size(), size_t(1));
        QVERIFY(editor());
        // The count in the sample is ten times the row number, so "40" shows that the editor was
        // loaded from row 4.
        QCOMPARE(editor()->text(), QStringLiteral("40"));
    }

    // The plain editor moves with the cursor as one widget, taking nothing of the row it left:
    // not its text, not what undo would bring back.
    void editorMovesWithTheCursor()
    {
        click(0, Name);
        QLineEdit* first = editor();
        QVERIFY(first);
        first->setFocus();
        first->selectAll();
        type(first, QStringLiteral("Новое"));
        // Down writes the cell, posts the row and moves on: from row 0 to 1, and with the next key
        // to 2.
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_Down);
        QCOMPARE(copy->currentRow(), 2);
        QCOMPARE(copy->value(0, 0).toString(), QStringLiteral("Новое"));
        QLineEdit* moved = editor();
        // The same widget is reused, so its text, undo history and modified flag all have to be
        // replaced at each move.
        QCOMPARE(moved, first);
        QCOMPARE(moved->text(), copy->value(2, 0).toString());
        QVERIFY(!moved->isUndoAvailable());
        QVERIFY(!moved->isModified());
        // A move that starts in the copy must take the editor along just as a key does.
        copy->setCurrentRow(3);
        QCOMPARE(editor(), first);
        // findChildren() also returns hidden widgets, so an editor left behind unseen would be
        // counted.
        QCOMPARE(grid->viewport()->findChildren<QLineEdit*>().size(), 1);
    }

    void movingWithTheKeyboardPosts()
    {
        click(0, Count);
        QLineEdit* edit = editor();
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        type(edit, QStringLiteral("7"));
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(copy->currentRow(), 1);
        // The typed text arrives as a number of the field's type, not as a string.
        QCOMPARE(copy->value(0, 1), QVariant(qint64(7)));
    }

    void tabAndEnterMoveBetweenCells()
    {
        click(1, Name);
        QTest::keyClick(editor(), Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), cell(1, Count));
        QVERIFY(editor());
        grid->setEnterMovesToNextCell(true);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), cell(1, Flag));
        // The check-box cell has no line editor, so the key goes to the grid itself. The next
        // Return leaves the last column, Password, and wraps to the first cell of the following
        // row.
        QTest::keyClick(grid.get(), Qt::Key_Return);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), cell(2, Name));
    }

    void doubleClickAndMovesAreReportedAlsoOverTheEditor()
    {
        QSignalSpy moved(grid.get(), &DataGrid::mouseMoved);
        QTest::mouseMove(grid->viewport(), centre(3, Count));
        QVERIFY(moved.size() >= 1);
        // The editor is a widget of its own and gets the mouse events over it, so the grid has to
        // report them too.
        QTest::mouseMove(editor(), editor()->rect().center());
        QVERIFY(moved.size() >= 2);
        QSignalSpy doubled(grid.get(), &DataGrid::gridDoubleClicked);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(3, Name));
        QCOMPARE(doubled.size(), 1);
        click(4, Name);
        QTest::mouseDClick(editor(), Qt::LeftButton, {}, editor()->rect().center());
        // One report per double click, whether it lands on the bare cell or on the editor.
        QCOMPARE(doubled.size(), 2);
    }

    void escapeAbandonsTheRow()
    {
        click(2, Name);
        QLineEdit* edit = editor();
        edit->setFocus();
        edit->selectAll();
        type(edit, QStringLiteral("Ошибка"));
        QTest::keyClick(edit, Qt::Key_Tab); // committed: the row is in editing
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        edit = editor();
        type(edit, QStringLiteral("15"));
        // Two things are given up at once: the name already committed to the row and the "15"
        // still in the editor. Both cells show their stored values again.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QCOMPARE(copy->value(2, 0).toString(), QStringLiteral("Запись 2"));
        QCOMPARE(editor()->text(), QStringLiteral("20"));
        click(4, Name);
        // After Escape, leaving the row has nothing to post.
        QVERIFY(copy->changeLog().isEmpty());
    }

    // With confirmCancel the cell's pending text goes first; a row with posted cells asks.
    void escapeAsksAboutPostedCells_data()
    {
        QTest::addColumn<QString>("script"); // t: type into Name, p: commit it (Tab and back), y/n: answer
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("editing");
        QTest::newRow("only the cell's text") << "t" << 0 << "Запись 2" << false;
        // After the commit no text is pending, so Escape turns to the row itself and asks; No
        // keeps both the new name and the editing state.
        QTest::newRow("posted cell, No") << "tp n" << 1 << "Новое" << true;
        QTest::newRow("posted cell, Yes") << "tp y" << 1 << "Запись 2" << false;
        // Escape first drops the uncommitted text, without a question. The name committed before
        // remains, and the row is still being edited.
        QTest::newRow("posted cell and pending text") << "tpt" << 0 << "Новое" << true;
    }

    void escapeAsksAboutPostedCells()
    {
        QFETCH(QString, script);
        QFETCH(int, questions);
        QFETCH(QString, name);
        QFETCH(bool, editing);
        // The current options are taken and one is changed, so the rest stay as the layout set
        // them.
        widgets::GridOptions options = grid->options();
        options.confirmCancel = true;
        grid->setOptions(options);
        click(2, Name);
        QString answer;
        for (const QChar step : script) {
            if (step == u't') {
                editor()->setFocus();
                editor()->selectAll();
                type(editor(), QStringLiteral("Новое"));
            } else if (step == u'p') {
                QTest::keyClick(editor(), Qt::Key_Tab);
                // Tab committed the text and moved on to Count; going back puts the editor on Name
                // for the next step.
                grid->setCurrentIndex(cell(2, Name));
            } else if (step != u' ') {
                answer = step;
            }
        }
        // Set for every row, also those that expect no question: there the count of messages below
        // shows that none was asked.
        messages->answers = {answer == u'y' ? QMessageBox::Yes : QMessageBox::No};
        QTest::keyClick(editor(), Qt::Key_Escape);
        QCOMPARE(int(messages->messages.size()), questions);
        if (questions) {
            const widgets::Message& asked = messages->messages.front();
            QCOMPARE(asked.text, QStringLiteral("Отменить изменения для этой записи?"));
            QCOMPARE(asked.caption, QStringLiteral("СООБЩЕНИЕ"));
            QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
            // With No as the default, a stray Enter keeps the edits.
            QCOMPARE(asked.defaultButton, QMessageBox::No);
        }
        QCOMPARE(copy->value(0).toString(), name);
        QCOMPARE(editor()->text(), name);
        QCOMPARE(copy->state() != WorkingCopy::State::Browse, editing);
    }

    // With nothing to abandon, Escape is the window's: a dialog holding the grid closes.
    void escapeWithNothingToAbandonClosesTheDialog()
    {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        // The grid now has a parent that would delete it, while the fixture also owns it; it is
        // released at the end of the test.
        grid->setParent(&dialog);
        layout->addWidget(grid.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        click(1, Name);
        QVERIFY(editor()->hasFocus());
        type(editor(), QStringLiteral("x"));
        QTest::keyClick(editor(), Qt::Key_Escape); // abandons the row, the dialog stays
        QVERIFY(dialog.isVisible());
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        // The row has nothing left to give up, so the grid lets the key through and QDialog
        // answers it with a rejection.
        QTest::keyClick(editor(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Must come before the dialog goes out of scope, or the dialog would delete the grid that
        // the fixture still owns.
        grid->setParent(nullptr);
    }

    void tabCanLeaveTheGrid()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        grid->setParent(&window);
        layout->addWidget(grid.get());
        // Comes after the grid in the tab order and so gives Tab a place to go.
        auto* next = new QLineEdit(&window);
        layout->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        widgets::GridOptions options = grid->options();
        options.tabBetweenCells = false;
        grid->setOptions(options);
        click(1, Name);
        editor()->setFocus();
        // Puts the caret at the end with nothing selected, so that the typed letter is added to
        // "Запись 1".
        editor()->end(false);
        type(editor(), QStringLiteral("x"));
        QTest::keyClick(editor(), Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), cell(1, Name));
        QVERIFY(next->hasFocus());
        QCOMPARE(copy->value(0).toString(), QStringLiteral("Запись 1x")); // committed on the way out
        // Takes the grid back from the window before the window is destroyed.
        grid->setParent(nullptr);
    }

    // A row cut off at the bottom is not drawn; the navy option marks the current row.
    void wholeRowsAndNavyCurrentRow()
    {
        // Enough rows to fill the viewport past its bottom edge, so that one of them is cut off.
        provider.packet = samplePacket(40);
        copy->reload();
        widgets::GridOptions options = grid->options();
        options.wholeRowsOnly = true;
        // Without alternating colours a plain row and the empty area share the Base colour, which
        // the pixel checks rely on.
        options.alternatingRows = false;
        options.navyCurrentRow = true;
        grid->setOptions(options);
        const int rowHeight = grid->rowHeight(0);
        // Grid height less viewport height is what the header, frame and bars take. Adding five
        // and a half rows leaves the sixth cut in half: with rows of 20 pixels, the viewport
        // becomes 110 high.
        grid->resize(grid->width(), grid->height() - grid->viewport()->height() + 5 * rowHeight + rowHeight / 2);
        QTRY_COMPARE(grid->viewport()->height(), 5 * rowHeight + rowHeight / 2);
        copy->setCurrentRow(1);
        const QImage image = grid->viewport()->grab().toImage();
        const int x = grid->visualRect(cell(0, Flag)).center().x();
        const QRgb base = grid->palette().color(QPalette::Base).rgb();
        // With rows of 20 pixels this samples y = 105, inside the cut row, and the next check y =
        // 99, the bottom line of the fifth row.
        QCOMPARE(image.pixel(x, 5 * rowHeight + rowHeight / 4), base); // the cut row
        QVERIFY(image.pixel(x, 5 * rowHeight - 1) != base);            // the last whole row's line is drawn
        // Two pixels inside the cell's corner, clear of the check mark, so the fill of the current
        // row is what is read.
        QCOMPARE(QColor(image.pixel(grid->visualRect(cell(1, Flag)).left() + 2, rowHeight + 2)), QColor(0, 0, 128));
        options.wholeRowsOnly = false;
        grid->setOptions(options);
        // The same spot with the option off: the cut row is drawn, so the pixel is no longer Base.
        QVERIFY(grid->viewport()->grab().toImage().pixel(x, 5 * rowHeight + rowHeight / 4) != base);
    }

    // The grid's own lines are the view's solid ones to the pixel, painted whole or in part,
    // scrolled and with the row cut off at the bottom left out.
    void gridLinesAsTheViewDrawsThem()
    {
        provider.packet = samplePacket(40);
        copy->reload();
        // Narrower and lower than the contents, so that both bars have room to scroll and lines
        // start at odd offsets.
        grid->resize(260, 300);
        grid->horizontalScrollBar()->setValue(7);
        grid->verticalScrollBar()->setValue(3);
        const auto drawn = [this](const QRegion& region) {
            QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            // Pixels outside the region stay magenta in both images, so painting beyond the
            // requested region would show as a difference.
            image.fill(Qt::magenta);
            grid->viewport()->render(&image, QPoint(), region);
            return image;
        };
        for (const bool wholeRows : {false, true}) {
            widgets::GridOptions options = grid->options();
            options.wholeRowsOnly = wholeRows;
            grid->setOptions(options);
            // The whole viewport, then two separate rectangles as in a partial repaint, the second
            // reaching past the bottom edge.
            for (const QRegion& region :
                 {QRegion(grid->viewport()->rect()), QRegion(13, 7, 150, 60) + QRegion(40, 120, 90, 200)}) {
                // With NoPen the view draws no lines, so those in the image are the grid's own.
                // SolidLine makes QTableView draw its lines for comparison.
                grid->setGridStyle(Qt::NoPen);
                const QImage own = drawn(region);
                grid->setGridStyle(Qt::SolidLine);
                QVERIFY(own == drawn(region));
            }
        }
        // Returns to the setting under which the grid's own lines are what shows.
        grid->setGridStyle(Qt::NoPen);
    }

    // The grid fills its viewport as Qt would to the pixel, under the program's style and Qt's
    // own, in whole or in part, scrolled, with selected, current and hidden rows and the row cut
    // off at the bottom.
    void backgroundAsQtFillsIt()
    {
        provider.packet = samplePacket(40);
        copy->reload();
        grid->resize(260, 300);
        click(4, Count);
        // Selects row 7 beside row 4 and makes it the current one, so selected and current rows
        // are both in the picture.
        click(7, Count, Qt::ControlModifier);
        grid->horizontalScrollBar()->setValue(7);
        grid->verticalScrollBar()->setValue(3);
        QWidget* area = grid->viewport();
        const auto drawn = [area](const QRegion& region) {
            QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            area->render(&image, QPoint(), region);
            return image;
        };
        widgets::ProgramStyle own(500);
        for (QStyle* style : {static_cast<QStyle*>(&own), QApplication::style()}) {
            grid->setStyle(style);
            for (const bool wholeRows : {false, true}) {
                // Row 5 is hidden only in the pass with whole rows. The rows below it then change
                // places in the alternation.
                grid->setRowHidden(5, wholeRows); // the alternation counts rows shown
                for (const bool alternating : {true, false}) {
                    widgets::GridOptions options = grid->options();
                    options.wholeRowsOnly = wholeRows;
                    options.alternatingRows = alternating;
                    options.navyCurrentRow = true;
                    grid->setOptions(options);
                    for (const QRegion& region :
                         {QRegion(area->rect()), QRegion(13, 7, 150, 60) + QRegion(40, 120, 90, 200)}) {
                        const QImage own = drawn(region);
                        // First the grid's own fill was rendered; now Qt is made to fill the
                        // viewport, by dropping the opaque promise and asking for an automatic
                        // background.
                        area->setAttribute(Qt::WA_OpaquePaintEvent, false);
                        area->setAutoFillBackground(true);
                        const QImage byQt = drawn(region);
                        // Back to the grid's own filling for the next round. The automatic
                        // background may stay on, since Qt skips it for an opaque widget.
                        area->setAttribute(Qt::WA_OpaquePaintEvent, true);
                        QVERIFY2(own == byQt, qPrintable(QStringLiteral("whole rows %1, alternating %2, style %3")
                                                             .arg(wholeRows)
                                                             .arg(alternating)
                                                             .arg(style->name())));
                    }
                }
            }
        }
        // The program style is local to this function, so the grid goes back to the application's
        // style before it is destroyed.
        grid->setStyle(nullptr);
    }

    void refusedPostKeepsTheRowInEditing()
    {
        QSignalSpy failed(grid.get(), &DataGrid::postFailed);
        click(3, Count);
        QLineEdit* edit = editor();
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        // Not a number, so the Count field refuses it when the row is posted.
        type(edit, QStringLiteral("много"));
        // The click tries to leave row 3. The refused post holds the cursor there, reports one
        // failure naming the field, and keeps the typed text for correction.
        click(5, Name);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.front().front().toString().contains(QStringLiteral("Количество")));
        QCOMPARE(copy->currentRow(), 3);
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        QCOMPARE(grid->currentIndex(), cell(3, Count));
        QCOMPARE(editor()->text(), QStringLiteral("много"));
        QVERIFY(messages->messages.empty()); // the window decides what to say
    }

    void refusedApplyKeepsTheRowInEditing()
    {
        // With automatic applying, posting a row also sends it to the provider, so a refusal there
        // reaches the user as a failed post.
        copy->setAutoApply(true);
        provider.refusal = QStringLiteral("Ошибка сохранения");
        QSignalSpy failed(grid.get(), &DataGrid::postFailed);
        // This click edits the row by ticking its box; the next one leaves it and so triggers the
        // post.
        click(1, Flag);
        click(2, Name);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.front().front().toString(), QStringLiteral("Ошибка сохранения"));
        QCOMPARE(copy->currentRow(), 1);
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        // The edit was kept, so once the provider accepts, leaving the row again is enough to save
        // it. The refused attempt is not counted among the applied ones.
        provider.refusal.clear();
        click(2, Name);
        QCOMPARE(copy->currentRow(), 2);
        QCOMPARE(provider.applied.size(), size_t(1));
    }

    void maskedColumn()
    {
        click(2, Password);
        QLineEdit* edit = editor();
        QVERIFY(edit);
        // The editor opens empty instead of holding the stored password.
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        type(edit, QStringLiteral("abc"));
        QCOMPARE(edit->displayText(), QStringLiteral("***"));
        edit->clear();
        // Restores the state of an editor nobody has typed in. An empty but modified one would be
        // a wish to clear the password.
        edit->setModified(false);
        click(3, Password); // an untouched masked cell writes nothing
        QVERIFY(copy->changeLog().isEmpty());
        QCOMPARE(copy->value(2, 3).toString(), QStringLiteral("secret2"));
        edit = editor();
        edit->setFocus();
        type(edit, QStringLiteral("новый"));
        click(0, Name);
        QCOMPARE(copy->value(3, 3).toString(), QStringLiteral("новый"));
        // A masked cell gives no hint, which would otherwise show its text in the clear.
        QCOMPARE(grid->cellHint(cell(3, Password)), QString());
    }

    // A screen reader gets what the screen shows: masks, titles, check states, never the
    // stored secret.
    void accessibleCellsReadAsShown()
    {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.get());
        QVERIFY(table && table->tableInterface());
        QAccessibleTableInterface* cells = table->tableInterface();
        QCOMPARE(cells->columnCount(), 4);
        // The line break of the first title is read as a space, and a column without a title goes
        // by its field name.
        const QStringList titles = {QStringLiteral("Имя записи"), QStringLiteral("Количество"),
                                    QStringLiteral("допуск"), QStringLiteral("Пароль")};
        for (int column = 0; column < 4; ++column)
            QCOMPARE(cells->columnDescription(column), titles[column]);
        QAccessibleInterface* header = cells->cellAt(0, Name)->tableCellInterface()->columnHeaderCells().value(0);
        QVERIFY(header);
        QCOMPARE(header->text(QAccessible::Name), titles[Name]);

        // Flags: row 0 true, row 1 empty, row 3 false.
        for (int row : {0, 1, 3}) {
            QAccessibleInterface* flag = cells->cellAt(row, Flag);
            QVERIFY(flag->state().checkable);
            QCOMPARE(bool(flag->state().checked), row == 0);
            // The tick is told by the state alone; a name as well would have it read as text.
            QCOMPARE(flag->text(QAccessible::Name), QString());
            // Eight marks whatever is stored: "secret2" has seven characters, so the mask does not
            // give the length away.
            QCOMPARE(cells->cellAt(row, Password)->text(QAccessible::Name), QStringLiteral("********"));
            QCOMPARE(cells->cellAt(row, Name)->text(QAccessible::Name), QStringLiteral("Запись %1").arg(row));
        }
        // Asks for every role from 0 up to 15 past Qt::UserRole, so a role added there that
        // returns the stored text would be caught.
        for (int role = 0; role < Qt::UserRole + 16; ++role) {
            const QVariant value = grid->model()->data(cell(2, Password), role);
            QVERIFY2(!value.toString().contains(QStringLiteral("secret")), qPrintable(QString::number(role)));
        }
        click(2, Password);
        type(editor(), QStringLiteral("новый"));
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(editor());
        // While typing, there is one mark per character, as on the screen: five letters, five
        // marks.
        QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("*****"));
    }

    // The marks sit in the middle of their cells: the drawn pixels' bounding box is centred.
    void checkBoxAndMaskAreCentred()
    {
        // Rows twice as high make a mark that sticks to the top or bottom stand out.
        grid->setRowHeightFactor(2);
        // Takes the cursor away from row 0, so neither the editor nor the current-row marking is
        // in the grabbed cell.
        copy->setCurrentRow(5);
        for (const Column column : {Flag, Password}) {
            const QRect rect = grid->visualRect(cell(0, column));
            const QImage image = grid->viewport()->grab(rect).toImage();
            const QRgb background = image.pixel(1, 1);
            QRect drawn;
            // The outermost pixels are left out because the grid lines run there.
            for (int y = 1; y < image.height() - 1; ++y) {
                for (int x = 1; x < image.width() - 1; ++x) {
                    if (image.pixel(x, y) != background)
                        drawn |= QRect(x, y, 1, 1);
                }
            }
            QVERIFY(!drawn.isEmpty());
            // Pixel numbers start at 0, so the middle of a 40-pixel cell is 19.5; a mark from 12
            // to 27 has the same middle.
            const double middle = (image.height() - 1) / 2.0;
            QVERIFY2(std::abs((drawn.top() + drawn.bottom()) / 2.0 - middle) <= 1.0,
                     qPrintable(QStringLiteral("%1: %2..%3 of %4")
                                    .arg(column)
                                    .arg(drawn.top())
                                    .arg(drawn.bottom())
                                    .arg(image.height())));
            // Only the check box has to be centred from side to side as well.
            if (column == Flag)
                QVERIFY(std::abs((drawn.left() + drawn.right()) / 2.0 - (image.width() - 1) / 2.0) <= 1.0);
        }
    }

    // The current row is marked also while the grid has no focus.
    void currentRowIsMarked()
    {
        const auto image = [this](int row) {
            return grid->viewport()->grab(grid->visualRect(cell(row, Count))).toImage();
        };
        copy->setCurrentRow(4);
        // Row 2 while the cursor is elsewhere. The last comparison shows that the marking is
        // removed again without a trace.
        const QImage plain = image(2);
        copy->setCurrentRow(2);
        QVERIFY(image(2) != plain);
        copy->setCurrentRow(4);
        QCOMPARE(image(2), plain);
    }

    void insertAndDeleteKeys_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("OK deletes") << int(QMessageBox::Ok) << 5;
        QTest::newRow("Cancel keeps") << int(QMessageBox::Cancel) << 6;
    }

    void insertAndDeleteKeys()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsLeft);
        click(2, Count);
        QTest::keyClick(editor(), Qt::Key_Insert);
        QCOMPARE(copy->state(), WorkingCopy::State::Insert);
        // The new row takes the place of row 2, so the cursor keeps its row number and goes to the
        // first column.
        QCOMPARE(copy->recordCount(), 7);
        QCOMPARE(grid->currentIndex(), cell(2, Name)); // the first editable cell
        QVERIFY(editor() && editor()->hasFocus());
        click(4, Name); // an untouched new row goes away
        QCOMPARE(copy->recordCount(), 6);

        // The recorder answers the coming question with this, so no real dialog waits for input.
        messages->answers = {static_cast<QMessageBox::StandardButton>(answer)};
        QTest::keyClick(editor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(messages->messages.size(), size_t(1));
        const widgets::Message& asked = messages->messages.front();
        QCOMPARE(asked.text, QStringLiteral("Удалить запись?"));
        QCOMPARE(asked.caption, QStringLiteral("СООБЩЕНИЕ"));
        QCOMPARE(asked.icon, QMessageBox::Question);
        QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // Six rows less one after OK, all six after Cancel; in both cases grid and copy must agree
        // on the current row.
        QCOMPARE(copy->recordCount(), rowsLeft);
        QCOMPARE(grid->currentIndex().row(), copy->currentRow());
    }

    void titleClickNamesTheField()
    {
        QSignalSpy clicked(grid.get(), &DataGrid::titleClicked);
        auto* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Count) + 5, header->height() / 2));
        QCOMPARE(clicked.size(), 1);
        // The signal carries the field's name, not the displayed title.
        QCOMPARE(clicked.front().front().toString(), QStringLiteral("Количество"));
    }

    void rowHeightFactor_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("expected");
        // Factors are held between 1 and 100, so 150 becomes 100 and 0 becomes 1.
        QTest::newRow("normal") << 1 << 1;
        QTest::newRow("triple") << 3 << 3;
        QTest::newRow("above the top") << 150 << 100;
        QTest::newRow("below one") << 0 << 1;
    }

    void rowHeightFactor()
    {
        QFETCH(int, factor);
        QFETCH(int, expected);
        // Measured before the factor is set, as the unit for the expected heights.
        const int normal = grid->rowHeight(0);
        grid->setRowHeightFactor(factor);
        QCOMPARE(grid->rowHeightFactor(), expected);
        QCOMPARE(grid->rowHeight(0), normal * expected);
        QCOMPARE(grid->rowHeight(5), normal * expected);
    }

    void hintOnlyForTextThatDoesNotFit()
    {
        // A short number fits its column, so there is nothing to add.
        QCOMPARE(grid->cellHint(cell(0, Count)), QString());
        const QString longText = QStringLiteral("Длинное наименование не помещается");
        copy->setCurrentRow(5);
        copy->setValue(0, longText);
        copy->post();
        QCOMPARE(grid->cellHint(cell(5, Name)), longText);
        QCOMPARE(grid->cellHint(cell(4, Name)), QString());
        QCOMPARE(grid->cellHint(cell(4, Flag)), QString());

        const auto tooltipAt = [this](int row) {
            // The event Qt sends when the pointer rests on a cell. Sending it directly avoids
            // waiting, and the text can be read from QToolTip at once.
            QHelpEvent help(QEvent::ToolTip, centre(row, Name), grid->viewport()->mapToGlobal(centre(row, Name)));
            QApplication::sendEvent(grid->viewport(), &help);
            return QToolTip::text();
        };
        QCOMPARE(tooltipAt(5), longText);
        grid->setWrappedHints(true);
        // QToolTip wraps rich text but leaves plain text on one line, so wrapped hints have to be
        // rich text.
        QVERIFY(Qt::mightBeRichText(tooltipAt(5)));
        QVERIFY(tooltipAt(5).contains(longText));
    }

    // A marked row carries its sign beside the number, with room kept for it, and says why in
    // the row indicator's hint and in every cell's, before a text that does not fit.
    void rowMarksSayWhy()
    {
        // Measured without a marker, so that the room added for the sign can be seen.
        const int plainWidth = grid->verticalHeader()->sizeHint().width();
        grid->setRowMarker(
            [](int row) {
                // The marker is asked by row number from 0, while the header counts from 1: row 2
                // shows as "3 ⚠". An empty mark leaves the row plain.
                return row == 2 ? widgets::RowMark{u"⚠"_s, u"Просрочена"_s} : widgets::RowMark{};
            },
            u"⚠"_s);
        QVERIFY(grid->verticalHeader()->sizeHint().width() > plainWidth);
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(), u"3 ⚠"_s);
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), u"4"_s);
        QCOMPARE(model->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString(), u"Просрочена"_s);
        QCOMPARE(grid->cellHint(cell(2, Count)), u"Просрочена"_s);
        // The reason is given also on a check box, which has no hint of its own.
        QCOMPARE(grid->cellHint(cell(2, Flag)), u"Просрочена"_s);
        QCOMPARE(grid->cellHint(cell(3, Count)), QString());
        const QString longText = QStringLiteral("Длинное наименование не помещается");
        copy->setCurrentRow(2);
        copy->setValue(0, longText);
        copy->post();
        // The reason comes first, then a blank line, then the text that does not fit.
        QCOMPARE(grid->cellHint(cell(2, Name)), u"Просрочена\n\n"_s + longText);
        // An empty marker takes away signs and reasons alike.
        grid->setRowMarker(nullptr);
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(), u"3"_s);
        QCOMPARE(grid->cellHint(cell(2, Count)), QString());
    }
};

// Supplies main() with a QApplication. The include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(DataGridTest)
#include "tst_datagrid.moc"
