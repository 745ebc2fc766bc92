/*
 * Tests turning a help file into a flat list of topics, searching that list and refusing damaged
 * input. Topics keep the order of the document, and both search results and parents are positions
 * in the list, not context numbers. The small tests share one sample text, while the last one
 * walks through the delivered file and follows its links.
 */
#include "platform/help/helpfile.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using help::HelpFile;

namespace {

// The contexts stand in the order 1, 100, 50, 7, at positions 0 to 3. Context 50 has "справочники"
// in its title and three times in its text, context 100 once inside a link; the search rows rest
// on these counts.
const QByteArray sample = R"(<?xml version="1.0" encoding="UTF-8"?>
<help version="1" title="Справка">
  <topic context="1" title="Начало">
    <body><p>Общие <b>сведения</b>.</p><p>Ёлка</p></body>
    <topic context="100" title="Учет приборов">
      <body><p>Реестры и <a href="topic:50">справочники</a>; сохранение &amp; отмена.</p></body>
    </topic>
    <topic context="50" title="Справочники">
      <body><p>Справочники пишутся сразу. Справочники, справочники.</p></body>
    </topic>
  </topic>
  <topic context="7" title="Без текста"/>
</help>
)";

} // namespace

class TestHelpFile : public QObject
{
    Q_OBJECT
private slots:
    void topicsFollowTheNesting()
    {
        const auto loaded = HelpFile::parse(sample);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        const HelpFile& file = loaded.file;
        QCOMPARE(file.title(), u"Справка"_s);
        QCOMPARE(file.topics().size(), std::size_t(4));
        struct Expected
        {
            int context;
            int parent;
            int depth;
        };
        // The parent is a position: 100 and 50 are both nested in context 1, which stands at 0.
        // Topics at the top level have -1.
        const Expected expected[] = {{1, -1, 0}, {100, 0, 1}, {50, 0, 1}, {7, -1, 0}};
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            QCOMPARE(file.topics()[i].context, expected[i].context);
            QCOMPARE(file.topics()[i].parent, expected[i].parent);
            QCOMPARE(file.topics()[i].depth, expected[i].depth);
        }
        // Takes a context and gives a position: context 50 stands third, at 2, while 2 is no
        // topic's context and gives -1.
        QCOMPARE(file.indexOf(50), 2);
        QCOMPARE(file.indexOf(2), -1);

        const help::HelpTopic& registers = file.topics()[1];
        QVERIFY(registers.html.contains(u"<a href=\"topic:50\">справочники</a>"_s));
        QVERIFY(registers.html.contains(u"&amp;"_s));
        // A space stands where the link ended, hence the gap before the semicolon. The entity is
        // decoded here, though the HTML keeps it.
        QCOMPARE(registers.plainText, u"Реестры и справочники ; сохранение & отмена."_s);
        // Words of separate paragraphs stay apart.
        QCOMPARE(file.topics()[0].plainText, u"Общие сведения . Ёлка"_s);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("contexts");
        // Context 100 comes earlier in the file, so results in document order would fail this row.
        QTest::newRow("title first, then by count") << u"справочники"_s << QList<int>{50, 100};
        QTest::newRow("every word must occur") << u"реестры сохранение"_s << QList<int>{100};
        QTest::newRow("case and Ё folded") << u"ЕЛКА"_s << QList<int>{1};
        QTest::newRow("punctuation is no word") << u"«сведения»,"_s << QList<int>{1};
        QTest::newRow("nothing") << u"насос"_s << QList<int>{};
        // A query of blanks holds no word and must find nothing rather than the whole file.
        QTest::newRow("empty query") << u"  "_s << QList<int>{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, contexts);
        const auto loaded = HelpFile::parse(sample);
        QList<int> found;
        // Positions are turned into contexts in the order found, so the comparison checks the
        // ranking too.
        for (const int index : loaded.file.search(query))
            found << loaded.file.topics()[std::size_t(index)].context;
        QCOMPARE(found, contexts);
    }

    void damagedFilesAreRefusedWithTheLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not xml") << QByteArray("plain text") << u"строка 1"_s;
        QTest::newRow("other root") << QByteArray("<html/>") << u"нет элемента <help>"_s;
        QTest::newRow("repeated number") << QByteArray("<help><topic context='5'/>\n<topic context='5'/></help>")
                                         << u"строка 2: раздел 5 встречается дважды"_s;
        QTest::newRow("number zero") << QByteArray("<help><topic context='0'/></help>") << u"больше нуля"_s;
        QTest::newRow("number not a number") << QByteArray("<help><topic context='x'/></help>") << u"больше нуля"_s;
        QTest::newRow("unknown element") << QByteArray("<help><page/></help>") << u"неизвестный элемент <page>"_s;
        QTest::newRow("cut short") << QByteArray("<help><topic context='1'><body><p>") << u"строка 1"_s;
    }

    void damagedFilesAreRefusedWithTheLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const auto loaded = HelpFile::parse(content);
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
        // In the repeated number row the first topic was valid, yet a refused file must not keep
        // it.
        QVERIFY(loaded.file.topics().empty());
    }

    void missingFile()
    {
        const auto loaded = HelpFile::load(u"/nonexistent/Ulvendor.hlp"_s);
        QVERIFY(!loaded.ok());
    }

    // The workstation's own file: the pages open these topics, and every link leads somewhere.
    void deliveredFile()
    {
        const auto loaded = HelpFile::load(QStringLiteral(DELIVERED_HELP));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        for (const int context : {100, 50, 70, 80}) {
            const int index = loaded.file.indexOf(context);
            QVERIFY2(index >= 0, qPrintable(QString::number(context)));
            QVERIFY(loaded.file.topics()[std::size_t(index)].plainText.size() > 200);
        }
        // Captures the context number of a link. Digits too large for an int turn into 0, which no
        // topic may carry, so such a link fails as well.
        static const QRegularExpression link(u"href=\"topic:(\\d+)\""_s);
        for (const help::HelpTopic& topic : loaded.file.topics()) {
            QVERIFY(!topic.title.isEmpty());
            for (const auto& match : link.globalMatch(topic.html))
                QVERIFY2(loaded.file.indexOf(match.captured(1).toInt()) >= 0, qPrintable(match.captured(0)));
        }
    }
};

QTEST_GUILESS_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
