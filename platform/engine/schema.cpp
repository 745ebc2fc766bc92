/*
 * Maps the engine's column types to fixed SQL declarations and back, and finds fields and indexes
 * by name without regard to case. sqlType() writes a declaration and parseSqlType() reads one, so
 * a type added to one needs its counterpart in the other. The lookups go through sameName(), which
 * keeps the idea of an equal name the same for fields and indexes.
 */
#include "platform/engine/schema.h"

#include <QRegularExpression>

namespace engine {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int TableSchema::fieldIndex(const QString& fieldName) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (sameName(fields[i].name, fieldName))
            return int(i);
    }
    return -1;
}

// The pointer leads into the indexes vector, so it is good only until that vector changes or the
// schema goes away.
const Index* TableSchema::index(const QString& indexName) const
{
    for (const Index& candidate : indexes) {
        if (sameName(candidate.name, indexName))
            return &candidate;
    }
    return nullptr;
}

QString sqlType(const Field& field)
{
    switch (field.type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::BigInt:
        return QStringLiteral("BIGINT");
    case FieldType::Char:
        return QStringLiteral("CHAR(%1)").arg(field.size);
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    }
    return {};
}

// Spelling is evened out first: " char( 20 ) " becomes "CHAR( 20 )" and gives Char with size 20.
// On false the outputs are not to be used: "CHAR(0)" has already set type to Char.
bool parseSqlType(const QString& declared, FieldType& type, int& size)
{
    const QString text = declared.simplified().toUpper();
    size = 0;
    static const QRegularExpression charPattern(QStringLiteral("^CHAR ?\\( ?(\\d+) ?\\)$"));
    if (const auto match = charPattern.match(text); match.hasMatch()) {
        bool ok = false;
        size = match.captured(1).toInt(&ok);
        type = FieldType::Char;
        // A number too large for int fails the conversion and is refused like a zero length.
        return ok && size > 0;
    }
    static const std::pair<const char*, FieldType> plain[] = {
        {"INTEGER PRIMARY KEY AUTOINCREMENT", FieldType::AutoInc},
        {"INTEGER", FieldType::Integer},
        {"SMALLINT", FieldType::SmallInt},
        {"BIGINT", FieldType::BigInt},
        {"DATE", FieldType::Date},
        {"DATETIME", FieldType::DateTime},
        {"BOOLEAN", FieldType::Boolean},
    };
    for (const auto& [name, fieldType] : plain) {
        if (text == QLatin1String(name)) {
            type = fieldType;
            return true;
        }
    }
    return false;
}

bool isWholeNumber(FieldType type)
{
    return type == FieldType::AutoInc || type == FieldType::Integer || type == FieldType::SmallInt ||
           type == FieldType::BigInt;
}

} // namespace engine
