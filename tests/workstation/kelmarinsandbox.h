#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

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

    // Writes Start.adb and the template and registers the server's class.
    void writeConfiguration(const QList<Department>& departments, const QList<User>& users);
    // A department database with rowsPerRegister rows in each register, numbered 10, 20, 30...
    // so that renumbering shows.
    void writeDepartmentDatabase(const QString& name, int rowsPerRegister) const;
    // Waits until no server of this sandbox runs.
    bool waitForServerExit(int timeoutMs = 15000) const;
    bool serverRuns() const;

private:
    QTemporaryDir m_dir;
    QString m_server;
};

} // namespace sandbox
