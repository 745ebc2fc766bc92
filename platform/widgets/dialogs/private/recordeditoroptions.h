#pragma once

#include <QJsonObject>
#include <QString>
#include <vector>

namespace widgets {

// One edit box of the record editor.
struct RecordEditorField
{
    QString field;
    QString label;     // empty: the field's name
    int width = 0;     // characters; 0: the column's width, at most 50 (10 for dates and numbers)
    bool memo = false; // several lines, the full width of the window
};

// How a caller sets up the record editor (see docs/dialogs.md for the JSON form).
struct RecordEditorOptions
{
    QString caption = QStringLiteral("Редактор данных");
    std::vector<RecordEditorField> fields; // in this order; empty: every field of the copy
    bool alphabetical = false;             // the fields sorted by name instead
    bool sameWidth = false;                // every box as wide as the widest
    bool labelsBeneath = false;            // else beside, on the left
    bool enterMovesOn = false;             // Enter goes to the next box
    bool stayOnTop = false;

    // Throws widgets::Error naming the key that is wrong.
    static RecordEditorOptions fromJson(const QJsonObject& object);
};

} // namespace widgets
