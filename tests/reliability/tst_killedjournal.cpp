// A workstation killed with SIGKILL while edits, deletions and an import are pending in three
// registers and on the instrument page: at the next sign-in its journals bring every change back
// as it was, to be saved as usual, or drop it; another user sees none of it, a damaged journal
// is put aside and a department file restored meanwhile is said so.
#include "data-model/instrument.h"
#include "data-model/schema.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/registers/streamrows.h"
#include "workstation/session/departmentdatabase.h"
#include "workstation/session/pagestore.h"

#include "platform/dataset/workingcopy.h"
#include "platform/engine/backup.h"
#include "platform/engine/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <thread>

using namespace orvanta;

using namespace Qt::StringLiterals;

namespace {

const QString User = u"Иванов И.И."_s;
const QString Department = u"Цех №1"_s;
constexpr int LoadedRows = 6;

int firstTextField(const dataset::WorkingCopy& copy)
{
    for (std::size_t i = 0; i < copy.fields().size(); ++i) {
        if (copy.fields()[i].type == engine::FieldType::Char && !copy.fields()[i].readOnly)
            return int(i);
    }
    return -1;
}

// A department file whose first three registers and instrument list hold a few rows each.
void createDepartment(const QString& file)
{
    engine::Database database = engine::Database::create(file);
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        database.createTable(schema);
    const QStringList tables = {u"UCHET"_s, datamodel::registerChains()[1].table, datamodel::registerChains()[2].table,
                                datamodel::instrumentRegister().table};
    database.transaction([&] {
        for (const QString& name : tables) {
            engine::Table table(database, name);
            int text = -1;
            for (std::size_t i = 0; i < table.schema().fields.size() && text < 0; ++i)
                text = table.schema().fields[i].type == engine::FieldType::Char ? int(i) : -1;
            for (int row = 1; row <= LoadedRows; ++row) {
                engine::Table::Row values(table.schema().fields.size());
                values[std::size_t(text)] = u"строка %1"_s.arg(row);
                values[std::size_t(table.requireField(name == tables.back() ? u"Num"_s : u"НомерПП"_s))] = row;
                table.insert(values);
            }
        }
    });
}

// What a signed-in workstation holds: the department's registers and instrument list, bound to
// a store under the user's rights and journaled for him.
struct Workplace
{
    session::DepartmentDatabase department;
    instruments::InstrumentLists instruments;
    session::PageStore store;
    QStringList told;

    explicit Workplace(const QString& file)
        : store(
              [] {
                  session::UserRights rights;
                  rights.grant(session::Right::RegistersEdit);
                  rights.grant(session::Right::InstrumentsEdit);
                  return rights;
              },
              [] { return User; })
    {
        department.open(file);
        for (registers::RegisterChain* chain : department.registers().chains())
            store.bind(*chain->workingCopy(), session::Right::RegistersEdit, datamodel::rowNumberColumn());
        store.bind(*instruments.instruments(), session::Right::InstrumentsEdit,
                   datamodel::instrumentRegister().sequenceColumn);
        instruments.reconnect(file);
    }

    // The sign-in: reads what was left, then restores or drops it.
    std::unique_ptr<session::PendingJournals> signIn(const QString& root, const QString& user = User)
    {
        return std::make_unique<session::PendingJournals>(root, user, Department, department.fileName(),
                                                          [this](const QString& text) { told << text; });
    }
    void journal(std::unique_ptr<session::PendingJournals> journals, bool restore)
    {
        journals->settleLeft(restore);
        store.setJournals(std::move(journals));
    }

    // The three registers and the instrument list the work goes into.
    std::vector<dataset::WorkingCopy*> copies() const
    {
        const auto& chains = department.registers().chains();
        return {chains[0]->workingCopy(), chains[1]->workingCopy(), chains[2]->workingCopy(),
                instruments.instruments()};
    }

    // Each copy's rows as shown, in order, and whether changes are pending.
    QString shown() const
    {
        QStringList all;
        for (const dataset::WorkingCopy* copy : copies()) {
            all << u"%1 pending %2"_s.arg(copy->fields().front().name).arg(copy->hasChanges());
            for (int row = 0; row < copy->recordCount(); ++row) {
                QStringList cells;
                for (std::size_t f = 0; f < copy->fields().size(); ++f)
                    cells << copy->value(row, int(f)).toString();
                all << cells.join(u'|');
            }
        }
        return all.join(u'\n');
    }
};

// Edits, deletions, an import and a stream entry, one undone, in each of the copies; 7 undo steps
// in the first register, 102 in the second, 3 in the third, 3 on the instrument page.
void work(Workplace& place)
{
    const std::vector<dataset::WorkingCopy*> copies = place.copies();
    dataset::WorkingCopy& first = *copies[0];
    const int text = firstTextField(first);
    first.setCurrentRow(0);
    first.setValue(text, u"исправлено"_s);
    first.post();
    first.setCurrentRow(1);
    first.remove();
    {
        const dataset::WorkingCopy::Batch import(first); // as an import writes its blocks
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 5; ++i) {
            std::vector<QVariant> row(first.fields().size());
            row[std::size_t(text)] = u"из книги %1"_s.arg(i);
            rows.push_back(row);
        }
        first.setCurrentRow(2);
        first.insertRows(rows);
    }

    dataset::WorkingCopy& second = *copies[1];
    registers::appendRows(second, {{second.fields()[std::size_t(firstTextField(second))].name, u"поток"_s}}, 100);
    second.setCurrentRow(3);
    second.postValue(3, firstTextField(second), u"третья"_s);
    second.remove();

    dataset::WorkingCopy& third = *copies[2];
    third.setCurrentRow(4);
    third.postValue(4, firstTextField(third), u"ошибка"_s);
    third.undoLastChange();
    third.postValue(4, firstTextField(third), u"верно"_s);
    third.setCurrentRow(5);
    third.remove();
    third.append();
    third.setValue(firstTextField(third), u"новая"_s);
    third.post();

    dataset::WorkingCopy& instruments = *copies[3];
    instruments.setCurrentRow(0);
    instruments.postValue(0, firstTextField(instruments), u"прибор"_s);
    instruments.setCurrentRow(2);
    instruments.remove();
    instruments.append();
    instruments.setValue(firstTextField(instruments), u"новый прибор"_s);
    instruments.post();
}

// The worker: does the work, writes what it shows, tells it is done and waits to be killed.
int workUntilKilled(const QStringList& args)
{
    Workplace place(args[2]);
    place.journal(place.signIn(args[3]), false);
    work(place);
    QFile shown(args[4]);
    if (!shown.open(QIODevice::WriteOnly))
        return 2;
    shown.write(place.shown().toUtf8());
    shown.close();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

QStringList journalFiles(const QString& root)
{
    QStringList found;
    for (const QFileInfo& folder : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& name : QDir(folder.filePath()).entryList({u"*.journal"_s}, QDir::Files))
            found << folder.fileName() + u'/' + name;
    }
    return found;
}

} // namespace

class KilledJournalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    QString m_root;
    QString m_expected;

    // A fresh department file, worked on by a workstation killed when the work shows done.
    void killWorkstation()
    {
        QFile::remove(m_file);
        createDepartment(m_file);
        QDir(m_root).removeRecursively();
        const QString shown = m_dir.filePath(u"shown.txt"_s);
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(QCoreApplication::applicationFilePath(), {u"--worker"_s, m_file, m_root, shown});
        QVERIFY(worker.waitForReadyRead(60000));
        QCOMPARE(worker.readAll(), "ready\n"_ba);
        ::kill(pid_t(worker.processId()), SIGKILL);
        QVERIFY(worker.waitForFinished(20000));
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
        QFile file(shown);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_expected = QString::fromUtf8(file.readAll());
        QCOMPARE(journalFiles(m_root).size(), 4);
    }

    static QString leftText(const session::PendingJournals& journals)
    {
        QStringList left;
        for (const session::PendingJournals::Left& l : journals.left())
            left << u"%1:%2%3"_s.arg(l.table).arg(l.changes).arg(l.replaced ? u" replaced"_s : QString());
        left.sort();
        return left.join(u' ');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(u"Цех.adb"_s);
        m_root = m_dir.filePath(u"journals"_s);
    }

    void restoredChangesAreSavedAsTyped()
    {
        killWorkstation();
        QStringList expected{datamodel::instrumentRegister().table + u":3"_s,
                             datamodel::registerChains()[1].table + u":102"_s,
                             datamodel::registerChains()[2].table + u":3"_s, u"UCHET:7"_s};
        expected.sort();
        const QString expectedLeft = expected.join(u' ');
        {
            // Another user's sign-in neither sees nor touches them.
            Workplace other(m_file);
            auto journals = other.signIn(m_root, u"Петров П.П."_s);
            QVERIFY(journals->left().empty());
            other.journal(std::move(journals), false);
            QVERIFY(!other.store.journals()->left().size());
        }
        QCOMPARE(journalFiles(m_root).size(), 4);

        QString saved;
        {
            Workplace place(m_file);
            auto journals = place.signIn(m_root);
            QCOMPARE(leftText(*journals), expectedLeft);
            place.journal(std::move(journals), true);
            QCOMPARE(place.shown(), m_expected);
            QVERIFY(place.told.isEmpty());
            for (dataset::WorkingCopy* copy : place.copies()) {
                const dataset::ApplyResult result = copy->applyUpdates();
                QVERIFY2(result.ok, qPrintable(result.reason));
            }
            // Saved, each journal holds nothing.
            for (const QString& name : journalFiles(m_root))
                QCOMPARE(QFileInfo(m_root + u'/' + name).size(), 0);
            saved = place.shown();
        }
        // Read back from the file, the rows are the ones typed, the new ones with their numbers
        // (in the file's order).
        const auto sortedLines = [](const QString& text) {
            QStringList lines = text.split(u'\n');
            lines.sort();
            return lines;
        };
        Workplace reread(m_file);
        QCOMPARE(sortedLines(reread.shown()), sortedLines(saved));
        QVERIFY(saved.count(u"поток"_s) == 100 && saved.contains(u"из книги 4"_s) && saved.contains(u"новый прибор"_s));
    }

    void droppedChangesAreGone()
    {
        killWorkstation();
        Workplace place(m_file);
        const QString before = place.shown();
        place.journal(place.signIn(m_root), false);
        QCOMPARE(place.shown(), before);
        QVERIFY(journalFiles(m_root).isEmpty());
        Workplace again(m_file);
        QVERIFY(again.signIn(m_root)->left().empty());
    }

    void damagedJournalIsPutAsideAndARestoreIsTold()
    {
        // The department file as it was backed up before the work.
        const QString archive = m_dir.filePath(u"Цех.backup"_s);
        QFile::remove(m_file);
        createDepartment(m_file);
        engine::backupDatabase(m_file, archive, {});
        killWorkstation();
        engine::restoreDatabase(archive, m_file);

        const QString damaged = m_root + u'/' + journalFiles(m_root).filter(u"UCHET"_s).front();
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(12);
        file.write("\xff\xff");
        file.close();

        Workplace place(m_file);
        auto journals = place.signIn(m_root);
        QCOMPARE(place.told.size(), 1);
        QVERIFY2(place.told.front().contains(damaged), qPrintable(place.told.front()));
        QVERIFY(!QFile::exists(damaged));
        QCOMPARE(QDir(QFileInfo(damaged).path()).entryList({u"UCHET.journal.aside-*"_s}).size(), 1);
        QCOMPARE(journals->left().size(), 3u);
        for (const session::PendingJournals::Left& left : journals->left())
            QVERIFY2(left.replaced, qPrintable(left.table));
        place.journal(std::move(journals), true);
        QVERIFY(!place.copies()[0]->hasChanges());
        QVERIFY(place.copies()[1]->hasChanges() && place.copies()[3]->hasChanges());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == u"--worker"_s)
        return workUntilKilled(args);
    KilledJournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedjournal.moc"
