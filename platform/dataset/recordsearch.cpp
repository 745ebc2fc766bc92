/*
 * Walks the visible rows forward, turning each position into a stored row to read its cell, and
 * stops at the first match; the matcher may come from searchMatcher().
 */
#include "platform/dataset/recordsearch.h"

#include "platform/dataset/workingcopy.h"

namespace dataset {

int findRow(const WorkingCopy& copy, int field, const FieldMatcher& matcher, int fromRow)
{
    const int count = copy.recordCount();
    const bool stored = field >= 0 && field < int(copy.fields().size()) &&
                        copy.fields()[std::size_t(field)].type == engine::FieldType::Char;
    // A negative start means the first row; a start past the last finds nothing, as the search
    // does not wrap round.
    for (int row = std::max(fromRow, 0); row < count; ++row) {
        const int at = copy.storedRow(row);
        if (stored ? matcher.matchesUtf8(copy.storedUtf8(at, field)) : matcher.matches(copy.storedValue(at, field)))
            return row;
    }
    return -1;
}

FieldMatcher searchMatcher(const FieldDef& field, const QString& value, MatchType match, bool caseSensitive,
                           const MatchSyntax& syntax)
{
    MatchSyntax literal = syntax;
    literal.wildcard = QChar();
    return FieldMatcher(field, value, match, caseSensitive, literal);
}

} // namespace dataset
