/*
 * Checks the network path between a client and an Endpoint on the loopback address, where both
 * sides must be accepted before an application server is created. initTestCase() makes the
 * certificates once; a test then calls serve() to open the endpoint, registerRemote() to write the
 * client's hive and firstCallFailure() to activate and call through m_client. That order is needed
 * because registerRemote() reads the port from m_endpoint. The instanceCreated signal shows
 * whether a client got as far as an instance. Address and fingerprint parsing are checked without
 * an endpoint.
 */
#include "platform/automation/broker.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/error.h"
#include "platform/automation/networksecurity.h"
#include "platform/automation/private/tlsfiles.h"
#include "platform/automation/protocol.h"
#include "platform/automation/registry.h"

#include "tests/automation/clientthread.h"
#include "tests/automation/fakeappserver.h"
#include "tests/automation/rawclient.h"
#include "tests/automation/testcertificates.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace automation;
using namespace Qt::StringLiterals;

namespace {

const QString Clsid = u"{0EFD24C9-5260-11D3-8DD0-006097319291}"_s;
const QString ProgId = u"SimpleServ.DDGSimple"_s;

} // namespace

// A client whose registration names a server on another machine reaches it through TLS only:
// the server's certificate must pass, the machine's own must be admitted, plain TCP is told no.
class TlsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    // Holds the certificates, keys and lists. Members are destroyed in reverse order, so the
    // client and the endpoint are gone before the folders they use are deleted.
    QTemporaryDir m_files;
    // Keyed by the labels the data rows use. Tests look them up with at(), which throws on a
    // mistyped label instead of adding an empty pair.
    std::map<QString, TestCertificates::Pair> m_made;
    QString m_clients;
    std::unique_ptr<Endpoint> m_endpoint;
    ClientThread m_client;

    void serve(const QString& certificate)
    {
        const TestCertificates::Pair& server = m_made.at(certificate);
        m_endpoint = std::make_unique<Endpoint>(ProgId, [] { return std::make_unique<FakeAppServer>(); });
        // Port 0 lets the system pick a free port, so runs do not collide; networkPort() tells
        // which one it was.
        m_endpoint->listenNetwork({{u"127.0.0.1"_s, 0}, server.certificate, server.key, m_clients});
    }
    // The workstation's registration: where the server is, how it is trusted, who this machine is.
    void registerRemote(const QString& trust, const QString& machine)
    {
        Registry hive(Hive::ClassesRoot);
        // The hive outlives a test, so a fingerprint or authority from an earlier row would still
        // be there and could let a later row pass or fail for the wrong reason.
        hive.removeKey(u"AppID"_s);
        hive.setDefaultValue(ProgId + u"\\Clsid"_s, Clsid);
        const QString key = u"AppID\\"_s + Clsid;
        hive.setValue(key, u"RemoteServerName"_s, u"127.0.0.1:%1"_s.arg(m_endpoint->networkPort()));
        // trust is "pin", "other pin", "none" or the label of an authority in m_made. The two
        // fingerprints are written differently on purpose, one as plain hex digits and one with
        // colons, so both spellings are exercised.
        if (trust == u"pin")
            hive.setValue(key, u"ServerCertificateSHA256"_s, QString::fromLatin1(m_made.at(u"self"_s).sha256.toHex()));
        else if (trust == u"other pin")
            hive.setValue(key, u"ServerCertificateSHA256"_s,
                          QString::fromLatin1(m_made.at(u"stranger"_s).sha256.toHex(':')));
        else if (trust != u"none")
            hive.setValue(key, u"ServerCertificateAuthority"_s, m_made.at(trust).certificate);
        hive.setValue(key, u"ClientCertificate"_s, m_made.at(machine).certificate);
        hive.setValue(key, u"ClientKey"_s, m_made.at(machine).key);
        hive.flush();
    }
    // What activating and a first call end in: empty when both succeed.
    QString firstCallFailure()
    {
        QStringList names;
        // The lambda fills names by reference, and names is read as soon as failureOf() returns.
        // The remote object is kept in m_client rather than in the lambda, so it lives on until
        // cleanup() releases it.
        const QString failure = m_client.failureOf([this, &names] {
            m_client.remote = activate(ProgId);
            names = m_client.remote->AS_GetProviderNames();
        });
        // A call that succeeds with other provider names counts as a failure too, so an empty
        // result means the right answer arrived.
        if (failure.isEmpty() && names != QStringList{u"DataSetProvider1"_s, u"DataSetProvider2"_s})
            return u"wrong answer: "_s + names.join(u',');
        return failure;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_config.isValid() && m_files.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        const TestCertificates made(m_files.path());
        m_made[u"authority"_s] = made.authority(u"authority"_s);
        m_made[u"other authority"_s] = made.authority(u"other-authority"_s);
        m_made[u"self"_s] = made.selfSigned(u"self"_s);
        // The authority must have been made by now: operator[] would otherwise quietly insert an
        // empty pair and sign with that.
        m_made[u"signed"_s] = made.signedBy(m_made[u"authority"_s], u"signed"_s);
        m_made[u"signed for another host"_s] =
            made.signedBy(m_made[u"authority"_s], u"elsewhere"_s, u"kelmarin.example"_s);
        m_made[u"machine"_s] = made.selfSigned(u"machine"_s);
        m_made[u"stranger"_s] = made.selfSigned(u"stranger"_s);
        m_made[u"open key"_s] = made.selfSigned(u"open-key"_s);
        m_made[u"expired"_s] = made.expired(u"expired"_s);
        QVERIFY(
            QFile::setPermissions(m_made[u"open key"_s].key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // "stranger" is left out so that there is a machine to refuse. "open key" and "expired"
        // are listed, so their refusals come from the key's permissions and the dates, not from
        // the list.
        m_clients =
            made.clientList(u"clients.txt"_s, {m_made[u"machine"_s], m_made[u"open key"_s], m_made[u"expired"_s]});
    }
    // Runs after each test function and data row, failed ones included. The remote object is
    // released through m_client first, while the endpoint it talks to still exists.
    void cleanup()
    {
        m_client.run([this] { m_client.remote.reset(); });
        m_endpoint.reset();
    }

    // Addresses as administrators write them, and the mistakes they make.
    void addressesAsWritten_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("name") << u"kelmarin.plant.local:5150"_s << u"kelmarin.plant.local"_s << 5150;
        QTest::newRow("IPv4, blanks around") << u" 10.1.2.3:443 "_s << u"10.1.2.3"_s << 443;
        QTest::newRow("IPv6 in brackets") << u"[::1]:5150"_s << u"::1"_s << 5150;
        // Without brackets the text is itself a complete IPv6 address, so where the host ends and
        // the port begins cannot be told.
        QTest::newRow("IPv6 bare") << u"::1:5150"_s << QString() << 0;
        QTest::newRow("no port") << u"kelmarin"_s << QString() << 0;
        // This row and the next mark the limits: a port has to lie between 1 and 65535. serve()
        // passes its 0 to the endpoint without calling parse().
        QTest::newRow("port 0") << u"kelmarin:0"_s << QString() << 0;
        QTest::newRow("port too large") << u"kelmarin:65536"_s << QString() << 0;
        QTest::newRow("scheme") << u"tls://kelmarin:5150"_s << QString() << 0;
    }
    void addressesAsWritten()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (host.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, tlsfiles::NetworkAddress::parse(address));
        } else {
            const tlsfiles::NetworkAddress parsed = tlsfiles::NetworkAddress::parse(address);
            QCOMPARE(parsed.host, host);
            QCOMPARE(parsed.port, port);
            // The text form must be readable again. For host ::1 that means text() puts the
            // brackets back, since ::1:5150 is refused above.
            QCOMPARE(tlsfiles::NetworkAddress::parse(parsed.text()).host, host);
        }
    }

    // The list of machines takes each form openssl prints, and names the line it cannot read.
    void machineListAsWritten()
    {
        const QByteArray sha256 = m_made.at(u"machine"_s).sha256;
        QFile list(m_files.filePath(u"forms.txt"_s));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Five lines: a comment, a blank one, and the same fingerprint three times, as lower case
        // with colons, indentation and a label, as openssl's upper case output, and as plain
        // digits. The set below therefore has a single element.
        list.write("# forms\n\n  " + sha256.toHex(':') + "\tws-1\nsha256 Fingerprint=" + sha256.toHex(':').toUpper() +
                   "\n" + sha256.toHex() + "\n");
        list.close();
        QCOMPARE(tlsfiles::readFingerprints(list.fileName()), QSet<QByteArray>{sha256});
        QVERIFY(list.open(QIODevice::Append));
        list.write(sha256.toHex().left(62) + " short\n");
        list.close();
        try {
            tlsfiles::readFingerprints(list.fileName());
            QFAIL("a short fingerprint was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(u"Строка 6"_s), qPrintable(e.message()));
        }
    }

    void serverCertificateMustPass_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("trust");
        QTest::addColumn<QString>("failure");
        QTest::newRow("pinned") << u"self"_s << u"pin"_s << QString();
        QTest::newRow("signed by the authority") << u"signed"_s << u"authority"_s << QString();
        QTest::newRow("another fingerprint") << u"self"_s << u"other pin"_s << u"не совпадает с заданным отпечатком"_s;
        QTest::newRow("another authority") << u"signed"_s << u"other authority"_s << u"не подтверждён"_s;
        QTest::newRow("self-signed, authority named") << u"self"_s << u"authority"_s << u"не подтверждён"_s;
        QTest::newRow("signed for another host")
            << u"signed for another host"_s << u"authority"_s << u"не подтверждён"_s;
        // With neither a fingerprint nor an authority there is nothing to check the server
        // against, which must end in a refusal and not in accepting whatever comes.
        QTest::newRow("nothing to trust") << u"self"_s << u"none"_s << u"не задан ни отпечаток сертификата"_s;
    }
    // No process is started for a remote class: nothing of LocalServer32 is registered here.
    void serverCertificateMustPass()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, trust);
        QFETCH(QString, failure);
        serve(certificate);
        // The spy needs an endpoint to watch, so it follows serve(), and it must be in place
        // before the client calls.
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        registerRemote(trust, u"machine"_s);
        const QString said = firstCallFailure();
        if (failure.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(created.size(), 1);
            return;
        }
        // The messages about a rejected certificate name the server's address. The one about
        // missing trust settings is about the registration, so it is let off this check.
        QVERIFY2(said.startsWith(u"Сертификат сервера приложений 127.0.0.1:"_s) || failure.startsWith(u"не задан"),
                 qPrintable(said));
        QVERIFY2(said.contains(failure), qPrintable(said));
        // The client may have its error before the server is done with the connection, so the
        // count is waited for. Checking the signal afterwards also catches an instance created
        // late.
        QTRY_COMPARE(m_endpoint->liveCount(), 0);
        QCOMPARE(created.size(), 0);
    }

    void machineMustBeAdmitted_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("failure");
        QTest::newRow("listed") << u"machine"_s << QString();
        QTest::newRow("not listed") << u"stranger"_s << u"не внесён в список допущенных"_s;
        QTest::newRow("key others may read") << u"open key"_s << u"доступен другим пользователям"_s;
        QTest::newRow("listed, out of date") << u"expired"_s << u"действителен с 2020-01-01"_s;
    }
    void machineMustBeAdmitted()
    {
        QFETCH(QString, machine);
        QFETCH(QString, failure);
        serve(u"self"_s);
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        registerRemote(u"pin"_s, machine);
        const QString said = firstCallFailure();
        QVERIFY2(failure.isEmpty() ? said.isEmpty() : said.contains(failure), qPrintable(said));
        // The refusal must quote the machine's fingerprint in the form fingerprintText() gives, so
        // that an administrator can compare it with the list.
        if (failure == u"не внесён в список допущенных")
            QVERIFY2(said.contains(tlsfiles::fingerprintText(m_made.at(machine).sha256)), qPrintable(said));
        QCOMPARE(created.size(), failure.isEmpty() ? 1 : 0);
    }

    void clientsWithoutTlsOrCertificateAreTold_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("failure");
        QTest::newRow("plain TCP") << false << u"Сервер приложений принимает подключения по сети только через TLS"_s;
        QTest::newRow("TLS without a certificate")
            << true << u"Сервер приложений не принял подключение: машина не предъявила сертификат клиента"_s;
    }
    // A client of another program speaking the protocol reads why in the protocol's own words.
    void clientsWithoutTlsOrCertificateAreTold()
    {
        QFETCH(bool, tls);
        QFETCH(QString, failure);
        serve(u"self"_s);
        QSignalSpy created(m_endpoint.get(), &Endpoint::instanceCreated);
        RawClient client = tls ? RawClient(m_endpoint->networkPort(), {}, {}) : RawClient(m_endpoint->networkPort());
        // A well-formed request for the same provider names that an admitted client gets, so the
        // refusal can only be due to the connection.
        client.send(frame(QCborValue(QCborMap{{protocol::Id, 1},
                                              {protocol::Call, protocol::GetProviderNames},
                                              {protocol::Args, QCborArray{}}})
                              .toCbor()));
        const QCborMap answer = client.answer();
        QCOMPARE(answer.value(protocol::Error).toString(), failure);
        // The request had id 1, but the refusal concerns the connection and not that call, so its
        // id is null. The field must be present: a missing one would read as undefined, for which
        // isNull() is false.
        QVERIFY(answer.value(protocol::Id).isNull());
        QVERIFY(client.closedByServer());
        QCOMPARE(created.size(), 0);
        QTRY_COMPARE(m_endpoint->liveCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TlsTest)
#include "tst_tls.moc"
