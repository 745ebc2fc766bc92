/*
 * Turns the JSON form of the reference page into a checked ReferencePageLayout. load() reads a
 * file and passes its object on as text to fromJson(), which takes the sizes first and then walks
 * the tabs, with readSlots() filling each band. One set of placed tables runs through all the
 * tabs; it shows both a list placed twice and a list left out. A form that breaks a rule ends in
 * an exception, so the caller gets a whole layout or none.
 */
#include "workstation/gui/references/private/referencepagelayout.h"

#include "data-model/referencelists.h"
#include "platform/widgets/dialogs/jsonoptions.h"
#include "workstation/gui/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::references {

namespace {

constexpr int maxPixels = 10000;
constexpr int maxCharacters = 500;

// Reads one band's three slots in order. An empty string leaves its slot blank and is not entered
// in placed, so blanks may repeat while a table may not.
std::array<QString, 3> readSlots(const widgets::JsonOptions& tab, const QString& band, std::set<QString>& placed)
{
    const QJsonValue value = tab.object().value(band);
    if (!value.isArray() || value.toArray().size() != 3)
        tab.refuse(band, u"должно быть списком из трёх таблиц (слева, в середине, справа)"_s);
    std::array<QString, 3> result;
    for (int slot = 0; slot < 3; ++slot) {
        const QJsonValue entry = value.toArray().at(slot);
        if (!entry.isString())
            tab.refuse(band, u"имя таблицы должно быть строкой"_s);
        const QString table = entry.toString();
        if (table.isEmpty())
            continue;
        const datamodel::ReferencePageList* list = datamodel::findReferencePageList(table);
        // refuse() has to leave by an exception, as list is dereferenced right after.
        if (!list)
            tab.refuse(band, u"нет справочника \"%1\""_s.arg(table));
        // The set is shared by both bands of every tab, so a second placing is caught wherever the
        // first one was.
        if (!placed.insert(list->table).second)
            tab.refuse(band, u"справочник \"%1\" уже размещён"_s.arg(table));
        // The slot gets the data model's spelling of the name, not the form's; the final check
        // looks up that same spelling.
        result[std::size_t(slot)] = list->table;
    }
    return result;
}

} // namespace

ReferencePageLayout ReferencePageLayout::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Text that parses well but has an array at its root is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw gui::Error(
            u"Страница справочников: ошибка разбора в позиции %1: %2"_s.arg(error.offset).arg(error.errorString()));
    const QString section = u"Страница справочников"_s;
    const widgets::JsonOptions root(document.object(), section,
                                    {u"designHeight"_s, u"lowerBandHeight"_s, u"leftSlotWidth"_s, u"rightSlotWidth"_s,
                                     u"sequenceWidth"_s, u"valueWidths"_s, u"singleColumnWidth"_s, u"tabs"_s});
    ReferencePageLayout layout;
    layout.designHeight = root.count(u"designHeight"_s, 1, maxPixels, layout.designHeight);
    // The upper bound is the designHeight read just above, so that one must be read first: with
    // 600 there, the range here is 1 to 600.
    layout.lowerBandHeight = root.count(u"lowerBandHeight"_s, 1, layout.designHeight, layout.lowerBandHeight);
    layout.leftSlotWidth = root.count(u"leftSlotWidth"_s, 1, maxPixels, layout.leftSlotWidth);
    layout.rightSlotWidth = root.count(u"rightSlotWidth"_s, 1, maxPixels, layout.rightSlotWidth);
    layout.sequenceWidth = root.count(u"sequenceWidth"_s, 1, maxCharacters, layout.sequenceWidth);
    layout.singleColumnWidth = root.count(u"singleColumnWidth"_s, 1, maxCharacters, layout.singleColumnWidth);
    // With no valueWidths in the form, toObject() gives an empty object, and the three counts
    // below still run on it.
    const widgets::JsonOptions widths(root.object().value(u"valueWidths"_s).toObject(), section + u", valueWidths"_s,
                                      {u"left"_s, u"middle"_s, u"right"_s});
    layout.valueWidths = {widths.count(u"left"_s, 1, maxCharacters, 44),
                          widths.count(u"middle"_s, 1, maxCharacters, 43),
                          widths.count(u"right"_s, 1, maxCharacters, 41)};

    const QJsonValue tabs = root.object().value(u"tabs"_s);
    if (!tabs.isArray() || tabs.toArray().isEmpty())
        root.refuse(u"tabs"_s, u"должно быть непустым списком вкладок"_s);
    std::set<QString> placed;
    int number = 0;
    for (const QJsonValue& value : tabs.toArray()) {
        // Counted up before use, so messages number the tabs from 1.
        const QString where = u"%1, вкладка %2"_s.arg(section).arg(++number);
        if (!value.isObject())
            root.refuse(u"tabs"_s, u"вкладка %1 должна быть объектом"_s.arg(number));
        const widgets::JsonOptions tab(value.toObject(), where, {u"name"_s, u"caption"_s, u"upper"_s, u"lower"_s});
        Tab t;
        t.name = tab.text(u"name"_s, {});
        t.caption = tab.text(u"caption"_s, {});
        // When both are missing, the message names the name.
        if (t.name.isEmpty() || t.caption.isEmpty())
            tab.refuse(t.name.isEmpty() ? u"name"_s : u"caption"_s, u"не задано"_s);
        t.upper = readSlots(tab, u"upper"_s, placed);
        t.lower = readSlots(tab, u"lower"_s, placed);
        layout.tabs.push_back(std::move(t));
    }
    // Can run only after the last tab. A list added to referencePageLists() makes a form that does
    // not place it fail here, so the data model and the form have to change together.
    for (const datamodel::ReferencePageList& list : datamodel::referencePageLists()) {
        if (!placed.contains(list.table))
            root.refuse(u"tabs"_s, u"справочник \"%1\" не размещён"_s.arg(list.table));
    }
    return layout;
}

ReferencePageLayout ReferencePageLayout::load(const QString& path)
{
    // Written back to text so that a file passes through the very checks fromJson() makes.
    return fromJson(QJsonDocument(widgets::readJsonObject(path)).toJson());
}

} // namespace orvanta::references
