/*
 * Drives the reports page as a user would, clicking captions and edit buttons and then checking
 * which preview, designer, help window or message appears. One frame, one set of working copies
 * and one recording message service are built once and shared by the tests, so a test that changes
 * them has to put them back. Template files are the exception: they are copied afresh before every
 * test. Modal dialogs are inspected through a callback that must be queued before the click,
 * because the click does not return until the dialog closes.
 */
#include "platform/help/private/helpviewer.h"
#include "platform/reports/reportdesigner.h"
#include "platform/reports/reportpreview.h"
#include "platform/widgets/controls/captionlink.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/workstation/reportdepartment.h"
#include "workstation/gui/reports/reportsframe.h"
#include "workstation/registers/departmentregisters.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using reports::ReportDesigner;
using reports::ReportPreview;
using reports::ReportTemplate;

namespace {

// Compared whole with the recorded message, so a change of even one character in the page's text
// fails the template test.
const QString RestartMessage =
    u"После импорта данных из файлов MS Excel или редактирования отчетов, необходимо перезапустить программу"_s;

// Indexed from 0, while captions and buttons are numbered from 1; hence the n - 1 wherever a
// caption number is used here.
const auto& Reports = reportdepartment::reports;

// Takes the caption number, 1 to 8. The path is relative, so it points into the temporary folder
// only after initTestCase has changed the current one.
QString reportFile(int report)
{
    return u"Report/"_s + QString::fromUtf16(Reports[report - 1].file);
}

} // namespace

// The reports page over real working copies, with the templates found in Report/ under the
// current folder (this test runs from a folder of its own, away from the program's Report/).
class ReportsPageTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order: the frame goes before the registers it refers to,
    // the registers before the database, and the temporary folder last.
    engine::Database m_db;
    std::unique_ptr<registers::DepartmentRegisters> m_registers;
    std::unique_ptr<gui::ReportsFrame> m_frame;
    // Borrowed: the installed service is owned by MessageService, so this must not be used once
    // cleanupTestCase has replaced it.
    widgets::RecordingMessageService* m_messages = nullptr;

    widgets::CaptionLink* caption(int n) { return m_frame->findChild<widgets::CaptionLink*>(u"lblReport%1"_s.arg(n)); }
    QToolButton* editButton(int n) { return m_frame->findChild<QToolButton*>(u"btnEditReport%1"_s.arg(n)); }

    // Searches the application's top-level widgets because a preview is a window of its own, not a
    // child found through the frame. Hidden ones are left out.
    static std::vector<ReportPreview*> previews()
    {
        std::vector<ReportPreview*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
                found.push_back(p);
        }
        return found;
    }
    static void closePreviews()
    {
        // previews() returns its own vector, so deleting a window does not disturb the loop.
        for (ReportPreview* p : previews())
            delete p;
    }
    // The preview the click opened, after checking it is the only one.
    ReportPreview* clickCaption(int n)
    {
        // The simulated click is handled before mouseClick returns, so the window can be looked
        // for at once. No preview, or more than one, gives null, which callers check with QVERIFY.
        QTest::mouseClick(caption(n), Qt::LeftButton);
        const std::vector<ReportPreview*> shown = previews();
        return shown.size() == 1 ? shown.front() : nullptr;
    }

    // Call this before the click that opens the dialog. The zero timer fires inside the dialog's
    // own event loop, runs look and then closes the dialog, which lets the blocked click return.
    // look is copied, but what it captures by reference must outlive that click.
    template <typename Dialog> void whenOpen(const std::function<void(Dialog&)>& look)
    {
        QTimer::singleShot(0, this, [look] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            look(*dialog);
            // A failed check inside look only leaves look, so the dialog is still closed and the
            // test does not hang.
            dialog->done(QDialog::Rejected);
        });
    }

    void write(const QString& relative, const QByteArray& bytes)
    {
        // The file is closed when this goes out of scope, so the bytes are on disk before the
        // caller clicks anything. A failed open ends only this helper, not the test that called
        // it.
        QFile file(QDir::current().filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"Report"_s));
        QVERIFY(QDir(m_dir.path()).mkpath(u"xdg"_s));
        // Qt takes the shared data folders from these variables on Linux. Pointing both at an
        // empty folder keeps files installed on the machine from affecting the result.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(u"xdg"_s).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_dir.filePath(u"xdg"_s).toLocal8Bit());
        // Must come before any use of reportFile(), write() or the Help folder, which all work
        // from the current folder.
        QDir::setCurrent(m_dir.path());
        m_registers = reportdepartment::open(m_dir.filePath(u"department.adb"_s), m_db);
        auto service = std::make_unique<widgets::RecordingMessageService>();
        // The pointer is taken before the move, since service is empty afterwards.
        m_messages = service.get();
        widgets::MessageService::install(std::move(service));
        // The callable supplies the department name, which the preview tests then look for in the
        // printed pages.
        m_frame = std::make_unique<gui::ReportsFrame>(*m_registers, [] { return u"Цех ТАИ"_s; });
        m_frame->show();
    }
    // Runs before every test function and every data row, so a template that one case damages or
    // edits is whole again for the next.
    void init()
    {
        const QDir delivered(QStringLiteral(DELIVERED_REPORTS));
        for (int n = 1; n <= 8; ++n) {
            // QFile::copy refuses to overwrite an existing file, so the old copy has to go first.
            QFile::remove(reportFile(n));
            QVERIFY(QFile::copy(delivered.filePath(QString::fromUtf16(Reports[n - 1].file)), reportFile(n)));
        }
        m_messages->messages.clear();
    }
    // Runs after failed tests too. A preview left open would make the next clickCaption() count
    // two windows and return null.
    void cleanup() { closePreviews(); }
    void cleanupTestCase()
    {
        // The frame is destroyed while the registers and the message service it may use still
        // exist.
        m_frame.reset();
        widgets::MessageService::install(nullptr);
    }

    void captionsAndButtonsStandWhereTheFormPutsThem()
    {
        QCOMPARE(m_frame->objectName(), u"TFmeReservations"_s);
        for (int n = 1; n <= 9; ++n) {
            widgets::CaptionLink* link = caption(n);
            QVERIFY(link);
            QCOMPARE(link->text(), n <= 8 ? QString::fromUtf16(Reports[n - 1].caption) : u"Генератор отчетов"_s);
            // Captions stand 32 pixels apart: the first has its top at 16, the third at 80, the
            // ninth at 272.
            QCOMPARE(link->geometry(), QRect(16, 16 + 32 * (n - 1), 633, 25));
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            // The events are sent straight to the label, so the result does not depend on where
            // the real mouse pointer is.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(link, &enter);
            QVERIFY(link->isLit());
            QCOMPARE(link->palette().color(QPalette::Active, QPalette::WindowText), link->hoverColor());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            QVERIFY(!link->isLit());
            // The ninth caption has no template of its own and so no edit button; the checks below
            // would dereference null.
            if (n == 9)
                break;
            QCOMPARE(editButton(n)->toolTip(), u"Редактирование отчета"_s);
            QCOMPARE(editButton(n)->geometry().top(), link->geometry().top());
            // QRect::right() is left + width - 1, here 16 + 633 - 1 = 648, so the button has to
            // start at 648 or further right.
            QVERIFY(editButton(n)->geometry().left() >= link->geometry().right());
        }
        const QColor green = caption(9)->hoverColor();
        // Tests the hue rather than an exact shade: (0, 128, 0) passes, while a grey such as (128,
        // 128, 128) does not.
        QVERIFY(green.green() > 2 * green.red() && green.green() > 2 * green.blue());
        QVERIFY(!editButton(9));
        auto* help = m_frame->findChild<QPushButton*>(u"btnHelp"_s);
        QCOMPARE(help->text(), u"Справка"_s);
        QCOMPARE(help->toolTip(), u"Справка"_s);
        QCOMPARE(m_frame->editControls().size(), std::size_t(9));
    }

    // The fifth caption prints ZZU (frDBDataSet6), the sixth UCHET4 (frDBDataSet5).
    void eachCaptionPreviewsItsRegister_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("table");
        // The table comes from the shared list, so the order of registers behind the captions is
        // stated in one place.
        for (int n = 1; n <= 8; ++n)
            QTest::newRow(qPrintable(QString::number(n))) << n << QString::fromUtf16(Reports[n - 1].table);
    }
    void eachCaptionPreviewsItsRegister()
    {
        QFETCH(int, report);
        QFETCH(QString, table);
        ReportPreview* preview = clickCaption(report);
        QVERIFY(preview);
        QVERIFY(m_messages->messages.empty());
        const reports::Report& prepared = preview->report();
        QCOMPARE(prepared.reportTemplate().dataSource, datamodel::findRegister(table)->reportSource);
        QCOMPARE(prepared.rowCount(), 3);
        // findPage gives the index of the page holding the text, counted from 0, or -1 when it is
        // not found. Three rows have to start on the first page.
        QCOMPARE(prepared.findPage(reportdepartment::rowText(table, 0), 0), 0);
        QCOMPARE(prepared.findPage(u"Цех ТАИ"_s, 0), 0);
        // A second register whose text must be absent. ZZU is used for every caption except its
        // own, which takes UCHET4, so the fifth and sixth captions are checked against each other.
        const QString other = table == u"ZZU"_s ? u"UCHET4"_s : u"ZZU"_s;
        QCOMPARE(prepared.findPage(reportdepartment::rowText(other, 0), 0), -1);
    }

    void aRowNotYetSavedIsPrinted()
    {
        // The row is posted to the working copy but not saved, so the expected count is the three
        // existing rows plus this one.
        dataset::WorkingCopy& copy = *m_registers->chain(u"Personal"_s)->workingCopy();
        copy.append();
        copy.setValue(u"Фамилия"_s, u"Щукин"_s);
        copy.post();
        ReportPreview* preview = clickCaption(7);
        // Undone before the checks, so a failure cannot leave the extra row for later tests. The
        // preview must still count four rows afterwards, which means it does not follow the
        // working copy once prepared.
        copy.cancelChanges();
        QVERIFY(preview);
        QCOMPARE(preview->report().rowCount(), 4);
        QVERIFY(preview->report().findPage(u"Щукин"_s, 0) >= 0);
    }

    // Every row makes the caption click fail with the same message. The reason column separates
    // files the designer refuses from those that load but cannot be printed.
    void aTemplateThatCannotBeReadGivesTheRestartMessage_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: the file is missing
        QTest::addColumn<QString>("reason");      // the designer's, empty when it opens on the file
        QTest::newRow("missing") << QByteArray() << u"не найден"_s;
        // The JSON stops inside the columns array, so parsing itself fails.
        QTest::newRow("damaged") << QByteArray("{\"format\": \"orvanta-report\", \"version\": 1, \"columns\": [")
                                 << u"ошибка разбора"_s;
        QTest::newRow("newer") << QByteArray("{\"format\": \"orvanta-report\", \"version\": 2}")
                               << u"более новой версией"_s;
        QTest::newRow("no columns")
            << QByteArray("{\"format\": \"orvanta-report\", \"version\": 1, \"dataSource\": \"frDBDataSet3\"}")
            << QString();
        // Well formed and readable, but it names a different source from the frDBDataSet3 used for
        // the third caption in the neighbouring rows.
        QTest::newRow("another register's source")
            << QByteArray("{\"format\": \"orvanta-report\", \"version\": 1, \"dataSource\": \"frDBDataSet1\", "
                          "\"columns\": [{\"field\": \"N\"}]}")
            << QString();
        QTest::newRow("unknown field") << QByteArray("{\"format\": \"orvanta-report\", \"version\": 1, \"dataSource\": "
                                                     "\"frDBDataSet3\", \"columns\": [{\"field\": \"Нет\"}]}")
                                       << QString();
    }
    void aTemplateThatCannotBeReadGivesTheRestartMessage()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        // init() has just put a good copy here. With empty contents nothing is written back, which
        // makes the missing-file case.
        QVERIFY(QFile::remove(reportFile(3)));
        if (!contents.isEmpty())
            write(reportFile(3), contents);
        QTest::mouseClick(caption(3), Qt::LeftButton);
        QVERIFY(previews().empty());
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        const widgets::Message& m = m_messages->messages[0];
        QCOMPARE(m.text, RestartMessage);
        QCOMPARE(m.caption, u"Внимание"_s);
        QCOMPARE(m.icon, QMessageBox::Warning);
        QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // The designer does not open on a file it cannot read, and the failure names it; a
        // template it can read opens, saying in place of the pages why they cannot be shown.
        QSignalSpy failed(m_frame.get(), &gui::ReportsFrame::failed);
        bool opened = false;
        // Queued only when the designer should open. Otherwise the timer would later fire with no
        // dialog open and fail its own check.
        if (reason.isEmpty()) {
            whenOpen<ReportDesigner>([&](ReportDesigner& designer) {
                opened = true;
                QVERIFY(!designer.previewError().isEmpty());
            });
        }
        // Returns only after the queued callback has closed the designer, so opened is final on
        // the next line.
        editButton(3)->click();
        QCOMPARE(opened, reason.isEmpty());
        QCOMPARE(failed.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty()) {
            const QString message = failed.front().front().toString();
            // The message has to give both the cause and the end of the template's file name.
            QVERIFY2(message.contains(reason) && message.contains(u"ресурсов.frf"_s), qPrintable(message));
        }
    }

    void aTemplateIsReadAfreshOnEachClick()
    {
        ReportPreview* first = clickCaption(8);
        QVERIFY(first);
        // clickCaption() accepts exactly one visible preview, so the first must be gone before the
        // second click.
        delete first;
        ReportTemplate changed = ReportTemplate::load(reportFile(8));
        changed.title.text = u"АСУ ТП цеха\n{department}"_s;
        changed.save(reportFile(8));
        ReportPreview* second = clickCaption(8);
        QVERIFY(second);
        // The placeholder is still in braces: the report keeps its template as loaded, without
        // filling the department into it.
        QCOMPARE(second->report().reportTemplate().title.text, u"АСУ ТП цеха\n{department}"_s);
    }

    // "Справка" of the page and of the preview open the help at the reports topic.
    void helpOpensTheReportsTopic()
    {
        QVERIFY(QDir::current().mkpath(u"Help"_s));
        QFile::remove(u"Help/Ulvendor.hlp"_s);
        QVERIFY(QFile::copy(QStringLiteral(DELIVERED_HELP), u"Help/Ulvendor.hlp"_s));
        // Searches again on each call and skips hidden windows, so after close() a result means
        // that help was opened anew.
        const auto viewer = [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<help::HelpViewer*>(w); found && found->isVisible())
                    return found;
            }
            // The cast gives both return statements the same type, which the lambda's deduced
            // return type requires.
            return static_cast<help::HelpViewer*>(nullptr);
        };
        QTest::mouseClick(m_frame->findChild<QPushButton*>(u"btnHelp"_s), Qt::LeftButton);
        QVERIFY(viewer());
        QCOMPARE(viewer()->currentTopic(), 80);
        viewer()->close();
        ReportPreview* preview = clickCaption(1);
        QVERIFY(preview);
        preview->findChild<QAction*>(u"actHelp"_s)->trigger();
        QVERIFY(viewer());
        QCOMPARE(viewer()->currentTopic(), 80);
        viewer()->close();
        // No message was shown, so neither help request nor the preview ended in a warning.
        QVERIFY(m_messages->messages.empty());
    }

    void editButtonsOpenTheDesignerOnTheirTemplate()
    {
        for (int n : {1, 5, 6}) {
            // The designer reports an absolute path, while reportFile() is relative to the current
            // folder.
            const QString path = QFileInfo(reportFile(n)).absoluteFilePath();
            // Proves that the callback ran; without it, a click that opened nothing would skip all
            // the checks inside.
            bool looked = false;
            whenOpen<ReportDesigner>([&](ReportDesigner& designer) {
                looked = true;
                QVERIFY(designer.isModal());
                QCOMPARE(designer.path(), path);
                QVERIFY(designer.currentTemplate() == ReportTemplate::load(path));
                QVERIFY(designer.previewReport());
            });
            editButton(n)->click();
            QVERIFY(looked);
        }
        // The ninth caption opens the designer with no file and no columns, so an error about
        // missing columns stands in place of the preview.
        bool looked = false;
        whenOpen<ReportDesigner>([&](ReportDesigner& designer) {
            looked = true;
            QVERIFY(designer.path().isEmpty());
            QVERIFY(designer.currentTemplate().columns.empty());
            QVERIFY(designer.previewError().contains(u"нет ни одного столбца"_s));
        });
        QTest::mouseClick(caption(9), Qt::LeftButton);
        QVERIFY(looked);
    }
};

// Runs the private slots in the order they are declared. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ReportsPageTest)
#include "tst_reportspage.moc"
