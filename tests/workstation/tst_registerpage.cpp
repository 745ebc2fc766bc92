#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/dataset/runaside.h"
#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/recordeditor.h"
#include "platform/widgets/dialogs/searchdialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/lookupcelleditor.h"
#include "platform/widgets/grid/private/lookuplist.h"
#include "platform/widgets/grid/private/rowheader.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/support/testlocation.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/conflictwindow.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/registers/departmentregisters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <numeric>
#include <tuple>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using registers::RegisterPage;
using registers::RegisterTabs;
using Row = engine::Table::Row;
using widgets::Message;

namespace {

// UCHET in the file's natural order: (НомерПП, Тип1).
const std::vector<std::pair<QVariant, QVariant>> uchetRows = {
    {7, u"Сапфир"_s}, {QVariant(), u"АИР"_s}, {3, u"Ёмкостной"_s}, {3, QVariant()}, {10, u"Метран"_s}, {1, u"Емис"_s},
};

// The text column each register's rows are told apart by in these tests.
QString textColumn(const QString& table)
{
    static const std::map<QString, QString> columns = {
        {u"UCHET"_s, u"Тип1"_s},
        {u"UCHET1"_s, u"Трубопровод"_s},
        {u"UCHET2"_s, u"ИзмерПараметр"_s},
        {u"UCHET3"_s, u"ОсновноеОборудование"_s},
        {u"ZZU"_s, u"НаименованиеКотлоагрегата"_s},
        {u"UCHET4"_s, u"ОсновноеОборудование"_s},
        {u"Personal"_s, u"Фамилия"_s},
        {u"ASUTP"_s, u"НаименованиеАСУ"_s},
    };
    return columns.at(table);
}

const QString longModel = u"Метран-100-ДИ-1151-01-МП1-t10-050-0,25%-"_s; // 40 characters

// Three rows a register: "Вега", "Альфа", "Бета" in the file's order.
const QStringList otherRows = {u"Вега"_s, u"Альфа"_s, u"Бета"_s};

// Reads the rows in the order shown, not in the file's. An empty number comes out as 0, so a row
// left without a number fails a comparison with oneToN().
std::vector<qint64> numbers(const dataset::WorkingCopy& copy, const QString& field = u"НомерПП"_s)
{
    std::vector<qint64> values;
    for (int row = 0; row < copy.recordCount(); ++row)
        values.push_back(copy.value(row, copy.fieldIndex(field)).toLongLong());
    return values;
}

// A null value comes out as an empty string; the expected lists write it as QString(), which
// compares equal.
QStringList texts(const dataset::WorkingCopy& copy, const QString& field)
{
    QStringList values;
    for (int row = 0; row < copy.recordCount(); ++row)
        values << copy.value(row, copy.fieldIndex(field)).toString();
    return values;
}

// The numbering a register must have after a renumbering: for 3 rows 1, 2, 3, for an empty one an
// empty vector. A negative count is taken as 0, since as an unsigned size it would be enormous.
std::vector<qint64> oneToN(int n)
{
    std::vector<qint64> v(std::size_t(std::max(n, 0)));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

QStringList texts(const std::vector<Message>& messages)
{
    QStringList list;
    for (const Message& m : messages)
        list << m.text;
    return list;
}

} // namespace

class TestRegisterPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_template;
    QString m_file;
    // The pages are given the address of this object. Opening or dropping a database therefore
    // assigns to it, and pages built earlier see the change without being told.
    engine::Database m_db;
    std::unique_ptr<registers::DepartmentRegisters> m_registers;
    std::unique_ptr<QProgressBar> m_progress;
    std::unique_ptr<RegisterTabs> m_tabs;
    // Owned by MessageService after install(); valid until cleanupTestCase() installs nothing in
    // its place.
    widgets::RecordingMessageService* m_messages = nullptr;

    // Pages are numbered from 1 to 8, as in the data rows, while tab indexes start at 0: hence the
    // "number - 1" wherever a tab is chosen.
    RegisterPage& page(int number) { return *m_tabs->page(number); }
    dataset::WorkingCopy& copy(int number) { return *page(number).chain().workingCopy(); }
    widgets::DataGrid& grid(int number) { return *page(number).grid(); }
    std::vector<Message>& messages() { return m_messages->messages; }

    template <typename T = QWidget> T* named(const QString& name) { return m_tabs->findChild<T*>(name); }

    // Opens the test's file in the order needed: tables first, then the working copies over them,
    // then the numbering. After it the rows of a register stand in the file's order as 1 to n with
    // nothing pending, whatever numbers were stored: UCHET has 7, none, 3, 3, 10, 1 in the
    // template and starts a test as 1 to 6. The tests on changes and on titles that do not sort
    // rely on this.
    void openDepartment()
    {
        m_db = engine::Database::open(m_file);
        m_registers->openTables(m_db);
        m_registers->openWorkingCopies();
        QVERIFY(m_registers->renumberAndApply().empty());
    }

    // Reads over a connection of its own, so it returns what has reached the file and not what is
    // still pending on a page.
    std::vector<Row> storedRows(const QString& table)
    {
        return engine::Table(engine::Database::open(m_file), table).rows();
    }

    // Runs look() on the modal dialog that the next command opens, then closes it.
    template <typename Dialog> void whenOpen(const std::function<void(Dialog&)>& look)
    {
        // Must be called before the command, since a modal dialog keeps the command from
        // returning. The zero timer fires in the dialog's own event loop; look() runs there, and
        // reject() ends that loop so that the test goes on. The function is captured by value
        // because whenOpen() has returned by then. What look() itself captures by reference has to
        // live until the command is over.
        QTimer::singleShot(0, this, [look] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            look(*dialog);
            dialog->reject();
        });
    }

    // Clicks the middle of the row's first cell. The grid has to be on the tab in front and the
    // row scrolled into view, or the rectangle does not lead to the cell.
    void clickRow(int pageNumber, int row, Qt::KeyboardModifiers modifiers = {})
    {
        widgets::DataGrid& g = grid(pageNumber);
        const QRect cell = g.visualRect(g.dataModel()->index(row, 0));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    // ---- what differs between the pages, one row a page

    static void pages()
    {
        // The button names stand in the order of the keys in pageIsBuiltFromItsRow(), which pairs
        // the two lists by position. A test fetches just the columns it needs. The exceptions to
        // look for: Enter moves on for pages 1 and 2, hints are not wrapped on page 2, a movement
        // counts on page 5, titles do not sort on page 7, and page 1 has its own text for a failed
        // post.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("enterMovesOn");
        QTest::addColumn<bool>("wrappedHints");
        QTest::addColumn<bool>("onByMovement");
        QTest::addColumn<bool>("titleSorts");
        QTest::addColumn<QString>("failedPost"); // empty: the error's own text
        QTest::addColumn<bool>("unselectTooltip");
        QTest::addColumn<QStringList>("buttons"); // import, editor, save .. delete selected
        // clang-format off
        QTest::newRow("1") << 1 << u"tabDates"_s << u"wwDBGrid1"_s << u"UCHET"_s << true << true << false << true
                           << u"Нет связи с базой данных"_s << true
                           << QStringList{u"XPButton1"_s, u"XPButton98"_s, u"XPButton42"_s, u"XPButton43"_s, u"XPButton44"_s, u"XPButton46"_s, u"XPButton47"_s, u"XPButton48"_s};
        QTest::newRow("2") << 2 << u"tabFonts"_s << u"wwDBGrid2"_s << u"UCHET1"_s << true << false << false << true << QString() << false
                           << QStringList{u"XPButton3"_s, u"XPButton99"_s, u"XPButton49"_s, u"XPButton50"_s, u"XPButton51"_s, u"XPButton53"_s, u"XPButton54"_s, u"XPButton55"_s};
        QTest::newRow("3") << 3 << u"tabNotes"_s << u"wwDBGrid3"_s << u"UCHET2"_s << false << true << false << true << QString() << false
                           << QStringList{u"XPButton5"_s, u"XPButton100"_s, u"XPButton56"_s, u"XPButton57"_s, u"XPButton58"_s, u"XPButton60"_s, u"XPButton61"_s, u"XPButton62"_s};
        QTest::newRow("4") << 4 << u"tabSearch"_s << u"wwDBGrid4"_s << u"UCHET3"_s << false << true << false << true << QString() << false
                           << QStringList{u"XPButton7"_s, u"XPButton101"_s, u"XPButton63"_s, u"XPButton64"_s, u"XPButton65"_s, u"XPButton67"_s, u"XPButton68"_s, u"XPButton69"_s};
        QTest::newRow("5") << 5 << u"tabPrint"_s << u"wwDBGrid5"_s << u"ZZU"_s << false << true << true << true << QString() << false
                           << QStringList{u"XPButton9"_s, u"XPButton102"_s, u"XPButton70"_s, u"XPButton71"_s, u"XPButton72"_s, u"XPButton74"_s, u"XPButton75"_s, u"XPButton76"_s};
        QTest::newRow("6") << 6 << u"tabHighlighting"_s << u"wwDBGrid6"_s << u"UCHET4"_s << false << true << false << true << QString() << false
                           << QStringList{u"XPButton11"_s, u"XPButton103"_s, u"XPButton77"_s, u"XPButton78"_s, u"XPButton79"_s, u"XPButton81"_s, u"XPButton82"_s, u"XPButton83"_s};
        QTest::newRow("7") << 7 << u"tabTemplates"_s << u"wwDBGrid7"_s << u"Personal"_s << false << true << false << false << QString() << false
                           << QStringList{u"XPButton13"_s, u"XPButton104"_s, u"XPButton84"_s, u"XPButton85"_s, u"XPButton86"_s, u"XPButton88"_s, u"XPButton89"_s, u"XPButton90"_s};
        QTest::newRow("8") << 8 << u"tabAutoComplete"_s << u"wwDBGrid8"_s << u"ASUTP"_s << false << true << false << true << QString() << false
                           << QStringList{u"XPButton15"_s, u"XPButton105"_s, u"XPButton91"_s, u"XPButton92"_s, u"XPButton93"_s, u"XPButton95"_s, u"XPButton96"_s, u"XPButton97"_s};
        // clang-format on
    }

    // Writes the template: all the department's tables, then rows for seven of the eight registers
    // and for two reference tables. The rows are put straight into the engine's tables, with no
    // page involved, so that a test starts from known contents.
    static void makeDepartment(const QString& file)
    {
        engine::Database db = engine::Database::create(file);
        for (const engine::TableSchema& schema : datamodel::departmentTables())
            db.createTable(schema);
        for (const datamodel::RegisterChain& info : datamodel::registerChains()) {
            engine::Table table(db, info.table);
            const auto field = [&](const QString& name) { return std::size_t(table.schema().fieldIndex(name)); };
            // This register is left empty on purpose; page 5 is the case of a page without rows,
            // and tests that need a row there append one.
            if (info.table == u"ZZU"_s)
                continue;
            if (info.table == u"UCHET"_s) {
                for (const auto& [number, type] : uchetRows) {
                    // A row starts as one null for each field of the schema, so whatever is not
                    // set below stays null.
                    Row row(table.schema().fields.size());
                    row[field(u"НомерПП"_s)] = number;
                    row[field(u"Тип1"_s)] = type;
                    table.insert(row);
                }
                continue;
            }
            // No number is given, so these rows are numbered for the first time by
            // openDepartment().
            for (const QString& text : otherRows) {
                Row row(table.schema().fields.size());
                row[field(textColumn(info.table))] = text;
                table.insert(row);
            }
        }
        // Kinds stored out of code order, one of group 2; a model name longer than a type column.
        engine::Table kinds(db, u"VidIzmeren"_s);
        for (const auto& [code, name, group] : std::vector<std::tuple<int, QString, int>>{
                 {3, u"Расход"_s, 1}, {2, u"Вибрация"_s, 2}, {1, u"Давление"_s, 1}}) {
            Row row(kinds.schema().fields.size());
            row[std::size_t(kinds.schema().fieldIndex(u"N"_s))] = code;
            row[std::size_t(kinds.schema().fieldIndex(u"VidIzmeren"_s))] = name;
            row[std::size_t(kinds.schema().fieldIndex(u"Namber"_s))] = group;
            kinds.insert(row);
        }
        engine::Table models(db, u"Marki"_s);
        Row model(models.schema().fields.size());
        model[std::size_t(models.schema().fieldIndex(u"NameMarki"_s))] = longModel;
        models.insert(model);
        // Closed here because init() copies the file, which has to be complete by then.
        db.close();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        QVERIFY(QDir::setCurrent(m_dir.path())); // where the imports write their error.log
        m_template = m_dir.filePath(u"template.adb"_s);
        makeDepartment(m_template);
        gui::messages::setApplicationTitle(); // as the program does at its start
        auto service = std::make_unique<widgets::RecordingMessageService>();
        m_messages = service.get();
        widgets::MessageService::install(std::move(service));
    }

    void cleanupTestCase() { widgets::MessageService::install(nullptr); }

    // A department file like the template, ZZU left empty; the window shown but the database
    // not opened yet. The file is made once and copied for each test.
    void init()
    {
        static int files = 0;
        m_tabs.reset();
        m_registers.reset();
        m_db = {};
        m_file = testlocation::fresh(m_dir.path(), u"dept%1.adb"_s.arg(++files));
        engine::Database::copyDatabase(m_template, m_file);
        m_registers = std::make_unique<registers::DepartmentRegisters>();
        m_progress = std::make_unique<QProgressBar>();
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_tabs = std::make_unique<RegisterTabs>(
            *m_registers, registers::RegisterPageContext{&m_db, m_progress.get(), m_dir.filePath(u"config"_s)});
        m_tabs->resize(1400, 700);
        m_tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tabs.get()));
        messages().clear();
        m_messages->answers.clear();
    }

    void pageIsBuiltFromItsRow_data() { pages(); }

    // The tab, its grid and its toolbar: names, order and the settings that differ.
    void pageIsBuiltFromItsRow()
    {
        QFETCH(int, number);
        QFETCH(QString, tab);
        QFETCH(QString, grid);
        QFETCH(QString, table);
        QFETCH(bool, enterMovesOn);
        QFETCH(bool, wrappedHints);
        QFETCH(bool, unselectTooltip);
        QFETCH(QStringList, buttons);

        m_tabs->setCurrentIndex(number - 1);
        QApplication::processEvents();
        QCOMPARE(m_tabs->objectName(), u"pgcPreview"_s);
        QCOMPARE(m_tabs->count(), 8);
        QCOMPARE(m_tabs->widget(number - 1)->objectName(), tab);
        QCOMPARE(m_tabs->tabText(number - 1), datamodel::findRegister(table)->caption);
        QCOMPARE(m_tabs->tabListButton()->menu()->actions().at(number - 1)->text(), m_tabs->tabText(number - 1));
        RegisterPage& p = page(number);
        QCOMPARE(p.grid()->objectName(), grid);
        QCOMPARE(p.grid()->workingCopy(), p.chain().workingCopy());
        QCOMPARE(p.chain().info().table, table);
        QCOMPARE(p.grid()->wrappedHints(), wrappedHints);

        // Buttons named as the rights table knows them, in the toolbar's order, each with an icon
        // and an accessible name.
        const QStringList keys = {u"import"_s, u"editor"_s,    u"save"_s,     u"cancelAll"_s,
                                  u"undo"_s,   u"selectAll"_s, u"unselect"_s, u"deleteSelected"_s};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            auto* button = qobject_cast<QToolButton*>(p.control(keys[i]));
            QVERIFY2(button, qPrintable(keys[i]));
            QCOMPARE(button->objectName(), buttons[i]);
            QVERIFY(!button->icon().isNull());
            QVERIFY(!button->accessibleName().isEmpty());
            QVERIFY(button->isVisibleTo(&p));
        }
        QCOMPARE(p.control(u"unselect"_s)->toolTip().isEmpty(), !unselectTooltip);
        QCOMPARE(p.control(u"save"_s)->toolTip(), u"Сохранить все изменения"_s);
        QCOMPARE(qobject_cast<QToolButton*>(p.control(u"import"_s))->text(), u"Импорт из MS Excel"_s);
        QVERIFY(p.control(u"import"_s)->isEnabled());
        QVERIFY(p.control(u"export"_s)->isEnabled());
        QVERIFY(p.control(u"save"_s)->isEnabled());
        const QWidget* toolbar = p.control(u"save"_s)->parentWidget();
        QCOMPARE(toolbar->height(), 29);
        QVERIFY(p.control(u"navigator"_s)->geometry().left() < p.control(u"import"_s)->geometry().left());
        QVERIFY(p.control(u"deleteSelected"_s)->geometry().right() < p.control(u"rowHeight"_s)->geometry().left());
        QVERIFY(p.control(u"rowHeight"_s)->geometry().right() < p.control(u"position"_s)->geometry().left());
        auto* navigator = qobject_cast<widgets::DBNavigator*>(p.control(u"navigator"_s));
        QCOMPARE(navigator->hint(widgets::DBNavigator::Button::Back10), u"Вернуться назад на 10 записей"_s);
        QVERIFY(!navigator->isButtonVisible(widgets::DBNavigator::Button::Insert));

        // Enter moves to the next cell only where the table says so.
        openDepartment();
        m_tabs->setCurrentIndex(number - 1);
        if (copy(number).recordCount() == 0)
            copy(number).append();
        copy(number).first();
        p.grid()->setCurrentIndex(p.grid()->dataModel()->index(0, 1));
        p.grid()->setFocus();
        QTest::keyClick(p.grid(), Qt::Key_Return);
        QCOMPARE(p.grid()->currentIndex().column(), enterMovesOn ? 2 : 1);
    }

    // The status label reads "Текущая/Все" until the register moves, then position and count.
    void positionLabel()
    {
        auto* label = qobject_cast<QLabel*>(page(1).control(u"position"_s));
        QCOMPARE(label->text(), u"Текущая/Все"_s);
        openDepartment();
        // Rows count from 0 in the working copy and from 1 for the reader: row 1 of UCHET's six
        // reads "2/6".
        copy(1).setCurrentRow(1);
        QCOMPARE(label->text(), u"2/6"_s);
    }

    // A filter is told where the position is shown, and by its command staying pressed, until
    // it is taken off; a filter dialog closed without a filter leaves the command as it was.
    void filterIsShownOnThePage()
    {
        openDepartment();
        auto* label = qobject_cast<QLabel*>(page(2).control(u"position"_s));
        auto* filter = qobject_cast<QToolButton*>(page(2).control(u"filter"_s));
        dataset::WorkingCopy& c = copy(2);
        c.setCurrentRow(0);
        QCOMPARE(label->text(), u"1/3"_s);
        QVERIFY(!filter->isChecked());
        const int field = c.fieldIndex(textColumn(u"UCHET1"_s));
        c.setFilter([field](const dataset::WorkingCopy& w, int row) { return w.storedValue(row, field) == u"Бета"_s; });
        QCOMPARE(label->text(), u"1/1 (фильтр)"_s);
        QVERIFY(filter->isChecked());
        whenOpen<widgets::FilterDialog>([](widgets::FilterDialog&) {});
        filter->click();
        QVERIFY(c.isFiltered());
        QVERIFY(filter->isChecked());
        c.setFilter(nullptr);
        QCOMPARE(label->text(), u"3/3"_s); // still on "Бета"
        QVERIFY(!filter->isChecked());
        whenOpen<widgets::FilterDialog>([](widgets::FilterDialog&) {});
        filter->click();
        QVERIFY(!filter->isChecked());
        QVERIFY(messages().empty());
    }

    // ---- the guard

    void guardBeforeADatabaseIsOpen_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"save", "cancelAll", "undo", "selectAll", "unselect"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void guardBeforeADatabaseIsOpen()
    {
        QFETCH(QString, key);
        for (int number = 1; number <= 8; ++number) {
            messages().clear();
            qobject_cast<QToolButton*>(page(number).control(key))->click();
            QCOMPARE(texts(messages()),
                     (QStringList{u"Нет связи с базой данных"_s, u"Создайте или откройте базу данных"_s}));
            for (const Message& m : messages()) {
                QCOMPARE(m.caption, u"Внимание"_s);
                QCOMPARE(m.icon, QMessageBox::Warning);
                QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            }
            QVERIFY(grid(number).selectedRows().empty());
        }
    }

    // ---- title clicks and renumbering

    void titleClickSortsAndRenumbers_data() { pages(); }

    void titleClickSortsAndRenumbers()
    {
        QFETCH(int, number);
        QFETCH(QString, table);
        QFETCH(bool, titleSorts);
        openDepartment();
        dataset::WorkingCopy& c = copy(number);
        const QString field = textColumn(table);
        const QStringList before = texts(c, field);
        std::vector<int> progress;
        connect(m_progress.get(), &QProgressBar::valueChanged, this, [&](int v) { progress.push_back(v); });
        widgets::DataGrid& g = grid(number);
        const int section = g.columnOfField(field);
        QVERIFY(section > 0);
        m_tabs->setCurrentIndex(number - 1);
        QTest::mouseClick(
            g.horizontalHeader()->viewport(), Qt::LeftButton, {},
            QPoint(g.horizontalHeader()->sectionViewportPosition(section) + 5, g.horizontalHeader()->height() - 5));
        QVERIFY(messages().empty());
        QCOMPARE(c.sortField().isEmpty(), !titleSorts);
        QStringList expected = before;
        if (titleSorts) {
            if (table == u"UCHET"_s)
                expected = {QString(), u"АИР"_s, u"Емис"_s, u"Ёмкостной"_s, u"Метран"_s, u"Сапфир"_s};
            else if (table != u"ZZU"_s)
                expected = {u"Альфа"_s, u"Бета"_s, u"Вега"_s};
        }
        QCOMPARE(texts(c, field), expected);
        QCOMPARE(numbers(c), oneToN(c.recordCount()));
        // Only rows whose number moved are changes; the bar went through and is back at 0.
        QCOMPARE(c.hasChanges(), titleSorts && c.recordCount() > 0);
        QCOMPARE(m_progress->value(), 0);
        // The grid caught up with the cursor the walk left, its cell editor open again.
        QCOMPARE(g.currentIndex().row(), c.currentRow());
        if (c.recordCount() > 0)
            QVERIFY(g.indexWidget(g.currentIndex()));
        if (c.recordCount() > 0)
            QCOMPARE(*std::max_element(progress.begin(), progress.end()), 100);
    }

    // Sort, renumber, save: the order holds over the reload and the file keeps the numbers.
    void sortRenumberSaveKeepsTheOrder()
    {
        openDepartment();
        // Called directly: the mouse's way to it is covered by titleClickSortsAndRenumbers().
        page(1).titleClicked(u"Тип1"_s);
        messages().clear();
        qobject_cast<QToolButton*>(page(1).control(u"save"_s))->click();
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        QCOMPARE(messages().front().caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(messages().front().icon, QMessageBox::NoIcon);
        dataset::WorkingCopy& c = copy(1);
        QVERIFY(!c.hasChanges());
        QCOMPARE(c.sortField(), u"Тип1"_s);
        // N tells the rows apart by their place in the file. By type the fourth row, which has
        // none, comes first, then АИР (2), Емис (6), Ёмкостной (3), Метран (5) and Сапфир (1).
        QCOMPARE(numbers(c, u"N"_s), (std::vector<qint64>{4, 2, 6, 3, 5, 1}));
        std::vector<qint64> stored;
        for (const Row& r : storedRows(u"UCHET"_s))
            stored.push_back(r[1].toLongLong());
        // The same result seen from the file, row by row: Сапфир got 6, АИР 2, Ёмкостной 4, the
        // row without a type 1, Метран 5, Емис 3.
        QCOMPARE(stored, (std::vector<qint64>{6, 2, 4, 1, 5, 3}));
    }

    // A value the row refuses stops the renumbering: page 1 says so, page 7 passes silently.
    void refusedRenumberingIsToldWhereThePageTellsIt()
    {
        openDepartment();
        for (int number : {1, 7}) {
            messages().clear();
            dataset::WorkingCopy& c = copy(number);
            c.setCurrentRow(0);
            // There is no 31 February, so the row cannot be posted. The renumbering has to leave
            // this row to walk the register, and that is where it stops.
            c.setValue(number == 1 ? u"ДатаИзготовления1"_s : u"ГодРождения"_s, u"31.02.2020"_s);
            page(number).titleClicked(u"НомерПП"_s);
            QCOMPARE(texts(messages()), number == 1 ? QStringList{u"Это поле не сортируется"_s} : QStringList());
            QCOMPARE(m_progress->value(), 0);
            // Drops the refused value, so that the row is not left in editing.
            c.cancel();
        }
    }

    // ---- save

    void saveOfAnEmptyRegister()
    {
        // With no rows there is nothing to write, and the save still reports success.
        openDepartment();
        QCOMPARE(copy(5).recordCount(), 0);
        page(5).save();
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        QVERIFY(storedRows(u"ZZU"_s).empty());
    }

    // A change the file refuses is shown in the conflict window with its row; left there, it
    // stays pending, and no success is claimed.
    void refusedSaveKeepsItsChanges()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(1);
        c.setCurrentRow(1);
        c.setValue(u"Тип1"_s, u"ДМ"_s);
        c.post();
        {
            engine::Table other(engine::Database::open(m_file), u"UCHET"_s);
            QVERIFY(other.removeMatching(other.rows().at(1)));
        }
        c.setCurrentRow(4);
        bool shown = false;
        whenOpen<pagekit::ConflictWindow>([&](pagekit::ConflictWindow& window) {
            shown = true;
            const auto groups = window.findChildren<QGroupBox*>();
            QCOMPARE(groups.size(), 1);
            QVERIFY2(groups.front()->title().endsWith(u"удалена на другом рабочем месте"_s),
                     qPrintable(groups.front()->title()));
            // Nothing is chosen for a row deleted elsewhere: the save waits for the user.
            QVERIFY(window.choices().empty());
            QVERIFY(!window.findChild<QPushButton*>(u"saveAgain"_s)->isEnabled());
        });
        page(1).save();
        QVERIFY(shown);
        QVERIFY(messages().empty());
        QVERIFY(c.hasChanges());
        QCOMPARE(c.currentRow(), 1);
        QCOMPARE(c.value(1, c.fieldIndex(u"Тип1"_s)).toString(), u"ДМ"_s);
    }

    // Another workstation changed other fields of the rows this one edited: the window offers to
    // merge, and the save then stores both sides' edits and says so.
    void conflictMergedFromTheWindow()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(2);
        c.setCurrentRow(0);
        c.setValue(u"Трубопровод"_s, u"Труба 1"_s);
        c.post();
        c.setCurrentRow(2);
        c.setValue(u"Трубопровод"_s, u"Труба 3"_s);
        c.post();
        {
            engine::Table other(engine::Database::open(m_file), u"UCHET1"_s);
            for (int i : {0, 2}) {
                Row before = other.rows().at(std::size_t(i));
                Row after = before;
                after[std::size_t(other.fieldIndex(u"Потребитель"_s))] = u"Чужое"_s;
                QVERIFY(other.updateMatching(before, after));
            }
        }
        QTimer::singleShot(0, this, [] {
            auto* window = qobject_cast<pagekit::ConflictWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            QCOMPARE(window->findChildren<QGroupBox*>().size(), 2);
            const auto boxes = window->findChildren<QComboBox*>();
            QCOMPARE(boxes.size(), 2);
            for (QComboBox* box : boxes) {
                QCOMPARE(box->currentData().toInt(), int(dataset::Rebase::Merge));
                QVERIFY(box->accessibleName().startsWith(u"Как поступить: Запись"_s));
            }
            QVERIFY(window->focusWidget() == boxes.front());
            QTest::keyClick(window, Qt::Key_Return); // the default button: "Сохранить снова"
        });
        page(2).save();
        QCOMPARE(texts(messages()), QStringList{u"Данные сохранены на сервере"_s});
        QVERIFY(!c.hasChanges());
        const auto stored = storedRows(u"UCHET1"_s);
        engine::Table table(engine::Database::open(m_file), u"UCHET1"_s);
        const std::size_t pipe = std::size_t(table.fieldIndex(u"Трубопровод"_s));
        const std::size_t note = std::size_t(table.fieldIndex(u"Потребитель"_s));
        QCOMPARE(stored[0][pipe].toString(), u"Труба 1"_s);
        QCOMPARE(stored[2][pipe].toString(), u"Труба 3"_s);
        QCOMPARE(stored[0][note].toString(), u"Чужое"_s);
        QCOMPARE(stored[2][note].toString(), u"Чужое"_s);
    }

    // "Обновить" (and F5) shows what the other saved and keeps what is pending here; a pending
    // edit of a row the other deleted comes back as a new row and is told.
    void refreshKeepsPendingChanges()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(2);
        c.setCurrentRow(0);
        c.setValue(u"Трубопровод"_s, u"Труба 1"_s);
        c.post();
        c.setCurrentRow(1);
        c.setValue(u"Трубопровод"_s, u"Труба 2"_s);
        c.post();
        {
            engine::Table other(engine::Database::open(m_file), u"UCHET1"_s);
            const Row first = other.rows().at(0);
            Row changed = first;
            changed[std::size_t(other.fieldIndex(u"Потребитель"_s))] = u"Чужое"_s;
            QVERIFY(other.updateMatching(first, changed));
            QVERIFY(other.removeMatching(other.rows().at(1)));
        }
        m_tabs->setCurrentIndex(1);
        page(2).grid()->setFocus();
        QCOMPARE(page(2).control(u"refresh"_s)->toolTip(), u"Обновить"_s);
        QTest::keyClick(page(2).grid(), Qt::Key_F5);
        QCOMPARE(texts(messages()).size(), 1);
        QVERIFY2(messages().front().text.contains(u"удалили на другом рабочем месте"_s),
                 qPrintable(messages().front().text));
        QCOMPARE(texts(c, u"Трубопровод"_s), (QStringList{u"Труба 1"_s, u"Бета"_s, u"Труба 2"_s}));
        QCOMPARE(texts(c, u"Потребитель"_s).front(), u"Чужое"_s);
        QVERIFY(c.hasChanges());
    }

    void longCommandsRunWithThePageDisabled_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << u"save"_s;
        QTest::newRow("refresh") << u"refresh"_s;
    }

    // Save and "Обновить" run the data layer's share aside, as the session has it, the page
    // disabled meanwhile; the page and the grid's focus come back with the same result as in
    // place.
    void longCommandsRunWithThePageDisabled()
    {
        QFETCH(QString, command);
        openDepartment();
        dataset::WorkingCopy& c = copy(2);
        std::vector<bool> enabledWhileRunning;
        c.setRunner([&](const std::function<void()>& work) {
            enabledWhileRunning.push_back(page(2).isEnabled());
            dataset::runAside(work);
        });
        c.setCurrentRow(1);
        c.setValue(u"Трубопровод"_s, u"Труба 2"_s);
        c.post();
        m_tabs->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_tabs.get()));
        m_tabs->setCurrentIndex(1);
        grid(2).setFocus();
        QVERIFY(grid(2).hasFocus());
        qobject_cast<QAbstractButton*>(page(2).control(command))->click();
        QVERIFY(!enabledWhileRunning.empty());
        QVERIFY(std::ranges::none_of(enabledWhileRunning, std::identity{}));
        QVERIFY(page(2).isEnabled());
        QVERIFY(grid(2).hasFocus());
        QCOMPARE(texts(c, u"Трубопровод"_s), (QStringList{u"Вега"_s, u"Труба 2"_s, u"Бета"_s}));
        const bool saved = command == u"save"_s;
        QCOMPARE(c.hasChanges(), !saved);
        engine::Table stored(engine::Database::open(m_file), u"UCHET1"_s);
        QCOMPARE(stored.rows().at(1)[std::size_t(stored.fieldIndex(u"Трубопровод"_s))].toString(),
                 saved ? u"Труба 2"_s : u"Альфа"_s);
    }

    // A refresh whose reading fails on the worker says so and keeps the copy as it was.
    void refreshThatCannotReadKeepsTheCopy()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(2);
        c.setRunner(dataset::runAside);
        c.setCurrentRow(1);
        c.setValue(u"Трубопровод"_s, u"Труба 2"_s);
        c.post();
        engine::Database::open(m_file).dropTable(u"UCHET1"_s);
        page(2).refresh();
        QCOMPARE(texts(messages()).size(), 1);
        QVERIFY2(messages().front().text.startsWith(u"Данные не обновлены."_s), qPrintable(messages().front().text));
        QVERIFY(page(2).isEnabled());
        QVERIFY(c.hasChanges());
        QCOMPARE(texts(c, u"Трубопровод"_s), (QStringList{u"Вега"_s, u"Труба 2"_s, u"Бета"_s}));
    }

    // ---- cancel all, undo

    void cancelAllAndUndo()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(2);
        // Two pending changes are made, an edit of the first row and then a deletion of the third.
        // Undo takes back the last alone: the row returns, the cursor stands on it and the edit is
        // still pending. Cancel all then drops the edit too, which brings the file's three texts
        // back.
        c.setCurrentRow(0);
        c.setValue(u"Трубопровод"_s, u"Труба 1"_s);
        c.post();
        c.setCurrentRow(2);
        c.remove();
        page(2).undo();
        QCOMPARE(c.recordCount(), 3);
        QCOMPARE(c.currentRow(), 2);
        QVERIFY(c.hasChanges());
        page(2).cancelAll();
        QVERIFY(!c.hasChanges());
        QCOMPARE(texts(c, u"Трубопровод"_s), otherRows);
        page(2).undo(); // nothing pending: nothing happens
        QVERIFY(messages().empty());
    }

    // ---- selection and deleting

    void deleteSelected_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<QStringList>("told");
        const QString ask = u"Внимание!\n\nВы действительно хотите удалить выделенные записи?"_s;
        QTest::newRow("three, yes") << 3 << QMessageBox::Yes << 3 << QStringList{ask, u"Удалено  3  запись(и,ей)"_s};
        QTest::newRow("none, yes") << 0 << QMessageBox::Yes << 6
                                   << QStringList{
                                          ask,
                                          u"Выделите записи которые хотите удалить.(Shift + левая клавиша мышки)"_s};
        QTest::newRow("three, no") << 3 << QMessageBox::No << 6 << QStringList{ask};
    }

    void deleteSelected()
    {
        QFETCH(int, selected);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, left);
        QFETCH(QStringList, told);
        openDepartment();
        // Takes rows 0, 2 and 4 with Shift held. Those are the file's rows 1, 3 and 5, so 2, 4 and
        // 6 are left after a yes.
        for (int row = 0; row < selected; ++row)
            clickRow(1, row * 2, Qt::ShiftModifier);
        QCOMPARE(int(grid(1).selectedRows().size()), selected);
        // Queued before the click, as the question is asked and answered within it.
        m_messages->answers = {answer};
        qobject_cast<QToolButton*>(page(1).control(u"deleteSelected"_s))->click();
        QCOMPARE(texts(messages()), told);
        QCOMPARE(messages().front().caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(messages().front().icon, QMessageBox::Information);
        if (told.size() > 1)
            QCOMPARE(messages().back().caption, u"Велмора"_s);
        QCOMPARE(copy(1).recordCount(), left);
        // The selection is gone after a no as well, although the rows are still there.
        QVERIFY(grid(1).selectedRows().empty());
        if (left == 3)
            QCOMPARE(numbers(copy(1), u"N"_s), (std::vector<qint64>{2, 4, 6}));
    }

    // Shift+click adds a row or takes it out; a plain click leaves only the clicked one.
    void shiftClickToggles()
    {
        openDepartment();
        // Traced: 1, then 1 and 3, then 1, 3 and 4, then 1 and 4 once row 3 is clicked again.
        // Shift does not take in the range between two clicks, or row 2 would be selected too.
        clickRow(1, 1);
        clickRow(1, 3, Qt::ShiftModifier);
        clickRow(1, 4, Qt::ShiftModifier);
        clickRow(1, 3, Qt::ShiftModifier);
        QCOMPARE(grid(1).selectedRows(), (std::vector<int>{1, 4}));
        clickRow(1, 2);
        QCOMPARE(grid(1).selectedRows(), std::vector<int>{2});
    }

    // Select all switches multi-select on; a press turns it back on, on page 5 a movement.
    void multiSelectComesBack_data() { pages(); }

    void multiSelectComesBack()
    {
        QFETCH(int, number);
        QFETCH(bool, onByMovement);
        openDepartment();
        m_tabs->setCurrentIndex(number - 1);
        widgets::DataGrid& g = grid(number);
        // Switched off before each gesture, so that finding it on again can come from that gesture
        // alone.
        g.setMultiSelect(false);
        // Two different points, so at least one of the moves changes the position. No button is
        // held, which keeps a press out of the result.
        QTest::mouseMove(g.viewport(), QPoint(20, 10));
        QTest::mouseMove(g.viewport(), QPoint(25, 12));
        QCOMPARE(g.multiSelect(), onByMovement);
        g.setMultiSelect(false);
        QTest::mousePress(g.viewport(), Qt::RightButton, {}, QPoint(20, 10));
        QTest::mouseRelease(g.viewport(), Qt::RightButton, {}, QPoint(20, 10));
        // Either gesture is enough on its own pages and does nothing on the rest: on page 5 the
        // press must leave multi-select off.
        QCOMPARE(g.multiSelect(), !onByMovement);
        g.setMultiSelect(false);
        page(number).selectAll();
        QVERIFY(g.multiSelect());
        // On page 5 both sides are 0, since its register is empty; multi-select comes on even so.
        QCOMPARE(int(g.selectedRows().size()), copy(number).recordCount());
        page(number).unselect();
        QVERIFY(g.selectedRows().empty());
    }

    // ---- the dialogs, opened with the page's presets on the page's own register

    void dialogsOpenWithThePagePresets_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("filterCaption");
        QTest::addColumn<QString>("filterField");
        QTest::addColumn<QString>("searchCaption");
        QTest::addColumn<QString>("firstEditorField");
        QTest::addColumn<bool>("filterClearsMultiSelect");
        QTest::newRow("1") << 1 << u"Фильтрация"_s << u"ГдеИзмеряется"_s << u"Поиск"_s << u"P"_s << true;
        QTest::newRow("3") << 3 << u"Фильтр"_s << u"ГдеИзмеряется"_s << u"Locate Field Value"_s << u"НомерПП"_s
                           << false;
        QTest::newRow("5") << 5 << u"Фильтр"_s << u"НаименованиеКотлоагрегата"_s << u"Поиск"_s << u"НомерПП"_s << false;
        QTest::newRow("8") << 8 << u"Фильтр"_s << QString() << u"Поиск"_s << u"НомерПП"_s << false;
    }

    void dialogsOpenWithThePagePresets()
    {
        QFETCH(int, number);
        QFETCH(QString, filterCaption);
        QFETCH(QString, filterField);
        QFETCH(QString, searchCaption);
        QFETCH(QString, firstEditorField);
        QFETCH(bool, filterClearsMultiSelect);
        openDepartment();
        widgets::DataGrid& g = grid(number);
        const auto click = [&](const char* key) {
            qobject_cast<QToolButton*>(page(number).control(QString::fromLatin1(key)))->click();
        };
        // The checks are set up before the click, because the click does not return until the
        // dialog is closed. The same holds for the two dialogs below.
        whenOpen<widgets::FilterDialog>([&](widgets::FilterDialog& d) {
            QCOMPARE(d.windowTitle(), filterCaption);
            QCOMPARE(d.currentField(), filterField);
        });
        click("filter");
        // Multi-select is on when a page has just been opened. The filter switches it off on page
        // 1 and leaves it alone on the other pages tested; the search after it switches it off on
        // all of them.
        QCOMPARE(g.multiSelect(), !filterClearsMultiSelect);
        whenOpen<widgets::SearchDialog>([&](widgets::SearchDialog& d) { QCOMPARE(d.windowTitle(), searchCaption); });
        click("search");
        QVERIFY(!g.multiSelect());
        whenOpen<widgets::RecordEditor>([&](widgets::RecordEditor& d) {
            QCOMPARE(d.windowTitle(), u"Редактор данных"_s);
            QCOMPARE(d.shownFields().value(0), firstEditorField);
        });
        click("editor");
        QVERIFY(messages().empty());
    }

    // ---- the grid

    void failedPostIsToldAsThePageTellsIt_data() { pages(); }

    void failedPostIsToldAsThePageTellsIt()
    {
        QFETCH(int, number);
        QFETCH(QString, failedPost);
        openDepartment();
        while (copy(number).recordCount() < 2) { // a row to move to
            copy(number).append();
            copy(number).setValue(u"НомерПП"_s, 99);
            copy(number).post();
        }
        copy(number).setCurrentRow(1);
        widgets::DataGrid& g = grid(number);
        copy(number).setValue(u"НомерПП"_s, u"двенадцать"_s);
        QVERIFY(!g.postCurrentRow());
        QCOMPARE(messages().size(), std::size_t(1));
        if (failedPost.isEmpty()) {
            QVERIFY2(messages().front().text.contains(u"НомерПП"_s), qPrintable(messages().front().text));
            QCOMPARE(messages().front().caption, u"Велмора"_s);
        } else {
            QCOMPARE(messages().front().text, failedPost);
            QCOMPARE(messages().front().caption, u"Внимание"_s);
        }
        QVERIFY(copy(number).state() != dataset::WorkingCopy::State::Browse);
        // Moving off the row with the navigator posts it too: refused, and told the same way.
        const QString told = messages().front().text;
        messages().clear();
        qobject_cast<widgets::DBNavigator*>(page(number).control(u"navigator"_s))
            ->trigger(widgets::DBNavigator::Button::First);
        QCOMPARE(texts(messages()), QStringList{told});
        QVERIFY(copy(number).state() != dataset::WorkingCopy::State::Browse);
    }

    // The drop-downs read the department's reference tables: kinds of group 1 only, in code
    // order, the code written into КодВида; a model name cut to the type column's 30.
    void dropDownsOverTheReferenceTables()
    {
        openDepartment();
        m_tabs->setCurrentIndex(0);
        widgets::DataGrid& g = grid(1);
        const auto editorAt = [&](const QString& field) {
            g.setCurrentIndex(g.dataModel()->index(1, g.columnOfField(field)));
            return qobject_cast<widgets::LookupCellEditor*>(g.indexWidget(g.currentIndex()));
        };
        widgets::LookupCellEditor* kinds = editorAt(u"КодВида"_s);
        QVERIFY(kinds);
        kinds->openList();
        widgets::LookupList* list = kinds->list();
        QVERIFY(list);
        QStringList offered;
        for (int row = 0; row < list->rowCount(); ++row)
            offered << list->view()->model()->index(row, 0).data().toString() + u' ' +
                           list->view()->model()->index(row, 1).data().toString();
        QCOMPARE(offered, (QStringList{u"1 Давление"_s, u"3 Расход"_s}));
        list->setCurrentRow(1);
        QTest::keyClick(list->view(), Qt::Key_Return);

        widgets::LookupCellEditor* types = editorAt(u"Тип1"_s);
        QVERIFY(types);
        types->openList();
        QVERIFY(types->list());
        types->list()->setCurrentRow(0);
        QTest::keyClick(types->list()->view(), Qt::Key_Return);
        QVERIFY(g.settleCurrentRow());
        dataset::WorkingCopy& c = copy(1);
        QCOMPARE(c.value(1, c.fieldIndex(u"КодВида"_s)).toLongLong(), 3);
        QCOMPARE(c.value(1, c.fieldIndex(u"Тип1"_s)).toString(), longModel.left(30));
        QVERIFY(messages().empty());
    }

    void rowHeight()
    {
        openDepartment();
        widgets::DataGrid& g = grid(3);
        const int normal = g.verticalHeader()->defaultSectionSize();
        auto* spin = qobject_cast<QSpinBox*>(page(3).control(u"rowHeight"_s));
        QCOMPARE(spin->toolTip(), u"Изменение высоты строк"_s);
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 100);
        // The box holds a multiple of the normal height, not pixels. Both the default size and an
        // existing row are compared, as a new default alone would not show that the rows on screen
        // have followed.
        spin->setValue(3);
        QCOMPARE(g.verticalHeader()->defaultSectionSize(), 3 * normal);
        QCOMPARE(g.rowHeight(0), 3 * normal);
    }

    // What differs between the grids of the pages beyond the page table: how far a column may
    // grow, the lines of the row indicator and whether it grows with the grid.
    static void gridRows()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<bool>("indicatorRowLines");
        QTest::addColumn<bool>("indicatorGrows");
        QTest::newRow("1") << 1 << true << false << true;
        QTest::newRow("2") << 2 << false << true << true;
        QTest::newRow("3") << 3 << false << true << true;
        QTest::newRow("4") << 4 << false << true << true;
        QTest::newRow("5") << 5 << false << true << true;
        QTest::newRow("6") << 6 << false << true << true;
        QTest::newRow("7") << 7 << true << false << false;
        QTest::newRow("8") << 8 << true << true << true;
    }

    void showPageAtWidth(int number, int width)
    {
        m_tabs->setCurrentIndex(number - 1);
        m_tabs->resize(width, m_tabs->height());
        QApplication::processEvents();
    }

    // The columns fill the grid as it grows and shrinks (a 1280-pixel screen, the group bar
    // opened beside it, a wider one), in the proportions of the page's layout; a date column keeps
    // room for a whole date.
    void columnsFillTheGridAsItResizes_data() { gridRows(); }

    void columnsFillTheGridAsItResizes()
    {
        QFETCH(int, number);
        QFETCH(bool, indicatorGrows);
        openDepartment();
        dataset::WorkingCopy& c = copy(number);
        if (c.recordCount() == 0)
            c.append();
        c.first();
        widgets::DataGrid& g = grid(number);
        std::vector<int> dates;
        const widgets::ColumnLayout& layout = g.columnLayout();
        for (int column = 0; column < int(layout.columns.size()); ++column) {
            const int field = c.fieldIndex(layout.columns[size_t(column)].field);
            if (c.fields()[size_t(field)].type == engine::FieldType::Date) {
                c.setValue(field, QDate(2015, 8, 27));
                dates.push_back(column);
            }
        }
        QVERIFY(!dates.empty());
        c.post();
        for (const int width : {1250, 1250 - 154, 1600}) {
            showPageAtWidth(number, width);
            const int cells = g.viewport()->width();
            const int last = int(layout.columns.size()) - 1;
            QCOMPARE(g.columnViewportPosition(last) + g.columnWidth(last), cells);
            for (const int column : dates)
                QVERIFY2(g.cellHint(g.dataModel()->index(0, column)).isEmpty(),
                         qPrintable(layout.columns[size_t(column)].field));
            // The others keep their layout's proportions: the widest and the narrowest that are not dates.
            std::vector<int> others;
            for (int column = 0; column <= last; ++column) {
                if (std::find(dates.begin(), dates.end(), column) == dates.end())
                    others.push_back(column);
            }
            const auto [narrow, wide] = std::minmax_element(others.begin(), others.end(), [&](int a, int b) {
                return layout.columns[size_t(a)].width < layout.columns[size_t(b)].width;
            });
            const int charWidth = g.fontMetrics().horizontalAdvance(QLatin1Char('0'));
            const double expected = double(layout.columns[size_t(*wide)].width * charWidth + 6) /
                                    (layout.columns[size_t(*narrow)].width * charWidth + 6);
            QVERIFY(std::abs(double(g.columnWidth(*wide)) / g.columnWidth(*narrow) - expected) < 0.1);
            auto* rows = static_cast<widgets::RowHeader*>(g.verticalHeader());
            QCOMPARE(rows->width() > rows->naturalWidth(), indicatorGrows);
        }
    }

    void gridDifferences_data() { gridRows(); }

    void gridDifferences()
    {
        QFETCH(int, number);
        QFETCH(bool, unlimited);
        QFETCH(bool, indicatorRowLines);
        openDepartment();
        showPageAtWidth(number, 1250);
        widgets::DataGrid& g = grid(number);
        QVERIFY(g.options().proportionalColumns);
        QCOMPARE(g.options().indicatorRowLines, indicatorRowLines);
        const int cells = g.viewport()->width();
        g.horizontalHeader()->resizeSection(1, 3 * cells); // as a drag of its divider
        QCOMPARE(g.columnWidth(1), unlimited ? 3 * cells : cells);
    }

    // Page 6 draws each of its two group titles twice: column 9 splits both runs.
    void splitGroupTitles()
    {
        const auto runs = widgets::groupRuns(grid(6).columnLayout().columns);
        const QString first = u"Датчик (первичный прибор)"_s;
        const QString second = u"Датчик (вторичный прибор)"_s;
        QCOMPARE(runs,
                 (std::vector<widgets::GroupRun>{{6, 7, first}, {8, 8, second}, {9, 10, first}, {11, 15, second}}));
        QCOMPARE(grid(6).columnLayout().titleLines, 10);
        QCOMPARE(int(grid(6).columnLayout().columns.size()), 17);
    }

    // ---- import and export

    // Page 1 (set A) closes its wizard when the import ends and keeps the mapping for next time;
    // page 3 (set B) stays open. The rows wait as pending inserts before the current row.
    void importFromTheToolbar_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("closes");
        QTest::newRow("page 1, set A") << 1 << true;
        QTest::newRow("page 3, set B") << 3 << false;
    }

    void importFromTheToolbar()
    {
        QFETCH(int, number);
        QFETCH(bool, closes);
        openDepartment();
        // One an earlier test of this run left in the settings folder is no proof.
        QFile::remove(
            registers::RegisterPage::importTemplateFile(m_dir.filePath(u"config"_s), page(number).settings().table));
        const QString field = textColumn(page(number).settings().table);
        // Our own export makes the workbook: the register's rows go in once more.
        const office::WorkingCopySource source(copy(number), {});
        office::exportTable(office::ExportFormat::Xlsx, source, m_dir.filePath(u"book.xlsx"_s), {false, {}});
        const int before = copy(number).recordCount();
        int filled = 0;
        for (int row = 0; row < before; ++row)
            filled += copy(number).value(row, copy(number).fieldIndex(field)).isNull() ? 0 : 1;
        const QVariant firstValue = copy(number).value(0, copy(number).fieldIndex(field));
        bool stayedOpen = false;
        whenOpen<office::ImportWizard>([&](office::ImportWizard& wizard) {
            QVERIFY(wizard.openWorkbook(m_dir.filePath(u"book.xlsx"_s)));
            wizard.setMapping({{}, 1, 0, {{field, copy(number).fieldIndex(field)}}});
            QVERIFY(wizard.runImport());
            stayedOpen = wizard.isVisible();
        });
        QTest::mouseClick(qobject_cast<QToolButton*>(page(number).control(u"import"_s)), Qt::LeftButton);
        QCOMPARE(stayedOpen, !closes);
        QCOMPARE(copy(number).recordCount(), before + filled); // rows empty in the mapped column are skipped
        QCOMPARE(copy(number).value(0, copy(number).fieldIndex(field)), firstValue);
        QVERIFY(copy(number).hasChanges());
        QCOMPARE(QFile::exists(registers::RegisterPage::importTemplateFile(m_dir.filePath(u"config"_s),
                                                                           page(number).settings().table)),
                 closes);
    }

    // Export writes the register as the page holds it, with the grid's titles.
    void exportFromTheToolbar()
    {
        openDepartment();
        // A filter is set first, so that the export has to follow the rows the page holds and not
        // the whole table.
        copy(2).setFilter([](const dataset::WorkingCopy& c, int stored) { return c.storedRow(0) != stored; });
        const QString path = m_dir.filePath(u"учёт.csv"_s);
        whenOpen<office::ExportDialog>([&](office::ExportDialog& dialog) {
            dialog.setFormat(office::ExportFormat::Csv);
            dialog.setFilePath(path);
            QVERIFY(dialog.runExport());
        });
        QTest::mouseClick(qobject_cast<QToolButton*>(page(2).control(u"export"_s)), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The last line ends with a line break too; the empty piece after it is skipped and does
        // not count as a row.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // One line of titles and one for each row of the working copy.
        QCOMPARE(lines.size(), copy(2).recordCount() + 1);
        // This is the grid's title for the column; the field itself is called "Трубопровод".
        QVERIFY2(lines[0].contains(u"Наименование трубопровода"_s), qPrintable(lines[0]));
    }

    // ---- rights

    void withoutTheEditRight()
    {
        openDepartment();
        m_tabs->setEditAllowed(false);
        for (RegisterPage* p : m_tabs->pages()) {
            QVERIFY(p->grid()->isReadOnly());
            for (const char* key :
                 {"import", "editor", "save", "cancelAll", "undo", "selectAll", "unselect", "deleteSelected"})
                QVERIFY2(!p->control(QString::fromLatin1(key))->isEnabled(), key);
            for (const char* key : {"navigator", "rowHeight", "export"})
                QVERIFY2(p->control(QString::fromLatin1(key))->isEnabled(), key);
        }
        // Title clicks still sort, and the navigator still moves.
        page(1).titleClicked(u"Тип1"_s);
        QCOMPARE(copy(1).sortField(), u"Тип1"_s);
        qobject_cast<widgets::DBNavigator*>(page(1).control(u"navigator"_s))
            ->trigger(widgets::DBNavigator::Button::Last);
        QCOMPARE(copy(1).currentRow(), 5);
        m_tabs->setEditAllowed(true);
        QVERIFY(!grid(1).isReadOnly());
        QVERIFY(page(1).control(u"save"_s)->isEnabled());
        QVERIFY(page(1).control(u"import"_s)->isEnabled());
    }
};

QTEST_MAIN(TestRegisterPage)
#include "tst_registerpage.moc"
