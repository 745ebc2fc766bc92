// Shows one window of the workstation by itself, to look at it under a window manager:
//   show_window help [topic] | splash [style] | explorer | about | registers [department.adb] [tab]
//               | streamentry department.adb [tab]   (the register tabs beside the open side panel)
//               | references department.adb [tab] [read-only] | instruments department.adb [read-only] [schedule]
//               | reports department.adb [preview N | design N | new] | pdf department.adb template.frf out.pdf
//               | import department.adb | export department.adb   (on the first register: the
//                 wizard over a workbook exported from it, the export dialog)
#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/reports/datasource.h"
#include "platform/widgets/controls/sizepanel.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/translations.h"
#include "workstation/app/splash.h"
#include "workstation/gui/about/aboutwindow.h"
#include "workstation/gui/explorer/explorerpage.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/gui/history/departmenthistorywindow.h"
#include "workstation/gui/history/rowhistorydialog.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/references/referencepage.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/reports/reportsframe.h"
#include "workstation/gui/streamentry/streamentrypanel.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/registers/departmentregisters.h"
#include "workstation/session/departmentdatabase.h"
#include "workstation/session/session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Comes before any window is built, so that texts fetched during construction are already
    // Russian.
    widgets::installRussianTranslations(app);
    const QStringList args = app.arguments();
    const QString window = args.value(1);
    const QTemporaryDir settings; // the pages' settings files, thrown away with the window
    if (window == u"help"_s) {
        gui::openProgramHelp(args.value(2).toInt(), nullptr);
        // The help window is the only one here, so closing it has to end the event loop.
        app.setQuitOnLastWindowClosed(true);
        return app.exec();
    }
    if (window == u"about"_s) {
        gui::AboutWindow about;
        about.show();
        return app.exec();
    }
    if (window == u"explorer"_s) {
        gui::ExplorerPage page;
        page.resize(1000, 600);
        page.show();
        return app.exec();
    }
    if (window == u"splash"_s) {
        // Plays again and again, so a shot can catch it midway.
        for (int round = 0; round < 20; ++round) {
            // A new splash for each round, with its style set before it plays. No app.exec
            // follows, so play itself has to last as long as the animation.
            app::SplashScreen splash;
            splash.setTransitionStyle(args.value(2).toInt());
            splash.play();
        }
        return 0;
    }
    if (window == u"registers"_s) {
        // Declared before the chains and the tabs, which work on it, so it is destroyed after
        // them.
        engine::Database database;
        registers::DepartmentRegisters chains;
        // Without a file the tabs open over chains that have no tables. With one, the order
        // counts: tables, then the working copies over them, then the renumbering.
        if (!args.value(2).isEmpty()) {
            database = engine::Database::open(args.value(2));
            chains.openTables(database);
            chains.openWorkingCopies();
            chains.renumberAndApply();
        }
        // The tabs keep to the database by pointer. The null stands where the streamentry branch
        // passes its progress bar.
        registers::RegisterTabs tabs(chains, {&database, nullptr, settings.path()});
        tabs.setCurrentIndex(args.value(3).toInt());
        tabs.resize(1500, 900);
        tabs.show();
        return app.exec();
    }
    if (window == u"import"_s || window == u"export"_s) {
        engine::Database database = engine::Database::open(args.value(2));
        registers::DepartmentRegisters chains;
        chains.openTables(database);
        chains.openWorkingCopies();
        registers::RegisterTabs tabs(chains, {&database, nullptr, settings.path()});
        // The first register, as the usage text says: page counts from 1 here, while
        // setCurrentIndex counts tabs from 0.
        registers::RegisterPage* page = tabs.page(1);
        // Maps field names to the grid's column titles. The export gets the map through source,
        // and the import wizard gets the same one, so the headings written to the workbook are
        // those the wizard is told to expect.
        std::map<QString, QString> titles;
        for (const widgets::GridColumn& column : page->grid()->columnLayout().columns)
            titles[column.field] = column.title;
        const office::WorkingCopySource source(*page->chain().workingCopy(), titles);
        if (window == u"export"_s) {
            // This settings file lies in the system's temporary folder, not in the throwaway one,
            // so it can outlast the run.
            office::ExportDialog dialog(source, {QDir::temp().filePath(u"show_window_export.ini"_s), u"UCHET"_s,
                                                 u"UCHET"_s, page->chain().info().caption});
            dialog.show();
            return app.exec();
        }
        // Holds the workbook for as long as the wizard is open; leaving the branch deletes both.
        QTemporaryDir folder;
        const QString book = folder.filePath(u"Приборы учета.xlsx"_s);
        office::exportTable(office::ExportFormat::Xlsx, source, book, {true, u"Лист1"_s});
        // From here on the name hides the outer temporary folder, whose path the tabs have already
        // received.
        office::ImportWizardSettings settings;
        settings.titles = titles;
        office::ImportWizard wizard(*page->chain().workingCopy(), settings);
        // Opened in code, so the wizard appears with a workbook that is known to come from this
        // very register.
        wizard.openWorkbook(book);
        wizard.show();
        return app.exec();
    }
    if (window == u"streamentry"_s) {
        // Declared before the frame, so the department outlives the widgets that use its registers
        // and database.
        session::DepartmentDatabase department;
        department.open(args.value(2));
        department.renumberAndSave();
        QWidget frame;
        auto* row = new QHBoxLayout(&frame);
        row->setContentsMargins(0, 0, 0, 0);
        // The widgets made with new belong to the frame through their parents and must not be
        // deleted by hand.
        auto* progress = new QProgressBar(&frame);
        auto* tabs = new registers::RegisterTabs(department.registers(),
                                                 {&department.database(), progress, settings.path()}, &frame);
        auto* notes = new widgets::SizePanel(widgets::SizePanel::Side::Right, 209, &frame);
        notes->setObjectName(u"pnlNotes"_s);
        // The panel works on the tabs, the department and the progress bar, so all three have to
        // exist by now.
        notes->setContent(new streamentry::StreamEntryPanel(*tabs, department, progress, notes));
        notes->setOpen(true);
        // The stretch of 1 gives the tabs all spare width; the side panel takes only its own.
        row->addWidget(tabs, 1);
        row->addWidget(notes);
        tabs->setCurrentIndex(args.value(3).toInt());
        frame.resize(1200, 760);
        frame.show();
        return app.exec();
    }
    if (window == u"references"_s) {
        session::Session session;
        session.department().open(args.value(2));
        gui::UserRightsTable rights;
        QProgressBar progress;
        session::UserRights granted;
        // Editing is granted unless the fourth argument is exactly "read-only", so the tab has to
        // be given to reach it: references department.adb 0 read-only.
        granted.grant(session::Right::ReferencesEdit, args.value(4) != u"read-only"_s);
        // The store asks for the rights through this callback whenever it needs them. It captures
        // granted by reference, so granted has to outlive the store.
        session::PageStore store([&granted] { return granted; }, [] { return QString(); });
        gui::PageContext context{session, store, rights, progress, nullptr, settings.path()};
        references::ReferencePage page(context);
        page.activate(context);
        // The page's controls learn the rights through this table, the store through its callback.
        // Both must be fed from the same granted, or the controls could offer an edit that the
        // store sees as not granted.
        rights.apply(granted, {session::Right::ReferencesEdit});
        page.tabs()->setCurrentIndex(args.value(3).toInt());
        page.resize(1024, 708);
        page.show();
        return app.exec();
    }
    if (window == u"instruments"_s) {
        session::Session session;
        session.department().open(args.value(2));
        gui::UserRightsTable rights;
        QProgressBar progress;
        session::UserRights granted;
        granted.grant(session::Right::InstrumentsView, true); // the rows' history, in the conflict window too
        // No tab argument here, so "read-only" is looked for one place earlier than for the
        // references.
        granted.grant(session::Right::InstrumentsEdit, args.value(3) != u"read-only"_s);
        session::PageStore store([&granted] { return granted; }, [] { return QString(); });
        gui::PageContext context{session, store, rights, progress, nullptr, settings.path()};
        instruments::InstrumentPage page(context);
        page.activate(context);
        rights.apply(granted, {session::Right::InstrumentsEdit});
        page.resize(1024, 708);
        page.show();
        // The word may stand at any place: "instruments department.adb schedule" opens the
        // schedule and leaves editing on. The zero timer fires only once app.exec runs, when the
        // page is already shown.
        if (args.contains(u"schedule"_s))
            QTimer::singleShot(0, &page, &instruments::InstrumentPage::openSchedule);
        return app.exec();
    }
    if (window == u"history"_s) {
        // A few saved edits of the first register, then its row's history or the department's.
        session::Session session;
        // The edits below are saved to the department file named on the command line, so each run
        // changes it.
        session.department().open(args.value(2));
        session::UserRights granted;
        for (const session::Right right : session::allRights())
            granted.grant(right);
        session::PageStore store([&granted] { return granted; }, [] { return u"Иванов И.И."_s; });
        dataset::WorkingCopy& copy = *session.department().registers().chains().front()->workingCopy();
        // Bound before the first edit, so both saves below are made with the store, its rights and
        // its user name in place.
        store.bind(copy, session::Right::RegistersEdit, u"НомерПП"_s);
        copy.first();
        // The first save changes the first row and deletes the last one; the second changes the
        // first row again. Its type thus goes from the old value to "Метран-100" and then to
        // "Сапфир-22". This wants at least two rows: with a single one, the edited row is also the
        // deleted one.
        copy.setValue(u"Тип1"_s, u"Метран-100"_s);
        copy.setValue(u"ДатаИзготовления1"_s, QDate(2024, 3, 15));
        copy.post();
        copy.last();
        copy.remove();
        if (!copy.applyUpdates().ok)
            return 3;
        copy.first();
        copy.setValue(u"Тип1"_s, u"Сапфир-22"_s);
        copy.post();
        if (!copy.applyUpdates().ok)
            return 3;
        // Back to the edited row, since the row history is asked of the copy with no row named.
        copy.first();
        // Stands in for the lookup of column titles: fields appear under their own names.
        const auto title = [](const QString&, const QString& field) { return field; };
        if (args.value(3) == u"row"_s) {
            gui::showRowHistory(store, copy, title, nullptr);
            return 0;
        }
        gui::DepartmentHistoryWindow history(session.department().database(), store, title, {}, nullptr);
        return history.exec();
    }
    if (window == u"pdf"_s) {
        // Not a window: the report of a template over a department file, as PDF to look at.
        const engine::Database database = engine::Database::open(args.value(2));
        registers::DepartmentRegisters chains;
        chains.openTables(database);
        chains.openWorkingCopies();
        // Owns the sources, while inputs holds bare pointers to them. Being allocated one by one,
        // they keep their addresses when the vector grows. They have to live until savePdf is
        // done.
        std::vector<std::unique_ptr<reports::ModelSource>> sources;
        reports::ReportInputs inputs{{}, {{u"department"_s, u"Цех ТАИ"_s}}};
        // Each register is offered under its reportSource name, so templates of different
        // registers work without a further argument.
        for (registers::RegisterChain* chain : chains.chains()) {
            sources.push_back(std::make_unique<reports::ModelSource>(chain->info().reportSource, chain->dataSource(),
                                                                     chain->info().caption));
            inputs.sources.push_back(sources.back().get());
        }
        reports::Report(reports::ReportTemplate::load(args.value(3)), inputs).savePdf(args.value(4));
        return 0;
    }
    if (window == u"reports"_s) {
        const engine::Database database = engine::Database::open(args.value(2));
        registers::DepartmentRegisters chains;
        chains.openTables(database);
        chains.openWorkingCopies();
        gui::ReportsFrame frame(chains, [] { return u"Цех ТАИ"_s; });
        frame.resize(900, 420);
        frame.show();
        const QString command = args.value(3);
        const int report = args.value(4).toInt();
        // The delay gives the frame time to appear before a preview or the designer opens over it.
        // The references captured stay valid, as app.exec runs within the same block. With any
        // other command, or none, just the frame is shown.
        QTimer::singleShot(300, &frame, [&] {
            if (command == u"preview"_s)
                frame.preview(report);
            else if (command == u"design"_s)
                frame.design(report);
            else if (command == u"new"_s)
                frame.designNew();
        });
        return app.exec();
    }
    qWarning("unknown window %s", qPrintable(window));
    return 2;
}
