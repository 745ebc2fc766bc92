#include "workstation/gui/registers/registerpagesettings.h"

#include "platform/widgets/dialogs/jsonoptions.h"
#include "workstation/gui/error.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {

QJsonArray listOf(const widgets::JsonOptions& options, const QString& key)
{
    const QJsonValue value = options.object().value(key);
    if (!value.isArray())
        options.refuse(key, u"должно быть списком"_s);
    return value.toArray();
}

QJsonObject objectOf(const widgets::JsonOptions& options, const QString& key)
{
    const QJsonValue value = options.object().value(key);
    if (!value.isObject())
        options.refuse(key, u"должно быть объектом"_s);
    return value.toObject();
}

QJsonObject element(const widgets::JsonOptions& options, const QString& key, const QJsonValue& value)
{
    if (!value.isObject())
        options.refuse(key, u"элементы должны быть объектами"_s);
    return value.toObject();
}

QString required(const widgets::JsonOptions& options, const QString& key)
{
    const QString value = options.text(key, {});
    if (value.isEmpty())
        options.refuse(key, u"не задано"_s);
    return value;
}

PageSettings readPage(const QString& where, const QJsonObject& object)
{
    const widgets::JsonOptions o(object, where,
                                 {u"page"_s, u"table"_s, u"layout"_s, u"multiSelectOn"_s, u"filterClearsMultiSelect"_s, u"titleClickSorts"_s,
                                  u"reportsRenumberFailure"_s, u"failedPostMessage"_s, u"importSettings"_s,
                                  u"fitColumnOnDividerDoubleClick"_s, u"hiddenTooltips"_s, u"names"_s,
                                  u"dialogs"_s});
    PageSettings p;
    p.page = o.count(u"page"_s, 1, 8, 0);
    p.table = required(o, u"table"_s);
    p.layout = required(o, u"layout"_s);
    p.multiSelectOn = o.choice(u"multiSelectOn"_s,
                               std::vector<std::pair<QString, MultiSelectTrigger>>{
                                   {u"mousePress"_s, MultiSelectTrigger::MousePress},
                                   {u"mouseMove"_s, MultiSelectTrigger::MouseMove}},
                               MultiSelectTrigger::MousePress);
    p.filterClearsMultiSelect = o.flag(u"filterClearsMultiSelect"_s, false);
    p.titleClickSorts = o.flag(u"titleClickSorts"_s, true);
    p.reportsRenumberFailure = o.flag(u"reportsRenumberFailure"_s, true);
    p.failedPostMessage = o.text(u"failedPostMessage"_s, {});
    p.importSettings = o.text(u"importSettings"_s, {});
    p.fitColumnOnDividerDoubleClick = o.flag(u"fitColumnOnDividerDoubleClick"_s, false);
    p.hiddenTooltips = o.texts(u"hiddenTooltips"_s);

    const QJsonObject names = objectOf(o, u"names"_s);
    const widgets::JsonOptions named(names, where + u", names"_s, names.keys());
    for (const QString& key : names.keys())
        p.names[key] = required(named, key);
    p.dialogs = widgets::DialogPresets::fromJson(objectOf(o, u"dialogs"_s));
    return p;
}

} // namespace

const ToolbarControl* ToolbarSettings::control(const QString& key) const
{
    for (const ToolbarControl& c : controls) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

QString PageSettings::name(const QString& key) const
{
    const auto found = names.find(key);
    if (found == names.end())
        throw gui::Error(u"Страница журнала %1: нет имени для \"%2\""_s.arg(table, key));
    return found->second;
}

ToolbarSettings loadToolbarSettings(const QString& path)
{
    const widgets::JsonOptions o(widgets::readJsonObject(path), path,
                                 {u"height"_s, u"navigatorButtonSize"_s, u"navigatorHints"_s, u"controls"_s});
    ToolbarSettings settings;
    settings.height = o.count(u"height"_s, 1, 200, settings.height);
    settings.navigatorButtonSize = o.count(u"navigatorButtonSize"_s, 1, 200, settings.navigatorButtonSize);
    settings.navigatorHints = o.texts(u"navigatorHints"_s);
    for (const QJsonValue& v : listOf(o, u"controls"_s)) {
        const widgets::JsonOptions c(element(o, u"controls"_s, v), path + u", controls"_s,
                                     {u"key"_s, u"caption"_s, u"filteredCaption"_s, u"tooltip"_s, u"icon"_s, u"width"_s,
                                      u"minimum"_s, u"maximum"_s, u"value"_s});
        ToolbarControl control;
        control.key = required(c, u"key"_s);
        control.caption = c.text(u"caption"_s, {});
        control.filteredCaption = c.text(u"filteredCaption"_s, {});
        control.tooltip = c.text(u"tooltip"_s, {});
        control.icon = c.text(u"icon"_s, {});
        control.width = c.count(u"width"_s, 0, 500, 0);
        control.minimum = c.count(u"minimum"_s, 0, 1000, 0);
        control.maximum = c.count(u"maximum"_s, 0, 1000, 0);
        control.value = c.count(u"value"_s, 0, 1000, 0);
        settings.controls.push_back(std::move(control));
    }
    return settings;
}

std::vector<PageSettings> loadPageSettings(const QString& path)
{
    const widgets::JsonOptions o(widgets::readJsonObject(path), path, {u"pages"_s});
    std::vector<PageSettings> pages;
    for (const QJsonValue& v : listOf(o, u"pages"_s))
        pages.push_back(readPage(u"%1, страница %2"_s.arg(path).arg(pages.size() + 1), element(o, u"pages"_s, v)));
    return pages;
}

} // namespace registers
