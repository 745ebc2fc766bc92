/*
 * Drives a listening Endpoint over its local socket from two kinds of client. RawClient sends
 * hand-made frames, well formed or broken, while ClientThread makes typed calls through a remote
 * AppServer on a thread of its own. Every test starts with a new endpoint that is already
 * listening and loses it afterwards, but the runtime folder is shared, so a test that changes the
 * folder must put it back. FakeAppServer mostly echoes its arguments, which lets the tests see
 * what arrived. Tests that provoke a failure usually end by checking that the same connection or a
 * new client still gets answers.
 */
#include "platform/automation/endpoint.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/protocol.h"

#include "tests/automation/clientthread.h"
#include "tests/automation/fakeappserver.h"
#include "tests/automation/rawclient.h"

#include <QCborValue>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace automation;
using namespace Qt::StringLiterals;

namespace {

const QString Name = u"SimpleServ.DDGSimple"_s;

// Takes plain CBOR values rather than typed parameters so that badInput can put text in place of
// the id or a map in place of the arguments. The result has no length header; callers add it with
// frame().
QByteArray request(const QCborValue& id, const QCborValue& call, const QCborValue& args)
{
    return QCborValue(QCborMap{{protocol::Id, id}, {protocol::Call, call}, {protocol::Args, args}}).toCbor();
}

// Left unframed as well, so that a test can add bytes to the message before its length is
// computed.
QByteArray providerNamesRequest(qint64 id)
{
    return request(id, protocol::GetProviderNames, QCborArray{});
}

} // namespace

class EndpointTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<Endpoint> m_endpoint;

    // Follows XDG_RUNTIME_DIR, so it gives the test's own folder only after initTestCase has set
    // the variable.
    QString address() const { return Endpoint::address(Name); }

    // Whoever came before, a fresh client is still served.
    void verifyOthersServed()
    {
        // A failed check in here returns from this helper alone, and the calling test runs on with
        // the failure recorded.
        RawClient other(address());
        QVERIFY(other.connected());
        other.send(frame(providerNamesRequest(7)));
        const QCborMap answer = other.answer();
        QCOMPARE(answer.value(protocol::Id).toInteger(), 7);
        QCOMPARE(answer.value(protocol::Result).toArray().size(), 2);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Has to be set before the first init(), whose listen() creates the socket in this folder.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void init()
    {
        // The endpoint gets a factory, not a server: each client is to have an instance of its
        // own, as eachClientOwnInstanceOnOwnThread checks.
        m_endpoint = std::make_unique<Endpoint>(Name, [] { return std::make_unique<FakeAppServer>(); });
        m_endpoint->listen();
    }
    void cleanup() { m_endpoint.reset(); }

    void addressInRuntimeFolder()
    {
        QCOMPARE(m_endpoint->fullServerName(), m_runtime.filePath(Name));
        QFileInfo socket(m_endpoint->fullServerName());
        // Keeps only the read and write bits of group and others and expects none of them to be
        // set; the execute bits are not looked at.
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void staleSocketTakenOverLiveOneRefused()
    {
        // A second server while the first answers would steal its clients.
        Endpoint second(Name, [] { return std::make_unique<FakeAppServer>(); });
        // Constructing a second endpoint with the same name is harmless; it is listen() that must
        // throw.
        QVERIFY_THROWS_EXCEPTION(Error, second.listen());
        // The refused attempt must not have removed or replaced the socket file of the first
        // server.
        verifyOthersServed();

        // A socket file left by a server that ended is no obstacle.
        m_endpoint.reset();
        // A plain file stands in for the leftover: the name is taken, but nothing answers there.
        QFile stale(address());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        // The same object whose listen() threw above must be able to listen now.
        second.listen();
        ClientThread client;
        client.connectTo(address());
        QCOMPARE(client.run([&] { return client.remote->AS_GetProviderNames(); }).size(), 2);
    }

#ifdef Q_OS_LINUX
    // Even where the socket file lets another user in, the server closes on a foreign peer.
    void foreignUserRefused()
    {
        if (getuid() != 0)
            QSKIP("needs root to connect as another user");
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        const QString socketPath = address();
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(m_runtime.path(), open));
        // Linux asks for write permission on the socket file to connect and for execute permission
        // on the folder to reach it. With both granted, a refusal can only come from the server
        // itself.
        QVERIFY(QFile::setPermissions(socketPath, open | QFile::ReadOther | QFile::WriteOther));
        // Path and request are prepared before the fork. The child has only the forking thread, so
        // a lock another thread held at that moment, such as the allocator's, would never be
        // released there.
        const QByteArray path = QFile::encodeName(socketPath);
        const QByteArray bytes = frame(providerNamesRequest(1));
        const pid_t child = fork();
        if (child == 0) {
            // The order matters: once setuid() has given up root, the process may no longer change
            // its groups. The child ends through _exit() so that it does not run the exit handlers
            // it inherited. Its codes are 0 refused, 1 answered, 3 user not changed, 4 not
            // connected, 5 write failed otherwise.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un to{};
            to.sun_family = AF_UNIX;
            memcpy(to.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
                _exit(4);
            // The server may close before the request is written: a refusal all the same.
            signal(SIGPIPE, SIG_IGN);
            if (write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 5);
            char answer = 0;
            // Closed with the request unread: end of file or a reset, never an answer.
            _exit(read(fd, &answer, 1) > 0 ? 1 : 0);
        }
        int status = -1;
        // Polls with WNOHANG because qWaitFor keeps handling events in this thread, where the
        // endpoint was made. A blocking waitpid() would stop them while the child sits in read()
        // waiting for the server to close.
        QVERIFY(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
        // Restored before the child's result is checked, because a failed check returns at once
        // and would leave the folder open for the tests that follow.
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // False when a signal killed the child; its exit status would then mean nothing.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The foreign peer must be turned away before an instance is made for it, not merely left
        // without an answer.
        QCOMPARE(created.count(), 0);
        verifyOthersServed();
    }
#endif

    void eachClientOwnInstanceOnOwnThread()
    {
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        QSignalSpy released(m_endpoint.get(), &Endpoint::instanceReleased);
        ClientThread first;
        ClientThread second;
        first.connectTo(address());
        second.connectTo(address());
        // The fake answers this text with a map naming its instance and the thread it runs on.
        const auto whoami = [](ClientThread& c) {
            return c.run([&] { return c.remote->AS_DataRequest(u"P"_s, u"whoami"_s).toMap(); });
        };
        const QCborMap a = whoami(first);
        const QCborMap b = whoami(second);
        QVERIFY(a.value(u"instance"_s) != b.value(u"instance"_s));
        QVERIFY(a.value(u"thread"_s) != b.value(u"thread"_s));
        // Instances must not run on the test's thread either, which is the one that made the
        // endpoint.
        QVERIFY(a.value(u"thread"_s).toString() != currentThreadName());
        QTRY_COMPARE(m_endpoint->liveCount(), 2);
        QCOMPARE(created.count(), 2);

        // The remote is destroyed inside run(), on the thread that used it, rather than from the
        // test's thread.
        first.run([&] { first.remote.reset(); });
        QTRY_COMPARE(released.count(), 1);
        // The signal carries the number of instances left: 1 after the first client goes, 0 after
        // the second.
        QCOMPARE(released.at(0).at(0).toInt(), 1);
        QCOMPARE(m_endpoint->liveCount(), 1);
        // The other client keeps its instance, on its thread, untouched.
        QCOMPARE(whoami(second), b);

        second.run([&] { second.remote.reset(); });
        QTRY_COMPARE(m_endpoint->liveCount(), 0);
        QCOMPARE(released.last().at(0).toInt(), 0);
        // A static counter that nothing in these tests resets, so instances from earlier tests
        // count here too.
        QCOMPARE(FakeAppServer::destroyedElsewhere, 0);
    }

    void roundTripEveryCall()
    {
        ClientThread c;
        c.connectTo(address());
        const QCborMap params{{u"Предприятие"_s, u"Цех №1"_s}};
        const QCborValue owner(u"owner"_s);
        // A failed QCOMPARE leaves only this lambda, which is why it returns nothing.
        c.run([&] {
            AppServer& s = *c.remote;
            QCOMPARE(s.AS_GetProviderNames(), (QStringList{u"DataSetProvider1"_s, u"DataSetProvider2"_s}));
            const QCborMap records = s.AS_GetRecords(u"P"_s, -1, 3, u"select"_s, params, owner);
            QCOMPARE(records.value(u"recsOut"_s).toInteger(), -1);
            // The fake returns the arguments it was given, so swapped, lost or retyped ones show
            // up here.
            QCOMPARE(records.value(u"data"_s), QCborValue(QCborArray{u"P"_s, -1, 3, u"select"_s}));
            QCOMPARE(records.value(u"params"_s).toMap(), params);
            QCOMPARE(records.value(u"ownerData"_s), owner);
            QCOMPARE(s.AS_GetParams(u"P"_s, owner).value(u"ownerData"_s), owner);
            QCOMPARE(s.AS_RowRequest(u"P"_s, 5, 2, owner).value(u"data"_s), QCborValue(QCborArray{u"P"_s, 5, 2}));
            const QCborValue blob(QByteArray(100000, 'x'));
            QCOMPARE(s.AS_DataRequest(u"P"_s, blob), blob);
            const QCborMap applied = s.AS_ApplyUpdates(u"P"_s, u"delta"_s, 0, owner);
            QCOMPARE(applied.value(u"errorCount"_s).toInteger(), 0);
            QCOMPARE(applied.value(u"data"_s), QCborValue(QCborArray{u"P"_s, u"delta"_s}));
            QCOMPARE(s.AS_Execute(u"P"_s, u"cmd"_s, params, owner).value(u"ownerData"_s),
                     QCborValue(QCborArray{u"P"_s, u"cmd"_s, owner}));
        });
    }

    void failingCallLeavesInstanceUsable_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("text");
        QTest::newRow("own error") << u"fail"_s << u"Таблица Pred не открыта"_s;
        QTest::newRow("standard exception") << u"crash"_s << u"standard failure"_s;
    }
    void failingCallLeavesInstanceUsable()
    {
        QFETCH(QString, provider);
        QFETCH(QString, text);
        ClientThread c;
        c.connectTo(address());
        QCOMPARE(c.failureOf([&] { c.remote->AS_GetParams(provider, {}); }), text);
        QCOMPARE(c.run([&] { return c.remote->AS_GetProviderNames(); }).size(), 2);
        // Still one instance: the failed call neither ended it nor made the client connect anew.
        QCOMPARE(m_endpoint->liveCount(), 1);
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: the server closes the connection
        QTest::addColumn<int>("answerId");  // -1: null, the request could not be read
        const QCborValue id(1);
        QTest::newRow("malformed CBOR") << frame("\xff\x1c garbage") << u"Неверное сообщение CBOR"_s << -1;
        // The request before the extra zero byte is complete and has id 1, yet the message is
        // refused as a whole and answered with a null id.
        QTest::newRow("bytes after the item")
            << frame(providerNamesRequest(1) + QByteArray(1, 0)) << u"лишние байты"_s << -1;
        QTest::newRow("empty message") << frame({}) << u"Неверное сообщение CBOR"_s << -1;
        // Only the count is sent, with no items behind it, so memory must not be reserved on the
        // strength of the claim.
        QTest::newRow("array claiming 2^60 items")
            << frame(QByteArray::fromHex("9b1000000000000000")) << u"Неверное сообщение CBOR"_s << -1;
        // Each byte opens an array of one item, so about 100 KB gives 100000 levels, enough to
        // exhaust the stack of a decoder that recurses without a limit.
        QTest::newRow("nesting 100000 deep")
            << frame(QByteArray(100000, '\x81') + '\x00') << u"Неверное сообщение CBOR"_s << -1;
        // A decoder that stops half way leaves a map whose entries must not be read.
        QTest::newRow("map missing its last value")
            << frame(QByteArray::fromHex("a2010101")) << u"Неверное сообщение CBOR"_s << -1;
        QTest::newRow("map whose last value is bad UTF-8")
            << frame(QByteArray::fromHex("a26269640163616c6c62ffff")) << u"Неверное сообщение CBOR"_s << -1;
        // Tagged values (a date that is no date, a pattern that does not compile) stay unread.
        QTest::newRow("tagged date in a request")
            << frame(request(id, protocol::GetProviderNames, QCborArray{QCborValue(QCborTag(0), u"z"_s)}))
            << u"не использует теги"_s << -1;
        QTest::newRow("tag alone") << frame(QByteArray::fromHex("d8236128")) << u"не использует теги"_s << -1;
        // A byte each, a hundred bytes each once built: bounded by count, not by size.
        QByteArray manyMaps =
            request(id, protocol::GetRecords, QCborArray{u"P"_s, -1, 0, u""_s, QCborMap{}, QCborValue()});
        // The last byte is the sixth argument, an undefined value. Cutting it off lets the big
        // array take its place, so the message stays well formed and only the number of items is
        // wrong: 300000 against the 262144 allowed.
        manyMaps.chop(1);
        manyMaps += QByteArray::fromHex("9a000493e0") + QByteArray(300000, '\xa0');
        QTest::newRow("300 000 empty maps") << frame(manyMaps) << u"больше 262144 элементов"_s << -1;
        QTest::newRow("not a map") << frame(QCborValue(QCborArray{1, 2}).toCbor()) << u"Запрос должен быть картой"_s
                                   << -1;
        // An id of the wrong type cannot be repeated in the answer, so the id there is null. In
        // the next row the id is good and only the arguments are wrong, so the same error comes
        // back with id 1.
        QTest::newRow("id not an integer") << frame(request(u"one"_s, protocol::GetProviderNames, QCborArray{}))
                                           << u"Запрос должен быть картой"_s << -1;
        QTest::newRow("args not an array")
            << frame(request(id, protocol::GetProviderNames, QCborMap{})) << u"Запрос должен быть картой"_s << 1;
        QTest::newRow("unknown call") << frame(request(id, u"AS_Drop"_s, QCborArray{}))
                                      << u"Неизвестный вызов «AS_Drop»"_s << 1;
        QTest::newRow("too few arguments") << frame(request(id, protocol::GetParams, QCborArray{u"P"_s}))
                                           << u"Вызов AS_GetParams ожидает аргументов: 2, получено: 1"_s << 1;
        // Arguments are numbered from 1 in the messages, so the text at index 1 is reported as
        // argument 2.
        QTest::newRow("text for count") << frame(request(id, protocol::GetRecords,
                                                         QCborArray{u"P"_s, u"-1"_s, 0, u""_s, QCborMap{}, {}}))
                                        << u"Вызов AS_GetRecords: аргумент 2 (count) должен быть целым числом"_s << 1;
        // 2^40 fits the 64-bit integer of CBOR but not an int. Cut to 32 bits it would become 0
        // and pass as a valid count, so it must be refused like text.
        QTest::newRow("count beyond int")
            << frame(request(id, protocol::GetRecords, QCborArray{u"P"_s, qint64(1) << 40, 0, u""_s, QCborMap{}, {}}))
            << u"аргумент 2 (count) должен быть целым числом"_s << 1;
        QTest::newRow("array for params")
            << frame(request(id, protocol::Execute, QCborArray{u"P"_s, u""_s, QCborArray{}, {}}))
            << u"аргумент 3 (params) должен быть картой"_s << 1;
        QTest::newRow("number for provider") << frame(request(id, protocol::DataRequest, QCborArray{5, {}}))
                                             << u"аргумент 1 (provider) должен быть строкой"_s << 1;
        // A message starts with its length as four big-endian bytes. This one claims one byte over
        // the cap and sends only 64, so the server has to decide from the header alone.
        QByteArray oversize(4, Qt::Uninitialized);
        qToBigEndian(quint32(MaxMessageSize + 1), oversize.data());
        QTest::newRow("length beyond the cap") << oversize + QByteArray(64, 'x') << QString() << -1;
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(int, answerId);
        RawClient client(address());
        QVERIFY(client.connected());
        client.send(bytes);
        if (error.isEmpty()) {
            QVERIFY(client.closedByServer());
            QTRY_COMPARE(m_endpoint->liveCount(), 0);
        } else {
            const QCborMap answer = client.answer();
            QVERIFY2(answer.value(protocol::Error).toString().contains(error),
                     qPrintable(answer.value(protocol::Error).toString()));
            QVERIFY(!answer.contains(protocol::Result));
            // For example, -1 in the table expects a null id, and 1 expects the id 1 sent in the
            // request.
            QCOMPARE(answer.value(protocol::Id), answerId < 0 ? QCborValue(nullptr) : QCborValue(answerId));
            // The same connection serves on.
            client.send(frame(providerNamesRequest(2)));
            QCOMPARE(client.answer().value(protocol::Id).toInteger(), 2);
        }
        verifyOthersServed();
    }

    void halfMessageThenDisconnectReleases()
    {
        QSignalSpy released(m_endpoint.get(), &Endpoint::instanceReleased);
        {
            RawClient client(address());
            QVERIFY(client.connected());
            // Waits until the server has taken the client in; otherwise the client could be gone
            // before there was an instance to release.
            QTRY_COMPARE(m_endpoint->liveCount(), 1);
            const QByteArray whole = frame(providerNamesRequest(1));
            // Three bytes short, so the server is left waiting for the rest when the client goes
            // at the end of this block.
            client.send(whole.left(whole.size() - 3));
            // Gets the bytes out of the client's buffer before its destructor closes the
            // connection.
            QVERIFY(client.socket().waitForBytesWritten(1000));
        }
        QTRY_COMPARE(released.count(), 1);
        QCOMPARE(m_endpoint->liveCount(), 0);
        verifyOthersServed();
    }

    // Requests arrive in one burst, split anywhere; each is answered, in order.
    void floodServedInOrder()
    {
        RawClient client(address());
        QVERIFY(client.connected());
        constexpr int count = 5000;
        QByteArray burst;
        for (int id = 1; id <= count; ++id)
            burst += frame(request(id, protocol::DataRequest, QCborArray{u"P"_s, id}));
        // Steps of 7 bytes cut the stream without regard to frames, so both length headers and
        // bodies get split; the last piece may be shorter.
        for (qsizetype at = 0; at < burst.size(); at += 7)
            client.send(burst.mid(at, 7));
        for (int id = 1; id <= count; ++id) {
            const QCborMap answer = client.answer();
            QCOMPARE(answer.value(protocol::Id).toInteger(), id);
            // The request's data was its own id, so an answer paired with the wrong request would
            // show here even if its id were in order.
            QCOMPARE(answer.value(protocol::Result).toInteger(), id);
        }
        verifyOthersServed();
    }

    void answerBeyondCapRefused()
    {
        ClientThread c;
        c.connectTo(address());
        const QString text = c.failureOf([&] {
            // The fake returns as many bytes as asked for. They alone fill the cap, and the map
            // around them takes the answer over it.
            c.remote->AS_DataRequest(u"P"_s, QCborMap{{u"bytes"_s, MaxMessageSize}});
        });
        QCOMPARE(text, u"Ответ сервера приложений больше 64 МиБ"_s);
        // The oversized answer is replaced by an error, and the connection must stay usable.
        QCOMPARE(c.run([&] { return c.remote->AS_DataRequest(u"P"_s, 1); }), QCborValue(1));
    }

    void slowCallTimesOutAndLateAnswerIsSkipped()
    {
        ClientThread c;
        // The last argument allows 300 ms for a call, the 0.3 s named in the expected text.
        c.remote = c.run([&] { return RemoteAppServer::connectTo(address(), 5000, 300); });
        const QString text = c.failureOf([&] { c.remote->AS_DataRequest(u"P"_s, QCborMap{{u"sleepMs"_s, 1000}}); });
        QCOMPARE(text, u"Сервер приложений не ответил на вызов AS_DataRequest за 0.3 с"_s);
        // The server's answer comes about 1000 ms after the call, which was given up at 300.
        // Sleeping another 1000 ms makes sure it has arrived, so the next call finds it waiting
        // and must still return its own 42.
        c.run([&] {
            QTest::qSleep(1000);
            QCOMPARE(c.remote->AS_DataRequest(u"P"_s, 42), QCborValue(42));
        });
    }

    void closedServerFailsNextCall()
    {
        ClientThread c;
        c.connectTo(address());
        // A call that succeeds first proves the connection was up, so the later failure comes from
        // closing the server.
        QCOMPARE(c.run([&] { return c.remote->AS_GetProviderNames(); }).size(), 2);
        m_endpoint.reset();
        const QString text = c.failureOf([&] { c.remote->AS_GetProviderNames(); });
        // Either text is right: the client may notice the loss during the call or already know of
        // it before the call starts.
        QVERIFY2(text == u"Связь с сервером приложений потеряна (вызов AS_GetProviderNames)"_s ||
                     text == u"Нет связи с сервером приложений (вызов AS_GetProviderNames)"_s,
                 qPrintable(text));
    }

    void failedCreationAnswersFirstCallThenCloses()
    {
        // The new endpoint is built before the assignment destroys the one from init(). That works
        // because the address is taken only by listen(), which is called once the old one is gone.
        m_endpoint = std::make_unique<Endpoint>(
            Name, []() -> std::unique_ptr<AppServer> { throw AppServerError(u"Не удалось открыть Start.adb"_s); });
        m_endpoint->listen();
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        ClientThread c;
        c.connectTo(address());
        QCOMPARE(c.failureOf([&] { c.remote->AS_GetProviderNames(); }), u"Не удалось открыть Start.adb"_s);
        // Only the first call is told the reason. The connection is closed after it, so the second
        // must fail too, with whatever text.
        QVERIFY(!c.failureOf([&] { c.remote->AS_GetProviderNames(); }).isEmpty());
        // A factory that throws must not be reported as an instance, nor counted as a live one.
        QCOMPARE(created.count(), 0);
        QCOMPARE(m_endpoint->liveCount(), 0);

        // An unreadable request is refused without an id, even when its start reads like one.
        RawClient raw(address());
        QVERIFY(raw.connected());
        raw.send(frame(QByteArray::fromHex("a2626964056463616c6c")));
        const QCborMap refusal = raw.answer();
        QCOMPARE(refusal.value(protocol::Error).toString(), u"Не удалось открыть Start.adb"_s);
        QCOMPARE(refusal.value(protocol::Id), QCborValue(nullptr));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(EndpointTest)
#include "tst_endpoint.moc"
