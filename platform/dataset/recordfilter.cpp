/*
 * Compiles what was asked of the fields into matchers and tests stored rows against them. A range
 * becomes one range matcher; a value is split at the or word first and the and word second, giving
 * alternatives that are lists of matchers. A row passes when every compiled criterion holds, and
 * the predicate carries its own copy of the result.
 */
#include "platform/dataset/recordfilter.h"

#include "platform/engine/error.h"

#include <memory>

namespace dataset {

namespace {

struct Part
{
    QString text;
    // Set, it turns off the null word and the wildcard, and keeps the part even when its text is
    // empty.
    bool quoted = false;
};

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Splits text at the given word standing alone between blanks, outside double quotes.
std::vector<QString> splitAtWord(const QString& text, const QString& word)
{
    // The quotes stay in the pieces for readPart() to see. With the word "or", the "or" in "order"
    // does not split, as no blank follows it. An unclosed quote stops splitting up to the end.
    std::vector<QString> pieces;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || word.isEmpty() || i + word.size() > text.size())
            continue;
        const bool before = i == 0 || isBlank(text[i - 1]);
        const bool after = i + word.size() == text.size() || isBlank(text[i + word.size()]);
        if (before && after && QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            pieces.push_back(text.mid(start, i - start));
            start = i + word.size();
            i = start - 1;
        }
    }
    pieces.push_back(text.mid(start));
    return pieces;
}

Part readPart(const QString& piece)
{
    const QString trimmed = piece.trimmed();
    // Two characters at least, or a lone quote would count as both the opening and the closing
    // one. Blanks inside the quotes are kept.
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return {trimmed.mid(1, trimmed.size() - 2), true};
    return {trimmed, false};
}

} // namespace

bool FilterCriterion::isSet() const
{
    if (kind == Kind::Value)
        return !value.trimmed().isEmpty();
    // One bound is enough.
    return !from.trimmed().isEmpty() || !to.trimmed().isEmpty();
}

RecordFilter::RecordFilter(const Fields& fields, const std::vector<FilterCriterion>& criteria,
                           const MatchSyntax& syntax)
{
    MatchSyntax literal = syntax;
    literal.wildcard = QChar();
    for (const FilterCriterion& criterion : criteria) {
        // Skipped before the field lookup, so an unset criterion cannot throw for an unknown
        // field.
        if (!criterion.isSet())
            continue;
        Compiled compiled;
        compiled.field = fieldIndex(fields, criterion.field);
        if (compiled.field < 0)
            throw engine::Error(QStringLiteral("Поле %1 не найдено").arg(criterion.field));
        const FieldDef& field = fields[std::size_t(compiled.field)];
        compiled.negated = criterion.negated;
        compiled.stored = field.type == engine::FieldType::Char;
        if (criterion.kind == FilterCriterion::Kind::Range) {
            compiled.range.emplace(field, criterion.from, criterion.to, criterion.caseSensitive, syntax);
        } else {
            // "a or b and c" gives the alternatives {a} and {b, c}; "a or" gives {a} alone.
            for (const QString& alternative : splitAtWord(criterion.value, syntax.orWord)) {
                std::vector<FieldMatcher> all;
                for (const QString& piece : splitAtWord(alternative, syntax.andWord)) {
                    const Part part = readPart(piece);
                    if (part.text.isEmpty() && !part.quoted)
                        continue;
                    if (!part.quoted && part.text.compare(syntax.nullWord, Qt::CaseInsensitive) == 0)
                        all.push_back(FieldMatcher::nullMatcher());
                    else
                        all.emplace_back(field, part.text, criterion.match, criterion.caseSensitive,
                                         part.quoted ? literal : syntax);
                }
                // An empty list must not get in: all_of over nothing is true, so it would match
                // every row.
                if (!all.empty())
                    compiled.alternatives.push_back(std::move(all));
            }
        }
        if (compiled.range || !compiled.alternatives.empty()) // operator words alone ask nothing
            m_criteria.push_back(std::move(compiled));
    }
}

bool RecordFilter::Compiled::matches(const WorkingCopy& copy, int storedRow) const
{
    bool met = false;
    // Tested ahead of stored, because a range on a text column also takes the cell as a QVariant.
    if (range) {
        met = range->matches(copy.storedValue(storedRow, field));
    } else if (stored) {
        const QByteArrayView cell = copy.storedUtf8(storedRow, field);
        met = std::any_of(alternatives.begin(), alternatives.end(), [&cell](const std::vector<FieldMatcher>& all) {
            return std::all_of(all.begin(), all.end(), [&cell](const FieldMatcher& m) { return m.matchesUtf8(cell); });
        });
    } else {
        const QVariant cell = copy.storedValue(storedRow, field);
        met = std::any_of(alternatives.begin(), alternatives.end(), [&cell](const std::vector<FieldMatcher>& all) {
            return std::all_of(all.begin(), all.end(), [&cell](const FieldMatcher& m) { return m.matches(cell); });
        });
    }
    // Negation turns the whole criterion round, after its alternatives are joined: not (a or b).
    return met != negated;
}

bool RecordFilter::matches(const WorkingCopy& copy, int storedRow) const
{
    return std::all_of(m_criteria.begin(), m_criteria.end(),
                       [&](const Compiled& criterion) { return criterion.matches(copy, storedRow); });
}

WorkingCopy::RowPredicate RecordFilter::predicate() const
{
    // The predicate owns this copy, so it may outlive the filter it came from.
    auto shared = std::make_shared<const RecordFilter>(*this);
    return [shared](const WorkingCopy& copy, int storedRow) { return shared->matches(copy, storedRow); };
}

} // namespace dataset
