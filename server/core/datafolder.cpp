/*
 * Finds the server's data folder, tells whether its configuration can be changed, and fills in
 * what a first start lacks. The template is copied from the installed data folders, while the
 * configuration is created with empty tables. Each file is checked separately, so a call after a
 * partial failure makes only what is still missing.
 */
#include "server/core/datafolder.h"

#include "data-model/schema.h"
#include "platform/appfiles/privatefolder.h"
#include "platform/engine/database.h"
#include "platform/engine/databasewriter.h"
#include "server/core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

const QString ConfigurationFile = u"Start.adb"_s;
const QString TemplateFile = u"Шаблон.adb"_s;

QString installedTemplate()
{
    const QStringList folders = appfiles::installedDataFolders();
    // The first folder that holds the template wins, so the order of the list decides; a directory
    // of that name is passed over.
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(TemplateFile));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    throw kelmarin::Error(u"Не найден шаблон базы данных %1 (искали в %2)"_s.arg(
        TemplateFile, QDir::toNativeSeparators(folders.join(u", "_s))));
}

} // namespace

appfiles::DataFolder serverDataFolder()
{
    return appfiles::dataFolder(u"Kelmarin"_s, u"Data"_s, ConfigurationFile, QCoreApplication::applicationFilePath());
}

QString configurationReadOnlyReason(const QString& folder)
{
    const QFileInfo configuration(QDir(folder).filePath(ConfigurationFile));
    // A missing Start.adb is no obstacle, since a writable folder lets it be created; an existing
    // one must be writable as well as its folder.
    if (QFileInfo(folder).isWritable() && (!configuration.exists() || configuration.isWritable()))
        return {};
    return u"Папка данных сервера %1 недоступна для записи: конфигурация открыта только для чтения, "
           u"изменения не сохраняются"_s.arg(QDir::toNativeSeparators(QDir(folder).absolutePath()));
}

void provideDataFolder(const QString& folder)
{
    const QDir dir(folder);
    // The folder comes first because both files are created inside it.
    if (!appfiles::makePrivateFolder(folder))
        throw kelmarin::Error(u"Не удаётся создать папку данных сервера %1"_s.arg(QDir::toNativeSeparators(folder)));
    const QString templateFile = dir.filePath(TemplateFile);
    // The installed template is looked up only when the folder has none, so a server with its own
    // copy starts even if the installed one is gone.
    if (!QFileInfo::exists(templateFile))
        engine::Database::copyDatabase(installedTemplate(), templateFile);
    const QString configurationFile = dir.filePath(ConfigurationFile);
    if (!QFileInfo::exists(configurationFile))
        engine::writeDatabase(
            configurationFile,
            [](engine::Database& database) { engine::createTables(database, datamodel::configurationTables()); }, {},
            engine::Access::OwnerOnly);
}

} // namespace kelmarin
