#pragma once

#include <QFileInfo>
#include <QTemporaryFile>

// A temporary file beside a file's final name, so that it reaches that name complete or not
// at all; removed when it goes out of scope unless it was put in place (internal).
namespace engine {

class FileBeside
{
public:
    // purpose shows in the temporary name ("NAME.purpose-XXXXXX") should one be left behind.
    FileBeside(const QFileInfo& final, const char* purpose);
    QFile& file() { return m_file; }
    QString fileName() const { return m_file.fileName(); }

    // Makes the bytes durable before any rename or copy relies on them.
    void sync(const QString& shownName);
    void putInPlace(const QString& target, QFile::Permissions permissions);

private:
    QTemporaryFile m_file;
};

// The error for a file that could not be written, naming it.
QString writeFailure(const QString& fileName, const QString& reason);

} // namespace engine
