/*
 * Runs the instrument page against a department file that is opened anew for each test, and checks
 * it through its toolbar buttons, its two lists and the messages it tells. fill() writes the rows
 * for the template once; init() then opens a copy and shows the page, whose lists stay closed
 * until runCommand() activates it. Edits stay pending in the working copies until a save, so the
 * tests compare a list with what stored() reads. Modal dialogs are answered by a timer started
 * before the click that opens them.
 */
#include "tests/workstation/departmentpage.h"

#include "data-model/instrument.h"
#include "platform/help/private/helpviewer.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/office/exportsource.h"
#include "platform/office/tableexport.h"
#include "platform/widgets/controls/dateedit.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/recordeditor.h"
#include "platform/widgets/dialogs/searchdialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/conflictwindow.h"
#include "workstation/gui/registers/registerpage.h"
#include "workstation/instruments/instrumentlists.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using instruments::InstrumentPage;
using pagetest::column;
using pagetest::insert;
using pagetest::texts;
using Row = engine::Table::Row;
using widgets::Message;

namespace {

// Instruments in the file's order: model name and indicator flag; Num 1, 2, 3, ...
const std::vector<std::pair<QString, QString>> instrumentRows = {
    {u"Сапфир"_s, u"Нет"_s}, {u"Метран"_s, u"Да"_s}, {u"Метран"_s, QString()},
    {u"Метран"_s, u"Нет"_s}, {u"АИР"_s, u"Нет"_s},
};
// Models in the file's order; "Метран" twice, "Теплоприбор" has no instrument.
const QStringList modelRows = {u"Метран"_s, u"Сапфир"_s, u"Теплоприбор"_s, u"Метран"_s};

} // namespace

class TestInstrumentPage : public QObject
{
    Q_OBJECT

    pagetest::DepartmentPage m_department;
    // Remade by init() for each test. It goes before the department file is replaced and before
    // the message service is removed, as it works with both.
    std::unique_ptr<InstrumentPage> m_page;

    std::vector<Message>& messages() { return m_department.messages(); }
    // The lists are reached through the page, so these references are good only until init() makes
    // the next one.
    dataset::WorkingCopy& instruments() { return *m_page->lists().instruments(); }
    dataset::WorkingCopy& models() { return *m_page->lists().models(); }
    // Null for a control that is not a QToolButton, such as the rowHeight spin box; those are
    // reached through control().
    QToolButton* button(const QString& key) { return qobject_cast<QToolButton*>(m_page->control(key)); }
    QStringList stored(const QString& table, const QString& field) { return m_department.stored(table, field); }
    void grantEdit(bool granted) { m_department.grant(session::Right::InstrumentsEdit, granted); }

    // As the page command does: reconnect and open, then apply the edit right.
    void runCommand(bool editRight = true)
    {
        m_page->activate(m_department.context());
        grantEdit(editRight);
        // Drops what was told so far, so a test compares only the messages of its own steps.
        messages().clear();
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Item views take the mouse on their viewport, and visualRect() is given in the viewport's
        // coordinates, so the click goes there and not to the grid itself.
        widgets::DataGrid* grid = m_page->instrumentGrid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }

    static void fill(engine::Database& db)
    {
        engine::Table instrument(db, u"Instrument"_s);
        int number = 0;
        // An empty flag is stored as null and not as empty text, which gives the third row neither
        // Да nor Нет. The date goes in as a date-time at midnight;
        // recordEditorShowsNineteenFields() checks that it reads as a plain date.
        for (const auto& [name, indicator] : instrumentRows)
            insert(instrument, {{u"Num"_s, ++number},
                                {u"Наименование"_s, name},
                                {u"Индикатор"_s, indicator.isEmpty() ? QVariant() : indicator},
                                {u"Дата изгот-ния"_s, QDateTime(QDate(2023, 12, 13), QTime(0, 0))}});
        engine::Table marki(db, u"Marki"_s);
        // Restarts the count, so NRec runs from 1 to 4 in the order of modelRows.
        number = 0;
        for (const QString& name : modelRows)
            insert(marki, {{u"NRec"_s, ++number}, {u"NameMarki"_s, name}});
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        gui::messages::setApplicationTitle(); // as the program does at its start
        // The rows are written once here; init() gets them back by opening a copy, so one test's
        // saves do not reach the next.
        m_department.makeTemplate(fill);
    }

    void cleanupTestCase()
    {
        // The page is destroyed while a message service is still installed.
        m_page.reset();
        widgets::MessageService::install(nullptr);
    }

    void init()
    {
        m_page.reset();
        m_department.openCopy();
        m_page = std::make_unique<InstrumentPage>(m_department.context());
        m_page->resize(1024, 708);
        m_page->show();
        // Positions, clicks and the focus are only dependable once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // ---- layout

    void pageShowsItsListsAndToolbars()
    {
        // runCommand() is not called here: layout, titles and hints have to be in place before the
        // lists are opened.
        widgets::DataGrid* grid = m_page->instrumentGrid();
        const auto listed = datamodel::instrumentListColumns();
        QCOMPARE(grid->columnLayout().columns.size(), std::size_t(15));
        QCOMPARE(grid->columnLayout().titleLines, 4);
        // The grid has to follow the shared column description index by index, so a difference in
        // order, title or width shows up here.
        for (std::size_t i = 0; i < listed.size(); ++i) {
            QCOMPARE(grid->columnLayout().columns[i].field, listed[i].field.name);
            QCOMPARE(grid->columnLayout().columns[i].title, listed[i].listTitle);
            QCOMPARE(grid->columnLayout().columns[i].width, listed[i].listWidth);
        }
        QVERIFY(grid->wrappedHints());
        QCOMPARE(m_page->findChild<QTabWidget*>(u"pgcInstruments"_s)->tabText(0), u"Характеристики приборов"_s);
        widgets::DataGrid* models = m_page->modelGrid();
        QCOMPARE(models->columnLayout().columns.size(), std::size_t(2));
        QCOMPARE(models->columnLayout().columns[0].title, u"Наименование"_s);
        QCOMPARE(models->columnLayout().columns[1].title, u"Всего"_s);
        QVERIFY(models->isReadOnly());
        QCOMPARE(models->parentWidget()->width(), 208);

        // The instrument toolbar left to right, and the models toolbar's count with its hint.
        const QStringList order = {u"navigator"_s,      u"import"_s,    u"filter"_s,    u"search"_s,    u"editor"_s,
                                   u"save"_s,           u"cancelAll"_s, u"undo"_s,      u"selectAll"_s, u"unselect"_s,
                                   u"deleteSelected"_s, u"history"_s,   u"rowHeight"_s, u"position"_s};
        // Each control has to start strictly right of the one before; the message names the first
        // that does not.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(m_page->control(order[i - 1])->x() < m_page->control(order[i])->x(), qPrintable(order[i]));
        QCOMPARE(button(u"import"_s)->text(), u"Импорт из MS Excel"_s);
        QCOMPARE(button(u"import"_s)->toolTip(), u"Импорт данных с помощью мастера из файлов MS Excel"_s);
        QCOMPARE(button(u"deleteSelected"_s)->toolTip(), u"Удалить выделенные записи"_s);
        // The space at the end is part of the hint.
        QCOMPARE(button(u"modelCount"_s)->toolTip(), u"Производится расчет количества приборов по наименованию "_s);
        auto* navigator = qobject_cast<widgets::DBNavigator*>(m_page->control(u"modelNavigator"_s));
        QVERIFY(!navigator->isButtonVisible(widgets::DBNavigator::Button::Back10));
        // The models toolbar in its order, the position last, in two rows that hold it uncut.
        const QList<QStringList> modelRows = {{u"modelNavigator"_s, u"modelFilter"_s},
                                              {u"modelSearch"_s, u"modelCount"_s, u"modelPosition"_s}};
        // This modelRows hides the constant of the same name above.
        for (const QStringList& row : modelRows) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                QWidget* shown = m_page->control(row[i]);
                // The address tells which row is being walked: for the first, &row is front() and
                // the control may not lie below the navigator; for the second it must.
                QCOMPARE(shown->y() > navigator->y(), &row != &modelRows.front());
                // A control narrower than its size hint would show its text cut.
                QVERIFY2(shown->width() >= shown->sizeHint().width(), qPrintable(row[i]));
                if (i > 0)
                    QVERIFY2(m_page->control(row[i - 1])->geometry().right() < shown->x(), qPrintable(row[i]));
            }
        }
        QCOMPARE(navigator->hint(widgets::DBNavigator::Button::Last), u"Перейти на последнюю запись"_s);
        QCOMPARE(m_page->helpButton()->toolTip(), u"Справка"_s);
    }

    // On a 1280-pixel screen the list fills its grid, and its dates read whole.
    void listFillsItsGridWithWholeDates()
    {
        runCommand();
        instruments().first();
        // Row 0 gets both dates, and row 0 is the one whose cell hints are read below.
        instruments().setValue(u"Дата изгот-ния"_s, QDate(2015, 8, 27));
        instruments().setValue(u"Дата уст-ки"_s, QDate(2015, 8, 27));
        instruments().post();
        m_page->resize(1250, 900);
        // Lets the resize reach the columns before they are measured.
        QApplication::processEvents();
        widgets::DataGrid* grid = m_page->instrumentGrid();
        const int last = int(grid->columnLayout().columns.size()) - 1;
        // The right edge of the last column has to meet the viewport's edge exactly: a smaller sum
        // leaves a gap, a larger one needs scrolling.
        QCOMPARE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
        // A cell whose text fits has no hint, so an empty one means the date is readable in full.
        for (const QString& date : {u"Дата изгот-ния"_s, u"Дата уст-ки"_s})
            QVERIFY2(grid->cellHint(grid->dataModel()->index(0, grid->columnOfField(date))).isEmpty(),
                     qPrintable(date));
    }

    // ---- the count

    void countPerModel_data()
    {
        QTest::addColumn<QString>("pending");   // what the user did before counting
        QTest::addColumn<QList<int>>("counts"); // Всего of each model in the file's order; -1: untouched
        QTest::addColumn<QString>("message");
        const QString done = u"Расчет произведен"_s;
        // Метран: three, one an indicator; both Метран rows get the count; Теплоприбор none.
        QTest::newRow("as stored") << QString() << QList<int>{2, 1, 0, 2} << done;
        // Метран starts at 2, its three rows less the one with Да; the inserted row makes it 3.
        // The only Сапфир is gone, so its count is 0, which is written and not left null.
        QTest::newRow("pending insert and delete")
            << u"insert Метран, delete Сапфир"_s << QList<int>{3, 0, 0, 3} << done;
        // Rows hidden by the models filter are not counted for and stay null, read back as -1.
        QTest::newRow("filtered models") << u"models filter Сапфир"_s << QList<int>{-1, 1, -1, -1} << done;
        // Filtering the instrument list must not change the counts, which are taken over all its
        // rows.
        QTest::newRow("instrument filter") << u"instruments filter АИР"_s << QList<int>{2, 1, 0, 2} << done;
        QTest::newRow("no models") << u"models filter Нет такой"_s << QList<int>{-1, -1, -1, -1}
                                   << u"Нет данных для расчета"_s;
    }

    void countPerModel()
    {
        QFETCH(QString, pending);
        QFETCH(QList<int>, counts);
        QFETCH(QString, message);
        runCommand();
        // pending is a small script: its words choose the steps below.
        if (pending.contains(u"insert Метран"_s)) {
            instruments().append();
            instruments().setValue(u"Наименование"_s, u"Метран"_s);
            instruments().post();
        }
        if (pending.contains(u"delete Сапфир"_s)) {
            // The first row is the Сапфир instrument.
            instruments().first();
            instruments().remove();
        }
        // Makes a filter that reads the stored row it is asked about, not the current one. field
        // and value are captured by copy, because the filter is called after only() has returned.
        const auto only = [](const QString& field, const QString& value) {
            return [field, value](const dataset::WorkingCopy& c, int stored) {
                return c.storedValue(stored, c.fieldIndex(field)).toString() == value;
            };
        };
        // "models filter " is 14 characters long and "instruments filter " 19, so mid() leaves
        // just the value, spaces inside it included, as in "Нет такой".
        if (pending.startsWith(u"models filter "_s))
            models().setFilter(only(u"NameMarki"_s, pending.mid(14)));
        if (pending.startsWith(u"instruments filter "_s))
            instruments().setFilter(only(u"Наименование"_s, pending.mid(19)));
        std::vector<int> progress;
        // Every step of the bar is kept, because after the count it is back at 0 and its value no
        // longer tells how far it went.
        connect(&m_department.progress(), &QProgressBar::valueChanged, this, [&](int v) { progress.push_back(v); });

        button(u"modelCount"_s)->click();
        QCOMPARE(texts(messages()), QStringList{message});
        QCOMPARE(messages().front().caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(messages().front().icon, QMessageBox::NoIcon);
        // The models filter has to go before reading, or the loop would miss the untouched rows
        // expected as -1.
        models().setFilter(nullptr);
        QList<int> after;
        for (int row = 0; row < models().recordCount(); ++row) {
            const QVariant v = models().value(row, models().fieldIndex(u"Всего"_s));
            after << (v.isNull() ? -1 : v.toInt());
        }
        QCOMPARE(after, counts);
        // Pending until saved; the instrument filter stays in force; the bar went back to 0.
        QCOMPARE(stored(u"Marki"_s, u"Всего"_s), (QStringList{QString(), QString(), QString(), QString()}));
        QCOMPARE(instruments().isFiltered(), pending.startsWith(u"instruments filter"_s));
        QCOMPARE(m_department.progress().value(), 0);
        // The highest value seen must be 100; with no models there is no such demand. An empty
        // list counts as 0 and fails.
        if (message == u"Расчет произведен"_s)
            QCOMPARE(progress.empty() ? 0 : *std::max_element(progress.begin(), progress.end()), 100);
        // The count must leave the grid's scroll bar policy at its usual value.
        QCOMPARE(m_page->instrumentGrid()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    // ---- sorting, the check box, deleting

    // Sorting by name gives the alphabetically first instrument Num 1; the numbers are pending
    // until saved. The models list renumbers NRec likewise.
    void titleClickSortsAndRenumbersPending()
    {
        runCommand();
        m_page->sortInstruments(u"Наименование"_s);
        // Rows with the same name keep their order from the file, which the numbers saved at the
        // end depend on.
        QCOMPARE(column(instruments(), u"Наименование"_s),
                 (QStringList{u"АИР"_s, u"Метран"_s, u"Метран"_s, u"Метран"_s, u"Сапфир"_s}));
        QCOMPARE(column(instruments(), u"Num"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        QCOMPARE(instruments().currentRow(), 0);
        // The file has 1 to 5 too, but in its own row order: there 1 is still Сапфир, while in the
        // list it is АИР already.
        QCOMPARE(stored(u"Instrument"_s, u"Num"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        QVERIFY(instruments().hasChanges());
        m_page->sortModels(u"NameMarki"_s);
        QCOMPARE(column(models(), u"NRec"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(column(models(), u"NameMarki"_s).first(), u"Метран"_s);
        QVERIFY(messages().empty());
        // One click stores both lists.
        button(u"save"_s)->click();
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        // Read in the file's order: Сапфир, sorted last, holds 5, the three Метран 2 to 4, and АИР
        // 1. The models likewise: the two Метран got 1 and 2, Сапфир 3 and Теплоприбор 4, which
        // reads 1, 3, 4, 2.
        QCOMPARE(stored(u"Instrument"_s, u"Num"_s), (QStringList{u"5"_s, u"2"_s, u"3"_s, u"4"_s, u"1"_s}));
        QCOMPARE(stored(u"Marki"_s, u"NRec"_s), (QStringList{u"1"_s, u"3"_s, u"4"_s, u"2"_s}));
    }

    // The check box reads "Да" as ticked and writes "Да" and "Нет".
    void indicatorCheckBoxWritesYesAndNo()
    {
        runCommand();
        widgets::DataGrid* grid = m_page->instrumentGrid();
        const int indicator = grid->columnOfField(u"Индикатор"_s);
        // Reads the check state through the grid's model, as the cell is drawn, and not the text
        // in the list.
        const auto state = [&](int row) {
            return grid->model()->index(row, indicator).data(Qt::CheckStateRole).toInt();
        };
        QCOMPARE(state(0), int(Qt::Unchecked));
        QCOMPARE(state(1), int(Qt::Checked));
        instruments().setCurrentRow(0);
        // The space bar acts on the grid's current cell, so the indicator column has to be current
        // and the grid focused.
        grid->setCurrentIndex(grid->model()->index(0, indicator));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(instruments().value(u"Индикатор"_s).toString(), u"Да"_s);
        // Clearing the tick writes Нет and does not empty the field.
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(instruments().value(u"Индикатор"_s).toString(), u"Нет"_s);
    }

    void deleteSelected_data()
    {
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("told"); // after the question
        QTest::addColumn<int>("left");
        // Three of five rows go, which leaves 2; the double spaces around the number belong to the
        // text.
        QTest::newRow("three") << QList<int>{0, 2, 4} << QMessageBox::Yes << u"Удалено  3  запись(и,ей)"_s << 2;
        QTest::newRow("none") << QList<int>{} << QMessageBox::Yes
                              << u"Выделите записи которые хотите удалить.(Shift + левая клавиша мышки)"_s << 5;
        // After No nothing more is told.
        QTest::newRow("no") << QList<int>{0, 1} << QMessageBox::No << QString() << 5;
    }

    void deleteSelected()
    {
        QFETCH(QList<int>, select);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, told);
        QFETCH(int, left);
        runCommand();
        for (int i = 0; i < select.size(); ++i)
            clickRow(select[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ShiftModifier);
        // Shift adds the clicked row alone: 0, 2 and 4 make three selected rows, where a range
        // from 0 to 4 would make five.
        QCOMPARE(m_page->instrumentGrid()->selectedRows().size(), std::size_t(select.size()));
        m_department.answers() = {answer};
        button(u"deleteSelected"_s)->click();
        // The question comes first even when no row is selected, so it heads the list in each
        // case.
        QStringList expected = {u"Внимание!\n\nВы действительно хотите удалить выделенные записи?"_s};
        if (!told.isEmpty())
            expected << told;
        QCOMPARE(texts(messages()), expected);
        QCOMPARE(instruments().recordCount(), left);
        // Each deletion is one pending change: with 2 rows left the log holds 5 - 2 = 3, and the
        // file still has all five.
        QCOMPARE(int(instruments().changeLog().changes.size()), 5 - left);
        QCOMPARE(stored(u"Instrument"_s, u"Num"_s).size(), 5);
        if (answer == QMessageBox::No)
            QVERIFY(m_page->instrumentGrid()->selectedRows().empty());
    }

    // Undo takes back the last change and moves to its row; cancel all drops every change of the
    // instrument list and leaves the models list's pending counts.
    void undoAndCancelAll()
    {
        runCommand();
        // Two separate edits, ДИ-0 in row 0 and ДИ-3 in row 3, so that undo has a last one to take
        // back and an earlier one to leave.
        for (int row : {0, 3}) {
            instruments().setCurrentRow(row);
            instruments().setValue(u"Тип"_s, u"ДИ-%1"_s.arg(row));
            instruments().post();
        }
        button(u"modelCount"_s)->click();
        // Moves away from row 3, so that finding it current after undo proves the move.
        instruments().setCurrentRow(1);
        button(u"undo"_s)->click();
        QCOMPARE(instruments().currentRow(), 3);
        QCOMPARE(column(instruments(), u"Тип"_s), (QStringList{u"ДИ-0"_s, QString(), QString(), QString(), QString()}));
        button(u"cancelAll"_s)->click();
        QVERIFY(!instruments().hasChanges());
        QCOMPARE(column(instruments(), u"Тип"_s).join(QString()), QString());
        QVERIFY(models().hasChanges());
        // Undo and cancel all are silent; the one message is the count's.
        QCOMPARE(texts(messages()), QStringList{u"Расчет произведен"_s});
    }

    // Select all selects every row and keeps the current one; the row height multiplies.
    void selectAllAndRowHeight()
    {
        runCommand();
        // A row in the middle, so a selection that moved the current row to either end would be
        // noticed.
        instruments().setCurrentRow(2);
        button(u"selectAll"_s)->click();
        QCOMPARE(m_page->instrumentGrid()->selectedRows().size(), std::size_t(5));
        QCOMPARE(instruments().currentRow(), 2);
        button(u"unselect"_s)->click();
        QVERIFY(m_page->instrumentGrid()->selectedRows().empty());
        widgets::DataGrid* grid = m_page->instrumentGrid();
        // Measured before the factor changes, as the heights are compared by multiplication.
        const int normal = grid->rowHeight(0);
        qobject_cast<QSpinBox*>(m_page->control(u"rowHeight"_s))->setValue(3);
        QCOMPARE(grid->rowHeightFactor(), 3);
        QCOMPARE(grid->rowHeight(0), 3 * normal);
    }

    // The dialogs open with their presets, multi-row selection switched off meanwhile.
    void filterAndSearchOpenWithTheirPresets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::newRow("instrument filter") << u"filter"_s << u"Фильтрация"_s << u"Наименование"_s;
        QTest::newRow("instrument search") << u"search"_s << u"Поиск"_s << u"Наименование"_s;
        QTest::newRow("models filter") << u"modelFilter"_s << u"Фильтрация"_s << u"NameMarki"_s;
        QTest::newRow("models search") << u"modelSearch"_s << u"Поиск"_s << u"NameMarki"_s;
    }

    void filterAndSearchOpenWithTheirPresets()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        runCommand();
        // The models toolbar's keys begin with "model", and the tested grid has to be the one its
        // dialog belongs to.
        widgets::DataGrid* grid = key.startsWith(u"model"_s) ? m_page->modelGrid() : m_page->instrumentGrid();
        QString shownCaption, shownField;
        // Starts as true, so the last check fails if the dialog was never reached.
        bool multiSelect = true;
        // click() returns only after the dialog is closed, so the work inside it is queued first
        // and runs in the dialog's own event loop. That also keeps the captured locals alive while
        // it runs.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            shownCaption = dialog->windowTitle();
            if (auto* filter = qobject_cast<widgets::FilterDialog*>(dialog))
                shownField = filter->currentField();
            if (auto* search = qobject_cast<widgets::SearchDialog*>(dialog))
                shownField = search->findChild<QComboBox*>()->currentText();
            multiSelect = grid->multiSelect();
            // Without this the dialog would stay open and click() would not return.
            qobject_cast<QDialog*>(dialog)->reject();
        });
        button(key)->click();
        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownField, field);
        QVERIFY(!multiSelect);
    }

    void helpOpensTheInstrumentTopic()
    {
        m_page->helpButton()->click();
        help::HelpViewer* viewer = nullptr;
        // A viewer closed earlier may still be among the top-level widgets, so only a visible one
        // counts.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<help::HelpViewer*>(window); found && found->isVisible())
                viewer = found;
        QVERIFY(viewer);
        QCOMPARE(viewer->currentTopic(), 70);
        viewer->close();
    }

    // ---- saving

    // A change of a row deleted meanwhile opens the conflict window over its list; left there,
    // every change stays pending and nothing is claimed.
    void refusedSavesKeepTheChanges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("instruments") << u"Instrument"_s;
        QTest::newRow("models") << u"Marki"_s;
    }

    void refusedSavesKeepTheChanges()
    {
        QFETCH(QString, table);
        runCommand();
        // The same steps run on either list; the flag picks the list and the field that is edited.
        const bool models = table == u"Marki"_s;
        dataset::WorkingCopy& copy = models ? this->models() : instruments();
        const QString field = models ? u"NameMarki"_s : u"Наименование"_s;
        copy.setCurrentRow(1);
        copy.setValue(field, u"Другое"_s);
        copy.post();
        {
            // A second connection plays the other workstation. Its row at index 1 is the one
            // edited above, and the block ends the connection before the save.
            engine::Table other(engine::Database::open(m_department.file()), table);
            QVERIFY(other.removeMatching(other.rows().at(1)));
        }
        // The save has to come back to the refused row, so the current row is first moved
        // elsewhere.
        copy.setCurrentRow(3);
        bool shown = false;
        QTimer::singleShot(0, this, [&shown] {
            auto* window = qobject_cast<pagekit::ConflictWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            shown = true;
            const auto groups = window->findChildren<QGroupBox*>();
            QCOMPARE(groups.size(), 1);
            QVERIFY2(groups.front()->title().endsWith(u"удалена на другом рабочем месте"_s),
                     qPrintable(groups.front()->title()));
            QVERIFY(window->choices().empty()); // nothing chosen for him
            // Leaves the window without a choice, which must keep the edit pending.
            window->reject();
        });
        button(u"save"_s)->click();
        QVERIFY(shown);
        QVERIFY(messages().empty());
        QVERIFY(copy.hasChanges());
        QCOMPARE(copy.currentRow(), 1);
        QVERIFY(!stored(table, field).contains(u"Другое"_s));
    }

    // Another workstation changed another field of the row edited here: the window shows who
    // stored it and when, offers to merge, and the save after it keeps both edits.
    void conflictMergedFromTheWindow()
    {
        runCommand();
        m_department.grant(session::Right::InstrumentsView, true); // the history's right
        instruments().setCurrentRow(1);
        instruments().setValue(u"Тип"_s, u"ДИ"_s);
        instruments().post();
        const QDateTime when(QDate(2026, 12, 30), QTime(9, 15), Qt::UTC);
        {
            engine::Database other = engine::Database::open(m_department.file());
            engine::Table table(other, u"Instrument"_s);
            const Row before = table.rows().at(1);
            Row after = before;
            after[std::size_t(table.fieldIndex(u"Наименование"_s))] = u"Чужое"_s;
            // The other side changes Наименование while the pending edit is in Тип. The two do not
            // overlap, which is what makes a merge possible.
            QVERIFY(table.updateMatching(before, after));
            engine::Table history(other, u"Izmeneniya"_s);
            // Writing straight to the table leaves no history, so the entry the window reads its
            // author and time from is put in by hand. Ключ 2 stands for the second instrument.
            insert(history, {{u"Время"_s, when},
                             {u"Пользователь"_s, u"Петров"_s},
                             {u"Компьютер"_s, u"pc2"_s},
                             {u"Таблица"_s, u"Instrument"_s},
                             {u"Ключ"_s, u"2"_s},
                             {u"Действие"_s, u"Изменение"_s}});
        }
        QString author;
        QTimer::singleShot(0, this, [&author] {
            auto* window = qobject_cast<pagekit::ConflictWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            auto* storedBy = window->findChild<QLabel*>(u"storedBy"_s);
            QVERIFY(storedBy);
            author = storedBy->text();
            // Merging is already chosen when the window opens, so Return alone accepts it.
            QCOMPARE(window->findChild<QComboBox*>()->currentData().toInt(), int(dataset::Rebase::Merge));
            QTest::keyClick(window, Qt::Key_Return); // "Сохранить снова"
        });
        button(u"save"_s)->click();
        // The time is stored in UTC and shown in local time: 09:15 reads 12:15 on a machine three
        // hours ahead.
        QCOMPARE(author, u"Сохранено в базе: Петров, %1"_s.arg(when.toLocalTime().toString(u"dd.MM.yyyy hh:mm"_s)));
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        QVERIFY(!instruments().hasChanges());
        // Both edits are now in the same stored row: Тип from here, Наименование from the other
        // workstation.
        QCOMPARE(stored(u"Instrument"_s, u"Тип"_s).at(1), u"ДИ"_s);
        QCOMPARE(stored(u"Instrument"_s, u"Наименование"_s).at(1), u"Чужое"_s);
    }

    // "Обновить" (F5) reads what another stored, and the edits pending here stay on top.
    void refreshKeepsPendingEdits()
    {
        runCommand();
        instruments().setCurrentRow(0);
        instruments().setValue(u"Тип"_s, u"ДИ"_s);
        instruments().post();
        {
            // Stored after the list was read, so only a fresh read can bring this sixth row in.
            engine::Table other(engine::Database::open(m_department.file()), u"Instrument"_s);
            insert(other, {{u"Num"_s, 6}, {u"Наименование"_s, u"Взрыв"_s}});
        }
        m_page->instrumentGrid()->setFocus();
        QTest::keyClick(m_page->instrumentGrid(), Qt::Key_F5);
        QVERIFY(messages().empty());
        QCOMPARE(instruments().recordCount(), 6);
        QVERIFY(column(instruments(), u"Наименование"_s).contains(u"Взрыв"_s));
        QVERIFY(instruments().hasChanges());
        QCOMPARE(instruments().value(0, instruments().fieldIndex(u"Тип"_s)).toString(), u"ДИ"_s);
        // Refreshing may not save: the edit is in the list alone.
        QVERIFY(!stored(u"Instrument"_s, u"Тип"_s).contains(u"ДИ"_s));
    }

    // A models row the list itself refuses (a count that is not a number) keeps its edit state.
    void aRefusedModelsRowIsTold()
    {
        runCommand();
        models().setValue(u"Всего"_s, u"много"_s);
        // Posting fails and leaves the row being edited, so the user can still correct the value.
        QVERIFY(!m_page->modelGrid()->postCurrentRow());
        QCOMPARE(messages().size(), std::size_t(1));
        QVERIFY(messages().front().text.startsWith(u"Такая запись уже существует. Измените запись"_s));
        QCOMPARE(messages().front().caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(models().state(), dataset::WorkingCopy::State::Edit);
        // Moving off it with the navigator is refused the same way, and told the same way.
        messages().clear();
        auto* navigator = qobject_cast<widgets::DBNavigator*>(m_page->control(u"modelNavigator"_s));
        // The navigator has to post the row before it can move, so it meets the same refusal.
        navigator->trigger(widgets::DBNavigator::Button::Last);
        QCOMPARE(messages().size(), std::size_t(1));
        QVERIFY(messages().front().text.startsWith(u"Такая запись уже существует. Измените запись"_s));
        QCOMPARE(models().state(), dataset::WorkingCopy::State::Edit);
    }

    // ---- the page switch

    // With pending edits the page reconnects and keeps them, and they are then stored through the
    // new connection; with nothing pending it reads the file afresh. The models list keeps its
    // pending counts in any case.
    void pageSwitchKeepsPendingEdits()
    {
        runCommand();
        instruments().setCurrentRow(0);
        instruments().setValue(u"Тип"_s, u"ДИ"_s);
        instruments().post();
        button(u"modelCount"_s)->click();
        {
            // Stored by another connection, so that the row count tells whether the list was read
            // again: 5 if not, 6 if so.
            engine::Table other(engine::Database::open(m_department.file()), u"Instrument"_s);
            insert(other, {{u"Num"_s, 6}, {u"Наименование"_s, u"Взрыв"_s}});
        }
        // Stands for leaving the page and coming back, with edits pending in both lists.
        runCommand();
        QCOMPARE(instruments().recordCount(), 5);
        QCOMPARE(instruments().value(0, instruments().fieldIndex(u"Тип"_s)).toString(), u"ДИ"_s);
        QVERIFY(models().hasChanges());
        button(u"save"_s)->click();
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        QVERIFY(stored(u"Instrument"_s, u"Тип"_s).contains(u"ДИ"_s));
        QCOMPARE(stored(u"Marki"_s, u"Всего"_s), (QStringList{u"2"_s, u"1"_s, u"0"_s, u"2"_s}));
        // The save left nothing pending, so this activation reads the file and finds the sixth
        // row.
        runCommand();
        QCOMPARE(instruments().recordCount(), 6);
    }

    // ---- rights and the guard

    // Without the edit right: the seven buttons disabled, both grids read-only; the count, filter
    // and search still work.
    void withoutTheEditRight()
    {
        runCommand(false);
        for (const QString& key : InstrumentPage::editRightKeys())
            QVERIFY2(!m_page->control(key)->isEnabled(), qPrintable(key));
        QVERIFY(m_page->instrumentGrid()->isReadOnly());
        QVERIFY(m_page->modelGrid()->isReadOnly());
        for (const char16_t* key : {u"filter", u"search", u"modelCount", u"modelFilter", u"modelSearch"})
            QVERIFY(m_page->control(QString::fromUtf16(key))->isEnabled());
        button(u"modelCount"_s)->click();
        QCOMPARE(texts(messages()), QStringList{u"Расчет произведен"_s});
        QCOMPARE(column(models(), u"Всего"_s), (QStringList{u"2"_s, u"1"_s, u"0"_s, u"2"_s}));
        // The command behind the disabled button refuses too: the store holds the right, and
        // no models row is blamed for it.
        messages().clear();
        // Called directly, because click() on a disabled button does nothing.
        m_page->save();
        QCOMPARE(texts(messages()),
                 QStringList{u"Изменения не сохранены.\nНет права на изменение раздела «Параметры приборов»"_s});
        QCOMPARE(stored(u"Marki"_s, u"Всего"_s), QStringList(4, QString()));
        QVERIFY(models().hasChanges());
        // Giving the right back works on the open page, with no new activation.
        grantEdit(true);
        for (const QString& key : InstrumentPage::editRightKeys())
            QVERIFY(m_page->control(key)->isEnabled());
        QVERIFY(!m_page->modelGrid()->isReadOnly());
    }

    // Without the edit right a user still imports and counts; the results stay pending, as the
    // save button is disabled. The wizard closes itself when the import ends and keeps its
    // mapping template.
    void importAndCountWithoutTheEditRight()
    {
        runCommand(false);
        QVERIFY(button(u"import"_s)->isEnabled());
        // One an earlier test of this run left in the settings folder is no proof.
        QFile::remove(
            registers::RegisterPage::importTemplateFile(m_department.context().settingsFolder, u"Instrument"_s));
        // Our own export makes the workbook: the five instruments go in once more.
        const QString book = m_department.filePath(u"instruments.xlsx"_s);
        office::exportTable(office::ExportFormat::Xlsx, office::WorkingCopySource(instruments(), {}), book,
                            {false, {}});
        const int name = instruments().fieldIndex(u"Наименование"_s);
        const int indicator = instruments().fieldIndex(u"Индикатор"_s);
        bool closed = false;
        QTimer::singleShot(0, this, [&] {
            auto* wizard = qobject_cast<office::ImportWizard*>(QApplication::activeModalWidget());
            QVERIFY(wizard);
            QVERIFY(wizard->openWorkbook(book));
            // Only these two fields are mapped; they are what the count looks at.
            wizard->setMapping({{}, 1, 0, {{u"Наименование"_s, name}, {u"Индикатор"_s, indicator}}});
            QVERIFY(wizard->runImport());
            // Noted before reject(), which is there to end the modal loop should the wizard stay
            // open.
            closed = !wizard->isVisible();
            if (!closed)
                wizard->reject();
        });
        button(u"import"_s)->click();
        QVERIFY(closed);
        QCOMPARE(instruments().recordCount(), 10);
        QVERIFY(QFile::exists(
            registers::RegisterPage::importTemplateFile(m_department.context().settingsFolder, u"Instrument"_s)));
        messages().clear();
        button(u"modelCount"_s)->click();
        QCOMPARE(texts(messages()), QStringList{u"Расчет произведен"_s});
        // Each instrument is now there twice, so the usual counts 2, 1, 0, 2 double.
        QCOMPARE(column(models(), u"Всего"_s), (QStringList{u"4"_s, u"2"_s, u"0"_s, u"4"_s}));
        QVERIFY(!button(u"save"_s)->isEnabled());
        QCOMPARE(stored(u"Instrument"_s, u"Num"_s).size(), 5);
    }

    void commandsWithoutTheConnection_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key :
             {"import", "save", "cancelAll", "undo", "selectAll", "unselect", "editor", "filter", "search"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void commandsWithoutTheConnection()
    {
        QFETCH(QString, key);
        // runCommand() was not called, so the page is shown but its lists are closed; each of
        // these commands must answer with the same two messages.
        button(key)->click();
        QCOMPARE(texts(messages()),
                 (QStringList{u"Нет связи с базой данных"_s, u"Создайте или откройте базу данных"_s}));
        QCOMPARE(messages().back().caption, u"Внимание"_s);
    }

    // The record editor: the 19 fields in their order with their labels beneath, on top, the
    // dates with a date picker. A date stored as a date-time reads as its date, in the narrow
    // grid column too.
    void recordEditorShowsNineteenFields()
    {
        runCommand();
        widgets::DataGrid* grid = m_page->instrumentGrid();
        QCOMPARE(grid->model()->index(0, grid->columnOfField(u"Дата изгот-ния"_s)).data().toString(), u"13.12.2023"_s);
        QStringList fields;
        bool onTop = false;
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<widgets::RecordEditor*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            fields = editor->shownFields();
            onTop = editor->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QCOMPARE(editor->windowTitle(), u"Редактор данных"_s);
            auto* made = qobject_cast<widgets::DateEdit*>(editor->editorOf(u"Дата изгот-ния"_s));
            QVERIFY(made);
            QCOMPARE(made->text(), u"13.12.2023"_s);
            QWidget* box = editor->editorOf(u"Наименование"_s);
            QVERIFY(box);
            const auto labels = editor->findChildren<QLabel*>();
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [](QLabel* l) { return l->text() == u"Наименование прибора"_s; });
            QVERIFY(label != labels.end());
            // Compared in screen coordinates, since label and box need not have the same parent. A
            // larger y is further down.
            QVERIFY((*label)->mapToGlobal(QPoint()).y() > box->mapToGlobal(QPoint()).y());
            editor->reject();
        });
        button(u"editor"_s)->click();
        QStringList expected;
        for (const datamodel::InstrumentColumn& c : datamodel::instrumentEditorColumns())
            expected << c.field.name;
        // The count is checked by itself, as the comparison below would still hold if both lists
        // lost a field.
        QCOMPARE(fields.size(), 19);
        QCOMPARE(fields, expected);
        QVERIFY(onTop);
    }
};

QTEST_MAIN(TestInstrumentPage)
#include "tst_instrumentpage.moc"
