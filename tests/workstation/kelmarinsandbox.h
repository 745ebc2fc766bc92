#pragma once

#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A real Kelmarin process for the workstation's tests: a private folder with its settings, its
// socket, a copy of the server registered there and the configuration and department files the
// test describes. The broker starts the server on the first link, as on a user's machine.
namespace sandbox {

struct Department
{
    QString name;
    QString database; // a file name in the sandbox; empty: no database named
};

struct User
{
    QString department;
    QString name;
    QString storedPassword;   // as the configuration holds it: hashed or plain
    QList<QVariant> rights{}; // eight values in column order; QVariant() is null
};

// Every right granted, none granted, or nulls throughout.
QList<QVariant> allRights(const QVariant& value);

class KelmarinSandbox
{
public:
    // Sets the environment (settings, runtime folder) of this test process.
    KelmarinSandbox();
    ~KelmarinSandbox();

    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Where the department database of that name lives: a file in the sandbox, or, for a test run
    // on the server, the database writeDepartmentDatabase made there (one that does not exist
    // for a name it never wrote).
    QString location(const QString& name) const;

    // Writes Start.adb and the template and registers the server's class.
    void writeConfiguration(const QList<Department>& departments, const QList<User>& users);
    // A department database with rowsPerRegister rows in each register, numbered 10, 20, 30...
    // so that renumbering shows.
    void writeDepartmentDatabase(const QString& name, int rowsPerRegister) const;
    // Writes a file of the sandbox, relative to its folder.
    void writeFile(const QString& name, const QByteArray& content) const;
    // The sandbox's server started by hand as on another machine: with settings and a runtime
    // folder of its own, so only the network reaches it. It answers the network as kelmarin.conf
    // in its Data folder says, until the caller ends it.
    std::unique_ptr<QProcess> startServerElsewhere() const;
    // Waits until no server of this sandbox runs.
    bool waitForServerExit(int timeoutMs = 15000) const;
    bool serverRuns() const;

private:
    QTemporaryDir m_dir;
    mutable QHash<QString, QString> m_locations; // department databases on the test server
    QString m_server;
};

} // namespace sandbox
