/*
 * Drives the help window through its child widgets and through openHelp(), checking history,
 * search, outside links and reuse of the window. The first tests build a viewer from text parsed
 * in memory; the last two write files into a shared temporary folder and let openHelp() read them.
 * Each test gets a fresh message recorder, so warnings are inspected instead of shown and their
 * counts start from zero.
 */
#include "platform/help/openhelp.h"
#include "platform/help/private/helpviewer.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;
using help::HelpViewer;

namespace {

// Gives three topics: context 1 at position 0, context 100 nested in it at position 1, and context
// 80 at position 2. The argument replaces the title of context 80, which lets a test write a
// recognisably changed file.
QByteArray helpText(const QString& extraTitle = u"Отчеты"_s)
{
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<help title="Справка программы">
  <topic context="1" title="О программе">
    <body><p>Смотрите <a href="topic:80">отчеты</a> и <a href="mailto:author@example.org">автора</a>.</p></body>
    <topic context="100" title="Учет приборов"><body><p>Реестры приборов.</p></body></topic>
  </topic>
  <topic context="80" title="%1"><body><p>Печать реестров приборов.</p></body></topic>
</help>
)"_s.arg(extraTitle)
        .toUtf8();
}

void writeFile(const QString& path, const QByteArray& content)
{
    // The file closes when the helper returns, so the content is on disk before openHelp() reads
    // it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestHelpViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Borrowed: the installed service owns the recorder, so the pointer is good from init() until
    // cleanup().
    widgets::RecordingMessageService* messages = nullptr;
    QList<QUrl> openedUrls;

public slots:
    // QDesktopServices calls this by name, so it has to be a slot. Qt Test runs private slots as
    // tests, which is why it stands among the public ones.
    void openUrl(const QUrl& url) { openedUrls << url; }

private slots:
    void init()
    {
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        // Taken before the move, which leaves the unique_ptr empty.
        messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));
    }

    void cleanup() { widgets::MessageService::install(nullptr); }

    void historyBackAndForward()
    {
        auto loaded = help::HelpFile::parse(helpText());
        // The viewer takes the parsed file over, so loaded.file is not to be read afterwards.
        HelpViewer viewer(std::move(loaded.file));
        auto* text = viewer.findChild<QTextBrowser*>(u"helpText"_s);
        auto* back = viewer.findChild<QAction*>(u"actHelpBack"_s);
        auto* forward = viewer.findChild<QAction*>(u"actHelpForward"_s);
        auto* contents = viewer.findChild<QTreeWidget*>(u"helpContents"_s);
        QVERIFY(text && back && forward && contents);

        // Number 0 stands for the contents page, not for a topic of the file.
        QVERIFY(viewer.showTopic(0));
        QVERIFY(text->toPlainText().contains(u"Учет приборов"_s)); // the contents page lists the topics
        QVERIFY(!back->isEnabled() && !forward->isEnabled());

        // A link on a page and a click in the contents both go to their topic.
        emit text->anchorClicked(QUrl(u"topic:100"_s));
        QCOMPARE(viewer.currentTopic(), 100);
        QCOMPARE(contents->currentItem()->text(0), u"Учет приборов"_s);
        // Context 100 is nested under the first item, so the second top-level item is context 80.
        contents->setCurrentItem(contents->topLevelItem(1));
        QCOMPARE(viewer.currentTopic(), 80);
        QVERIFY(text->toPlainText().contains(u"Печать реестров"_s));

        // The history is now 0, 100, 80 with 80 shown, so two steps back reach the contents page
        // and leave nothing behind it.
        back->trigger();
        QCOMPARE(viewer.currentTopic(), 100);
        back->trigger();
        QCOMPARE(viewer.currentTopic(), 0);
        QVERIFY(!back->isEnabled());
        forward->trigger();
        QCOMPARE(viewer.currentTopic(), 100);
        // A new topic drops what lay ahead.
        QVERIFY(viewer.showTopic(1));
        // Before the new topic 80 still lay ahead, since forward had gone one step, from 0 to 100.
        QVERIFY(!forward->isEnabled());
        // An unknown number is refused and the shown page stays.
        QVERIFY(!viewer.showTopic(55));
        QCOMPARE(viewer.currentTopic(), 1);
        viewer.findChild<QAction*>(u"actHelpContents"_s)->trigger();
        QCOMPARE(viewer.currentTopic(), 0);
    }

    void searchOpensTheFoundTopic()
    {
        auto loaded = help::HelpFile::parse(helpText());
        HelpViewer viewer(std::move(loaded.file));
        auto* edit = viewer.findChild<QLineEdit*>(u"helpSearchEdit"_s);
        auto* results = viewer.findChild<QListWidget*>(u"helpSearchResults"_s);
        edit->setText(u"приборов"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        // Both 100 and 80 contain the word, but 100 has it in its title as well and therefore
        // comes first.
        QCOMPARE(results->count(), 2);
        emit results->itemActivated(results->item(0));
        QCOMPARE(viewer.currentTopic(), 100);
        // The searched word is marked where the topic shows it.
        QCOMPARE(viewer.findChild<QTextBrowser*>(u"helpText"_s)->textCursor().selectedText(), u"приборов"_s);

        viewer.search(u"насос"_s);
        // An empty result still fills one row with a notice. Activating that row must not lead
        // away from the current topic.
        QCOMPARE(results->count(), 1);
        QCOMPARE(results->item(0)->text(), u"Ничего не найдено"_s);
        emit results->itemActivated(results->item(0));
        QCOMPARE(viewer.currentTopic(), 100);
    }

    void outsideLinksGoToTheDesktop()
    {
        QDesktopServices::setUrlHandler(u"mailto"_s, this, "openUrl");
        auto loaded = help::HelpFile::parse(helpText());
        HelpViewer viewer(std::move(loaded.file));
        viewer.showTopic(1);
        emit viewer.findChild<QTextBrowser*>(u"helpText"_s)->anchorClicked(QUrl(u"mailto:author@example.org"_s));
        // The handler is registered for the whole process and points at this object, so it is
        // taken back once the link has been followed.
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        QCOMPARE(openedUrls, QList<QUrl>{QUrl(u"mailto:author@example.org"_s)});
        QCOMPARE(viewer.currentTopic(), 1);
    }

    void openHelpReportsWhatItCannotShow()
    {
        const QString path = dir.filePath(u"Ulvendor.hlp"_s);
        // The file does not exist yet: the result is null and the warning names the path.
        QVERIFY(!help::openHelp(path, 0, nullptr));
        QCOMPARE(messages->messages.size(), std::size_t(1));
        QCOMPARE(messages->messages[0].caption, u"Внимание"_s);
        QCOMPARE(messages->messages[0].icon, QMessageBox::Warning);
        QVERIFY(messages->messages[0].text.contains(path));

        writeFile(path, "<help><topic context='1'>");
        QVERIFY(!help::openHelp(path, 0, nullptr));
        QCOMPARE(messages->messages.size(), std::size_t(2));
        QVERIFY2(messages->messages[1].text.contains(u"не удалось прочитать"_s),
                 qPrintable(messages->messages[1].text));
    }

    void openHelpReusesItsWindow()
    {
        // The folder is shared by the tests, so this one uses a file name of its own.
        const QString path = dir.filePath(u"Reused.hlp"_s);
        writeFile(path, helpText());
        HelpViewer* viewer = help::openHelp(path, 100, nullptr);
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->currentTopic(), 100);
        QCOMPARE(viewer->windowTitle(), u"Справка программы"_s);
        // The same pointer means the open window moved to the other topic instead of a second one
        // appearing.
        QCOMPARE(help::openHelp(path, 80, nullptr), viewer);
        QCOMPARE(viewer->currentTopic(), 80);
        QVERIFY(messages->messages.empty());

        // A topic the file lacks: the contents, and a word why.
        QCOMPARE(help::openHelp(path, 70, nullptr), viewer);
        QCOMPARE(viewer->currentTopic(), 0);
        QCOMPARE(messages->messages.size(), std::size_t(1));
        QVERIFY(messages->messages[0].text.contains(u"нет раздела 70"_s));

        // A file changed on disk is read again.
        writeFile(path, helpText(u"Отчеты по реестрам"_s));
        {
            // File systems may count modification times in whole seconds.
            QFile changed(path);
            // Setting the time needs an open file; without Truncate the text just written stays in
            // it.
            QVERIFY(changed.open(QIODevice::ReadWrite));
            QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
        QCOMPARE(help::openHelp(path, 80, nullptr), viewer);
        QCOMPARE(viewer->file().topics()[2].title, u"Отчеты по реестрам"_s);
        // openHelp() must notice that its window is gone and make another. The new one may get the
        // same address, so the pointers are not compared.
        delete viewer;
        HelpViewer* again = help::openHelp(path, 0, nullptr);
        QVERIFY(again);
        delete again;
    }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
