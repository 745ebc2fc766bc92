#pragma once

#include <QSaveFile>
#include <QString>
#include <memory>

namespace office {

// The log of an import's rejected rows and cut values, one line each, tab separated. It is
// written in the current folder and, where that cannot be written, in the user's home
// folder; it replaces the log of the previous import only when complete.
class ErrorLog
{
public:
    // name: the log's file name ("error.log"). Throws office::Error when neither folder takes it.
    ErrorLog(const QString& name, const QString& heading);
    void add(int sheetRow, const QString& column, const QString& field, const QString& value, const QString& reason);
    // Ends the log with its summary; throws office::Error when it cannot be written.
    void finish(const QString& summary);
    QString path() const { return m_path; }

private:
    void write(const QString& line);
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
};

} // namespace office
