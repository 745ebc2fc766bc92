/*
 * Defines how the change history is stored: its table, the keys of its JSON and its action words.
 * The column names live in the schema alone, and historyColumn picks them by position, so the enum
 * and the field list must keep the same order. The action words come from a resource file through
 * one helper, and each is kept after its first successful lookup.
 */
#include "data-model/changehistory.h"

#include "platform/engine/error.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace datamodel {

QString historyTableName()
{
    return u"Izmeneniya"_s;
}

const engine::TableSchema& historyTable()
{
    using engine::FieldType;
    // Values are kept as text in JSON, which both engines' own functions read; the widest row of
    // any department table stays far below the width.
    static const engine::TableSchema table{historyTableName(),
                                           {{u"N"_s, FieldType::AutoInc},
                                            {u"Время"_s, FieldType::DateTime},
                                            {u"Пользователь"_s, FieldType::Char, 50},
                                            {u"Компьютер"_s, FieldType::Char, 64},
                                            {u"Таблица"_s, FieldType::Char, 30},
                                            {u"Ключ"_s, FieldType::Char, 60},
                                            {u"Действие"_s, FieldType::Char, 20},
                                            {u"Поля"_s, FieldType::Char, 8000}},
                                           {{u"a"_s, {u"Ключ"_s, u"Таблица"_s}}}};
    return table;
}

// The enum value is used as an index without a range check: Time is 1 and gives fields[1],
// "Время".
QString historyColumn(HistoryColumn column)
{
    return historyTable().fields[std::size_t(column)].name;
}

QString fieldKey()
{
    return u"Поле"_s;
}

QString beforeKey()
{
    return u"Было"_s;
}

QString afterKey()
{
    return u"Стало"_s;
}

QString countKey()
{
    return u"Записей"_s;
}

namespace {

// The words are stored in every entry: a history read back compares them, so they never change.
QString actionWord(const QString& key)
{
    // Parsed once for all words. A file that is missing or malformed gives an empty object, so the
    // failure shows up below as a missing word.
    static const QJsonObject words = [] {
        QFile file(u":/workstation/history/actions.json"_s);
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QString word = words.value(key).toString();
    // An absent key, a value that is not a string and an empty string all end here.
    if (word.isEmpty())
        throw engine::Error(u"В описании истории изменений нет слова действия \"%1\""_s.arg(key));
    return word;
}

} // namespace

QString insertAction()
{
    // If the lookup throws, the static stays uninitialised and the next call tries again, but
    // against the object already parsed.
    static const QString word = actionWord(u"insert"_s);
    return word;
}

QString editAction()
{
    static const QString word = actionWord(u"edit"_s);
    return word;
}

QString deleteAction()
{
    static const QString word = actionWord(u"delete"_s);
    return word;
}

QString renumberAction()
{
    static const QString word = actionWord(u"renumber"_s);
    return word;
}

} // namespace datamodel
