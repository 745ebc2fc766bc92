#pragma once

#include "platform/engine/schema.h"

#include <QString>

// The department's change history: one entry for each stored insert, edit and deletion of a row
// (one for a whole renumbering), appended in the transaction of the change and never changed
// or removed afterwards.
namespace datamodel {

// Column positions of the history table, in stored order.
enum class HistoryColumn
{
    Entry,   // "N": assigned by the engine, the order in which entries were written
    Time,    // "Время": UTC
    User,    // "Пользователь": the signed-in user's name
    Machine, // "Компьютер"
    Table,   // "Таблица"
    Key,     // "Ключ": the changed row's first column (N of a register row)
    Action,  // "Действие": one of the actions below
    Fields,  // "Поля": JSON array of {"Поле", "Было", "Стало"}, one element for each changed field
};

// The keys of an element of "Поля"; a renumbering's one element holds "Поле" and "Записей".
QString fieldKey();  // "Поле"
QString beforeKey(); // "Было"
QString afterKey();  // "Стало"
QString countKey();  // "Записей"

QString historyTableName(); // "Izmeneniya"
const engine::TableSchema& historyTable();
QString historyColumn(HistoryColumn column);

// The action words, as stored and shown (forms/workstation/history/actions.json).
QString insertAction();   // "Добавление"
QString editAction();     // "Изменение"
QString deleteAction();   // "Удаление"
QString renumberAction(); // "Перенумерация"

} // namespace datamodel
