/*
 * Drives the report preview and designer windows through their named controls and checks the
 * resulting reports, files and messages. One 300-row model, wrapped in a source and paired with a
 * department value, feeds most tests; one builds a 4000-row model of its own. The message and file
 * dialog services are replaced by recording ones: a test queues answers, triggers an action, then
 * reads what was asked or said. Those services and the temporary folder are shared by the whole
 * run, so the recordings are emptied before each test.
 */
#include "platform/reports/datasource.h"
#include "platform/reports/private/pageview.h"
#include "platform/reports/reportdesigner.h"
#include "platform/reports/reportpreview.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/reports/pdftext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using reports::Report;
using reports::ReportDesigner;
using reports::ReportPreview;
using reports::ReportTemplate;

namespace {

std::unique_ptr<QStandardItemModel> staff(int rows)
{
    // Three columns, but the loop fills only the first two; the third has just its header, so it
    // can still be chosen as a field.
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    model->setHorizontalHeaderLabels({u"Фамилия"_s, u"Должность"_s, u"Примечание"_s});
    // Surnames are numbered from 1, so the last row carries the row count: staff(300) ends with
    // "Ёлкин-300", which the find and PDF tests look for.
    for (int row = 0; row < rows; ++row) {
        model->setItem(row, 0, new QStandardItem(u"Ёлкин-%1"_s.arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(u"Слесарь КИПиА"_s));
    }
    return model;
}

// Uses two of the three model fields. The data source name must equal the one given to
// ModelSource, as the template refers to its data by name.
ReportTemplate staffTemplate()
{
    ReportTemplate t;
    t.dataSource = u"frDBDataSet7"_s;
    t.title.text = u"Список сотрудников"_s;
    t.pageFooter.text = u"Страница {page} из {pages}"_s;
    t.columns = {{u"Фамилия"_s, u"Фамилия"_s, {}, 40, reports::Align::Left, true},
                 {u"Должность"_s, u"Должность"_s, {}, 40, reports::Align::Left, true}};
    return t;
}

// Finds a control by type and object name at any depth. A missing control ends the run with its
// name, so callers use the result without a null check.
template <typename T> T* child(QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

} // namespace

// The preview window and the designer over a small source, through their controls.
class ReportWindowsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared before m_source, which holds a plain pointer to this model: members are destroyed
    // in reverse order, so the source goes first.
    std::unique_ptr<QStandardItemModel> m_model = staff(300);
    std::unique_ptr<reports::ModelSource> m_source;
    // Observers only: ownership passes to install() in initTestCase(), and these pointers are used
    // to queue answers and read recordings.
    widgets::RecordingMessageService* m_messages = nullptr;
    widgets::RecordingFileDialogService* m_files = nullptr;

    reports::ReportInputs inputs() const { return {{m_source.get()}, {{u"department"_s, u"Цех ТАИ"_s}}}; }

    // The template is handed over in memory; the path only tells the window which file the report
    // belongs to.
    std::unique_ptr<ReportPreview> preview()
    {
        return std::make_unique<ReportPreview>(std::make_unique<Report>(staffTemplate(), inputs()),
                                               m_dir.filePath(u"staff.frf"_s), inputs());
    }

    // Returns the full path. The file is closed when the local QFile is destroyed on return, so
    // the caller can open the finished content at once.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        file.write(bytes);
        return file.fileName();
    }

private slots:
    // Runs once before the tests. The folders come before user-dirs.dirs, which is written into
    // one and names the other, and the variable that points to it is set last.
    void initTestCase()
    {
        m_source = std::make_unique<reports::ModelSource>(u"frDBDataSet7"_s, m_model.get(), u"Список персонала"_s);
        // The user's documents folder, as the desktop names it.
        QVERIFY(QDir(m_dir.path()).mkpath(u"config"_s) && QDir(m_dir.path()).mkpath(u"Документы"_s));
        QFile dirs(m_dir.filePath(u"config/user-dirs.dirs"_s));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_dir.filePath(u"Документы"_s).toUtf8() + "\"\n");
        dirs.close();
        // QStandardPaths on Linux reads user-dirs.dirs from this folder, so the documents location
        // becomes the temporary one and the save dialog's proposed path can be predicted.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        auto messages = std::make_unique<widgets::RecordingMessageService>();
        // The pointer is taken before the move, because afterwards the local unique_ptr is null.
        m_messages = messages.get();
        widgets::MessageService::install(std::move(messages));
        auto files = std::make_unique<widgets::RecordingFileDialogService>();
        m_files = files.get();
        widgets::FileDialogService::install(std::move(files));
    }
    // Runs before each test function. Without it, a leftover message would upset the message
    // counts and an unused answer would reply to a later dialog.
    void init()
    {
        m_messages->messages.clear();
        m_messages->answers.clear();
        m_files->requests.clear();
        m_files->answers.clear();
    }

    // The spin box counts pages from 1 and the page view from 0, so page 2 in the box is
    // currentPage() 1. Both directions are checked: actions update the box, and the box moves the
    // view.
    void previewMovesBetweenPagesAndZooms()
    {
        const auto window = preview();
        window->show();
        const int pages = window->report().pageCount();
        // With at least three pages, page 2 is neither the first nor the last, so the next, last
        // and first actions each lead to a different page.
        QVERIFY(pages >= 3);
        auto* page = child<QSpinBox>(window.get(), u"spnPage"_s);
        QCOMPARE(child<QLabel>(window.get(), u"lblPageCount"_s)->text().trimmed(), u"из %1"_s.arg(pages));
        QCOMPARE(child<QComboBox>(window.get(), u"cmbZoom"_s)->currentText(), u"100%"_s);
        child<QAction>(window.get(), u"actNextPage"_s)->trigger();
        QCOMPARE(window->pageView()->currentPage(), 1);
        QCOMPARE(page->value(), 2);
        child<QAction>(window.get(), u"actLastPage"_s)->trigger();
        QCOMPARE(page->value(), pages);
        page->setValue(2);
        QCOMPARE(window->pageView()->currentPage(), 1);
        child<QAction>(window.get(), u"actFirstPage"_s)->trigger();
        QCOMPARE(page->value(), 1);

        auto* zoom = child<QComboBox>(window.get(), u"cmbZoom"_s);
        zoom->setCurrentIndex(zoom->findText(u"200%"_s));
        // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
        // test emits it to stand in for the click.
        emit zoom->activated(zoom->currentIndex());
        QCOMPARE(window->pageView()->zoom(), 2.0);
        child<QAction>(window.get(), u"actZoomOut"_s)->trigger();
        // One step down from 200% is a factor of 0.8: 2.0 becomes 1.6, shown as 160%.
        QCOMPARE(zoom->currentText(), u"160%"_s);
        zoom->setCurrentIndex(zoom->findText(u"По ширине"_s));
        emit zoom->activated(zoom->currentIndex());
        // The fitted zoom depends on the window's width, so only an upper bound is checked.
        QVERIFY(window->pageView()->zoom() < 2.0);
        QCOMPARE(zoom->currentText(), u"По ширине"_s);
    }

    // A long report shows its first pages at once and the rest as they are laid out; the last
    // page asked for before its time is the one shown at the end.
    void previewFillsInThePagesAsTheyAreLaidOut()
    {
        // The model, the source and then the window are locals in this order, so the window is
        // destroyed before the data it reads.
        const auto model = staff(4000);
        const reports::ModelSource source(u"frDBDataSet7"_s, model.get());
        const reports::ReportInputs big{{&source}, {}};
        ReportPreview window(std::make_unique<Report>(staffTemplate(), big), {}, big);
        window.show();
        auto* page = child<QSpinBox>(&window, u"spnPage"_s);
        auto* count = child<QLabel>(&window, u"lblPageCount"_s);
        // Taken before the test processes events again, so the label, the spin box limit and the
        // last page can all be compared with this one number.
        const int known = window.report().laidOutPages();
        QVERIFY(!window.report().isLaidOut());
        QCOMPARE(count->text().trimmed(), u"из %1…"_s.arg(known));
        QCOMPARE(page->maximum(), known);
        // For now the last page is the last one laid out. The request has to be remembered, since
        // the checks after layout expect the view to have moved on to the real last page.
        child<QAction>(&window, u"actLastPage"_s)->trigger();
        QCOMPARE(page->value(), known);

        // QTRY_VERIFY runs the event loop while it waits, which lets the layout go on.
        QTRY_VERIFY(window.report().isLaidOut());
        const int pages = window.report().laidOutPages();
        QVERIFY(pages > known);
        QCOMPARE(count->text().trimmed(), u"из %1"_s.arg(pages));
        QCOMPARE(page->maximum(), pages);
        QCOMPARE(page->value(), pages);
        QCOMPARE(window.pageView()->currentPage(), pages - 1);
    }

    void findGoesToTheTextOrSaysItIsNotThere()
    {
        const auto window = preview();
        window->show();
        auto* find = child<QLineEdit>(window.get(), u"edtFind"_s);
        // Written in lower case while the model has "Ёлкин-300", so the match must ignore case for
        // Cyrillic too. It is the last row, hence the last page.
        find->setText(u"ёлкин-300"_s);
        child<QAction>(window.get(), u"actFind"_s)->trigger();
        QCOMPARE(window->pageView()->currentPage(), window->report().pageCount() - 1);
        QVERIFY(m_messages->messages.empty());
        find->setText(u"Сидоров"_s);
        child<QAction>(window.get(), u"actFind"_s)->trigger();
        // QCOMPARE needs both sides to have the same type, hence the std::size_t around the
        // literal here and below.
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QCOMPARE(m_messages->messages[0].text, u"Текст «Сидоров» не найден"_s);
    }

    // Offered in the user's documents under the report's title, and told where it went.
    void previewSavesPdfAndTemplateAndOpensAnother()
    {
        const auto window = preview();
        const QString pdf = m_dir.filePath(u"staff.pdf"_s);
        // Answers are queued before the trigger, because the action asks for the file name while
        // it runs.
        m_files->answers = {pdf};
        child<QAction>(window.get(), u"actSavePdf"_s)->trigger();
        QCOMPARE(m_files->requests.back().nameFilters, QStringList{u"Документ PDF (*.pdf)"_s});
        QCOMPARE(m_files->requests.back().directory, m_dir.filePath(u"Документы/Список сотрудников.pdf"_s));
        // The surname of the last row shows that the PDF holds the report to its end.
        QVERIFY(pdfText(pdf).contains(u"Ёлкин-300"_s));
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QCOMPARE(m_messages->messages[0].text, u"Отчет сохранён в файл \"%1\""_s.arg(pdf));
        QCOMPARE(m_messages->messages[0].caption, QGuiApplication::applicationDisplayName());
        // init() clears only between tests; within this one the list is emptied so that the next
        // check starts from zero.
        m_messages->messages.clear();

        // A title of several lines, with placeholders and characters no file name holds.
        ReportTemplate titled = staffTemplate();
        // Only the first line makes the file name, with {department} filled in and ":" and "/"
        // turned into "_": "Персонал: Цех ТАИ / 2027" gives "Персонал_ Цех ТАИ _ 2027.pdf".
        titled.title.text = u"Персонал: {department} / 2027\nвторая строка"_s;
        const auto titledWindow =
            std::make_unique<ReportPreview>(std::make_unique<Report>(titled, inputs()), QString(), inputs());
        // An empty file name stands for a cancelled dialog.
        m_files->answers = {QString()};
        child<QAction>(titledWindow.get(), u"actSavePdf"_s)->trigger();
        QCOMPARE(m_files->requests.back().directory, m_dir.filePath(u"Документы/Персонал_ Цех ТАИ _ 2027.pdf"_s));
        QVERIFY(m_messages->messages.empty()); // cancelled: nothing to tell

        // A file that cannot be written is told, and nothing said of a file that is not there.
        m_files->answers = {m_dir.filePath(u"нет такой папки/staff.pdf"_s)};
        // The folder does not exist and opening a file for writing does not create it. The warning
        // caption tells this message from the success one, which carries the application's name.
        child<QAction>(window.get(), u"actSavePdf"_s)->trigger();
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QCOMPARE(m_messages->messages[0].caption, u"Внимание"_s);
        m_messages->messages.clear();

        const QString saved = m_dir.filePath(u"copy.frf"_s);
        m_files->answers = {saved};
        child<QAction>(window.get(), u"actSaveTemplate"_s)->trigger();
        QVERIFY(ReportTemplate::load(saved) == staffTemplate());

        // A damaged template is told and the report stays; a good one replaces it.
        m_files->answers = {write(u"bad.frf"_s, "{\"format\": \"orvanta-report\", \"version\": 7}")};
        // The JSON itself is well formed; it is the version number 7 that brings the message about
        // a newer version.
        child<QAction>(window.get(), u"actOpen"_s)->trigger();
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QVERIFY(m_messages->messages[0].text.contains(u"более новой версией"_s));
        QCOMPARE(m_messages->messages[0].caption, u"Внимание"_s);
        QCOMPARE(window->report().reportTemplate(), staffTemplate());
        ReportTemplate other = staffTemplate();
        other.title.text = u"Другой отчет"_s;
        other.save(m_dir.filePath(u"other.frf"_s));
        m_files->answers = {m_dir.filePath(u"other.frf"_s)};
        child<QAction>(window.get(), u"actOpen"_s)->trigger();
        QCOMPARE(window->report().reportTemplate().title.text, u"Другой отчет"_s);
        QCOMPARE(window->windowTitle(), u"Предварительный просмотр — Другой отчет"_s);
    }

    // Every delivered template shows in the designer as it is, and is saved back byte for byte.
    void designerRoundTripsTheDeliveredTemplates()
    {
        const QDir folder(QStringLiteral(DELIVERED_REPORTS));
        const QStringList files = folder.entryList({u"*.frf"_s});
        // Also keeps the loop from passing with nothing checked if the folder is empty or not
        // found.
        QCOMPARE(files.size(), 9); // the eight registers and the verification schedule
        for (const QString& name : files) {
            const ReportTemplate t = ReportTemplate::load(folder.filePath(name));
            const QString path = m_dir.filePath(name);
            // The path lies in the temporary folder, so save() writes there and leaves the
            // delivered file alone.
            ReportDesigner designer(t, path, inputs());
            QVERIFY2(designer.currentTemplate() == t, qPrintable(name));
            QVERIFY(!designer.isModified());
            QVERIFY(designer.save());
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), t.toJson());
            QVERIFY(ReportTemplate::load(path) == t);
        }
        QVERIFY(m_messages->messages.empty());
    }

    void designerEditsColumnsAndShowsTheReportLive()
    {
        ReportDesigner designer(staffTemplate(), m_dir.filePath(u"edited.frf"_s), inputs());
        // The live report is prepared after the constructor returns, so the test waits.
        // previewReport() is null until then, and again when the template cannot be prepared.
        QTRY_VERIFY(designer.previewReport());
        // The source by its name and the title the user knows it by; the template keeps the name.
        QCOMPARE(child<QComboBox>(&designer, u"cmbSource"_s)->currentText(), u"frDBDataSet7 — Список персонала"_s);
        QCOMPARE(designer.currentTemplate().dataSource, u"frDBDataSet7"_s);
        auto* table = child<QTableWidget>(&designer, u"twColumns"_s);
        QCOMPARE(table->rowCount(), 2);

        // Added after the current column, then titled, sized and moved to the front.
        table->selectRow(0);
        // With row 0 current, the new column lands in row 1 and becomes current, so the edits
        // below address row 1.
        child<QPushButton>(&designer, u"btnAddColumn"_s)->click();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->currentRow(), 1);
        // Cells follow the order of the Column values in expected below. Cells 0 and 4 hold combo
        // boxes, reached through cellWidget(); the others are plain items. Index 2 of the
        // alignment box is Right.
        qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentText(u"Примечание"_s);
        table->item(1, 1)->setText(u"Приме-~чание"_s);
        table->item(1, 2)->setText(u"Прочее"_s);
        table->item(1, 3)->setData(Qt::EditRole, 33.5);
        qobject_cast<QComboBox*>(table->cellWidget(1, 4))->setCurrentIndex(2);
        table->item(1, 5)->setCheckState(Qt::Unchecked);
        // Moves the current row 1 to row 0 and pushes "Фамилия" down to row 1.
        child<QPushButton>(&designer, u"btnColumnUp"_s)->click();
        const reports::Column expected{
            u"Примечание"_s, u"Приме-~чание"_s, u"Прочее"_s, 33.5, reports::Align::Right, false};
        QCOMPARE(designer.currentTemplate().columns.front(), expected);
        QCOMPARE(designer.currentTemplate().columns[1].field, u"Фамилия"_s);
        // A width out of bounds goes back.
        table->item(0, 3)->setData(Qt::EditRole, 0.0);
        QCOMPARE(designer.currentTemplate().columns.front().width, 33.5);

        child<QComboBox>(&designer, u"cmbOrientation"_s)->setCurrentIndex(1);
        child<QPlainTextEdit>(&designer, u"edtTitle"_s)->setPlainText(u"Персонал\n{department}"_s);
        QTRY_COMPARE(designer.previewReport()->reportTemplate().title.text, u"Персонал\n{department}"_s);
        // Needs no wait of its own: the orientation was changed before the title, and the new
        // title has already arrived.
        QCOMPARE(designer.previewReport()->reportTemplate().orientation, QPageLayout::Landscape);

        // What cannot be prepared is said in place of the pages.
        qobject_cast<QComboBox*>(table->cellWidget(0, 0))->setCurrentText(u"Отчество"_s);
        QTRY_VERIFY(!designer.previewReport());
        QVERIFY(designer.previewError().contains(u"нет поля «Отчество»"_s));
        // Three columns: two from the template and one added. Row 0 is selected each time because
        // the remaining rows move up.
        for (int i = 0; i < 3; ++i) {
            table->selectRow(0);
            child<QPushButton>(&designer, u"btnRemoveColumn"_s)->click();
        }
        QCOMPARE(table->rowCount(), 0);
        QTRY_VERIFY(designer.previewError().contains(u"нет ни одного столбца"_s));
        // Gives one column for each model field, three in all, including "Примечание", which
        // staffTemplate() leaves out.
        child<QPushButton>(&designer, u"btnAllFields"_s)->click();
        QCOMPARE(table->rowCount(), 3);
        QTRY_VERIFY(designer.previewReport());

        QVERIFY(designer.save());
        const ReportTemplate saved = ReportTemplate::load(designer.path());
        QVERIFY(saved == designer.currentTemplate());
        // The preview shows the saved template as the designer showed it.
        ReportPreview window(std::make_unique<Report>(saved, inputs()), designer.path(), inputs());
        QCOMPARE(window.report().reportTemplate(), saved);
    }

    void closingWithChangesAsksFirst()
    {
        // An empty template takes its data source from the inputs, and that filling in does not
        // count as a change.
        ReportDesigner designer(reports::ReportTemplate{}, {}, inputs());
        QCOMPARE(designer.currentTemplate().dataSource, u"frDBDataSet7"_s);
        QVERIFY(!designer.isModified()); // a new report nobody touched closes without asking
        child<QPushButton>(&designer, u"btnAllFields"_s)->click();
        QVERIFY(designer.isModified());

        // Shown first, since isVisible() is how the test tells a refused close from an accepted
        // one.
        designer.show();
        m_messages->answers = {QMessageBox::Cancel};
        designer.reject();
        QVERIFY(designer.isVisible());
        QCOMPARE(m_messages->messages.back().text, u"Сохранить изменения в шаблоне отчета?"_s);

        // Yes asks where a new report goes; a cancelled file dialog keeps the designer open.
        m_messages->answers = {QMessageBox::Yes};
        // Two questions are answered in turn: Yes to saving, then no file name. With nothing
        // saved, reject() must not close the window.
        m_files->answers = {QString()};
        designer.reject();
        QVERIFY(designer.isVisible());

        const QString path = m_dir.filePath(u"new.frf"_s);
        m_messages->answers = {QMessageBox::Yes};
        m_files->answers = {path};
        designer.reject();
        QVERIFY(!designer.isVisible());
        QCOMPARE(ReportTemplate::load(path).columns.size(), std::size_t(3));
    }

    void aSaveThatFailsKeepsTheEdits()
    {
        // The folder is never created, so opening the file for writing fails.
        ReportDesigner designer(staffTemplate(), m_dir.filePath(u"missing-folder/x.frf"_s), inputs());
        child<QPlainTextEdit>(&designer, u"edtSummary"_s)->setPlainText(u"Итого {rows}"_s);
        QVERIFY(!designer.save());
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        QVERIFY(m_messages->messages[0].text.contains(u"не сохранен"_s));
        QVERIFY(designer.isModified());
        QCOMPARE(designer.currentTemplate().summary.text, u"Итого {rows}"_s);
    }
};

// Makes the QApplication that widgets need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ReportWindowsTest)
#include "tst_reportwindows.moc"
