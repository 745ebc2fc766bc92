/*
 * Turns the JSON description of a grid's columns into a ColumnLayout and works out how its titles
 * and groups share the header. load passes a file's bytes to fromJson, which reads the options and
 * then the columns, handing each nested piece to a reader of its own. The readers share no state:
 * they take a JSON value and a text that says where it stands, for the error message. The first
 * bad value throws Error, so a caller gets a complete layout or none. Unknown keys are refused,
 * and optional ones fall back to defaults. groupRuns and titleBands work on columns already read.
 */
#include "platform/widgets/grid/columnlayout.h"

#include "platform/engine/schema.h"
#include "platform/widgets/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace widgets {

namespace {

constexpr int maxTitleLines = 20;
// Bounds both the grid's own columns and the columns of a lookup list.
constexpr int maxWidth = 1000;
constexpr int maxListRows = 100;

// Being noreturn, it lets the readers go straight on after a failed check, with no return of their
// own.
[[noreturn]] void refuse(const QString& text)
{
    throw widgets::Error(QStringLiteral("Макет колонок: ") + text);
}

// Columns are indexed from 0 but counted from 1 in messages: index 0 reads "колонка 1".
QString columnPlace(int column)
{
    return QStringLiteral("колонка %1").arg(column + 1);
}

// Makes a misspelled key an error instead of a setting silently left at its default. An empty
// place, used for the root object, leaves out the leading "place, " part. A new key has to be
// added to the caller's list as well as read.
void refuseUnknownKeys(const QJsonObject& object, const QStringList& known, const QString& place)
{
    for (const QString& key : object.keys()) {
        if (!known.contains(key))
            refuse(QStringLiteral("%1неизвестный ключ \"%2\"")
                       .arg(place.isEmpty() ? QString() : place + QStringLiteral(", "), key));
    }
}

// The fallback stands in only for a missing or null key. An empty string in the file is returned
// as it is, so callers that need a value check for emptiness themselves. Numbers and flags are
// refused, not converted to text.
QString readText(const QJsonObject& object, const QString& key, const QString& place, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        refuse(QStringLiteral("%1, \"%2\" должно быть строкой").arg(place, key));
    return value.toString();
}

// Only a JSON true or false counts; 0, 1 and "true" in quotes are refused.
bool readFlag(const QJsonObject& object, const QString& key, const QString& place, bool fallback = false)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        refuse(QStringLiteral("%1, \"%2\" должно быть true или false").arg(place, key));
    return value.toBool();
}

// Accepts whole numbers from low to high, both ends included. With 1 to 1000, 80 and 80.0 pass,
// while 80.5 is refused because the cast to int gives 80. The fallback is returned without a range
// check.
int readCount(const QJsonValue& value, const QString& what, int low, int high, int fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    // A value that is not a number becomes -1 here; the isDouble test below is what refuses it,
    // whatever the range.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number != static_cast<int>(number) || number < low || number > high)
        refuse(QStringLiteral("%1 должно быть целым числом от %2 до %3").arg(what).arg(low).arg(high));
    return static_cast<int>(number);
}

GridOptions readOptions(const QJsonValue& value)
{
    GridOptions options;
    if (value.isUndefined() || value.isNull())
        return options;
    if (!value.isObject())
        refuse(QStringLiteral("\"options\" должно быть объектом"));
    const QJsonObject object = value.toObject();
    // One table drives both the reading and the list of known keys, so a new flag needs just a row
    // here and its member in GridOptions.
    const std::pair<const char*, bool GridOptions::*> flags[] = {
        {"wordWrap", &GridOptions::wordWrap},
        {"wholeRowsOnly", &GridOptions::wholeRowsOnly},
        {"resizableRows", &GridOptions::resizableRows},
        {"resizableColumns", &GridOptions::resizableColumns},
        {"proportionalColumns", &GridOptions::proportionalColumns},
        {"proportionalIndicator", &GridOptions::proportionalIndicator},
        {"unlimitedColumnWidth", &GridOptions::unlimitedColumnWidth},
        {"indicatorRowLines", &GridOptions::indicatorRowLines},
        {"alternatingRows", &GridOptions::alternatingRows},
        {"navyCurrentRow", &GridOptions::navyCurrentRow},
        {"cellHints", &GridOptions::cellHints},
        {"wrappedHints", &GridOptions::wrappedHints},
        {"tabBetweenCells", &GridOptions::tabBetweenCells},
        {"enterMovesToNextCell", &GridOptions::enterMovesToNextCell},
        {"confirmCancel", &GridOptions::confirmCancel},
    };
    QStringList known;
    for (const auto& [key, member] : flags) {
        known << QLatin1String(key);
        // The member's current value serves as the fallback, so a flag left out keeps the default
        // that GridOptions gives it.
        options.*member = readFlag(object, QLatin1String(key), QStringLiteral("\"options\""), options.*member);
    }
    refuseUnknownKeys(object, known, QStringLiteral("\"options\""));
    return options;
}

// Never returns an empty list: a missing, null or empty "columns" is refused. readEditor relies on
// this when it takes the first column.
std::vector<LookupColumn> readLookupColumns(const QJsonValue& value, const QString& place)
{
    if (!value.isArray() || value.toArray().isEmpty())
        refuse(QStringLiteral("%1, \"columns\" должен быть непустым списком").arg(place));
    std::vector<LookupColumn> columns;
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        const QString at = QStringLiteral("%1, колонка списка %2").arg(place).arg(i + 1);
        if (!array.at(i).isObject())
            refuse(QStringLiteral("%1 должна быть объектом").arg(at));
        const QJsonObject object = array.at(i).toObject();
        refuseUnknownKeys(object, {QStringLiteral("field"), QStringLiteral("width"), QStringLiteral("title")}, at);
        LookupColumn column;
        column.field = readText(object, QStringLiteral("field"), at).trimmed();
        if (column.field.isEmpty())
            refuse(QStringLiteral("%1 без поля \"field\"").arg(at));
        column.width = readCount(object.value(QStringLiteral("width")), QStringLiteral("%1, \"width\"").arg(at), 1,
                                 maxWidth, column.width);
        // Without a title the column is headed by its field name; an empty title in the file stays
        // empty.
        column.title = readText(object, QStringLiteral("title"), at, column.field);
        columns.push_back(std::move(column));
    }
    return columns;
}

// A missing or null "editor" gives a default CellEditor. Otherwise "kind" is required, and it
// decides which other keys are allowed: "step", for example, is accepted with "spin" and refused
// with "text". That is why the unknown keys are checked inside each branch and not once at the
// top.
CellEditor readEditor(const QJsonValue& value, const QString& column)
{
    CellEditor editor;
    if (value.isUndefined() || value.isNull())
        return editor;
    const QString place = column + QStringLiteral(", \"editor\"");
    if (!value.isObject())
        refuse(QStringLiteral("%1 должен быть объектом").arg(place));
    const QJsonObject object = value.toObject();
    const QString kind = readText(object, QStringLiteral("kind"), place);
    if (kind == QLatin1String("text")) {
        editor.kind = CellEditor::Kind::Text;
        refuseUnknownKeys(object, {QStringLiteral("kind")}, place);
    } else if (kind == QLatin1String("date")) {
        editor.kind = CellEditor::Kind::Date;
        refuseUnknownKeys(object, {QStringLiteral("kind")}, place);
    } else if (kind == QLatin1String("spin")) {
        editor.kind = CellEditor::Kind::Spin;
        refuseUnknownKeys(object, {QStringLiteral("kind"), QStringLiteral("step")}, place);
        const QJsonValue step = object.value(QStringLiteral("step"));
        if (!step.isUndefined()) {
            // The step may be a fraction, so readCount does not fit; it must be above 0 and at
            // most 1e6.
            if (!step.isDouble() || step.toDouble() <= 0 || step.toDouble() > 1e6)
                refuse(QStringLiteral("%1, \"step\" должно быть положительным числом").arg(place));
            editor.step = step.toDouble();
        }
    } else if (kind == QLatin1String("lookup")) {
        editor.kind = CellEditor::Kind::Lookup;
        refuseUnknownKeys(object,
                          {QStringLiteral("kind"), QStringLiteral("table"), QStringLiteral("columns"),
                           QStringLiteral("value"), QStringLiteral("search"), QStringLiteral("where"),
                           QStringLiteral("order"), QStringLiteral("rows")},
                          place);
        editor.table = readText(object, QStringLiteral("table"), place).trimmed();
        if (editor.table.isEmpty())
            refuse(QStringLiteral("%1 без таблицы \"table\"").arg(place));
        editor.columns = readLookupColumns(object.value(QStringLiteral("columns")), place);
        editor.valueField = readText(object, QStringLiteral("value"), place).trimmed();
        // With a single column its field is the obvious value. With several the choice would be a
        // guess, so the file has to name one.
        if (editor.valueField.isEmpty()) {
            if (editor.columns.size() > 1)
                refuse(QStringLiteral("%1: при нескольких колонках нужно \"value\"").arg(place));
            editor.valueField = editor.columns.front().field;
        }
        // Read after valueField is settled, since that is the fallback: a one-column list on
        // "name" with neither key searches by "name" too.
        editor.searchField = readText(object, QStringLiteral("search"), place, editor.valueField).trimmed();
        editor.order = readText(object, QStringLiteral("order"), place).trimmed();
        editor.rows = readCount(object.value(QStringLiteral("rows")), place + QStringLiteral(", \"rows\""), 1,
                                maxListRows, editor.rows);
        const QJsonValue where = object.value(QStringLiteral("where"));
        if (!where.isUndefined() && !where.isNull()) {
            if (!where.isObject())
                refuse(QStringLiteral("%1, \"where\" должно быть объектом").arg(place));
            const QJsonObject conditions = where.toObject();
            // QJsonObject keeps its keys sorted, so the conditions come out in key order, not in
            // the order of the file. Null, lists and nested objects are refused as values.
            for (auto it = conditions.begin(); it != conditions.end(); ++it) {
                if (!it->isString() && !it->isDouble() && !it->isBool())
                    refuse(QStringLiteral("%1, \"where\": значение \"%2\" должно быть числом, строкой или true/false")
                               .arg(place, it.key()));
                editor.where.emplace_back(it.key(), it->toVariant());
            }
        }
    } else {
        refuse(QStringLiteral("%1, \"kind\" должно быть \"text\", \"date\", \"spin\" или \"lookup\"").arg(place));
    }
    return editor;
}

// The index serves only to name the column in messages. A field name is required and is trimmed
// first, so one made of spaces counts as missing.
GridColumn readColumn(const QJsonValue& value, int index)
{
    const QString place = columnPlace(index);
    if (!value.isObject())
        refuse(QStringLiteral("%1 должна быть объектом").arg(place));
    const QJsonObject object = value.toObject();
    refuseUnknownKeys(object,
                      {QStringLiteral("field"), QStringLiteral("width"), QStringLiteral("title"),
                       QStringLiteral("group"), QStringLiteral("checkbox"), QStringLiteral("checkedText"),
                       QStringLiteral("uncheckedText"), QStringLiteral("readOnly"), QStringLiteral("masked"),
                       QStringLiteral("editor")},
                      place);
    GridColumn result;
    result.field = readText(object, QStringLiteral("field"), place).trimmed();
    if (result.field.isEmpty())
        refuse(QStringLiteral("%1 без поля \"field\"").arg(place));
    result.width = readCount(object.value(QStringLiteral("width")), QStringLiteral("%1, \"width\"").arg(place), 1,
                             maxWidth, result.width);
    result.title = readText(object, QStringLiteral("title"), place, result.field);
    result.group = readText(object, QStringLiteral("group"), place);
    result.checkbox = readFlag(object, QStringLiteral("checkbox"), place);
    result.checkedText = readText(object, QStringLiteral("checkedText"), place);
    result.uncheckedText = readText(object, QStringLiteral("uncheckedText"), place);
    // The two texts must be both filled or both empty; an empty string counts as not given.
    if (result.checkedText.isEmpty() != result.uncheckedText.isEmpty())
        refuse(QStringLiteral("%1: \"checkedText\" и \"uncheckedText\" задаются вместе").arg(place));
    // The pair of texts turns the checkbox on by itself, even where the file says "checkbox":
    // false.
    if (!result.checkedText.isEmpty())
        result.checkbox = true;
    result.readOnly = readFlag(object, QStringLiteral("readOnly"), place);
    result.masked = readFlag(object, QStringLiteral("masked"), place);
    result.editor = readEditor(object.value(QStringLiteral("editor")), place);
    return result;
}

} // namespace

QStringList ColumnLayout::fieldNames() const
{
    QStringList names;
    for (const GridColumn& column : columns)
        names << column.field;
    return names;
}

// Returns the first match, or -1 when no column has the field. Names are compared with
// engine::sameName, and since fromJson looks for duplicates through this method, both follow the
// same idea of equal names.
int ColumnLayout::columnOfField(const QString& field) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (engine::sameName(columns[i].field, field))
            return static_cast<int>(i);
    }
    return -1;
}

// Throws Error on malformed JSON, on a root that is not an object and on any value a reader
// refuses. "columns" is the one required key; "titleLines" defaults to 1.
ColumnLayout ColumnLayout::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw widgets::Error(QStringLiteral("Макет колонок: ошибка разбора в позиции %1: %2")
                                 .arg(parseError.offset)
                                 .arg(parseError.errorString()));
    if (!document.isObject())
        throw widgets::Error(QStringLiteral("Макет колонок: ожидался объект с ключами \"titleLines\" и \"columns\""));
    const QJsonObject root = document.object();
    refuseUnknownKeys(root, {QStringLiteral("titleLines"), QStringLiteral("options"), QStringLiteral("columns")}, {});
    ColumnLayout layout;
    layout.titleLines =
        readCount(root.value(QStringLiteral("titleLines")), QStringLiteral("\"titleLines\""), 1, maxTitleLines, 1);
    layout.options = readOptions(root.value(QStringLiteral("options")));
    const QJsonValue columns = root.value(QStringLiteral("columns"));
    if (!columns.isArray() || columns.toArray().isEmpty())
        throw widgets::Error(QStringLiteral("Макет колонок: \"columns\" должен быть непустым списком"));
    const QJsonArray array = columns.toArray();
    for (int i = 0; i < array.size(); ++i) {
        GridColumn column = readColumn(array.at(i), i);
        // The check comes before the column is added; afterwards the column would find itself and
        // every layout would be refused.
        if (layout.columnOfField(column.field) >= 0)
            throw widgets::Error(QStringLiteral("Макет колонок: поле \"%1\" указано дважды").arg(column.field));
        layout.columns.push_back(std::move(column));
    }
    return layout;
}

// Errors from fromJson do not know the file, so they are caught and thrown again with the path in
// brackets. The failure to open is thrown outside the try block because its text already has the
// path.
ColumnLayout ColumnLayout::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw widgets::Error(QStringLiteral("Не удалось открыть макет колонок %1: %2").arg(path, file.errorString()));
    try {
        return fromJson(file.readAll());
    } catch (const widgets::Error& error) {
        throw widgets::Error(QStringLiteral("%1 (%2)").arg(error.message(), path));
    }
}

// "~" marks a line break: "Цена~руб" gives two lines. An empty title still gives one empty line,
// so the list is never empty.
QStringList titleLines(const QString& title)
{
    return title.split(QLatin1Char('~'));
}

// Joins neighbouring columns of the same group into runs with inclusive first and last indexes.
// Groups A, A, none, A, B give A over 0 to 1, A over 3 to 3 and B over 4 to 4: a column without a
// group, or with another one, ends the run, so one name can appear in several runs. The names are
// compared exactly.
std::vector<GroupRun> groupRuns(const std::vector<GridColumn>& columns)
{
    std::vector<GroupRun> runs;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString& group = columns[i].group;
        if (group.isEmpty())
            continue;
        const int column = static_cast<int>(i);
        // Ungrouped columns add no run, so the last run may end further back; comparing with
        // column - 1 keeps a group from stretching across the gap.
        if (!runs.empty() && runs.back().last == column - 1 && runs.back().group == group)
            runs.back().last = column;
        else
            runs.push_back({column, column, group});
    }
    return runs;
}

// Splits the header's lines between a band for groups and one for column titles; the two add up to
// the total. The tallest group sets the height of its band. With titleLines 2 and a group of two
// lines, the group band is cut to 1 and the titles keep 1.
TitleBands titleBands(const ColumnLayout& layout)
{
    TitleBands bands;
    for (const GridColumn& column : layout.columns) {
        if (!column.group.isEmpty())
            bands.groupLines = std::max<int>(bands.groupLines, titleLines(column.group).size());
    }
    // fromJson already keeps titleLines at 1 or more; this covers a layout filled in by other
    // means, where 0 would make the limit below negative.
    const int total = std::max(layout.titleLines, 1);
    // A group band never takes the last line: the columns' own titles need one.
    bands.groupLines = std::min(bands.groupLines, total - 1);
    bands.titleLines = total - bands.groupLines;
    return bands;
}

} // namespace widgets
