/*
 * Turns the raw numbers of an instrument row into dates and optional counts for the due date
 * rules. The column positions are looked up once per working copy and then used for each row.
 * Empty values stay empty here; what stands in for them is decided by dueDates().
 */
#include "workstation/schedule/instrumentdates.h"

#include "platform/dataset/workingcopy.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

namespace {

constexpr qint64 msPerDay = 86'400'000;

// Dates are kept as Julian days, date-times as milliseconds from a Julian day's start.
QDate dateOf(const dataset::WorkingCopy& copy, int storedRow, int field)
{
    // An empty value becomes an invalid QDate, which the due date rules test with isValid().
    const std::optional<qint64> n = copy.storedNumber(storedRow, field);
    if (!n)
        return {};
    // The column's type tells the unit. Dividing drops the time of day: 2460000 days and 6 hours
    // in milliseconds gives Julian day 2460000, the same as a plain date column holding 2460000.
    const bool stamp = copy.fields()[std::size_t(field)].type == engine::FieldType::DateTime;
    return QDate::fromJulianDay(stamp ? *n / msPerDay : *n);
}

std::optional<int> numberOf(const dataset::WorkingCopy& copy, int storedRow, int field)
{
    // Empty stays apart from a stored 0, though dueDates() computes nothing from either.
    const std::optional<qint64> n = copy.storedNumber(storedRow, field);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

} // namespace

// A missing column throws here, before a row is read. The positions hold only for a copy with the
// same field list.
InstrumentFields::InstrumentFields(const dataset::WorkingCopy& c)
    : name(c.requireField(u"Наименование"_s)), type(c.requireField(u"Тип"_s)), serial(c.requireField(u"Заводской №"_s)),
      place(c.requireField(u"Место уст-ки"_s)), periodicity(c.requireField(u"Периодичность пов-ки"_s)),
      lastVerification(c.requireField(u"Дата последней пов"_s)),
      nextVerification(c.requireField(u"Дата последующей пов"_s)), installed(c.requireField(u"Дата уст-ки"_s)),
      serviceLife(c.requireField(u"Средний срок службы"_s)), replacement(c.requireField(u"Дата замены прибора на но"_s))
{
}

// The row is a stored row number, as liveRows() gives, not a place in the displayed order.
InstrumentDates readDates(const dataset::WorkingCopy& c, const InstrumentFields& f, int storedRow)
{
    InstrumentDates dates;
    dates.lastVerification = dateOf(c, storedRow, f.lastVerification);
    dates.storedNextVerification = dateOf(c, storedRow, f.nextVerification);
    dates.periodicity = numberOf(c, storedRow, f.periodicity);
    dates.installed = dateOf(c, storedRow, f.installed);
    dates.serviceLife = numberOf(c, storedRow, f.serviceLife);
    dates.storedReplacement = dateOf(c, storedRow, f.replacement);
    return dates;
}

} // namespace orvanta::schedule
