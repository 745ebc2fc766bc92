#include "data-model/schema.h"
#include "platform/automation/classregistration.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/registry.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "workstation/session/private/configurationlink.h"
#include "workstation/session/session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

// The processes running the executable at path.
int runningCopies(const QString& path)
{
    int count = 0;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toLongLong(&number);
        if (number && QFileInfo(u"/proc/%1/exe"_s.arg(entry)).canonicalFilePath() == path)
            ++count;
    }
    return count;
}

// Connections the server at the address accepted and holds open (Linux lists them with the
// address's path, connected).
int acceptedConnections(const QString& address)
{
    QFile table(u"/proc/net/unix"_s);
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields[5] == "03" && QFile::decodeName(fields[7]) == address)
            ++count;
    }
    return count;
}

qint64 rowsOf(const engine::Database& database, const QString& table)
{
    return engine::Table(database, table).recordCount();
}

} // namespace

// The programs as `cmake --install` lays them out, started by a user who never ran them: no
// registration, no data, nothing beside the executables but what the install put there.
class InstalledTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_prefix;
    QString m_dataFolder;

    QString program(const QString& name) const { return m_prefix + u"/bin/"_s + name; }

    int run(const QString& name, const QStringList& arguments, QString* said = nullptr) const
    {
        QProcess process;
        process.start(program(name), arguments);
        if (!process.waitForFinished(30000))
            return -1;
        if (said)
            *said = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = QFileInfo(m_root.path()).canonicalFilePath() + u"/prefix"_s;
        QProcess install;
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {u"--install"_s, QStringLiteral(BUILD_FOLDER), u"--prefix"_s, m_prefix});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        const QDir root(m_root.path());
        for (const char* folder : {"data", "config", "run", "nothing"})
            QVERIFY(root.mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(root.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(u"config"_s)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(u"run"_s)));
        // A package installed on this machine must not be the one found.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(u"nothing"_s)));
        m_dataFolder = root.filePath(u"data/Kelmarin/Data"_s);
    }

    void cleanupTestCase() { QTRY_COMPARE_WITH_TIMEOUT(runningCopies(program(u"Kelmarin"_s)), 0, 15000); }

    // The workstation's broker registers the server beside it, which makes its data folder from
    // the installed template and an empty configuration; the server ends with its client.
    // (A client gone before it connected would leave the server waiting: hence the wait for it.)
    void workstationStartsTheServerOnAFreshAccount()
    {
        QProcess workstation;
        workstation.start(program(u"Orvanta"_s), {});
        QVERIFY(workstation.waitForStarted());
        const QString configuration = m_dataFolder + u"/Start.adb"_s;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(configuration), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(runningCopies(program(u"Kelmarin"_s)), 1, 5000);
        const QString address = automation::Endpoint::address(session::ConfigurationLink::ServerName);
        QTRY_COMPARE_WITH_TIMEOUT(acceptedConnections(address), 1, 20000);
        QCOMPARE(workstation.state(), QProcess::Running);
        // The demo is refused while a server holds the configuration it would replace.
        QString said;
        QCOMPARE(run(u"kelmarin-make-databases"_s, {u"--demo"_s}, &said), 1);
        QVERIFY2(said.contains(u"Сервер Kelmarin запущен"_s), qPrintable(said));

        const automation::Registry classesRoot(automation::Hive::ClassesRoot);
        QCOMPARE(classesRoot.value(automation::localServerKey(session::ConfigurationLink::ClassId)),
                 std::optional<QString>(program(u"Kelmarin"_s)));

        const engine::Database start = engine::Database::open(configuration);
        for (const engine::TableSchema& table : datamodel::configurationTables())
            QCOMPARE(rowsOf(start, table.name), 0);
        QCOMPARE(QFileInfo(configuration).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const engine::Database templ = engine::Database::open(m_dataFolder + u"/Шаблон.adb"_s);
        QCOMPARE(templ.tableNames().size(), qsizetype(datamodel::departmentTables().size()));
        QVERIFY(rowsOf(templ, u"VidIzmeren"_s) > 0); // the starting lists came along
        // Nothing was made beside the installed programs.
        QVERIFY(!QFileInfo::exists(program(u"Data"_s)));

        workstation.terminate();
        QVERIFY(workstation.waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(runningCopies(program(u"Kelmarin"_s)), 0, 15000);
    }

    // The demo only on request, never over a configuration somebody filled; then a sign-in.
    void demoOnRequestThenSignIn()
    {
        QString said;
        QCOMPARE(run(u"kelmarin-make-databases"_s, {u"--demo"_s}), 0);
        QCOMPARE(run(u"kelmarin-make-databases"_s, {u"--demo"_s}, &said), 1);
        QVERIFY2(said.contains(u"демонстрационные данные не записаны"_s), qPrintable(said));

        session::Session s;
        s.link().setServerToRegister(program(u"Kelmarin"_s));
        s.start();
        session::ConfigurationLists& lists = s.lists();
        dataset::WorkingCopy& departments = lists.departments();
        const int name = departments.requireField(u"Предприятие"_s);
        int row = 0;
        while (row < departments.recordCount() && departments.value(row, name).toString() != u"Цех ТАИ"_s)
            ++row;
        QVERIFY(row < departments.recordCount());
        departments.setCurrentRow(row);
        QCOMPARE(lists.userName(), u"Иванов И.И."_s);
        QVERIFY(lists.passwordMatches(u"ivanov"_s));
        QVERIFY(!lists.passwordMatches(u"petrov"_s));
        // The demo's department file is the one in the user's own data folder.
        QCOMPARE(QFileInfo(lists.databasePath()).canonicalFilePath(),
                 QFileInfo(m_dataFolder + u"/ЦехТАИ.adb"_s).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(InstalledTest)
#include "tst_installed.moc"
