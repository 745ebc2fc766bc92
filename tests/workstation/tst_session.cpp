/*
 * Runs a workstation's sign-in against a real configuration server: the department and user lists,
 * rights, password checks with their delays and journal, access over TLS, and the opening of the
 * chosen department's database. Most tests write a configuration into a sandbox and then start a
 * session, whose link brings up the server; the configuration has to be written first. Choosing a
 * department row changes the user list, and rights and passwords are then answered for the current
 * user. Some helpers go past the session and ask the server directly, to look at raw answers or
 * measure time. The department database is also tested by itself, on a file without any
 * configuration.
 */
#include "tests/support/testlocation.h"
#include "tests/workstation/kelmarinsandbox.h"

#include "data-model/password.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/automation/broker.h"
#include "platform/automation/classregistration.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/remoteappserver.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "tests/automation/testcertificates.h"
#include "workstation/session/private/referenceobjects.h"
#include "workstation/session/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using sandbox::allRights;
using session::Right;

namespace {

// Reads the rows the copy shows at the moment, so for the users it gives those of the current
// department.
QStringList column(const dataset::WorkingCopy& copy, const QString& name)
{
    QStringList values;
    const int field = copy.requireField(name);
    for (int row = 0; row < copy.recordCount(); ++row)
        values << copy.value(row, field).toString();
    return values;
}

// Given no port, listen() takes one the system has free. The probe is closed on return, which
// leaves the number for the server started afterwards.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Everything a workstation can be answered about the users, as it travels: the departments with
// their nested lists and the users of each department in both lists.
QByteArray userAnswers(automation::AppServer& server, const QStringList& departments)
{
    // The answers are joined as encoded bytes instead of being picked apart field by field. CBOR
    // keeps text as UTF-8, so a byte search finds a string wherever it is nested, even in a field
    // nobody thought to check.
    QByteArray bytes = server.AS_GetRecords(u"DataSetProvider1"_s, -1, 0, {}, {}, {}).toCborValue().toCbor();
    for (const QString& provider : {u"DataSetProvider2"_s, u"DataSetProvider3"_s}) {
        bytes += server.AS_GetRecords(provider, 0, 0, {}, {}, {}).toCborValue().toCbor();
        for (const QString& department : departments)
            bytes += server.AS_GetRecords(provider, -1, 0, {}, QCborMap{{u"Предприятие"_s, department}}, {})
                         .toCborValue()
                         .toCbor();
    }
    return bytes;
}

// Asks the server directly, without a session, for a user of the department «Цех», which the
// configuration must therefore contain. A reply without the expected value reads as false, the
// same as a wrong password.
bool checkPassword(automation::AppServer& server, const QString& user, const QString& typed)
{
    const QCborMap params{{u"Предприятие"_s, u"Цех"_s}, {u"Пользователь"_s, user}, {u"Пароль"_s, typed}};
    return server.AS_Execute(u"DataSetProvider2"_s, u"ПроверитьПароль"_s, params, {})
        .value(u"params"_s)
        .toMap()
        .value(u"Совпадает"_s)
        .toBool();
}

// Lines come in the order the server wrote them, so tests can address them by index. The empty
// piece after the last line break is dropped, and a journal that cannot be opened gives an empty
// list.
QStringList journalOf(const sandbox::KelmarinSandbox& box)
{
    QFile file(box.filePath(u"server/Data/signins.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

qint64 msecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

// Waits at most 200 ms and is meant to be repeated until the server listens. The probe sends
// nothing and closes its connection on return.
bool answersOn(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// A department file with three UCHET rows numbered 30, 10, 20 in its natural order.
void writeDepartment(const QString& file)
{
    engine::Database db = engine::Database::create(file);
    // All the tables of a department are created, although just one gets rows, because
    // DepartmentDatabase works with the whole set.
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        db.createTable(schema);
    engine::Table uchet(db, u"UCHET"_s);
    // The numbers are deliberately out of order and do not start at 1. Renumbering must follow the
    // order of the rows, not sort by the old number: 30, 10, 20 become 1, 2, 3.
    for (const int number : {30, 10, 20}) {
        engine::Table::Row row(uchet.schema().fields.size());
        row[std::size_t(uchet.requireField(u"НомерПП"_s))] = number;
        uchet.insert(std::move(row));
    }
}

} // namespace

// The session against the real Kelmarin process, which the broker starts on the first link.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    // On the server only the department's own database differs: the lists come from the
    // configuration file either way.
    void init()
    {
        // The one test that runs on the server is recognised by its function name, so the string
        // must change together with the name; otherwise that test would be skipped there without
        // failing.
        if (testlocation::onServer() &&
            qstrcmp(QTest::currentTestFunction(), "departmentDatabaseOpensRenumbersAndStores") != 0)
            QSKIP("about the configuration server's lists: run on the file engine");
    }
    void userListFollowsTheDepartment()
    {
        // The sandbox is declared before the session here and in the tests below, so the session
        // is destroyed first, while its files still exist.
        sandbox::KelmarinSandbox box;
        box.writeConfiguration(
            {{u"Цех Б"_s, {}}, {u"Цех А"_s, {}}, {u"Без пользователей"_s, {}}},
            {{u"Цех А"_s, u"Иванов"_s, u"1"_s}, {u"Цех Б"_s, u"Петров"_s, u"2"_s}, {u"Цех А"_s, u"Сидоров"_s, u"3"_s}});
        session::Session s;
        s.start();
        session::ConfigurationLists& lists = s.lists();
        QCOMPARE(lists.departments().objectName(), u"ClientDataSet1"_s);
        QCOMPARE(lists.users().objectName(), u"ClientDataSet10"_s);
        // The engine's natural order, not the alphabet.
        QCOMPARE(column(lists.departments(), u"Предприятие"_s),
                 (QStringList{u"Цех Б"_s, u"Цех А"_s, u"Без пользователей"_s}));
        // After the start the first department is current, and the user list already holds its
        // users alone.
        QCOMPARE(column(lists.users(), u"Пользователь"_s), QStringList{u"Петров"_s});
        // Moving to another department refills the user list and makes its first user current,
        // here Иванов.
        lists.departments().setCurrentRow(1);
        QCOMPARE(column(lists.users(), u"Пользователь"_s), (QStringList{u"Иванов"_s, u"Сидоров"_s}));
        QCOMPARE(lists.userName(), u"Иванов"_s);
        lists.departments().setCurrentRow(2);
        QCOMPARE(lists.users().recordCount(), 0);
        QVERIFY(lists.hasDepartment());
        QVERIFY(!lists.hasUser());
        // Without a current user not even an empty password matches. This differs from a user
        // whose stored password is empty, for whom it does.
        QVERIFY(!lists.passwordMatches(QString()));
        QCOMPARE(lists.databasePath(), QString());
    }

    void emptyDepartmentList()
    {
        sandbox::KelmarinSandbox box;
        // This user has every right but belongs to a department that is not in the list, so with
        // no departments the user cannot be reached. Both lists are open and empty, and no right
        // is granted.
        box.writeConfiguration({}, {{u"Цех А"_s, u"Иванов"_s, u"1"_s, allRights(true)}});
        session::Session s;
        s.start();
        QVERIFY(s.lists().departments().isOpen());
        QCOMPARE(s.lists().departments().recordCount(), 0);
        QVERIFY(s.lists().users().isOpen());
        QCOMPARE(s.lists().users().recordCount(), 0);
        QVERIFY(!s.lists().hasDepartment());
        QVERIFY(!s.lists().rights().granted(Right::RegistersView));
    }

    void rightsOfTheChosenUser()
    {
        const QVariant yes(true), no(false), null;
        // Refusals are mixed on purpose: the second and sixth are an explicit no, the fourth and
        // eighth are null. Both must read as not granted.
        const QList<QVariant> viewOnly = {yes, no, yes, null, yes, no, yes, null};
        sandbox::KelmarinSandbox box;
        box.writeConfiguration({{u"Цех"_s, {}}}, {{u"Цех"_s, u"Все"_s, {}, allRights(yes)},
                                                  {u"Цех"_s, u"Пустые"_s, {}, allRights(null)},
                                                  {u"Цех"_s, u"Нет"_s, {}, allRights(no)},
                                                  {u"Цех"_s, u"Просмотр"_s, {}, viewOnly}});
        session::Session s;
        s.start();
        // Makes the user current and asks for the rights in the order of session::allRights(), so
        // the result lines up with the values written above. That function lists the rights, while
        // the unqualified allRights comes from the sandbox and fills a user's row with one value.
        const auto granted = [&](int user) {
            s.lists().users().setCurrentRow(user);
            QList<bool> rights;
            for (const Right right : session::allRights())
                rights << s.lists().rights().granted(right);
            return rights;
        };
        QCOMPARE(granted(0), QList<bool>(8, true));
        QCOMPARE(granted(1), QList<bool>(8, false)); // null grants nothing
        QCOMPARE(granted(2), QList<bool>(8, false));
        QCOMPARE(granted(3), (QList<bool>{true, false, true, false, true, false, true, false}));
    }

    // A stored password may be hashed or plain, and both are compared exactly: letter case and
    // blanks at either end count. An empty stored password is matched by an empty one, but not by
    // a blank.
    void passwordIsMatchedAsTyped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        const QString hashed = datamodel::hashPassword(u"Секрет 1"_s);
        QTest::newRow("hashed, same") << hashed << u"Секрет 1"_s << true;
        QTest::newRow("hashed, other case") << hashed << u"секрет 1"_s << false;
        QTest::newRow("hashed, trailing blank") << hashed << u"Секрет 1 "_s << false;
        QTest::newRow("plain, same") << u"Plain1"_s << u"Plain1"_s << true;
        QTest::newRow("plain, other case") << u"Plain1"_s << u"plain1"_s << false;
        QTest::newRow("plain, leading blank") << u"Plain1"_s << u" Plain1"_s << false;
        QTest::newRow("empty, empty") << QString() << QString() << true;
        QTest::newRow("empty, blank") << QString() << u" "_s << false;
        QTest::newRow("hashed empty, empty") << datamodel::hashPassword(QString()) << QString() << true;
        QTest::newRow("hashed empty, blank") << datamodel::hashPassword(QString()) << u" "_s << false;
        // The hashed shape but a character outside base64: a plain value, matched as it stands.
        const QString almostHashed = u"$"_s + QString(16, u'A') + u"$"_s + QString(31, u'A') + u"!"_s;
        QTest::newRow("not base64, itself") << almostHashed << almostHashed << true;
        QTest::newRow("not base64, digest of it") << almostHashed << QString() << false;
    }
    void passwordIsMatchedAsTyped()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        sandbox::KelmarinSandbox box;
        box.writeConfiguration({{u"Цех"_s, {}}}, {{u"Цех"_s, u"Иванов"_s, stored}});
        session::Session s;
        s.start();
        QCOMPARE(s.lists().passwordMatches(typed), matches);
    }

    // The lists carry no stored password, hashed or plain; the server checks the typed one.
    void noStoredPasswordInAnyAnswer()
    {
        sandbox::KelmarinSandbox box;
        const QString hashed = datamodel::hashPassword(u"ivanov"_s);
        box.writeConfiguration({{u"Цех"_s, {}}, {u"Пустой"_s, {}}}, {{u"Цех"_s, u"Иванов"_s, hashed, allRights(true)},
                                                                     {u"Цех"_s, u"Петров"_s, u"Plain-7"_s}});
        session::Session s;
        s.start();
        // The column is missing from the user list altogether, not just empty.
        QCOMPARE(s.lists().users().fieldIndex(u"Пароль"_s), -1);
        const QByteArray bytes = userAnswers(s.link().server(), {u"Цех"_s, u"Пустой"_s});
        // Shows that the collected answers do carry the users. Without this the absence checks
        // below would also pass on empty answers.
        QVERIFY(bytes.contains(u"Иванов"_s.toUtf8()));
        QVERIFY(!bytes.contains(hashed.toUtf8()));
        // Skips the leading dollar sign, the 16 characters after it and the second dollar sign, 18
        // in all, which leaves the digest.
        QVERIFY(!bytes.contains(hashed.mid(18).toUtf8())); // not the digest on its own either
        QVERIFY(!bytes.contains(u"Plain-7"_s.toUtf8()));
        // Not even the name of the password column travels.
        QVERIFY(!bytes.contains(u"Пароль"_s.toUtf8()));
        // The check still works with no password in the list, for a hashed value here and for a
        // plain one after the second user is chosen.
        QVERIFY(s.lists().passwordMatches(u"ivanov"_s));
        QVERIFY(!s.lists().passwordMatches(u"petrov"_s));
        s.lists().users().setCurrentRow(1);
        QVERIFY(s.lists().passwordMatches(u"Plain-7"_s));
    }

    // Five wrong tries are answered at once; then each answer for that user comes 1, 2 ... s
    // after the one before, while other users, asked by another client, are answered at once.
    void guessingSlowedForThatUserOnly()
    {
        sandbox::KelmarinSandbox box;
        box.writeConfiguration({{u"Цех"_s, {}}}, {{u"Цех"_s, u"Иванов"_s, datamodel::hashPassword(u"ivanov"_s)},
                                                  {u"Цех"_s, u"Петров"_s, datamodel::hashPassword(u"petrov"_s)}});
        // Two clients, each activated separately, so that a held answer to one can be told apart
        // from the server being busy for all.
        auto guesser = automation::activate(session::ConfigurationLink::ServerName);
        auto other = automation::activate(session::ConfigurationLink::ServerName);
        // The limits leave 100 ms around the one-second step: under 900 ms counts as answered at
        // once, 900 ms or more as held for a second. The inner QVERIFY leaves just the lambda, not
        // the test.
        for (int i = 0; i < 5; ++i)
            QVERIFY(msecondsOf([&] { QVERIFY(!checkPassword(*guesser, u"Иванов"_s, u"x"_s)); }) < 900);
        // The sixth wrong try is the first to be held.
        QVERIFY(msecondsOf([&] { QVERIFY(!checkPassword(*guesser, u"Иванов"_s, u"x"_s)); }) >= 900);

        // The seventh is held 2 s on the guesser's own connection; the other client goes on.
        std::atomic<qint64> held = 0;
        // Set once the third client is connected, so the main thread does not start measuring
        // before the request is about to be sent.
        std::atomic<bool> asking = false;
        std::thread seventh([&] {
            // The thread activates a client of its own instead of sharing one with the main
            // thread.
            auto third = automation::activate(session::ConfigurationLink::ServerName);
            asking = true;
            held = msecondsOf([&] { checkPassword(*third, u"Иванов"_s, u"x"_s); });
        });
        QTRY_VERIFY(asking);
        // Gives the seventh request time to reach the server, so that the other client's calls
        // fall inside its two seconds.
        QThread::msleep(200);
        // Both a password check for another user and a plain call must come back while the seventh
        // is held. A server that simply slept in its request handling would fail here.
        QVERIFY(msecondsOf([&] {
                    QVERIFY(checkPassword(*other, u"Петров"_s, u"petrov"_s));
                    QCOMPARE(other->AS_GetProviderNames().size(), 3);
                }) < 900);
        // The thread has to finish before its measured time is read.
        seventh.join();
        QVERIFY2(held >= 1900, qPrintable(QString::number(held)));

        // Whichever client asks for that user waits; the right password is waited for too, then
        // forgets the wrong ones.
        QVERIFY(msecondsOf([&] { QVERIFY(checkPassword(*other, u"Иванов"_s, u"ivanov"_s)); }) >= 3900);
        // The delay doubled from one held answer to the next, 1, 2 and then 4 s, and the right
        // password waited out the last of them. It also cleared the count, so this wrong one is
        // answered at once again.
        QVERIFY(msecondsOf([&] { QVERIFY(!checkPassword(*guesser, u"Иванов"_s, u"x"_s)); }) < 900);

        // The journal has every answer, the held ones saying so.
        const QStringList entries = journalOf(box);
        // Five quick refusals, the sixth, Петров, the seventh, the right password and the last
        // wrong one make ten.
        QCOMPARE(entries.size(), 10);
        QVERIFY2(entries[5].contains(u"неверный пароль, ответ задержан на 1 с\tЦех\tИванов\tэтот компьютер"_s),
                 qPrintable(entries[5]));
        // Петров comes before the seventh try although he asked later, because an entry is written
        // when the answer is given, not when the question arrives.
        QVERIFY2(entries[6].contains(u"\tвход\tЦех\tПетров\t"_s), qPrintable(entries[6]));
        QVERIFY2(entries[8].contains(u"\tвход, ответ задержан на 4 с\tЦех\tИванов\t"_s), qPrintable(entries[8]));
    }

    void serverThatCannotBeReached_data()
    {
        // The first row leaves the server unregistered by writing no configuration; the second
        // registers it and then removes its executable. The two must be told apart by the reason
        // in the message.
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not registered") << false << u"не зарегистрирован"_s;
        QTest::newRow("executable gone") << true << u"не найден"_s;
    }
    void serverThatCannotBeReached()
    {
        QFETCH(bool, registered);
        QFETCH(QString, reason);
        sandbox::KelmarinSandbox box;
        if (registered) {
            box.writeConfiguration({}, {});
            QVERIFY(QFile::remove(box.filePath(u"server/Kelmarin"_s)));
        }
        session::Session s;
        // With no server to register, the link cannot repair the registration by itself. Otherwise
        // the start could succeed, as the test of self-registration below shows.
        s.link().setServerToRegister({});
        try {
            s.start();
            // Reached if start() does not throw; QFAIL records the failure and returns.
            QFAIL("the link was made");
        } catch (const automation::Error& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // A failed start must leave the link unconnected, not half made.
        QVERIFY(!s.link().isConnected());
    }

    // The server on another machine, reached through TLS on a port of its configuration; the
    // workstation's registration names it, trusts its certificate by fingerprint and shows a
    // certificate of this machine.
    void signInThroughTlsToAnotherMachine_data()
    {
        // Names the certificate whose fingerprint the workstation expects of the server; "machine"
        // names the one the workstation presents. The server itself uses its own certificate in
        // all rows, so each failing row breaks one side of the mutual check.
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("failure");
        QTest::newRow("admitted") << u"server"_s << u"machine"_s << QString();
        QTest::newRow("another server certificate")
            << u"stranger"_s << u"machine"_s << u"не совпадает с заданным отпечатком"_s;
        QTest::newRow("machine not admitted") << u"server"_s << u"stranger"_s << u"не внесён в список допущенных"_s;
    }
    void signInThroughTlsToAnotherMachine()
    {
        QFETCH(QString, pinned);
        QFETCH(QString, machine);
        QFETCH(QString, failure);
        sandbox::KelmarinSandbox box;
        box.writeConfiguration({{u"Цех А"_s, {}}}, {{u"Цех А"_s, u"Иванов"_s, datamodel::hashPassword(u"ivanov"_s)}});
        const TestCertificates made(box.filePath({}));
        const std::map<QString, TestCertificates::Pair> pairs{{u"server"_s, made.selfSigned(u"server"_s)},
                                                              {u"machine"_s, made.selfSigned(u"machine"_s)},
                                                              {u"stranger"_s, made.selfSigned(u"stranger"_s)}};
        // Just the certificate called "machine" is admitted. The stranger's is made in the same
        // way and is refused for not being in this list.
        made.clientList(u"server/Data/clients.txt"_s, {pairs.at(u"machine"_s)});
        // Chosen before the server starts, because the same number goes into its configuration
        // here and into the workstation's registration below.
        const quint16 port = freePort();
        box.writeFile(u"server/Data/kelmarin.conf"_s,
                      u"[Network]\nListen=127.0.0.1:%1\nCertificate=%2\n"
                      u"PrivateKey=%3\nClientCertificates=clients.txt\n"_s.arg(port)
                          .arg(pairs.at(u"server"_s).certificate, pairs.at(u"server"_s).key)
                          .toUtf8());
        // The server is started by the test and not by the session's link, as it would be on
        // another machine, and has to be running before the session connects.
        const auto server = box.startServerElsewhere();
        // Stops the server on every way out, including the early return of the failing rows and a
        // failed check. It is declared after the server, so it runs while the process object still
        // exists.
        const auto stop = qScopeGuard([&] {
            server->terminate();
            server->waitForFinished(10000);
        });
        // The process exists before its port is open, so the test waits up to ten seconds for it
        // to accept a connection.
        QTRY_VERIFY_WITH_TIMEOUT(answersOn(port), 10000);

        automation::Registry hive(automation::Hive::ClassesRoot);
        const QString appId = u"AppID\\"_s + session::ConfigurationLink::ClassId;
        // With an address in place of a local path, the link goes over the network instead of
        // starting a server here.
        hive.setValue(appId, u"RemoteServerName"_s, u"127.0.0.1:%1"_s.arg(port));
        // The fingerprint is written as hex pairs with colons between them, the form that also
        // appears in the journal entry checked below.
        hive.setValue(appId, u"ServerCertificateSHA256"_s, QString::fromLatin1(pairs.at(pinned).sha256.toHex(':')));
        hive.setValue(appId, u"ClientCertificate"_s, pairs.at(machine).certificate);
        hive.setValue(appId, u"ClientKey"_s, pairs.at(machine).key);
        // Written out before the session starts and reads the registration.
        hive.flush();

        session::Session s;
        QString said;
        // The error text is kept and judged afterwards, so one path serves the failing rows and
        // the admitted one; an empty text means the start succeeded.
        try {
            s.start();
        } catch (const std::exception& e) {
            said = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty()) {
            QVERIFY2(said.contains(failure), qPrintable(said));
            return;
        }
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(column(s.lists().departments(), u"Предприятие"_s), QStringList{u"Цех А"_s});
        QCOMPARE(s.lists().userName(), u"Иванов"_s);
        // The two password checks, one right and one differing in letter case, are the two entries
        // expected in the journal. Connecting and reading the lists adds none.
        QVERIFY(s.lists().passwordMatches(u"ivanov"_s));
        QVERIFY(!s.lists().passwordMatches(u"Ivanov"_s));
        const QByteArray bytes = userAnswers(s.link().server(), {u"Цех А"_s});
        QVERIFY(bytes.contains(u"Иванов"_s.toUtf8()));
        QVERIFY(!bytes.contains(u"Пароль"_s.toUtf8()));
        const QStringList entries = journalOf(box);
        QCOMPARE(entries.size(), 2);
        // An entry for a remote client names its address and the fingerprint of the certificate it
        // showed, where a local one says it came from this computer.
        QVERIFY2(entries[0].contains(u"\tвход\tЦех А\tИванов\t127.0.0.1, сертификат SHA-256 "_s +
                                     QString::fromLatin1(pairs.at(machine).sha256.toHex(':'))),
                 qPrintable(entries[0]));
        QVERIFY2(entries[1].contains(u"\tневерный пароль\t"_s), qPrintable(entries[1]));
        QCOMPARE(server->state(), QProcess::Running);
    }

    // A user who never started the server: the server beside the workstation registers itself.
    void serverBesideRegistersItselfWhenTheClassHasNoUsableRegistration_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::newRow("not registered") << u"none"_s;
        QTest::newRow("registered server gone") << u"gone"_s;
    }
    void serverBesideRegistersItselfWhenTheClassHasNoUsableRegistration()
    {
        QFETCH(QString, registration);
        sandbox::KelmarinSandbox box;
        box.writeConfiguration({{u"Цех"_s, {}}}, {});
        const QString server = box.filePath(u"server/Kelmarin"_s);
        const QString other = box.filePath(u"gone/Kelmarin"_s);
        if (registration == u"gone"_s) {
            // A copy of the server registers itself from another folder and is then deleted, which
            // leaves a registration that points to a missing executable.
            QVERIFY(QDir().mkpath(box.filePath(u"gone"_s)) && QFile::copy(server, other));
            QCOMPARE(QProcess::execute(other, {u"/REGSERVER"_s}), 0);
            QVERIFY(QFile::remove(other));
        } else {
            // Writing the configuration has left the server registered, so that is undone to begin
            // with no registration.
            QCOMPARE(QProcess::execute(server, {u"/UNREGSERVER"_s}), 0);
        }
        session::Session s;
        // The executable the link may register when it finds no usable registration. In
        // serverThatCannotBeReached the same setting is left empty, and the start fails.
        s.link().setServerToRegister(server);
        s.start();
        QCOMPARE(column(s.lists().departments(), u"Предприятие"_s), QStringList{u"Цех"_s});
        const automation::Registry classesRoot(automation::Hive::ClassesRoot);
        const QString clsid = session::ConfigurationLink::ClassId;
        // The class now names the server beside the workstation, in the second row in place of the
        // deleted copy, so the next start finds it directly.
        QCOMPARE(classesRoot.value(automation::localServerKey(clsid)), std::optional<QString>(server));
    }

    void referenceObjectsFeedEveryPickedColumnOnce()
    {
        // One object per column that picks from a list: the data model's 41, not the 40 an older
        // list names; the seven brand objects in a row are where the 41st stands.
        const auto& objects = session::referenceObjects();
        // Equal sizes, together with exactly one match for every source below, mean that the two
        // lists correspond one to one, with nothing extra and nothing doubled.
        QCOMPARE(objects.size(), datamodel::valueSources().size());
        for (const datamodel::ValueSource& source : datamodel::valueSources()) {
            const auto count = std::count_if(objects.begin(), objects.end(), [&](const datamodel::ValueSource& o) {
                // A source is identified by the register table and column it feeds, not by the
                // reference table, which several columns share.
                return o.registerTable == source.registerTable && o.registerColumn == source.registerColumn;
            });
            QVERIFY2(count == 1, qPrintable(source.registerTable + u'.' + source.registerColumn));
        }
        QStringList tables;
        for (const datamodel::ValueSource& o : objects)
            tables << o.referenceTable;
        // The order matters as well as the content: 6 tables here, 7 brand tables in a row and 28
        // after them make the 41.
        QStringList expected = {u"MestoUstanov"_s, u"VidIzmeren"_s, u"Marki"_s,
                                u"Marki"_s,        u"VidIzmeren"_s, u"VidIzmeren"_s};
        for (int i = 0; i < 7; ++i)
            expected << u"Marki"_s;
        expected << QStringList{
            u"Parametr"_s,       u"Truba"_s,        u"Potrbeotel"_s,   u"Parametr"_s,       u"MestoUstanov"_s,
            u"OsnOborudov"_s,    u"ARU"_s,          u"TipRegul"_s,     u"RegParametr"_s,    u"NameKotloagregat"_s,
            u"TipZZU"_s,         u"TipZU"_s,        u"TipArmaturi"_s,  u"TipFakela"_s,      u"OsnOborudov"_s,
            u"NameTexZashiti"_s, u"TipTexZashit"_s, u"LogikaZashit"_s, u"UstavkaZashit"_s,  u"UstavkaSegnal"_s,
            u"Dolgnost"_s,       u"TipObrazov"_s,   u"OperRemont"_s,   u"ObslujOborudov"_s, u"NameASUTP"_s,
            u"RazrabotASUTP"_s,  u"KontrolASUTP"_s, u"TipVerhUrovny"_s};
        QCOMPARE(tables, expected);
    }

    void departmentDatabaseOpensRenumbersAndStores()
    {
        QTemporaryDir dir;
        const QString file = testlocation::fresh(dir.path(), u"dept.adb"_s);
        writeDepartment(file);
        // Used without a session or a configuration server, which is why this test also runs when
        // the database is on a server.
        session::DepartmentDatabase department;
        department.open(file);
        QVERIFY(department.isOpen());
        QStringList names;
        for (const engine::Table* table : department.tableObjects())
            names << table->name();
        QCOMPARE(names.size(), 49);
        QCOMPARE(names.mid(0, 8), (QStringList{u"UCHET"_s, u"UCHET1"_s, u"UCHET2"_s, u"UCHET3"_s, u"UCHET4"_s, u"ZZU"_s,
                                               u"Personal"_s, u"ASUTP"_s}));
        // The lookup goes by register table and column and returns the table that column picks its
        // values from.
        QCOMPARE(department.referenceObject(u"UCHET4"_s, u"Тип2"_s)->name(), u"Marki"_s);
        for (const registers::RegisterChain* chain : department.registers().chains())
            QVERIFY(chain->workingCopy()->isOpen());

        // Returns the failures, so an empty result means the renumbering was stored everywhere.
        QVERIFY(department.renumberAndSave().empty());
        // In the file, seen through a connection of its own: natural order numbered 1, 2, 3.
        engine::Database reader = engine::Database::open(file);
        engine::Table uchet(reader, u"UCHET"_s);
        QStringList numbers;
        for (const engine::Table::Row& row : uchet.rows())
            numbers << row[std::size_t(uchet.requireField(u"НомерПП"_s))].toString();
        QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    }

    // The session opens the department chosen in the lists and stores its renumbering, the
    // percent rising to 100; a file it cannot open comes back as not opened, nothing run on it.
    void sessionOpensTheChosenDepartment()
    {
        sandbox::KelmarinSandbox box;
        writeDepartment(box.filePath(u"dept.adb"_s));
        // Both paths are plain file names and are found inside the sandbox. The second names a
        // file that does not exist.
        box.writeConfiguration({{u"Цех"_s, u"dept.adb"_s}, {u"Без файла"_s, u"нет.adb"_s}},
                               {{u"Цех"_s, u"Иванов"_s, u"1"_s}, {u"Без файла"_s, u"Петров"_s, u"2"_s}});
        session::Session s;
        s.start();
        std::vector<int> percents;
        // Collects every reported percent, so that the order can be checked once the call has
        // returned.
        const auto progress = [&percents](int percent) { percents.push_back(percent); };
        const session::DepartmentOpening opening = s.openDepartment(progress);
        QVERIFY(opening.opened);
        QVERIFY(opening.failures.empty());
        QVERIFY(!percents.empty());
        // The percent may repeat but must not go back.
        QVERIFY(std::ranges::is_sorted(percents));
        QCOMPARE(percents.back(), 100);
        // Opens the file anew, so the numbers come from what was stored and not from the session's
        // own tables.
        engine::Table stored(engine::Database::open(box.filePath(u"dept.adb"_s)), u"UCHET"_s);
        QStringList numbers;
        for (const engine::Table::Row& row : stored.rows())
            numbers << row[std::size_t(stored.requireField(u"НомерПП"_s))].toString();
        QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"3"_s}));

        s.lists().departments().setCurrentRow(1);
        // Drops the percents of the first opening; anything found afterwards would come from the
        // failed one.
        percents.clear();
        QVERIFY(!s.openDepartment(progress).opened);
        QVERIFY(percents.empty());
        // The department opened before is not kept when the next one fails, so the session cannot
        // go on working with the wrong department's data.
        QVERIFY(!s.department().isOpen());
    }

    void departmentDatabaseThatCannotBeOpened()
    {
        QTemporaryDir dir;
        session::DepartmentDatabase department;
        // Used directly, the database throws, while the session above turns the same failure into
        // an opening marked as not opened.
        QVERIFY_THROWS_EXCEPTION(engine::Error, department.open(dir.filePath(u"нет.adb"_s)));
        QVERIFY(!department.isOpen());
        QVERIFY(!QFile::exists(dir.filePath(u"нет.adb"_s))); // a wrong path leaves nothing behind
        // An empty path, as for a department configured without a file, is refused like a missing
        // one.
        QVERIFY_THROWS_EXCEPTION(engine::Error, department.open(QString()));
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
