/*
 * Reads the column layout of a grid from JSON and works out how its header is divided between
 * group titles and column titles. load hands the file's bytes to fromJson, which builds the
 * columns one at a time through readColumn and throws engine::Error at the first thing it can't
 * accept. The reading is strict: unknown keys are refused, so a misspelt one is reported instead
 * of silently ignored. A layout read this way has at least one column and no field twice, whereas
 * groupRuns and titleBands also cope with columns put together in code.
 */
#include "columnlayout.h"

#include "engine/error.h"
#include "engine/schema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace widgets {

namespace {

constexpr int maxTitleLines = 20;
constexpr int maxWidth = 1000;

// Takes the 0-based index and shows it from 1: index 0 reads "колонка 1".
QString where(int column)
{
    return QStringLiteral("колонка %1").arg(column + 1);
}

// Null counts as missing here and in the two readers below. An empty string is a given value and
// is returned as it is, not replaced by fallback.
QString readText(const QJsonObject& object, const QString& key, int column, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw engine::Error(QStringLiteral("Макет колонок: %1, \"%2\" должно быть строкой").arg(where(column), key));
    return value.toString();
}

// A missing flag is false, and numbers such as 0 or 1 are not taken for flags.
bool readFlag(const QJsonObject& object, const QString& key, int column)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        throw engine::Error(QStringLiteral("Макет колонок: %1, \"%2\" должно быть true или false").arg(where(column), key));
    return value.toBool();
}

int readCount(const QJsonValue& value, const QString& what, int low, int high, int fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    const double number = value.toDouble(-1);
    // The cast drops the fraction, so 2.5 becomes 2, differs and is refused, while 2.0 passes as
    // 2. Both bounds are allowed values.
    if (!value.isDouble() || number != static_cast<int>(number) || number < low || number > high)
        throw engine::Error(QStringLiteral("Макет колонок: %1 должно быть целым числом от %2 до %3").arg(what).arg(low).arg(high));
    return static_cast<int>(number);
}

GridColumn readColumn(const QJsonValue& value, int column)
{
    if (!value.isObject())
        throw engine::Error(QStringLiteral("Макет колонок: %1 должна быть объектом").arg(where(column)));
    const QJsonObject object = value.toObject();
    // A key read further down must also be listed here, or each layout that uses it is refused.
    static const QStringList known = {QStringLiteral("field"), QStringLiteral("width"), QStringLiteral("title"),
                                      QStringLiteral("group"), QStringLiteral("checkbox"),
                                      QStringLiteral("readOnly"), QStringLiteral("masked")};
    for (const QString& key : object.keys()) {
        if (!known.contains(key))
            throw engine::Error(QStringLiteral("Макет колонок: %1, неизвестный ключ \"%2\"").arg(where(column), key));
    }
    GridColumn result;
    // Trimmed before it is stored, so " id " and "id" meet as the same field in the duplicate
    // check.
    result.field = readText(object, QStringLiteral("field"), column).trimmed();
    if (result.field.isEmpty())
        throw engine::Error(QStringLiteral("Макет колонок: %1 без поля \"field\"").arg(where(column)));
    // result.width still holds GridColumn's default at this point, which makes it the fallback.
    result.width = readCount(object.value(QStringLiteral("width")),
                             QStringLiteral("%1, \"width\"").arg(where(column)), 1, maxWidth, result.width);
    result.title = readText(object, QStringLiteral("title"), column, result.field);
    result.group = readText(object, QStringLiteral("group"), column);
    result.checkbox = readFlag(object, QStringLiteral("checkbox"), column);
    result.readOnly = readFlag(object, QStringLiteral("readOnly"), column);
    result.masked = readFlag(object, QStringLiteral("masked"), column);
    return result;
}

} // namespace

// Names come in column order, so the position in the list is the index of the column.
QStringList ColumnLayout::fieldNames() const
{
    QStringList names;
    for (const GridColumn& column : columns)
        names << column.field;
    return names;
}

// Compares with engine::sameName rather than ==, so field names match here by the engine's rule.
// Returns -1 when no column has the field.
int ColumnLayout::columnOfField(const QString& field) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (engine::sameName(columns[i].field, field))
            return static_cast<int>(i);
    }
    return -1;
}

ColumnLayout ColumnLayout::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw engine::Error(QStringLiteral("Макет колонок: ошибка разбора в позиции %1: %2")
                                .arg(parseError.offset).arg(parseError.errorString()));
    if (!document.isObject())
        throw engine::Error(QStringLiteral("Макет колонок: ожидался объект с ключами \"titleLines\" и \"columns\""));
    const QJsonObject root = document.object();
    for (const QString& key : root.keys()) {
        if (key != QLatin1String("titleLines") && key != QLatin1String("columns"))
            throw engine::Error(QStringLiteral("Макет колонок: неизвестный ключ \"%1\"").arg(key));
    }
    ColumnLayout layout;
    layout.titleLines = readCount(root.value(QStringLiteral("titleLines")), QStringLiteral("\"titleLines\""), 1,
                                  maxTitleLines, 1);
    // Unlike "titleLines", which falls back to 1, this key is required: missing, null and empty
    // lists all fail.
    const QJsonValue columns = root.value(QStringLiteral("columns"));
    if (!columns.isArray() || columns.toArray().isEmpty())
        throw engine::Error(QStringLiteral("Макет колонок: \"columns\" должен быть непустым списком"));
    const QJsonArray array = columns.toArray();
    for (int i = 0; i < array.size(); ++i) {
        GridColumn column = readColumn(array.at(i), i);
        // Has to run before push_back, or the column would find itself. With the third column
        // repeating the first, the lookup returns 0 and the layout is refused.
        if (layout.columnOfField(column.field) >= 0)
            throw engine::Error(QStringLiteral("Макет колонок: поле \"%1\" указано дважды").arg(column.field));
        layout.columns.push_back(std::move(column));
    }
    return layout;
}

ColumnLayout ColumnLayout::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw engine::Error(QStringLiteral("Не удалось открыть макет колонок %1: %2").arg(path, file.errorString()));
    // The parser's message lacks the path, so it is added here; the failure to open above already
    // names it.
    try {
        return fromJson(file.readAll());
    } catch (const engine::Error& error) {
        throw engine::Error(QStringLiteral("%1 (%2)").arg(error.message(), path));
    }
}

// "A~B" gives two lines and "A~~B" three, the middle one empty. An empty title still gives one
// empty line, so the count is at least 1.
QStringList titleLines(const QString& title)
{
    return title.split(QLatin1Char('~'));
}

// Joins neighbouring columns of one group into a run with inclusive ends. Groups A, A, none, A, B
// give 0–1 A, 3–3 A and 4–4 B: a group name that returns after a gap starts a new run.
std::vector<GroupRun> groupRuns(const std::vector<GridColumn>& columns)
{
    std::vector<GroupRun> runs;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString& group = columns[i].group;
        if (group.isEmpty())
            continue;
        const int column = static_cast<int>(i);
        // Ungrouped columns are skipped without closing the run, so the test on last is what keeps
        // A from stretching over the gap.
        if (!runs.empty() && runs.back().last == column - 1 && runs.back().group == group)
            runs.back().last = column;
        else
            runs.push_back({column, column, group});
    }
    return runs;
}

// Splits the header's lines between the group band and the titles below it, sized by the tallest
// group title. With 2 lines in all and a group title of three, the group gets 1 and the titles 1;
// with a single line the group gets 0.
TitleBands titleBands(const ColumnLayout& layout)
{
    TitleBands bands;
    for (const GridColumn& column : layout.columns) {
        if (!column.group.isEmpty())
            bands.groupLines = std::max<int>(bands.groupLines, titleLines(column.group).size());
    }
    // A layout built in code may hold 0 here; without the lower bound, total - 1 would make
    // groupLines negative.
    const int total = std::max(layout.titleLines, 1);
    // A group band never takes the last line: the columns' own titles need one.
    bands.groupLines = std::min(bands.groupLines, total - 1);
    // The rest goes to the column titles, so the two bands add up to total and this one is at
    // least 1.
    bands.titleLines = total - bands.groupLines;
    return bands;
}

} // namespace widgets
