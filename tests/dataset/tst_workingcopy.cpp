/*
 * Drives the in-memory copy of a table through its whole life: loading, editing, the net change
 * log, undo, sorting, filtering and saving. Most tests get a new copy over a fake table from
 * open() or openAbc(), work on it directly or with a run() script, then compare the rows shown,
 * the log and the fake's stored rows. The fake can also be told to refuse a change or to fail
 * reading or writing, which shows what the copy keeps after an error. A reference returned by
 * open() lasts only until the next open(), which replaces the copy.
 */
#include "tests/dataset/workingcopyfake.h"

#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/errors/usererror.h"

#include <QCollator>
#include <QDate>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using dataset::Change;
using dataset::FieldDef;
using dataset::WorkingCopy;
using engine::FieldType;
using State = WorkingCopy::State;

namespace {

// N, НомерПП, Имя char(10), Кол smallint, Дата date, Флаг boolean.
dataset::Fields itemFields()
{
    // Column names these fields by position, so the two must be changed together. N carries the
    // flag that makes it read-only to setValue() and postValue().
    return {{u"N"_s, FieldType::AutoInc, 0, FieldDef::Kind::Value, true},
            {u"НомерПП"_s, FieldType::Integer},
            {u"Имя"_s, FieldType::Char, 10},
            {u"Кол"_s, FieldType::SmallInt},
            {u"Дата"_s, FieldType::Date},
            {u"Флаг"_s, FieldType::Boolean}};
}

// Indexes into itemFields(), and so also into the rows of the fake provider and the before and
// after values of a change.
enum Column
{
    N,
    Number,
    Name,
    Count,
    Day,
    Flag
};

// The id serves as both N and НомерПП, and Флаг is left null. Omitted values are null too, which
// the sorting tests use to get equal keys.
FakeProvider::Row item(qint64 id, const QVariant& name, const QVariant& count = {}, const QVariant& day = {})
{
    return {id, id, name, count, day, QVariant()};
}

// Reads the rows as shown, so sorting and filtering count. A null name comes out as empty text.
QStringList names(const WorkingCopy& copy)
{
    QStringList result;
    for (int row = 0; row < copy.recordCount(); ++row)
        result << copy.value(row, Name).toString();
    return result;
}

// One letter per change in log order, so "EED" stands for two edits followed by a deletion.
QString kinds(const dataset::ChangeLog& log)
{
    QString result;
    for (const Change& change : log.changes)
        result += change.kind == Change::Kind::Insert ? u'I' : change.kind == Change::Kind::Edit ? u'E' : u'D';
    return result;
}

// Applies a script of operations on the current row: "e<name>" edit Имя, "i<name>" insert
// before the current row, "a<name>" append, "d" delete, "g<row>" go to row, "u" undo.
void run(WorkingCopy& copy, const QString& script)
{
    // Steps are split at blanks, so a name in a script can't contain one.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.mid(1);
        switch (step.at(0).unicode()) {
        case 'e':
            // Typing and posting go together, so each such step is one complete change that a
            // single "u" takes back.
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'i':
            copy.insert();
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'a':
            copy.append();
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'd':
            copy.remove();
            break;
        case 'g':
            copy.setCurrentRow(arg.toInt());
            break;
        case 'u':
            copy.undoLastChange();
            break;
        default:
            // Stops the run, so that a mistyped script can't pass as a step that does nothing.
            qFatal("unknown step");
        }
    }
}

} // namespace

class TestWorkingCopy : public QObject
{
    Q_OBJECT

    FakeProvider m_provider;
    // Held by pointer so that open() can start each time with a new copy, with no sort, filter,
    // log or undo history left over.
    std::unique_ptr<WorkingCopy> m_copy;

    WorkingCopy& open(std::vector<FakeProvider::Row> rows)
    {
        // A fresh fake also clears the failure switches and the record of applied logs that an
        // earlier test left.
        m_provider = FakeProvider();
        m_provider.fields = itemFields();
        m_provider.rows = std::move(rows);
        // New rows are numbered from 100, well above the loaded ones, so that a number given on
        // saving can be recognised: the first is 100, the next 101.
        m_provider.nextId = 100;
        m_copy = std::make_unique<WorkingCopy>();
        m_copy->setFields(itemFields());
        m_copy->setProvider(&m_provider);
        m_copy->open();
        return *m_copy;
    }

    WorkingCopy& openAbc() { return open({item(1, u"А"_s), item(2, u"Б"_s), item(3, u"В"_s)}); }

private slots:
    void declaredFieldsWinOverDelivered()
    {
        FakeProvider provider;
        provider.fields = {{u"N"_s, FieldType::AutoInc},
                           {u"НаименованИЕАСУ"_s, FieldType::Char, 80},
                           {u"Должность"_s, FieldType::Char, 150}};
        const QString longText = QString(120, u'Ж');
        provider.rows = {{1, u"Система  "_s, longText}};
        WorkingCopy copy;
        // The declared order decides the field indexes, so Должность becomes field 0 although the
        // provider delivers it last. Names are matched without regard to case: НаименованИЕАСУ
        // feeds НаименованиеАСУ.
        copy.setFields({{u"Должность"_s, FieldType::Char, 100},
                        {u"НаименованиеАСУ"_s, FieldType::Char, 50},
                        {u"N"_s, FieldType::AutoInc, 0, FieldDef::Kind::Value, true}});
        copy.setProvider(&provider);
        copy.open();
        QCOMPARE(copy.fields()[1].name, u"НаименованиеАСУ"_s);
        // The two trailing blanks of the stored "Система  " are dropped on loading, and the field
        // is found whatever the case of the name asked for.
        QCOMPARE(copy.value(u"наименованиеасу"_s), QVariant(u"Система"_s));
        QCOMPARE(copy.value(u"N"_s), QVariant(qint64(1)));
        // Loaded text keeps its length; only what is written is cut to the declared width.
        QCOMPARE(copy.value(0).toString().size(), 120);
        // 120 characters are typed into a field declared as 100 wide, so exactly the 20 Ь at the
        // end are lost.
        copy.setValue(0, QString(100, u'Ю') + QString(20, u'Ь'));
        copy.post();
        QCOMPARE(copy.value(0).toString(), QString(100, u'Ю'));

        // With no fields declared the copy takes the provider's own, spelling and order included.
        WorkingCopy undeclared;
        undeclared.setProvider(&provider);
        undeclared.open();
        QCOMPARE(undeclared.fields().size(), std::size_t(3));
        QCOMPARE(undeclared.fields()[1].name, u"НаименованИЕАСУ"_s);

        WorkingCopy missing;
        missing.setFields({{u"Нет такого"_s, FieldType::Integer}});
        missing.setProvider(&provider);
        // A declared field that the provider doesn't deliver is an error on opening, and the copy
        // stays closed.
        QVERIFY_THROWS_EXCEPTION(engine::Error, missing.open());
        QVERIFY(!missing.isOpen());
    }

    void valuesAreCutAndConverted_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("stored");
        // The width counts characters, not bytes: Щёлкововск is exactly ten letters.
        QTest::newRow("cyrillic cut to width")
            << int(Name) << QVariant(u"Щёлкововский район"_s) << QVariant(u"Щёлкововск"_s);
        QTest::newRow("trailing blanks dropped") << int(Name) << QVariant(u"Ель   "_s) << QVariant(u"Ель"_s);
        // "Ель" and seven blanks fill the ten characters and Х is cut off. The blanks have to be
        // dropped after the cut, or they would be stored.
        QTest::newRow("blanks after the cut dropped") << int(Name) << QVariant(u"Ель       Х"_s) << QVariant(u"Ель"_s);
        // Text that has nothing left once its blanks are dropped is stored as null, so empty text
        // and null can't be told apart afterwards.
        QTest::newRow("empty text is null") << int(Name) << QVariant(u"   "_s) << QVariant();
        QTest::newRow("integer from text") << int(Number) << QVariant(u" 42 "_s) << QVariant(qint64(42));
        // -32768 is the lowest smallint and must still be accepted.
        QTest::newRow("smallint bounds") << int(Count) << QVariant(-32768) << QVariant(qint64(-32768));
        QTest::newRow("russian date") << int(Day) << QVariant(u"05.03.2021"_s) << QVariant(QDate(2021, 3, 5));
        QTest::newRow("iso date") << int(Day) << QVariant(u"2021-03-05"_s) << QVariant(QDate(2021, 3, 5));
        QTest::newRow("boolean text") << int(Flag) << QVariant(u"True"_s) << QVariant(true);
    }

    void valuesAreCutAndConverted()
    {
        QFETCH(int, field);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, stored);
        WorkingCopy& copy = openAbc();
        copy.setValue(field, typed);
        copy.post();
        QCOMPARE(copy.value(0, field), stored);
        QCOMPARE(m_copy->changeLog().changes.size(), std::size_t(1));
    }

    void refusedValueKeepsTheEdit_data()
    {
        // The last column names the field that the error message has to quote.
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("column");
        QTest::newRow("text in integer") << int(Number) << QVariant(u"двенадцать"_s) << u"НомерПП"_s;
        // A fraction is refused, not rounded to a whole number.
        QTest::newRow("fraction in integer") << int(Number) << QVariant(1.5) << u"НомерПП"_s;
        // 1 shifted by 31 is 2147483648, one more than a 32-bit integer can hold.
        QTest::newRow("integer overflow") << int(Number) << QVariant(qint64(1) << 31) << u"НомерПП"_s;
        // 40000 would fit an integer column, but a smallint ends at 32767.
        QTest::newRow("smallint out of range") << int(Count) << QVariant(40000) << u"Кол"_s;
        QTest::newRow("no such day") << int(Day) << QVariant(u"31.02.2020"_s) << u"Дата"_s;
        QTest::newRow("malformed date") << int(Day) << QVariant(u"2020/01/05"_s) << u"Дата"_s;
        QTest::newRow("not a boolean") << int(Flag) << QVariant(u"может быть"_s) << u"Флаг"_s;
    }

    void refusedValueKeepsTheEdit()
    {
        QFETCH(int, field);
        QFETCH(QVariant, typed);
        QFETCH(QString, column);
        WorkingCopy& copy = openAbc();
        copy.setCurrentRow(1);
        // A good value goes in before the bad one, to show that the refusal keeps everything typed
        // and not just the refused field.
        copy.setValue(Name, u"Новое"_s);
        copy.setValue(field, typed);
        try {
            // The value is converted here and not in setValue(), which took it as typed. That is
            // why the exact typed value can still be read after the refusal.
            copy.post();
            QFAIL("post accepted a value the column cannot take");
        } catch (const engine::Error& error) {
            QVERIFY2(error.message().contains(u"\"%1\""_s.arg(column)), qPrintable(error.message()));
        }
        QCOMPARE(copy.state(), State::Edit);
        QCOMPARE(copy.value(field), typed);
        QCOMPARE(copy.value(Name), QVariant(u"Новое"_s));
        QVERIFY(!copy.hasChanges());
        // Moving away posts first, so the cursor cannot leave the refused row either.
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.next());
        QCOMPARE(copy.currentRow(), 1);
        // Emptying the refused field is enough to make the row acceptable. The name typed earlier
        // is then posted with it.
        copy.setValue(field, QVariant());
        copy.post();
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(copy.value(1, Name), QVariant(u"Новое"_s));
    }

    void readOnlyColumnRefusesWrites()
    {
        WorkingCopy& copy = openAbc();
        // The read-only check comes before an edit is started, so the copy is still browsing
        // afterwards. The small n finds column N.
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.setValue(u"n"_s, 7));
        QCOMPARE(copy.state(), State::Browse);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.setValue(u"Нет такого"_s, 7));
    }

    void sameValueRecordsNoChange_data()
    {
        // Each typed value becomes equal to the stored one once converted, so the comparison has
        // to be made on converted values.
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("same text") << int(Name) << QVariant(u"Б"_s);
        QTest::newRow("text with trailing blanks") << int(Name) << QVariant(u"Б    "_s);
        QTest::newRow("integer as text") << int(Count) << QVariant(u"7"_s);
        QTest::newRow("integer as int") << int(Count) << QVariant(7);
        QTest::newRow("date as text") << int(Day) << QVariant(u"02.01.2020"_s);
        QTest::newRow("null as empty text") << int(Flag) << QVariant(u""_s);
    }

    void sameValueRecordsNoChange()
    {
        QFETCH(int, field);
        QFETCH(QVariant, typed);
        WorkingCopy& copy = open({item(1, u"А"_s), item(2, u"Б"_s, 7, QDate(2020, 1, 2))});
        copy.setCurrentRow(1);
        copy.setValue(field, typed);
        // Setting an equal value while browsing doesn't even start an edit.
        QCOMPARE(copy.state(), State::Browse);
        // Also when the same value arrives inside an edit of other fields.
        copy.edit();
        // Here the edit is already open, so it is post() that must notice that nothing differs and
        // leave the log empty.
        copy.setValue(field, typed);
        copy.post();
        QVERIFY(!copy.hasChanges());
        QVERIFY(copy.changeLog().isEmpty());
    }

    void textCutToWidthMatchesAlreadyCutValue()
    {
        WorkingCopy& copy = open({item(1, QString(10, u'Я'))});
        // The fifteen letters are cut to ten before they are compared, which makes them equal to
        // the loaded value. Compared as typed, they would give a needless change.
        copy.setValue(Name, QString(15, u'Я'));
        QCOMPARE(copy.state(), State::Browse);
        QVERIFY(!copy.hasChanges());
    }

    void insertAppendCancelAndCursor()
    {
        WorkingCopy& copy = openAbc();
        copy.setCurrentRow(1);
        // The new row takes the current row's place and counts at once, before it is posted, and
        // cancel() takes it out again. Б is then current at 1 as before.
        copy.insert();
        QCOMPARE(copy.state(), State::Insert);
        QCOMPARE(copy.currentRow(), 1);
        QCOMPARE(copy.recordCount(), 4);
        copy.cancel();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        QCOMPARE(copy.currentRow(), 1);

        run(copy, u"iХ"_s);
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Х"_s, u"Б"_s, u"В"_s}));
        run(copy, u"aЯ"_s);
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Х"_s, u"Б"_s, u"В"_s, u"Я"_s}));
        QCOMPARE(copy.currentRow(), 4);
        QCOMPARE(copy.positionText(), u"5/5"_s);

        // A new row nobody typed into is dropped when the cursor leaves it.
        copy.setCurrentRow(2);
        // Nothing is typed after this insert(), so leaving the row drops it without an error, and
        // the count is five again.
        copy.insert();
        copy.first();
        QCOMPARE(copy.recordCount(), 5);
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(copy.currentRow(), 0);

        // Typing into an empty copy starts a new row.
        WorkingCopy& empty = open({});
        QCOMPARE(empty.positionText(), u"0/0"_s);
        QCOMPARE(empty.currentRow(), -1);
        // With no row to edit, setValue() starts an insert and does not fail.
        empty.setValue(Name, u"Первая"_s);
        QCOMPARE(empty.state(), State::Insert);
        empty.post();
        QCOMPARE(empty.positionText(), u"1/1"_s);
    }

    // Each insert goes before the current row; many in one place (an import) keep that order
    // through a rebuilt view, a sort with equal keys, undo and a deletion undone.
    void manyInsertsInOnePlace()
    {
        WorkingCopy& copy = openAbc();
        copy.setCurrentRow(1);
        QStringList expected{u"А"_s};
        for (int i = 0; i < 100; ++i) {
            // The row just posted stays current, so the next one goes in before it: after 0 and 1
            // the rows read А, 1, 0, Б, В. The expected list therefore always inserts at 1.
            copy.insert();
            copy.setValue(Name, QString::number(i));
            copy.post();
            expected.insert(1, QString::number(i));
        }
        expected << u"Б"_s << u"В"_s;
        QCOMPARE(names(copy), expected);
        // The filter lets all rows through. It is set only to have the view built again from the
        // kept order instead of row by row.
        copy.setFilter([](const WorkingCopy&, int) { return true; });
        QCOMPARE(names(copy), expected);
        copy.setSortField(u"Кол"_s); // all empty: the delivered order
        QCOMPARE(names(copy), expected);
        copy.setSortField({});
        copy.setCurrentRow(50);
        // Row 50 holds the name 50, in the middle of the inserted rows. Undo must bring it back
        // between its old neighbours and make it current, although the cursor was moved away.
        copy.remove();
        copy.setCurrentRow(0);
        copy.undoLastChange();
        QCOMPARE(names(copy), expected);
        QCOMPARE(copy.currentRow(), 50);
        // The next change to undo is the last insert, 99, which stands at row 1 right after А.
        copy.undoLastChange();
        expected.removeAt(1);
        QCOMPARE(names(copy), expected);
    }

    void insertedBlockKeepsItsOrderAndUndoesRowByRow()
    {
        WorkingCopy& copy = openAbc();
        copy.setCurrentRow(1);
        QSignalSpy inserted(&copy, &WorkingCopy::rowsInserted);
        // Values are given by position, with nulls for N and НомерПП. A row may be shorter than
        // the field list, its remaining fields then being null, and the values are converted as in
        // a posted edit.
        copy.insertRows({{{}, {}, u"x1"_s, 5}, {{}, {}, u"x2"_s, u"7"_s, u"01.02.2020"_s}});
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"x1"_s, u"x2"_s, u"Б"_s, u"В"_s}));
        QCOMPARE(inserted.count(), 1);  // one block for views
        QCOMPARE(copy.currentRow(), 3); // Б stays current
        QCOMPARE(copy.value(2, Day), QVariant(QDate(2020, 2, 1)));
        QCOMPARE(copy.value(2, Count), QVariant(qint64(7)));
        QCOMPARE(kinds(copy.changeLog()), u"II"_s);
        // A refused value adds nothing.
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.insertRows({{{}, {}, u"y"_s}, {{}, {}, u"z"_s, u"много"_s}}));
        // The first row of the refused block was good, and it isn't there either: a block goes in
        // whole or not at all.
        QCOMPARE(copy.recordCount(), 5);
        // Although views saw one block, each row is its own undo step, the last one first, so x2
        // goes before x1.
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"x1"_s, u"Б"_s, u"В"_s}));
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        QVERIFY(!copy.hasChanges());

        // Sorted, the rows go to their places; into an empty copy the first new row is current.
        copy.setSortField(u"Имя"_s);
        copy.insertRows({{{}, {}, u"Аа"_s}, {{}, {}, u"Я"_s}});
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Аа"_s, u"Б"_s, u"В"_s, u"Я"_s}));
        // open() replaces both the copy and the fake table, so the earlier reference must not be
        // used from here on, and the two rows counted at the end are just those saved by this
        // copy.
        WorkingCopy& empty = open({});
        empty.insertRows({{{}, {}, u"один"_s}, {{}, {}, u"два"_s}});
        QCOMPARE(names(empty), (QStringList{u"один"_s, u"два"_s}));
        QCOMPARE(empty.currentRow(), 0);
        QVERIFY(empty.applyUpdates().ok);
        QCOMPARE(m_provider.rows.size(), std::size_t(2));
    }

    // An appended block lands after the last row whatever is current, its last row current, as
    // append() and post() of each would leave it; sorted, each goes to its place.
    void appendedBlockEndsOnItsLastRow()
    {
        WorkingCopy& copy = openAbc();
        copy.setCurrentRow(0);
        QSignalSpy inserted(&copy, &WorkingCopy::rowsInserted);
        copy.appendRows({{{}, {}, u"Г"_s}, {{}, {}, u"Д"_s}});
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s, u"Г"_s, u"Д"_s}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(copy.currentRow(), 4);
        QCOMPARE(kinds(copy.changeLog()), u"II"_s);
        // Takes back only Д: an appended block, too, is undone row by row.
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s, u"Г"_s}));
        // Ranked after the rows before them: a row inserted before the first keeps the order.
        copy.setCurrentRow(0);
        copy.insertRows({{{}, {}, u"Ж"_s}});
        copy.setSortField(u"Кол"_s); // all empty: the delivered order
        QCOMPARE(names(copy), (QStringList{u"Ж"_s, u"А"_s, u"Б"_s, u"В"_s, u"Г"_s}));

        copy.setSortField(u"Имя"_s);
        copy.setCurrentRow(0);
        copy.appendRows({{{}, {}, u"Я"_s}, {{}, {}, u"Аа"_s}});
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Аа"_s, u"Б"_s, u"В"_s, u"Г"_s, u"Ж"_s, u"Я"_s}));
        // The last row of the block becomes current wherever sorting puts it. Here that is Аа at
        // row 1, not Я at the end.
        QCOMPARE(copy.currentRow(), 1);
        QVERIFY(copy.applyUpdates().ok);
        // Three loaded rows and the four still pending: Г, Ж, Я and Аа.
        QCOMPARE(m_provider.rows.size(), std::size_t(7));
    }

    void undoRestoresTheRow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        // The row the cursor must be on afterwards. Scripts move away with "g0" before "u", to
        // show that undo returns to the row it restores.
        QTest::addColumn<int>("current");
        QTest::newRow("insert disappears") << u"g2 iХ g0 u"_s << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 2;
        // Each post is an undo step of its own, so one undo leads from Ц back to Х and not to the
        // loaded Б. The change log would show both edits as one.
        QTest::newRow("edit gets previous values") << u"g1 eХ eЦ g0 u"_s << QStringList{u"А"_s, u"Х"_s, u"В"_s} << 1;
        QTest::newRow("edit twice undone twice") << u"g1 eХ eЦ g0 u u"_s << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 1;
        QTest::newRow("deleted row returns in place") << u"g1 d g0 u"_s << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 1;
        // The three undos bring Я's row back as Ю, then rename it to Я, then take it out. The
        // cursor ends on the last row left, 2.
        QTest::newRow("appended, edited, deleted, all undone")
            << u"aЯ eЮ d u u u"_s << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 2;
        // The deleted row returns with the values it had when deleted, Х, and the earlier edit can
        // still be undone.
        QTest::newRow("edit then delete, undo delete") << u"g0 eХ d u"_s << QStringList{u"Х"_s, u"Б"_s, u"В"_s} << 0;
        QTest::newRow("nothing to undo") << u"g1 u"_s << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 1;
    }

    void undoRestoresTheRow()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        WorkingCopy& copy = openAbc();
        run(copy, script);
        QCOMPARE(names(copy), expected);
        QCOMPARE(copy.currentRow(), current);
    }

    void undoCancelsTheEditInProgressFirst()
    {
        WorkingCopy& copy = openAbc();
        run(copy, u"g0 eХ g2"_s);
        copy.setValue(Name, u"Набрано"_s);
        // One call does two things: it drops the text being typed in row 2 and then takes back the
        // last posted change, Х in row 0. The cursor goes to that row.
        copy.undoLastChange();
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        QCOMPARE(copy.currentRow(), 0);
    }

    void changeLogIsNet_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QStringList>("before"); // Имя before each change
        QTest::addColumn<QStringList>("after");  // Имя after each change
        QTest::newRow("insert then edits: one insert")
            << u"aХ eЦ eЧ"_s << u"I"_s << QStringList{u""_s} << QStringList{u"Ч"_s};
        QTest::newRow("edits: one edit from the original")
            << u"g1 eХ eЦ"_s << u"E"_s << QStringList{u"Б"_s} << QStringList{u"Ц"_s};
        // Compared with the loaded values nothing is left to save, so the edit leaves the log
        // altogether.
        QTest::newRow("edited back to the original: nothing")
            << u"g1 eХ eБ"_s << u""_s << QStringList{} << QStringList{};
        QTest::newRow("insert then delete: nothing") << u"aХ d"_s << u""_s << QStringList{} << QStringList{};
        // The deletion carries the loaded name В, not the Х typed in between, because the stored
        // row still holds В.
        QTest::newRow("edit then delete: delete of the original")
            << u"g2 eХ d"_s << u"D"_s << QStringList{u"В"_s} << QStringList{u""_s};
        // Row 2 is edited first and again at the end. It keeps its first place in the log, with
        // the before-value as loaded and the after-value as typed last.
        QTest::newRow("order of first change")
            << u"g2 eХ g0 eЦ g1 eЧ g2 eШ"_s << u"EEE"_s << QStringList{u"В"_s, u"А"_s, u"Б"_s}
            << QStringList{u"Ш"_s, u"Ц"_s, u"Ч"_s};
        QTest::newRow("undo drops the change")
            << u"g1 eХ g2 d u"_s << u"E"_s << QStringList{u"Б"_s} << QStringList{u"Х"_s};
    }

    void changeLogIsNet()
    {
        QFETCH(QString, script);
        QFETCH(QString, kinds);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        WorkingCopy& copy = openAbc();
        run(copy, script);
        const dataset::ChangeLog& log = copy.changeLog();
        // The local variable hides the helper of the same name, hence the leading colons.
        QCOMPARE(::kinds(log), kinds);
        QCOMPARE(copy.hasChanges(), !kinds.isEmpty());
        for (std::size_t i = 0; i < log.changes.size(); ++i) {
            const Change& change = log.changes[i];
            // An insert has no before-values and a deletion no after-values. Both are compared as
            // empty text.
            QCOMPARE(change.before.empty() ? QString() : change.before[Name].toString(), before[qsizetype(i)]);
            QCOMPARE(change.after.empty() ? QString() : change.after[Name].toString(), after[qsizetype(i)]);
            // The loaded rows have N 1 to 3 in that order, so N - 1 finds the stored row. An edit
            // or a deletion must carry the N by which the table can find it.
            if (change.kind != Change::Kind::Insert)
                QCOMPARE(change.before[N], m_provider.rows[std::size_t(change.before[N].toInt() - 1)][N]);
        }
    }

    // The text cells of a logged row share one block: each reads as its own terminated text,
    // and changing one taken from the log changes neither its neighbours nor the log.
    void loggedTextCellsStandApart()
    {
        FakeProvider provider;
        provider.fields = {{u"N"_s, FieldType::AutoInc, 0, FieldDef::Kind::Value, true},
                           {u"А"_s, FieldType::Char, 10},
                           {u"Б"_s, FieldType::Char, 10},
                           {u"В"_s, FieldType::Char, 10},
                           {u"Кол"_s, FieldType::SmallInt}};
        // Chosen to catch mistakes in lengths and offsets: two-byte letters, a character that
        // takes two UTF-16 units, and a byte order mark inside a word.
        const QStringList texts{u"Ёж"_s, u"😀 и z"_s, u"кон\uFEFFец"_s};
        provider.rows = {{1, texts[0], texts[1], texts[2], 5}, {2, u"x"_s, QVariant(), u"y"_s, 6}};
        WorkingCopy copy;
        copy.setProvider(&provider);
        copy.open();
        // Only the number changes, so the three texts reach the log as unchanged neighbours of the
        // edited cell.
        copy.setValue(4, 7);
        copy.post();
        copy.setCurrentRow(1);
        copy.setValue(1, u"w"_s);
        copy.post();
        copy.setCurrentRow(0);
        copy.setValue(2, u"новое"_s);
        copy.post(); // the same row again: its before-values stay those loaded

        const dataset::ChangeLog& log = copy.changeLog();
        // Three posts touched two rows, which makes two changes.
        QCOMPARE(log.changes.size(), std::size_t(2));
        const Change& first = log.changes[0];
        for (int i = 0; i < 3; ++i) {
            const QString text = first.before[std::size_t(i + 1)].toString();
            QCOMPARE(text, texts[i]);
            // Reads the unit just past the text. It must be a terminator, not the first letter of
            // the next cell.
            QCOMPARE(text.utf16()[text.size()], u'\0');
        }
        QCOMPARE(first.after[1], QVariant(texts[0]));
        QCOMPARE(first.after[2], QVariant(u"новое"_s));
        QCOMPARE(first.after[3], QVariant(texts[2]));
        QCOMPARE(first.after[4], QVariant(qint64(7)));
        // A null between two texts stays null and doesn't turn into empty text.
        QCOMPARE(log.changes[1].before[2], QVariant());
        QCOMPARE(log.changes[1].before[3], QVariant(u"y"_s));

        QString taken = first.before[1].toString();
        // Growing a text at its end, and below at its front, are the two ways it could run into a
        // neighbouring cell. Both must work on storage of their own.
        taken.append(u"!!!!!!!!"_s);
        taken[0] = u'Z';
        QString prepended = first.before[3].toString();
        prepended.prepend(u"ab"_s);
        QCOMPARE(taken, u"Zж!!!!!!!!"_s);
        QCOMPARE(prepended, u"ab"_s + texts[2]);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(first.before[std::size_t(i + 1)].toString(), texts[i]);
        QCOMPARE(first.after[3], QVariant(texts[2]));
    }
    void cancelAllReturnsToTheLoad()
    {
        WorkingCopy& copy = openAbc();
        // Leaves one change of each kind pending, and the next call starts an edit on top of them,
        // so that cancelChanges() has all of it to drop.
        run(copy, u"g0 eХ g1 d aЯ g0 iЮ"_s);
        copy.setValue(Name, u"Набрано"_s);
        QSignalSpy resets(&copy, &WorkingCopy::reset);
        copy.cancelChanges();
        // Views are told once to read everything again instead of getting a signal for each row.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        QVERIFY(!copy.hasChanges());
        // The undo history goes with the changes, so this must do nothing.
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        // Cancel all after a save returns to the saved state, not to the first load.
        run(copy, u"g0 eХ"_s);
        QVERIFY(copy.applyUpdates().ok);
        // Х is saved by now and Ц is not, so cancelling must lead back to Х.
        run(copy, u"g0 eЦ"_s);
        copy.cancelChanges();
        QCOMPARE(names(copy), (QStringList{u"Х"_s, u"Б"_s, u"В"_s}));
    }

    void applyWritesAndNumbersNewRows()
    {
        WorkingCopy& copy = openAbc();
        run(copy, u"g0 eХ g1 d aЯ"_s);
        const dataset::ApplyResult result = copy.applyUpdates();
        QVERIFY(result.ok);
        QVERIFY(!copy.hasChanges());
        QVERIFY(copy.changeLog().isEmpty());
        // The row Я had no N until the save. The number given by the table is written back into
        // the copy, where later edits need it to find the row.
        QCOMPARE(copy.value(2, N), QVariant(qint64(100)));
        QCOMPARE(m_provider.rows.size(), std::size_t(3));
        copy.undoLastChange(); // nothing left to undo
        QCOMPARE(names(copy), (QStringList{u"Х"_s, u"В"_s, u"Я"_s}));
        // The copy now matches the table: editing the new row finds it by its values.
        run(copy, u"g2 eЮ"_s);
        QVERIFY(copy.applyUpdates().ok);
        QCOMPARE(m_provider.rows.back()[Name], QVariant(u"Ю"_s));
    }

    // Rows that learn their N at once move, show and hide by it as one row at a time would.
    void newRowsTakeTheirPlaceByTheirN()
    {
        WorkingCopy& copy = openAbc();
        copy.setSortField(u"N"_s);
        copy.setFilter(
            [](const WorkingCopy& c, int stored) { return c.storedValue(stored, N) != QVariant(qint64(101)); });
        // New rows have no N yet, and nulls sort first, so all four stand before the loaded rows,
        // in the order they were appended.
        run(copy, u"aЯ aЮ aЭ aЬ"_s);
        QCOMPARE(names(copy), (QStringList{u"Я"_s, u"Ю"_s, u"Э"_s, u"Ь"_s, u"А"_s, u"Б"_s, u"В"_s}));
        QVERIFY(copy.applyUpdates().ok);
        // The save numbers the rows 100 to 103, so they move behind the loaded ones, and Ю, which
        // got 101, is hidden by the filter. Both follow from the save alone, with no new sort or
        // filter set.
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s, u"Я"_s, u"Э"_s, u"Ь"_s}));
        copy.setFilter(nullptr);
        QCOMPARE(copy.value(4, N), QVariant(qint64(101)));
    }

    // A reload that cannot read the table leaves the copy as it was, open, with its changes.
    void failedReloadKeepsTheCopy()
    {
        WorkingCopy& copy = openAbc();
        copy.setSortField(u"Имя"_s);
        // The edited row sorts next to the loaded А, so the names show both that the change
        // survived and that the sort still holds.
        run(copy, u"g2 eА"_s);
        m_provider.unreadable = true;
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.reload());
        QVERIFY(copy.isOpen());
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"А"_s, u"Б"_s}));
        QVERIFY(copy.hasChanges());
        m_provider.unreadable = false;
        // A reload that succeeds does drop pending changes: В is back, and the sort is kept.
        copy.reload();
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
    }

    // Rows put in at a few places over and over, one by one and in blocks, use up the room
    // between ranks many times: the rows keep the order they were put in, also when the view
    // is built again from the ranks alone, and undo takes them back in the same order.
    void ranksKeepTheOrderOfManyInsertsInFewPlaces()
    {
        std::vector<FakeProvider::Row> rows;
        QStringList expected;
        for (int i = 1; i <= 40; ++i) {
            rows.push_back(item(i, QString::number(i)));
            expected << QString::number(i);
        }
        WorkingCopy& copy = open(rows);
        // A fixed seed makes each run take the same steps, so a failure can be repeated.
        QRandomGenerator random(11);
        const std::vector<int> places{0, 1, 20, 39};
        int made = 0;
        for (int step = 0; step < 600; ++step) {
            // Before the row that stood at one of the places, or before the row last put in.
            const int at =
                random.bounded(3) == 0 ? copy.currentRow() : places[std::size_t(random.bounded(int(places.size())))];
            copy.setCurrentRow(at);
            // Twelve of the 600 steps put in a block of 100 rows, the other 588 a single row, so
            // 1788 rows end up crowded into a few places.
            if (step % 50 == 49) {
                std::vector<std::vector<QVariant>> block;
                for (int k = 0; k < 100; ++k) {
                    block.push_back({{}, {}, u"н%1"_s.arg(made)});
                    // A block keeps its own order, so row k goes to at + k. Putting each at the
                    // same place would reverse it.
                    expected.insert(at + k, u"н%1"_s.arg(made++));
                }
                copy.insertRows(block);
            } else {
                copy.insert();
                copy.setValue(Name, u"н%1"_s.arg(made));
                copy.post();
                expected.insert(at, u"н%1"_s.arg(made++));
            }
        }
        QCOMPARE(names(copy), expected);
        copy.setFilter([](const WorkingCopy&, int) { return true; });
        QCOMPARE(names(copy), expected);
        copy.setSortField(u"Кол"_s); // all empty: the delivered order
        QCOMPARE(names(copy), expected);
        copy.setSortField({});
        copy.setFilter(nullptr);
        // Undone newest first, each from where it stands.
        while (copy.hasChanges())
            copy.undoLastChange();
        // All the added rows are gone and just the forty loaded ones remain, with the first and
        // the last where they were.
        QCOMPARE(names(copy).size(), 40);
        QCOMPARE(names(copy).first(), u"1"_s);
        QCOMPARE(names(copy).last(), u"40"_s);
    }

    // One field of a row posted in place: the cursor stays, the copy keeps browsing, the change
    // is one edit of the log that undo takes back, and the row moves only when sorted by it.
    void postValueLeavesTheCursor()
    {
        WorkingCopy& copy = open({item(1, u"А"_s, 3), item(2, u"Б"_s, 1), item(3, u"В"_s, 2)});
        QSignalSpy states(&copy, &WorkingCopy::stateChanged);
        QSignalSpy cursor(&copy, &WorkingCopy::currentRowChanged);
        // The result is the row's place in the view after the change. Unsorted it stays at 2.
        QCOMPARE(copy.postValue(2, Count, 9), 2);
        QCOMPARE(copy.value(2, Count), QVariant(9));
        QCOMPARE(copy.currentRow(), 0);
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(states.count(), 0);
        QCOMPARE(cursor.count(), 0);
        QCOMPARE(kinds(copy.changeLog()), u"E"_s);
        QCOMPARE(copy.postValue(2, Count, 9), 2); // the same value: no change
        QCOMPARE(kinds(copy.changeLog()), u"E"_s);

        copy.setSortField(u"Кол"_s); // Б 1, А 3, В 9
        copy.setCurrentRow(1);
        // Б goes from 1 to 5 and so lands between А with 3 and В with 9, hence the returned row 1.
        QCOMPARE(copy.postValue(0, Count, 5), 1); // Б moves after А
        QCOMPARE(names(copy), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
        QCOMPARE(copy.value(Name), QVariant(u"А"_s)); // the same row current, now first
        QCOMPARE(copy.currentRow(), 0);

        copy.setFilter([](const WorkingCopy& c, int stored) { return c.storedValue(stored, Count).toInt() < 8; });
        // With 8 the row no longer satisfies the filter's "less than 8". There is no place left to
        // return, hence -1.
        QCOMPARE(copy.postValue(1, Count, 8), -1); // Б leaves the view
        QCOMPARE(names(copy), (QStringList{u"А"_s}));
        copy.setFilter(nullptr);
        copy.setSortField({});
        // Three undos lead back through Б 8 to 5, Б 5 to 1 and В 9 to 2. Posting the same 9 a
        // second time added no step, or changes would remain after them.
        copy.undoLastChange();
        copy.undoLastChange();
        copy.undoLastChange();
        QVERIFY(!copy.hasChanges());
        QCOMPARE(copy.value(1, Count), QVariant(1));

        // An edit in progress elsewhere is posted first.
        copy.setCurrentRow(0);
        copy.setValue(Name, u"Ж"_s);
        copy.postValue(1, Count, 4);
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(kinds(copy.changeLog()), u"EE"_s);
        QCOMPARE(copy.value(0, Name), QVariant(u"Ж"_s));
    }

    // A refused value, or with direct editing a refused apply, leaves the row as it was and
    // makes it current; a read-only column refuses before anything.
    void postValueRefusedLeavesTheRow()
    {
        WorkingCopy& copy = openAbc();
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.postValue(2, Count, u"много"_s));
        QCOMPARE(copy.currentRow(), 2);
        QVERIFY(!copy.value(2, Count).isValid());
        QVERIFY(!copy.hasChanges());
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.postValue(1, N, 5));
        // The copy has rows 0 to 2, so 3 is out of range. That is an error and not a silent no-op.
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.postValue(3, Count, 5));

        copy.setAutoApply(true);
        // The switch holds the index of the change to refuse. With direct editing each log carries
        // one change, so 0 refuses each write, and -1 turns it off.
        m_provider.refuseAt = 0;
        copy.setCurrentRow(0);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.postValue(1, Name, u"Отказ"_s));
        // The cursor moved from row 0 to the refused one, so that the user sees where it happened,
        // while the row itself keeps its old name.
        QCOMPARE(copy.currentRow(), 1);
        QCOMPARE(copy.value(1, Name), QVariant(u"Б"_s));
        QVERIFY(!copy.hasChanges());
        QCOMPARE(copy.state(), State::Browse);
        m_provider.refuseAt = -1;
        copy.postValue(1, Name, u"Принято"_s);
        QCOMPARE(m_provider.rows[1][Name], QVariant(u"Принято"_s));
    }

    void refusedApplyKeepsEverything()
    {
        WorkingCopy& copy = openAbc();
        // Gives the changes 0 for row 0, 1 for row 2 and 2 for the new row 3. Refusing change 1
        // must therefore point at row 2.
        run(copy, u"g0 eХ g2 eЦ aЯ"_s);
        m_provider.refuseAt = 1;
        const auto logBefore = copy.changeLog().changes.size();
        const dataset::ApplyResult result = copy.applyUpdates();
        QVERIFY(!result.ok);
        QCOMPARE(result.refusedChange, 1);
        QCOMPARE(result.reason, m_provider.refusal);
        QCOMPARE(copy.rowOfChange(result.refusedChange), 2);
        QCOMPARE(copy.changeLog().changes.size(), logBefore);
        QCOMPARE(names(copy), (QStringList{u"Х"_s, u"Б"_s, u"Ц"_s, u"Я"_s}));
        // The new row gets its number only from a save that succeeds, so after a refusal it must
        // not have one.
        QVERIFY(!copy.value(3, N).isValid());
        m_provider.refuseAt = -1;
        QVERIFY(copy.applyUpdates().ok);
        QCOMPARE(copy.value(3, N), QVariant(qint64(100)));
    }

    // Every write goes through the store, direct editing's too; what it refuses is not written
    // and stays as a refused apply leaves it.
    void storeDecidesEveryWrite()
    {
        WorkingCopy& copy = openAbc();
        bool allowed = false;
        int offered = 0;
        // The store stands between the copy and the provider: it gets the log and decides whether
        // to pass it on. The counter shows how often it was asked, whatever it answered.
        copy.setStore([&](dataset::Provider& provider, const dataset::ChangeLog& log, int maxErrors) {
            ++offered;
            if (allowed)
                return provider.applyUpdates(log, maxErrors);
            return dataset::ApplyResult{false, 0, -1, u"Нет права"_s, {}, {}};
        });
        run(copy, u"g0 eХ"_s);
        const dataset::ApplyResult refused = copy.applyUpdates();
        QVERIFY(!refused.ok);
        QCOMPARE(refused.reason, u"Нет права"_s);
        QVERIFY(copy.hasChanges());
        QVERIFY(m_provider.applied.empty());
        allowed = true;
        QVERIFY(copy.applyUpdates().ok);
        QCOMPARE(m_provider.rows[0][Name], QVariant(u"Х"_s));

        copy.setAutoApply(true);
        allowed = false;
        copy.setCurrentRow(1);
        copy.setValue(Name, u"Отказ"_s);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.post());
        // A refused direct post leaves the edit open with nothing in the log. cancel() is then
        // needed before the next operation, which would otherwise post the same value again.
        QCOMPARE(copy.state(), State::Edit);
        QVERIFY(!copy.hasChanges());
        copy.cancel();
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.remove());
        QCOMPARE(copy.recordCount(), 3);
        // Asked four times: two calls of applyUpdates(), one post() and one remove(). Only the one
        // it allowed reached the provider.
        QCOMPARE(offered, 4);
        QCOMPARE(m_provider.applied.size(), std::size_t(1));
    }

    // A store failing with another layer's error (the change history's) undoes the change as a
    // refusal does, and the error goes on as it was thrown.
    void storeFailureUndoesTheChange()
    {
        // A type known only to this test, so catching it shows that the copy passes the error on
        // without wrapping it in one of its own.
        class HistoryError : public UserError
        {
        public:
            using UserError::UserError;
        };
        WorkingCopy& copy = openAbc();
        copy.setStore([](dataset::Provider&, const dataset::ChangeLog&, int) -> dataset::ApplyResult {
            throw HistoryError(u"История не записана"_s);
        });
        copy.setAutoApply(true);
        QVERIFY_THROWS_EXCEPTION(HistoryError, copy.postValue(1, Name, u"Х"_s));
        // The value had been put into the row before the store was called, so it has to be taken
        // back when the error passes through.
        QCOMPARE(copy.value(1, Name), QVariant(u"Б"_s));
        copy.setCurrentRow(0);
        copy.setValue(Name, u"Х"_s);
        QVERIFY_THROWS_EXCEPTION(HistoryError, copy.post());
        QCOMPARE(copy.value(0, Name), QVariant(u"А"_s));
        QVERIFY(!copy.hasChanges());
        QVERIFY(m_provider.applied.empty());
    }

    void autoApplyWritesEachPost()
    {
        WorkingCopy& copy = openAbc();
        copy.setAutoApply(true);
        run(copy, u"g1 eХ aЯ"_s);
        QVERIFY(!copy.hasChanges());
        // Two posts give two separate saves, not one at the end.
        QCOMPARE(m_provider.applied.size(), std::size_t(2));
        QCOMPARE(m_provider.rows[1][Name], QVariant(u"Х"_s));
        QCOMPARE(copy.value(3, N), QVariant(qint64(100)));

        m_provider.refuseAt = 0;
        copy.setCurrentRow(0);
        copy.setValue(Name, u"Отказ"_s);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.post());
        QCOMPARE(copy.state(), State::Edit);
        QCOMPARE(copy.value(Name), QVariant(u"Отказ"_s));
        // Without a row, value() reads the edit in progress. With a row it reads the row as last
        // posted, which is why the same cell shows two different values here.
        QCOMPARE(copy.value(0, Name), QVariant(u"А"_s));
        QVERIFY(!copy.hasChanges());
        copy.cancel();

        copy.append();
        copy.setValue(Name, u"Новая"_s);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.post());
        QCOMPARE(copy.state(), State::Insert);
        // A refused new row stays in the view so that typing can go on. Only cancel() removes it
        // and brings the count back to 4.
        QCOMPARE(copy.recordCount(), 5);
        QCOMPARE(copy.value(Name), QVariant(u"Новая"_s));
        copy.cancel();
        QCOMPARE(copy.recordCount(), 4);

        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.remove());
        // A deletion leaves no edit to return to, so the refused row is simply shown again.
        QCOMPARE(copy.recordCount(), 4);
        QVERIFY(!copy.hasChanges());
        QCOMPARE(m_provider.rows.size(), std::size_t(4));

        // A file that cannot be written at all is refused the same way.
        m_provider.refuseAt = -1;
        m_provider.unreachable = true;
        copy.first();
        copy.setValue(Name, u"Заперто"_s);
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.post());
        QCOMPARE(copy.state(), State::Edit);
        QVERIFY(!copy.hasChanges());
        m_provider.unreachable = false;
        // Nothing is typed again: the refused edit still holds the text, so posting once more is
        // enough when the file can be written.
        copy.post();
        QCOMPARE(m_provider.rows[0][Name], QVariant(u"Заперто"_s));

        // And so is a copy whose provider has gone (its table closed).
        copy.setProvider(nullptr);
        copy.setValue(Name, u"Без таблицы"_s);
        // Having no provider is reported as an error too. The typed text stays in the edit and
        // nothing is lost without notice.
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.post());
        QCOMPARE(copy.state(), State::Edit);
        QVERIFY(!copy.hasChanges());
        copy.cancel();
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.remove());
        QCOMPARE(copy.recordCount(), 4);
    }

    void russianStableSortWithNullsFirst()
    {
        WorkingCopy& copy = open({item(1, u"ель"_s), item(2, u"Ёж"_s), item(3, u"еда"_s), item(4, QVariant()),
                                  item(5, u"Ежи"_s), item(6, u"ёж"_s), item(7, u"Абв"_s), item(8, u"Ёж"_s)});
        copy.setSortField(u"имя"_s);
        // The field is found whatever the case typed, and reported as it was declared.
        QCOMPARE(copy.sortField(), u"Имя"_s);
        // The null comes first. Ё counts as е until the rest of the word is equal, so the three
        // forms of ёж stand between еда and Ежи, and the small letter goes before the capital.
        const QStringList sorted{u""_s, u"Абв"_s, u"еда"_s, u"ёж"_s, u"Ёж"_s, u"Ёж"_s, u"Ежи"_s, u"ель"_s};
        QCOMPARE(names(copy), sorted);
        // Equal keys keep their delivered order.
        QCOMPARE(copy.value(4, N), QVariant(qint64(2)));
        QCOMPARE(copy.value(5, N), QVariant(qint64(8)));

        m_provider.rows.push_back(item(9, u"Ёлка"_s));
        copy.reload();
        QCOMPARE(copy.sortField(), u"Имя"_s);
        // Reloading sorts again by the same field. Ёлка goes before ель because the letters ёл and
        // ел count alike and к comes before ь.
        QCOMPARE(copy.value(7, Name), QVariant(u"Ёлка"_s));
        QVERIFY_THROWS_EXCEPTION(engine::Error, copy.setSortField(u"Нет такого"_s));
        // A failed call leaves the earlier sort in force.
        QCOMPARE(copy.sortField(), u"Имя"_s);
    }

    void sortByNumberAndDate_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QList<qint64>>("order");
        // Numbers are compared by value: null, then -5, 10 and 200.
        QTest::newRow("smallint") << int(Count) << QList<qint64>{4, 3, 1, 2};
        // The dates run from 2001 to 2021. Sorted as the text 31.12.2019, row 4 would come last
        // and not second.
        QTest::newRow("date") << int(Day) << QList<qint64>{1, 4, 2, 3};
    }

    void sortByNumberAndDate()
    {
        QFETCH(int, field);
        QFETCH(QList<qint64>, order);
        WorkingCopy& copy =
            open({item(1, u"а"_s, 10, QDate(2001, 1, 1)), item(2, u"б"_s, 200, QDate(2020, 5, 1)),
                  item(3, u"в"_s, -5, QDate(2021, 1, 1)), item(4, u"г"_s, QVariant(), QDate(2019, 12, 31))});
        copy.setSortField(copy.fields()[std::size_t(field)].name);
        QList<qint64> ids;
        for (int row = 0; row < copy.recordCount(); ++row)
            ids << copy.value(row, N).toLongLong();
        QCOMPARE(ids, order);
    }

    void editedRowMovesToItsSortedPlace()
    {
        WorkingCopy& copy = open({item(1, u"а"_s), item(2, u"б"_s), item(3, u"в"_s), item(4, u"г"_s)});
        copy.setSortField(u"Имя"_s);
        QSignalSpy moves(&copy, &WorkingCopy::rowsAboutToBeMoved);
        copy.setCurrentRow(0);
        copy.setValue(Name, u"вв"_s);
        copy.post();
        QCOMPARE(names(copy), (QStringList{u"б"_s, u"в"_s, u"вв"_s, u"г"_s}));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), 0);
        // The target is counted with the row still in its old place, as Qt's models do: it goes
        // before what is row 3 at that moment and ends up at 2.
        QCOMPARE(moves.at(0).at(1).toInt(), 3);
        QCOMPARE(copy.currentRow(), 2);
        QCOMPARE(copy.value(Name), QVariant(u"вв"_s));

        run(copy, u"aАА"_s);
        // A row appended under a sort doesn't stay at the end. It goes to its place when posted,
        // and the cursor goes with it.
        QCOMPARE(names(copy).first(), u"АА"_s);
        QCOMPARE(copy.currentRow(), 0);
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"б"_s, u"в"_s, u"вв"_s, u"г"_s}));
        copy.undoLastChange();
        QCOMPARE(names(copy), (QStringList{u"а"_s, u"б"_s, u"в"_s, u"г"_s}));
        QCOMPARE(copy.currentRow(), 0);

        // Renumbering a column that is not the sort column moves nothing.
        moves.clear();
        copy.first();
        for (int i = 0; i < copy.recordCount(); ++i) {
            // Numbers the rows 4, 3, 2, 1 from the top while the sort is by Имя, so no row may
            // move under the cursor.
            copy.setValue(Number, copy.recordCount() - i);
            copy.post();
            copy.next();
        }
        QCOMPARE(moves.count(), 0);
        QCOMPARE(copy.value(0, Number), QVariant(qint64(4)));
        QCOMPARE(copy.value(3, Number), QVariant(qint64(1)));
    }

    // Moving to a row means the row shown there when asked, even when posting the row being
    // left moves it to its sorted place or drops it.
    void movingOnGoesToTheRowAskedFor_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inserting");
        QTest::newRow("posted row moves down") << u"Имя"_s << u"я"_s << false;
        QTest::newRow("posted row moves up") << u"Имя"_s << u"А"_s << false;
        QTest::newRow("new row put in place") << u"Имя"_s << u"я"_s << true;
        // With neither a sort nor typed text, the inserted row simply vanishes when it is left,
        // and the rows after it move up by one.
        QTest::newRow("untouched new row dropped") << QString() << QString() << true;
        QTest::newRow("posted row hidden by the filter") << QString() << u"скрыто"_s << false;
    }

    void movingOnGoesToTheRowAskedFor()
    {
        QFETCH(QString, sort);
        QFETCH(QString, typed);
        QFETCH(bool, inserting);
        WorkingCopy& copy = open({item(1, u"а"_s), item(2, u"б"_s), item(3, u"в"_s), item(4, u"г"_s), item(5, u"д"_s)});
        copy.setSortField(sort);
        copy.setFilter(
            [](const WorkingCopy& c, int stored) { return c.storedValue(stored, Name) != QVariant(u"скрыто"_s); });
        copy.setCurrentRow(1);
        if (inserting)
            copy.insert();
        if (!typed.isEmpty())
            copy.setValue(Name, typed);
        // Read before moving, with a newly inserted row still counted. After an insert at 1, row 3
        // shows в, which is row 2 once an untouched new row has been dropped, so only the name
        // tells whether the right row was reached.
        const QString asked = copy.value(3, Name).toString();
        copy.setCurrentRow(3);
        QCOMPARE(copy.state(), State::Browse);
        QCOMPARE(copy.value(Name).toString(), asked);
    }

    void filterAndRange()
    {
        WorkingCopy& copy = open({item(1, u"а"_s, 1), item(2, u"б"_s, 2), item(3, u"в"_s, 1), item(4, u"г"_s, 2)});
        // A filter gets the index of a stored row, not a row of the view, so it must read through
        // storedValue().
        copy.setFilter(
            [](const WorkingCopy& c, int stored) { return c.storedValue(stored, Name).toString() != u"б"_s; });
        QVERIFY(copy.isFiltered());
        QCOMPARE(names(copy), (QStringList{u"а"_s, u"в"_s, u"г"_s}));
        // A row edited so that the filter refuses it leaves the view.
        copy.setCurrentRow(1);
        copy.setValue(Name, u"б"_s);
        copy.post();
        QCOMPARE(names(copy), (QStringList{u"а"_s, u"г"_s}));
        copy.setFilter(nullptr);
        // The second б is the row renamed from в. The filter had only hidden it, and it returns in
        // its old place.
        QCOMPARE(names(copy), (QStringList{u"а"_s, u"б"_s, u"б"_s, u"г"_s}));

        copy.setRange(u"Кол"_s, 2);
        QCOMPARE(names(copy), (QStringList{u"б"_s, u"г"_s}));
        run(copy, u"aд"_s);
        // The appended row was given only a name. It takes the value of the range, 2, and so stays
        // visible instead of vanishing when posted.
        QCOMPARE(copy.value(2, Count), QVariant(qint64(2)));
        QCOMPARE(names(copy), (QStringList{u"б"_s, u"г"_s, u"д"_s}));
        copy.clearRange();
        QCOMPARE(copy.recordCount(), 5);
    }

    void bookmarksSurviveSortAndFilter()
    {
        WorkingCopy& copy = open({item(1, u"в"_s), item(2, u"а"_s), item(3, u"б"_s)});
        copy.setCurrentRow(0);
        const WorkingCopy::Bookmark mark = copy.bookmark();
        copy.setSortField(u"Имя"_s);
        copy.first();
        // The mark belongs to the row, not to its position: it was set at row 0 and is found as
        // the last of three once the names are sorted.
        QVERIFY(copy.gotoBookmark(mark));
        QCOMPARE(copy.value(Name), QVariant(u"в"_s));
        QCOMPARE(copy.positionText(), u"3/3"_s);
        copy.setFilter(
            [](const WorkingCopy& c, int stored) { return c.storedValue(stored, Name) != QVariant(u"а"_s); });
        copy.first();
        QVERIFY(copy.gotoBookmark(mark));
        QCOMPARE(copy.positionText(), u"2/2"_s);
        copy.setFilter([](const WorkingCopy&, int) { return false; });
        // The row still exists but is not shown, so there is no place to go to.
        QVERIFY(!copy.gotoBookmark(mark));
        QCOMPARE(copy.positionText(), u"0/0"_s);
        copy.setFilter(nullptr);
        copy.reload();
        // Bookmarks don't outlive a reload: the mark is refused even though the same row was read
        // again.
        QVERIFY(!copy.gotoBookmark(mark));
    }

    // Random work on a sorted copy: the view stays in order, and the net log applied to the
    // table as loaded gives exactly the rows the copy shows.
    void randomWorkKeepsViewAndLogConsistent()
    {
        std::vector<FakeProvider::Row> rows;
        // Few different values, and no name in every seventh row, give many equal and empty keys,
        // where the order is easiest to get wrong.
        for (int i = 1; i <= 40; ++i)
            rows.push_back(item(
                i, i % 7 == 0 ? QVariant() : QVariant(QString(QChar(u'а' + i % 20)) + QString::number(i % 3)), i % 5));
        WorkingCopy& copy = open(rows);
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        // Compares as sorted "name|count" lines, so the order of rows doesn't count. N is left out
        // because new rows have none until they are saved.
        const auto contents = [](const std::vector<FakeProvider::Row>& table) {
            QStringList out;
            for (const FakeProvider::Row& row : table)
                out << row[Name].toString() + u'|' + row[Count].toString();
            out.sort();
            return out;
        };
        const auto shown = [&copy] {
            QStringList out;
            for (int row = 0; row < copy.recordCount(); ++row)
                out << copy.value(row, Name).toString() + u'|' + copy.value(row, Count).toString();
            out.sort();
            return out;
        };
        QRandomGenerator random(7);
        for (int step = 0; step < 1500; ++step) {
            // The first 300 steps run unsorted, the next 600 sorted by name and the rest by
            // number, so the changes pending at each switch have to be placed anew.
            if (step == 300)
                copy.setSortField(u"Имя"_s);
            if (step == 900)
                copy.setSortField(u"Кол"_s);
            // The bound is at least 1, as all rows may have been deleted.
            copy.setCurrentRow(int(random.bounded(std::max(1, copy.recordCount()))));
            const QVariant name =
                random.bounded(8) == 0 ? QVariant() : QVariant(QString(QChar(u'а' + random.bounded(33))));
            switch (random.bounded(6)) {
            case 0:
                copy.insert();
                copy.setValue(Name, name);
                copy.post();
                break;
            case 1:
                copy.append();
                copy.setValue(Count, random.bounded(5));
                copy.post();
                break;
            case 2:
                copy.setValue(Name, name);
                copy.post();
                break;
            case 3:
                copy.setValue(Count, random.bounded(5));
                copy.post();
                break;
            case 4:
                copy.remove();
                break;
            case 5:
                copy.undoLastChange();
                break;
            }
            const QString sort = copy.sortField();
            for (int row = 1; !sort.isEmpty() && row < copy.recordCount(); ++row) {
                const QVariant a = copy.value(row - 1, copy.fieldIndex(sort));
                const QVariant b = copy.value(row, copy.fieldIndex(sort));
                // An empty value may stand before anything, but none may follow a filled one.
                // Names are compared by the Russian collator, numbers by value.
                const bool inOrder = sort == u"Имя"_s
                                         ? (a.toString().isEmpty() || collator.compare(a.toString(), b.toString()) <= 0)
                                         : (!a.isValid() || (b.isValid() && a.toLongLong() <= b.toLongLong()));
                QVERIFY2(inOrder, qPrintable(u"step %1, rows %2 and %3"_s.arg(step).arg(row - 1).arg(row)));
            }
            // Rows put in place one by one stand exactly where sorting all again puts them.
            std::vector<int> order;
            for (int row = 0; row < copy.recordCount(); ++row)
                order.push_back(copy.storedRow(row));
            // Clearing a filter that isn't set is a way to have the whole view built again.
            // Comparing stored rows, not names, also catches rows with equal keys that changed
            // places.
            copy.setFilter(nullptr);
            for (int row = 0; row < copy.recordCount(); ++row)
                QCOMPARE(copy.storedRow(row), order[std::size_t(row)]);
            if (step % 100 == 99) {
                // The log is applied to a copy of the fake table, so the real one stays as loaded
                // and the same check can be made again a hundred steps later.
                FakeProvider table = m_provider;
                QVERIFY(table.applyUpdates(copy.changeLog(), 0).ok);
                QCOMPARE(contents(table.rows), shown());
            }
        }
        const QStringList before = shown();
        QVERIFY(copy.hasChanges());
        QVERIFY(copy.applyUpdates().ok);
        // Read back from the table itself, the rows must equal those shown before the save, and
        // the last sort must still be in force.
        copy.reload();
        QCOMPARE(shown(), before);
        QCOMPARE(copy.sortField(), u"Кол"_s);
    }

    void structuralSignalsComeInPairs()
    {
        WorkingCopy& copy = openAbc();
        QStringList events;
        const auto log = [&events](const QString& name) {
            // The name is captured by value because the connected lambda runs long after the
            // temporary string it was made from is gone.
            return [&events, name](int a, int b) { events << u"%1 %2 %3"_s.arg(name).arg(a).arg(b); };
        };
        connect(&copy, &WorkingCopy::rowsAboutToBeInserted, this, log(u"+?"_s));
        connect(&copy, &WorkingCopy::rowsInserted, this, log(u"+"_s));
        connect(&copy, &WorkingCopy::rowsAboutToBeRemoved, this, log(u"-?"_s));
        connect(&copy, &WorkingCopy::rowsRemoved, this, log(u"-"_s));
        run(copy, u"g1 iХ d u"_s);
        // Three pairs, for the insert, the deletion and the undo that brings the row back. Each
        // announcement comes before its change with the same first and last row, and posting the
        // typed name adds no signal of its own.
        QCOMPARE(events, (QStringList{u"+? 1 1"_s, u"+ 1 1"_s, u"-? 1 1"_s, u"- 1 1"_s, u"+? 1 1"_s, u"+ 1 1"_s}));
    }
};

QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "tst_workingcopy.moc"
