/*
 * Checks which topic each help request shows and which help file is used when two could serve. The
 * one test sends its requests through openProgramHelp and reads the result from the visible viewer
 * window. Its halves depend on their order: the second writes a help file into the current folder,
 * which the first has to do without.
 */
#include "platform/help/private/helpviewer.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/help/programhelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

class TestProgramHelp : public QObject
{
    Q_OBJECT

    QTemporaryDir current;
    // Not owned: the installed service holds the recorder, and this pointer lets the test read
    // what was recorded.
    widgets::RecordingMessageService* messages = nullptr;

    // Searches afresh on each call and skips hidden windows, so null means no help is on screen.
    static help::HelpViewer* viewer()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (auto* found = qobject_cast<help::HelpViewer*>(window); found && found->isVisible())
                return found;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(current.path()));
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));
    }

    // Started from another folder, the program finds the help file written beside it and opens
    // each page's topic; a copy in the current folder comes first.
    void pagesOpenTheirTopics()
    {
        for (const int topic : {gui::HelpRegisters, gui::HelpReferences, gui::HelpInstruments, gui::HelpReports}) {
            gui::openProgramHelp(topic, nullptr);
            QVERIFY(viewer());
            QCOMPARE(viewer()->currentTopic(), topic);
        }
        gui::openProgramHelp(gui::HelpContents, nullptr);
        QCOMPARE(viewer()->currentTopic(), 0);
        QVERIFY(messages->messages.empty());
        // Once hidden, this window is no longer found, so the title compared below belongs to a
        // viewer shown by the last request.
        viewer()->close();

        QVERIFY(QDir(current.path()).mkpath(u"Help"_s));
        QFile local(current.filePath(u"Help/Ulvendor.hlp"_s));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(R"(<help title="Местная справка"><topic context="100" title="Реестры"/></help>)");
        local.close();
        gui::openProgramHelp(gui::HelpRegisters, nullptr);
        QCOMPARE(viewer()->windowTitle(), u"Местная справка"_s);
        QVERIFY(messages->messages.empty());
    }
};

QTEST_MAIN(TestProgramHelp)
#include "tst_programhelp.moc"
