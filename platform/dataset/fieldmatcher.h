#pragma once

#include "platform/dataset/field.h"

#include <QByteArrayView>
#include <QCollator>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace dataset {

// How a typed value is compared with a cell.
enum class MatchType
{
    Exact,
    FromStart,
    Anywhere
};

// The words and characters of a criterion typed by a user.
struct MatchSyntax
{
    QString orWord = QStringLiteral("or");
    QString andWord = QStringLiteral("and");
    QString nullWord = QStringLiteral("null");
    QChar wildcard = QLatin1Char('%'); // any run of characters; a null QChar turns it off
    double tolerance = 0.0001;         // real numbers closer than this are equal
};

// A real number as users type it: optional sign, digits, "." or "," and digits. A leading zero
// before further digits ("007") marks a code, not a number.
std::optional<double> readNumber(QStringView text);

// A cell as the grids show it: dates "dd.MM.yyyy", date-times "dd.MM.yyyy hh:mm:ss" or, at
// midnight, as their date; text without trailing blanks.
QString cellText(const QVariant& value);

// One typed value compiled once for one column, then tested against many cells.
// Numbers compare as numbers within the tolerance: in a number column always (unless the value
// holds the wildcard), in a text column on an exact match where both read as numbers. A full date
// in a date column compares as a date; anything else compares as the text the grid shows.
class FieldMatcher
{
public:
    FieldMatcher() = default;
    FieldMatcher(const FieldDef& field, const QString& value, MatchType match, bool caseSensitive,
                 const MatchSyntax& syntax);
    // Matches only an empty cell.
    static FieldMatcher nullMatcher();

    bool matches(const QVariant& cell) const;
    // The same for a text cell given as its stored UTF-8 bytes (empty: null), read in place.
    bool matchesUtf8(QByteArrayView utf8) const;

private:
    bool matchesText(QStringView text) const;

    enum class Kind
    {
        Null,
        Number,
        Date,
        Boolean,
        Text
    };
    Kind m_kind = Kind::Text;
    engine::FieldType m_type = engine::FieldType::Char;
    MatchType m_match = MatchType::Exact;
    Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
    double m_tolerance = 0;
    std::optional<double> m_number;
    QDate m_date;
    bool m_boolean = false;
    QStringList m_segments; // the text split at wildcards
    QList<QByteArray> m_utf8Segments;
    bool m_wildcard = false;
};

// A closed range; an empty bound leaves that side open. Numbers, dates and text (Russian order)
// by the column's kind; a text column with numeric bounds compares the cells that read as numbers.
class RangeMatcher
{
public:
    // Throws engine::Error naming the field when a bound cannot be read for its column.
    RangeMatcher(const FieldDef& field, const QString& from, const QString& to, bool caseSensitive,
                 const MatchSyntax& syntax);
    bool matches(const QVariant& cell) const;
    // The same for a text cell given as its stored UTF-8 bytes (empty: null), read in place.
    bool matchesUtf8(QByteArrayView utf8) const;

private:
    enum class Kind
    {
        Number,
        Date,
        Text
    };
    Kind m_kind = Kind::Text;
    double m_tolerance = 0;
    std::optional<double> m_fromNumber, m_toNumber;
    QDate m_fromDate, m_toDate;
    QString m_fromText, m_toText;
    QCollator m_collator;
};

} // namespace dataset
