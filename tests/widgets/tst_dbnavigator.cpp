/*
 * Runs a DBNavigator against a WorkingCopy fed by an in-memory provider and checks what its
 * buttons do to the current row, the edit state, the record count and the buttons themselves.
 * Before each test, and before each data row of a data-driven one, a new copy of 25 records, a new
 * navigator and a message service that records questions are set up, and all three are taken down
 * afterwards. Clicks and trigger() calls go in through the navigator, and results are mostly read
 * back from the copy. Some tests also attach a grid or a record label to the same copy, to check
 * that the views follow it.
 */
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/controls/recordlabel.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/widgets/eventcounter.h"
#include "tests/widgets/memoryprovider.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using dataset::WorkingCopy;
using widgets::DBNavigator;
using Button = widgets::DBNavigator::Button;

// visibleButtons_data() puts std::vector<Button> into a test column. Qt handles a std::vector of a
// declared metatype by itself, so declaring the element type is enough.
Q_DECLARE_METATYPE(widgets::DBNavigator::Button)

namespace {

// A grid on the navigator's copy in a window where another control holds the focus. The first
// column is read-only, so a new row's first editable cell is the second.
struct GridFixture
{
    // Must stay declared before grid, whose initializer takes its address as parent. The window
    // also owns the grid and the line edit, so they are destroyed with the fixture.
    QWidget window;
    widgets::DataGrid* grid = new widgets::DataGrid(&window);

    GridFixture(WorkingCopy* copy, DBNavigator* navigator)
    {
        auto* layout = new QVBoxLayout(&window);
        auto* elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        layout->addWidget(grid);
        // Grid columns and copy fields run in opposite orders: grid column 1 shows Имя, which is
        // field 0 of the copy, while Количество is grid column 0 but field 1. That is why the
        // tests select index(row, 1) and then read value(row, 0).
        grid->setSource(copy, widgets::ColumnLayout::fromJson(
                                  R"({"columns": [{"field": "Количество", "readOnly": true}, {"field": "Имя"}]})"));
        navigator->setGrid(grid);
        window.resize(400, 500);
        window.show();
        // Starts the focus outside the grid, so a test that later finds it in a cell editor knows
        // that the navigator's action moved it there.
        elsewhere->setFocus();
    }

    // Finds the open cell editor by position: the child widget of the viewport under the centre of
    // the current cell. Returns null when nothing is open there or the widget is not a QLineEdit.
    // Each call looks again, so it also finds an editor that has replaced an earlier one.
    QLineEdit* editor() const
    {
        return qobject_cast<QLineEdit*>(grid->viewport()->childAt(grid->visualRect(grid->currentIndex()).center()));
    }
};

// Sends one key press per character straight to the target. The key code is 0 and only the event's
// text carries the character, which is what a QLineEdit inserts, so Cyrillic letters need no key
// mapping. The target gets the keys whether or not it has the focus.
void type(QWidget* target, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

} // namespace

class DBNavigatorTest : public QObject
{
    Q_OBJECT

    MemoryProvider provider;
    // Declared before the navigator, which holds a plain pointer to it, so that implicit
    // destruction would also remove the navigator first.
    std::unique_ptr<WorkingCopy> copy;
    std::unique_ptr<DBNavigator> navigator;
    // Borrowed: init() hands ownership of the recorder to MessageService. Use it only inside a
    // test, since cleanup() uninstalls the recorder and the next init() makes another.
    widgets::RecordingMessageService* messages = nullptr;

    // Looks a button up by object name, the navigator's own name followed by the button's key. The
    // prefix must match the name set in init(); a key that matches no button gives null.
    QToolButton* named(const QString& key) const
    {
        return navigator->findChild<QToolButton*>(QStringLiteral("wwDBNavigator1_") + key);
    }

private slots:
    void init()
    {
        // The packet must be in place before open() reads it. The provider outlives the single
        // test, so its packet and refusal are reset here rather than inherited from the test
        // before.
        provider.packet = samplePacket(25);
        provider.refusal.clear();
        copy = std::make_unique<WorkingCopy>();
        copy->setProvider(&provider);
        copy->open();
        navigator = std::make_unique<DBNavigator>();
        navigator->setObjectName(QStringLiteral("wwDBNavigator1"));
        navigator->setWorkingCopy(copy.get());
        navigator->show();
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        // The raw pointer has to be taken before the move, which leaves recorder empty.
        messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));
    }

    // Runs after a failed test too. The navigator goes before the copy it points to.
    void cleanup()
    {
        navigator.reset();
        copy.reset();
        widgets::MessageService::install(nullptr);
    }

    // Rows are counted from 0, so 25 records end at row 24. Jumps of ten stop at the ends: from
    // row 4 back 10 gives 0, not -6, and from row 20 forward 10 gives 24, not 30.
    void moves_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("first") << "first" << 12 << 0;
        QTest::newRow("back 10") << "back10" << 12 << 2;
        QTest::newRow("back 10 stops at the top") << "back10" << 4 << 0;
        QTest::newRow("prior") << "prior" << 12 << 11;
        QTest::newRow("next") << "next" << 12 << 13;
        QTest::newRow("forward 10") << "forward10" << 12 << 22;
        QTest::newRow("forward 10 stops at the end") << "forward10" << 20 << 24;
        QTest::newRow("last") << "last" << 3 << 24;
    }

    void moves()
    {
        QFETCH(QString, key);
        QFETCH(int, from);
        QFETCH(int, to);
        // A newly opened copy stands on row 0, where the backward buttons are disabled and would
        // ignore a click, so the row is set first.
        copy->setCurrentRow(from);
        QToolButton* button = named(key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(copy->currentRow(), to);
    }

    void hintsNamesAndRepeat()
    {
        // Listed in the order of allButtons(), because the loop below pairs hints and buttons by
        // index.
        const QStringList hints = {QStringLiteral("Вернуться на первую запись"),
                                   QStringLiteral("Вернуться назад на 10 записей"),
                                   QStringLiteral("Вернуться к предыдущей записи"),
                                   QStringLiteral("Перейти к следующей записи"),
                                   QStringLiteral("Перейти вперед на 10 записей"),
                                   QStringLiteral("Перейти на последнюю запись"),
                                   QStringLiteral("Вставить новую запись"),
                                   QStringLiteral("Удаление текущей записи"),
                                   QStringLiteral("Изменение текущей записи"),
                                   QStringLiteral("Сохранить изменения текущей записи"),
                                   QStringLiteral("Отмена изменений, сделанных для текущей записи"),
                                   QStringLiteral("Обновить набор данных"),
                                   QStringLiteral("Пометить текущую запись"),
                                   QStringLiteral("Вернуться к помеченной записи")};
        const std::vector<Button> all = DBNavigator::allButtons();
        // Ends the test on a mismatch, before the loop could index past the 14 hints.
        QCOMPARE(all.size(), size_t(14));
        for (size_t i = 0; i < all.size(); ++i) {
            QToolButton* button = navigator->button(all[i]);
            QCOMPARE(button->toolTip(), hints[int(i)]);
            QCOMPARE(button->objectName(), QStringLiteral("wwDBNavigator1_") + DBNavigator::key(all[i]));
            QVERIFY(!button->icon().isNull());
            // The first six buttons move the cursor and repeat while held down: after 500 ms, then
            // every 100 ms. The others act once per press, so holding Insert or Delete does not
            // repeat it.
            const bool moving = i < 6;
            QCOMPARE(button->autoRepeat(), moving);
            if (moving) {
                QCOMPARE(button->autoRepeatDelay(), 500);
                QCOMPARE(button->autoRepeatInterval(), 100);
            }
        }
        navigator->setHint(Button::Next, QStringLiteral("Дальше"));
        QCOMPARE(named(QStringLiteral("next"))->toolTip(), QStringLiteral("Дальше"));
    }

    // The buttons show only icons: a screen reader reads their hints.
    void accessibleNamesAreTheHints()
    {
        // Changing one hint first shows that the accessible name follows the current hint, not
        // just the default one.
        navigator->setHint(Button::Next, QStringLiteral("Дальше"));
        for (Button button : DBNavigator::allButtons()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(navigator->button(button));
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), navigator->hint(button));
        }
    }

    void visibleButtons_data()
    {
        QTest::addColumn<std::vector<Button>>("buttons");
        QTest::addColumn<int>("shown");
        // Of the 14 buttons, leaving out Delete gives 13, and the moving ones alone are 6.
        QTest::newRow("department navigator") << DBNavigator::withoutDelete() << 13;
        QTest::newRow("user navigator") << DBNavigator::allButtons() << 14;
        QTest::newRow("register toolbar") << DBNavigator::movingButtons() << 6;
    }

    void visibleButtons()
    {
        QFETCH(std::vector<Button>, buttons);
        QFETCH(int, shown);
        navigator->setVisibleButtons(buttons);
        int visible = 0;
        for (Button button : DBNavigator::allButtons()) {
            const bool expected = std::find(buttons.begin(), buttons.end(), button) != buttons.end();
            // isVisible() is true only if the parent is shown as well, which is why init() shows
            // the navigator.
            QCOMPARE(navigator->button(button)->isVisible(), expected);
            visible += expected;
        }
        QCOMPARE(visible, shown);
        // Only the full set of 14 contains Delete.
        QCOMPARE(navigator->isButtonVisible(Button::Delete), shown == 14);
    }

    void deleteAsksFirst_data()
    {
        // The answer travels as an int and is cast back to a StandardButton in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("OK") << int(QMessageBox::Ok) << 24;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 25;
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, rows);
        // Must be queued before the click, because the question is asked and answered while the
        // click is being handled.
        messages->answers = {static_cast<QMessageBox::StandardButton>(answer)};
        QTest::mouseClick(named(QStringLiteral("delete")), Qt::LeftButton);
        QCOMPARE(messages->messages.size(), size_t(1));
        QCOMPARE(messages->messages.front().text, QStringLiteral("Удалить запись?"));
        QCOMPARE(messages->messages.front().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(copy->recordCount(), rows);
    }

    // Walks one copy through its states: first row, last row, editing, browsing again, closed.
    // Each check builds on the state left by the step before, so the order matters.
    void enabledStateFollowsTheCopy()
    {
        const auto enabled = [this](Button button) { return navigator->button(button)->isEnabled(); };
        QVERIFY(!enabled(Button::First) && !enabled(Button::Prior) && !enabled(Button::Back10));
        QVERIFY(enabled(Button::Next) && enabled(Button::Last));
        QVERIFY(!enabled(Button::Post) && !enabled(Button::Cancel) && enabled(Button::Edit));
        copy->last();
        QVERIFY(enabled(Button::First) && !enabled(Button::Next) && !enabled(Button::Forward10) &&
                !enabled(Button::Last));
        navigator->trigger(Button::Edit);
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        QVERIFY(enabled(Button::Post) && enabled(Button::Cancel) && !enabled(Button::Edit));
        navigator->trigger(Button::Cancel);
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QVERIFY(!enabled(Button::Post));
        copy->close();
        for (Button button : DBNavigator::allButtons())
            QVERIFY(!enabled(button));
    }

    void refusedPostIsReportedNotShown()
    {
        QSignalSpy errors(navigator.get(), &DBNavigator::errorOccurred);
        copy->setCurrentRow(3);
        // Writing a value puts the row into the edit state without an Edit command. The text is
        // refused only when the row is posted, and the error names the field.
        copy->setValue(1, QStringLiteral("много"));
        navigator->trigger(Button::Post);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.front().front().toString().contains(QStringLiteral("Количество")));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        navigator->trigger(Button::Next); // moving away tries the post again
        QCOMPARE(errors.size(), 2);
        QCOMPARE(copy->currentRow(), 3);
        // The navigator only emits the signal; showing the error is left to whoever listens, so
        // the message service must stay untouched.
        QVERIFY(messages->messages.empty());
    }

    // A failure the engine did not raise (the store's, as the change history's) is reported by
    // the same signal; the row stays in its edit state with nothing pending.
    void storeFailureIsReported()
    {
        class HistoryError : public UserError
        {
        public:
            using UserError::UserError;
        };
        QSignalSpy errors(navigator.get(), &DBNavigator::errorOccurred);
        // Replaces the copy's store with one that always throws. The return type is spelled out
        // because the body never returns a value from which it could be deduced.
        copy->setStore([](dataset::Provider&, const dataset::ChangeLog&, int) -> dataset::ApplyResult {
            throw HistoryError(QStringLiteral("История не записана"));
        });
        // With this on, posting the row goes on to the store at once, so the exception arises
        // inside trigger(Post).
        copy->setAutoApply(true);
        copy->setCurrentRow(3);
        copy->setValue(copy->requireField(QStringLiteral("Имя")), QStringLiteral("Х"));
        navigator->trigger(Button::Post);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.front().front().toString(), QStringLiteral("История не записана"));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        QVERIFY(!copy->hasChanges());
    }

    void bookmark()
    {
        QVERIFY(!navigator->button(Button::GotoBookmark)->isEnabled());
        copy->setCurrentRow(3);
        navigator->trigger(Button::SetBookmark);
        copy->setCurrentRow(17);
        navigator->trigger(Button::GotoBookmark);
        QCOMPARE(copy->currentRow(), 3);
    }

    void insertAndRefresh()
    {
        copy->setCurrentRow(5);
        navigator->trigger(Button::Insert);
        QCOMPARE(copy->state(), WorkingCopy::State::Insert);
        QCOMPARE(copy->recordCount(), 26);
        copy->setValue(0, QStringLiteral("Новая"));
        // The insert makes 26 records, but the provider's packet still holds 25, so the posted row
        // is gone after the new read.
        navigator->trigger(Button::Refresh); // posted first, then read again
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QCOMPARE(copy->recordCount(), 25);
    }

    // Post and cancel apply from the first typed character; the post takes what the editor holds.
    void typingInTheGridEnablesPostAndCancel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        // The stored text is the two typed parts joined, "Щ" and "ит". Cancel must bring back the
        // original name of row 2.
        QTest::newRow("post") << "post"
                              << "Щит";
        QTest::newRow("cancel") << "cancel"
                                << "Запись 2";
    }

    void typingInTheGridEnablesPostAndCancel()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);
        GridFixture fixture(copy.get(), navigator.get());
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        copy->setCurrentRow(2);
        fixture.grid->setCurrentIndex(fixture.grid->model()->index(2, 1));
        QLineEdit* edit = fixture.editor();
        QVERIFY(edit);
        // The first typed character then replaces the old text instead of adding to it.
        edit->selectAll();
        type(edit, QStringLiteral("Щ"));
        QCOMPARE(copy->state(), WorkingCopy::State::Edit);
        QVERIFY(named(QStringLiteral("post"))->isEnabled());
        QVERIFY(named(QStringLiteral("cancel"))->isEnabled());
        // Typed after the state checks, so the editor holds more than the character that started
        // the edit when the button is clicked.
        type(edit, QStringLiteral("ит"));
        QTest::mouseClick(named(button), Qt::LeftButton);
        QCOMPARE(copy->state(), WorkingCopy::State::Browse);
        QCOMPARE(copy->value(2, 0).toString(), stored);
        // The editor is looked up again, so the check does not depend on the earlier one surviving
        // the post or cancel.
        QCOMPARE(fixture.editor()->text(), stored);
        QVERIFY(!named(QStringLiteral("post"))->isEnabled());
    }

    void insertPutsTheCursorInTheNewRow()
    {
        GridFixture fixture(copy.get(), navigator.get());
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        copy->setCurrentRow(4);
        QTest::mouseClick(named(QStringLiteral("insert")), Qt::LeftButton);
        QCOMPARE(copy->state(), WorkingCopy::State::Insert);
        // The new row takes the place of the current one, so the cursor stays at row 4 and the old
        // row 4 moves down.
        QCOMPARE(fixture.grid->currentIndex(), fixture.grid->model()->index(4, 1));
        QLineEdit* edit = fixture.editor();
        QVERIFY(edit);
        QVERIFY(edit->hasFocus());
        // Typing goes to whatever has the focus, not to edit, to show that a user could start
        // typing right after the click.
        type(QApplication::focusWidget(), QStringLiteral("Новый щит"));
        QTest::mouseClick(named(QStringLiteral("post")), Qt::LeftButton);
        QCOMPARE(copy->recordCount(), 26);
        QCOMPARE(copy->value(4, 0).toString(), QStringLiteral("Новый щит"));
    }

    void deletionLeavesARowCurrent_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("deleted");
        QTest::newRow("middle") << 25 << 7;
        QTest::newRow("first") << 25 << 0;
        QTest::newRow("last") << 25 << 24;
        QTest::newRow("the only row") << 1 << 0;
    }

    void deletionLeavesARowCurrent()
    {
        QFETCH(int, rows);
        QFETCH(int, deleted);
        // init() has already opened the copy with 25 records, so a packet of another size takes
        // effect only after reload().
        provider.packet = samplePacket(rows);
        copy->reload();
        GridFixture fixture(copy.get(), navigator.get());
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        fixture.grid->setCurrentIndex(fixture.grid->model()->index(deleted, 1));
        // No answer is queued here, so the test counts on the recorder's default reply confirming
        // the deletion.
        QTest::mouseClick(named(QStringLiteral("delete")), Qt::LeftButton);
        QCOMPARE(copy->recordCount(), rows - 1);
        QCOMPARE(fixture.grid->currentIndex().row(), copy->currentRow());
        // Deleting the only row leaves the copy empty: both the copy and the grid report row -1,
        // and there is no cell in which to look for an editor.
        if (rows == 1) {
            QCOMPARE(copy->currentRow(), -1);
            return;
        }
        QVERIFY(copy->currentRow() >= 0);
        QVERIFY(fixture.editor());
        QCOMPARE(fixture.editor()->text(), copy->value(copy->currentRow(), 0).toString());
    }

    void recordLabel()
    {
        widgets::RecordLabel label;
        label.setText(QStringLiteral("Текущая/Все"));
        label.setWorkingCopy(copy.get());
        // The label counts from 1: row 0 reads 1/25 and ten rows on, row 10, reads 11/25. After a
        // removal the next record moves into the same place, hence 11/24. A closed copy reads 0/0.
        QCOMPARE(label.text(), QStringLiteral("1/25"));
        navigator->trigger(Button::Forward10);
        QCOMPARE(label.text(), QStringLiteral("11/25"));
        copy->remove();
        QCOMPARE(label.text(), QStringLiteral("11/24"));
        copy->close();
        QCOMPARE(label.text(), QStringLiteral("0/0"));
    }

    // Moving the cursor lays nothing out again: the label keeps its size while its text fits,
    // grows when it does not, and fits the text anew in another font.
    void recordLabelKeepsTheLayout()
    {
        // Declared before the window it watches, so it is destroyed after it.
        EventCounter requests(QEvent::LayoutRequest);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        // The stretch takes up the spare width, so the label's width comes from its own size and
        // not from the window's.
        row->addStretch(1);
        auto* label = new widgets::RecordLabel(&window);
        row->addWidget(label);
        label->setText(QStringLiteral("Текущая/Все"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int captionWidth = label->width();
        // Installed only once the window is shown and laid out, so the requests of the first
        // layout are not counted.
        window.installEventFilter(&requests);
        label->setWorkingCopy(copy.get());
        navigator->trigger(Button::Next);
        navigator->trigger(Button::Forward10);
        // Layout requests are posted, not sent at once. Without this flush the count could read 0
        // merely because they were still waiting.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(requests.count, 0);
        QCOMPARE(label->width(), captionWidth);

        label->setText(QStringLiteral("Текущая/Все записи регистра"));
        QCoreApplication::sendPostedEvents();
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(label->width() > captionWidth);

        QFont larger = label->font();
        larger.setPointSize(larger.pointSize() * 2);
        // The short text alone would keep the wide label; the font change after it must make the
        // label drop that width and match its size hint exactly.
        label->setText(QStringLiteral("1/25"));
        label->setFont(larger);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(label->size(), label->sizeHint());
    }
};

QTEST_MAIN(DBNavigatorTest)
#include "tst_dbnavigator.moc"
