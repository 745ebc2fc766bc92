// The due-date rules, the schedule of a period and marking a verification done.
#include "tests/widgets/memoryprovider.h"

#include "data-model/instrument.h"
#include "platform/dataset/workingcopy.h"
#include "workstation/schedule/calendar.h"
#include "workstation/schedule/error.h"
#include "workstation/schedule/private/duedates.h"
#include "workstation/schedule/schedule.h"
#include "workstation/schedule/schedulesettings.h"
#include "workstation/schedule/verificationmark.h"
#include "workstation/session/pagestore.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using namespace schedule;

// Lets the enum travel through the QVariant-based data tables, where dueDateRules and settings
// declare a column of it and fetch it back.
Q_DECLARE_METATYPE(schedule::PeriodUnit)

namespace {

// The column names must match the data model letter for letter. Fixture::add finds fields by
// comparing this text, and a name that matches no field drops its value without a failure.
const QString Name = u"Наименование"_s;
const QString PeriodField = u"Периодичность пов-ки"_s;
const QString Last = u"Дата последней пов"_s;
const QString Next = u"Дата последующей пов"_s;

// Midnight of the day, the form in which the date columns hold a date; toDate() gives the same day
// back.
QVariant stamp(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Instruments of the data model's 40 columns; each row names its own values.
struct Fixture
{
    // Declared before the working copy, which is handed a pointer to it in open(). Members are
    // destroyed in reverse order, so the copy goes first. Moving or copying a Fixture after open()
    // would leave the pointer aimed at the old object.
    MemoryProvider provider;
    dataset::WorkingCopy copy;

    // An empty QVariant for the period or a date leaves that cell null, which is how the tests
    // express missing data. The order of the calls gives the row numbers used later.
    void add(const QString& name, QVariant period, QVariant last, QVariant next = {})
    {
        // The field list is taken from the data model once, on the first row; later rows reuse it,
        // so every row has the same width.
        if (provider.packet.fields.empty()) {
            for (const datamodel::InstrumentColumn& c : datamodel::instrumentColumns())
                provider.packet.fields.push_back({c.field.name, c.field.type, c.field.size});
        }
        std::vector<QVariant> row(provider.packet.fields.size());
        // Goes through all fields by name. The columns it is not called for keep the null they
        // were created with.
        const auto put = [&](const QString& field, const QVariant& value) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (provider.packet.fields[i].name == field)
                    row[i] = value;
            }
        };
        put(Name, name);
        put(PeriodField, period);
        put(Last, last);
        put(Next, next);
        provider.packet.rows.push_back(std::move(row));
    }
    // Called after the last add(), so that the provider holds all its rows when the copy opens.
    void open()
    {
        copy.setProvider(&provider);
        copy.open();
    }
    // Maps the entries back to instrument names through their stored row, keeping their order, so
    // one comparison checks both which instruments are listed and how they are sorted.
    QStringList names(const std::vector<ScheduleEntry>& entries) const
    {
        QStringList out;
        for (const ScheduleEntry& e : entries)
            out << copy.storedValue(e.storedRow, copy.fieldIndex(Name)).toString();
        return out;
    }
};

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT
private slots:
    // The day is kept where the target month has it and otherwise falls back to that month's last
    // day, without spilling into the next: 31 August plus one gives 30 September, not 1 October.
    void monthArithmetic_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("31 Jan + 1") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
        QTest::newRow("31 Jan + 1, leap") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("29 Feb + 12") << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 28);
        // One step of 48 months lands on 29 February again, since 2028 is a leap year. Four steps
        // of 12 would have lost a day at the first one and ended on the 28th.
        QTest::newRow("29 Feb + 48") << QDate(2024, 2, 29) << 48 << QDate(2028, 2, 29);
        QTest::newRow("31 Mar - 1") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29);
        QTest::newRow("31 Aug + 1") << QDate(2024, 8, 31) << 1 << QDate(2024, 9, 30);
        QTest::newRow("30 Nov + 3 over the year") << QDate(2024, 11, 30) << 3 << QDate(2025, 2, 28);
        // Thirteen months back from January crosses two year boundaries, so the year has to be
        // borrowed twice: January 2024, January 2023, December 2022.
        QTest::newRow("15 Jan - 13 back a year") << QDate(2024, 1, 15) << -13 << QDate(2022, 12, 15);
        QTest::newRow("zero") << QDate(2024, 5, 31) << 0 << QDate(2024, 5, 31);
        QTest::newRow("null stays null") << QDate() << 1 << QDate();
    }
    void monthArithmetic()
    {
        QFETCH(QDate, date);
        QFETCH(int, months);
        QFETCH(QDate, expected);
        QCOMPARE(addMonths(date, months), expected);
    }

    // Both ends of a period belong to it, so "to" is the last day itself. The dates are picked at
    // the edges: December rolls into the next year, and the month after 31 January is the whole of
    // February although it has no 31st.
    void periods()
    {
        QCOMPARE(monthOf(QDate(2024, 2, 10)).to, QDate(2024, 2, 29));
        QCOMPARE(nextMonthOf(QDate(2024, 12, 31)).from, QDate(2025, 1, 1));
        QCOMPARE(nextMonthOf(QDate(2024, 1, 31)).to, QDate(2024, 2, 29));
        QCOMPARE(quarterOf(QDate(2024, 11, 5)).from, QDate(2024, 10, 1));
        QCOMPARE(quarterOf(QDate(2024, 11, 5)).to, QDate(2024, 12, 31));
    }

    // The next date is the last verification plus the periodicity in the given unit, unless a
    // stored date exists, which takes precedence. Disagreement is reported when both can be had
    // and differ.
    void dueDateRules_data()
    {
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("period"); // -1: missing
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<PeriodUnit>("unit");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<bool>("disagrees");
        const auto M = PeriodUnit::Months;
        QTest::newRow("computed at a month end")
            << QDate(2023, 8, 31) << 6 << QDate() << M << QDate(2024, 2, 29) << false;
        QTest::newRow("29 February, a year on")
            << QDate(2024, 2, 29) << 12 << QDate() << M << QDate(2025, 2, 28) << false;
        QTest::newRow("stored wins and agrees")
            << QDate(2024, 1, 10) << 12 << QDate(2025, 1, 10) << M << QDate(2025, 1, 10) << false;
        QTest::newRow("stored disagrees")
            << QDate(2024, 1, 10) << 12 << QDate(2025, 3, 1) << M << QDate(2025, 3, 1) << true;
        QTest::newRow("missing periodicity") << QDate(2024, 1, 10) << -1 << QDate() << M << QDate() << false;
        // Zero counts as no periodicity. Taken literally it would make the instrument due on the
        // very day it was last verified.
        QTest::newRow("zero periodicity") << QDate(2024, 1, 10) << 0 << QDate() << M << QDate() << false;
        QTest::newRow("missing last date") << QDate() << 12 << QDate() << M << QDate() << false;
        // A stored date is enough by itself. With nothing computed to compare it with, there is no
        // disagreement.
        QTest::newRow("stored without the rest")
            << QDate() << -1 << QDate(2025, 5, 5) << M << QDate(2025, 5, 5) << false;
        QTest::newRow("years") << QDate(2024, 2, 29) << 2 << QDate() << PeriodUnit::Years << QDate(2026, 2, 28)
                               << false;
        // The figure 2 was meant as years. Read as months it gives 10 March 2024 against the
        // stored 10 January 2026, so the stored date is still used but the mismatch is flagged,
        // which is how a wrong unit shows up.
        QTest::newRow("years read as months disagree")
            << QDate(2024, 1, 10) << 2 << QDate(2026, 1, 10) << M << QDate(2026, 1, 10) << true;
    }
    void dueDateRules()
    {
        QFETCH(QDate, last);
        QFETCH(int, period);
        QFETCH(QDate, stored);
        QFETCH(PeriodUnit, unit);
        QFETCH(QDate, next);
        QFETCH(bool, disagrees);
        InstrumentDates dates;
        dates.lastVerification = last;
        dates.storedNextVerification = stored;
        // Zero passes this test and is set, while -1 leaves the periodicity unset, so "zero" and
        // "missing" reach dueDates as two different inputs.
        if (period >= 0)
            dates.periodicity = period;
        const DueDates due = dueDates(dates, unit);
        QCOMPARE(due.nextVerification, next);
        QCOMPARE(due.disagrees(), disagrees);
    }

    // The service life is counted in years even when the periodicity unit is months: 29 February
    // 2016 plus 10 is 28 February 2026. As with verification, a stored date takes precedence over
    // the computed one.
    void replacement()
    {
        InstrumentDates dates;
        dates.installed = QDate(2016, 2, 29);
        dates.serviceLife = 10;
        QCOMPARE(dueDates(dates, PeriodUnit::Months).replacement, QDate(2026, 2, 28));
        dates.storedReplacement = QDate(2030, 1, 1);
        QCOMPARE(dueDates(dates, PeriodUnit::Months).replacement, QDate(2030, 1, 1));
        // Clears the stored replacement as well as the service life. If the stored date stayed, it
        // would be returned and the case of a missing service life would not be reached.
        dates = {};
        dates.installed = QDate(2016, 2, 29);
        QVERIFY(!dueDates(dates, PeriodUnit::Months).replacement.isValid());
    }

    // With today at 10 March and 30 days ahead, 9 April is still due soon and 10 April is not
    // marked. The due day itself is not overdue; that starts the day after.
    void marks_data()
    {
        QTest::addColumn<QDate>("next");
        // The mark travels as an int, so DueMark needs no metatype declaration of its own.
        QTest::addColumn<int>("mark");
        const QDate today(2025, 3, 10);
        QTest::newRow("yesterday") << today.addDays(-1) << int(DueMark::Overdue);
        QTest::newRow("today") << today << int(DueMark::DueSoon);
        QTest::newRow("in 30 days") << today.addDays(30) << int(DueMark::DueSoon);
        QTest::newRow("in 31 days") << today.addDays(31) << int(DueMark::None);
        QTest::newRow("no data") << QDate() << int(DueMark::NoData);
    }
    void marks()
    {
        QFETCH(QDate, next);
        QFETCH(int, mark);
        DueDates due;
        due.nextVerification = next;
        // The current day is passed in instead of being read from the clock, which keeps the
        // boundary cases fixed.
        QCOMPARE(int(dueMark(due, QDate(2025, 3, 10), 30)), mark);
    }

    // Today is 10 March 2025: one of each kind, and one outside every period.
    void schedulePerPeriod_data()
    {
        QTest::addColumn<int>("kind"); // 0 this month, 1 next month, 2 quarter, 3 range
        QTest::addColumn<QStringList>("expected");
        // The overdue instrument comes first and the undated one last whatever the period, because
        // both need attention; those due within the period stand between them in order of date.
        QTest::newRow("this month") << 0 << QStringList{u"просрочен"_s, u"март"_s, u"без данных"_s};
        QTest::newRow("next month") << 1 << QStringList{u"просрочен"_s, u"апрель"_s, u"без данных"_s};
        QTest::newRow("quarter") << 2 << QStringList{u"просрочен"_s, u"март"_s, u"без данных"_s};
        QTest::newRow("range") << 3 << QStringList{u"просрочен"_s, u"март"_s, u"апрель"_s, u"июль"_s, u"без данных"_s};
    }
    void schedulePerPeriod()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        Fixture f;
        // Computed as due on 1 March 2025, nine days before today.
        f.add(u"просрочен"_s, 12, stamp(2024, 3, 1));
        f.add(u"март"_s, 12, stamp(2024, 3, 31));
        // Has just a stored next date, so it is listed without a last date or a periodicity.
        f.add(u"апрель"_s, {}, {}, stamp(2025, 4, 1));
        f.add(u"июль"_s, 6, stamp(2025, 1, 31), stamp(2025, 7, 31));
        // A last date without a periodicity gives no due date, which makes this the undated row.
        f.add(u"без данных"_s, {}, stamp(2024, 5, 5));
        f.open();
        const QDate today(2025, 3, 10);
        // The order must follow the numbers in the "kind" column, which index this array.
        const schedule::Period periods[] = {
            monthOf(today), nextMonthOf(today), quarterOf(today), {QDate(2025, 3, 1), QDate(2025, 7, 31)}};
        const std::vector<ScheduleEntry> entries = scheduleOf(f.copy, periods[kind], today, PeriodUnit::Months);
        QCOMPARE(f.names(entries), expected);
        // Days left go negative once the date has passed: from 10 March to 1 March is -9.
        for (const ScheduleEntry& e : entries) {
            if (e.standing == Standing::Overdue)
                QCOMPARE(e.daysLeft, int(today.daysTo(QDate(2025, 3, 1))));
        }
        // The overdue instrument was due on 1 March, also within this month, yet it is counted as
        // overdue alone; the one due this month is that of 31 March.
        const DueCounts counts = dueCounts(f.copy, today, PeriodUnit::Months);
        QCOMPARE(counts.overdue, 1);
        QCOMPARE(counts.dueThisMonth, 1);
    }

    // The unit and the days ahead from the settings file; what cannot be read keeps the default.
    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<PeriodUnit>("unit");
        QTest::addColumn<int>("days");
        QTest::newRow("no file") << QByteArray() << PeriodUnit::Months << 30;
        QTest::newRow("years") << QByteArray("[Schedule]\nPeriodicityUnit=Years\nDueSoonDays=45\n") << PeriodUnit::Years
                               << 45;
        QTest::newRow("months") << QByteArray("[Schedule]\nPeriodicityUnit=months\n") << PeriodUnit::Months << 30;
        // Each key falls back on its own: neither value can be read, so both defaults apply.
        QTest::newRow("unreadable") << QByteArray("[Schedule]\nPeriodicityUnit=decades\nDueSoonDays=soon\n")
                                    << PeriodUnit::Months << 30;
        QTest::newRow("negative days") << QByteArray("[Schedule]\nDueSoonDays=-3\n") << PeriodUnit::Months << 30;
    }
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(PeriodUnit, unit);
        QFETCH(int, days);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Orvanta.ini"_s);
        // An empty text stands for the "no file" row: nothing is written, and load() is given a
        // path that does not exist.
        if (!ini.isEmpty()) {
            // The file is closed and flushed when this block ends, before load() reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        const ScheduleSettings read = ScheduleSettings::load(path);
        QCOMPARE(read.unit, unit);
        QCOMPARE(read.dueSoonDays, days);
    }

    // Three instruments marked, one without a periodicity; pending until saved. (The edit right and
    // the history of a save are the page's, tested with the page.)
    void markThreeThenSave()
    {
        Fixture f;
        f.add(u"А"_s, 12, stamp(2023, 1, 31), stamp(2024, 1, 31));
        f.add(u"Б"_s, {}, {});
        f.add(u"В"_s, 6, stamp(2024, 8, 31));
        f.add(u"Г"_s, 24, stamp(2024, 8, 31));
        f.open();

        QCOMPARE(rowsWithoutPeriodicity(f.copy, {0, 1, 2}), std::vector<int>{1});
        // Row 1 has no periodicity and none is supplied, so the call throws. The check below shows
        // that rows 0 and 2, which could have been marked, were left alone too: the marking is all
        // or nothing.
        QVERIFY_THROWS_EXCEPTION(schedule::Error,
                                 markVerified(f.copy, {0, 1, 2}, QDate(2025, 1, 31), {}, PeriodUnit::Months));
        QVERIFY(!f.copy.hasChanges());

        // The 3 is for the instrument that lacks a periodicity; the others keep their own. From 31
        // January 2025, row 0 gets 12 months, row 1 gets 3 and ends on 30 April, and row 2 gets 6.
        // The old next date of row 0 is replaced.
        markVerified(f.copy, {0, 1, 2}, QDate(2025, 1, 31), 3, PeriodUnit::Months);
        const int period = f.copy.fieldIndex(PeriodField);
        const int last = f.copy.fieldIndex(Last);
        const int next = f.copy.fieldIndex(Next);
        QCOMPARE(f.copy.value(0, next).toDate(), QDate(2026, 1, 31));
        QCOMPARE(f.copy.value(1, period).toInt(), 3);
        QCOMPARE(f.copy.value(1, next).toDate(), QDate(2025, 4, 30));
        QCOMPARE(f.copy.value(2, next).toDate(), QDate(2025, 7, 31));
        QCOMPARE(f.copy.value(2, last).toDate(), QDate(2025, 1, 31));
        QCOMPARE(f.copy.value(3, last).toDate(), QDate(2024, 8, 31)); // not selected
        QVERIFY(f.provider.applied.empty());                          // pending until the save

        QVERIFY(f.copy.applyUpdates().ok);
        // The three rows go to the provider in a single apply, one change for each marked
        // instrument, and row 3 is not among them.
        QCOMPARE(f.provider.applied.size(), std::size_t(1));
        QCOMPARE(f.provider.applied.front().changes.size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
