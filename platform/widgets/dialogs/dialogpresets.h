#pragma once

#include "platform/widgets/dialogs/filteroptions.h"
#include "platform/widgets/dialogs/private/recordeditoroptions.h"
#include "platform/widgets/dialogs/searchoptions.h"

namespace widgets {

// The filter, search and record-editor options of one list, as one JSON object with the
// sections "filter", "search" and "recordEditor" (each optional). See docs/dialogs.md.
struct DialogPresets
{
    FilterOptions filter;
    SearchOptions search;
    RecordEditorOptions recordEditor;

    // Both throw widgets::Error naming what is wrong (and the file for load()).
    static DialogPresets fromJson(const QJsonObject& object);
    static DialogPresets load(const QString& path);
};

} // namespace widgets
