/*
 * Turns a JSON object into the settings of the record editor: the dialog-wide caption and flags
 * first, then one entry per element of the "fields" array, in array order. Each entry gets its own
 * reader, whose section text carries the entry's number, so that a complaint points at the entry
 * concerned.
 */
#include "platform/widgets/dialogs/private/recordeditoroptions.h"

#include "platform/widgets/dialogs/jsonoptions.h"

#include <QJsonArray>

namespace widgets {

RecordEditorOptions RecordEditorOptions::fromJson(const QJsonObject& object)
{
    const QString section = QStringLiteral("Редактор данных");
    const JsonOptions json(object, section,
                           {QStringLiteral("caption"), QStringLiteral("fields"), QStringLiteral("alphabetical"),
                            QStringLiteral("sameWidth"), QStringLiteral("labelsBeneath"),
                            QStringLiteral("enterMovesOn"), QStringLiteral("stayOnTop")});
    RecordEditorOptions options;
    options.caption = json.text(QStringLiteral("caption"), options.caption);
    options.alphabetical = json.flag(QStringLiteral("alphabetical"), false);
    options.sameWidth = json.flag(QStringLiteral("sameWidth"), false);
    options.labelsBeneath = json.flag(QStringLiteral("labelsBeneath"), false);
    options.enterMovesOn = json.flag(QStringLiteral("enterMovesOn"), false);
    options.stayOnTop = json.flag(QStringLiteral("stayOnTop"), false);
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    // An absent key is fine and gives no entries, because toArray() of an undefined value is an
    // empty array. Any other non-array, null included, is refused.
    if (!fields.isUndefined() && !fields.isArray())
        json.refuse(QStringLiteral("fields"), QStringLiteral("должно быть списком"));
    const QJsonArray list = fields.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Numbered from 1 for people: the element at i = 0 becomes "Редактор данных, поле 1".
        const QString where = QStringLiteral("%1, поле %2").arg(section).arg(i + 1);
        // Checked first because toObject() turns a non-object into an empty object, which would be
        // reported as a missing name instead.
        if (!list[i].isObject())
            JsonOptions({}, where, {}).refuse(QStringLiteral("fields"), QStringLiteral("должно быть объектом"));
        const JsonOptions item(
            list[i].toObject(), where,
            {QStringLiteral("field"), QStringLiteral("label"), QStringLiteral("width"), QStringLiteral("memo")});
        RecordEditorField field;
        // Trimmed before the check below, so a name made only of blanks counts as not given.
        field.field = item.text(QStringLiteral("field"), {}).trimmed();
        if (field.field.isEmpty())
            item.refuse(QStringLiteral("field"), QStringLiteral("не задано"));
        field.label = item.text(QStringLiteral("label"), {});
        field.width = item.count(QStringLiteral("width"), 1, 500, 0);
        field.memo = item.flag(QStringLiteral("memo"), false);
        options.fields.push_back(field);
    }
    return options;
}

} // namespace widgets
