/*
 * Shows a prepared report in a window with a toolbar for zooming, paging, searching, printing,
 * saving and opening another template. showReport() installs a report and its template path, both
 * at construction and after opening. The toolbar and the view drive each other: page moves go
 * through goTo() to the view, whose signals return to pageShown(), showPageCount() and showZoom(),
 * and these block the boxes' signals while updating them so that no update comes back as a
 * command. The layout may still be under way, so counts carry an ellipsis until it is done.
 */
#include "platform/reports/reportpreview.h"

#include "platform/reports/error.h"
#include "platform/reports/private/filechoice.h"
#include "platform/reports/private/pageview.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

// Zoom choices: a factor, or 0 and -1 for fitting the width and the whole page.
const struct
{
    const char16_t* text;
    double zoom;
} ZoomChoices[] = {
    {u"По ширине", 0}, {u"Страница целиком", -1}, {u"50%", 0.5}, {u"75%", 0.75}, {u"100%", 1.0}, {u"150%", 1.5},
    {u"200%", 2.0},
};
// Index into ZoomChoices, not a factor: entry 4 is 1.0. It has to follow any reordering of the
// table.
constexpr int DefaultZoom = 4; // 100%

QAction* toolAction(QToolBar* bar, const QString& name, const QString& text, QStyle::StandardPixmap glyph,
                    const QKeySequence& key = {})
{
    QAction* action = bar->addAction(bar->style()->standardIcon(glyph), text);
    action->setObjectName(name);
    action->setToolTip(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

} // namespace

// report must not be null, as showReport() reads it. The window deletes itself when closed, so it
// has to be created with new. showReport() comes last because it fills widgets set up before it.
ReportPreview::ReportPreview(std::unique_ptr<Report> report, QString templatePath, ReportInputs inputs, QWidget* parent)
    : QMainWindow(parent), m_inputs(std::move(inputs)), m_view(new PageView(this)), m_zoom(new QComboBox(this)),
      m_page(new QSpinBox(this)), m_pageCount(new QLabel(this)), m_find(new QLineEdit(this)), m_status(new QLabel(this))
{
    setObjectName(u"reportPreview"_s);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    m_view->setObjectName(u"pageView"_s);
    setCentralWidget(m_view);

    QToolBar* bar = addToolBar(u"Просмотр"_s);
    bar->setObjectName(u"tbrPreview"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(toolAction(bar, u"actOpen"_s, u"Открыть"_s, QStyle::SP_DialogOpenButton, QKeySequence::Open),
            &QAction::triggered, this, &ReportPreview::openTemplate);
    connect(toolAction(bar, u"actSavePdf"_s, u"Сохранить PDF"_s, QStyle::SP_DialogSaveButton, QKeySequence::Save),
            &QAction::triggered, this, &ReportPreview::savePdf);
    connect(toolAction(bar, u"actSaveTemplate"_s, u"Сохранить шаблон"_s, QStyle::SP_FileDialogDetailedView),
            &QAction::triggered, this, &ReportPreview::saveTemplate);
    connect(toolAction(bar, u"actPrint"_s, u"Печать"_s, QStyle::SP_FileIcon, QKeySequence::Print), &QAction::triggered,
            this, &ReportPreview::print);
    bar->addSeparator();

    m_zoom->setObjectName(u"cmbZoom"_s);
    m_zoom->setToolTip(u"Масштаб"_s);
    for (const auto& choice : ZoomChoices)
        m_zoom->addItem(QString::fromUtf16(choice.text), choice.zoom);
    m_zoom->setCurrentIndex(DefaultZoom);
    connect(toolAction(bar, u"actZoomOut"_s, u"Уменьшить"_s, QStyle::SP_ArrowDown, QKeySequence::ZoomOut),
            &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    bar->addWidget(m_zoom);
    connect(toolAction(bar, u"actZoomIn"_s, u"Увеличить"_s, QStyle::SP_ArrowUp, QKeySequence::ZoomIn),
            &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    // activated fires only for a choice made by the user, so showZoom() selecting an item does not
    // set the zoom again.
    connect(m_zoom, &QComboBox::activated, this, &ReportPreview::applyZoomChoice);
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::showZoom);
    bar->addSeparator();

    connect(
        toolAction(bar, u"actFirstPage"_s, u"Первая страница"_s, QStyle::SP_MediaSkipBackward, Qt::CTRL | Qt::Key_Home),
        &QAction::triggered, this, [this] { goTo(0); });
    connect(toolAction(bar, u"actPriorPage"_s, u"Предыдущая страница"_s, QStyle::SP_MediaSeekBackward),
            &QAction::triggered, this, [this] { goTo(m_view->currentPage() - 1); });
    m_page->setObjectName(u"spnPage"_s);
    m_page->setToolTip(u"Страница"_s);
    // The page is taken when typing is finished; otherwise 12 would first jump to page 1.
    m_page->setKeyboardTracking(false);
    bar->addWidget(m_page);
    m_pageCount->setObjectName(u"lblPageCount"_s);
    bar->addWidget(m_pageCount);
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) { goTo(page - 1); });
    connect(toolAction(bar, u"actNextPage"_s, u"Следующая страница"_s, QStyle::SP_MediaSeekForward),
            &QAction::triggered, this, [this] { goTo(m_view->currentPage() + 1); });
    connect(
        toolAction(bar, u"actLastPage"_s, u"Последняя страница"_s, QStyle::SP_MediaSkipForward, Qt::CTRL | Qt::Key_End),
        &QAction::triggered, this, [this] {
            // Followed while the layout goes on, so the last page is the one shown at its end.
            goTo(m_report->laidOutPages() - 1);
            // Set after goTo(), which clears it.
            m_toLastPage = !m_report->isLaidOut();
        });
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::pageShown);
    connect(m_view, &PageView::pagesLaidOut, this, &ReportPreview::showPageCount);
    bar->addSeparator();

    m_find->setObjectName(u"edtFind"_s);
    m_find->setPlaceholderText(u"Найти"_s);
    m_find->setClearButtonEnabled(true);
    m_find->setMaximumWidth(180);
    bar->addWidget(m_find);
    QAction* find =
        toolAction(bar, u"actFind"_s, u"Найти далее"_s, QStyle::SP_FileDialogContentsView, QKeySequence::FindNext);
    connect(find, &QAction::triggered, this, &ReportPreview::findNext);
    connect(m_find, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    addAction(focusFind);
    connect(focusFind, &QAction::triggered, m_find, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    bar->addSeparator();
    connect(toolAction(bar, u"actHelp"_s, u"Справка"_s, QStyle::SP_DialogHelpButton, QKeySequence::HelpContents),
            &QAction::triggered, this, &ReportPreview::helpRequested);
    connect(toolAction(bar, u"actClose"_s, u"Закрыть"_s, QStyle::SP_DialogCloseButton, Qt::Key_Escape),
            &QAction::triggered, this, &QWidget::close);

    m_status->setObjectName(u"lblReportStatus"_s);
    statusBar()->addWidget(m_status, 1);
    resize(1280, 860);
    showReport(std::move(report), std::move(templatePath));
}

ReportPreview::~ReportPreview() = default;

// Replaces the report shown and resets what belonged to the old one: the page box, the following
// of the last page and the last search text. m_report has to be set before showPageCount(), which
// reads it.
void ReportPreview::showReport(std::unique_ptr<Report> report, const QString& templatePath)
{
    // The view lets go of the old report before it goes.
    m_view->setReport(report.get());
    m_report = std::move(report);
    m_templatePath = templatePath;
    const QString title = m_report->reportTemplate().title.text.section(u'\n', 0, 0);
    setWindowTitle(title.isEmpty() ? u"Предварительный просмотр"_s : u"Предварительный просмотр — "_s + title);
    m_toLastPage = false;
    {
        const QSignalBlocker blocker(m_page);
        m_page->setValue(1);
    }
    showPageCount(m_report->laidOutPages());
    m_lastFound.clear();
}

// Pages count from 0. A move made through here ends the following of the last page, so a user who
// leaves the end is not pulled back as more pages come in.
void ReportPreview::goTo(int page)
{
    m_toLastPage = false;
    m_view->showPage(page);
}

// Updates page range, count label and status as the layout grows: 12 pages so far show as "12…",
// then plain "12" if the layout ends there.
void ReportPreview::showPageCount(int pages)
{
    // A count still growing says so.
    const QString count = QString::number(pages) + (m_report->isLaidOut() ? u""_s : u"…"_s);
    {
        // A changed range can change the box's value, which would call goTo(). The upper bound of
        // at least 1 keeps the range valid for a count of 0.
        const QSignalBlocker blocker(m_page);
        m_page->setRange(1, std::max(1, pages));
    }
    m_pageCount->setText(u" из %1 "_s.arg(count));
    m_status->setText(u"Страниц: %1   Записей: %2"_s.arg(count).arg(m_report->rowCount()));
    if (m_toLastPage) {
        // Not through goTo(), which would clear the flag after the first batch of pages.
        m_view->showPage(pages - 1);
        m_toLastPage = !m_report->isLaidOut();
    }
}

void ReportPreview::applyZoomChoice(int index)
{
    const double zoom = m_zoom->itemData(index).toDouble();
    if (zoom > 0)
        m_view->setZoom(zoom);
    else
        m_view->setFit(zoom == 0 ? PageView::Fit::Width : PageView::Fit::Page);
}

void ReportPreview::showZoom(double zoom)
{
    // While fitting, the box keeps showing the fit chosen, not the factor that results from it.
    if (m_view->fit() != PageView::Fit::None)
        return;
    const QSignalBlocker blocker(m_zoom);
    int index = m_zoom->findData(zoom);
    if (index < 0) {
        // A factor reached with the buttons shows as a choice of its own, after the fixed ones.
        const int custom = int(std::size(ZoomChoices));
        const QString text = u"%1%"_s.arg(std::lround(zoom * 100));
        if (m_zoom->count() == custom)
            m_zoom->addItem(text, zoom);
        m_zoom->setItemText(custom, text);
        m_zoom->setItemData(custom, zoom);
        index = custom;
    }
    m_zoom->setCurrentIndex(index);
}

// Scrolling the view changes the box, but must not turn into goTo(), which would move the view
// again and stop the following of the last page.
void ReportPreview::pageShown(int page)
{
    const QSignalBlocker blocker(m_page);
    m_page->setValue(page + 1);
}

QString ReportPreview::folder() const
{
    return m_templatePath.isEmpty() ? QString() : QFileInfo(m_templatePath).absolutePath();
}

void ReportPreview::openTemplate()
{
    const QString path = chooseTemplateToOpen(this, folder());
    if (path.isEmpty())
        return;
    try {
        // Loading and preparing come before showReport() is entered, so an error in either leaves
        // the current report on show.
        showReport(std::make_unique<Report>(ReportTemplate::load(path), m_inputs), path);
    } catch (const Error& e) {
        widgets::warn(this, e.message());
    }
}

// Suggests a file name from the first line of the title. Variables are filled in before forbidden
// characters are replaced, since their values may hold some: "Log {unit}" with unit 1/2 gives "Log
// 1_2.pdf". An empty result falls back to a fixed name.
QString ReportPreview::pdfName() const
{
    QString name = m_report->reportTemplate().title.text.section(u'\n', 0, 0);
    for (auto it = m_inputs.variables.cbegin(); it != m_inputs.variables.cend(); ++it)
        name.replace(u'{' + it.key() + u'}', it.value());
    // Characters no file name on the users' systems may hold.
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || u"/\\:*?\"<>|"_s.contains(c))
            c = u'_';
    }
    name = name.trimmed();
    return (name.isEmpty() ? u"Отчет"_s : name) + u".pdf"_s;
}

void ReportPreview::savePdf()
{
    // A report goes to the user's documents, not among the templates.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();
    const QString path = choosePdfToSave(this, QDir(documents).filePath(pdfName()));
    if (path.isEmpty())
        return;
    try {
        m_report->savePdf(path);
    } catch (const Error& e) {
        widgets::warn(this, e.message());
        return;
    }
    widgets::showMessage(this, {QGuiApplication::applicationDisplayName(),
                                u"Отчет сохранён в файл \"%1\""_s.arg(QDir::toNativeSeparators(path)),
                                QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

// Saves the template of the report shown. The path is remembered only after a successful write,
// and folder() then offers its directory when the next template is opened.
void ReportPreview::saveTemplate()
{
    const QString path = chooseTemplateToSave(this, m_templatePath);
    if (path.isEmpty())
        return;
    try {
        m_report->reportTemplate().save(path);
        m_templatePath = path;
    } catch (const Error& e) {
        widgets::warn(this, e.message());
    }
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    // pageCount() finishes the layout, so a long report may take a while before the dialog opens.
    dialog.setMinMax(1, m_report->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    try {
        // Printer pages and render() both count from 1, inclusive; 0 and 0 mean the whole report.
        // Choosing 3 to 5 passes 3 and 5.
        m_report->render(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
    } catch (const Error& e) {
        widgets::warn(this, e.message());
    }
}

// Searches onward from the page shown, wrapping round at the end. With page index 4 shown, a new
// text passes 3, so page 4 itself is searched first; repeating it passes 4 and starts at 5.
void ReportPreview::findNext()
{
    const QString text = m_find->text().trimmed();
    if (text.isEmpty())
        return;
    // A new text is looked for from the page shown, the same one again after it.
    const int after = text == m_lastFound ? m_view->currentPage() : m_view->currentPage() - 1;
    const int page = m_report->findPage(text, after);
    m_lastFound = text;
    m_view->setHighlight(text);
    if (page < 0) {
        widgets::showMessage(
            this, {u"Поиск"_s, u"Текст «%1» не найден"_s.arg(text), QMessageBox::Information, QMessageBox::Ok});
        return;
    }
    goTo(page);
}

} // namespace reports
