#include "data-model/changehistory.h"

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
    static const engine::TableSchema table{
        historyTableName(),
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

QString insertAction()
{
    return u"Добавление"_s;
}

QString editAction()
{
    return u"Изменение"_s;
}

QString deleteAction()
{
    return u"Удаление"_s;
}

QString renumberAction()
{
    return u"Перенумерация"_s;
}

} // namespace datamodel
