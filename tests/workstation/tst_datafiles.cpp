#include "workstation/session/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates missing folders first; the file is closed on return, so its content is on hand for the
// lookup that follows.
void writeFile(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array when the file cannot be opened, so a failed lookup shows up as a wrong
// content.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir current;
    QTemporaryDir xdgData;

private slots:
    void initTestCase()
    {
        QVERIFY(current.isValid() && xdgData.isValid());
        QVERIFY(QDir::setCurrent(current.path()));
    }

    // The places in their order: the current folder, the executable's, the prefix's data
    // folder beside its bin, then the package's folder under each XDG data folder.
    void dataFoldersInOrder()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdgData.filePath(u"home"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(xdgData.filePath(u"system"_s)));
        const QString bin = QCoreApplication::applicationDirPath();
        QCOMPARE(session::dataFolders(),
                 (QStringList{QDir::currentPath(), bin, QDir::cleanPath(bin + u"/../share/orvanta"_s),
                              xdgData.filePath(u"home/orvanta"_s), xdgData.filePath(u"system/orvanta"_s)}));
    }

    // Each place in turn: a file only there is found there, and an earlier place wins. (Folders
    // of the test's own stand for the program's, which a test does not write into.)
    void searchOrder()
    {
        const QString relative = u"Help/Ulvendor.hlp"_s;
        QStringList folders;
        for (const char* place : {"current", "bin", "share", "xdg"})
            folders << xdgData.filePath(QString::fromLatin1(place));
        QCOMPARE(session::locateDataFile(relative, folders), QString());
        for (qsizetype i = folders.size() - 1; i >= 0; --i) {
            writeFile(folders[i] + u'/' + relative, QByteArray::number(i));
            QCOMPARE(contentOf(session::locateDataFile(relative, folders)), QByteArray::number(i));
        }
        // Stored paths were written for Windows.
        QCOMPARE(contentOf(session::locateDataFile(QString(relative).replace(u'/', u'\\'), folders)), "0");
    }

    void folderOrMissingIsNotAFile()
    {
        // A folder that bears a file's name must not be taken for the file.
        QVERIFY(QDir(current.path()).mkpath(u"Report/folder.frf"_s));
        QCOMPARE(session::locateDataFile(u"Report/folder.frf"_s), QString());
        QCOMPARE(session::locateDataFile(QString()), QString());
        QCOMPARE(session::locateDataFile(current.path() + u"/nothing.hlp"_s), QString());
        writeFile(current.path() + u"/absolute.hlp"_s, "a");
        QCOMPARE(session::locateDataFile(current.path() + u"/absolute.hlp"_s), current.path() + u"/absolute.hlp"_s);
    }
};

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
