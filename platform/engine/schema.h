#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace engine {

// Column types as the engine stores them; the SQL declaration of each is fixed (sqlType()).
enum class FieldType
{
    AutoInc,  // INTEGER PRIMARY KEY AUTOINCREMENT, assigned on insert
    Integer,  // INTEGER, 32-bit signed
    SmallInt, // SMALLINT, 16-bit signed
    BigInt,   // BIGINT, 64-bit signed
    Char,     // CHAR(n): n characters, trailing blanks not part of the value
    Date,     // DATE, "YYYY-MM-DD"
    DateTime, // DATETIME, "YYYY-MM-DD HH:MM:SS"
    Boolean,  // BOOLEAN, 0 or 1
};

struct Field
{
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // characters, for Char only
};

struct Index
{
    QString name;
    QStringList fields;
};

struct TableSchema
{
    QString name;
    std::vector<Field> fields;
    std::vector<Index> indexes;

    // Position of a field, matched case-insensitively in full Unicode; -1 when absent.
    int fieldIndex(const QString& fieldName) const;
    const Index* index(const QString& indexName) const;
};

QString sqlType(const Field& field);
// Parses a declared SQL type back; false when the declaration is not one of ours.
bool parseSqlType(const QString& declared, FieldType& type, int& size);
// The types that hold whole numbers: AutoInc, Integer, SmallInt, BigInt.
bool isWholeNumber(FieldType type);

// Case-insensitive name comparison in full Unicode (SQLite folds only ASCII).
bool sameName(const QString& a, const QString& b);

} // namespace engine
