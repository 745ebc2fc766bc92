/*
 * Brings a value into the form its field stores, or throws engine::Error with a message for the
 * user. checkedValue() is the way in: it turns null and blank input into an empty QVariant, fits
 * text to the field's width, and passes the rest to the checker for the field's type. Those
 * checkers either return a converted value or end in refuse(). Dates typed as text go through
 * parseDate() for both date types.
 */
#include "valuecheck.h"

#include "../engine/error.h"

#include <QDateTime>
#include <limits>

using namespace Qt::StringLiterals;

namespace dataset {

namespace {

QString describe(engine::FieldType type)
{
    switch (type) {
    case engine::FieldType::AutoInc: return u"счётчик"_s;
    case engine::FieldType::Integer: return u"целое число от -2147483648 до 2147483647"_s;
    case engine::FieldType::SmallInt: return u"целое число от -32768 до 32767"_s;
    case engine::FieldType::BigInt: return u"целое число"_s;
    case engine::FieldType::Char: return u"текст"_s;
    case engine::FieldType::Date: return u"дата"_s;
    case engine::FieldType::DateTime: return u"дата и время"_s;
    case engine::FieldType::Boolean: return u"логическое значение"_s;
    }
    return {};
}

// Same wording as the engine's own refusal, so the user reads one kind of message.
[[noreturn]] void refuse(const FieldDef& field, const QVariant& value)
{
    // Only the quoted copy is shortened; the value itself is left alone.
    QString shown = value.toString();
    if (shown.size() > 60)
        shown = shown.left(60) + u"…"_s;
    throw engine::Error(u"Значение \"%1\" не подходит для поля \"%2\" (%3)."_s.arg(shown, field.name, describe(field.type)));
}

// QDate also accepts years before 1 and after 9999, so validity alone is not enough.
bool storable(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

std::pair<qint64, qint64> rangeOf(engine::FieldType type)
{
    switch (type) {
    case engine::FieldType::SmallInt:
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case engine::FieldType::BigInt:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    default:
        // Covers Integer and AutoInc.
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    }
}

// Branches on the type the value arrives in, then applies the range of the field. The result is a
// 64-bit number whatever the field's width.
QVariant checkedInteger(const FieldDef& field, const QVariant& value)
{
    qint64 number = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        number = value.toBool() ? 1 : 0;
        ok = true;
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = value.toDouble();
        ok = real == double(qint64(real)) && real >= -9.2e18 && real <= 9.2e18;
        number = qint64(real);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UInt:
        number = value.toLongLong(&ok);
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // Leaves ok false, so a date is refused instead of being read as a number.
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Compared while still unsigned: after the cast a number above the signed maximum would
        // turn negative and could pass as valid.
        ok = value.toULongLong() <= qulonglong(std::numeric_limits<qint64>::max());
        number = qint64(value.toULongLong());
        break;
    default:
        // Base 10 is fixed, so " 42 " gives 42, while "0x10" and "4.5" are refused.
        number = value.toString().trimmed().toLongLong(&ok, 10);
    }
    const auto [low, high] = rangeOf(field.type);
    // For a SmallInt field 40000 is read without trouble but exceeds 32767, so it is refused, not
    // cut down.
    if (!ok || number < low || number > high)
        refuse(field, value);
    return number;
}

QVariant checkedBoolean(const FieldDef& field, const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare("true"_L1, Qt::CaseInsensitive) == 0 || text == "1"_L1)
            return true;
        if (text.compare("false"_L1, Qt::CaseInsensitive) == 0 || text == "0"_L1)
            return false;
        refuse(field, value);
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // A number such as 2 is refused here, whereas a plain conversion to bool would make it true.
    if (!ok || (number != 0 && number != 1))
        refuse(field, value);
    return number == 1;
}

QVariant checkedDate(const FieldDef& field, const QVariant& value)
{
    // Stays null for a value of another type or text that is no date, and storable() then fails. A
    // QDateTime loses its time of day.
    QDate date;
    if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QString)
        date = parseDate(QStringView(value.toString()).trimmed());
    if (!storable(date))
        refuse(field, value);
    return date;
}

QVariant checkedDateTime(const FieldDef& field, const QVariant& value)
{
    QDateTime moment;
    if (value.typeId() == QMetaType::QDateTime) {
        moment = value.toDateTime();
    } else if (value.typeId() == QMetaType::QDate) {
        moment = QDateTime(value.toDate(), QTime(0, 0));
    } else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // The first format that fits wins, and each must match the whole text: "05.03.2024 14:30"
        // fails the first three and fits the last.
        for (const QString& format : {u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-MM-ddTHH:mm:ss"_s,
                                      u"dd.MM.yyyy HH:mm:ss"_s, u"dd.MM.yyyy HH:mm"_s}) {
            moment = QDateTime::fromString(text, format);
            if (moment.isValid())
                break;
        }
        if (!moment.isValid()) {
            // A date alone means midnight of that day.
            const QDate date = parseDate(text);
            if (date.isValid())
                moment = QDateTime(date, QTime(0, 0));
        }
    }
    if (!moment.isValid() || !storable(moment.date()))
        refuse(field, value);
    // Kept to the second, as the engine stores it.
    const QTime time = moment.time();
    // Fractions are cut, not rounded: 14:30:15.900 becomes 14:30:15. The result is in local time
    // with the same clock reading, so a moment given in UTC is not shifted.
    return QDateTime(moment.date(), QTime(time.hour(), time.minute(), time.second()));
}

// Only strings and byte arrays can be blank; a number 0 or false is a value.
bool isEmptyText(const QVariant& value)
{
    return (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        && value.toString().trimmed().isEmpty();
}

} // namespace

QString fittedText(QStringView text, int width)
{
    // A width of 0 or less means no limit. A text with no more UTF-16 units than width cannot have
    // more characters either, so it skips the count.
    if (width > 0 && text.size() > width) {
        // Count characters, not UTF-16 units, and never split a surrogate pair.
        qsizetype end = 0;
        // With width 2 and a text of "A", a surrogate pair and "B" (4 units), end goes to 1 and
        // then 3, which keeps the pair whole.
        for (int count = 0; count < width && end < text.size(); ++count)
            end += (text[end].isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
        text = text.first(end);
    }
    // Done after the cut, which may itself leave a blank at the end: "ab cd" at width 3 becomes
    // "ab".
    return withoutTrailingBlanks(text).toString();
}

// Reads yyyy-MM-dd with full digits, or day.month.year with one or two digits for day and month:
// "5.3.2024" is 5 March, while "2024-3-5" and "05.03.24" give a null date. The calendar is left to
// QDate, so "31.02.2024" yields an invalid date and callers must test the result.
QDate parseDate(QStringView text)
{
    // Parts of sizes (lo..hi) in order, all digits, separated by one character.
    const auto split = [text](QChar separator, std::initializer_list<std::pair<int, int>> sizes, int* out) {
        const QList<QStringView> parts = text.split(separator);
        if (parts.size() != qsizetype(sizes.size()))
            return false;
        int i = 0;
        for (const auto& [low, high] : sizes) {
            const QStringView part = parts[i];
            if (part.size() < low || part.size() > high)
                return false;
            for (QChar c : part) {
                // Tested by hand because toInt() would also take a sign, as in "+5".
                if (c < u'0' || c > u'9')
                    return false;
            }
            out[i++] = part.toInt();
        }
        return true;
    };
    int parts[3] = {};
    if (split(u'-', {{4, 4}, {2, 2}, {2, 2}}, parts))
        return QDate(parts[0], parts[1], parts[2]);
    if (split(u'.', {{1, 2}, {1, 2}, {4, 4}}, parts))
        return QDate(parts[2], parts[1], parts[0]);
    return {};
}

QVariant checkedValue(const FieldDef& field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (field.type == engine::FieldType::Char) {
        QString text = fittedText(value.toString(), field.size);
        // Text that ends up empty is returned as null, so an empty string does not come out of
        // here.
        return text.isEmpty() ? QVariant() : QVariant(std::move(text));
    }
    // Blank text in a field of another type clears it; without this the checkers would refuse it.
    if (isEmptyText(value))
        return {};
    switch (field.type) {
    case engine::FieldType::Boolean: return checkedBoolean(field, value);
    case engine::FieldType::Date: return checkedDate(field, value);
    case engine::FieldType::DateTime: return checkedDateTime(field, value);
    // Takes the integer types, AutoInc among them.
    default: return checkedInteger(field, value);
    }
}

} // namespace dataset
