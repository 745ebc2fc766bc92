/*
 * Drives the reference page as a user would and compares three things: what the lists show, what
 * the department file holds and which messages were recorded. The template file is filled once,
 * and each test gets a fresh copy of it with a newly built page whose lists are still closed.
 * Tests that need rows therefore call runCommand first. Changes from another workstation are
 * imitated by opening the same file a second time and writing to it directly.
 */
#include "platform/help/private/helpviewer.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/gridheader.h"
#include "tests/workstation/departmentpage.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/references/private/referencelistview.h"
#include "workstation/gui/references/referencepage.h"
#include "workstation/references/referencelists.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using pagetest::column;
using pagetest::insert;
using pagetest::texts;
using references::ReferenceListView;
using references::ReferencePage;
using Row = engine::Table::Row;
using widgets::DBNavigator;
using widgets::Message;

namespace {

// Parametr stored out of order, numbers 5, 1, 9, 2, 5; ARU stored without an index.
const std::vector<std::pair<int, QString>> parameters = {
    {5, u"Температура"_s}, {1, u"Давление"_s}, {9, u"Уровень"_s}, {2, u"Расход"_s}, {5, u"Ёмкость"_s},
};

} // namespace

class TestReferencePage : public QObject
{
    Q_OBJECT

    pagetest::DepartmentPage m_department;
    // Declared after the department so that it is destroyed before it; the page is built on the
    // department's context.
    std::unique_ptr<ReferencePage> m_page;

    std::vector<Message>& messages() { return m_department.messages(); }
    // The result is dereferenced unchecked, so the name has to be that of a table the page has a
    // list for.
    ReferenceListView& view(const QString& table) { return *m_page->view(table); }
    // The copy can be asked for before the lists are opened; it then reports itself as not open.
    dataset::WorkingCopy& copy(const QString& table) { return *view(table).list().workingCopy(); }
    QStringList stored(const QString& table, const QString& field) { return m_department.stored(table, field); }
    void grantEdit(bool granted) { m_department.grant(session::Right::ReferencesEdit, granted); }

    // As the page command does: the lists opened, then the edit right applied.
    void runCommand(bool editRight = true)
    {
        m_page->activate(m_department.context());
        grantEdit(editRight);
    }

    // Sends a real mouse click to the column title of a field. The tab holding the grid is found
    // by ancestry and brought to the front first, because a list on a hidden tab cannot be clicked
    // as a user would click it.
    void clickTitle(const QString& table, const QString& field)
    {
        widgets::DataGrid* grid = view(table).grid();
        for (int i = 0; i < m_page->tabs()->count(); ++i) {
            if (m_page->tabs()->widget(i)->isAncestorOf(grid))
                m_page->tabs()->setCurrentIndex(i);
        }
        // Lets the tab change and its layout take effect before the header positions are read.
        QApplication::processEvents();
        QHeaderView* header = grid->horizontalHeader();
        const int section = grid->columnOfField(field);
        // The point is 5 pixels in from the section's left edge and 5 up from the header's bottom,
        // in viewport coordinates, so a scrolled header is allowed for.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() - 5));
    }

    // Writes the rows that the expected values in the tests are worked out from. The order of
    // insertion matters as much as the values, since several tests compare columns in the order
    // the file stores them.
    static void fill(engine::Database& db)
    {
        engine::Table parametr(db, u"Parametr"_s);
        for (const auto& [number, name] : parameters)
            insert(parametr, {{u"НомерПП"_s, number}, {u"ИзмеряемыйПараметр"_s, name}});
        engine::Table aru(db, u"ARU"_s);
        for (const auto& [number, name] : std::vector<std::pair<int, QString>>{{3, u"АРП-3"_s}, {1, u"АРБ-1"_s}})
            insert(aru, {{u"НомерПП"_s, number}, {u"НаименованиеАР"_s, name}});
        // Only codes 7 and 4 belong to group 1. The others cover a different group, zero and a
        // null group, all of which the list has to leave out.
        engine::Table kinds(db, u"VidIzmeren"_s);
        for (const auto& [code, name, group] :
             std::vector<std::tuple<int, QString, QVariant>>{{7, u"Расход"_s, 1},
                                                             {2, u"Вибрация"_s, 2},
                                                             {4, u"Давление"_s, 1},
                                                             {5, u"Шум"_s, 0},
                                                             {6, u"Уровень"_s, QVariant()}})
            insert(kinds, {{u"N"_s, code}, {u"VidIzmeren"_s, name}, {u"Namber"_s, group}});
        engine::Table factory(db, u"Factory"_s);
        for (const QString& name : {u"Метран"_s, u"Альфа"_s, u"Теплоприбор"_s})
            insert(factory, {{u"Завод - изготовитель"_s, name}});
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        gui::messages::setApplicationTitle(); // as the program does at its start
        m_department.makeTemplate(fill);
    }

    void cleanupTestCase()
    {
        // The page goes while the message service is still installed, so nothing it does on
        // closing runs without one.
        m_page.reset();
        widgets::MessageService::install(nullptr);
    }

    // A department file like the template, opened on the main window's connection, and the page
    // built but not yet activated.
    void init()
    {
        // The page of the previous test has to go before its department file is replaced by a new
        // copy.
        m_page.reset();
        m_department.openCopy();
        m_page = std::make_unique<ReferencePage>(m_department.context());
        // The widths that tabsHoldTheirLists expects are in pixels and hold for this window size.
        m_page->resize(1024, 708);
        m_page->show();
        // Clicks, focus and geometry need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // ---- layout

    void tabsHoldTheirLists_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("upper"); // left, middle, right; empty: nothing there
        QTest::addColumn<QStringList>("lower");
        // clang-format off
        QTest::newRow("1") << 0 << u"Приборы учета тепловой энергии, топливо-энергетических ресурсов"_s
                           << QStringList{u"VidIzmeren"_s, u"MestoUstanov"_s, u"Marki"_s} << QStringList{u"Parametr"_s, u"Truba"_s, u"Potrbeotel"_s};
        QTest::newRow("2") << 1 << u"Оснащение основного оборудования автоматическими регуляторами"_s
                           << QStringList{u"UstavkaSegnal"_s, u"TipRegul"_s, u"RegParametr"_s} << QStringList{u"OsnOborudov"_s, u"Factory"_s, QString()};
        QTest::newRow("3") << 2 << u"Оснащение котлоагрегатов запально -защитными устройствами ЗЗУ (ЗУ)"_s
                           << QStringList{u"NameKotloagregat"_s, u"TipZZU"_s, u"TipZU"_s} << QStringList{u"TipArmaturi"_s, u"TipFakela"_s, QString()};
        QTest::newRow("4") << 3 << u"Оснащение основного оборудования техническими защитами"_s
                           << QStringList{u"NameTexZashiti"_s, u"TipTexZashit"_s, u"LogikaZashit"_s} << QStringList{u"Deapazon"_s, u"UstavkaZashit"_s, u"ARU"_s};
        QTest::newRow("5") << 4 << u"Список персонала цеха ТАИ и АСУ ТП"_s
                           << QStringList{u"Dolgnost"_s, u"TipObrazov"_s, u"OperRemont"_s} << QStringList{u"ObslujOborudov"_s, QString(), QString()};
        QTest::newRow("6") << 5 << u"Автоматизированные системы управления технологическими процессами"_s
                           << QStringList{u"NameASUTP"_s, u"RazrabotASUTP"_s, u"KontrolASUTP"_s} << QStringList{u"TipVerhUrovny"_s, QString(), QString()};
        // clang-format on
    }

    // Each tab: its caption, its lists in their slots (upper above lower, left to right, the
    // lower band 303 pixels at the design size, the side slots 345 and 336 wide).
    void tabsHoldTheirLists()
    {
        // Each data row runs against a new page, so the first tab is current every time, and the
        // row then switches to the tab it describes.
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QStringList, upper);
        QFETCH(QStringList, lower);
        QTabWidget* tabs = m_page->tabs();
        QCOMPARE(tabs->count(), 6);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(tab), caption);
        // A tab page gets its final geometry once it is shown, so the switch and the event
        // processing come before any measuring.
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = tabs->widget(tab);
        // Gives the top left corner of a list in the coordinates of the tab page, which makes
        // lists under different parents comparable.
        const auto placeOf = [&](const QString& table) { return view(table).mapTo(page, QPoint(0, 0)); };
        int lists = 0;
        for (const QStringList& band : {upper, lower}) {
            for (int slot = 0; slot < 3; ++slot) {
                if (band[slot].isEmpty())
                    continue;
                ++lists;
                ReferenceListView& v = view(band[slot]);
                QVERIFY2(page->isAncestorOf(&v), qPrintable(band[slot]));
                // Only the side slots have a fixed width to compare; the middle one is left
                // unchecked.
                if (slot == 0)
                    QCOMPARE(v.width(), 345);
                if (slot == 2)
                    QCOMPARE(v.width(), 336);
                // Left to right order is compared between direct neighbours, and only where both
                // slots are filled.
                if (slot > 0 && !band[slot - 1].isEmpty())
                    QVERIFY(placeOf(band[slot - 1]).x() < placeOf(band[slot]).x());
                if (&band == &lower) {
                    QCOMPARE(v.height(), 303);
                    QCOMPARE(placeOf(band[slot]).y() + v.height(), page->height());
                }
            }
        }
        // Catches a list on the tab that the data row does not name: the fifth tab, for example,
        // has three lists above and one below, so exactly four must be found.
        QCOMPARE(page->findChildren<ReferenceListView*>().size(), lists);
    }

    // Columns and titles: the sequence then the value; "Код" over the kinds; Factory has one.
    void listsShowTheirColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("kinds") << u"VidIzmeren"_s << QStringList{u"Код"_s, u"Вид измерения"_s} << QList<int>{6, 44};
        QTest::newRow("models") << u"Marki"_s << QStringList{u"№ п.п."_s, u"Марки приборов"_s} << QList<int>{6, 41};
        QTest::newRow("places") << u"MestoUstanov"_s << QStringList{u"№ п.п."_s, u"Место установки"_s}
                                << QList<int>{6, 43};
        QTest::newRow("backslash") << u"OperRemont"_s << QStringList{u"№ п.п."_s, u"Оперативный\\Ремонтный"_s}
                                   << QList<int>{6, 41};
        QTest::newRow("factory") << u"Factory"_s << QStringList{u"Завод - изготовитель"_s} << QList<int>{48};
    }

    // Runs without opening the lists, so the columns, titles and buttons have to be in place
    // before any data is read.
    void listsShowTheirColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, widths);
        widgets::DataGrid* grid = view(table).grid();
        // A failed comparison leaves the test here, which keeps the indexing in the loop below
        // within the column list.
        QCOMPARE(grid->columnLayout().columns.size(), std::size_t(titles.size()));
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(grid->columnLayout().columns[std::size_t(i)].title, titles[i]);
            QCOMPARE(grid->columnLayout().columns[std::size_t(i)].width, widths[i]);
        }
        // Twelve buttons with their hints; the bookmarks are not among them.
        DBNavigator* navigator = view(table).navigator();
        // Each visible button adds one, as true converts to 1.
        int shown = 0;
        for (DBNavigator::Button b : DBNavigator::allButtons())
            shown += navigator->isButtonVisible(b);
        QCOMPARE(shown, 12);
        QVERIFY(!navigator->isButtonVisible(DBNavigator::Button::SetBookmark));
        QCOMPARE(navigator->hint(DBNavigator::Button::Refresh), u"Обновить набор данных"_s);
        // Holding the button down starts repeating after half a second and then steps ten times a
        // second.
        QVERIFY(navigator->button(DBNavigator::Button::Next)->autoRepeat());
        QCOMPARE(navigator->button(DBNavigator::Button::Next)->autoRepeatDelay(), 500);
        QCOMPARE(navigator->button(DBNavigator::Button::Next)->autoRepeatInterval(), 100);
        QCOMPARE(m_page->helpButton()->toolTip(), u"Справка"_s);
    }

    void helpOpensTheReferenceTopic()
    {
        m_page->helpButton()->click();
        help::HelpViewer* viewer = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<help::HelpViewer*>(window); found && found->isVisible())
                viewer = found;
        QVERIFY(viewer);
        QCOMPARE(viewer->currentTopic(), 50);
        // The viewer is a window of its own, so it is closed here instead of being left on screen
        // for the tests that follow.
        viewer->close();
    }

    // The strip's "История изменений" follows the list last worked in on the current tab, and a
    // tab's first list where none was.
    void stripHistoryFollowsTheListWorkedIn()
    {
        QCOMPARE(m_page->historyButton()->text(), u"История изменений"_s);
        // Nothing has been focused yet, so the answer is the first list of the first tab.
        QCOMPARE(m_page->historyView(), &view(u"VidIzmeren"_s));
        view(u"Truba"_s).grid()->setFocus();
        // Focus may arrive only when the window system has activated the window, hence the
        // comparison that retries.
        QTRY_COMPARE(m_page->historyView(), &view(u"Truba"_s));
        m_page->tabs()->setCurrentIndex(1);
        QCOMPARE(m_page->historyView(), &view(u"UstavkaSegnal"_s));
        // Coming back has to give Truba again and not the tab's first list: the last list worked
        // in is remembered for each tab separately.
        m_page->tabs()->setCurrentIndex(0);
        QCOMPARE(m_page->historyView(), &view(u"Truba"_s));
    }

    // ---- opening

    // The fixed indexes give the first order; the kinds of any group but 1 are not shown.
    void listsOpenInTheirIndexOrder()
    {
        // Building the page reads nothing; the lists open with the command.
        QVERIFY(!copy(u"Parametr"_s).isOpen());
        runCommand();
        // Stored as 5, 1, 9, 2, 5 and shown in ascending order, with both rows numbered 5 kept.
        QCOMPARE(column(copy(u"Parametr"_s), u"НомерПП"_s), (QStringList{u"1"_s, u"2"_s, u"5"_s, u"5"_s, u"9"_s}));
        // ARU has no index, so its rows stay as stored, number 3 before number 1, where sorting
        // would have swapped them.
        QCOMPARE(column(copy(u"ARU"_s), u"НаименованиеАР"_s), (QStringList{u"АРП-3"_s, u"АРБ-1"_s}));
        QCOMPARE(column(copy(u"Factory"_s), u"Завод - изготовитель"_s),
                 (QStringList{u"Альфа"_s, u"Метран"_s, u"Теплоприбор"_s}));
        // Of the stored codes 7, 2, 4, 5, 6 only 7 and 4 are in group 1, and they appear ordered
        // by code.
        QCOMPARE(column(copy(u"VidIzmeren"_s), u"N"_s), (QStringList{u"4"_s, u"7"_s}));
        // Covers the lists whose tables received no rows too: an empty table still has to open.
        for (const references::ReferenceList* list : m_page->lists().lists())
            QVERIFY2(list->isOpen(), qPrintable(list->info().table));
        QVERIFY(messages().empty());
    }

    // A second run opens nothing again: what another workstation added since is not read, and
    // the list keeps its place. Closing the connection empties the lists until the next run.
    void secondRunKeepsOpenListsAndAClosedConnectionEmptiesThem()
    {
        runCommand();
        // Row 3 is the second of the two rows numbered 5. Being neither first nor last, it shows
        // whether the place is really kept.
        copy(u"Parametr"_s).setCurrentRow(3);
        {
            // A separate handle on the same file plays the other workstation; the block ends its
            // life before the page is used again.
            engine::Table other(engine::Database::open(m_department.file()), u"Parametr"_s);
            insert(other, {{u"НомерПП"_s, 10}, {u"ИзмеряемыйПараметр"_s, u"Вязкость"_s}});
        }
        runCommand();
        // Still the five rows of the first run, though the file now holds six.
        QCOMPARE(copy(u"Parametr"_s).recordCount(), 5);
        QCOMPARE(copy(u"Parametr"_s).currentRow(), 3);
        m_department.session().department().close();
        QVERIFY(!copy(u"Parametr"_s).isOpen());
        // The grid's model has to empty together with the copy, or the grid would go on showing
        // rows of a closed table.
        QCOMPARE(view(u"Parametr"_s).grid()->model()->rowCount(), 0);
        m_department.session().department().open(m_department.file());
        runCommand();
        // After the reconnect the list is opened anew, so the row numbered 10 is read at last: 5 +
        // 1 = 6.
        QCOMPARE(copy(u"Parametr"_s).recordCount(), 6);
    }

    // "Обновить" (button and F5) reads what another workstation wrote into every list, and
    // each list stays on its row.
    void refreshReadsOthersRows()
    {
        runCommand();
        // The rows added later are numbered 10 and 11 and sort after 9, so position 3 still means
        // the same record after each refresh.
        copy(u"Parametr"_s).setCurrentRow(3);
        {
            engine::Database other = engine::Database::open(m_department.file());
            engine::Table parametr(other, u"Parametr"_s);
            insert(parametr, {{u"НомерПП"_s, 10}, {u"ИзмеряемыйПараметр"_s, u"Вязкость"_s}});
            engine::Table factory(other, u"Factory"_s);
            insert(factory, {{u"Завод - изготовитель"_s, u"Новый завод"_s}});
        }
        // Counted before the refresh, while the list does not yet show the factory just added.
        const int factories = copy(u"Factory"_s).recordCount();
        m_page->refreshButton()->click();
        QCOMPARE(copy(u"Parametr"_s).recordCount(), 6);
        QVERIFY(pagetest::column(copy(u"Parametr"_s), u"ИзмеряемыйПараметр"_s).contains(u"Вязкость"_s));
        QCOMPARE(copy(u"Parametr"_s).currentRow(), 3);
        QCOMPARE(copy(u"Factory"_s).recordCount(), factories + 1);
        {
            engine::Table parametr(engine::Database::open(m_department.file()), u"Parametr"_s);
            insert(parametr, {{u"НомерПП"_s, 11}, {u"ИзмеряемыйПараметр"_s, u"Плотность"_s}});
        }
        // The key press goes to the grid, so F5 has to work while a list holds the focus.
        view(u"Parametr"_s).grid()->setFocus();
        QTest::keyClick(view(u"Parametr"_s).grid(), Qt::Key_F5);
        // Six rows after the button, and one more was added since.
        QCOMPARE(copy(u"Parametr"_s).recordCount(), 7);
        QVERIFY(messages().empty());
    }

    // ---- editing straight into the table

    void postedRowsAndDeletionsReachTheTableAtOnce()
    {
        runCommand();
        dataset::WorkingCopy& c = copy(u"Parametr"_s);
        // The first row shown is "Давление", number 1, although it is stored second.
        c.setCurrentRow(0);
        c.setValue(u"ИзмеряемыйПараметр"_s, u"Давление пара"_s);
        view(u"Parametr"_s).navigator()->trigger(DBNavigator::Button::Post);
        QVERIFY(stored(u"Parametr"_s, u"ИзмеряемыйПараметр"_s).contains(u"Давление пара"_s));
        // Posting writes the row straight to the file, so no change may be left waiting in the
        // copy.
        QVERIFY(!c.hasChanges());

        // The delete button asks; Cancel keeps the row, OK deletes it from the file.
        m_department.answers() = {QMessageBox::Cancel, QMessageBox::Ok};
        view(u"Parametr"_s).navigator()->trigger(DBNavigator::Button::Delete);
        QCOMPARE(messages().front().text, u"Удалить запись?"_s);
        // The count comes from the file, which shows that the cancelled question deleted nothing.
        QCOMPARE(stored(u"Parametr"_s, u"ИзмеряемыйПараметр"_s).size(), 5);
        view(u"Parametr"_s).navigator()->trigger(DBNavigator::Button::Delete);
        QCOMPARE(texts(messages()), (QStringList{u"Удалить запись?"_s, u"Удалить запись?"_s}));
        QVERIFY(!stored(u"Parametr"_s, u"ИзмеряемыйПараметр"_s).contains(u"Давление пара"_s));
        QCOMPARE(c.recordCount(), 4);
    }

    // A new kind joins the group in use, so it stays in the list and in the register pickers.
    void aNewKindStaysShown()
    {
        runCommand();
        dataset::WorkingCopy& kinds = copy(u"VidIzmeren"_s);
        view(u"VidIzmeren"_s).navigator()->trigger(DBNavigator::Button::Insert);
        // Only the code and the name are typed; the group is left unset on purpose and is checked
        // in the file at the end.
        kinds.setValue(u"N"_s, 9);
        kinds.setValue(u"VidIzmeren"_s, u"Плотность"_s);
        view(u"VidIzmeren"_s).navigator()->trigger(DBNavigator::Button::Post);
        QVERIFY(messages().empty());
        // The two kinds of group 1 plus the new one.
        QCOMPARE(kinds.recordCount(), 3);
        engine::Table t(engine::Database::open(m_department.file()), u"VidIzmeren"_s);
        // Ordered by code the file gives 2, 4, 5, 6, 7, 9, so the new kind is the last row.
        t.setOrderBy(u"N"_s);
        const Row last = t.rows().back();
        QCOMPARE(last[std::size_t(t.requireField(u"VidIzmeren"_s))].toString(), u"Плотность"_s);
        QCOMPARE(last[std::size_t(t.requireField(u"Namber"_s))].toInt(), 1);
    }

    // The table refuses the row (another workstation deleted it meanwhile): the engine's words
    // are told in the error report and the row stays in its edit state as typed.
    void aRefusedPostIsToldAndTheRowStaysInEditing()
    {
        runCommand();
        {
            // The row is removed after the list was read, so the page still shows a record that
            // the file no longer has.
            engine::Table other(engine::Database::open(m_department.file()), u"Parametr"_s);
            QVERIFY(other.removeMatching(other.rows().at(1))); // "Давление", the first row shown
        }
        dataset::WorkingCopy& c = copy(u"Parametr"_s);
        c.setCurrentRow(0);
        c.setValue(u"ИзмеряемыйПараметр"_s, u"Напор"_s);
        view(u"Parametr"_s).navigator()->trigger(DBNavigator::Button::Post);
        QCOMPARE(messages().size(), std::size_t(1));
        QCOMPARE(messages().front().caption, u"Велмора"_s);
        QCOMPARE(messages().front().icon, QMessageBox::Critical);
        QVERIFY(!messages().front().text.isEmpty());
        // The copy must not fall back to browsing, or the typed text would be lost with the
        // refusal.
        QCOMPARE(c.state(), dataset::WorkingCopy::State::Edit);
        QCOMPARE(c.value(u"ИзмеряемыйПараметр"_s).toString(), u"Напор"_s);
        QVERIFY(!stored(u"Parametr"_s, u"ИзмеряемыйПараметр"_s).contains(u"Напор"_s));
    }

    // ---- title clicks

    void titleClickSortsAndRenumbers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("editRight");
        QTest::addColumn<QString>("shownField");
        QTest::addColumn<QStringList>("shown");  // after the click, in the new order
        // Sorting by name gives "Давление", "Ёмкость", "Расход", "Температура", "Уровень",
        // numbered 1 to 5. Read in file order, "Температура", "Давление", "Уровень", "Расход",
        // "Ёмкость", that is 4, 1, 5, 3, 2. "Ё" has to follow "Д" as in the alphabet; by character
        // code it would come first.
        QTest::addColumn<QStringList>("stored"); // the numbers the file then holds, in its order
        const QStringList untouched = {u"5"_s, u"1"_s, u"9"_s, u"2"_s, u"5"_s};
        // clang-format off
        QTest::newRow("by name: the first alphabetically gets 1")
            << u"Parametr"_s << u"ИзмеряемыйПараметр"_s << true << u"НомерПП"_s
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
            << QStringList{u"4"_s, u"1"_s, u"5"_s, u"3"_s, u"2"_s};
        // Numbers 1, 2, 5, 5, 9 become 1 to 5 without any row changing place. "Температура" and
        // "Ёмкость" share the 5 and become 3 and 4, so the file then reads 3, 1, 5, 2, 4.
        QTest::newRow("by the number: gaps and doubles closed in the same order")
            << u"Parametr"_s << u"НомерПП"_s << true << u"ИзмеряемыйПараметр"_s
            << QStringList{u"Давление"_s, u"Расход"_s, u"Температура"_s, u"Ёмкость"_s, u"Уровень"_s}
            << QStringList{u"3"_s, u"1"_s, u"5"_s, u"2"_s, u"4"_s};
        // The shown numbers are the old ones in name order, which proves that the sort happened
        // and the renumbering did not.
        QTest::newRow("read-only: sorted, nothing written")
            << u"Parametr"_s << u"ИзмеряемыйПараметр"_s << false << u"НомерПП"_s
            << QStringList{u"1"_s, u"5"_s, u"2"_s, u"5"_s, u"9"_s} << untouched;
        // The stored list includes the kinds that are not shown, so a change to a hidden row would
        // be noticed as well.
        QTest::newRow("kinds: codes never renumbered")
            << u"VidIzmeren"_s << u"VidIzmeren"_s << true << u"N"_s
            << QStringList{u"4"_s, u"7"_s} << QStringList{u"7"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s};
        QTest::newRow("factory: sorted, nothing to number")
            << u"Factory"_s << u"Завод - изготовитель"_s << true << u"Завод - изготовитель"_s
            << QStringList{u"Альфа"_s, u"Метран"_s, u"Теплоприбор"_s}
            << QStringList{u"Метран"_s, u"Альфа"_s, u"Теплоприбор"_s};
        // With no rows the click still has to set the sort field without raising a message.
        QTest::newRow("empty list") << u"Truba"_s << u"НаименованиеТрубопровода"_s << true << u"НомерПП"_s
                                    << QStringList{} << QStringList{};
        // clang-format on
    }

    // Opens the lists with or without the edit right, clicks one title and then checks the copy,
    // the file and the grid in turn.
    void titleClickSortsAndRenumbers()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, editRight);
        QFETCH(QString, shownField);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        runCommand(editRight);
        dataset::WorkingCopy& c = copy(table);
        // Moves off the first row, so that being on row 0 after the click means the list was
        // really returned to its start. Lists of two rows or fewer are left where they are.
        if (c.recordCount() > 2)
            c.setCurrentRow(2);
        clickTitle(table, field);
        QVERIFY2(messages().empty(), qPrintable(texts(messages()).join(u" | "_s)));
        QCOMPARE(c.sortField(), field);
        QCOMPARE(column(c, shownField), shown);
        QVERIFY(!c.hasChanges());
        // An empty list has no current row, which the copy reports as -1.
        QCOMPARE(c.currentRow(), c.recordCount() > 0 ? 0 : -1);
        // For Parametr the stored column is always the number, even where the shown field is the
        // name; the other tables are compared on the field shown.
        const QString storedField = table == u"Parametr"_s ? u"НомерПП"_s : shownField;
        // The fetched local variable hides the method of the same name, so the call needs this.
        QCOMPARE(this->stored(table, storedField), stored);
        // The grid is back on the list's first row, its editor open where edits are allowed.
        widgets::DataGrid* grid = view(table).grid();
        if (c.recordCount() > 0) {
            QCOMPARE(grid->currentIndex().row(), 0);
            // An open editor is a widget set on the current cell, so its presence has to match the
            // edit right exactly.
            QCOMPARE(grid->indexWidget(grid->currentIndex()) != nullptr, editRight);
        }
    }

    // One refused number refuses them all: another workstation changed a row meanwhile, so the
    // list keeps the numbers the file holds, and the message says the numbering failed.
    void aRefusedRenumberingWritesNothing()
    {
        runCommand();
        {
            // Changing the name alone is enough: the page read the row before that, so its idea of
            // the row no longer matches the file when the new number is written.
            engine::Table other(engine::Database::open(m_department.file()), u"Parametr"_s);
            Row before = other.rows().at(2); // "Уровень", 9
            Row after = before;
            after[std::size_t(other.requireField(u"ИзмеряемыйПараметр"_s))] = u"Уровень воды"_s;
            QVERIFY(other.updateMatching(before, after));
        }
        // In name order the rows numbered 1, 5, 2, 5, 9 would become 1 to 5. The refusal concerns
        // only "Уровень", the last of them.
        clickTitle(u"Parametr"_s, u"ИзмеряемыйПараметр"_s);
        QCOMPARE(messages().size(), std::size_t(1));
        QVERIFY(messages().front().text.startsWith(u"Это поле не сортируется\n\nНумерация не записана"_s));
        QCOMPARE(messages().front().caption, u"Внимание"_s);
        QCOMPARE(messages().front().icon, QMessageBox::Warning);
        // Numbers that could have been written, such as 2 for "Ёмкость", must not be in the file
        // either.
        QCOMPARE(stored(u"Parametr"_s, u"НомерПП"_s), (QStringList{u"5"_s, u"1"_s, u"9"_s, u"2"_s, u"5"_s}));
        dataset::WorkingCopy& c = copy(u"Parametr"_s);
        QVERIFY(!c.hasChanges());
        // The sort by name stays although the numbering failed, and the list still shows "Уровень"
        // as it was read, not the other workstation's new text.
        QCOMPARE(column(c, u"ИзмеряемыйПараметр"_s),
                 (QStringList{u"Давление"_s, u"Ёмкость"_s, u"Расход"_s, u"Температура"_s, u"Уровень"_s}));
        QCOMPARE(column(c, u"НомерПП"_s), (QStringList{u"1"_s, u"5"_s, u"2"_s, u"5"_s, u"9"_s}));
        QCOMPARE(c.currentRow(), 0);
    }

    // ---- rights

    void withoutTheEditRightNavigatorsHideAndGridsRefuseEdits()
    {
        runCommand(false);
        for (ReferenceListView* v : m_page->views()) {
            QVERIFY2(v->navigator()->isHidden(), qPrintable(v->objectName()));
            QVERIFY(v->grid()->isReadOnly());
        }
        // Typing into a cell changes nothing.
        widgets::DataGrid* grid = view(u"VidIzmeren"_s).grid();
        // Column 1 is the name of the kind, next to the code in column 0.
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_A);
        // Typing would put the copy into its edit state if the grid accepted it; still browsing
        // means the key was ignored.
        QCOMPARE(copy(u"VidIzmeren"_s).state(), dataset::WorkingCopy::State::Browse);
        // The right is given back without running the command again, so views that are already
        // open have to follow the change by themselves.
        grantEdit(true);
        for (ReferenceListView* v : m_page->views()) {
            QVERIFY(!v->navigator()->isHidden());
            QVERIFY(!v->grid()->isReadOnly());
        }
    }
};

// Supplies main with a QApplication and runs the private slots as tests; the moc include after it
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestReferencePage)
#include "tst_referencepage.moc"
