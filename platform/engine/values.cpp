/*
 * Converts a value to the single form its column stores, or throws an Error naming the value and
 * the field. checkedValue() leads: it passes values already in form, turns nulls and blank input
 * into null, fits text to its width and hands the rest to a check for the column's type.
 * inColumnForm() is the quick test for the same form, and what it accepts is kept without further
 * checks. The two must therefore change together.
 */
#include "platform/engine/values.h"

#include "platform/engine/error.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace engine {

namespace {

QString describe(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return u"счётчик"_s;
    case FieldType::Integer:
        return u"целое число от -2147483648 до 2147483647"_s;
    case FieldType::SmallInt:
        return u"целое число от -32768 до 32767"_s;
    case FieldType::BigInt:
        return u"целое число"_s;
    case FieldType::Char:
        return u"текст"_s;
    case FieldType::Date:
        return u"дата"_s;
    case FieldType::DateTime:
        return u"дата и время"_s;
    case FieldType::Boolean:
        return u"логическое значение"_s;
    }
    return {};
}

[[noreturn]] void refuse(const Field& field, const QVariant& value, const QString& tableName)
{
    QString shown = value.toString();
    if (shown.size() > 60)
        shown = shown.left(60) + u"…"_s;
    // All three parts go into one arg() call, so a "%2" inside the user's value is shown literally
    // and not taken for a placeholder.
    QString text = u"Значение \"%1\" не подходит для поля \"%2\" (%3)"_s.arg(shown, field.name, describe(field.type));
    if (!tableName.isEmpty())
        text += u" таблицы \"%1\""_s.arg(tableName);
    throw Error(text + u'.');
}

bool isText(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar;
}

// Gives nothing when the value is not exactly a whole number that fits 64 bits; it never rounds or
// wraps. The column's own range is checked later by inRange().
std::optional<qint64> toInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // Larger values would turn negative in the signed type.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Spreadsheets deliver whole numbers as floating point.
        const double number = value.toDouble();
        // The bound lies just under 2^63, about 9.223e18, so the cast below cannot overflow. 12.0
        // gives 12, while 12.5, infinity and NaN give nothing.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return std::nullopt;
    default: {
        bool ok = false;
        // Base 10 is fixed, so " 42 " gives 42, but "0x2A" and "42.0" are refused.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    }
}

bool inRange(FieldType type, qint64 number)
{
    switch (type) {
    case FieldType::SmallInt:
        return number >= std::numeric_limits<qint16>::min() && number <= std::numeric_limits<qint16>::max();
    case FieldType::Integer:
    case FieldType::AutoInc:
        // A counter shares the 32-bit range of Integer. BigInt falls to the default, as any qint64
        // fits it.
        return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
    default:
        return true;
    }
}

bool storable(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

QDateTime parseDateTime(const QString& text)
{
    // The whole text must match one format. "5.3.2024 7:05" fits the last one, while a bare date
    // fits none and becomes midnight of that day through parseDate().
    for (const QString& format : {u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-dd HH:mm"_s,
                                  u"d.M.yyyy H:mm:ss"_s, u"d.M.yyyy H:mm"_s}) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid())
            return moment;
    }
    const QDate date = parseDate(text);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QVariant checkedInteger(const Field& field, const QVariant& value, const QString& tableName)
{
    const std::optional<qint64> number = toInteger(value);
    if (!number || !inRange(field.type, *number))
        refuse(field, value, tableName);
    // Narrow columns get a qlonglong as well, because that is the integer type inColumnForm()
    // recognises.
    return QVariant(qlonglong(*number));
}

QVariant checkedBoolean(const Field& field, const QVariant& value, const QString& tableName)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare("true"_L1, Qt::CaseInsensitive) == 0 || text == "1"_L1)
            return true;
        if (text.compare("false"_L1, Qt::CaseInsensitive) == 0 || text == "0"_L1)
            return false;
        refuse(field, value, tableName);
    }
    // Numbers pass only as 0 or 1, whole floating-point values included: 1.0 is true, 2 is
    // refused.
    const std::optional<qint64> number = toInteger(value);
    if (!number || (*number != 0 && *number != 1))
        refuse(field, value, tableName);
    return *number == 1;
}

QVariant checkedDate(const Field& field, const QVariant& value, const QString& tableName)
{
    QDate date;
    if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (isText(value))
        date = parseDate(QStringView(value.toString()).trimmed());
    // The date stays invalid when the text did not parse or the type is neither a date nor text,
    // so this one test refuses those cases along with years outside 1 to 9999.
    if (!storable(date))
        refuse(field, value, tableName);
    return date;
}

QVariant checkedDateTime(const Field& field, const QVariant& value, const QString& tableName)
{
    QDateTime moment;
    if (value.typeId() == QMetaType::QDateTime)
        moment = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        moment = QDateTime(value.toDate(), QTime(0, 0));
    else if (isText(value))
        moment = parseDateTime(value.toString().trimmed());
    if (!moment.isValid() || !storable(moment.date()))
        refuse(field, value, tableName);
    // Stored to the second. A whole second is kept as it is: making a local time anew asks the
    // system's time zone files each time, which a history entry per imported row cannot afford.
    const QTime time = moment.time();
    if (time.msec() == 0)
        return moment;
    // The fraction is cut off, not rounded: 10:15:30.900 becomes 10:15:30.
    return QDateTime(moment.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

// Cuts only the ordinary space; tabs and other white space stay. The result is a view into the
// caller's text and lives no longer than it does.
QStringView withoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.first(end);
}

QString fittedText(QStringView text, int width)
{
    // A width of zero or less means no limit. Characters never outnumber UTF-16 units, so text
    // within the width in units surely fits and skips the count.
    if (width > 0 && text.size() > width) {
        // Count characters, not UTF-16 units, and never split a surrogate pair.
        qsizetype end = 0;
        // With width 3, a letter, a surrogate pair and two more letters make 5 units; the steps of
        // 1, 2 and 1 keep 4 units, which are 3 characters.
        for (int count = 0; count < width && end < text.size(); ++count)
            end += (text[end].isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
        text = text.first(end);
    }
    // Blanks go after the cut, since the cut can expose one: "ab cd" at width 3 becomes "ab " and
    // then "ab".
    return withoutTrailingBlanks(text).toString();
}

// Accepts only yyyy-MM-dd and d.M.yyyy with a four-digit year, where day and month may have one or
// two digits. Anything else gives an invalid date, and so does an impossible day such as
// 30.02.2024, which QDate itself rejects.
QDate parseDate(QStringView text)
{
    // Parts of sizes low..high in order, all digits, separated by one character.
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
                // Tested by hand so that signs, blanks and digits of other scripts are refused
                // before toInt() sees them.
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

bool inColumnForm(const Field& field, const QVariant& value)
{
    // An invalid QVariant is the stored form of null. A null that still carries a type, such as a
    // null QString, is not, and checkedValue() turns it into this one.
    if (!value.isValid())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString: {
        // The type is known from the case, so the value can be read in place without a copy.
        const QString& text = *static_cast<const QString*>(value.constData());
        // The size here counts UTF-16 units, so fitting text with surrogate pairs may be turned
        // away; it then takes the slower path through fittedText() and comes out whole. The test
        // for empty text must come before back().
        return field.type == FieldType::Char && !text.isEmpty() && (field.size <= 0 || text.size() <= field.size) &&
               text.back() != u' ';
    }
    case QMetaType::LongLong:
        return field.type != FieldType::Char && field.type != FieldType::Boolean && field.type != FieldType::Date &&
               field.type != FieldType::DateTime &&
               inRange(field.type, *static_cast<const qlonglong*>(value.constData()));
    case QMetaType::QDate:
        return field.type == FieldType::Date && storable(*static_cast<const QDate*>(value.constData()));
    case QMetaType::Bool:
        return field.type == FieldType::Boolean;
    case QMetaType::QDateTime: {
        // As checkedDateTime() keeps it: to the second.
        const QDateTime& moment = *static_cast<const QDateTime*>(value.constData());
        return field.type == FieldType::DateTime && moment.isValid() && storable(moment.date()) &&
               moment.time().msec() == 0;
    }
    default:
        return false;
    }
}

QVariant checkedValue(const Field& field, const QVariant& value, const QString& tableName)
{
    // Values read back from a table are in their column's form already and are kept as they are.
    if (inColumnForm(field, value))
        return value;
    // Nulls that carry a type are reduced to the plain invalid QVariant.
    if (!value.isValid() || value.isNull())
        return {};
    // Text columns are handled before the blank test below. They refuse nothing: any value is
    // taken as its text and cut to the width, and if nothing remains the cell is null.
    if (field.type == FieldType::Char) {
        QString text = fittedText(value.toString(), field.size);
        return text.isEmpty() ? QVariant() : QVariant(std::move(text));
    }
    // Empty text in a column that is not text is an empty cell.
    if (isText(value) && value.toString().trimmed().isEmpty())
        return {};
    switch (field.type) {
    case FieldType::Boolean:
        return checkedBoolean(field, value, tableName);
    case FieldType::Date:
        return checkedDate(field, value, tableName);
    case FieldType::DateTime:
        return checkedDateTime(field, value, tableName);
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
    case FieldType::Char:
        break;
    }
    // Only the integer types get here, since Char has returned above and the other types return
    // from the switch.
    return checkedInteger(field, value, tableName);
}

} // namespace engine
