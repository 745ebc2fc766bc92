#pragma once

#include "platform/dataset/field.h"
#include "platform/dataset/journalstep.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace dataset {

// Whose changes a journal holds and against what: the copy's user, department and table, the
// department file, what tells that file from another put in its place and its count of commits
// when the journal began, and the copy's columns.
struct JournalHeader
{
    QString user;
    QString department;
    QString copy;
    QString database;
    QString databaseIdentity;
    qint64 commitCounter = -1;
    Fields fields;
};

// A copy's journal in one file (docs/journal.md): a checksummed header, then one
// length-prefixed, checksummed record a batch. A record is in the file (safe from a killed
// program) when write() returns and on the disk (safe from a power cut) one device flush later,
// made on a thread of its own so that typing does not wait for the disk. A restart replaces the
// file by rename, or empties it when nothing is pending, synced at once either way.
class JournalFile : public ChangeJournal
{
public:
    // header: made whenever the file begins anew. failed: told why a write did not reach the
    // disk; the copy's changes stay pending in memory all the same.
    JournalFile(QString path, std::function<JournalHeader()> header, std::function<void(const QString&)> failed);
    ~JournalFile() override;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    void write(const JournalBatch& batch) override;
    const QString& path() const { return m_path; }
    // Returns once everything written is on the disk.
    void waitDurable();

private:
    class Syncer;
    void clear();
    void create(const std::vector<JournalStep>& steps);
    void replace(const std::vector<JournalStep>& steps);
    void append(const std::vector<JournalStep>& steps);
    void remove();
    // Tells the user what became of the journal ("не записан", ...) and why.
    void tell(QStringView deed, const QString& reason);
    void fail(const QString& reason);
    void closeFile();
    void tellSyncFailure();

    QString m_path;
    std::function<JournalHeader()> m_header;
    std::function<void(const QString&)> m_failed;
    int m_descriptor = -1;
    QByteArray m_nextHeader; // after a restart emptied the file: what the next record follows
    QByteArray m_buffer;
    std::unique_ptr<Syncer> m_syncer;
};

struct JournalContents
{
    // Cut: the last record (or the header, then nothing) is short or torn, as a crash leaves
    // it; the steps before it are all there. Damaged: not a journal of this format, or a frame
    // before the last is wrong.
    enum class State
    {
        Whole,
        Cut,
        Damaged
    };
    State state = State::Whole;
    JournalHeader header;
    std::vector<JournalStep> steps;
};

// Throws engine::Error when the file cannot be read.
JournalContents readJournal(const QString& path);

} // namespace dataset
