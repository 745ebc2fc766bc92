#pragma once

#include "platform/dataset/field.h"
#include "platform/dataset/journalstep.h"
#include "platform/dataset/private/changelog.h"
#include "platform/dataset/provider.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dataset {

// An in-memory copy of a whole table fed by a provider, with a change log, a cursor and
// edit states. Nothing reaches the file until applyUpdates(). Positions ("rows") are 0-based
// indices into the visible rows: sorted and filtered.
class WorkingCopy : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)
    using Bookmark = qint64; // stable identity of a row for the life of the copy
    using RowPredicate = std::function<bool(const WorkingCopy&, int storedRow)>;

    explicit WorkingCopy(QObject* parent = nullptr);
    ~WorkingCopy() override;

    // Declared columns; when left empty, open() takes the provider's fields as they come.
    void setFields(Fields fields);
    const Fields& fields() const;
    int fieldIndex(const QString& name) const;   // case-insensitive; -1 when absent
    int requireField(const QString& name) const; // throws engine::Error naming the column
    void setReadOnly(int field, bool readOnly);

    void setProvider(Provider* provider);
    Provider* provider() const;
    void setParams(const QVariantMap& params);
    // Loads every row; throws engine::Error, leaving an open copy as it was.
    void open();
    void close();
    void reload(); // reads every row again; keeps the sort field
    bool isOpen() const;

    // Cursor over the visible rows. Leaving a row in edit posts it first (and throws, the
    // cursor staying, when the post is refused); a new row nobody typed into is dropped.
    int recordCount() const;
    int currentRow() const; // -1 when there is no row
    void setCurrentRow(int row);
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int delta);
    bool isFirst() const;
    bool isLast() const;
    QString positionText() const; // "5/120"; "0/0" when empty

    QVariant value(int field) const; // current row, including an edit in progress
    QVariant value(const QString& field) const;
    QVariant value(int row, int field) const; // any visible row as last posted
    // Starts an edit of the current row when browsing; a value equal to the held one records
    // no change. Nothing is checked until post().
    void setValue(int field, const QVariant& value);
    void setValue(const QString& field, const QVariant& value);

    State state() const;
    void edit();
    void insert(); // new row before the current one
    void append(); // new row after the last one
    // Checks and converts every value for its column and records the change; a refused value
    // throws engine::Error naming the column and the row stays in its edit state as typed.
    void post();
    void cancel();
    // Ends an edit as leaving the row does: posts what was typed and drops a new row nobody
    // typed into. Throws as post() does.
    void settle();
    // Sets one field of a visible row and posts it at once, as setCurrentRow(row), setValue()
    // and post() would, but leaving the cursor where it is and the copy browsing: for commands
    // that write many rows. An edit in progress is left first. Returns where the row then
    // shows, -1 when it no longer does. A refused value (or, with direct editing, a refused
    // apply) throws engine::Error naming the column; that row is then current and unchanged.
    int postValue(int row, int field, const QVariant& value);
    void remove(); // deletes the current row (a change of the log)
    // New rows before the current one (at the end when there is none), in the given order,
    // with values in the order of fields(); the current row stays current (without one, the
    // first new row becomes current). Each value is
    // checked as post() checks it, all before any row is added: a refused value throws
    // engine::Error naming the row (from 1) and the column, and the copy stays as it was.
    // Each row is one insert of the log, so undo takes them back one at a time. Views see one
    // insertion of the whole block (a reset when the copy is sorted or filtered).
    void insertRows(const std::vector<std::vector<QVariant>>& rows);
    // The same after the last row in the copy's order, as append() and post() of each would add
    // them; the last new row becomes current.
    void appendRows(const std::vector<std::vector<QVariant>>& rows);

    // Change log.
    const ChangeLog& changeLog() const;
    bool hasChanges() const;
    void undoLastChange(); // the affected row becomes current
    void cancelChanges();  // back to the last load or save
    // Applies the log through the store (the provider itself without one); on success the log
    // is empty and inserted rows carry their engine N; on refusal the log stays and the result
    // names the change and why.
    ApplyResult applyUpdates(int maxErrors = 0);
    // What every write of the copy goes through, direct editing's included: it applies the log
    // through the provider, or refuses it and says why, so that a program decides in one place
    // whether and how a copy's changes are stored.
    using Store = std::function<ApplyResult(Provider& provider, const ChangeLog& log, int maxErrors)>;
    void setStore(Store store);
    // Where the long parts of open(), reload() and applyUpdates() run (the provider's reading,
    // the building of the log, its writing): in place unless set (to runAside, say, where the
    // provider's connection may be lent to another thread). The copy's rows change on its own
    // thread only. A store runs on the copy's thread and sends its provider's writing through
    // run() itself.
    using Runner = std::function<void(const std::function<void()>& work)>;
    void setRunner(Runner runner);
    // Runs work as setRunner() says.
    void run(const std::function<void()>& work) const;
    // Direct editing: every post and removal is applied at once. A refused apply takes the
    // change back out of the log, leaves the row in its edit state as typed and throws.
    void setAutoApply(bool on);
    bool autoApply() const;
    // The visible row of a change of the log, or -1 when it is not visible (deleted, filtered).
    int rowOfChange(int changeIndex) const;

    // Every change that becomes pending is handed to the journal as a step, one batch a
    // command; a save, cancelChanges(), a reload or a close restart it. Setting one restarts it
    // from the copy as it stands; nullptr ends journaling. Direct editing journals nothing, its
    // changes being stored at once. Rows are named by the AutoInc key: a copy without one
    // journals nothing.
    void setJournal(ChangeJournal* journal);
    // Makes the journal's steps pending again as they were made, undo steps included, and hands
    // them to the journal set. A loaded row a step names but the copy no longer holds comes
    // back as it was seen, so that a save finds it deleted elsewhere. Throws engine::Error, the
    // copy as it was, when the steps do not fit the copy.
    void replay(const std::vector<JournalStep>& steps);
    // While one lives, everything the copy journals goes to the journal as one batch, handed
    // over when the outermost one ends: for commands that write many rows.
    class Batch
    {
    public:
        explicit Batch(WorkingCopy& copy);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        WorkingCopy& m_copy;
    };

    // Ascending, stable order by one column (empty: the order delivered). Text sorts as Russian,
    // empty values first; equal values keep the delivered order, and a posted row moves to
    // exactly that place.
    void setSortField(const QString& field); // throws engine::Error for an unknown column
    QString sortField() const;
    void setFilter(RowPredicate predicate); // nullptr clears
    bool isFiltered() const;

    // Master-detail: only rows whose field equals value are visible; inserts fill it.
    void setRange(const QString& field, const QVariant& value);
    void clearRange();

    Bookmark bookmark() const;        // of the current row
    bool gotoBookmark(Bookmark mark); // false when the row is gone or hidden

    // Fast access for sorting, filters and models: a stored row's cell by stored index.
    QVariant storedValue(int storedRow, int field) const;
    // A text cell's UTF-8 bytes in place, without making a value: empty for null and for a
    // column that is not text. Valid until the row changes.
    QByteArrayView storedUtf8(int storedRow, int field) const;
    // A number, logical, date (its Julian day) or date-time cell as it is kept, without making a
    // value: none for null and for a text column.
    std::optional<qint64> storedNumber(int storedRow, int field) const;
    int storedRow(int row) const;         // of a visible row; -1 when out of range
    int rowOfStored(int storedRow) const; // the visible row; -1 when it is not shown
    // Every stored row the copy holds as it stands, whatever its filter and range show: pending
    // inserts in, pending deletes out, in the order delivered.
    std::vector<int> liveRows() const;

    // Heap bytes held by the rows, their order, sort keys and pending changes.
    std::size_t memoryUsage() const;

signals:
    // Structural changes always come in pairs so that views stay exact.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsAboutToBeMoved(int from, int to); // to: destination index before the move
    void rowsMoved(int from, int to);
    void aboutToReset();
    void reset();
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(dataset::WorkingCopy::State state);

private:
    void addRows(const std::vector<std::vector<QVariant>>& rows, bool atEnd);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace dataset
