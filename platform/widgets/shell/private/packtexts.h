#pragma once

#include <QString>

namespace widgets {

// The texts the data-aware controls and their dialogs use, in one place: the programs' Russian
// wording.
struct PackTexts
{
    QString deleteRecord = QStringLiteral("Удалить запись?");
    QString cancelRecordEdits = QStringLiteral("Отменить изменения для этой записи?");
    QString forbiddenCharacters = QStringLiteral("Запрещенные символы. Поле: "); // followed by the field
    QString locateNotFound = QStringLiteral("Совпадений не найдено");
    QString locateNoMore = QStringLiteral("Нет больше совпадений");
    QString memoDiscard = QStringLiteral("Были сделаны изменения! Вы уверены, что хотите их отменить?");
    QString richTextSave = QStringLiteral("Были сделаны изменения! Вы хотите сохранить эти изменения?");
    QString richTextClear = QStringLiteral("Очистить введенный текст?");
    QString filterWithoutCriteria = QStringLiteral("Введите критерии для поиска");
    QString recordViewSave = QStringLiteral("Были сделаны изменения! Вы хотите сохранить эти изменения?");
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("Отмена");
};

const PackTexts& packTexts();

} // namespace widgets
