/*
 * Checks how criteria typed as text are read and which rows they let through. One copy of five
 * rows is loaded in initTestCase() and shared by the tests, so a test that sets a filter on it
 * must take it off again. The criteria tests don't set one: passing() builds a RecordFilter, asks
 * it about each stored row and joins the N of those that pass. The rest cover the reading of
 * numbers, the errors for criteria that can't be read, and the search for the next matching row.
 */
#include "platform/dataset/recordfilter.h"
#include "platform/dataset/recordsearch.h"
#include "platform/engine/error.h"
#include "tests/dataset/workingcopyfake.h"

#include <QTest>

using namespace Qt::StringLiterals;
using dataset::FieldDef;
using dataset::FilterCriterion;
using dataset::MatchType;
using engine::FieldType;

namespace {

// N, Имя char(30), Кол integer, Класс char(10) holding real numbers as text, Дата date.
dataset::Fields fields()
{
    return {{u"N"_s, FieldType::AutoInc, 0, FieldDef::Kind::Value, true},
            {u"Имя"_s, FieldType::Char, 30},
            {u"Кол"_s, FieldType::Integer},
            {u"Класс"_s, FieldType::Char, 10},
            {u"Дата"_s, FieldType::Date}};
}

std::vector<FakeProvider::Row> rows()
{
    // The expected lists depend on these details: the first two names differ in the case of their
    // first letter, row 4 has nothing but a date, row 3 has no date, and Класс mixes a decimal
    // comma, a decimal point and the code 007.
    return {{1, u"Насос масляный"_s, 5, u"0,5"_s, QDate(2015, 3, 1)},
            {2, u"насос сетевой"_s, 50, u"1.5"_s, QDate(2016, 7, 9)},
            {3, u"Котел"_s, 12, u"0.25"_s, QVariant()},
            {4, QVariant(), QVariant(), QVariant(), QDate(2016, 1, 2)},
            {5, u"Ёмкость 007"_s, 7, u"007"_s, QDate(2020, 12, 31)}};
}

// Sets only field, text and match. Tests that need case sensitivity or negation set those on the
// result.
FilterCriterion value(const QString& field, const QString& text, MatchType match = MatchType::FromStart)
{
    FilterCriterion criterion;
    criterion.field = field;
    criterion.value = text;
    criterion.match = match;
    return criterion;
}

// An empty bound leaves that end of the range open. Bounds are kept as typed text and are read
// only when a RecordFilter is built.
FilterCriterion range(const QString& field, const QString& from, const QString& to)
{
    FilterCriterion criterion;
    criterion.field = field;
    criterion.kind = FilterCriterion::Kind::Range;
    criterion.from = from;
    criterion.to = to;
    return criterion;
}

} // namespace

Q_DECLARE_METATYPE(FilterCriterion)

class TestRecordFilter : public QObject
{
    Q_OBJECT

    FakeProvider m_provider;
    // Declared after m_provider so that it is destroyed first, as it was given that provider's
    // address.
    dataset::WorkingCopy m_copy;

    // The N of the rows the criteria let through, e.g. "1,2".
    QString passing(const std::vector<FilterCriterion>& criteria)
    {
        const dataset::RecordFilter filter(m_copy.fields(), criteria);
        QStringList ids;
        for (int row = 0; row < m_copy.recordCount(); ++row) {
            // The filter takes the index of a stored row, not a place in the view, so the row is
            // translated first.
            if (filter.matches(m_copy, m_copy.storedRow(row)))
                ids << m_copy.value(row, 0).toString();
        }
        return ids.join(u',');
    }

private slots:
    void initTestCase()
    {
        m_provider.fields = fields();
        m_provider.rows = rows();
        m_copy.setFields(fields());
        m_copy.setProvider(&m_provider);
        m_copy.open();
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QVariant means that the text must not be read as a number at all.
        QTest::addColumn<QVariant>("number");
        QTest::newRow("comma") << u" 0,5 "_s << QVariant(0.5);
        QTest::newRow("point, sign") << u"-12.25"_s << QVariant(-12.25);
        QTest::newRow("zero") << u"0"_s << QVariant(0.0);
        // A leading zero marks a code, so 007 is not 7. A lone 0 and a zero before the decimal
        // sign still count as numbers.
        QTest::newRow("code with leading zero") << u"007"_s << QVariant();
        QTest::newRow("no digits after point") << u"1."_s << QVariant();
        QTest::newRow("exponent") << u"1e5"_s << QVariant();
        QTest::newRow("text") << u"0,5 мм"_s << QVariant();
    }
    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, number);
        const std::optional<double> read = dataset::readNumber(text);
        QCOMPARE(read.has_value(), number.isValid());
        if (read)
            QCOMPARE(*read, number.toDouble());
    }

    void criteria_data()
    {
        QTest::addColumn<std::vector<FilterCriterion>>("criteria");
        QTest::addColumn<QString>("ids");
        const auto one = [](FilterCriterion c) { return std::vector<FilterCriterion>{c}; };
        QTest::newRow("from the start, case ignored") << one(value(u"Имя"_s, u"НАСОС"_s)) << u"1,2"_s;
        FilterCriterion cased = value(u"Имя"_s, u"Насос"_s);
        cased.caseSensitive = true;
        QTest::newRow("case-sensitive") << one(cased) << u"1"_s;
        // No row fits: row 1 has the capital Н but no "сет", row 2 has "сет" but a small н.
        // Without the Н, "ас%сет" is found inside "насос сетевой".
        FilterCriterion casedPattern = value(u"Имя"_s, u"Н%сет"_s, MatchType::Anywhere);
        casedPattern.caseSensitive = true;
        QTest::newRow("case-sensitive pattern") << one(casedPattern) << u""_s;
        casedPattern.value = u"ас%сет"_s;
        QTest::newRow("case-sensitive pattern anywhere") << one(casedPattern) << u"2"_s;
        QTest::newRow("exact") << one(value(u"Имя"_s, u"котел"_s, MatchType::Exact)) << u"3"_s;
        QTest::newRow("exact is not a prefix") << one(value(u"Имя"_s, u"насос"_s, MatchType::Exact)) << u""_s;
        QTest::newRow("anywhere") << one(value(u"Имя"_s, u"сетев"_s, MatchType::Anywhere)) << u"2"_s;
        QTest::newRow("wildcard within a prefix") << one(value(u"Имя"_s, u"н%мас"_s)) << u"1"_s;
        QTest::newRow("wildcard exact needs the end") << one(value(u"Имя"_s, u"%вой"_s, MatchType::Exact)) << u"2"_s;
        // Row 2 contains both pieces, but "нас" stands before "сет", so a pattern asking for them
        // the other way round must fail.
        QTest::newRow("wildcard pieces keep their order")
            << one(value(u"Имя"_s, u"%сет%нас%"_s, MatchType::Exact)) << u""_s;
        QTest::newRow("Ё is its own letter when typed") << one(value(u"Имя"_s, u"ё"_s)) << u"5"_s;
        QTest::newRow("or") << one(value(u"Имя"_s, u"котел or ёмк"_s)) << u"3,5"_s;
        // Read as котел or (%нас% and %сет%), which gives rows 3 and 2. If "or" were bound first,
        // row 3 would drop out for lack of "сет".
        QTest::newRow("and binds tighter than or")
            << one(value(u"Имя"_s, u"котел or %нас% and %сет%"_s, MatchType::Exact)) << u"2,3"_s;
        QTest::newRow("operator words in any case") << one(value(u"Имя"_s, u"котел OR ёмк"_s)) << u"3,5"_s;
        QTest::newRow("null") << one(value(u"Имя"_s, u"null"_s)) << u"4"_s;
        QTest::newRow("null or a value") << one(value(u"Дата"_s, u"null or 01.03.2015"_s)) << u"1,3"_s;
        // In quotes "or" is no operator: the whole text "котел or" is looked for, and no name
        // starts with it.
        QTest::newRow("quoted words are text") << one(value(u"Имя"_s, u"\"котел or\""_s)) << u""_s;
        // With no value beside the operator there is nothing to compare, so all rows pass, the one
        // without a name included.
        QTest::newRow("operator words alone ask nothing") << one(value(u"Имя"_s, u"or"_s)) << u"1,2,3,4,5"_s;
        FilterCriterion negated = value(u"Имя"_s, u"насос"_s);
        negated.negated = true;
        // Row 4 has no name, so it does not match "насос", and negation turns that into a pass.
        QTest::newRow("negated keeps empty cells") << one(negated) << u"3,4,5"_s;
        // The match is from the start, yet 50 in row 2 does not pass for 5: in a number column
        // values are compared, not digits.
        QTest::newRow("number column compares numbers") << one(value(u"Кол"_s, u"5"_s)) << u"1"_s;
        // 0.50005 is 0.00005 away from the stored "0,5" and is accepted. The next case, 0.5002, is
        // 0.0002 away and is not.
        QTest::newRow("real number within tolerance")
            << one(value(u"Класс"_s, u"0.50005"_s, MatchType::Exact)) << u"1"_s;
        QTest::newRow("real number beyond tolerance") << one(value(u"Класс"_s, u"0.5002"_s, MatchType::Exact)) << u""_s;
        QTest::newRow("a code stays text") << one(value(u"Класс"_s, u"7"_s, MatchType::Exact)) << u""_s;
        QTest::newRow("date equal") << one(value(u"Дата"_s, u"2016-07-09"_s)) << u"2"_s;
        // The text is looked for in the date as written out, so a year alone finds both dates of
        // 2016.
        QTest::newRow("partial date as shown") << one(value(u"Дата"_s, u"2016"_s, MatchType::Anywhere)) << u"2,4"_s;
        QTest::newRow("all criteria must hold")
            << std::vector<FilterCriterion>{value(u"Имя"_s, u"насос"_s), value(u"Кол"_s, u"50"_s)} << u"2"_s;
        // Both bounds belong to the range: 50 passes, as do 12 and 7, while 5 lies below it. Row
        // 4, with no number, is in neither this range nor the open-ended one.
        QTest::newRow("number range") << one(range(u"Кол"_s, u"6"_s, u"50"_s)) << u"2,3,5"_s;
        QTest::newRow("open-ended range") << one(range(u"Кол"_s, u""_s, u"7"_s)) << u"1,5"_s;
        // The texts are compared as numbers whichever decimal sign they use: 0.5 and 1.5 pass,
        // 0.25 is too small, and 007 is no number.
        QTest::newRow("real numbers in text") << one(range(u"Класс"_s, u"0,3"_s, u"1,5"_s)) << u"1,2"_s;
        QTest::newRow("date range") << one(range(u"Дата"_s, u"01.01.2016"_s, u"31.12.2016"_s)) << u"2,4"_s;
        // Ё sorts together with е, so Ёмкость falls between е and л as Котел does, while Насос
        // comes after л.
        QTest::newRow("text range in Russian order") << one(range(u"Имя"_s, u"е"_s, u"л"_s)) << u"3,5"_s;
        QTest::newRow("empty criterion filters nothing") << one(value(u"Имя"_s, u"  "_s)) << u"1,2,3,4,5"_s;
    }
    void criteria()
    {
        QFETCH(std::vector<FilterCriterion>, criteria);
        QFETCH(QString, ids);
        QCOMPARE(passing(criteria), ids);
    }

    void unreadableCriteriaNameTheField_data()
    {
        QTest::addColumn<FilterCriterion>("criterion");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << value(u"Нет"_s, u"1"_s) << u"Поле Нет не найдено"_s;
        QTest::newRow("number bound") << range(u"Кол"_s, u"много"_s, u""_s) << u"Поле Кол: \"много\" не число"_s;
        QTest::newRow("date bound") << range(u"Дата"_s, u""_s, u"31.02.2016"_s)
                                    << u"Поле Дата: \"31.02.2016\" не дата"_s;
    }
    void unreadableCriteriaNameTheField()
    {
        QFETCH(FilterCriterion, criterion);
        QFETCH(QString, message);
        try {
            // The criteria are read in the constructor, so a wrong field or bound shows up here,
            // before any row is tested.
            dataset::RecordFilter filter(m_copy.fields(), {criterion});
            QFAIL("accepted");
        } catch (const engine::Error& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void filterAppliesToTheCopy()
    {
        m_copy.setFilter(dataset::RecordFilter(m_copy.fields(), {value(u"Имя"_s, u"насос"_s)}).predicate());
        QCOMPARE(m_copy.recordCount(), 2);
        // The copy is shared, so the filter must not stay on for the tests that follow.
        m_copy.setFilter(nullptr);
        QCOMPARE(m_copy.recordCount(), 5);
    }

    void searchFindsFromARowOn()
    {
        const int name = m_copy.fieldIndex(u"Имя"_s);
        const FieldDef& field = m_copy.fields()[std::size_t(name)];
        const auto prefix = dataset::searchMatcher(field, u"насос"_s, MatchType::FromStart, false);
        // The search includes the row it starts from: from 0 it finds row 0, from 1 row 1, and
        // from 2 on no name starts with "насос", which gives -1.
        QCOMPARE(dataset::findRow(m_copy, name, prefix, 0), 0);
        QCOMPARE(dataset::findRow(m_copy, name, prefix, 1), 1);
        QCOMPARE(dataset::findRow(m_copy, name, prefix, 2), -1);
        // A search takes the value as it stands: the wildcard is a character like any other.
        const auto literal = dataset::searchMatcher(field, u"н%"_s, MatchType::FromStart, false);
        QCOMPARE(dataset::findRow(m_copy, name, literal, 0), -1);
    }
};

QTEST_GUILESS_MAIN(TestRecordFilter)
#include "tst_recordfilter.moc"
