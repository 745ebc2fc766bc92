#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

namespace dataset {

// A row as a journal names it: a row added since the journal began by its place among the rows
// added (0 the first); a loaded row by its key, or in a table without one by the order in which
// the journal first named it, that step giving its values as loaded.
struct RowRef
{
    qint64 id = 0;
    bool isNew = false;
    bool operator==(const RowRef&) const = default;
};

// One undo step of a working copy as a journal keeps it; replaying the steps in order on the
// copy as loaded makes the same rows, order and undo steps again.
struct JournalStep
{
    enum class Kind : std::uint8_t
    {
        Insert,
        Edit,
        Delete,
        Undo
    };
    Kind kind = Kind::Edit;
    RowRef row;                   // Edit, Delete
    std::optional<RowRef> before; // Insert: the row the new rows stand before; none: the end
    std::vector<QByteArray> rows; // packed rows: Insert each new one, Edit the row after
    // A loaded row's first change: its values as they were shown, so that a save still sees
    // what others stored in it meanwhile; without a key, wherever row first names it.
    QByteArray seen;
    QByteArray beforeSeen; // the same for before, in a table without a key
};

// What a copy hands its journal at once: one record for one command however many rows it
// wrote. restart: the copy's changes were saved, dropped or read again; the journal starts
// anew with these steps.
struct JournalBatch
{
    bool restart = false;
    std::vector<JournalStep> steps;
};

// Where a working copy's changes go as they become pending. The rows' bytes may be the copy's
// own, valid only during write(): a journal keeping them makes its own copy.
class ChangeJournal
{
public:
    virtual ~ChangeJournal() = default;
    virtual void write(const JournalBatch& batch) = 0;
};

// Undo steps a journal's steps leave pending: each row added, edited or deleted is one, an undo
// takes one back. -1 when an undo finds none, which no copy writes.
int pendingSteps(const std::vector<JournalStep>& steps);

} // namespace dataset
