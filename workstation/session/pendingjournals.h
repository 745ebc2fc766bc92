#pragma once

#include "platform/dataset/journalfile.h"
#include "platform/engine/commitcounter.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {

// One user's journals of pending changes in one department (docs/journal.md): a file a working
// copy, in a folder of his own under the user's data folder, kept from sign-in to sign-out so
// that a crash, a kill or a power cut loses nothing typed.
class PendingJournals
{
public:
    // A journal a session left behind: it ended without saving or dropping its changes.
    struct Left
    {
        QString table;
        QString path;
        int changes = 0;       // undo steps pending
        bool replaced = false; // the department file was replaced since (restored from a backup)
        dataset::JournalContents contents;
    };

    // root: every user's journals; database: the department file's location. Reads what was
    // left at once: a damaged journal, or one of another user, department or table, is put
    // aside and told; one with nothing pending goes. tell: how the user is told of a journal
    // put aside or not written.
    PendingJournals(const QString& root, QString user, QString department, QString database,
                    std::function<void(const QString&)> tell);
    ~PendingJournals();
    PendingJournals(const PendingJournals&) = delete;
    PendingJournals& operator=(const PendingJournals&) = delete;

    // Where every user's journals are kept: under $XDG_DATA_HOME.
    static QString defaultRoot();

    const std::vector<Left>& left() const { return m_left; }
    // restore: each left journal is made pending again in its copy when that is attached and
    // open; otherwise they go now.
    void settleLeft(bool restore);
    // Journals the copy from now on, once it is open, under the name of its table.
    void attach(dataset::WorkingCopy& copy);
    // Every copy stops journaling and every journal goes: "Нет" to saving.
    void dropAll();
    // Returns once every journal written is on the disk.
    void waitDurable();

private:
    struct Attached
    {
        QPointer<dataset::WorkingCopy> copy;
        QString table;
        std::unique_ptr<dataset::JournalFile> file;
        QMetaObject::Connection opened;
    };
    QString pathOf(const QString& table) const;
    void readLeft();
    void putAside(const QString& path, const QString& why);
    void start(Attached& attached);
    void detach(Attached& attached);
    dataset::JournalHeader header(const dataset::WorkingCopy& copy, const QString& table) const;
    // The department file's identity, as a journal's header keeps it.
    QString identity() const;

    QString m_folder;
    QString m_user;
    QString m_department;
    QString m_database;
    std::function<void(const QString&)> m_tell;
    engine::CommitCounter m_counter;
    std::vector<Left> m_left;
    bool m_restore = false;
    std::vector<std::unique_ptr<Attached>> m_attached;
};

} // namespace orvanta::session
