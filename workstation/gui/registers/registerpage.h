#pragma once

#include "platform/widgets/dialogs/filteroptions.h"
#include "platform/widgets/dialogs/searchoptions.h"
#include "platform/widgets/grid/columnlayout.h"
#include "workstation/gui/registers/registerpagesettings.h"
#include "workstation/registers/registerchain.h"

#include <QHash>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QProgressBar;
class QSpinBox;
class QToolButton;

namespace engine {
class Database;
}
namespace orvanta::session {
class PageStore;
}
namespace widgets {
class DataGrid;
class LookupSource;
class DBNavigator;
class RecordLabel;
} // namespace widgets

namespace orvanta::registers {

// What the pages take from the main window: its department database connection, which the
// guard of the commands asks and the drop-down lists read, its progress bar (either may be null:
// no window around), and the folder of the workstation's settings files.
struct RegisterPageContext
{
    const engine::Database* database = nullptr;
    QProgressBar* progressBar = nullptr;
    QString settingsFolder;
    const session::PageStore* store = nullptr; // the registers' store, whose history they show
};

// One register tab: the toolbar over the register's working copy and its grid. Every register
// is an instance of this page; what differs comes from its PageSettings.
class RegisterPage : public QWidget
{
    Q_OBJECT
public:
    RegisterPage(const PageSettings& settings, const pagekit::ToolbarSettings& toolbar,
                 const widgets::ColumnLayout& layout, RegisterChain& chain, const RegisterPageContext& context,
                 QWidget* parent = nullptr);
    ~RegisterPage() override;

    const PageSettings& settings() const { return m_settings; }
    RegisterChain& chain() const { return m_chain; }
    widgets::DataGrid* grid() const { return m_grid; }
    // A column's title as the grid shows it; the column's name where the grid has none.
    QString fieldTitle(const QString& field) const;
    // The toolbar's controls by key (see pagekit::ToolbarControl); nullptr for an unknown key.
    QWidget* control(const QString& key) const;

    // The edit right: without it the grid is read-only and the editing buttons are disabled;
    // moving, exporting, filtering, searching, row height and title clicks stay.
    void setEditAllowed(bool allowed);
    bool editAllowed() const { return m_editAllowed; }
    // The toolbar keys the edit right governs, and one of them granted or not (a control not
    // wired yet stays disabled).
    static QStringList editRightKeys();
    void allowControl(const QString& key, bool granted);

    // While it lives, the grid, the navigator and the position label stop following the
    // working copy's cursor row by row, so that a walk over every row (renumbering, saving,
    // opening a department) runs at the data layer's pace; they catch up when it ends. Freezes
    // nest: only the outermost one stops and starts the page. The page is disabled meanwhile, as
    // the window keeps painting while the data layer works, and the focus comes back after.
    class Freeze
    {
    public:
        explicit Freeze(RegisterPage& page);
        ~Freeze();
        Freeze(const Freeze&) = delete;
        Freeze& operator=(const Freeze&) = delete;

    private:
        RegisterPage& m_page;
        bool m_readOnly;
        bool m_autoScroll;
        bool m_disabled = false; // by this freeze, to be enabled again
        QPointer<QWidget> m_focus;
        std::optional<QSignalBlocker> m_cursorSignals;
    };

    // The commands, as their buttons run them. The dialogs are modal.
    void openImport();
    void openExport();
    void openRecordEditor();
    void openHistory();
    void openFilter();
    void openSearch();
    void refresh(); // reads what others saved, the pending changes kept on top
    void save();
    // The close's store: the pending changes applied through the store without renumbering, the
    // conflict window first where rows changed elsewhere; the refusal stands when he leaves it.
    Outcome storeChanges();
    void cancelAll();
    void undo();
    void selectAll();
    void unselect();
    void deleteSelected();
    void setRowHeight(int factor);
    void titleClicked(const QString& field);
    // Rewrites the row numbers in the order shown, with the grid frozen and the progress bar
    // advancing; false when a row refused its number. Tells the user on the pages that do.
    bool renumberRows();

    // Where a register's import mapping template (its folder made) and the export dialog's
    // last choices are kept in a settings folder.
    static QString importTemplateFile(const QString& settingsFolder, const QString& table);
    static QString exportSettingsFile(const QString& settingsFolder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(const pagekit::ToolbarSettings& toolbar);
    void setUpGrid(const widgets::ColumnLayout& layout);
    // Runs a command behind the database guard: no open database, or any failure, is told in
    // the guard's words and ends the command.
    void guarded(const std::function<void()>& body);
    // Runs a walk over the rows with the grid frozen and the progress bar advancing.
    Outcome whileFrozen(const std::function<Outcome(const Progress&)>& operation);
    Outcome renumberFrozen();
    void showRow(int row); // a visible row of the working copy becomes current
    void reportFailedPost(const QString& message);
    void updateEditButtons();
    void showFilterState();

    PageSettings m_settings;
    RegisterChain& m_chain;
    QHash<QString, QString> m_fieldTitles; // column titles by field in lower case
    RegisterPageContext m_context;
    widgets::DataGrid* m_grid = nullptr;
    widgets::DBNavigator* m_navigator = nullptr;
    QSpinBox* m_rowHeight = nullptr;
    widgets::RecordLabel* m_position = nullptr;
    std::map<QString, QWidget*> m_controls;
    std::unique_ptr<widgets::LookupSource> m_lookups;
    // What the filter and search dialogs show at their next opening, while the program runs.
    widgets::FilterChoices m_filterChoices;
    widgets::SearchChoices m_searchChoices;
    std::map<QString, QString> m_titles; // the grid's column titles and widths, for import and export
    std::map<QString, int> m_widths;
    bool m_editAllowed = true;
    int m_freezes = 0;
};

} // namespace orvanta::registers
