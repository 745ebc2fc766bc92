#include "error.h"
#include "table.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

namespace engine {

namespace {

QString describe(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc: return QStringLiteral("счётчик");
    case FieldType::Integer: return QStringLiteral("целое число от -2147483648 до 2147483647");
    case FieldType::SmallInt: return QStringLiteral("целое число от -32768 до 32767");
    case FieldType::BigInt: return QStringLiteral("целое число");
    case FieldType::Char: return QStringLiteral("текст");
    case FieldType::Date: return QStringLiteral("дата");
    case FieldType::DateTime: return QStringLiteral("дата и время");
    case FieldType::Boolean: return QStringLiteral("логическое значение");
    }
    return {};
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray ||
           value.typeId() == QMetaType::QChar;
}

// Cut to width in characters (code points, so a surrogate pair is never split), then drop
// trailing blanks, which are not part of a value.
QString fitText(const QString& text, int width)
{
    qsizetype end = text.size();
    if (width > 0) {
        qsizetype position = 0;
        for (int characters = 0; position < text.size() && characters < width; ++characters)
            position += (text.at(position).isHighSurrogate() && position + 1 < text.size()) ? 2 : 1;
        end = position;
    }
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

std::optional<qint64> toInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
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
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Spreadsheets deliver whole numbers as floating point.
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    default: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    }
}

bool inRange(FieldType type, qint64 number)
{
    switch (type) {
    case FieldType::SmallInt: return number >= -32768 && number <= 32767;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
    default: return true;
    }
}

QDate parseDateText(const QString& text)
{
    // ISO as stored, and the day-first form Russian users type.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("d.M.yyyy")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QDateTime parseDateTimeText(const QString& text)
{
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                  QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("d.M.yyyy H:mm:ss"),
                                  QStringLiteral("d.M.yyyy H:mm")}) {
        const QDateTime dateTime = QDateTime::fromString(text, format);
        if (dateTime.isValid())
            return dateTime;
    }
    const QDate date = parseDateText(text);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

bool storable(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

} // namespace

QVariant Table::coerce(int field, const QVariant& value) const
{
    if (field < 0 || std::size_t(field) >= m_schema.fields.size())
        throw Error(QStringLiteral("В таблице \"%1\" нет поля с номером %2.").arg(name()).arg(field + 1));
    const Field& column = m_schema.fields[std::size_t(field)];
    if (!value.isValid() || value.isNull())
        return {};
    if (column.type == FieldType::Char) {
        const QString text = fitText(value.toString(), column.size);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    // Empty text in a column that is not text is an empty cell.
    if (isText(value) && value.toString().trimmed().isEmpty())
        return {};

    const auto refuse = [&]() {
        QString shown = value.toString();
        if (shown.size() > 60)
            shown = shown.left(60) + QStringLiteral("…");
        return Error(QStringLiteral("Значение \"%1\" не подходит для поля \"%2\" (%3) таблицы \"%4\".")
                         .arg(shown, column.name, describe(column.type), name()));
    };

    switch (column.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt: {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            throw refuse();
        const std::optional<qint64> number = toInteger(value);
        if (!number || !inRange(column.type, *number))
            throw refuse();
        return QVariant(qlonglong(*number));
    }
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool());
        if (isText(value)) {
            const QString text = value.toString().trimmed();
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
                return QVariant(true);
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
                return QVariant(false);
            throw refuse();
        }
        const std::optional<qint64> number = toInteger(value);
        if (!number || (*number != 0 && *number != 1))
            throw refuse();
        return QVariant(*number == 1);
    }
    case FieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (isText(value))
            date = parseDateText(value.toString().trimmed());
        if (!storable(date))
            throw refuse();
        return QVariant(date);
    }
    case FieldType::DateTime: {
        QDateTime dateTime;
        if (value.typeId() == QMetaType::QDateTime)
            dateTime = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dateTime = QDateTime(value.toDate(), QTime(0, 0));
        else if (isText(value))
            dateTime = parseDateTimeText(value.toString().trimmed());
        if (!dateTime.isValid() || !storable(dateTime.date()))
            throw refuse();
        // Stored to the second.
        const QTime time = dateTime.time();
        return QVariant(QDateTime(dateTime.date(), QTime(time.hour(), time.minute(), time.second())));
    }
    case FieldType::Char: break;
    }
    return {};
}

} // namespace engine
