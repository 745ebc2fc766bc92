#include "fieldmatcher.h"

#include "engine/error.h"
#include "valuecheck.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace dataset {

namespace {

bool isNumberColumn(engine::FieldType type)
{
    switch (type) {
    case engine::FieldType::AutoInc:
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::BigInt:
        return true;
    default:
        return false;
    }
}

bool isDateColumn(engine::FieldType type)
{
    return type == engine::FieldType::Date || type == engine::FieldType::DateTime;
}

std::optional<bool> readBoolean(const QString& text)
{
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("да")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("нет")};
    const QString word = text.trimmed();
    if (yes.contains(word, Qt::CaseInsensitive))
        return true;
    if (no.contains(word, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

QDate cellDate(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::QDate)
        return cell.toDate();
    if (cell.typeId() == QMetaType::QDateTime)
        return cell.toDateTime().date();
    return {};
}

std::optional<double> cellNumber(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return cell.toDouble();
    case QMetaType::QString:
        return readNumber(cell.toString());
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<double> readNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digitsStart = i;
    double value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        value = value * 10 + (text[i++].unicode() - u'0');
    if (i == digitsStart || (i - digitsStart > 1 && text[digitsStart] == u'0'))
        return std::nullopt;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        double scale = 1;
        const qsizetype fractionStart = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            scale /= 10;
            value += (text[i++].unicode() - u'0') * scale;
        }
        if (i == fractionStart)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    return negative ? -value : value;
}

QString cellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QString: return withoutTrailingBlanks(value.toString()).toString();
    default: return value.toString();
    }
}

FieldMatcher::FieldMatcher(const FieldDef& field, const QString& value, MatchType match, bool caseSensitive,
                           const MatchSyntax& syntax)
    : m_type(field.type)
    , m_match(match)
    , m_case(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
    , m_tolerance(syntax.tolerance)
{
    m_wildcard = !syntax.wildcard.isNull() && value.contains(syntax.wildcard);
    m_segments = m_wildcard ? value.split(syntax.wildcard) : QStringList{value};
    const std::optional<double> number = m_wildcard ? std::nullopt : readNumber(value);
    if (isNumberColumn(field.type) && number) {
        m_kind = Kind::Number;
        m_number = number;
    } else if (isDateColumn(field.type) && !m_wildcard && parseDate(value.trimmed()).isValid()) {
        m_kind = Kind::Date;
        m_date = parseDate(value.trimmed());
    } else if (field.type == engine::FieldType::Boolean && readBoolean(value)) {
        m_kind = Kind::Boolean;
        m_boolean = *readBoolean(value);
    } else {
        m_kind = Kind::Text;
        if (match == MatchType::Exact)
            m_number = number;
    }
}

FieldMatcher FieldMatcher::nullMatcher()
{
    FieldMatcher matcher;
    matcher.m_kind = Kind::Null;
    return matcher;
}

bool FieldMatcher::matches(const QVariant& cell) const
{
    if (m_kind == Kind::Null)
        return cell.isNull();
    if (cell.isNull())
        return false;
    switch (m_kind) {
    case Kind::Number: {
        const std::optional<double> number = cellNumber(cell);
        return number && std::abs(*number - *m_number) < m_tolerance;
    }
    case Kind::Date: return cellDate(cell) == m_date;
    case Kind::Boolean: return cell.toBool() == m_boolean;
    default: break;
    }
    const QString text = cellText(cell);
    if (m_number) {
        if (const std::optional<double> number = readNumber(text))
            return std::abs(*number - *m_number) < m_tolerance;
    }
    return matchesText(text);
}

bool FieldMatcher::matchesText(const QString& text) const
{
    if (!m_wildcard) {
        const QString& value = m_segments.front();
        switch (m_match) {
        case MatchType::Exact: return text.compare(value, m_case) == 0;
        case MatchType::FromStart: return text.startsWith(value, m_case);
        case MatchType::Anywhere: return text.contains(value, m_case);
        }
    }
    // A pattern: the first piece anchored at the start unless anywhere, the last at the end
    // only for an exact match, the pieces between found left to right.
    const bool anchoredStart = m_match != MatchType::Anywhere;
    const bool anchoredEnd = m_match == MatchType::Exact;
    qsizetype position = 0;
    const qsizetype last = m_segments.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const QString& piece = m_segments[i];
        if (i == 0 && anchoredStart) {
            if (!text.startsWith(piece, m_case))
                return false;
            position = piece.size();
        } else if (i == last && anchoredEnd) {
            return text.size() - piece.size() >= position && text.endsWith(piece, m_case);
        } else if (!piece.isEmpty()) {
            const qsizetype found = text.indexOf(piece, position, m_case);
            if (found < 0)
                return false;
            position = found + piece.size();
        }
    }
    return true;
}

RangeMatcher::RangeMatcher(const FieldDef& field, const QString& from, const QString& to, bool caseSensitive,
                           const MatchSyntax& syntax)
    : m_tolerance(syntax.tolerance)
    , m_fromText(from.trimmed())
    , m_toText(to.trimmed())
    , m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{
    m_collator.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    const auto refuse = [&field](const QString& bound, const QString& what) {
        throw engine::Error(QStringLiteral("Поле %1: \"%2\" не %3").arg(field.name, bound, what));
    };
    const auto number = [&](const QString& bound) {
        const std::optional<double> value = bound.isEmpty() ? std::nullopt : readNumber(bound);
        if (!bound.isEmpty() && !value)
            refuse(bound, QStringLiteral("число"));
        return value;
    };
    const auto date = [&](const QString& bound) {
        const QDate value = bound.isEmpty() ? QDate() : parseDate(bound);
        if (!bound.isEmpty() && !value.isValid())
            refuse(bound, QStringLiteral("дата"));
        return value;
    };
    const auto readsAsNumber = [](const QString& bound) { return bound.isEmpty() || readNumber(bound); };
    if (isDateColumn(field.type)) {
        m_kind = Kind::Date;
        m_fromDate = date(m_fromText);
        m_toDate = date(m_toText);
    } else if (isNumberColumn(field.type) || (readsAsNumber(m_fromText) && readsAsNumber(m_toText))) {
        m_kind = Kind::Number;
        m_fromNumber = number(m_fromText);
        m_toNumber = number(m_toText);
    }
}

bool RangeMatcher::matches(const QVariant& cell) const
{
    if (cell.isNull())
        return false;
    switch (m_kind) {
    case Kind::Number: {
        const std::optional<double> value = cellNumber(cell);
        return value && (!m_fromNumber || *value > *m_fromNumber - m_tolerance)
            && (!m_toNumber || *value < *m_toNumber + m_tolerance);
    }
    case Kind::Date: {
        const QDate value = cellDate(cell);
        return value.isValid() && (m_fromDate.isNull() || value >= m_fromDate) && (m_toDate.isNull() || value <= m_toDate);
    }
    case Kind::Text: break;
    }
    const QString text = cellText(cell);
    return (m_fromText.isEmpty() || m_collator.compare(text, m_fromText) >= 0)
        && (m_toText.isEmpty() || m_collator.compare(text, m_toText) <= 0);
}

} // namespace dataset
