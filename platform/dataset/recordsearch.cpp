#include "recordsearch.h"

#include "workingcopy.h"

namespace dataset {

int findRow(const WorkingCopy& copy, int field, const FieldMatcher& matcher, int fromRow)
{
    const int count = copy.recordCount();
    for (int row = std::max(fromRow, 0); row < count; ++row) {
        if (matcher.matches(copy.storedValue(copy.storedRow(row), field)))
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
