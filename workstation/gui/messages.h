#pragma once

#include <QString>

class QWidget;
namespace dataset {
struct Outcome;
}

// The workstation's messages to its user, each in its conventional box.
namespace orvanta::gui::messages {

inline const QString ApplicationTitle = QStringLiteral("Велмора");
inline const QString NoDatabaseConnection = QStringLiteral("Нет связи с базой данных");
inline const QString CreateOrOpenDatabase = QStringLiteral("Создайте или откройте базу данных");
inline const QString ChooseDepartment = QStringLiteral("Выберите подразделение");
inline const QString ChooseUser = QStringLiteral("Выберите пользователя");
// The department, then the server's reason.
inline const QString UsersNotFetched = QStringLiteral("Список пользователей подразделения «%1» не получен:\n%2");
inline const QString WrongPassword = QStringLiteral("Забыли пароль? Повторите ввод пароля или закройте программу.");
inline const QString WarningCaption = QStringLiteral("Внимание");
inline const QString QuestionCaption = QStringLiteral("СООБЩЕНИЕ");
inline const QString NotSortable = QStringLiteral("Это поле не сортируется");
inline const QString DataSaved = QStringLiteral("Данные сохранены на сервере");
inline const QString SaveOnClose = QStringLiteral("Внимание!\n\nВы хотите сохранить данные?");
inline const QString InstrumentPageTitle = QStringLiteral("Параметры приборов");
// The lines of PendingWorkLine, one a register or page.
inline const QString PendingWorkLeft = QStringLiteral(
    "Прошлая работа завершилась, не сохранив изменения. Несохранённые изменения остались в разделах:\n\n%1");
// The register or page, then how many changes.
inline const QString PendingWorkLine = QStringLiteral("«%1» — изменений: %2");
inline const QString DepartmentFileReplaced =
    QStringLiteral("Файл базы данных подразделения с тех пор заменён (восстановлен из архива): при сохранении "
                   "изменения будут сверены с ним.");
inline const QString RestorePendingWork = QStringLiteral("Восстановить изменения? «Нет» — удалить их.");

// Makes the program's title the caption of result notices, at its start: the pages' and those of
// the import and export dialogs.
void setApplicationTitle();
// "Внимание", warning icon, OK.
void warn(QWidget* parent, const QString& text);
// A result notice: the application title as caption, no icon, OK.
void notify(QWidget* parent, const QString& text);
// A question: "СООБЩЕНИЕ", information icon, Yes and No; true for Yes. Both answers act (the
// close's "Нет" discards work), so Esc and the close button give none.
bool ask(QWidget* parent, const QString& text);
enum class Answer
{
    Yes,
    No,
    Cancel
};
// The same question with "Отмена" too, which leaves everything as it was: Esc and the close
// button give it.
Answer askOrCancel(QWidget* parent, const QString& text);
// "Изменения не сохранены." with the refusal's reason, and its row when one is to blame.
QString refusedSave(const dataset::Outcome& refusal);
// The program's general error report for a failure no command handles.
void reportError(QWidget* parent, const QString& text);

} // namespace orvanta::gui::messages
