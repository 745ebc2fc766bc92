#include "workstation/gui/pagekit/toolbarsettings.h"

#include "platform/widgets/dialogs/jsonoptions.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

const ToolbarControl* ToolbarSettings::control(const QString& key) const
{
    for (const ToolbarControl& c : controls) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

ToolbarSettings loadToolbarSettings(const QString& path)
{
    const widgets::JsonOptions o(widgets::readJsonObject(path), path,
                                 {u"height"_s, u"navigatorButtonSize"_s, u"navigatorHints"_s, u"controls"_s});
    ToolbarSettings settings;
    settings.height = o.count(u"height"_s, 1, 200, settings.height);
    settings.navigatorButtonSize = o.count(u"navigatorButtonSize"_s, 1, 200, settings.navigatorButtonSize);
    settings.navigatorHints = o.texts(u"navigatorHints"_s);
    for (const QJsonValue& v : o.list(u"controls"_s)) {
        const widgets::JsonOptions c(o.element(u"controls"_s, v), path + u", controls"_s,
                                     {u"key"_s, u"caption"_s, u"filteredCaption"_s, u"tooltip"_s, u"icon"_s, u"width"_s,
                                      u"minimum"_s, u"maximum"_s, u"value"_s});
        ToolbarControl control;
        control.key = c.required(u"key"_s);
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

} // namespace orvanta::pagekit
