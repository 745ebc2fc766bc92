/*
 * Marks instruments as verified on a date and computes their next one. Both checks run before any
 * edit; then the visible rows become bookmarks, and each bookmarked row is edited and posted on
 * its own.
 */
#include "workstation/schedule/verificationmark.h"

#include "platform/dataset/workingcopy.h"
#include "workstation/schedule/error.h"
#include "workstation/schedule/instrumentdates.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

namespace {

// Takes a visible row and translates it to the stored row that readDates expects. Zero and
// negative values count as no periodicity.
std::optional<int> periodicityOf(const dataset::WorkingCopy& copy, const InstrumentFields& fields, int row)
{
    const std::optional<int> months = readDates(copy, fields, copy.storedRow(row)).periodicity;
    return months && *months > 0 ? months : std::nullopt;
}

} // namespace

std::vector<int> rowsWithoutPeriodicity(const dataset::WorkingCopy& instruments, const std::vector<int>& rows)
{
    const InstrumentFields fields(instruments);
    std::vector<int> missing;
    for (const int row : rows) {
        if (!periodicityOf(instruments, fields, row))
            missing.push_back(row);
    }
    return missing;
}

void markVerified(dataset::WorkingCopy& instruments, const std::vector<int>& rows, QDate date,
                  std::optional<int> periodicity, PeriodUnit unit)
{
    const InstrumentFields fields(instruments);
    if (periodicity && *periodicity <= 0)
        throw schedule::Error(u"Периодичность поверки должна быть больше нуля"_s);
    // Once this passes, either a fallback is given or each row has its own value, which is what
    // lets the loop below dereference periodicity.
    if (!periodicity && !rowsWithoutPeriodicity(instruments, rows).empty())
        throw schedule::Error(u"Не указана периодичность поверки"_s);
    // Bookmarks: a sorted list moves a row when its dates change.
    std::vector<dataset::WorkingCopy::Bookmark> marks;
    // All bookmarks are taken before the first edit, while the given row numbers still hold.
    for (const int row : rows) {
        instruments.setCurrentRow(row);
        marks.push_back(instruments.bookmark());
    }
    for (const auto mark : marks) {
        if (!instruments.gotoBookmark(mark))
            throw schedule::Error(u"Прибор не найден в списке"_s);
        const std::optional<int> own = periodicityOf(instruments, fields, instruments.currentRow());
        const int period = own ? *own : *periodicity;
        instruments.edit();
        // The row's own periodicity wins; the given one is stored only where there was none.
        if (!own)
            instruments.setValue(fields.periodicity, qint64(period));
        instruments.setValue(fields.lastVerification, QDateTime(date, QTime(0, 0)));
        instruments.setValue(fields.nextVerification, QDateTime(addPeriod(date, period, unit), QTime(0, 0)));
        instruments.post();
    }
}

} // namespace orvanta::schedule
