/*
 * Lays out computed schedule entries as a table for display. Each entry names its instrument by
 * stored row index, so the instrument's own columns are read back from the list while the dates,
 * days left and standing come from the entry. The entries therefore have to be used with the list
 * they were computed from, before its stored rows shift.
 */
#include "workstation/schedule/schedulerows.h"

#include "platform/dataset/workingcopy.h"
#include "workstation/schedule/instrumentdates.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

QString standingText(const ScheduleEntry& entry)
{
    QString text;
    switch (entry.standing) {
    case Standing::Overdue:
        text = u"Просрочена"_s;
        break;
    case Standing::Due:
        text = u"Предстоит"_s;
        break;
    case Standing::NoData:
        // Returns past the note below, so this standing never carries a computed date.
        return u"Нет данных для расчета"_s;
    }
    if (entry.due.disagrees())
        text += u"; по периодичности %1"_s.arg(entry.due.computedVerification.toString(u"dd.MM.yyyy"_s));
    return text;
}

dataset::DataPacket scheduleRows(const dataset::WorkingCopy& instruments, const std::vector<ScheduleEntry>& entries)
{
    using engine::FieldType;
    const InstrumentFields f(instruments);
    const auto& source = instruments.fields();
    // Takes over name, type and size only; the other attributes of the source field stay at their
    // defaults.
    const auto copied = [&](int field) {
        const dataset::FieldDef& def = source[std::size_t(field)];
        return dataset::FieldDef{def.name, def.type, def.size};
    };
    dataset::DataPacket packet;
    packet.fields = {copied(f.name),
                     copied(f.type),
                     copied(f.serial),
                     copied(f.place),
                     copied(f.lastVerification),
                     copied(f.periodicity),
                     {u"Следующая поверка"_s, FieldType::Date},
                     {u"Осталось дней"_s, FieldType::Integer},
                     {u"Состояние"_s, FieldType::Char, 60},
                     {u"Замена прибора"_s, FieldType::Date}};
    packet.rows.reserve(entries.size());
    for (const ScheduleEntry& e : entries) {
        const int r = e.storedRow;
        // An invalid date leaves its cell null. Days left follows the same test, because an entry
        // without data holds 0 there, which would read as due today.
        const QDate next = e.due.nextVerification;
        // The values stand in the order of packet.fields above, so a column added there needs its
        // value at the same place here.
        packet.rows.push_back({instruments.storedValue(r, f.name), instruments.storedValue(r, f.type),
                               instruments.storedValue(r, f.serial), instruments.storedValue(r, f.place),
                               instruments.storedValue(r, f.lastVerification),
                               instruments.storedValue(r, f.periodicity), next.isValid() ? QVariant(next) : QVariant(),
                               next.isValid() ? QVariant(qint64(e.daysLeft)) : QVariant(), standingText(e),
                               e.due.replacement.isValid() ? QVariant(e.due.replacement) : QVariant()});
    }
    return packet;
}

} // namespace orvanta::schedule
