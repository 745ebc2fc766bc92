/*
 * Opens the in-cell editors of a DataGrid, works them with synthetic key presses, clicks and
 * signals, and checks both the editor's line edit and the WorkingCopy behind the grid. A reference
 * database for the lookup lists is built once, while the provider's packet, the copy and the grid
 * are built anew for every test. An edit passes through two stages: the text first waits in the
 * line edit with the copy in its Edit state, and it reaches the copy's values when the current row
 * is left or settled. Most checks therefore look at the editor first, then move to the other row
 * or call settleCurrentRow before reading the copy.
 */
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/widgets/controls/private/calendarpopup.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/lookupcelleditor.h"
#include "platform/widgets/grid/lookupsource.h"
#include "platform/widgets/grid/private/datecelleditor.h"
#include "platform/widgets/grid/private/lookuplist.h"
#include "platform/widgets/grid/private/spincelleditor.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/widgets/memoryprovider.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using dataset::WorkingCopy;
using widgets::DataGrid;

namespace {

// The fields stand in the same order as in the packet built by init, so a grid column and a copy
// field share one index. "Дата" names no editor and still gets a date editor. The spacing of the
// "table" key matters too, because unreadableListIsReported replaces those exact bytes.
const char* layoutJson = R"({"columns": [
    {"field": "КодВида", "width": 6, "editor": {"kind": "lookup", "table": "VidIzmeren", "value": "N",
        "search": "VidIzmeren", "where": {"Namber": 1}, "order": "N",
        "columns": [{"field": "N", "width": 3, "title": "Код"}, {"field": "VidIzmeren", "width": 30, "title": "Вид~измерения"}]}},
    {"field": "Тип1", "width": 8, "editor": {"kind": "lookup", "table": "Marki",
        "columns": [{"field": "NameMarki", "width": 30, "title": "Тип прибора"}]}},
    {"field": "Погрешность1", "width": 7, "editor": {"kind": "spin", "step": 0.01}},
    {"field": "Дата", "width": 10}
]})";

// Grid columns in layout order, 0 to 3. The tests pass the same numbers as plain literals when
// they read the copy, so a reordered layout has to be followed here, in the packet and in those
// calls.
enum Column
{
    Kind,
    Model,
    Accuracy,
    Date
};

// Longer than the 30 characters of the field "Тип1" but within the 50 of "NameMarki", so the
// reference table can hold it whole while a pick has to cut it, to "Преобразователь давления
// измер".
const QString fortyCharacters = QStringLiteral("Преобразователь давления измерительный 40");

// Sends one key press per character, with the character as the event's text and 0 as its key code.
// That way Cyrillic letters can be typed without having a Qt::Key for them. sendEvent is
// synchronous, so the result can be checked as soon as this returns.
void type(QWidget* target, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function, also around each
// row of a data-driven one. Members are destroyed in reverse order, so the lookup source goes
// before the temporary folder that holds its database.
class CellEditorsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Made once in initTestCase and lent to each new grid as a raw pointer, so it has to outlive
    // them all.
    std::unique_ptr<widgets::DatabaseLookupSource> lookups;
    // Lent to the copy by address; init refills its packet before the copy is opened.
    MemoryProvider provider;
    std::unique_ptr<WorkingCopy> copy;
    std::unique_ptr<DataGrid> grid;
    // Borrowed: the message service receives the owning pointer in init.
    widgets::RecordingMessageService* messages = nullptr;

    // Builds the index from the grid's own model, so it must be called again after the grid or its
    // source is replaced.
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }

    // The open editor of a cell, made current first.
    template <typename Editor> Editor* editorAt(int row, int column)
    {
        // The cell has to be current before its widget is asked for, since the tests rely on this
        // step to open the editor.
        grid->setCurrentIndex(cell(row, column));
        // Gives null both when the cell has no widget and when the widget is of another type,
        // which is why several callers verify the result first.
        return qobject_cast<Editor*>(grid->indexWidget(cell(row, column)));
    }

    // Reads one column from top to bottom through the view's model, so the texts are those the
    // user sees and in the order shown.
    static QStringList listed(const widgets::LookupList* list, int column)
    {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->view()->model()->index(row, column).data().toString();
        return texts;
    }

private slots:
    void initTestCase()
    {
        engine::Database database = engine::Database::create(folder.filePath(QStringLiteral("ref.adb")));
        using engine::FieldType;
        database.createTable({QStringLiteral("VidIzmeren"),
                              {{QStringLiteral("N"), FieldType::Integer},
                               {QStringLiteral("VidIzmeren"), FieldType::Char, 50},
                               {QStringLiteral("Namber"), FieldType::Integer}},
                              {}});
        database.createTable({QStringLiteral("Marki"), {{QStringLiteral("NameMarki"), FieldType::Char, 50}}, {}});
        engine::Table kinds(database, QStringLiteral("VidIzmeren"));
        // The codes go in as 3, 1, 2, 4 and the conditions as 1, 1, 2 and null, so a list that
        // skipped either the sorting or the filter would show. With both applied, only codes 1 and
        // 3 remain, in that order.
        kinds.insert({qint64(3), QStringLiteral("Температура"), qint64(1)});
        kinds.insert({qint64(1), QStringLiteral("Давление"), qint64(1)});
        kinds.insert({qint64(2), QStringLiteral("Расход"), qint64(2)});
        kinds.insert({qint64(4), QStringLiteral("Уровень"), QVariant()});
        engine::Table models(database, QStringLiteral("Marki"));
        // The insertion order fixes the row numbers used by the model tests: "Сапфир" is 0,
        // "Метран-100" is 1, "Метран-22" is 2 and the long name is 3.
        for (const QString& name :
             {QStringLiteral("Сапфир"), QStringLiteral("Метран-100"), QStringLiteral("Метран-22"), fortyCharacters})
            models.insert({name});
        lookups = std::make_unique<widgets::DatabaseLookupSource>(database);
    }

    void init()
    {
        provider.packet = {};
        // The 30 of "Тип1" is the limit to which modelIsCutToTheColumnWidth expects a picked name
        // to be cut.
        provider.packet.fields = {{QStringLiteral("КодВида"), engine::FieldType::Integer},
                                  {QStringLiteral("Тип1"), engine::FieldType::Char, 30},
                                  {QStringLiteral("Погрешность1"), engine::FieldType::Char, 5},
                                  {QStringLiteral("Дата"), engine::FieldType::Date}};
        // Row 0 is filled for tests that change or keep a value; row 1 is all null for tests that
        // start from an empty cell.
        provider.packet.rows = {{qint64(1), QStringLiteral("Сапфир"), QStringLiteral("0,5"), QDate(2020, 5, 1)},
                                {QVariant(), QVariant(), QVariant(), QVariant()}};
        copy = std::make_unique<WorkingCopy>();
        copy->setProvider(&provider);
        copy->open();
        grid = std::make_unique<DataGrid>();
        grid->setLookupSource(lookups.get());
        grid->setSource(copy.get(), widgets::ColumnLayout::fromJson(layoutJson));
        grid->resize(800, 300);
        grid->show();
        // Later checks ask for focus and for visible popups, which need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));
    }

    void cleanup()
    {
        // The grid holds a raw pointer to the copy, so it goes first. Left to the assignments in
        // init, the old copy would be destroyed while the old grid still pointed to it.
        grid.reset();
        copy.reset();
        widgets::MessageService::install(nullptr);
    }

    // Tab through a new row lands in every composite editor with the focus in its line edit;
    // the view is refused none (Qt prints "edit: editing failed" for an editor it may not focus).
    void tabFillsANewRowEditorByEditor()
    {
        // Static because a message handler is a plain function pointer, so the lambda can't
        // capture a local. It outlives the call and is therefore cleared first.
        static QStringList refused;
        refused.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                // Only the view's complaints are collected; while this handler is installed, other
                // messages are dropped.
                if (text.startsWith(u"edit: "))
                    refused << text;
            });
        grid->setFocus();
        grid->setCurrentIndex(cell(0, Kind));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        // Each pass checks the column reached by the previous Tab before pressing the next one, so
        // a skipped or repeated column fails at once.
        for (int column = Kind; column <= Date; ++column) {
            QCOMPARE(grid->currentIndex().column(), column);
            // A composite editor names its line edit as focus proxy, so focus on the editor's
            // frame or on the grid would not pass.
            QCOMPARE(QApplication::focusWidget(), grid->indexWidget(grid->currentIndex())->focusProxy());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Put back before the last comparison, so that a failure there is printed through the
        // usual handler.
        qInstallMessageHandler(previous);
        QCOMPARE(refused, QStringList());
    }

    // The result keeps the decimal separator of the text, or uses a point if there is none, and
    // has as many decimals as the more precise of text and step: "1.005" plus 0.01 gives "1.015",
    // with three. Blanks around the number are dropped, and text that is no number comes back
    // unchanged.
    void steppedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("result");
        QTest::newRow("comma kept") << "0,5" << 0.01 << 1 << "0,51";
        QTest::newRow("point kept") << "0.5" << 0.01 << -1 << "0.49";
        QTest::newRow("empty counts as zero") << "" << 0.01 << 1 << "0.01";
        QTest::newRow("no binary noise") << "0.1" << 0.01 << 3 << "0.13";
        QTest::newRow("more decimals kept") << "1.005" << 0.01 << 1 << "1.015";
        QTest::newRow("down to zero, no minus") << "-0.01" << 0.01 << 1 << "0.00";
        QTest::newRow("below zero") << "0" << 0.01 << -1 << "-0.01";
        QTest::newRow("other step") << "1" << 0.5 << 1 << "1.5";
        QTest::newRow("blanks around") << " 2,25 " << 0.01 << 1 << "2,26";
        QTest::newRow("not a number") << "1,5/2,5" << 0.01 << 1 << "1,5/2,5";
    }

    void steppedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, step);
        QFETCH(int, steps);
        QFETCH(QString, result);
        QCOMPARE(widgets::steppedNumber(text, step, steps), result);
    }

    // The arrows and Ctrl+Up change the cell as typing does: the row is in editing and the text
    // is what the copy stores.
    void spinEditorStepsTheCell()
    {
        // The cell starts at "0,5" and the layout's step is 0.01, so one step up gives "0,51" and
        // one down gives "0,50". The last zero stays because the text has two decimals by then.
        auto* spin = editorAt<widgets::SpinCellEditor>(0, Accuracy);
        QVERIFY(spin);
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
        QApplication::sendEvent(spin->lineEdit(), &up);
        QCOMPARE(spin->lineEdit()->text(), QStringLiteral("0,51"));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        const auto buttons = spin->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 2);
        // The button is picked by its arrow, so the test doesn't depend on the order in which the
        // children were created.
        for (QToolButton* button : buttons) {
            if (button->arrowType() == Qt::DownArrow)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(spin->lineEdit()->text(), QStringLiteral("0,50"));
        // Leaving row 0 is what stores its pending text in the copy.
        grid->setCurrentIndex(cell(1, Accuracy));
        QCOMPARE(copy->value(0, 2), QVariant(QStringLiteral("0,50")));
        // Without Ctrl the same key must not step the number: from row 1 it goes back to row 0.
        QTest::keyClick(grid->indexWidget(cell(1, Accuracy))->focusProxy(), Qt::Key_Up); // moves rows
        QCOMPARE(copy->currentRow(), 0);
    }

    // Typed on the grid itself, a character lands in the composite editor's line edit.
    void typingOnTheGridReachesTheEditor()
    {
        auto* date = editorAt<widgets::DateCellEditor>(1, Date);
        QVERIFY(date);
        // Takes the focus away from the editor, so that the character really arrives at the grid
        // and has to be passed on.
        grid->setFocus();
        type(grid.get(), QStringLiteral("1"));
        QCOMPARE(date->lineEdit()->text(), QStringLiteral("1"));
        QVERIFY(date->lineEdit()->hasFocus());
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
    }

    void dateEditorPicksFromTheCalendar()
    {
        auto* date = editorAt<widgets::DateCellEditor>(1, Date);
        QVERIFY(date);
        QCOMPARE(date->lineEdit()->text(), QString());
        // With no date in the cell, the calendar opens on today.
        QTest::keyClick(date->lineEdit(), Qt::Key_F4);
        QVERIFY(date->calendarPopup()->isVisible());
        QCOMPARE(date->calendarPopup()->calendar()->selectedDate(), QDate::currentDate());
        // Emitting the signal stands for choosing a day in the calendar, without having to find
        // the day's position on screen. The popup must close and the text appear as day, month and
        // year.
        emit date->calendarPopup()->calendar()->activated(QDate(2024, 2, 29));
        QVERIFY(!date->calendarPopup()->isVisible());
        QCOMPARE(date->lineEdit()->text(), QStringLiteral("29.02.2024"));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        grid->setCurrentIndex(cell(0, Date));
        // The copy holds a real date, not the text shown in the editor.
        QCOMPARE(copy->value(1, 3), QVariant(QDate(2024, 2, 29)));
        auto* first = qobject_cast<widgets::DateCellEditor*>(grid->indexWidget(cell(0, Date)));
        QCOMPARE(first->lineEdit()->text(), QStringLiteral("01.05.2020"));
        // A filled cell opens the calendar on its own date, unlike the empty one above.
        first->openCalendar();
        QCOMPARE(first->calendarPopup()->calendar()->selectedDate(), QDate(2020, 5, 1));
    }

    // Kinds come in N order and only with Namber 1; picking one writes its N as a pending edit.
    void kindsListWritesItsCode()
    {
        auto* kinds = editorAt<widgets::LookupCellEditor>(1, Kind);
        QVERIFY(kinds);
        // The list exists only while it is open, so a null pointer here and after the pick means
        // closed.
        QVERIFY(!kinds->list());
        kinds->findChild<QToolButton*>()->click();
        widgets::LookupList* list = kinds->list();
        QVERIFY(list && list->isVisible());
        // Code 2 is left out for its other condition value and code 4 for its null one.
        QCOMPARE(listed(list, 0), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(listed(list, 1), (QStringList{QStringLiteral("Давление"), QStringLiteral("Температура")}));
        // The "~" that breaks a title into lines becomes a blank in the list's header.
        QCOMPARE(list->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Вид измерения"));
        // The search ignores case and runs over the names, not the codes: "те" finds "Температура"
        // in row 1.
        type(list->view(), QStringLiteral("те"));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(kinds->lineEdit()->text(), QStringLiteral("те")); // the search shows in the cell
        QTest::keyClick(list->view(), Qt::Key_Return);
        QVERIFY(!kinds->list());
        // The pick replaces the search text with the row's code, taken from the layout's "value"
        // field.
        QCOMPARE(kinds->lineEdit()->text(), QStringLiteral("3"));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        grid->setCurrentIndex(cell(0, Kind));
        QCOMPARE(copy->value(1, 0), QVariant(qint64(3)));
        // The pick must be stored as one change, so that a single undo brings back the null.
        QCOMPARE(copy->changeLog().changes.size(), size_t(1));
        copy->undoLastChange();
        QCOMPARE(copy->value(1, 0), QVariant());
    }

    void modelIsCutToTheColumnWidth()
    {
        auto* models = editorAt<widgets::LookupCellEditor>(1, Model);
        // Alt+Down is another way to open the list, besides the button and openList.
        QTest::keyClick(models->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        widgets::LookupList* list = models->list();
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 4); // stored order, no condition
        list->setCurrentRow(3);
        // This is the keypad's Enter; kindsListWritesItsCode picks with the main Return key.
        QTest::keyClick(list->view(), Qt::Key_Enter);
        QCOMPARE(models->lineEdit()->text(), fortyCharacters.left(30));
        QVERIFY(copy->value(1).isNull() || copy->value(1).toString().isEmpty()); // pending in the editor
        // Stores the pending text without moving to another row.
        grid->settleCurrentRow();
        QCOMPARE(copy->value(1, 1), QVariant(fortyCharacters.left(30)));
    }

    // Backspace keeps searching; a list closed without a pick leaves the cell as it was.
    void searchAndDismiss()
    {
        auto* models = editorAt<widgets::LookupCellEditor>(0, Model);
        QCOMPARE(models->lineEdit()->text(), QStringLiteral("Сапфир"));
        models->openList();
        widgets::LookupList* list = models->list();
        QCOMPARE(list->currentRow(), 0); // the cell's own value
        type(list->view(), QStringLiteral("метран-2"));
        // Typed in lower case, "метран-2" passes over "Метран-100" in row 1 and finds "Метран-22"
        // in row 2. With the last character removed, both match and the upper one is taken.
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list->view(), Qt::Key_Backspace);
        QCOMPARE(list->searchText(), QStringLiteral("метран-"));
        QCOMPARE(list->currentRow(), 1);
        type(list->view(), QStringLiteral("x"));
        QCOMPARE(list->currentRow(), 1); // no match: stays
        QTest::keyClick(list->view(), Qt::Key_Escape);
        QVERIFY(!models->list());
        QCOMPARE(models->lineEdit()->text(), QStringLiteral("Сапфир"));
        // Not even a passing edit may remain: an editor left modified, or a copy in the Edit
        // state, would turn a dismissed search into a change.
        QVERIFY(!models->lineEdit()->isModified());
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);

        // Typed without the list, the text stays as typed.
        models->lineEdit()->selectAll();
        // A lookup cell also takes text that isn't in its list, here a name missing from "Marki".
        type(models->lineEdit(), QStringLiteral("Свой"));
        grid->settleCurrentRow();
        QCOMPARE(copy->value(0, 1), QVariant(QStringLiteral("Свой")));
    }

    void unreadableListIsReported_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no source") << false << "VidIzmeren";
        QTest::newRow("missing table") << true << "Нет";
    }

    void unreadableListIsReported()
    {
        QFETCH(bool, withSource);
        QFETCH(QString, mentions);
        QByteArray json = layoutJson;
        // Only the "table" entry matches this text; the "search" and "columns" entries with the
        // same name stay as they are.
        if (withSource)
            json.replace("\"table\": \"VidIzmeren\"", "\"table\": \"Нет\"");
        grid->setLookupSource(withSource ? lookups.get() : nullptr);
        // The grid already has the normal layout from init, so the source is set again to bring in
        // the changed one.
        grid->setSource(copy.get(), widgets::ColumnLayout::fromJson(json));
        // The spy has to be in place before openList, since a signal emitted earlier would not be
        // counted.
        QSignalSpy failed(grid.get(), &DataGrid::errorOccurred);
        auto* kinds = editorAt<widgets::LookupCellEditor>(0, Kind);
        kinds->openList();
        QVERIFY(!kinds->list());
        QCOMPARE(failed.size(), 1);
        // The message must name the table that could not be read, whichever of the two causes
        // applies.
        QVERIFY2(failed.front().front().toString().contains(mentions), qPrintable(failed.front().front().toString()));
        QCOMPARE(kinds->lineEdit()->text(), QStringLiteral("1"));
    }
};

// The class is declared in a source file, so its generated moc code has to be included below it.
QTEST_MAIN(CellEditorsTest)
#include "tst_celleditors.moc"
