/*
 * Checks how command-line arguments choose a StartMode: each row of parse_data() goes through
 * parseSwitches() and the resulting mode is compared. The rows require a single / or - before the
 * word, ignore case, and leave the mode at User for words that are not recognised.
 */
#include "platform/automation/switches.h"

#include <QTest>

using automation::StartMode;
using namespace Qt::StringLiterals;

// Lets a StartMode travel in a QVariant, which addColumn() and QFETCH need for the mode column.
Q_DECLARE_METATYPE(automation::StartMode)

class SwitchesTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartMode>("mode");
        QTest::newRow("none") << QStringList{} << StartMode::User;
        QTest::newRow("/REGSERVER") << QStringList{u"/REGSERVER"_s} << StartMode::RegServer;
        QTest::newRow("-regserver") << QStringList{u"-regserver"_s} << StartMode::RegServer;
        QTest::newRow("/UnRegServer") << QStringList{u"/UnRegServer"_s} << StartMode::UnregServer;
        QTest::newRow("-UNREGSERVER") << QStringList{u"-UNREGSERVER"_s} << StartMode::UnregServer;
        QTest::newRow("/AUTOMATION") << QStringList{u"/AUTOMATION"_s} << StartMode::Automation;
        QTest::newRow("-embedding") << QStringList{u"-embedding"_s} << StartMode::Automation;
        QTest::newRow("/Embedding") << QStringList{u"/Embedding"_s} << StartMode::Automation;
        QTest::newRow("without prefix") << QStringList{u"REGSERVER"_s} << StartMode::User;
        QTest::newRow("double dash") << QStringList{u"--regserver"_s} << StartMode::User;
        QTest::newRow("prefix alone") << QStringList{u"/"_s, u"-"_s} << StartMode::User;
        QTest::newRow("longer word") << QStringList{u"/REGSERVERX"_s} << StartMode::User;
        // file.txt is passed over, -Embedding settles on Automation, and /UnregServer comes too
        // late to change it.
        QTest::newRow("first recognised wins")
            << QStringList{u"file.txt"_s, u"-Embedding"_s, u"/UnregServer"_s} << StartMode::Automation;
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartMode, mode);
        QCOMPARE(automation::parseSwitches(arguments), mode);
    }
};

QTEST_GUILESS_MAIN(SwitchesTest)
#include "tst_switches.moc"
