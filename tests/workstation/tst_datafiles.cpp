/*
 * Checks where a data file is looked for: the current folder, the executable's folder, the share
 * folder beside it, then the folder from XDG_DATA_DIRS. Files whose content is the index of their
 * place are written from the last place to the first, so the content found tells which place won.
 */
#include "workstation/session/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    // The process id keeps parallel runs apart and makes the folder name one that can be deleted
    // from the executable's folders afterwards.
    QString unique = u"tst_datafiles_%1"_s.arg(QCoreApplication::applicationPid());
    QStringList beside; // files the test put into the executable's folders

private slots:
    void initTestCase()
    {
        QVERIFY(current.isValid() && xdgData.isValid());
        QVERIFY(QDir::setCurrent(current.path()));
    }

    void cleanupTestCase()
    {
        for (const QString& path : beside)
            QDir(path).removeRecursively();
    }

    // Each place in turn: a file only there is found there, and an earlier place wins.
    void searchOrder()
    {
        const QString relative = unique + u"/Help/Ulvendor.hlp"_s;
        const QString bin = QCoreApplication::applicationDirPath();
        const QString share = QDir::cleanPath(bin + u"/../share/orvanta"_s);
        const QString xdg = xdgData.path() + u"/orvanta"_s;
        // Noted before anything is written, so cleanup also happens when a check fails halfway.
        beside << bin + u'/' + unique << share + u'/' + unique;

        qputenv("XDG_DATA_DIRS", xdgData.path().toLocal8Bit());
        QCOMPARE(session::locateDataFile(relative), QString());

        const QStringList folders{current.path(), bin, share, xdg};
        // At i = 3 the file exists only in the last place and "3" is found; at i = 0 it exists in
        // all four and the current folder wins with "0".
        for (qsizetype i = folders.size() - 1; i >= 0; --i) {
            writeFile(folders[i] + u'/' + relative, QByteArray::number(i));
            QCOMPARE(contentOf(session::locateDataFile(relative)), QByteArray::number(i));
        }
        // Stored paths were written for Windows.
        QCOMPARE(contentOf(session::locateDataFile(QString(relative).replace(u'/', u'\\'))), "0");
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
