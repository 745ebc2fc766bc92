/*
 * Installs up to three translators on the application: a small built-in table first, then the two
 * Qt catalogues, each taken from the first folder that yields it. Qt asks the newest translator
 * first, so the built-in table answers only what both catalogues leave untranslated.
 */
#include "platform/widgets/shell/translations.h"

#include "platform/appfiles/programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// Texts Qt 6 shows under a context its Russian catalogue does not carry yet.
class MissingQtTexts : public QTranslator
{
public:
    explicit MissingQtTexts(QObject* parent) : QTranslator(parent) {}

    // A QTranslator with no loaded file reports itself empty; this one carries its texts in code.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        static const QHash<QString, QString> fileTypes{
            {u"Drive"_s, u"Диск"_s},          {u"File"_s, u"Файл"_s},       {u"File Folder"_s, u"Папка с файлами"_s},
            {u"Folder"_s, u"Папка"_s},        {u"Alias"_s, u"Псевдоним"_s}, {u"Shortcut"_s, u"Ярлык"_s},
            {u"Unknown"_s, u"Неизвестный"_s},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        // An unlisted text gives a null string, which makes Qt go on to the next translator or the
        // source text.
        return fileTypes.value(QString::fromUtf8(sourceText));
    }
};

bool loadCatalogue(QCoreApplication& app, const QString& name)
{
    QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(u"translations"_s)};
    for (const QString& installed : appfiles::installedDataFolders())
        folders << QDir(installed).filePath(u"translations"_s);
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The first hit ends the search, so a catalogue beside the program wins over Qt's own copy.
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace

bool installRussianTranslations(QCoreApplication& app)
{
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    // qt_ru gathers the modules' catalogues; qtbase_ru is loaded by name as well in case the
    // gathering file is missing.
    const bool base = loadCatalogue(app, u"qtbase_ru"_s);
    const bool all = loadCatalogue(app, u"qt_ru"_s);
    // Both loads have already run here, so finding the first never skips the second; one is enough
    // for success.
    return base || all;
}

} // namespace widgets
