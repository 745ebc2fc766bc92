#include "workstation/gui/history/historytexts.h"

#include "platform/engine/error.h"
#include "platform/widgets/dialogs/jsonoptions.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

const QString section = u"Тексты истории изменений"_s;

QString required(const widgets::JsonOptions& options, const QString& key)
{
    const QString text = options.text(key, {});
    if (text.isEmpty())
        options.refuse(key, u"не задано"_s);
    return text;
}

widgets::JsonOptions part(const widgets::JsonOptions& root, const QString& key, const QStringList& known)
{
    const QJsonValue value = root.object().value(key);
    if (!value.isObject())
        root.refuse(key, u"должно быть объектом"_s);
    return widgets::JsonOptions(value.toObject(), section + u", "_s + key, known);
}

} // namespace

HistoryTexts historyTextsFromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw engine::Error(
            u"%1: ошибка разбора в позиции %2: %3"_s.arg(section).arg(error.offset).arg(error.errorString()));
    const widgets::JsonOptions root(document.object(), section,
                                    {u"command"_s, u"rowTitle"_s, u"departmentTitle"_s, u"columns"_s, u"fieldLine"_s,
                                     u"renumberedLine"_s, u"noValue"_s, u"buttons"_s, u"filters"_s, u"export"_s});
    HistoryTexts t;
    t.command = required(root, u"command"_s);
    t.rowTitle = required(root, u"rowTitle"_s);
    t.departmentTitle = required(root, u"departmentTitle"_s);
    t.fieldLine = required(root, u"fieldLine"_s);
    t.renumberedLine = required(root, u"renumberedLine"_s);
    t.noValue = required(root, u"noValue"_s);

    const widgets::JsonOptions columns =
        part(root, u"columns"_s, {u"time"_s, u"user"_s, u"machine"_s, u"table"_s, u"key"_s, u"action"_s});
    for (const auto& [key, title] : {std::pair{u"time"_s, &t.time},
                                     {u"user"_s, &t.user},
                                     {u"machine"_s, &t.machine},
                                     {u"table"_s, &t.table},
                                     {u"key"_s, &t.key},
                                     {u"action"_s, &t.action}})
        *title = required(columns, key);

    const widgets::JsonOptions buttons = part(root, u"buttons"_s, {u"restore"_s, u"putBack"_s, u"export"_s});
    t.restore = required(buttons, u"restore"_s);
    t.putBack = required(buttons, u"putBack"_s);
    t.exportCaption = required(buttons, u"export"_s);

    const widgets::JsonOptions filters =
        part(root, u"filters"_s, {u"every"_s, u"table"_s, u"user"_s, u"from"_s, u"to"_s, u"field"_s, u"text"_s});
    for (const auto& [key, label] : {std::pair{u"every"_s, &t.every},
                                     {u"table"_s, &t.tableFilter},
                                     {u"user"_s, &t.userFilter},
                                     {u"from"_s, &t.fromFilter},
                                     {u"to"_s, &t.toFilter},
                                     {u"field"_s, &t.fieldFilter},
                                     {u"text"_s, &t.textFilter}})
        *label = required(filters, key);

    const widgets::JsonOptions exported =
        part(root, u"export"_s, {u"caption"_s, u"fileName"_s, u"sheetName"_s, u"columns"_s});
    t.exportDialogCaption = required(exported, u"caption"_s);
    t.exportFileName = required(exported, u"fileName"_s);
    t.exportSheetName = required(exported, u"sheetName"_s);
    const QJsonValue list = exported.object().value(u"columns"_s);
    if (!list.isArray() || list.toArray().isEmpty())
        exported.refuse(u"columns"_s, u"должно быть непустым списком столбцов"_s);
    int number = 0;
    for (const QJsonValue& value : list.toArray()) {
        const widgets::JsonOptions column(value.toObject(), u"%1, export, столбец %2"_s.arg(section).arg(++number),
                                          {u"title"_s, u"width"_s});
        t.exportColumns.push_back({required(column, u"title"_s), column.count(u"width"_s, 1, 255, 20)});
    }
    // An export line holds an entry's six columns, then the field, its old and its new value.
    if (t.exportColumns.size() != 9)
        exported.refuse(u"columns"_s, u"должно быть девять столбцов"_s);
    return t;
}

const HistoryTexts& historyTexts()
{
    static const HistoryTexts texts =
        historyTextsFromJson(QJsonDocument(widgets::readJsonObject(u":/workstation/history/windows.json"_s)).toJson());
    return texts;
}

} // namespace orvanta::gui
