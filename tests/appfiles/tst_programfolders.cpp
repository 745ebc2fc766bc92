/*
 * Checks which folders appfiles chooses for settings and data, depending on where the executable
 * lies, and which permissions the folders it makes receive. initTestCase() points the XDG
 * variables into a temporary root and lays out a small tree for each situation. The data rows name
 * paths relative to that root, and path() makes them absolute. The executables in the rows are not
 * created; only the folders around them are.
 */
#include "platform/appfiles/privatefolder.h"
#include "platform/appfiles/programfolders.h"

#include "tests/support/readonlyfolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Where a program run from a build folder and an installed one keep their user's files.
class ProgramFoldersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // The order counts: the first entry guards readonly/bin/Data, and dataFolder() asks it through
    // front().
    std::vector<std::unique_ptr<ReadOnlyFolder>> m_readOnly;
    QString path(const QString& relative) const { return m_root.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Both variables must be set before the first call into appfiles, or the expected config/
        // and data/ paths would lie in the real user's folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(u"config"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(u"data"_s)));
        const QDir root(m_root.path());
        // A build folder, and a prefix whose bin/ root could write to as well.
        for (const char* folder : {"build/bin/Data", "prefix/bin", "prefix/share/orvanta"})
            QVERIFY(root.mkpath(QString::fromLatin1(folder)));
        QVERIFY(root.mkpath(u"stray/bin"_s) && root.mkpath(u"stray/share/orvanta"_s)); // no mark: not installed
        QVERIFY(root.mkpath(u"readonly/bin/Data"_s) && root.mkpath(u"bare/bin/Data"_s));
        for (const char* name :
             {"prefix/bin/Data", "prefix/share/orvanta/installed.txt", "readonly/bin/Data/Start.adb"}) {
            QFile file(path(QString::fromLatin1(name))); // a file named Data is no data folder
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Comes last, since Start.adb must be written into readonly/bin/Data before that folder is
        // made read-only.
        for (const char* folder : {"readonly/bin/Data", "bare/bin/Data"})
            m_readOnly.push_back(std::make_unique<ReadOnlyFolder>(path(QString::fromLatin1(folder))));
    }
    // Destroys the guards while m_root still exists, because the destructor of m_root removes the
    // whole tree.
    void cleanupTestCase() { m_readOnly.clear(); }

    void settingsFile_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("name");
        QTest::newRow("build folder") << u"build/bin/Orvanta"_s << u"build/bin/Orvanta.ini"_s << u"Orvanta.ini"_s;
        QTest::newRow("installed, bin writable")
            << u"prefix/bin/Orvanta"_s << u"config/orvanta/Orvanta.ini"_s << u"Orvanta.ini"_s;
        QTest::newRow("data folder without the mark")
            << u"stray/bin/Orvanta"_s << u"stray/bin/Orvanta.ini"_s << u"Orvanta.ini"_s;
        // gone/bin is not created by initTestCase(), so nothing can be written beside the program
        // and the user's configuration folder is expected.
        QTest::newRow("folder not writable")
            << u"gone/bin/Orvanta"_s << u"config/orvanta/Orvanta.ini"_s << u"Orvanta.ini"_s;
        // The name may carry a subfolder, which has to be kept in either place.
        QTest::newRow("subfolder, build folder")
            << u"build/bin/Orvanta"_s << u"build/bin/import/UCHET.json"_s << u"import/UCHET.json"_s;
        QTest::newRow("subfolder, installed")
            << u"prefix/bin/Orvanta"_s << u"config/orvanta/import/UCHET.json"_s << u"import/UCHET.json"_s;
    }
    void settingsFile()
    {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        QFETCH(QString, name);
        QCOMPARE(appfiles::settingsFile(name, path(executable)), path(expected));
        // The folder must exist after the call, even import/, which only settingsFile() makes
        // here, so that a caller can write the file at once.
        QVERIFY(QFileInfo(path(expected)).dir().exists());
    }

    // Another local user must not be able to replace a file in a folder the programs make.
    void madeFoldersAreOwnerOnlyUnderAnyUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
        // Under this mask a plain mkdir with mode 0700 yields 0700 & ~0277 = 0500, and an ordinary
        // user could then not create deeper inside new. The right mode therefore cannot come from
        // mkdir alone.
        QTest::newRow("umask 277, no write for the owner either") << 0277;
    }
    void madeFoldersAreOwnerOnlyUnderAnyUmask()
    {
        QFETCH(int, mask);
        // Prints the mask in octal, padded to three digits, so 022 gives umask022 and the rows
        // work in separate trees.
        const QString base = path(u"umask%1"_s.arg(mask, 3, 8, QChar(u'0')));
        const QString executable = base + u"/bin/Orvanta"_s;
        QVERIFY(QDir().mkpath(base + u"/bin"_s));
        QVERIFY(QFile::setPermissions(base, QFile::Permissions(0x7755))); // a folder already there stays
        // The umask belongs to the whole process. It is put back before the first check, since a
        // failing QVERIFY returns at once and would leave the mask to later tests; that is why the
        // result waits in made.
        const mode_t before = ::umask(mode_t(mask));
        const bool made = appfiles::makePrivateFolder(base + u"/new/deeper"_s);
        appfiles::settingsFile(u"import/UCHET.json"_s, executable);
        ::umask(before);
        QVERIFY(made);
        // The effective user's bits repeat the owner's for the owner.
        const auto mode = [](const QString& folder) {
            return QFile::permissions(folder) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const QString& made : {u"/new"_s, u"/new/deeper"_s, u"/bin/import"_s})
            QCOMPARE(mode(base + made), ownerOnly);
        // The base folder was there before the call and must keep its 0755, though new/ was
        // created inside it.
        QCOMPARE(mode(base), ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    void dataFolder_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("beside");
        QTest::newRow("Data beside") << u"build/bin/Kelmarin"_s << u"build/bin/Data"_s << true;
        QTest::newRow("a file named Data") << u"prefix/bin/Kelmarin"_s << u"data/Kelmarin/Data"_s << false;
        QTest::newRow("none beside") << u"gone/bin/Kelmarin"_s << u"data/Kelmarin/Data"_s << false;
        // Its configuration is served where it is, read-only, never an empty one from elsewhere.
        QTest::newRow("read-only Data with its configuration")
            << u"readonly/bin/Kelmarin"_s << u"readonly/bin/Data"_s << true;
        // Differs from the row above only in the missing Start.adb: an empty folder that cannot be
        // written to is passed over for the user's own data folder.
        QTest::newRow("read-only Data holding nothing") << u"bare/bin/Kelmarin"_s << u"data/Kelmarin/Data"_s << false;
    }
    void dataFolder()
    {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        QFETCH(bool, beside);
        // Where the folder could not be made read-only, both rows whose tag starts with
        // "read-only" are skipped, as their outcome depends on it.
        if (QByteArray(QTest::currentDataTag()).startsWith("read-only") && !m_readOnly.front()->failure().isEmpty())
            QSKIP(qPrintable(m_readOnly.front()->failure()));
        const appfiles::DataFolder folder =
            appfiles::dataFolder(u"Kelmarin"_s, u"Data"_s, u"Start.adb"_s, path(executable));
        QCOMPARE(folder.path, path(expected));
        QCOMPARE(folder.besideProgram, beside);
    }
};

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ProgramFoldersTest)
#include "tst_programfolders.moc"
