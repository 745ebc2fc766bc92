/*
 * Runs the data folder setup against a throwaway directory tree that stands in for a user's home
 * and an installed share directory. Qt Test calls init before each test slot, which builds a new
 * tree and points the XDG variables into it. A test then installs a template or leaves it out,
 * calls provideDataFolder, and inspects the resulting files, permissions and record counts.
 */
#include "server/core/datafolder.h"

#include "data-model/schema.h"
#include "platform/engine/database.h"
#include "platform/engine/databasewriter.h"
#include "platform/engine/table.h"
#include "server/core/error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

// A data folder away from the program, as an installed server's first start gives it what it
// needs and never replaces what a user made there.
class DataFolderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString path(const QString& relative) const { return m_root->filePath(relative); }

    void installTemplate() const
    {
        // mkpath also creates the missing parents, since init leaves the root empty.
        QVERIFY(QDir().mkpath(path(u"share/orvanta"_s)));
        engine::writeDatabase(path(u"share/orvanta/Шаблон.adb"_s), [](engine::Database& database) {
            engine::createTables(database, datamodel::departmentTables());
        });
    }

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's tree, so no test sees another's files.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(u"home"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(u"share"_s)));
    }

    void firstStartGetsTheTemplateAndAnEmptyConfiguration()
    {
        installTemplate();
        const QString folder = path(u"home/Kelmarin/Data"_s);
        // Under umask 000 too, no other local user can replace a file in the folders made.
        const mode_t before = ::umask(0);
        // The mask is process-wide, so it is zero only around this call; with it, the modes found
        // below owe nothing to the umask.
        kelmarin::provideDataFolder(folder);
        ::umask(before);
        // None of these three existed before the call, so each level must have been created with
        // tight permissions, not just the last.
        for (const QString& made : {path(u"home"_s), path(u"home/Kelmarin"_s), folder})
            QCOMPARE(QFile::permissions(made) & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
                     QFile::Permissions());
        const engine::Database configuration = engine::Database::open(folder + u"/Start.adb"_s);
        for (const engine::TableSchema& table : datamodel::configurationTables())
            QCOMPARE(engine::Table(configuration, table.name).recordCount(), 0);
        // Stricter than for the folders: the group may not read the configuration either.
        QCOMPARE(QFileInfo(folder + u"/Start.adb"_s).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QCOMPARE(engine::Database::open(folder + u"/Шаблон.adb"_s).tableNames().size(),
                 qsizetype(datamodel::departmentTables().size()));
    }

    void whatIsThereStays()
    {
        installTemplate();
        const QString folder = path(u"home/Kelmarin/Data"_s);
        kelmarin::provideDataFolder(folder);
        {
            // The block closes the table before the folder is provided a second time.
            engine::Table pred(engine::Database::open(folder + u"/Start.adb"_s), u"Pred"_s);
            engine::insert(pred, {{u"Number"_s, 1}, {u"Предприятие"_s, u"Цех"_s}});
        }
        QVERIFY(QFile::remove(folder + u"/Шаблон.adb"_s));
        kelmarin::provideDataFolder(folder);
        // A configuration replaced by an empty one would count 0 here.
        QCOMPARE(engine::Table(engine::Database::open(folder + u"/Start.adb"_s), u"Pred"_s).recordCount(), 1);
        QVERIFY(QFileInfo::exists(folder + u"/Шаблон.adb"_s)); // a missing template comes back
    }

    void noInstalledTemplateIsNamed()
    {
        try {
            // Without installTemplate the share directory does not even exist, so the call has to
            // throw.
            kelmarin::provideDataFolder(path(u"home/Kelmarin/Data"_s));
            QFAIL("a folder without its template");
        } catch (const kelmarin::Error& error) {
            QVERIFY2(error.message().contains(u"Шаблон.adb"_s), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(DataFolderTest)
#include "tst_datafolder.moc"
