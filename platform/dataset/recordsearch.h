#pragma once

#include "platform/dataset/fieldmatcher.h"

namespace dataset {

class WorkingCopy;

// The first visible row from fromRow on whose field matches; -1 when none does. The value is
// taken as it stands (no operator words, no wildcard); the copy's order and filter hold.
int findRow(const WorkingCopy& copy, int field, const FieldMatcher& matcher, int fromRow);

// The matcher a search uses: the value literal, numbers within the syntax's tolerance.
FieldMatcher searchMatcher(const FieldDef& field, const QString& value, MatchType match, bool caseSensitive,
                           const MatchSyntax& syntax = {});

} // namespace dataset
