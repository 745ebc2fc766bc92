/*
 * Splits one JSON object into three sections and has each options type read its own. load() adds
 * the reading of the file and puts its path into the error text.
 */
#include "platform/widgets/dialogs/dialogpresets.h"

#include "platform/widgets/dialogs/jsonoptions.h"
#include "platform/widgets/error.h"

namespace widgets {

DialogPresets DialogPresets::fromJson(const QJsonObject& object)
{
    const JsonOptions json(object, QStringLiteral("Диалоги"),
                           {QStringLiteral("filter"), QStringLiteral("search"), QStringLiteral("recordEditor")});
    const auto section = [&json](const QString& key) {
        const QJsonValue value = json.object().value(key);
        // An absent section is allowed and becomes an empty object; a present one of another type
        // is refused, as toObject() would silently turn it into an empty object too.
        if (!value.isUndefined() && !value.isObject())
            json.refuse(key, QStringLiteral("должно быть объектом"));
        return value.toObject();
    };
    DialogPresets presets;
    presets.filter = FilterOptions::fromJson(section(QStringLiteral("filter")));
    presets.search = SearchOptions::fromJson(section(QStringLiteral("search")));
    presets.recordEditor = RecordEditorOptions::fromJson(section(QStringLiteral("recordEditor")));
    return presets;
}

DialogPresets DialogPresets::load(const QString& path)
{
    try {
        return fromJson(readJsonObject(path));
    } catch (const widgets::Error& error) {
        // A message that already begins with the path goes on unchanged, so the path is not
        // written twice.
        if (error.message().startsWith(path))
            throw;
        throw widgets::Error(QStringLiteral("%1: %2").arg(path, error.message()));
    }
}

} // namespace widgets
