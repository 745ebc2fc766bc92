#include "server/gui/private/departmentdatabase.h"

#include "server/core/databasepath.h"
#include "server/gui/messages.h"

#include "data-model/configuration.h"

#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {

bool isEmpty(const QVariant& value)
{
    return value.isNull() || value.toString().isEmpty();
}

QString chooseDatabaseFile(QWidget* window)
{
    widgets::FileDialogRequest request;
    request.kind = widgets::FileDialogRequest::Kind::Save;
    request.nameFilters = {u"Файл базы данных (*.adb)"_s};
    request.confirmOverwrite = true;
    request.hideReadOnly = true;
    return widgets::FileDialogService::instance().choose(window, request);
}

// A refusal after the path was set: the row keeps its other values and its old path, unsaved.
void refuseTarget(const DepartmentDatabaseContext& context, const QVariant& oldPath, const QString& text)
{
    context.departments->setValue(datamodel::databasePathColumn(), oldPath);
    warning(context.window, text);
}

} // namespace

bool departmentDatabaseNamed(const dataset::WorkingCopy& departments)
{
    return !isEmpty(departments.value(datamodel::departmentColumn())) &&
           !isEmpty(departments.value(datamodel::departmentCodeColumn())) &&
           !isEmpty(departments.value(datamodel::databasePathColumn()));
}

bool createDepartmentDatabase(const DepartmentDatabaseContext& context)
{
    dataset::WorkingCopy& pred = *context.departments;
    const QVariant oldPath = pred.value(datamodel::databasePathColumn());
    // A URL typed into the path names an existing database on a server: whether it is still
    // empty, not the row, tells whether the department was made there.
    const bool onServer = engine::isServerLocation(oldPath.toString().trimmed());
    if (departmentDatabaseNamed(pred) && !onServer) {
        warning(context.window, u"База данных с таким именем уже создана"_s);
        return false;
    }
    if (isEmpty(pred.value(datamodel::departmentCodeColumn()))) {
        warning(context.window, u"Заполните поле \"Код подразделения\""_s);
        return false;
    }
    if (isEmpty(pred.value(datamodel::departmentColumn()))) {
        warning(context.window, u"Заполните поле \"Предприятие\""_s);
        return false;
    }

    const QString chosen = onServer ? oldPath.toString().trimmed() : chooseDatabaseFile(context.window);
    if (!chosen.isEmpty()) {
        if (pred.state() == dataset::WorkingCopy::State::Browse)
            pred.edit();
        // The extension is appended whatever the chosen file name ends with.
        pred.setValue(datamodel::databasePathColumn(),
                      engine::isServerLocation(chosen) ? chosen : QString(chosen + u".adb"_s));
    }
    const QString target = pred.value(datamodel::databasePathColumn()).toString();
    if (target.isEmpty()) {
        warning(context.window, u"Вы забыли ввести имя базы данных"_s);
        return false;
    }

    // The column would cut a longer path, and the row would name a file that does not exist.
    const int width = pred.fields()[pred.requireField(datamodel::databasePathColumn())].size;
    if (width > 0 && target.size() > width) {
        refuseTarget(context, oldPath, u"Путь к базе данных длиннее %1 символов: \"%2\""_s.arg(width).arg(target));
        return false;
    }
    if (const QString refusal = context.owners.refusal(u"Создать базу данных"_s, target); !refusal.isEmpty()) {
        refuseTarget(context, oldPath, refusal);
        return false;
    }
    // The file goes where the path will be looked for: a relative one beside the configuration.
    const QString location = resolveDatabasePath(target, context.owners.configurationFile);
    // The overwrite question was asked about the name as chosen, not about the name with the
    // extension appended: an existing department database is never replaced unasked.
    if (!engine::isServerLocation(location) && QFileInfo::exists(location)) {
        refuseTarget(context, oldPath, u"Файл \"%1\" уже существует. Выберите другое имя базы данных."_s.arg(target));
        return false;
    }

    if (context.templateDatabase)
        context.templateDatabase->close();
    try {
        engine::Database::copyDatabase(context.owners.templateFile, location);
    } catch (const UserError& error) {
        refuseTarget(context, oldPath, error.message());
        return false;
    }

    if (!context.saveDepartment())
        return false;
    notice(context.window, u"База данных создана\r"_s);
    return true;
}

bool deleteDepartmentDatabase(const DepartmentDatabaseContext& context, int departmentUsers)
{
    if (departmentUsers > 0) {
        notice(context.window, u"Удалите вначале всех пользователей\r"_s);
        return false;
    }
    dataset::WorkingCopy& pred = *context.departments;
    // An edit in progress is abandoned with the row: the file that goes is the one the row was
    // saved with, not a path typed over it.
    const int pathColumn = pred.requireField(datamodel::databasePathColumn());
    const bool editing = pred.state() == dataset::WorkingCopy::State::Edit;
    const QString stored = (editing ? pred.value(pred.currentRow(), pathColumn) : pred.value(pathColumn)).toString();
    if (const QString refusal = context.owners.refusal(u"Удалить базу данных"_s, stored); !refusal.isEmpty()) {
        warning(context.window, refusal);
        return false;
    }
    const auto answer = widgets::showMessage(
        context.window, {u"УДАЛЕНИЕ БАЗЫ ДАННЫХ"_s, u"Вы действительно хотите удалить базу данных?"_s,
                         QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
    if (answer != QMessageBox::Ok)
        return false;

    const QString path = resolveDatabasePath(stored, context.owners.configurationFile);
    // A missing file lets the row go; one that is there and cannot be removed keeps it. A
    // database on a server that cannot be reached keeps it too.
    if (!path.isEmpty() && (engine::isServerLocation(path) || QFileInfo::exists(path))) {
        try {
            engine::Database::deleteDatabase(path);
        } catch (const UserError& error) {
            warning(context.window, error.message());
            return false;
        }
    }

    try {
        // A row never saved is dropped; an edit in progress is abandoned with its row.
        if (pred.state() == dataset::WorkingCopy::State::Insert) {
            pred.cancel();
        } else {
            if (pred.state() == dataset::WorkingCopy::State::Edit)
                pred.cancel();
            pred.remove();
        }
    } catch (const UserError& error) {
        reportError(context.window, error.message());
        return false;
    }
    notice(context.window, u"База данных удалена\r"_s);
    return true;
}

} // namespace kelmarin
