/*
 * Turns the JSON table of register pages into PageSettings values. loadPageSettings reads the file
 * and passes each element of its "pages" list to readPage, together with a text that names the
 * file and the page's position for error messages. Optional keys fall back to the defaults given
 * beside them, and the result keeps the order of the list. PageSettings::name later answers
 * lookups by toolbar key and throws for a key the page does not name.
 */
#include "workstation/gui/registers/registerpagesettings.h"

#include "platform/widgets/dialogs/jsonoptions.h"
#include "workstation/gui/error.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::registers {

namespace {

PageSettings readPage(const QString& where, const QJsonObject& object)
{
    const widgets::JsonOptions o(object, where,
                                 {u"page"_s, u"table"_s, u"layout"_s, u"multiSelectOn"_s, u"filterClearsMultiSelect"_s,
                                  u"titleClickSorts"_s, u"reportsRenumberFailure"_s, u"failedPostMessage"_s,
                                  u"importSettings"_s, u"fitColumnOnDividerDoubleClick"_s, u"hiddenTooltips"_s,
                                  u"names"_s, u"dialogs"_s});
    PageSettings p;
    p.page = o.count(u"page"_s, 1, 8, 0);
    p.table = o.required(u"table"_s);
    p.layout = o.required(u"layout"_s);
    p.multiSelectOn =
        o.choice(u"multiSelectOn"_s,
                 std::vector<std::pair<QString, MultiSelectTrigger>>{{u"mousePress"_s, MultiSelectTrigger::MousePress},
                                                                     {u"mouseMove"_s, MultiSelectTrigger::MouseMove}},
                 MultiSelectTrigger::MousePress);
    p.filterClearsMultiSelect = o.flag(u"filterClearsMultiSelect"_s, false);
    p.titleClickSorts = o.flag(u"titleClickSorts"_s, true);
    p.reportsRenumberFailure = o.flag(u"reportsRenumberFailure"_s, true);
    p.failedPostMessage = o.text(u"failedPostMessage"_s, {});
    p.importSettings = o.text(u"importSettings"_s, {});
    p.fitColumnOnDividerDoubleClick = o.flag(u"fitColumnOnDividerDoubleClick"_s, false);
    p.hiddenTooltips = o.texts(u"hiddenTooltips"_s);

    const QJsonObject names = o.section(u"names"_s);
    // The section's own keys are passed as the accepted ones, so a page may name whatever keys it
    // holds. A misspelt key therefore passes here and shows up only when name() is asked for the
    // right one.
    const widgets::JsonOptions named(names, where + u", names"_s, names.keys());
    for (const QString& key : names.keys())
        p.names[key] = named.required(key);
    p.dialogs = widgets::DialogPresets::fromJson(o.section(u"dialogs"_s));
    return p;
}

} // namespace

QString PageSettings::name(const QString& key) const
{
    const auto found = names.find(key);
    if (found == names.end())
        throw gui::Error(u"Страница журнала %1: нет имени для \"%2\""_s.arg(table, key));
    return found->second;
}

std::vector<PageSettings> loadPageSettings(const QString& path)
{
    const widgets::JsonOptions o(widgets::readJsonObject(path), path, {u"pages"_s});
    std::vector<PageSettings> pages;
    // size() is read before push_back adds the page, so the first element is labelled "страница 1"
    // and the third "страница 3".
    for (const QJsonValue& v : o.list(u"pages"_s))
        pages.push_back(readPage(u"%1, страница %2"_s.arg(path).arg(pages.size() + 1), o.element(u"pages"_s, v)));
    return pages;
}

} // namespace orvanta::registers
