#pragma once

#include "platform/dataset/field.h"
#include "platform/engine/values.h"

namespace dataset {

// A working-copy column checks values by the engine's own rules, so the user reads one kind of
// message whether the copy or the file refuses a value.
inline QVariant checkedValue(const FieldDef& field, const QVariant& value)
{
    return engine::checkedValue(engine::Field{field.name, field.type, field.size}, value);
}

using engine::fittedText;
using engine::parseDate;
using engine::withoutTrailingBlanks;

} // namespace dataset
