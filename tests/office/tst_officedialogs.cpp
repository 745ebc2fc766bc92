/*
 * Drives the import wizard and the export dialog through their widgets, with an in-memory provider
 * behind the working copy. File dialogs and messages are replaced by recorders that hand out
 * prepared answers and keep what was asked or said. Both are installed once for all tests, so a
 * test that counts messages clears them first. The workbook is also written once, while openCopy()
 * gives each test a new copy with one old row to compare against.
 */
#include "tests/office/workbookfiles.h"

#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/office/importmapping.h"

#include "platform/dataset/workingcopy.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/widgets/memoryprovider.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;

namespace {

// Puts the text into the cell itself, so the workbook needs no shared strings for it. The value is
// inserted as it stands: a text with & or < would break the XML.
QByteArray inlineCell(const QByteArray& reference, const QString& value)
{
    return R"(<c r=")" + reference + R"(" t="inlineStr"><is><t>)" + value.toUtf8() + "</t></is></c>";
}

} // namespace

class TestOfficeDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_book;
    // Declared before m_copy, which is given its address, so that it is destroyed after the copy.
    MemoryProvider m_provider;
    std::unique_ptr<dataset::WorkingCopy> m_copy;
    // Owned by the installed services, like m_files below; both pointers are good until
    // cleanupTestCase().
    widgets::RecordingMessageService* m_messages = nullptr;
    widgets::RecordingFileDialogService* m_files = nullptr;

    // Resets the provider to one row and replaces the copy. A reference from an earlier call
    // dangles afterwards, so call it once per test, before anything is built on the copy.
    dataset::WorkingCopy& openCopy()
    {
        // The order differs from the sheet, which has type, date, count. A mapping by position
        // would therefore mix up the last two fields.
        m_provider.packet.fields = {
            {u"Тип1"_s, FieldType::Char, 30}, {u"Кол"_s, FieldType::Integer}, {u"Дата"_s, FieldType::Date}};
        m_provider.packet.rows = {{u"прежняя"_s, qint64(1), QVariant()}};
        m_copy = std::make_unique<dataset::WorkingCopy>();
        m_copy->setProvider(&m_provider);
        m_copy->open();
        return *m_copy;
    }

    // Finds the box by the field's name. Its current data is the sheet column counted from 0,
    // while entry 0 of the list leaves the field out.
    static QComboBox* columnChoice(office::ImportWizard& wizard, const QString& field)
    {
        return wizard.findChild<QComboBox*>(u"cmbColumn_"_s + field);
    }

private slots:
    void initTestCase()
    {
        // Files written by a relative path land in the temporary folder and go away with it.
        QVERIFY(QDir::setCurrent(m_folder.path()));
        widgets::setProgramTitle(u"Велмора"_s);
        auto messages = std::make_unique<widgets::RecordingMessageService>();
        m_messages = messages.get();
        widgets::MessageService::install(std::move(messages));
        auto files = std::make_unique<widgets::RecordingFileDialogService>();
        m_files = files.get();
        widgets::FileDialogService::install(std::move(files));
        SheetParts parts;
        // Row 1 holds the titles. Row 2 is good: its date is the serial number 43538 in a styled
        // cell, which reads as 14.03.2019. Row 3 gives its date as text, and since 31 February
        // does not exist the row is rejected.
        parts.sheetData = "<row r=\"1\">" + inlineCell("A1", u"Тип прибора"_s) + inlineCell("B1", u"Дата"_s) +
                          inlineCell("C1", u"Кол"_s) + "</row>" + "<row r=\"2\">" + inlineCell("A2", u"Метран-100"_s) +
                          R"(<c r="B2" s="1"><v>43538</v></c><c r="C2"><v>2</v></c></row>)" + "<row r=\"3\">" +
                          inlineCell("A3", u"Сапфир"_s) + inlineCell("B3", u"31.02.2020"_s) + "</row>";
        m_book = m_folder.filePath(u"приборы.xlsx"_s);
        writeZip(m_book, workbookParts(parts));
    }

    void cleanupTestCase()
    {
        widgets::MessageService::install(nullptr);
        widgets::FileDialogService::install(nullptr);
    }

    // The columns map themselves by the sheet's titles; the preview shows what will be stored.
    void wizardMapsAndPreviews()
    {
        dataset::WorkingCopy& copy = openCopy();
        office::ImportWizardSettings settings;
        // The tilde in a title matches a space in the sheet. The other two fields have no title
        // here and are found by their own names.
        settings.titles = {{u"Тип1"_s, u"Тип~прибора"_s}};
        office::ImportWizard wizard(copy, settings);
        // Queued for the file dialog that the click on the button asks for, so no window opens.
        m_files->answers = {m_book};
        QTest::mouseClick(wizard.findChild<QPushButton*>(u"btnBrowse"_s), Qt::LeftButton);
        QCOMPARE(m_files->requests.back().nameFilters, QStringList{u"Книги MS Excel (*.xlsx *.xlsm *.xls)"_s});
        // The titles were recognised in row 1, so the data starts in row 2.
        QCOMPARE(wizard.findChild<QSpinBox*>(u"spnFirstRow"_s)->value(), 2);
        QCOMPARE(columnChoice(wizard, u"Тип1"_s)->currentData().toInt(), 0);
        QCOMPARE(columnChoice(wizard, u"Дата"_s)->currentData().toInt(), 1);
        QCOMPARE(columnChoice(wizard, u"Кол"_s)->currentData().toInt(), 2);
        QCOMPARE(columnChoice(wizard, u"Тип1"_s)->currentText(), u"A: Тип прибора"_s);
        auto* preview = wizard.findChild<QTableWidget*>(u"tblPreview"_s);
        // Both data rows are shown, the one to be rejected included.
        QCOMPARE(preview->rowCount(), 2);
        // Column 0 carries the row number of the sheet, so fields start at 1 and the date, the
        // third field, is in column 3.
        QCOMPARE(preview->item(0, 0)->text(), u"2"_s);
        QCOMPARE(preview->item(0, 3)->text(), u"14.03.2019"_s);
        QVERIFY(preview->item(1, 3)->toolTip().startsWith(u"Строка не будет загружена"_s));
        // Leaving a column out takes it out of the preview.
        columnChoice(wizard, u"Кол"_s)->setCurrentIndex(0);
        // The row number and the two fields left; it was four before.
        QCOMPARE(preview->columnCount(), 3);
    }

    // Set A closes when the import ends and keeps its template; set B stays and saves on request.
    void behaviourAfterTheImport_data()
    {
        QTest::addColumn<bool>("closes");
        QTest::newRow("set A") << true;
        QTest::newRow("set B") << false;
    }

    void behaviourAfterTheImport()
    {
        QFETCH(bool, closes);
        dataset::WorkingCopy& copy = openCopy();
        // Each row has its own file, so the template kept by one cannot make the check of the
        // other pass.
        const QString templateFile = m_folder.filePath(closes ? u"a.json"_s : u"b.json"_s);
        office::ImportWizardSettings settings;
        settings.behaviour = closes ? office::WizardBehaviour::CloseWhenDone : office::WizardBehaviour::StayOpen;
        settings.templateFile = templateFile;
        settings.titles = {{u"Тип1"_s, u"Тип прибора"_s}};
        office::ImportWizard wizard(copy, settings);
        // Without this the later visibility check could not tell a closed wizard from one never
        // shown.
        wizard.show();
        QVERIFY(wizard.openWorkbook(m_book));
        m_messages->messages.clear();
        QVERIFY(wizard.runImport());
        // One old row and one loaded; the row with the impossible date is left out. The loaded row
        // stands first.
        QCOMPARE(copy.recordCount(), 2);
        QCOMPARE(copy.value(0, 0), QVariant(u"Метран-100"_s));
        QCOMPARE(m_messages->messages.size(), std::size_t(1));
        const QString summary = m_messages->messages.back().text;
        QVERIFY2(summary.startsWith(u"Загружено строк: 1.\nОтклонено строк: 1.\nЖурнал ошибок: "_s),
                 qPrintable(summary));
        QVERIFY(summary.endsWith(u"error.log"_s));
        QCOMPARE(wizard.isVisible(), !closes);
        // Closing wizards write the template unasked; the one that stays has written nothing until
        // its button is pressed.
        QCOMPARE(QFile::exists(templateFile), closes);
        if (!closes) {
            m_files->answers = {templateFile};
            QTest::mouseClick(wizard.findChild<QPushButton*>(u"btnSaveTemplate"_s), Qt::LeftButton);
            QVERIFY(QFile::exists(templateFile));
        }
        // The next wizard starts from the template.
        QCOMPARE(office::ImportMapping::load(templateFile).columns.size(), std::size_t(3));
        office::ImportWizard again(copy, settings);
        // This wizard has opened no workbook, so column 1 can come from the template alone.
        QCOMPARE(columnChoice(again, u"Дата"_s)->currentData().toInt(), 1);
        QCOMPARE(again.findChild<QSpinBox*>(u"spnFirstRow"_s)->value(), 2);
    }

    // "Прервать" is taken while the rows are read and converted: the progress has moved, the
    // import stops and the copy is as it was.
    void stopButtonEndsAnImport()
    {
        SheetParts parts;
        parts.sheetData = "<row r=\"1\">" + inlineCell("A1", u"Тип прибора"_s) + inlineCell("B1", u"Кол"_s) + "</row>";
        // Makes 59,999 data rows, enough work for the import to let events through before it is
        // done. For r = 2 the cells are A2 and B2, the latter holding 2.
        for (int r = 2; r <= 60000; ++r) {
            const QByteArray n = QByteArray::number(r);
            parts.sheetData += "<row r=\"" + n + "\"><c r=\"A" + n +
                               "\" t=\"inlineStr\"><is><t>Сапфир</t></is></c><c r=\"B" + n + "\"><v>" + n +
                               "</v></c></row>";
        }
        const QString book = m_folder.filePath(u"длинная.xlsx"_s);
        writeZip(book, workbookParts(parts));
        dataset::WorkingCopy& copy = openCopy();
        office::ImportWizardSettings settings;
        settings.titles = {{u"Тип1"_s, u"Тип прибора"_s}};
        office::ImportWizard wizard(copy, settings);
        wizard.show();
        QVERIFY(wizard.openWorkbook(book));
        // Stays -1 if the timer never fires during the import, and the check for a value above 0
        // then fails.
        int progressAtStop = -1;
        // Runs at the first moment the import lets events through.
        QTimer::singleShot(0, &wizard, [&] {
            // Read before the click, so nothing the stop does to the bar can change the value.
            progressAtStop = wizard.findChild<QProgressBar*>(u"prgImport"_s)->value();
            QTest::mouseClick(wizard.findChild<QPushButton*>(u"btnStop"_s), Qt::LeftButton);
        });
        m_messages->messages.clear();
        QVERIFY(!wizard.runImport());
        QVERIFY(progressAtStop > 0);
        // Tells a stop by the user from an import that failed for another reason.
        QVERIFY(wizard.lastReport()->stopped);
        QCOMPARE(m_messages->messages.back().text, u"Импорт прерван: строки не загружены."_s);
        // Rows read before the stop must not reach the copy, not even as pending changes.
        QCOMPARE(copy.recordCount(), 1);
        QVERIFY(!copy.hasChanges());
    }

    void wizardTellsWhatItCannotRead()
    {
        dataset::WorkingCopy& copy = openCopy();
        office::ImportWizard wizard(copy, {});
        // The suffix is right and the content is not, so the refusal has to come from reading the
        // file.
        QFile text(m_folder.filePath(u"не книга.xlsx"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("a;b\r\n");
        // Closing flushes the text to disk before the wizard opens the file.
        text.close();
        m_messages->messages.clear();
        QVERIFY(!wizard.openWorkbook(text.fileName()));
        QVERIFY(m_messages->messages.back().text.contains(u"не является книгой MS Excel"_s));
        QVERIFY(!wizard.runImport());
        QCOMPARE(m_messages->messages.back().text, u"Выберите книгу MS Excel"_s);
        QCOMPARE(copy.recordCount(), 1);
    }

    // The last choices come back with the next dialog; "open when done" opens the file.
    void exportKeepsItsChoices()
    {
        dataset::WorkingCopy& copy = openCopy();
        const office::WorkingCopySource source(copy, {});
        const office::ExportDialogSettings settings{m_folder.filePath(u"export.ini"_s), u"UCHET"_s, u"UCHET"_s,
                                                    u"Лист"_s};
        QStringList opened;
        // Stands in for opening the file on the desktop. The function is static and outlives the
        // dialogs, and it refers to the local list, so it is reset at the end of the test.
        office::ExportDialog::setFileOpener([&](const QString& path) { opened << path; });
        {
            office::ExportDialog dialog(source, settings);
            QCOMPARE(dialog.format(), office::ExportFormat::Xlsx);
            QCOMPARE(dialog.filePath(), QDir::toNativeSeparators(QDir::home().filePath(u"UCHET.xlsx"_s)));
            dialog.setFormat(office::ExportFormat::Csv);
            // Given without a suffix; the export adds .csv to match the format.
            dialog.setFilePath(m_folder.filePath(u"журнал"_s));
            dialog.findChild<QAbstractButton*>(u"chkOpenWhenDone"_s)->setChecked(true);
            QVERIFY(dialog.runExport());
        }
        const QString written = m_folder.filePath(u"журнал.csv"_s);
        QCOMPARE(opened, QStringList{written});
        QFile csv(written);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // A UTF-8 byte order mark, semicolons between fields and CRLF after each line. The empty
        // date leaves nothing after the last semicolon.
        QCOMPARE(csv.readAll(), QByteArray("\xEF\xBB\xBFТип1;Кол;Дата\r\nпрежняя;1;\r\n"));
        office::ExportDialog next(source, settings);
        QCOMPARE(next.format(), office::ExportFormat::Csv);
        // Format and folder come back, but the file name does not: it is again the one from the
        // settings, now with .csv.
        QCOMPARE(next.filePath(), QDir::toNativeSeparators(m_folder.filePath(u"UCHET.csv"_s)));
        QVERIFY(next.findChild<QAbstractButton*>(u"chkOpenWhenDone"_s)->isChecked());
        // Replacing a file asks first; No writes nothing.
        next.setFilePath(written);
        m_messages->answers = {QMessageBox::No};
        QVERIFY(!next.runExport());
        QVERIFY(m_messages->messages.back().text.contains(u"уже есть"_s));
        office::ExportDialog::setFileOpener(nullptr);
    }
};

QTEST_MAIN(TestOfficeDialogs)
#include "tst_officedialogs.moc"
