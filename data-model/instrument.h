#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <vector>

// The measuring-instrument register (Instrument): its 40 stored columns and how the instrument
// page shows them in its list (15 columns) and its record editor (19 fields).
namespace datamodel {

struct InstrumentColumn
{
    engine::Field field;
    int listPosition = 0;   // 1-based place in the list; 0 when the list leaves it out
    QString listTitle = {}; // "~" a line break
    int listWidth = 0;      // characters
    bool checkBox = false;  // shown as a check box ticked for yesText()
    int editorPosition = 0; // 1-based place in the record editor; 0 when left out
    QString editorLabel = {};
};

// All 40 columns in stored order.
const std::vector<InstrumentColumn>& instrumentColumns();
// The 15 list columns, by list position.
std::vector<InstrumentColumn> instrumentListColumns();
// The 19 record editor fields, by editor position.
std::vector<InstrumentColumn> instrumentEditorColumns();

struct InstrumentRegister
{
    QString table;           // "Instrument"
    QString index;           // "Index_8145", by Num
    QString sequenceColumn;  // "Num", rewritten 1, 2, 3, ... when the list is sorted
    QString modelColumn;     // "Наименование", equal to a Marki.NameMarki
    QString indicatorColumn; // "Индикатор", a yes/no flag held as text
    QString yesText;         // "Да": an indicator, left out of the per-model count
    QString noText;          // "Нет"
};
const InstrumentRegister& instrumentRegister();

// The models grid beside the instrument list: NameMarki and Всего with their titles and widths.
struct GridColumn
{
    QString field;
    QString title;
    int width; // characters
};
const std::vector<GridColumn>& modelCountColumns();

} // namespace datamodel
