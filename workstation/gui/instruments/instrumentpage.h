#pragma once

#include "platform/widgets/dialogs/dialogpresets.h"
#include "platform/widgets/dialogs/filteroptions.h"
#include "platform/widgets/dialogs/searchoptions.h"
#include "workstation/gui/pageframe.h"
#include "workstation/schedule/instrumentdates.h"
#include "workstation/schedule/schedulesettings.h"

#include "workstation/instruments/instrumentlists.h"

#include <QHash>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QProgressBar;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace dataset {
class WorkingCopy;
}
namespace engine {
class Database;
}
namespace orvanta::pagekit {
struct ToolbarSettings;
}
namespace widgets {
struct RowMark;
class DataGrid;
class DBNavigator;
class RecordLabel;
} // namespace widgets

namespace orvanta::instruments {

// The instrument page (TFmeTabs): the instrument register on its own connection to the
// department file and the models list with the per-model count, both held as pending changes
// until "Сохранить все изменения". The page command reconnects the page each time it runs;
// the instrument list is then read afresh only when it holds no pending change, so a page
// switch never drops the user's edits.
class InstrumentPage : public gui::PageFrame
{
    Q_OBJECT
public:
    // Throws UserError when one of the page's forms is missing or wrong.
    explicit InstrumentPage(gui::PageContext& context, QWidget* parent = nullptr);
    ~InstrumentPage() override;

    void activate(gui::PageContext& context) override;
    registers::Outcome saveChanges() override;

    InstrumentLists& lists() const { return *m_lists; }
    widgets::DataGrid* instrumentGrid() const { return m_instrumentGrid; }
    widgets::DataGrid* modelGrid() const { return m_modelGrid; }
    // The toolbars' controls by key: navigator, import, filter, search, editor, save, cancelAll,
    // undo, selectAll, unselect, deleteSelected, rowHeight, position; models: modelNavigator,
    // modelPosition, modelFilter, modelSearch, modelCount. nullptr for an unknown key.
    QWidget* control(const QString& key) const;
    QToolButton* helpButton() const { return m_help; }

    // The keys the edit right governs.
    static QStringList editRightKeys();

    // The commands, as their buttons run them. The dialogs are modal.
    void openImport();
    void openRecordEditor();
    void openHistory();
    void openFilter();
    void openSearch();
    void openModelFilter();
    void openModelSearch();
    void refresh(); // reads what others saved, the pending changes kept on top
    void save();
    void cancelAll();
    void undo();
    void selectAll();
    void unselect();
    void deleteSelected();
    void count();
    void setRowHeight(int factor);
    void sortInstruments(const QString& field);
    void sortModels(const QString& field);
    // "График поверок" over the instrument list as it stands.
    void openSchedule();
    // "Отметить поверку" on the selected rows (the current one when none is selected).
    void markVerified();

    const schedule::ScheduleSettings& scheduleSettings() const { return m_scheduleSettings; }
    // The day the marks and the schedule count from: the day the page was last selected.
    QDate today() const { return m_today; }
    void setToday(QDate today);
    // The mark of a visible row of the instrument list: overdue, or due within the set days.
    widgets::RowMark rowMark(int row) const;

signals:
    // The instrument list was stored: the due dates may have changed.
    void instrumentsSaved();

private:
    using Command = void (InstrumentPage::*)();
    QWidget* buildToolbar(const pagekit::ToolbarSettings& settings, const QString& prefix,
                          const std::map<QString, Command>& commands, widgets::DataGrid* grid,
                          dataset::WorkingCopy* copy, QWidget* parent);
    QWidget* buildModelsPanel(QWidget* parent);
    // Runs a command behind its connection check: without the connection, or on any failure,
    // the user is told in the page's fixed words and nothing else happens.
    void guarded(const std::function<bool()>& connected, const std::function<void()>& body);
    bool ownConnection() const;
    // After the lists' save: rows changed elsewhere open the conflict window over the list that
    // refused them, then the save again. nullopt: the user left the window.
    std::optional<SaveRefusal> saveLists(SaveRefusal refusal);
    bool mainConnection() const;
    // Sorts a list by the field and renumbers its sequence column over the rows it shows, the
    // grid frozen meanwhile; the list ends on its first row. False when the order was refused.
    bool sortAndRenumber(widgets::DataGrid& grid, const QString& field, const QString& sequence);

    gui::PageContext& m_context;
    schedule::ScheduleSettings m_scheduleSettings;
    QDate m_today;
    InstrumentLists* m_lists;
    schedule::InstrumentFields m_dateFields;
    widgets::DataGrid* m_instrumentGrid = nullptr;
    widgets::DataGrid* m_modelGrid = nullptr;
    QAction* m_instrumentHistory = nullptr; // "История изменений" of the instruments grid
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_help = nullptr;
    QSpinBox* m_rowHeight = nullptr;
    std::map<QString, QWidget*> m_controls;
    QHash<QString, QString> m_instrumentTitles; // the grids' column titles, for the conflict window
    QHash<QString, QString> m_modelTitles;
    widgets::DialogPresets m_instrumentDialogs;
    widgets::DialogPresets m_modelDialogs;
    widgets::FilterChoices m_instrumentFilter;
    widgets::SearchChoices m_instrumentSearch;
    widgets::FilterChoices m_modelFilter;
    widgets::SearchChoices m_modelSearch;
};

} // namespace orvanta::instruments
