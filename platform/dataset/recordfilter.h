#pragma once

#include "platform/dataset/fieldmatcher.h"
#include "platform/dataset/workingcopy.h"

#include <QString>
#include <vector>

namespace dataset {

// What a user asked of one field: a value (with the operator words and the wildcard) or a range.
struct FilterCriterion
{
    enum class Kind
    {
        Value,
        Range
    };
    QString field;
    Kind kind = Kind::Value;
    QString value;
    QString from;
    QString to;
    MatchType match = MatchType::FromStart;
    bool caseSensitive = false;
    bool negated = false; // the rows that do not meet it

    // False when nothing was typed for its kind: such a criterion filters nothing.
    bool isSet() const;
    bool operator==(const FilterCriterion&) const = default;
};

// Criteria compiled once for the columns of a copy; a row must meet every set criterion.
// In a value "a or b and c" reads as "a or (b and c)"; the null word alone matches an empty
// cell; a part in double quotes is taken as it stands.
class RecordFilter
{
public:
    // Throws engine::Error naming the field for an unknown field or a bound that cannot be read.
    RecordFilter(const Fields& fields, const std::vector<FilterCriterion>& criteria, const MatchSyntax& syntax = {});

    bool matches(const WorkingCopy& copy, int storedRow) const;
    bool isEmpty() const { return m_criteria.empty(); }
    // For WorkingCopy::setFilter(); shares the compiled criteria.
    WorkingCopy::RowPredicate predicate() const;

private:
    struct Compiled
    {
        int field = -1;
        bool negated = false;
        std::vector<std::vector<FieldMatcher>> alternatives; // or of ands
        std::optional<RangeMatcher> range;
        bool stored = false; // a text column read as its stored bytes
        bool matches(const WorkingCopy& copy, int storedRow) const;
    };
    std::vector<Compiled> m_criteria;
};

} // namespace dataset
