/*
 * Builds a throwaway surrounding for one server: private folders announced through this process's
 * environment, a copy of the executable, and the configuration and department databases. The
 * constructor must come first, since the processes started later inherit the variables it sets.
 * writeConfiguration then creates the configuration and runs the copied server once to register
 * it. The path of that copy is its identity: serverRuns looks for it among the running processes,
 * and the destructor waits on it before the folder goes.
 */
#include "tests/workstation/kelmarinsandbox.h"
#include "tests/support/testlocation.h"

#include "data-model/configuration.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace sandbox {

// The count has to match the rights columns that writeConfiguration fills. The parentheses matter:
// braces would make a list of two entries, 8 and value.
QList<QVariant> allRights(const QVariant& value)
{
    return QList<QVariant>(8, value);
}

KelmarinSandbox::KelmarinSandbox()
{
    const QDir root(m_dir.path());
    root.mkpath(u"config"_s);
    root.mkpath(u"run"_s);
    // The XDG rules want the runtime folder open to its owner alone, while mkpath leaves the mode
    // to the umask.
    QFile::setPermissions(root.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(u"config"_s)));
    // The workstation's journals of pending changes stay in the sandbox too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"data"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(u"run"_s)));
    root.mkpath(u"server/Data"_s);
    m_server = root.filePath(u"server/Kelmarin"_s);
    // QFile::copy carries the permissions over, so the copy can be executed, and it refuses to
    // overwrite an existing file.
    if (!QFile::copy(QStringLiteral(KELMARIN_EXECUTABLE), m_server))
        throw std::runtime_error("cannot copy the server");
}

KelmarinSandbox::~KelmarinSandbox()
{
    // m_dir is destroyed after this body and takes the folder with it, so the server first gets
    // its time to leave.
    waitForServerExit();
}

void KelmarinSandbox::writeConfiguration(const QList<Department>& departments, const QList<User>& users)
{
    const QDir data(filePath(u"server/Data"_s));
    QFile::remove(data.filePath(u"Start.adb"_s));
    engine::Database db = engine::Database::create(data.filePath(u"Start.adb"_s));
    for (const engine::TableSchema& schema : datamodel::configurationTables())
        db.createTable(schema);
    engine::Table pred(db, datamodel::departmentsTable());
    int code = 1;
    // Codes run from 1 in list order. An empty database name is stored as null, not as an empty
    // text.
    for (const Department& d : departments)
        pred.insert({code++, d.name, d.database.isEmpty() ? QVariant() : QVariant(location(d.database))});
    engine::Table clients(db, datamodel::usersTable());
    int number = 1;
    for (const User& u : users) {
        engine::Table::Row row(clients.schema().fields.size());
        row[std::size_t(clients.requireField(datamodel::userNumberColumn()))] = number++;
        row[std::size_t(clients.requireField(datamodel::departmentColumn()))] = u.department;
        row[std::size_t(clients.requireField(datamodel::userNameColumn()))] = u.name;
        row[std::size_t(clients.requireField(datamodel::passwordColumn()))] = u.storedPassword;
        // Rights are written by position from the first rights column on, so these columns must
        // stay adjacent and in order in the schema: if the first is column 4, the third right goes
        // to column 6. Rights missing from a short list stay null.
        const int firstRight = clients.requireField(datamodel::workstationRights().front().accessColumn());
        for (int i = 0; i < u.rights.size(); ++i)
            row[std::size_t(firstRight + i)] = u.rights.at(i);
        clients.insert(std::move(row));
    }
    db.close();
    // Unlike Start.adb, which each call replaces, the template is made once and kept.
    if (!QFileInfo::exists(data.filePath(u"Шаблон.adb"_s))) {
        engine::Database templ = engine::Database::create(data.filePath(u"Шаблон.adb"_s));
        for (const engine::TableSchema& schema : datamodel::departmentTables())
            templ.createTable(schema);
    }
    QProcess registration;
    // Reads the environment as the constructor changed it, so the registration run sees the
    // sandbox's folders.
    registration.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    registration.start(m_server, {u"/REGSERVER"_s});
    if (!registration.waitForFinished(20000) || registration.exitCode() != 0)
        throw std::runtime_error("the server did not register");
}

QString KelmarinSandbox::location(const QString& name) const
{
    if (!testlocation::onServer())
        return filePath(name);
    if (const auto made = m_locations.constFind(name); made != m_locations.cend())
        return made.value();
    // Only the database name in the test server's URL is replaced, so opening fails on the missing
    // database and not on the connection.
    QUrl absent(qEnvironmentVariable("ORVANTA_TEST_POSTGRESQL"));
    absent.setPath(u"/orvanta_no_such_database"_s);
    return absent.toString();
}

void KelmarinSandbox::writeDepartmentDatabase(const QString& name, int rowsPerRegister) const
{
    // Has to be recorded before location is asked below, which would otherwise answer with the
    // database that does not exist.
    if (testlocation::onServer())
        m_locations.insert(name, testlocation::serverDatabase());
    QFile::remove(filePath(name));
    engine::Database db = engine::Database::create(location(name));
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        db.createTable(schema);
    db.transaction([&] {
        for (const datamodel::RegisterChain& chain : datamodel::registerChains()) {
            engine::Table table(db, chain.table);
            const int number = table.requireField(datamodel::rowNumberColumn());
            for (int i = 0; i < rowsPerRegister; ++i) {
                engine::Table::Row row(table.schema().fields.size());
                row[std::size_t(number)] = (i + 1) * 10;
                table.insert(std::move(row));
            }
        }
    });
}

void KelmarinSandbox::writeFile(const QString& name, const QByteArray& content) const
{
    QFile file(filePath(name));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write a sandbox file");
}

// Runs the same executable, so serverRuns counts this process as well and waitForServerExit cannot
// succeed while it lives. The caller owns it; destroying the QProcess kills it, which should
// happen before the sandbox is destroyed.
std::unique_ptr<QProcess> KelmarinSandbox::startServerElsewhere() const
{
    const QDir elsewhere(filePath(u"elsewhere"_s));
    elsewhere.mkpath(u"config"_s);
    elsewhere.mkpath(u"run"_s);
    QFile::setPermissions(elsewhere.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, elsewhere.filePath(u"config"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, elsewhere.filePath(u"run"_s));
    auto server = std::unique_ptr<QProcess>(new QProcess);
    server->setProcessEnvironment(environment);
    // Started by a user, it serves until it is ended, whoever comes and goes.
    server->start(m_server, {});
    if (!server->waitForStarted(10000))
        throw std::runtime_error("the server did not start");
    return server;
}

bool KelmarinSandbox::serverRuns() const
{
    // By the link's own text: a removed executable resolves to nothing, as does every process
    // whose link cannot be read, and those once all counted as the server.
    const QFileInfo server(m_server);
    // The links of /proc show resolved paths, so the folder is resolved too. The file name is
    // added as plain text, because a removed file could not be resolved.
    const QString target = QDir(server.absolutePath()).canonicalPath() + u'/' + server.fileName();
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFileInfo(u"/proc/%1/exe"_s.arg(entry)).symLinkTarget();
        // Linux appends " (deleted)" to the link once the executable has been removed.
        if (exe == target || exe == target + u" (deleted)"_s)
            return true;
    }
    return false;
}

bool KelmarinSandbox::waitForServerExit(int timeoutMs) const
{
    // Looks at least once, even with a timeout of 0, then every 50 ms, blocking the thread
    // meanwhile.
    QDeadlineTimer deadline(timeoutMs);
    while (serverRuns()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace sandbox
