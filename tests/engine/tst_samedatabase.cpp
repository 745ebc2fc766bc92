// Whether two locations name one database: files by the file they come to, servers by host,
// port and database however the URL is written.
#include "platform/engine/samedatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Checks engine::sameDatabase against a table of location pairs, each with the answer expected.
// initTestCase runs once before the rows and fills a temporary folder with one real file and
// several links, which the file rows then rely on. Qt Test calls locations once per row of
// locations_data, and it puts the folder's path in place of {dir} before comparing. Server rows
// are only text to compare, so no server has to run.
class SameDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(path(u"a.adb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // QFile::link makes symbolic links on Unix, so the hard link needs the system call. It
        // also needs a.adb to exist already, which is why the file is created first.
        QCOMPARE(
            ::link(QFile::encodeName(path(u"a.adb"_s)).constData(), QFile::encodeName(path(u"hard.adb"_s)).constData()),
            0);
        QVERIFY(QFile::link(path(u"a.adb"_s), path(u"soft.adb"_s)));
        // future.adb is never created: the rows for files not there yet depend on its absence.
        QVERIFY(QFile::link(path(u"future.adb"_s), path(u"dangling.adb"_s)));
        QVERIFY(QFile::link(path(u"loop2"_s), path(u"loop1"_s)));
        QVERIFY(QFile::link(path(u"loop1"_s), path(u"loop2"_s)));
        QVERIFY(QDir(m_dir.path()).mkdir(u"sub"_s));
        QVERIFY(QFile::link(path(u"sub"_s), path(u"sublink"_s)));
    }

    void locations_data()
    {
        QTest::addColumn<QString>("first"); // {dir}: the test's folder
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");

        QTest::newRow("one file") << u"{dir}/a.adb"_s << u"{dir}/sub/../a.adb"_s << true;
        QTest::newRow("hard link") << u"{dir}/a.adb"_s << u"{dir}/hard.adb"_s << true;
        QTest::newRow("symbolic link") << u"{dir}/soft.adb"_s << u"{dir}/a.adb"_s << true;
        // Holds only where the temporary folder's file system tells case apart; elsewhere both
        // names would open a.adb.
        QTest::newRow("another case") << u"{dir}/a.adb"_s << u"{dir}/A.adb"_s << false;
        QTest::newRow("not there yet, through a link") << u"{dir}/dangling.adb"_s << u"{dir}/future.adb"_s << true;
        // new.adb does not exist, so only its folder can be resolved: sublink leads to sub, and
        // the same name follows.
        QTest::newRow("not there yet, linked folder") << u"{dir}/sublink/new.adb"_s << u"{dir}/sub/new.adb"_s << true;
        QTest::newRow("not there yet, another name") << u"{dir}/future.adb"_s << u"{dir}/other.adb"_s << false;
        QTest::newRow("there and not there") << u"{dir}/a.adb"_s << u"{dir}/future.adb"_s << false;
        QTest::newRow("links in a loop") << u"{dir}/loop1"_s << u"{dir}/a.adb"_s << false;
        // Equal texts are not enough: two empty locations name no database, so the answer is
        // false.
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("file and server") << u"{dir}/a.adb"_s << u"postgresql://h/a.adb"_s << false;

        QTest::newRow("host case, default port")
            << u"postgresql://Db.Plant/ceh"_s << u"postgresql://db.plant:5432/ceh"_s << true;
        QTest::newRow("another port") << u"postgresql://db/ceh"_s << u"postgresql://db:5433/ceh"_s << false;
        QTest::newRow("another database") << u"postgresql://db/ceh"_s << u"postgresql://db/kip"_s << false;
        QTest::newRow("database name case") << u"postgresql://db/ceh"_s << u"postgresql://db/CEH"_s << false;
        QTest::newRow("parameters in any order") << u"postgresql://db/ceh?sslmode=require&connect_timeout=5"_s
                                                 << u"postgres://db/ceh?connect_timeout=5&sslmode=require"_s << true;
        // The URL has no host or path, so both come from the query: host db, database ceh.
        QTest::newRow("host and name as parameters")
            << u"postgresql://db/ceh"_s << u"postgresql:///?dbname=ceh&host=db"_s << true;
        // %63 is the letter c, so the name decodes to ceh.
        QTest::newRow("escaped") << u"postgresql://db/%63eh"_s << u"postgresql://db/ceh"_s << true;
        // The list holds a at 5433 and db at the default 5432; sharing the second is enough.
        QTest::newRow("one of several hosts") << u"postgresql://a:5433,db/ceh"_s << u"postgresql://db/ceh"_s << true;
        QTest::newRow("address for the host")
            << u"postgresql://db/ceh?hostaddr=10.0.0.5"_s << u"postgresql://10.0.0.5/ceh"_s << true;
        // Without a database in the URL, PostgreSQL takes the user's name, here orvanta.
        QTest::newRow("no name: the user's") << u"postgresql://orvanta@db"_s << u"postgresql://db/orvanta"_s << true;
        QTest::newRow("socket folder") << u"postgresql:///ceh?host=/run/postgresql/"_s
                                       << u"postgresql:///ceh?host=/run/postgresql"_s << true;
        QTest::newRow("socket and host") << u"postgresql:///ceh?host=/run/postgresql"_s
                                         << u"postgresql://localhost/ceh"_s << false;
        QTest::newRow("services by name")
            << u"postgresql:///?service=ceh"_s << u"postgresql:///?service=kip"_s << false;
        // The port is not a number, so the first URL cannot match even though host and database
        // agree.
        QTest::newRow("written wrong") << u"postgresql://db:port/ceh"_s << u"postgresql://db/ceh"_s << false;
    }
    void locations()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        first.replace(u"{dir}"_s, m_dir.path());
        second.replace(u"{dir}"_s, m_dir.path());
        QCOMPARE(engine::sameDatabase(first, second), same);
        // The answer must not depend on the order of the arguments, so each row is also checked
        // swapped.
        QCOMPARE(engine::sameDatabase(second, first), same);
    }

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(SameDatabaseTest)
#include "tst_samedatabase.moc"
