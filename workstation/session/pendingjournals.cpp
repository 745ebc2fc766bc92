/*
 * Keeps a journal file of unsaved changes for attached copies and brings back what an earlier
 * session left. The constructor reads the leftovers into m_left, settleLeft() decides on them, and
 * start() replays a leftover once the copy of its table is open. settleLeft() therefore has to
 * come before an open copy is attached. Journals that cannot be used are renamed instead of
 * deleted, and the user hears of it through m_tell.
 */
#include "workstation/session/pendingjournals.h"

#include "platform/appfiles/privatefolder.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/samedatabase.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

namespace {

const QString suffix = u".journal"_s;

// Order and number count: the four-iterator std::equal is false for lists of different length.
// Only the case of the names is ignored.
bool sameFields(const dataset::Fields& a, const dataset::Fields& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const dataset::FieldDef& x, const dataset::FieldDef& y) {
            return x.type == y.type && x.size == y.size && x.name.compare(y.name, Qt::CaseInsensitive) == 0;
        });
}

} // namespace

// m_counter is built from the member, as the parameter has been moved from by then; m_database
// must stay declared ahead of m_counter.
PendingJournals::PendingJournals(const QString& root, QString user, QString department, QString database,
                                 std::function<void(const QString&)> tell)
    : m_user(std::move(user)), m_department(std::move(department)), m_database(std::move(database)),
      m_tell(std::move(tell)), m_counter(m_database)
{
    // A folder a user and department, named so that no name can reach outside it.
    const QByteArray owner =
        QCryptographicHash::hash((m_user + u'\n' + m_department).toUtf8(), QCryptographicHash::Sha1).toHex();
    // The folder name is 40 hex digits. The newline in the hashed text keeps user "ab" with
    // department "c" apart from "a" with "bc".
    m_folder = QDir(root).filePath(QString::fromLatin1(owner));
    if (!appfiles::makePrivateFolder(m_folder)) {
        m_tell(
            u"Папка журналов несохранённых изменений «%1» не создана: изменения не будут сохраняться на случай сбоя"_s
                .arg(m_folder));
        return;
    }
    readLeft();
}

PendingJournals::~PendingJournals()
{
    for (const std::unique_ptr<Attached>& attached : m_attached)
        detach(*attached);
}

// Must run before an Attached is destroyed, as the copy holds a plain pointer to its file and the
// reset connection a reference to it. A copy that was open when attached has no connection, and
// disconnecting an empty one does nothing.
void PendingJournals::detach(Attached& attached)
{
    QObject::disconnect(attached.opened);
    if (attached.copy)
        attached.copy->setJournal(nullptr);
}

QString PendingJournals::defaultRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"orvanta/journals"_s);
}

QString PendingJournals::pathOf(const QString& table) const
{
    // Percent-encoding makes any table name a single ASCII file name, "A/1" giving
    // "A%2F1.journal"; readLeft() decodes it again.
    return QDir(m_folder).filePath(QString::fromLatin1(QUrl::toPercentEncoding(table)) + suffix);
}

void PendingJournals::readLeft()
{
    const qint64 counter = m_counter.read();
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({u"*"_s + suffix}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        const QString table = QUrl::fromPercentEncoding(name.chopped(suffix.size()).toLatin1());
        Left left{table, path, 0, false, {}};
        try {
            left.contents = dataset::readJournal(path);
        } catch (const UserError& e) {
            m_tell(e.message());
            continue;
        }
        const dataset::JournalHeader& header = left.contents.header;
        if (left.contents.state == dataset::JournalContents::State::Damaged) {
            putAside(path, u"повреждён"_s);
            continue;
        }
        // The table in the header must agree with the one in the file name, so a renamed journal
        // is not replayed into another table.
        if (header.user != m_user || header.department != m_department || header.copy != table) {
            putAside(path, u"записан не для этого пользователя, подразделения или таблицы"_s);
            continue;
        }
        left.changes = dataset::pendingSteps(left.contents.steps);
        if (left.changes < 0) {
            putAside(path, u"повреждён"_s);
            continue;
        }
        if (left.changes == 0) {
            QFile::remove(path); // every change was undone: nothing is lost
            continue;
        }
        // A restore writes into the file or renames another into its place: either moves the
        // identity on; a copy over it may set its commits back.
        left.replaced = !engine::sameDatabase(header.database, m_database) || header.databaseIdentity != identity() ||
                        (header.commitCounter >= 0 && counter >= 0 && counter < header.commitCounter);
        // A replaced database is only flagged, and the journal stays restorable. With equal
        // identities, a header counter of 57 against 40 in the file sets the flag, 57 against 60
        // does not, and a negative counter on either side is not compared.
        m_left.push_back(std::move(left));
    }
}

QString PendingJournals::identity() const
{
    // The slash keeps the two numbers apart: 1/23 and 12/3 would otherwise both read 123.
    return u"%1/%2"_s.arg(m_counter.fileIdentity()).arg(m_counter.schemaCookie());
}

void PendingJournals::putAside(const QString& path, const QString& why)
{
    // The addition follows the suffix, so the file no longer matches *.journal and neither
    // readLeft() nor dropAll() touches it again.
    const QString aside = path + u".aside-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    // QFile::rename() does not overwrite: a file already put aside under the same name in the same
    // second also ends in this message.
    if (!QFile::rename(path, aside)) {
        m_tell(u"Журнал несохранённых изменений «%1» %2 и не отложен: изменения из него не восстановлены"_s.arg(path,
                                                                                                                why));
        return;
    }
    m_tell(u"Журнал несохранённых изменений «%1» %2: он отложен как «%3», изменения из него не восстановлены"_s.arg(
        path, why, aside));
}

// Restoring only sets the flag that start() consults later. Declining deletes by path, so it must
// happen before an attached copy begins its new journal, which uses the same path.
void PendingJournals::settleLeft(bool restore)
{
    m_restore = restore;
    if (restore)
        return;
    for (const Left& left : m_left)
        QFile::remove(left.path);
    m_left.clear();
}

void PendingJournals::attach(dataset::WorkingCopy& copy)
{
    // Attaching a copy again replaces its earlier entry, and entries of destroyed copies go too.
    // Each is detached first, because erasing it frees its JournalFile.
    std::erase_if(m_attached, [&](const std::unique_ptr<Attached>& a) {
        const bool gone = !a->copy || a->copy == &copy;
        if (gone)
            detach(*a);
        return gone;
    });
    auto attached = std::make_unique<Attached>();
    attached->copy = &copy;
    // The vector holds pointers, so this reference stays valid while m_attached grows; the lambda
    // below depends on that.
    Attached& added = *attached;
    m_attached.push_back(std::move(attached));
    if (copy.isOpen()) {
        start(added);
        return;
    }
    // A page's copy is bound before it is read: its journal starts once it is.
    added.opened = QObject::connect(&copy, &dataset::WorkingCopy::reset, &copy, [this, &added] {
        // A reset can arrive while the copy is still closed. The connection is kept until the copy
        // is open and then cut, so later resets do not start the journal again.
        if (added.copy && added.copy->isOpen()) {
            QObject::disconnect(added.opened);
            start(added);
        }
    });
}

void PendingJournals::start(Attached& attached)
{
    dataset::WorkingCopy& copy = *attached.copy;
    const auto* provider = dynamic_cast<const dataset::TableProvider*>(copy.provider());
    if (!provider)
        return; // not a department table: nothing of it is stored through a page
    attached.table = provider->table().name();
    // The header is made when the file asks for it, so it carries the commit counter and fields of
    // that moment.
    attached.file = std::make_unique<dataset::JournalFile>(
        pathOf(attached.table), [this, &copy, table = attached.table] { return header(copy, table); }, m_tell);
    const auto left =
        std::find_if(m_left.begin(), m_left.end(), [&](const Left& l) { return l.table == attached.table; });
    const dataset::WorkingCopy::Batch batch(copy); // the journal begins anew with what is replayed, in one write
    copy.setJournal(attached.file.get());
    if (!m_restore || left == m_left.end())
        return;
    // Taken out of m_left before the replay, so a leftover is tried once, even if its table is
    // attached again.
    const Left taken = std::move(*left);
    m_left.erase(left);
    if (!sameFields(taken.contents.header.fields, copy.fields())) {
        putAside(taken.path, u"записан для таблицы других столбцов"_s);
        return;
    }
    try {
        copy.replay(taken.contents.steps);
    } catch (const UserError& e) {
        // Only the old journal is given up; the copy keeps the new one set above.
        putAside(taken.path, u"не подходит к записям (%1)"_s.arg(e.message()));
    }
}

dataset::JournalHeader PendingJournals::header(const dataset::WorkingCopy& copy, const QString& table) const
{
    return {m_user, m_department, table, m_database, identity(), m_counter.read(), copy.fields()};
}

// Copies are detached first so that none goes on writing, and the JournalFile objects are gone
// before their files are removed. Deleting by suffix also takes leftovers that were never
// replayed.
void PendingJournals::dropAll()
{
    for (const std::unique_ptr<Attached>& attached : m_attached)
        detach(*attached);
    m_attached.clear();
    m_left.clear();
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({u"*"_s + suffix}, QDir::Files))
        QFile::remove(folder.filePath(name));
}

void PendingJournals::waitDurable()
{
    for (const std::unique_ptr<Attached>& attached : m_attached) {
        // There is no file while the copy waits to be opened, or when it is not over a department
        // table.
        if (attached->file)
            attached->file->waitDurable();
    }
}

} // namespace orvanta::session
