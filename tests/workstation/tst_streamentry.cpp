/*
 * Drives the stream entry panel and the register tabs together over a department database and
 * checks what Fill and Duplicate do to the registers' working copies. initTestCase builds one
 * template file and installs a message recorder; init then makes a new window for each test with
 * the department still closed, and a test that needs data calls openDepartment to copy the
 * template and open the copy. Tests set a page's inputs and count, click a button, then read the
 * recorded messages, the working copy and, where it matters, the stored rows. The recorder is
 * shared by the tests, so init empties it each time. Pages are numbered from 1 to 8, and page 7 is
 * the staff list.
 */
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/widgets/controls/dateedit.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/lookupcelleditor.h"
#include "platform/widgets/grid/private/celleditorwidget.h"
#include "platform/widgets/grid/private/lookuplist.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/support/testlocation.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/streamentry/private/countbox.h"
#include "workstation/gui/streamentry/private/streamentrypage.h"
#include "workstation/gui/streamentry/streamentrypanel.h"
#include "workstation/session/departmentdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <sqlite3.h>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using streamentry::Input;
using streamentry::StreamEntryPage;
using Row = engine::Table::Row;

namespace {

// The tests compare whole message texts, so the doubled spaces around the count are part of what
// is checked.
const QString added = u"Добавлено  %1  запись(и,ей)"_s;
const QString duplicated = u"Задублировано  %1  запись(и,ей)"_s;
// Expected when a command finds no department open, and also when Duplicate fails on a stored
// value that its column cannot take.
const QString openDatabase = u"Создайте или откройте базу данных"_s;

// UCHET as stored: (Тип1, КодВида, Завод№1, ДатаИзготовления1).
const std::vector<std::tuple<QString, int, QString, QDate>> uchetRows = {
    {u"Сапфир-22"_s, 1, u"1001"_s, QDate(2008, 4, 11)},
    {u"АИР-20"_s, 2, u"1002"_s, QDate(2010, 1, 5)},
    {u"Метран-100"_s, 3, u"1003"_s, QDate()},
};

// Builds the template: the full set of department tables, three UCHET rows and two kinds of
// measurement. The other tables stay empty, so page 8 starts without rows.
void makeDepartment(const QString& file)
{
    engine::Database db = engine::Database::create(file);
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        db.createTable(schema);
    engine::Table uchet(db, u"UCHET"_s);
    // Columns are found by name in the table's own schema, so the rows built below do not depend
    // on column order.
    const auto at = [&](const engine::Table& t, const char16_t* name) {
        return std::size_t(t.schema().fieldIndex(QString::fromUtf16(name)));
    };
    for (const auto& [type, kind, serial, made] : uchetRows) {
        // A row has one value for each schema field, null to begin with; columns not assigned
        // below are passed to insert as null.
        Row row(uchet.schema().fields.size());
        row[at(uchet, u"Тип1")] = type;
        row[at(uchet, u"КодВида")] = kind;
        row[at(uchet, u"Завод№1")] = serial;
        // The third sample has an invalid date, and an empty QVariant stands for it as null.
        row[at(uchet, u"ДатаИзготовления1")] = made.isValid() ? QVariant(made) : QVariant();
        row[at(uchet, u"Тип2")] = u"Диск-250"_s;
        uchet.insert(row);
    }
    engine::Table kinds(db, u"VidIzmeren"_s);
    // Code 3 goes in before code 1, so the order of insertion differs from the order of codes, and
    // a test has to find a kind by its value.
    for (const auto& [code, name] : std::vector<std::pair<int, QString>>{{3, u"Расход"_s}, {1, u"Давление"_s}}) {
        Row row(kinds.schema().fields.size());
        row[at(kinds, u"N")] = code;
        row[at(kinds, u"VidIzmeren")] = name;
        kinds.insert(row);
    }
    db.close();
}

// A value the target field takes, told apart by the input's place on its page.
QString valueFor(const dataset::FieldDef& field, std::size_t input)
{
    // Input 0 gives 01.01.2001 for a date, "З0" for text and 10 for other types; input 10 gives
    // 11.01.2001, "З10" and 20. Values of one type differ from input to input, so a value that
    // lands in another field of that type is noticed. The day is input + 1, which stays a valid
    // January day up to input 30.
    switch (field.type) {
    case engine::FieldType::Date:
    case engine::FieldType::DateTime:
        return QDate(2001, 1, int(input) + 1).toString(u"dd.MM.yyyy"_s);
    case engine::FieldType::Char:
        return u"З%1"_s.arg(input);
    default:
        return QString::number(input + 10);
    }
}

// Keeps the order of the messages, so one comparison covers both their number and their sequence.
QStringList texts(const std::vector<widgets::Message>& messages)
{
    QStringList list;
    for (const widgets::Message& m : messages)
        list << m.text;
    return list;
}

} // namespace

// The stream entry panel beside the register tabs over a real department file: its pages
// following the tabs, Fill and Duplicate on the registers' working copies.
class StreamEntryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once in initTestCase and copied by openDepartment, so the changes of one test do not
    // reach the next.
    QString m_template;
    // Declared before m_window: members are destroyed in reverse order, so the widgets go before
    // the registers they refer to, as in cleanup.
    std::unique_ptr<session::DepartmentDatabase> m_department;
    std::unique_ptr<QWidget> m_window;
    // This pointer and the three below lead to widgets in the tree that m_window owns. init sets
    // them, and they are no longer valid once cleanup has reset the window.
    registers::RegisterTabs* m_tabs = nullptr;
    QWidget* m_host = nullptr;
    streamentry::StreamEntryPanel* m_panel = nullptr;
    QProgressBar* m_progress = nullptr;
    // MessageService::install takes ownership of the recorder; this pointer lets the tests read
    // and clear what it has recorded.
    widgets::RecordingMessageService* m_messages = nullptr;

    std::vector<widgets::Message>& messages() { return m_messages->messages; }
    // pages() counts from 0, so entry(1) is pages()[0]. Number 0 would wrap round to a huge index.
    StreamEntryPage& entry(int number) { return *m_panel->pages()[std::size_t(number - 1)]; }
    // RegisterTabs takes the page number as it is, without the shift that entry makes.
    registers::RegisterPage& registerPage(int number) { return *m_tabs->page(number); }
    // The register's rows in memory, which Fill and Duplicate change. Use storedCount to see what
    // has reached the database.
    dataset::WorkingCopy& copy(int number) { return *registerPage(number).chain().workingCopy(); }

    // Finds the line edit behind an input: a DateEdit's own editor first, then what lineEditOf
    // finds, then the input itself if it is a line edit. The result is null if none of these fits,
    // and the callers use it without a check, so a new kind of input has to be covered here.
    QLineEdit* lineOf(QWidget* input)
    {
        if (auto* date = qobject_cast<widgets::DateEdit*>(input))
            return date->lineEdit();
        if (QLineEdit* edit = widgets::lineEditOf(input))
            return edit;
        return qobject_cast<QLineEdit*>(input);
    }

    // The page counts from 1 but the input from 0. setText is not held back by a validator as key
    // presses are, so bad dates can be put in as well.
    void setInput(int page, std::size_t input, const QString& text)
    {
        lineOf(entry(page).inputs()[input])->setText(text);
    }

    void setCount(int page, int count) { entry(page).countBox()->setValue(count); }

    // A copy of the template, opened as a department is.
    void openDepartment()
    {
        // The counter runs on through all the tests, because their copies share m_dir: dept1.adb,
        // dept2.adb and so on.
        static int files = 0;
        const QString file = testlocation::fresh(m_dir.path(), u"dept%1.adb"_s.arg(++files));
        engine::Database::copyDatabase(m_template, file);
        m_department->open(file);
        // A failing QVERIFY returns from this helper only; the test that called it would run on.
        QVERIFY(m_department->renumberAndSave().empty());
    }

    // Makes a new Table on the department's database and counts its stored rows, so rows pending
    // in a working copy are not included.
    int storedCount(const QString& table) { return int(engine::Table(m_department->database(), table).rows().size()); }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        m_template = m_dir.filePath(u"template.adb"_s);
        makeDepartment(m_template);
        gui::messages::setApplicationTitle(); // as the program does at its start
        auto service = std::make_unique<widgets::RecordingMessageService>();
        // The plain pointer has to be taken before std::move leaves service empty.
        m_messages = service.get();
        widgets::MessageService::install(std::move(service));
    }

    void cleanupTestCase() { widgets::MessageService::install(nullptr); }

    // The tabs and the panel in one window, the department not opened yet.
    void init()
    {
        // The same order as in cleanup: an old window has to be gone before the assignment below
        // destroys the department its pages refer to.
        m_window.reset();
        m_department = std::make_unique<session::DepartmentDatabase>();
        m_window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(m_window.get());
        m_progress = new QProgressBar(m_window.get());
        m_progress->setRange(0, 100);
        // The tabs and the panel are built on a closed department. openDepartment later opens the
        // database in this same object, so they need not be built again.
        m_tabs = new registers::RegisterTabs(m_department->registers(),
                                             {&m_department->database(), m_progress, m_dir.path()});
        // m_host has no parent yet; adding it to the window's layout below hands it to the window,
        // which then deletes it.
        m_host = new QWidget;
        auto* hostLayout = new QVBoxLayout(m_host);
        m_panel = new streamentry::StreamEntryPanel(*m_tabs, *m_department, m_progress, m_host);
        hostLayout->addWidget(m_panel);
        m_host->setFixedWidth(209);
        row->addWidget(m_tabs, 1);
        row->addWidget(m_host);
        row->addWidget(m_progress);
        m_window->resize(1300, 800);
        m_window->show();
        // The tests move the focus, click and type, which needs a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Drops what earlier tests or the construction above have recorded, since the tests
        // compare the full list.
        messages().clear();
    }

    void cleanup()
    {
        m_window.reset(); // before the registers the pages hold
        m_department.reset();
    }

    // The panel's page is the register tab's; the staff list hides it; the user cannot pick one.
    void pagesFollowTheRegisterTab()
    {
        QTabWidget* pages = m_panel->pageControl();
        QCOMPARE(pages->objectName(), u"RzPageControl1"_s);
        QCOMPARE(pages->count(), 8);
        QCOMPARE(pages->currentIndex(), 0);
        // A tab bar at most one pixel high leaves the user nothing to click.
        QVERIFY(pages->tabBar()->height() <= 1);
        for (int number = 1; number <= 8; ++number) {
            // Page n is named TabSheet followed by n and belongs to tab index n - 1. Page 7 still
            // becomes the current page, but the host widget around the panel is hidden.
            QCOMPARE(entry(number).objectName(), u"TabSheet%1"_s.arg(number));
            m_tabs->setCurrentIndex(number - 1);
            QCOMPARE(pages->currentIndex(), number - 1);
            QCOMPARE(m_host->isVisible(), number != 7);
        }
        m_tabs->setCurrentIndex(6);
        m_tabs->setCurrentIndex(2); // back from the staff list: shown on that register's page
        QVERIFY(m_host->isVisible());
        QCOMPARE(pages->currentIndex(), 2);
        pages->setCurrentIndex(4); // as a keyboard shortcut of the page control would
        // The panel has put back the page of the current tab, index 2, instead of keeping index 4.
        QCOMPARE(pages->currentIndex(), 2);
        // Shown by the page command over the staff list, the panel hides again.
        m_tabs->setCurrentIndex(6);
        m_host->show();
        // No tab changes here, yet the call hides the host again because the staff tab is still
        // the current one.
        m_panel->followRegisterTab();
        QVERIFY(!m_host->isVisible());
    }

    // Names the rights table and the hints use; the staff page holds nothing.
    void eachPageHasItsCommands_data()
    {
        // Page 7 has no row here; the test function checks it directly. The inputs column is the
        // expected length of the page's inputs() list.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<QString>("duplicateHint");
        QTest::addColumn<int>("inputs");
        const QString selectRow = u"Для дублирования записей выделите нужную строку"_s;
        QTest::newRow("1") << 1 << u"XPButton2"_s << u"XPButton110"_s << selectRow << 10;
        QTest::newRow("2") << 2 << u"XPButton4"_s << u"XPButton16"_s << selectRow << 10;
        QTest::newRow("3") << 3 << u"XPButton6"_s << u"XPButton106"_s << selectRow << 10;
        QTest::newRow("4") << 4 << u"XPButton8"_s << u"XPButton107"_s << selectRow << 7;
        QTest::newRow("5") << 5 << u"XPButton10"_s << u"XPButton111"_s << selectRow << 9;
        QTest::newRow("6") << 6 << u"XPButton12"_s << u"XPButton108"_s << selectRow << 11;
        // The hint of page 8 asks for the cursor to be put on the row, where the other pages ask
        // for the row to be selected, so it does not use selectRow.
        QTest::newRow("8") << 8 << u"XPButton14"_s << u"XPButton109"_s
                           << u"Для дублирования записей установите курсор на нужную строку"_s << 5;
    }
    void eachPageHasItsCommands()
    {
        QFETCH(int, number);
        QFETCH(QString, fill);
        QFETCH(QString, duplicate);
        QFETCH(QString, duplicateHint);
        QFETCH(int, inputs);
        StreamEntryPage& page = entry(number);
        QCOMPARE(page.fillButton()->objectName(), fill);
        QCOMPARE(page.fillButton()->accessibleName(), u"Заполнить"_s);
        QCOMPARE(page.fillButton()->toolTip(), u"Ввод новых записей по выборочным полям"_s);
        QCOMPARE(page.duplicateButton()->objectName(), duplicate);
        QCOMPARE(page.duplicateButton()->accessibleName(), u"Дублирование записей"_s);
        QCOMPARE(page.duplicateButton()->toolTip(), duplicateHint);
        // The duplicate button on the left.
        m_tabs->setCurrentIndex(number - 1);
        // A page that has not been shown may not be laid out yet, so the positions are compared
        // after its tab has been made current.
        QVERIFY(page.duplicateButton()->x() < page.fillButton()->x());
        QCOMPARE(int(page.inputs().size()), inputs);
        QCOMPARE(page.findChild<QGroupBox*>()->title(), u"Наименование полей"_s);
        // Page 4's date is typed as text, with its form as the hint.
        QCOMPARE(entry(4).inputs()[3]->toolTip(), u"Формат записи даты: 11.04.2008"_s);
        // The cast succeeds only if the input is itself a line edit. The bad dates for page 4 in
        // fillRefusesAnUnfitValueBeforeAddingRows go into this same input.
        QVERIFY(qobject_cast<QLineEdit*>(entry(4).inputs()[3]));
        QVERIFY(entry(7).inputs().empty());
        QVERIFY(!entry(7).fillButton());
        // Seven pages have two buttons each, and the staff page adds none.
        QCOMPARE(m_panel->commandButtons().size(), std::size_t(14));
    }

    // "Количество записей": typed values brought into 1..100 on leaving, other text counting as 1.
    void countBoxKeepsItsRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("100") << u"100"_s << 100;
        // 0 and -7 lie below the range and count as 1, while 250 is brought down to 100.
        QTest::newRow("0") << u"0"_s << 1;
        QTest::newRow("negative") << u"-7"_s << 1;
        QTest::newRow("over") << u"250"_s << 100;
        QTest::newRow("word") << u"abc"_s << 1;
        QTest::newRow("empty") << QString() << 1;
        // A number followed by a letter is other text as a whole: 12a counts as 1, not as 12.
        QTest::newRow("half a number") << u"12a"_s << 1;
    }
    void countBoxKeepsItsRange()
    {
        QFETCH(QString, typed);
        QFETCH(int, count);
        streamentry::CountBox* box = entry(1).countBox();
        QCOMPARE(box->value(), 1);
        box->setFocus();
        box->selectAll();
        // The whole text is selected, so Delete empties the box. In the row with nothing typed the
        // box stays empty until it is left.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        // count() has to be in range while the box still has the focus; value() and text() are
        // checked after the focus has moved on.
        QCOMPARE(box->count(), count);         // what a command run now would take
        entry(1).inputs().front()->setFocus(); // leaving the box
        QCOMPARE(box->value(), count);
        QCOMPARE(box->text(), QString::number(count));
    }

    // Each input into its field, through the field's text conversion, on every page; fields no
    // input names stay empty.
    void fillSetsEachTargetField_data()
    {
        QTest::addColumn<int>("number");
        // Page 7 is left out because it has no inputs.
        for (int number : {1, 2, 3, 4, 5, 6, 8})
            QTest::newRow(qPrintable(QString::number(number))) << number;
    }
    void fillSetsEachTargetField()
    {
        QFETCH(int, number);
        openDepartment();
        StreamEntryPage& page = entry(number);
        dataset::WorkingCopy& c = copy(number);
        const int before = c.recordCount();
        std::map<QString, QString> expected;
        for (std::size_t i = 0; i < page.inputs().size(); ++i) {
            // The settings and the widgets run in parallel: settings().inputs[i] names the field
            // that the widget inputs()[i] fills.
            const Input& input = page.settings().inputs[i];
            // The value is made to suit the type of the target field, so Fill has no reason to
            // refuse it.
            const QString value = valueFor(c.fields()[std::size_t(c.requireField(input.target))], i);
            setInput(number, i, value);
            expected[input.target] = value;
        }
        setCount(number, 2);
        page.fillButton()->click();
        QCOMPARE(texts(messages()), QStringList{added.arg(2)});
        QCOMPARE(messages().front().caption, u"Велмора"_s);
        QCOMPARE(messages().front().icon, QMessageBox::NoIcon);
        QCOMPARE(c.recordCount(), before + 2);
        // Fill appends, so on page 1, where before is 3, the new rows are 3 and 4. Both must carry
        // the same values.
        for (int row = before; row < before + 2; ++row) {
            for (std::size_t f = 0; f < c.fields().size(); ++f) {
                const QString name = c.fields()[f].name;
                const QVariant value = c.value(row, int(f));
                const auto wanted = expected.find(name);
                // The loop visits each field of the working copy and not just the targets, so a
                // value that strays into another column fails here under that column's name.
                if (wanted == expected.end()) {
                    QVERIFY2(value.isNull(), qPrintable(name));
                    continue;
                }
                // QVariant would turn a date into its ISO form, so a date is written in the form
                // valueFor used before the two are compared.
                const QString shown =
                    value.typeId() == QMetaType::QDate ? value.toDate().toString(u"dd.MM.yyyy"_s) : value.toString();
                QCOMPARE(shown, wanted->second);
            }
        }
        // Pending like rows typed in the grid: nothing reaches the file before a save.
        QCOMPARE(storedCount(registerPage(number).chain().info().table), before);
    }

    // Count 100, every input empty, and a value longer than its column.
    void fillAddsTheCountAndCutsToWidth()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(1);
        setCount(1, 100);
        entry(1).fillButton()->click();
        QCOMPARE(texts(messages()), QStringList{added.arg(100)});
        // Three rows from the template and the hundred added; row 102, read below, is the last of
        // them.
        QCOMPARE(c.recordCount(), 103);
        QCOMPARE(c.state(), dataset::WorkingCopy::State::Browse);
        // An input left empty gives null in its field, not zero or an empty text.
        for (const Input& input : entry(1).settings().inputs)
            QVERIFY(c.value(102, c.requireField(input.target)).isNull());

        messages().clear();
        const QString limit = u"от 0 до 1600 кгс/см2 и выше"_s; // ПределИзмерения holds 12
        setInput(1, 5, limit);
        setCount(1, 1);
        entry(1).fillButton()->click();
        QCOMPARE(texts(messages()), QStringList{added.arg(1)});
        // The first 12 of the 27 characters stay, "от 0 до 1600", and the cut brings no message of
        // its own. Row 103 is the one added after the hundred above.
        QCOMPARE(c.value(103, c.requireField(u"ПределИзмерения"_s)).toString(), limit.left(12));
    }

    // A value its field cannot take is named before any row is added.
    void fillRefusesAnUnfitValueBeforeAddingRows_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        // 31.02.2008 has the right form but names a day that does not exist; 11/04/2008 in the
        // next row is a real date in the wrong form.
        QTest::newRow("date typed on page 4") << 4 << 3 << u"31.02.2008"_s << u"Дата ввода в эксплуатацию"_s;
        QTest::newRow("date in another form") << 4 << 3 << u"11/04/2008"_s << u"Дата ввода в эксплуатацию"_s;
        QTest::newRow("code that is not a number") << 1 << 0 << u"Давление"_s << u"Вид измерений"_s;
        // The text goes straight into the picker's line edit, so the impossible date is still
        // there when Fill runs.
        QTest::newRow("date picker") << 8 << 2 << u"32.13.2020"_s << u"Дата ввода в эксплуатацию"_s;
    }
    void fillRefusesAnUnfitValueBeforeAddingRows()
    {
        QFETCH(int, number);
        QFETCH(int, input);
        QFETCH(QString, value);
        QFETCH(QString, label);
        openDepartment();
        dataset::WorkingCopy& c = copy(number);
        const int before = c.recordCount();
        // When the bad value belongs in input 0, the good one goes to input 1, otherwise to input
        // 0. The refusal is so tried with the bad value both first and later on the page.
        setInput(number, 0 == input ? 1 : 0, u"1"_s); // a good value before or after it
        setInput(number, std::size_t(input), value);
        setCount(number, 5);
        entry(number).fillButton()->click();
        QCOMPARE(messages().size(), std::size_t(1));
        QCOMPARE(messages().front().caption, u"Внимание"_s);
        QCOMPARE(messages().front().icon, QMessageBox::Warning);
        // The message has to name the input's label and the rejected text; the wording around them
        // is left open.
        QVERIFY2(messages().front().text.contains(label) && messages().front().text.contains(value),
                 qPrintable(messages().front().text));
        // With a count of 5, a check made only while rows were being added could leave some of
        // them behind, either as records or as pending changes.
        QCOMPARE(c.recordCount(), before);
        QVERIFY(!c.hasChanges());
    }

    // Without a department database both commands give the guard's message and add nothing.
    void commandsWithoutDatabase()
    {
        // openDepartment is not called in this test, so the department is still closed, as init
        // left it.
        entry(1).fillButton()->click();
        entry(1).duplicateButton()->click();
        QCOMPARE(texts(messages()), (QStringList{openDatabase, openDatabase}));
        // Page 1's two lookup boxes say so when clicked; the others open nothing.
        messages().clear();
        for (std::size_t input : {1, 2}) {
            QLineEdit* line = lineOf(entry(1).inputs()[input]);
            QTest::mouseClick(line, Qt::LeftButton);
            // One click gives two messages in this order, and the caption checked next belongs to
            // the second. The list is cleared inside the loop, so each input is judged by its own
            // click.
            QCOMPARE(texts(messages()), (QStringList{u"Нет связи с базой данных"_s, openDatabase}));
            QCOMPARE(messages().back().caption, u"Внимание"_s);
            messages().clear();
        }
        QTest::mouseClick(lineOf(entry(1).inputs()[3]), Qt::LeftButton);
        QVERIFY(messages().empty());
    }

    // "Вид измерений" lists the code and the name of the department's kinds; the pick gives the code.
    void kindLookupGivesTheCode()
    {
        openDepartment();
        auto* kinds = qobject_cast<widgets::LookupCellEditor*>(entry(2).inputs().front());
        QVERIFY(kinds);
        kinds->openList();
        widgets::LookupList* list = kinds->list();
        QVERIFY(list);
        QCOMPARE(list->view()->model()->columnCount(), 2);
        QCOMPARE(list->view()->model()->headerData(1, Qt::Horizontal).toString(), u"Вид измерения"_s);
        // The row is looked up by its code as text, so the test does not rely on the order of the
        // list.
        const int pressure = list->rowOfValue(u"1"_s);
        QCOMPARE(list->view()->model()->index(pressure, 1).data().toString(), u"Давление"_s);
        list->setCurrentRow(pressure);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QCOMPARE(kinds->lineEdit()->text(), u"1"_s);
        entry(2).fillButton()->click();
        dataset::WorkingCopy& c = copy(2);
        // Fill puts its row at the end, so the last record holds the picked code.
        QCOMPARE(c.value(c.recordCount() - 1, c.requireField(u"КодВида"_s)).toLongLong(), 1);
    }

    // The stored values of the selected row, not its pending edit, n times; then renumbering,
    // the bar back at 0 and the table's restriction lifted.
    void duplicateCopiesTheStoredRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("100") << 100;
    }
    void duplicateCopiesTheStoredRow()
    {
        QFETCH(int, count);
        openDepartment();
        dataset::WorkingCopy& c = copy(1);
        registers::RegisterPage& page = registerPage(1);
        const int type = c.requireField(u"Тип1"_s);
        c.setCurrentRow(1);
        // post puts this edit into the working copy but does not save it, so the copy and the
        // database now disagree about Тип1 in row 1.
        c.setValue(type, u"Правка не сохранена"_s);
        c.post();
        // The key of the source row, which none of the copies may share.
        const QVariant key = c.value(c.requireField(u"N"_s));
        QList<int> bar;
        // valueChanged fires only when the value changes, so the list holds the steps of the bar
        // without repeats.
        connect(m_progress, &QProgressBar::valueChanged, this, [&](int v) { bar << v; });
        c.setCurrentRow(1);
        setCount(1, count);
        entry(1).duplicateButton()->click();
        QCOMPARE(texts(messages()), QStringList{duplicated.arg(count)});
        QCOMPARE(messages().front().caption, u"Велмора"_s);
        QCOMPARE(c.recordCount(), 3 + count);
        // The expected values come from the template: АИР-20, kind 2, serial number 1002. Copies
        // that showed the edited type would have been taken from memory instead.
        const auto& [storedType, kind, serial, made] = uchetRows[1];
        const int number = c.requireField(u"НомерПП"_s);
        // Rows 0 to 2 come from the template, so the copies begin at row 3.
        for (int row = 3; row < 3 + count; ++row) {
            QCOMPARE(c.value(row, type).toString(), storedType);
            QCOMPARE(c.value(row, c.requireField(u"КодВида"_s)).toLongLong(), kind);
            QCOMPARE(c.value(row, c.requireField(u"Завод№1"_s)).toString(), serial);
            QCOMPARE(c.value(row, c.requireField(u"ДатаИзготовления1"_s)).toDate(), made);
            QCOMPARE(c.value(row, c.requireField(u"Тип2"_s)).toString(), u"Диск-250"_s);
            QVERIFY(c.value(row, c.requireField(u"N"_s)) != key);
            // Rows count from 0 and НомерПП from 1: the first copy, row 3, has number 4.
            QCOMPARE(c.value(row, number).toLongLong(), row + 1);
        }
        QCOMPARE(c.value(1, type).toString(), u"Правка не сохранена"_s); // the edit itself stays pending
        // The copy's number while copying, then 0 before the renumbering runs its own course.
        QCOMPARE(bar.mid(0, count + 1).last(), 0);
        // For a count of 1 the list begins 1, 0. For 100 it starts at 1, holds 100 at index 99 and
        // is back at 0 at index 100.
        QCOMPARE(bar.at(count - 1), count);
        QCOMPARE(bar.first(), 1);
        QCOMPARE(m_progress->value(), 0);
        // A filter left on the table would hide the other rows from whatever reads the table next.
        QVERIFY(!page.chain().table()->isFiltered());
    }

    // A stored value the register's column cannot take (written past the engine by another
    // program) ends the command with the guard's message: no copy is added, the bar is back at 0
    // and the table sees all its rows again.
    void duplicateFailingLiftsTheRestriction()
    {
        FILE_ENGINE_ONLY(); // a server's integer column cannot hold the value at all
        openDepartment();
        dataset::WorkingCopy& c = copy(1);
        c.setCurrentRow(1);
        const qint64 key = c.value(c.requireField(u"N"_s)).toLongLong();
        // 5000000000 is more than 2147483647, the largest signed 32-bit number, but SQLite stores
        // it in a column of any integer type.
        const QByteArray update = "UPDATE UCHET SET \"УчетНомер\" = 5000000000 WHERE N = " + QByteArray::number(key);
        // The working copy was loaded before this update and still shows the old value; the new
        // one turns up when Duplicate reads the stored row.
        QCOMPARE(sqlite3_exec(m_department->database().handle(), update.constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QList<int> bar;
        connect(m_progress, &QProgressBar::valueChanged, this, [&](int v) { bar << v; });
        setCount(1, 5);
        entry(1).duplicateButton()->click();
        QCOMPARE(texts(messages()), QStringList{openDatabase});
        QCOMPARE(messages().front().caption, u"Внимание"_s);
        QCOMPARE(bar.last(), 0);
        // Five copies were asked for, and not even a partly filled one may remain, in the working
        // copy here or in the table below.
        QCOMPARE(c.recordCount(), 3);
        QVERIFY(!c.hasChanges());
        QCOMPARE(c.state(), dataset::WorkingCopy::State::Browse);
        QVERIFY(!registerPage(1).chain().table()->isFiltered());
        QVERIFY(!registerPage(1).chain().table()->hasRange());
        QCOMPARE(storedCount(u"UCHET"_s), 3);
    }

    // A row another workstation deleted meanwhile is not copied as empty values.
    void duplicateOfARowGoneFromTheFile()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(1);
        c.setCurrentRow(0);
        const QVariant key = c.value(c.requireField(u"N"_s));
        // A second opening of the same database plays the other workstation. The department's
        // working copy is not reloaded, so it still shows the row.
        engine::Table other(engine::Database::open(m_department->database().fileName()), u"UCHET"_s);
        for (const engine::Table::Row& row : other.rows()) {
            if (row[std::size_t(other.requireField(u"N"_s))] == key)
                QVERIFY(other.removeMatching(row));
        }
        entry(1).duplicateButton()->click();
        QCOMPARE(messages().size(), std::size_t(1));
        QVERIFY2(messages().front().text.startsWith(u"Выбранной записи нет в базе данных"_s),
                 qPrintable(messages().front().text));
        // The three rows are those loaded at the start, with the deleted one among them, and no
        // copy has been added.
        QCOMPARE(c.recordCount(), 3);
        QVERIFY(!registerPage(1).chain().table()->isFiltered());
    }

    // Refused while rows added since the last save are pending, in the grid or by Fill; working
    // after saving.
    void duplicateRefusedWhileNewRowsArePending()
    {
        openDepartment();
        dataset::WorkingCopy& c = copy(8);
        m_tabs->setCurrentIndex(7);
        c.append();
        // There is no post after this, so Duplicate has to notice a new row that is still being
        // typed.
        c.setValue(u"НаименованиеАСУ"_s, u"АСУ ТП энергоблока"_s);
        entry(8).duplicateButton()->click();
        QCOMPARE(texts(messages()), QStringList{u"Нельзя дублировать записи из дельты. Передайте данные на сервер"_s});
        QCOMPARE(messages().front().caption, u"Внимание"_s);
        QCOMPARE(messages().front().icon, QMessageBox::Warning);
        QCOMPARE(c.recordCount(), 1);

        messages().clear();
        registers::RegisterPage& page = registerPage(8);
        // Once saved, the row exists in the table, and Duplicate can read its stored values.
        QVERIFY(page.chain().save().ok);
        c.last();
        setCount(8, 2);
        entry(8).duplicateButton()->click();
        QCOMPARE(texts(messages()), QStringList{duplicated.arg(2)});
        QCOMPARE(c.recordCount(), 3);
        QCOMPARE(c.value(2, c.requireField(u"НаименованиеАСУ"_s)).toString(), u"АСУ ТП энергоблока"_s);

        messages().clear();
        entry(8).fillButton()->click();
        // The count is still 2 from above, so Fill brings the 3 rows to 5. These new rows are
        // unsaved, so Duplicate refuses and the total stays at 5.
        entry(8).duplicateButton()->click();
        QCOMPARE(texts(messages()),
                 (QStringList{added.arg(2), u"Нельзя дублировать записи из дельты. Передайте данные на сервер"_s}));
        QCOMPARE(c.recordCount(), 5);
    }
};

QTEST_MAIN(StreamEntryTest)
#include "tst_streamentry.moc"
