/*
 * Reads the form of the stream entry pages from JSON into settings and checks every table and
 * field name in it against the data model. loadPageSettings walks the pages, readPage the parts of
 * one page, and readInput the inputs, each passing down a text that says where in the form it
 * stands, so that a refusal can name the place. The readers go on to use a value right after its
 * check, so they depend on refuse not returning. Pages must come in the order of the register
 * chains, because the panel picks them by index.
 */
#include "workstation/gui/streamentry/private/streamentrysettings.h"

#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/error.h"
#include "platform/widgets/dialogs/jsonoptions.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::streamentry {

namespace {

using widgets::JsonOptions;

// A missing key gives an empty list, so a page may simply leave out its inputs. An explicit null
// is present but no array, and is refused.
QJsonArray listOf(const JsonOptions& o, const QString& key)
{
    const QJsonValue value = o.object().value(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        o.refuse(key, u"должно быть списком"_s);
    return value.toArray();
}

// The value is passed apart from the key because it may be an element of the list under that key.
// A missing value is no object either, so a button that is left out is refused here.
QJsonObject objectOf(const JsonOptions& o, const QString& key, const QJsonValue& value)
{
    if (!value.isObject())
        o.refuse(key, u"должно быть объектом"_s);
    return value.toObject();
}

// An absent key falls back to the empty text, so absent and empty are refused alike.
QString required(const JsonOptions& o, const QString& key)
{
    const QString value = o.text(key, {});
    if (value.isEmpty())
        o.refuse(key, u"не задано"_s);
    return value;
}

bool hasField(const std::vector<engine::Field>& fields, const QString& name)
{
    return std::any_of(fields.begin(), fields.end(),
                       [&](const engine::Field& f) { return engine::sameName(f.name, name); });
}

void requireField(const JsonOptions& o, const QString& key, const std::vector<engine::Field>& fields,
                  const QString& name)
{
    if (!hasField(fields, name))
        o.refuse(key, u"нет поля \"%1\""_s.arg(name));
}

ButtonSettings readButton(const JsonOptions& page, const QString& key)
{
    const JsonOptions o(objectOf(page, key, page.object().value(key)), key, {u"name"_s, u"caption"_s, u"hint"_s});
    return {required(o, u"name"_s), required(o, u"caption"_s), o.text(u"hint"_s, {})};
}

Input readInput(const QString& where, const QJsonObject& object, const std::vector<engine::Field>& registerFields)
{
    const JsonOptions o(
        object, where,
        {u"label"_s, u"kind"_s, u"target"_s, u"hint"_s, u"table"_s, u"field"_s, u"columns"_s, u"checksConnection"_s});
    Input input;
    input.label = required(o, u"label"_s);
    input.kind = o.choice(u"kind"_s,
                          std::vector<std::pair<QString, Input::Kind>>{{u"lookup"_s, Input::Kind::Lookup},
                                                                       {u"text"_s, Input::Kind::Text},
                                                                       {u"date"_s, Input::Kind::Date},
                                                                       {u"dateText"_s, Input::Kind::DateText}},
                          Input::Kind::Text);
    input.target = required(o, u"target"_s);
    // The target is a column of the register being filled in, while the field and columns of a
    // lookup, below, belong to the reference table.
    requireField(o, u"target"_s, registerFields, input.target);
    input.hint = o.text(u"hint"_s, {});
    input.checksConnection = o.flag(u"checksConnection"_s, false);
    // The remaining keys are read for a lookup only; on another kind their values are not looked
    // at.
    if (input.kind != Input::Kind::Lookup)
        return input;
    input.table = required(o, u"table"_s);
    input.field = required(o, u"field"_s);
    const engine::TableSchema* reference = datamodel::findTable(input.table);
    // This must end the reading, as the schema is dereferenced in the next step.
    if (!reference)
        o.refuse(u"table"_s, u"нет таблицы \"%1\""_s.arg(input.table));
    requireField(o, u"field"_s, reference->fields, input.field);
    for (const QJsonValue& c : listOf(o, u"columns"_s)) {
        const JsonOptions column(objectOf(o, u"columns"_s, c), where + u", columns"_s,
                                 {u"field"_s, u"width"_s, u"title"_s});
        widgets::LookupColumn lc;
        lc.field = required(column, u"field"_s);
        requireField(column, u"field"_s, reference->fields, lc.field);
        lc.width = column.count(u"width"_s, 1, 200, 10);
        // A column that gives only its field gets the field's name as its title.
        lc.title = column.text(u"title"_s, lc.field);
        input.columns.push_back(std::move(lc));
    }
    return input;
}

PageSettings readPage(const QString& where, const QJsonObject& object)
{
    const JsonOptions o(object, where, {u"sheet"_s, u"table"_s, u"inputs"_s, u"fill"_s, u"duplicate"_s, u"copied"_s});
    PageSettings page;
    page.sheet = required(o, u"sheet"_s);
    page.table = required(o, u"table"_s);
    // Checked before the register's fields are fetched by this name.
    if (!datamodel::findRegister(page.table))
        o.refuse(u"table"_s, u"нет журнала \"%1\""_s.arg(page.table));
    const std::vector<engine::Field> fields = datamodel::workingCopyFields(page.table);
    const QJsonArray inputs = listOf(o, u"inputs"_s);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        // Positions count from zero: the first input of the third page reads "pages[2], inputs[0]"
        // after the path.
        const QString at = u"%1, inputs[%2]"_s.arg(where).arg(i);
        page.inputs.push_back(readInput(at, objectOf(o, u"inputs"_s, inputs[i]), fields));
    }
    // A page without inputs needs only its sheet and table; its buttons and copied fields are
    // neither required nor read.
    if (page.isEmpty())
        return page;
    page.fill = readButton(o, u"fill"_s);
    page.duplicate = readButton(o, u"duplicate"_s);
    page.copied = o.texts(u"copied"_s);
    if (page.copied.isEmpty())
        o.refuse(u"copied"_s, u"не задано"_s);
    for (const QString& name : page.copied) {
        requireField(o, u"copied"_s, fields, name);
        // The identity and the row number belong to a single row, so a duplicate must not take
        // them over.
        if (engine::sameName(name, datamodel::identityColumn()) || engine::sameName(name, datamodel::rowNumberColumn()))
            o.refuse(u"copied"_s, u"поле \"%1\" не копируется"_s.arg(name));
    }
    return page;
}

} // namespace

std::vector<PageSettings> loadPageSettings(const QString& path)
{
    const QJsonObject root = widgets::readJsonObject(path);
    const JsonOptions o(root, path, {u"pages"_s});
    std::vector<PageSettings> pages;
    const QJsonArray list = listOf(o, u"pages"_s);
    for (qsizetype i = 0; i < list.size(); ++i)
        pages.push_back(readPage(u"%1, pages[%2]"_s.arg(path).arg(i), objectOf(o, u"pages"_s, list[i])));
    const auto& chains = datamodel::registerChains();
    if (pages.size() != chains.size())
        o.refuse(u"pages"_s, u"нужно %1 страниц"_s.arg(chains.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The comparison is exact, so a table name that differs only in case is refused. The
        // message counts pages from one, unlike the positions in the other refusals.
        if (pages[i].table != chains[i].table)
            o.refuse(u"pages"_s, u"страница %1 не для журнала \"%2\""_s.arg(i + 1).arg(chains[i].table));
    }
    return pages;
}

QString pagesForm()
{
    return u":/workstation/streamentry/pages.json"_s;
}

} // namespace orvanta::streamentry
