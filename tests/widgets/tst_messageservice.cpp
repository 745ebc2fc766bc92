/*
 * Exercises the message and file dialog services in two ways: with a recorder installed in their
 * place, and with the real Qt dialogs. A recorder is created, its raw pointer kept, and ownership
 * handed to install(); the code under test then reaches it through instance() or the free
 * functions, and the test reads back what was asked. The real dialogs block their caller, so those
 * tests queue a zero timer first, which inspects and answers the dialog from inside its own event
 * loop. The installed service is shared by the whole process, so cleanup() puts the real ones back
 * after each test.
 */
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

using widgets::FileDialogRequest;
using widgets::Message;

class MessageServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // QtTest runs this after each test function and each data row, also when a check failed
        // and the test returned early. Without it a recorder left behind would answer for the real
        // boxes tested further down.
        widgets::MessageService::install(nullptr);
        widgets::FileDialogService::install(nullptr);
    }

    void recorderCapturesMessages()
    {
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty. It stays
        // usable until another service is installed.
        auto* messages = recorder.get();
        widgets::MessageService::install(std::move(recorder));

        widgets::warn(nullptr, QStringLiteral("Вы забыли ввести имя базы данных"));
        QCOMPARE(messages->messages.size(), size_t(1));
        const Message& shown = messages->messages.front();
        QCOMPARE(shown.caption, QStringLiteral("Внимание"));
        QCOMPARE(shown.text, QStringLiteral("Вы забыли ввести имя базы данных"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void recorderAnswers_data()
    {
        QTest::addColumn<QList<int>>("script");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QList<int>>("expected");

        // The buttons travel through the test table as plain ints and are cast back to Qt's types
        // in the test function.
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        // Three questions against a script of one: the first gets Cancel from the script, the
        // second and third get the default, Ok.
        QTest::newRow("script first, then default")
            << QList<int>{QMessageBox::Cancel} << okCancel << int(QMessageBox::Ok)
            << QList<int>{QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Ok};
        // With neither a script nor a default the recorder falls back to a button of the box
        // itself, here Yes out of Yes and No.
        QTest::newRow("no default: first button")
            << QList<int>{} << yesNo << int(QMessageBox::NoButton) << QList<int>{QMessageBox::Yes};
        QTest::newRow("default No") << QList<int>{} << yesNo << int(QMessageBox::No) << QList<int>{QMessageBox::No};
        QTest::newRow("script of two") << QList<int>{QMessageBox::No, QMessageBox::Yes} << yesNo
                                       << int(QMessageBox::NoButton)
                                       << QList<int>{QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes};
    }

    void recorderAnswers()
    {
        QFETCH(QList<int>, script);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(QList<int>, expected);

        widgets::RecordingMessageService recorder;
        for (int answer : script)
            recorder.answers.push_back(static_cast<QMessageBox::StandardButton>(answer));
        const Message question{QStringLiteral("СООБЩЕНИЕ"), QStringLiteral("?"), QMessageBox::Question,
                               QMessageBox::StandardButtons(buttons),
                               static_cast<QMessageBox::StandardButton>(defaultButton)};
        // Each show() uses up one scripted answer. Every row expects more answers than its script
        // holds, so the loop goes on past the script's end and the fallback is tested too.
        for (int answer : expected)
            QCOMPARE(int(recorder.show(nullptr, question)), answer);
        // Questions answered by the fallback are recorded like the scripted ones, and none of the
        // script may be left over.
        QCOMPARE(recorder.messages.size(), size_t(expected.size()));
        QVERIFY(recorder.answers.empty());
    }

    void installedServiceIsUsedAndNullRestoresReal()
    {
        auto recorder = std::make_unique<widgets::RecordingMessageService>();
        auto* raw = recorder.get();
        widgets::MessageService::install(std::move(recorder));
        // The cast gives both sides the same pointer type, which QCOMPARE needs; what is compared
        // is the object's address.
        QCOMPARE(&widgets::MessageService::instance(), static_cast<widgets::MessageService*>(raw));
        widgets::MessageService::install(nullptr);
        // The check goes by type and not by address, so raw is not needed once its recorder has
        // been replaced.
        QVERIFY(dynamic_cast<widgets::RecordingMessageService*>(&widgets::MessageService::instance()) == nullptr);
    }

    void fileDialogRecorder()
    {
        auto recorder = std::make_unique<widgets::RecordingFileDialogService>();
        auto* raw = recorder.get();
        // Two answers for three calls below, so that the last call finds the script empty.
        raw->answers = {QStringLiteral("/tmp/a"), QString()};
        widgets::FileDialogService::install(std::move(recorder));

        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.nameFilters = {QStringLiteral("Файл базы данных (*.adb)")};
        auto& service = widgets::FileDialogService::instance();
        QCOMPARE(service.choose(nullptr, request), QStringLiteral("/tmp/a"));
        QCOMPARE(service.choose(nullptr, request), QString());
        QCOMPARE(service.choose(nullptr, request), QString()); // script used up: cancel
        // The call made after the script ran out is recorded as well, hence three requests.
        QCOMPARE(raw->requests.size(), size_t(3));
        QCOMPARE(raw->requests.front().nameFilters, request.nameFilters);
        QCOMPARE(raw->requests.front().kind, FileDialogRequest::Kind::Save);
    }

    // The real box: caption, icon, text, buttons and default as asked; answered by a click.
    void realMessageBox()
    {
        // The timer must be set before showMessage(), which does not return until the box is
        // closed. It fires once the box runs its event loop, when the box is the active modal
        // widget.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("УДАЛЕНИЕ БАЗЫ ДАННЫХ"));
            QCOMPARE(box->text(), QStringLiteral("Вы действительно хотите удалить базу данных?"));
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            // defaultButton() returns a QPushButton and button() a QAbstractButton, so one is cast
            // to let QCOMPARE compare them.
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
            // Ok is clicked although Cancel is the default, so the result checked below can only
            // come from the click.
            box->button(QMessageBox::Ok)->click();
        });
        const Message question{QStringLiteral("УДАЛЕНИЕ БАЗЫ ДАННЫХ"),
                               QStringLiteral("Вы действительно хотите удалить базу данных?"), QMessageBox::Question,
                               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
        QCOMPARE(widgets::showMessage(nullptr, question), QMessageBox::Ok);
    }

    // Qt answers Esc and the close button with "No" on a Yes/No box; a box that needs an
    // answer gives none to either, and closes only by a button.
    void realBoxEscape_data()
    {
        QTest::addColumn<bool>("answerRequired");
        QTest::newRow("answer required") << true;
        QTest::newRow("plain question") << false;
    }
    void realBoxEscape()
    {
        QFETCH(bool, answerRequired);
        bool stayedOpen = false;
        QTimer::singleShot(0, [&stayedOpen] {
            // A QPointer becomes null if the box is destroyed while it handles the key or the
            // close, so the tests of box below stay valid.
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Escape);
            // Closing is tried only if Esc left the box open, so the box that needs an answer
            // meets both ways out in turn.
            if (box && box->isVisible())
                box->close();
            stayedOpen = box && box->isVisible();
            // A box that is still open must be ended by a button, or showMessage() below would
            // never return.
            if (stayedOpen)
                box->button(QMessageBox::Yes)->click();
        });
        Message question{QStringLiteral("СООБЩЕНИЕ"), QStringLiteral("Вы хотите сохранить данные?"),
                         QMessageBox::Information, QMessageBox::Yes | QMessageBox::No};
        question.answerRequired = answerRequired;
        // stayedOpen is filled in by the timer while this call blocks, so it may be read only
        // afterwards.
        const QMessageBox::StandardButton answer = widgets::showMessage(nullptr, question);
        QCOMPARE(stayedOpen, answerRequired);
        // With an answer required, the Yes comes from the click in the timer; otherwise Esc has
        // already given No.
        QCOMPARE(answer, answerRequired ? QMessageBox::Yes : QMessageBox::No);
    }

    void realFileDialog()
    {
        // A fresh folder holds no file called "new", so accepting the dialog raises no question
        // about overwriting, which the check below shows to be switched on.
        QTemporaryDir folder;
        QTimer::singleShot(0, [&folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Файл базы данных (*.adb)")});
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // With no default suffix the chosen name comes back as typed: "new" and not "new.adb",
            // although the filter names that extension.
            QCOMPARE(dialog->defaultSuffix(), QString());
            dialog->selectFile(folder.filePath(QStringLiteral("new")));
            // QFileDialog makes accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.directory = folder.path();
        request.nameFilters = {QStringLiteral("Файл базы данных (*.adb)")};
        QCOMPARE(widgets::FileDialogService::instance().choose(nullptr, request),
                 folder.filePath(QStringLiteral("new")));
    }
};

QTEST_MAIN(MessageServiceTest)
#include "tst_messageservice.moc"
