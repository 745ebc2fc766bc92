#pragma once

#include <QFileInfo>
#include <QTemporaryFile>

// A temporary file beside a file's final name, so that it reaches that name complete or not
// at all; removed when it goes out of scope unless it was put in place (internal).
namespace engine {

// What a temporary file is for; it shows in its name ("NAME.restore-XXXXXX").
enum class BesidePurpose
{
    Restore,
    Part,
    Snapshot,
    Export
};

class FileBeside
{
public:
    FileBeside(const QFileInfo& final, BesidePurpose purpose);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    QFile& file() { return m_file; }
    QString fileName() const { return m_file.fileName(); }

    // Makes the bytes durable before any rename or copy relies on them.
    void sync(const QString& shownName);
    void putInPlace(const QString& target, QFile::Permissions permissions);

    // Removes from folder the temporary files of this kind that a process killed half way left
    // behind: only names of their pattern whose writer is gone (no process holds their lock).
    static void removeAbandoned(const QString& folder);

private:
    QTemporaryFile m_file;
    // Held while the file is in use, closed or not: a lock nobody holds marks one left behind.
    int m_lock = -1;
};

// Whether a writer at work holds the lock on fileName (a file it cannot open counts as held).
bool heldByWriter(const QString& fileName);

// The error for a file that could not be written, naming it.
QString writeFailure(const QString& fileName, const QString& reason);

} // namespace engine
