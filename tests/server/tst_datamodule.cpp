/*
 * Drives DataModule directly, without a running server, and checks what its AS_ calls answer,
 * refuse and report. Cases that just read share one database connection and one AnswerCache, both
 * set up in initTestCase. Cases that insert rows or leave out a table write a configuration into a
 * folder of their own, so the shared file stays as the fixture wrote it. Answers are CBOR maps
 * whose "data" entry is decoded into a DataPacket and compared with the fixture's lists. Path
 * resolution, the sign-in throttle and the journal's size limit are tested on their own, with no
 * module.
 */
#include "server/core/answercache.h"
#include "server/core/databasepath.h"
#include "server/core/datamodule.h"
#include "server/core/signinjournal.h"
#include "server/core/signinthrottle.h"
#include "tests/server/configurationfixture.h"

#include "platform/automation/protocol.h"
#include "platform/dataset/packet.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QCborArray>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace kelmarin;

namespace {

// Gives one field as text, a value for each row in packet order, so a comparison checks the order
// as well as the contents. The field has to be in the packet, because the index is used as it
// comes.
QStringList column(const dataset::DataPacket& packet, const QString& field)
{
    const int f = dataset::fieldIndex(packet.fields, field);
    QStringList values;
    for (const auto& row : packet.rows)
        values.append(row[std::size_t(f)].toString());
    return values;
}

// Keeps the packet's field order, since callers compare the whole list or ask for its last name.
QStringList fieldNames(const dataset::DataPacket& packet)
{
    QStringList names;
    for (const dataset::FieldDef& f : packet.fields)
        names.append(f.name);
    return names;
}

// Builds the expected answer from the fixture's list. The fixture's order is kept, and a
// department nobody belongs to gives an empty list, which is what the unknown department's rows
// rely on.
QStringList usersOf(const QList<fixture::User>& users, const QString& department)
{
    QStringList names;
    for (const fixture::User& u : users) {
        if (u.department == department)
            names.append(u.name);
    }
    return names;
}

#ifdef Q_OS_UNIX
// Whether another process sees the file's reserved byte locked, as a writer of it would.
bool lockedForOtherProcesses(const QString& file)
{
    // The question has to come from another process: F_GETLK reports no lock that the asking
    // process holds itself. A forked child does not inherit the parent's record locks, so to the
    // child they are someone else's.
    const pid_t child = fork();
    if (child == 0) {
        // Opened in the child on purpose. Opening and closing the file in the test process would
        // drop the very locks being looked for.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000001; // SQLite's reserved byte
        probe.l_len = 1;
        // F_GETLK overwrites l_type with F_UNLCK when the write lock could be had, so any other
        // value means that somebody holds the byte. Exit code 0 stands for locked, and a failed
        // open or fcntl counts as not locked. _exit skips the destructors and exit handlers the
        // child copied from the test.
        _exit(fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 0 : 1);
    }
    // A fork that failed, or a child that ended in any way but a normal exit with 0, also reads as
    // not locked, so a QVERIFY on the result fails instead of passing by accident.
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

} // namespace

// The shared connection serves read-only cases. A new case that changes rows needs its own folder,
// connection and cache, or the cases after it will no longer match the fixture's lists.
class DataModuleTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the connection so that it is destroyed after it: the database is let go
    // first, then its folder is removed.
    QTemporaryDir m_dir;
    engine::Database m_db;
    // Texts the modules made by module() reported during the current case. Cases compare its exact
    // size, so init() has to empty it before each data row too.
    QStringList m_reported;

    // Belongs to the file behind m_db and outlives the single cases, so an answer kept in one case
    // may serve a later one.
    std::shared_ptr<AnswerCache> m_answers;

    // Modules share their answers as the server's do, so every case also passes the cache.
    std::unique_ptr<DataModule> module(engine::Database db)
    {
        // The callback holds this object's pointer, so a module must not outlive the test object.
        // The cases keep theirs in local variables.
        return std::make_unique<DataModule>(
            db, [this](const QString& text) { m_reported.append(text); }, m_answers);
    }
    static dataset::DataPacket records(DataModule& m, const QString& provider, int count, const QCborMap& params = {})
    {
        // Shortcut for cases that need just the rows: it drops recsOut, params and ownerData. A
        // count of -1 asks for all rows and 0 for the structure alone. A refusal passes through as
        // an AppServerError.
        return dataset::DataPacket::fromCbor(m.AS_GetRecords(provider, count, 0, {}, params, {}).value(u"data"_s));
    }

private slots:
    void initTestCase()
    {
        // Checked first because the configuration is written into this folder. The cache comes
        // last, as it takes its file name from the open connection.
        QVERIFY(m_dir.isValid());
        fixture::writeConfiguration(m_dir.path());
        m_db = engine::Database::open(m_dir.filePath(u"Start.adb"_s));
        m_answers = std::make_shared<AnswerCache>(m_db.fileName());
    }
    void init() { m_reported.clear(); }

    void providerNames()
    {
        // Table problems are reported while the module is being created, so the empty m_reported
        // shows that all three providers opened.
        auto m = module(m_db);
        QCOMPARE(m->AS_GetProviderNames(),
                 QStringList({u"DataSetProvider1"_s, u"DataSetProvider2"_s, u"DataSetProvider3"_s}));
        QVERIFY(m_reported.isEmpty());
    }

    void departmentsInNaturalOrderWithTheirUsersNested()
    {
        auto m = module(m_db);
        const QCborMap answer = m->AS_GetRecords(u"DataSetProvider1"_s, -1, 0, {}, {}, u"мой"_s);
        // Counts the department rows alone. The users nested in them are not added, so the answer
        // is 3 however many users there are.
        QCOMPARE(answer.value(u"recsOut"_s).toInteger(), 3);
        QCOMPARE(answer.value(u"ownerData"_s).toString(), u"мой"_s);
        const auto packet = dataset::DataPacket::fromCbor(answer.value(u"data"_s));
        QCOMPARE(fieldNames(packet),
                 QStringList({u"Number"_s, u"Предприятие"_s, u"ПутьКБазеДанных"_s, u"Clients"_s, u"Clients1"_s}));
        QCOMPARE(column(packet, u"Предприятие"_s), fixture::departments());
        // Sorting by Number would give 10, 15, 20. The descending values show that the rows come
        // in their natural order, not in number order.
        QCOMPARE(column(packet, u"Number"_s), QStringList({u"20"_s, u"15"_s, u"10"_s}));
        // Stored relative to Start.adb, answered as the files they name.
        QCOMPARE(column(packet, u"ПутьКБазеДанных"_s),
                 QStringList({m_dir.filePath(u"Цех Б.adb"_s), m_dir.filePath(u"Цех А.adb"_s), QString()}));
        // Clients and Clients1 are fields that hold a packet of their own in each row, and
        // detail(row, field) takes that inner packet out.
        const int clients = dataset::fieldIndex(packet.fields, u"Clients"_s);
        const int clients1 = dataset::fieldIndex(packet.fields, u"Clients1"_s);
        for (int row = 0; row < 3; ++row) {
            const QString department = fixture::departments()[row];
            QCOMPARE(column(packet.detail(row, clients), u"Пользователь"_s),
                     usersOf(fixture::workstationUsers(), department));
            QCOMPARE(column(packet.detail(row, clients1), u"Пользователь"_s),
                     usersOf(fixture::metrologistUsers(), department));
        }
    }

    void storedPathsResolved_data()
    {
        // A relative path is taken from the folder of the configuration file, not from the file
        // itself or the working directory, and ".." is folded: "архив/../цех/б.adb" beside
        // /data/Start.adb becomes "/data/цех/б.adb". An empty path has to stay empty, as it would
        // otherwise turn into the name of the folder.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("answered");
        QTest::newRow("relative") << u"ЦехТАИ.adb"_s << u"/data/ЦехТАИ.adb"_s;
        QTest::newRow("relative with folders") << u"архив/../цех/б.adb"_s << u"/data/цех/б.adb"_s;
        QTest::newRow("absolute") << u"/srv/цех.adb"_s << u"/srv/цех.adb"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void storedPathsResolved()
    {
        QFETCH(QString, stored);
        QFETCH(QString, answered);
        QCOMPARE(resolveDatabasePath(stored, u"/data/Start.adb"_s), answered);
    }

    void usersRestrictedByDepartment_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("users");
        // The three departments and one that does not exist, for two providers, make eight rows.
        // The unknown department expects an empty list: it is a valid question with no rows, not a
        // refusal.
        for (const QString& d : fixture::departments() + QStringList{u"Нет такого"_s}) {
            QTest::addRow("Clients %s", qPrintable(d))
                << u"DataSetProvider2"_s << d << usersOf(fixture::workstationUsers(), d);
            QTest::addRow("Clients1 %s", qPrintable(d))
                << u"DataSetProvider3"_s << d << usersOf(fixture::metrologistUsers(), d);
        }
    }
    void usersRestrictedByDepartment()
    {
        QFETCH(QString, provider);
        QFETCH(QString, department);
        QFETCH(QStringList, users);
        auto m = module(m_db);
        const QCborMap params{{u"Предприятие"_s, department}};
        const QCborMap answer = m->AS_GetRecords(provider, -1, 0, {}, params, {});
        // The parameters come back unchanged in the answer, next to the rows they selected.
        QCOMPARE(answer.value(u"params"_s).toMap(), params);
        QCOMPARE(answer.value(u"recsOut"_s).toInteger(), users.size());
        const auto packet = dataset::DataPacket::fromCbor(answer.value(u"data"_s));
        QCOMPARE(column(packet, u"Пользователь"_s), users);
        // A list of the department's name repeated once per expected user: it fails if a single
        // row of another department slips in.
        QCOMPARE(column(packet, u"Предприятие"_s), QStringList(users.size(), department));
        // A restricted read leaves the next one unrestricted.
        QCOMPARE(records(*m, provider, -1).rows.size(),
                 std::size_t(provider == u"DataSetProvider2"_s ? fixture::workstationUsers().size()
                                                               : fixture::metrologistUsers().size()));
    }

    void structureOnlyForCountZero()
    {
        // Count 0 must not be taken for "no limit": the field descriptions arrive complete while
        // the rows stay away, even though the department asked for has users.
        auto m = module(m_db);
        const auto packet = records(*m, u"DataSetProvider2"_s, 0, {{u"Предприятие"_s, u"Цех А"_s}});
        QVERIFY(packet.rows.empty());
        QCOMPARE(packet.fields.size(), std::size_t(11)); // all of Clients but the stored password
        QCOMPARE(packet.fields[2].name, u"Пользователь"_s);
        QCOMPARE(packet.fields[2].size, 50);
    }

    void refusals_data()
    {
        // The "call" column is a small vocabulary that refusals() turns into a method call. In
        // "parameter X", X is the name of the parameter to send. The table makes 9 rows for
        // forbidden calls, 1 for the departments, 6 for wrong parameters and 6 for an unknown
        // provider, 22 in all.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("textPart");
        for (const char* p : {"DataSetProvider1", "DataSetProvider2", "DataSetProvider3"}) {
            QTest::addRow("%s applyUpdates", p) << QString::fromLatin1(p) << u"apply"_s << u"запрещено"_s;
            QTest::addRow("%s command text", p) << QString::fromLatin1(p) << u"commandText"_s << u"текст команды"_s;
            QTest::addRow("%s execute", p) << QString::fromLatin1(p) << u"execute"_s << u"не выполняет"_s;
        }
        QTest::addRow("departments with a parameter")
            << u"DataSetProvider1"_s << u"parameter Предприятие"_s << u"не принимает параметров"_s;
        // Parameter names are matched with their case, so "предприятие" is as unknown as "Цех". A
        // known name with a value of the wrong type is refused with a different text.
        for (const char* p : {"DataSetProvider2", "DataSetProvider3"}) {
            QTest::addRow("%s parameter in lower case", p)
                << QString::fromLatin1(p) << u"parameter предприятие"_s << u"не знает параметра «предприятие»"_s;
            QTest::addRow("%s unknown parameter", p)
                << QString::fromLatin1(p) << u"parameter Цех"_s << u"не знает параметра «Цех»"_s;
            QTest::addRow("%s department as a number", p)
                << QString::fromLatin1(p) << u"number"_s << u"должен быть текстом"_s;
        }
        for (const char* call : {"records", "params", "row", "data", "apply", "execute"})
            QTest::addRow("unknown provider %s", call)
                << u"DataSetProvider4"_s << QString::fromLatin1(call) << u"«DataSetProvider4» не найден"_s;
    }
    void refusals()
    {
        QFETCH(QString, provider);
        QFETCH(QString, call);
        QFETCH(QString, textPart);
        auto m = module(m_db);
        // Not empty, so that the refusal cannot be put down to there being nothing to apply.
        const QCborMap delta{{u"Пароль"_s, u"x"_s}};
        try {
            // A new word in the table needs a branch here, because whatever matches none of them
            // ends in AS_DataRequest. "parameter " is 10 characters long, so mid(10) leaves the
            // bare name: "parameter Цех" sends "Цех".
            if (call == u"apply"_s)
                m->AS_ApplyUpdates(provider, delta, 0, {});
            else if (call == u"commandText"_s)
                m->AS_GetRecords(provider, -1, 0, u"delete from Clients"_s, {}, {});
            else if (call == u"execute"_s)
                m->AS_Execute(provider, u"delete from Clients"_s, {}, {});
            else if (call == u"records"_s)
                m->AS_GetRecords(provider, -1, 0, {}, {}, {});
            else if (call.startsWith(u"parameter "_s))
                m->AS_GetRecords(provider, -1, 0, {}, {{call.mid(10), u"Цех А"_s}}, {});
            else if (call == u"number"_s)
                m->AS_GetRecords(provider, -1, 0, {}, {{u"Предприятие"_s, 1}}, {});
            else if (call == u"params"_s)
                m->AS_GetParams(provider, {});
            else if (call == u"row"_s)
                m->AS_RowRequest(provider, {}, 0, {});
            else
                m->AS_DataRequest(provider, {});
            // Reached just when the call returned normally. Only AppServerError is caught below,
            // so an exception of another type fails the case as well.
            QFAIL("the call was not refused");
        } catch (const automation::AppServerError& error) {
            QVERIFY2(error.text().contains(textPart), qPrintable(error.text()));
        }
        // The module stays usable and nothing was written.
        QCOMPARE(records(*m, u"DataSetProvider2"_s, -1).rows.size(), std::size_t(fixture::workstationUsers().size()));
    }

    // The fixture's users have their own names as passwords.
    void passwordCheck_data()
    {
        // Two kinds of "no" are kept apart. A well-formed question with a wrong password, user or
        // department is answered with matches = false, while a malformed question throws and its
        // text must contain "refusal". For those rows the "matches" column is not looked at.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QCborMap>("params");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("refusal");
        const auto ask = [](const QString& department, const QString& user, const QString& typed) {
            return QCborMap{{u"Предприятие"_s, department}, {u"Пользователь"_s, user}, {u"Пароль"_s, typed}};
        };
        const QString users = u"DataSetProvider2"_s;
        QTest::newRow("right") << users << ask(u"Цех А"_s, u"Иванов"_s, u"Иванов"_s) << true << QString();
        QTest::newRow("other case") << users << ask(u"Цех А"_s, u"Иванов"_s, u"иванов"_s) << false << QString();
        QTest::newRow("another department's user")
            << users << ask(u"Цех Б"_s, u"Иванов"_s, u"Иванов"_s) << false << QString();
        // An unknown user with an empty password still gets a plain false, the same answer as a
        // wrong password, so the client cannot tell the two apart from it.
        QTest::newRow("unknown user") << users << ask(u"Цех А"_s, u"Никто"_s, QString()) << false << QString();
        // With НомерПП the row is picked by its number, but the name still has to agree: Сидоров
        // with 3 matches, and the same name and password with 1 do not.
        QCborMap numbered = ask(u"Цех А"_s, u"Сидоров"_s, u"Сидоров"_s);
        numbered.insert(u"НомерПП"_s, 3);
        QTest::newRow("row by its number") << users << numbered << true << QString();
        // insert() replaces the value under an existing key. The row added before keeps its 3,
        // because the map was copied into the test data.
        numbered.insert(u"НомерПП"_s, 1);
        QTest::newRow("name of another row's number") << users << numbered << false << QString();
        QTest::newRow("metrologist") << u"DataSetProvider3"_s << ask(u"Цех Б"_s, u"Смирнов"_s, u"Смирнов"_s) << true
                                     << QString();
        // Removing the key differs from sending an empty string: an absent password is not text,
        // so the call is refused and not answered with false.
        QCborMap untyped = ask(u"Цех А"_s, u"Иванов"_s, {});
        untyped.remove(u"Пароль"_s);
        QTest::newRow("no password") << users << untyped << false << u"«Пароль» должен быть текстом"_s;
        // The password is right here, so the refusal can come from the extra key alone: unknown
        // parameters are not silently ignored.
        QCborMap extra = ask(u"Цех А"_s, u"Иванов"_s, u"Иванов"_s);
        extra.insert(u"Права"_s, true);
        QTest::newRow("unknown parameter") << users << extra << false << u"неизвестный параметр"_s;
        QTest::newRow("departments") << u"DataSetProvider1"_s << ask(u"Цех А"_s, u"Иванов"_s, u"Иванов"_s) << false
                                     << u"не выполняет команд"_s;
    }
    void passwordCheck()
    {
        QFETCH(QString, provider);
        QFETCH(QCborMap, params);
        QFETCH(bool, matches);
        QFETCH(QString, refusal);
        auto m = module(m_db);
        try {
            const QCborMap answer = m->AS_Execute(provider, automation::protocol::CheckPassword, params, u"мои"_s);
            QVERIFY2(refusal.isEmpty(), "the check was not refused");
            // The whole map is compared, so the answer may carry nothing but the outcome. The
            // typed password must not be echoed, unlike the parameters of AS_GetRecords.
            QCOMPARE(answer.value(u"params"_s).toMap(), (QCborMap{{u"Совпадает"_s, matches}}));
            QCOMPARE(answer.value(u"ownerData"_s).toString(), u"мои"_s);
        } catch (const automation::AppServerError& error) {
            QVERIFY2(!refusal.isEmpty() && error.text().contains(refusal), qPrintable(error.text()));
        }
    }

    void guessingScheduledPerUser()
    {
        using namespace std::chrono_literals;
        // The throttle is given the time as an argument and returns the moment an answer is due,
        // so minutes of waiting are tested without sleeping. The start is simply the clock's
        // epoch.
        SignInThrottle throttle;
        const SignInThrottle::Clock::time_point start{};
        const QByteArray ivanov = "Иванов", petrov = "Петров";
        // While free tries last, an answer is due at once, even though each of them is recorded as
        // wrong.
        for (int i = 0; i < SignInThrottle::FreeTries; ++i) {
            QCOMPARE(throttle.scheduleAnswer(ivanov, start), start);
            throttle.recordAnswer(ivanov, false);
        }
        // Answers queue up one after the other, each wait twice the last, up to 30 s.
        auto last = throttle.scheduleAnswer(ivanov, start);
        const QList<std::chrono::seconds> waits{1s, 2s, 4s, 8s, 16s, 30s, 30s};
        for (qsizetype i = 1; i < waits.size(); ++i) {
            throttle.recordAnswer(ivanov, false);
            // Asking at the moment the previous answer falls due makes the difference the pure
            // wait: 2, 4, 8 and 16 s, then 30 s, since twice 16 would be 32.
            const auto next = throttle.scheduleAnswer(ivanov, last);
            // Cast to the clock's own tick because QCOMPARE needs the same type on both sides.
            QCOMPARE(next - last, std::chrono::duration_cast<SignInThrottle::Clock::duration>(waits[i]));
            last = next;
        }
        // Two clients asking at once do not share one wait, and none waits more than 30 s.
        const auto now = last - 25s;
        QCOMPARE(throttle.scheduleAnswer(ivanov, now), now + 30s);
        // Another user has a schedule of his own and is answered at once.
        QCOMPARE(throttle.scheduleAnswer(petrov, now), now);
        // One right password clears the user's schedule: the next answer is due now, although the
        // queued ones lay up to 30 s ahead.
        throttle.recordAnswer(ivanov, true);
        QCOMPARE(throttle.scheduleAnswer(ivanov, now), now);
    }

    // Each check is one line: its outcome, the names as given (kept on one line) and the client.
    void journalOfChecks()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(SignInJournal::FileName);
        auto journal = std::make_shared<SignInJournal>(file);
        // Built without module() because it needs a journal of its own; it gets no report callback
        // and no shared answers.
        DataModule m(m_db, {}, {}, {}, journal);
        m.setClientOrigin(u"10.0.0.7, сертификат SHA-256 ab:cd"_s);
        const auto ask = [&](const QString& department, const QString& user, const QString& typed) {
            m.AS_Execute(u"DataSetProvider2"_s, automation::protocol::CheckPassword,
                         {{u"Предприятие"_s, department}, {u"Пользователь"_s, user}, {u"Пароль"_s, typed}}, {});
        };
        ask(u"Цех А"_s, u"Иванов"_s, u"Иванов"_s);
        ask(u"Цех А"_s, u"Иванов"_s, u"нет"_s);
        // The line break inside the name must come out as a space, as entries[2] expects. Left in,
        // it would spread one check over two lines and break the count of 3.
        ask(u"Цех А"_s, u"Никто\nвход"_s, QString());
        const QStringList entries = journal->entries();
        QCOMPARE(entries.size(), 3);
        QVERIFY2(entries[0].contains(u"\tвход\tЦех А\tИванов\t10.0.0.7, сертификат SHA-256 ab:cd"_s),
                 qPrintable(entries[0]));
        QVERIFY2(entries[1].contains(u"\tневерный пароль\tЦех А\tИванов\t"_s), qPrintable(entries[1]));
        QVERIFY2(entries[2].contains(u"\tнет такого пользователя\tЦех А\tНикто вход\t"_s), qPrintable(entries[2]));
        // "нет" is what was typed in the second check. The tab matters: "нет такого пользователя"
        // in the third entry also begins with "нет", but a space follows it there.
        QVERIFY(!entries.join(u'\n').contains(u"нет\t"_s)); // never the typed password
        // The mask keeps the user, group and other bits and drops Qt's separate owner bits
        // (0x7000), which would spoil the comparison. What is left must be 0x0600, with nothing
        // for group or others.
        QCOMPARE(QFile::permissions(file) & 0x0fff,
                 QFile::Permissions(QFile::ReadUser | QFile::WriteUser)); // the owner only
    }

    void journalStaysBounded()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(SignInJournal::FileName);
        // The limit of 400 bytes holds for the current file and for the ".1" file separately. The
        // three texts alone come to at least 31 characters an entry, so 40 entries exceed 1200
        // bytes and cannot fit into the 800 of both; old ones have to go.
        SignInJournal journal(file, 400);
        // The file exists beforehand and others may read it, so the case shows that recording
        // narrows the rights of an existing file, not just of one the journal creates.
        QFile wide(file);
        QVERIFY(wide.open(QIODevice::WriteOnly));
        wide.close();
        QVERIFY(wide.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // An empty string from record() means that the entry was written; it is checked for all
        // 40, including those that make the file change over.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(journal.record(SignInJournal::Outcome::Refused, u"Цех"_s, u"Пользователь %1"_s.arg(i),
                                    u"этот компьютер"_s, 0),
                     QString());
        QVERIFY(QFileInfo(file).size() <= 400);
        QVERIFY(QFileInfo(file + u".1"_s).size() <= 400);
        QVERIFY(!(QFile::permissions(file) & QFile::ReadOther));
        // Entries come oldest first, so the newest, 39, has to be the last, and the very first, 0,
        // has to be gone. At least four survive, so a changeover does not empty the journal.
        const QStringList entries = journal.entries();
        QVERIFY(entries.size() >= 4);
        QVERIFY(entries.back().contains(u"Пользователь 39"_s));
        QVERIFY(!entries.join(u'\n').contains(u"Пользователь 0\t"_s));
    }

    void missingTableClosesItsProviderOnly()
    {
        QTemporaryDir dir;
        // Only two tables are written, so Clients1 is absent from the start. The module reports
        // that once while it is created and repeats the same text whenever the closed provider is
        // asked.
        fixture::writeConfiguration(dir.path(), {datamodel::departmentsTable(), datamodel::usersTable()});
        auto m = module(engine::Database::open(dir.filePath(u"Start.adb"_s)));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY2(m_reported.front().contains(u"Clients1"_s), qPrintable(m_reported.front()));
        try {
            records(*m, u"DataSetProvider3"_s, -1, {{u"Предприятие"_s, u"Цех Б"_s}});
            QFAIL("a closed table served rows");
        } catch (const automation::AppServerError& error) {
            QCOMPARE(error.text(), m_reported.front());
        }
        const auto departments = records(*m, u"DataSetProvider1"_s, -1);
        QCOMPARE(column(departments, u"Предприятие"_s), fixture::departments());
        // The departments are still served, but without the nested Clients1 field, so Clients
        // becomes the last one.
        QCOMPARE(fieldNames(departments).last(), u"Clients"_s);
        QCOMPARE(column(records(*m, u"DataSetProvider2"_s, -1, {{u"Предприятие"_s, u"Цех Б"_s}}), u"Пользователь"_s),
                 QStringList{u"Петров"_s});
    }

    void sharedAnswersFollowEveryChange_data()
    {
        // A change has to be noticed whether it was made through the connection the modules read
        // from or through a second one to the same file.
        QTest::addColumn<bool>("sameConnection");
        QTest::newRow("configurator's connection") << true;
        QTest::newRow("another connection") << false;
    }
    void sharedAnswersFollowEveryChange()
    {
        QFETCH(bool, sameConnection);
        QTemporaryDir dir;
        fixture::writeConfiguration(dir.path());
        const engine::Database shared = engine::Database::open(dir.filePath(u"Start.adb"_s));
        auto answers = std::make_shared<AnswerCache>(shared.fileName());
        DataModule first(shared, {}, answers);
        DataModule second(shared, {}, answers);
        const QCborMap params{{u"Предприятие"_s, u"Цех А"_s}};
        const QStringList before{u"Иванов"_s, u"Сидоров"_s};
        // The first read fills the shared cache and the second module's read can use it. Without
        // these two reads there would be no kept answer that could go stale.
        QCOMPARE(column(records(first, u"DataSetProvider2"_s, -1, params), u"Пользователь"_s), before);
        QCOMPARE(column(records(second, u"DataSetProvider2"_s, -1, params), u"Пользователь"_s), before);

        engine::Database writer = sameConnection ? shared : engine::Database::open(dir.filePath(u"Start.adb"_s));
        engine::Table clients(writer, u"Clients"_s);
        // A row has as many values as the table has fields. Only the department (1) and the user
        // (2) are set, and the others stay null.
        engine::Table::Row row(clients.schema().fields.size());
        row[1] = u"Цех А"_s;
        row[2] = u"Новиков"_s;
        clients.insert(row);
        QCOMPARE(column(records(second, u"DataSetProvider2"_s, -1, params), u"Пользователь"_s),
                 before + QStringList{u"Новиков"_s});
        // The nested answer has to show the new user too. Row 1 is "Цех А" in the fixture's order,
        // and field 3 is Clients, after Number, Предприятие and ПутьКБазеДанных.
        QCOMPARE(column(records(first, u"DataSetProvider1"_s, -1).detail(1, 3), u"Пользователь"_s),
                 before + QStringList{u"Новиков"_s});
    }

    // Read afresh, from the module's own answers and from the shared ones, the bytes for the wire
    // are the answer's map as it has always been encoded.
    void encodedAnswersAreTheirMapsEncoded()
    {
        auto first = module(m_db);
        auto second = module(m_db);
        const QCborMap params{{u"Предприятие"_s, u"Цех А"_s}};
        // The first module is asked twice and the second once, so that the same question takes the
        // different ways to an answer.
        for (DataModule* m : {first.get(), first.get(), second.get()}) {
            const QByteArray bytes = m->AS_GetRecordsEncoded(u"DataSetProvider2"_s, -1, 0, {}, params, u"мой"_s);
            const QCborMap answer = QCborValue::fromCbor(bytes).toMap();
            QCOMPARE(answer.keys(), (QList<QCborValue>{u"recsOut"_s, u"data"_s, u"params"_s, u"ownerData"_s}));
            QCOMPARE(answer.value(u"recsOut"_s).toInteger(), 2);
            QCOMPARE(answer.value(u"params"_s).toMap(), params);
            QCOMPARE(answer.value(u"ownerData"_s).toString(), u"мой"_s);
            // Decoding and encoding again must give identical bytes. QCborMap keeps the order of
            // its keys, so this catches both a different order and a different form of writing a
            // length or a number.
            QCOMPARE(QCborValue(answer).toCbor(), bytes);
        }
    }

    // Closing any handle of a file drops every lock the process holds on it: answering must
    // never close one while the configurator is in the middle of a save.
    void answersLeaveTheSavesLockInPlace()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        fixture::writeConfiguration(dir.path());
        const QString file = dir.filePath(u"Start.adb"_s);
        // Both the module's connection and its cache are set up before the save begins, so
        // anything that happens to the lock afterwards comes from answering.
        const engine::Database modules = engine::Database::open(file);
        DataModule m(modules, {}, std::make_shared<AnswerCache>(file));
        engine::Database window = engine::Database::open(file);
        window.begin();
        engine::Table clients(window, u"Clients"_s);
        engine::Table::Row row(clients.schema().fields.size());
        row[1] = u"Цех А"_s;
        row[2] = u"Новиков"_s;
        clients.insert(row);
        // Shows that the save really holds the lock. Without this check the second one could not
        // tell a lock that survived from one that was never seen.
        QVERIFY(lockedForOtherProcesses(file));
        m.AS_GetRecords(u"DataSetProvider2"_s, -1, 0, {}, {{ u"Предприятие"_s, u"Цех А"_s }}, {});
        QVERIFY(lockedForOtherProcesses(file));
        window.rollback();
#else
        QSKIP("the locks of other systems are not dropped by closing a handle");
#endif
    }

    void closedConnectionClosesEveryProvider()
    {
        // A default Database is not open, so each of the three tables reports a failure. The
        // provider names are still listed: a client learns the reason by asking, and gets the text
        // that was reported.
        auto m = module(engine::Database());
        QCOMPARE(m_reported.size(), 3);
        QCOMPARE(m->AS_GetProviderNames().size(), 3);
        for (const QString& p : m->AS_GetProviderNames()) {
            try {
                m->AS_GetRecords(p, -1, 0, {}, {}, {});
                QFAIL("a closed table served rows");
            } catch (const automation::AppServerError& error) {
                QVERIFY(!error.text().isEmpty());
                QVERIFY(m_reported.contains(error.text()));
            }
        }
    }
};

// Needs no more than a QCoreApplication, as nothing here shows a window. The .moc line below must
// stay because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(DataModuleTest)
#include "tst_datamodule.moc"
