/*
 * Reads the search dialog's settings from a JSON object, handing the struct's own initial values
 * to the reader as fallbacks, so most defaults are written only in the header.
 */
#include "platform/widgets/dialogs/searchoptions.h"

#include "platform/widgets/dialogs/jsonoptions.h"

namespace widgets {

SearchOptions SearchOptions::fromJson(const QJsonObject& object)
{
    const JsonOptions json(object, QStringLiteral("Поиск"),
                           {QStringLiteral("caption"), QStringLiteral("field"), QStringLiteral("fields"),
                            QStringLiteral("match"), QStringLiteral("caseSensitive"), QStringLiteral("defaultButton"),
                            QStringLiteral("tolerance")});
    SearchOptions options;
    options.caption = json.text(QStringLiteral("caption"), options.caption);
    // Names are taken as written, since no working copy is at hand here; the SearchDialog
    // constructor resolves them against its copy.
    options.field = json.text(QStringLiteral("field"), {});
    options.fields = json.texts(QStringLiteral("fields"));
    options.match = readMatch(json, QStringLiteral("match"), options.match);
    options.caseSensitive = json.flag(QStringLiteral("caseSensitive"), options.caseSensitive);
    options.defaultButton = json.choice<Button>(
        QStringLiteral("defaultButton"),
        {{QStringLiteral("findFirst"), Button::FindFirst}, {QStringLiteral("findNext"), Button::FindNext}},
        options.defaultButton);
    // Passed with 0 and 1e9 as bounds; SearchDialog::find() hands the result on to the matcher.
    options.tolerance = json.number(QStringLiteral("tolerance"), 0, 1e9, options.tolerance);
    return options;
}

} // namespace widgets
