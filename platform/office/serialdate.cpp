#include "platform/office/private/serialdate.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace office {

SheetCell dateCell(double serial, DateSystem system)
{
    SheetCell cell;
    // Beyond 9999-12-31 (2 958 465) or before the system's first day there is no date to show.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0) {
        cell.kind = SheetCell::Kind::Error;
        cell.text = u"число %1 не является датой"_s.arg(serial);
        return cell;
    }
    double days = std::floor(serial);
    // Rounded to the millisecond, so 0.5 of a day is 12:00:00 and not 11:59:59.999.
    qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    QDate date;
    if (system == DateSystem::From1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else if (days == 60) {
        cell.kind = SheetCell::Kind::Error;
        cell.text = u"29.02.1900: такой даты нет"_s;
        return cell;
    } else if (days < 60) {
        // Serial 0 is the day before 1900-01-01 as the workbook shows it (00.01.1900).
        date = QDate(1899, 12, 31).addDays(qint64(days));
    } else {
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    cell.kind = ms == 0 ? SheetCell::Kind::Date : SheetCell::Kind::DateTime;
    cell.moment = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
    return cell;
}

bool isDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(QStringView code)
{
    // Only the first section counts (positive numbers); quoted text, escaped characters and
    // brackets other than elapsed time ([h], [mm], [ss]) show no date part.
    bool inQuotes = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuotes) {
            inQuotes = c != u'"';
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            inQuotes = true;
            continue;
        case u'\\':
        case u'_':
        case u'*':
            ++i;
            continue;
        case u';':
            return false;
        case u'[': {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                return false;
            const QStringView inside = code.sliced(i + 1, end - i - 1);
            if (!inside.isEmpty() && QStringView(u"hHmMsS").contains(inside[0]))
                return true;
            i = end;
            continue;
        }
        default:
            break;
        }
        switch (c.toLower().unicode()) {
        case u'd':
        case u'm':
        case u'y':
        case u'h':
        case u's':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace office
