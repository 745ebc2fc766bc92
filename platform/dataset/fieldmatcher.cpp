/*
 * Decides whether a cell satisfies a search value or lies within a range. FieldMatcher settles in
 * its constructor how to compare, from the column type and from what the value reads as; rows are
 * then tested as QVariant cells by matches() or as raw UTF-8 by matchesUtf8(), and both end in the
 * same pattern walk for text. Numbers are compared within a tolerance, dates by day, text without
 * trailing blanks. RangeMatcher does the same for two bounds, either of which may be empty, and
 * orders text by Russian collation.
 */
#include "platform/dataset/fieldmatcher.h"

#include "platform/dataset/valuecheck.h"
#include "platform/engine/error.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <vector>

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

// Drops the time of day, so a date-time cell is found by its day. Other types give an invalid
// date, which never equals the valid one a Date matcher holds.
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
    // matchesUtf8() passes its text to matches() as a string, so numbers arrive in this form too.
    case QMetaType::QString:
        return readNumber(cell.toString());
    default:
        return std::nullopt;
    }
}

} // namespace

// Accepts a sign, digits and one fraction after a point or a comma, and nothing else: "-12,50"
// gives -12.5, while ".5", "5." and "1e3" give no number. Surrounding blanks are ignored.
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
    // A leading zero marks a code, not a number: "007" is refused and stays text, so it does not
    // equal 7. "0" and "0,5" pass, having a single digit before the separator.
    if (i == digitsStart || (i - digitsStart > 1 && text[digitsStart] == u'0'))
        return std::nullopt;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        double scale = 1;
        const qsizetype fractionStart = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // Repeated division by ten is inexact in binary, so results should be compared within
            // a tolerance, not with ==.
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
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        // Most date-times hold a date alone: its midnight would only cut the date off short cells.
        const QDateTime moment = value.toDateTime();
        return moment.toString(moment.time() == QTime(0, 0) ? QStringLiteral("dd.MM.yyyy")
                                                            : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QString:
        return withoutTrailingBlanks(value.toString()).toString();
    default:
        return value.toString();
    }
}

FieldMatcher::FieldMatcher(const FieldDef& field, const QString& value, MatchType match, bool caseSensitive,
                           const MatchSyntax& syntax)
    : m_type(field.type), m_match(match), m_case(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
      m_tolerance(syntax.tolerance)
{
    m_wildcard = !syntax.wildcard.isNull() && value.contains(syntax.wildcard);
    // With "*" as the wildcard, "ab*c" becomes "ab" and "c", and "ab*" becomes "ab" and an empty
    // piece that fits anywhere. Without a wildcard the list holds the value alone, so it is never
    // empty.
    m_segments = m_wildcard ? value.split(syntax.wildcard) : QStringList{value};
    for (const QString& segment : m_segments)
        m_utf8Segments << segment.toUtf8();
    const std::optional<double> number = m_wildcard ? std::nullopt : readNumber(value);
    // A value that does not read as the column's type falls through to text: "12*" on an Integer
    // column is matched against the digits of the cell and finds 123. When it does read as a
    // number, the match type plays no part: "12" finds 12 but not 123, even from the start.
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
        // An exact search keeps the number beside the text, so "1,5" also finds a cell written
        // "1.50". The other match types look at characters only.
        if (match == MatchType::Exact)
            m_number = number;
    }
}

// Finds empty cells. It has no pieces to compare, so both match methods must answer for this kind
// before they reach the text comparison.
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
    // A null cell fails here even for an empty search value, which would otherwise fit any text
    // from the start.
    if (cell.isNull())
        return false;
    switch (m_kind) {
    case Kind::Number: {
        const std::optional<double> number = cellNumber(cell);
        return number && std::abs(*number - *m_number) < m_tolerance;
    }
    case Kind::Date:
        return cellDate(cell) == m_date;
    case Kind::Boolean:
        return cell.toBool() == m_boolean;
    default:
        break;
    }
    const QString held = cell.typeId() == QMetaType::QString ? cell.toString() : cellText(cell);
    const QStringView text = withoutTrailingBlanks(held);
    // If both sides read as numbers, the numbers alone decide; a cell that is not a number is
    // still compared as text.
    if (m_number) {
        if (const std::optional<double> number = readNumber(text))
            return std::abs(*number - *m_number) < m_tolerance;
    }
    return matchesText(text);
}

namespace {

// Stored text is UTF-8 we wrote ourselves; a stray byte reads as U+FFFD. At most maxUnits
// UTF-16 units are written.
qsizetype decodeUtf8(QByteArrayView in, char16_t* out, qsizetype maxUnits)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = p + in.size();
    qsizetype n = 0;
    // A longer form is taken only when all its bytes are present, so a sequence cut off at the end
    // is not read past; its bytes become U+FFFD one by one.
    while (p < end && n < maxUnits) {
        const unsigned c = *p;
        if (c < 0x80) {
            out[n++] = char16_t(c);
            p += 1;
        } else if ((c & 0xE0) == 0xC0 && end - p >= 2) {
            // Five bits of the first byte and six of the second: D0 94 gives 0x400 | 0x14 =
            // U+0414, "Д".
            out[n++] = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((c & 0xF0) == 0xE0 && end - p >= 3) {
            out[n++] = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if ((c & 0xF8) == 0xF0 && end - p >= 4) {
            const char32_t code = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            // Code points above U+FFFF take two units: F0 9F 98 80 is U+1F600, written as D83D
            // DE00.
            out[n++] = QChar::highSurrogate(code);
            // The limit may leave room for the first half only; the second is then dropped to stay
            // within the buffer.
            if (n < maxUnits)
                out[n++] = QChar::lowSurrogate(code);
            p += 4;
        } else {
            out[n++] = char16_t(0xFFFD);
            p += 1;
        }
    }
    return n;
}

// The same pattern walk over text and over UTF-8 bytes (where case always counts).
bool startsWith(QStringView text, const QString& piece, Qt::CaseSensitivity cs)
{
    return text.startsWith(piece, cs);
}
bool endsWith(QStringView text, const QString& piece, Qt::CaseSensitivity cs)
{
    return text.endsWith(piece, cs);
}
qsizetype indexOf(QStringView text, const QString& piece, qsizetype from, Qt::CaseSensitivity cs)
{
    return text.indexOf(piece, from, cs);
}
bool equals(QStringView text, const QString& piece, Qt::CaseSensitivity cs)
{
    return text.compare(piece, cs) == 0;
}
bool startsWith(QByteArrayView text, const QByteArray& piece, Qt::CaseSensitivity)
{
    return text.startsWith(piece);
}
bool endsWith(QByteArrayView text, const QByteArray& piece, Qt::CaseSensitivity)
{
    return text.endsWith(piece);
}
qsizetype indexOf(QByteArrayView text, const QByteArray& piece, qsizetype from, Qt::CaseSensitivity)
{
    return text.indexOf(piece, from);
}
bool equals(QByteArrayView text, const QByteArray& piece, Qt::CaseSensitivity)
{
    return text == piece;
}

// Walks the pieces once with position marking the end of what is already matched. For an exact
// "ab*c*d" on "abxcd", "ab" moves it to 2, "c" is found at 3 and moves it to 4, and "d" fits in
// the one character left.
template <typename View, typename Piece>
bool matchPieces(View text, const QList<Piece>& pieces, bool wildcard, MatchType match, Qt::CaseSensitivity cs)
{
    if (!wildcard) {
        const Piece& value = pieces.front();
        switch (match) {
        case MatchType::Exact:
            return equals(text, value, cs);
        case MatchType::FromStart:
            return startsWith(text, value, cs);
        case MatchType::Anywhere:
            return indexOf(text, value, 0, cs) >= 0;
        }
    }
    // A pattern: the first piece anchored at the start unless anywhere, the last at the end
    // only for an exact match, the pieces between found left to right.
    const bool anchoredStart = match != MatchType::Anywhere;
    const bool anchoredEnd = match == MatchType::Exact;
    qsizetype position = 0;
    // A pattern has at least two pieces, since the value contained the wildcard, so the first
    // piece is never also the last and the check of the end is not skipped.
    const qsizetype last = pieces.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const Piece& piece = pieces[i];
        if (i == 0 && anchoredStart) {
            if (!startsWith(text, piece, cs))
                return false;
            position = piece.size();
        } else if (i == last && anchoredEnd) {
            // The length test keeps the last piece from reusing matched characters: "ab*b" must
            // not match "ab", although that text both starts with "ab" and ends with "b".
            return text.size() - piece.size() >= position && endsWith(text, piece, cs);
        } else if (!piece.isEmpty()) {
            // The leftmost place is enough: it leaves the most text for the pieces that follow, so
            // the walk never has to go back.
            const qsizetype found = indexOf(text, piece, position, cs);
            if (found < 0)
                return false;
            position = found + piece.size();
        }
    }
    return true;
}

} // namespace

bool FieldMatcher::matchesText(QStringView text) const
{
    return matchPieces(text, m_segments, m_wildcard, m_match, m_case);
}

bool FieldMatcher::matchesUtf8(QByteArrayView utf8) const
{
    while (!utf8.isEmpty() && utf8.back() == ' ')
        utf8.chop(1);
    // Bytes do not tell null from empty, so text with nothing left after trimming counts as null:
    // the null matcher accepts it, the others refuse it.
    if (m_kind == Kind::Null || utf8.isEmpty())
        return m_kind == Kind::Null && utf8.isEmpty();
    if (m_kind != Kind::Text)
        return matches(QString::fromUtf8(utf8));
    // When case counts, equal characters mean equal bytes, so the row can be compared without
    // decoding. Ignoring case or reading a number needs the characters.
    if (m_case == Qt::CaseSensitive && !m_number)
        return matchPieces(utf8, m_utf8Segments, m_wildcard, m_match, m_case);
    // Decoded into one buffer kept between calls, no allocation per row; a match from the start
    // needs only as many characters as the value has.
    thread_local std::vector<char16_t> buffer;
    // One unit per byte is enough, as no sequence decodes to more units than it has bytes. This
    // holds even when the search value, and with it the limit passed below, is longer than the
    // cell.
    if (buffer.size() < std::size_t(utf8.size()))
        buffer.resize(std::size_t(utf8.size()));
    const bool prefixOnly = m_match == MatchType::FromStart && !m_wildcard && !m_number;
    const qsizetype units = decodeUtf8(utf8, buffer.data(), prefixOnly ? m_segments.front().size() : utf8.size());
    const QStringView text(buffer.data(), units);
    if (m_number) {
        if (const std::optional<double> number = readNumber(text))
            return std::abs(*number - *m_number) < m_tolerance;
    }
    return matchesText(text);
}

// An empty bound leaves its side open. A bound that does not fit a date or whole-number column is
// thrown as engine::Error here, so no row is tested against a half-read range.
RangeMatcher::RangeMatcher(const FieldDef& field, const QString& from, const QString& to, bool caseSensitive,
                           const MatchSyntax& syntax)
    : m_tolerance(syntax.tolerance), m_fromText(from.trimmed()), m_toText(to.trimmed()),
      m_collator(QLocale(QLocale::Russian, QLocale::Russia))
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
        // Other columns are compared as numbers too when both bounds read as such: from "9" to
        // "10" then holds 9.5, whereas as text "9" sorts after "10". A pair like "9" and "b" is
        // not numeric.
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
        // Both bounds belong to the range and are widened by the tolerance: with 0.001, a range
        // from 5 to 10 accepts 4.9995 and 10.0005. A cell that does not read as a number is
        // outside.
        return value && (!m_fromNumber || *value > *m_fromNumber - m_tolerance) &&
               (!m_toNumber || *value < *m_toNumber + m_tolerance);
    }
    case Kind::Date: {
        const QDate value = cellDate(cell);
        // Whole days are compared, so a date-time at 23:59 on the last day is still inside.
        return value.isValid() && (m_fromDate.isNull() || value >= m_fromDate) &&
               (m_toDate.isNull() || value <= m_toDate);
    }
    case Kind::Text:
        break;
    }
    const QString text = cellText(cell);
    // Both bounds are included, but a longer text sorts after its own beginning: a range up to "Б"
    // holds "Б" and not "Бета".
    return (m_fromText.isEmpty() || m_collator.compare(text, m_fromText) >= 0) &&
           (m_toText.isEmpty() || m_collator.compare(text, m_toText) <= 0);
}

} // namespace dataset
