#pragma once

#include <QString>

namespace engine {

// The file's own count of committed transactions, whichever connection made them, read from one
// handle kept open for the counter's life: a read is one call, safe from any thread, and no
// handle of the file is closed under SQLite's locks (closing any handle of a file drops every
// lock the process holds on it). -1 for a database on a server and for an unreadable file.
class CommitCounter
{
public:
    explicit CommitCounter(const QString& location);
    ~CommitCounter();
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    qint64 read() const;
    // The file's schema cookie, which a change of its tables' structure moves on and so does a
    // restore into it (SQLite's backup), unlike the commits of rows; -1 as read() gives it.
    qint64 schemaCookie() const;
    // The file held, as its device and inode: another one renamed into place differs. Empty
    // where read() gives -1.
    QString fileIdentity() const;

private:
    int m_descriptor = -1;
};

} // namespace engine
