#pragma once

#include "workstation/gui/pageframe.h"

#include <vector>

class QAction;
class QTabWidget;
class QToolButton;

namespace orvanta::references {

class ReferenceListView;
class ReferenceLists;
struct ReferencePageLayout;

// The reference page (TFmeButtons): the thirty lists on six tabs, each list edited straight
// into its table. The page command opens the lists over the main window's connection each time
// it runs (those open stay) and applies the edit right; the lists are emptied when that
// connection closes.
class ReferencePage : public gui::PageFrame
{
    Q_OBJECT
public:
    // Throws UserError when the page's form is missing or wrong.
    explicit ReferencePage(gui::PageContext& context, QWidget* parent = nullptr);
    ~ReferencePage() override;

    void activate(gui::PageContext& context) override;
    // "Обновить" (its button and F5): every list reads what others wrote.
    void refresh();

    ReferenceLists& lists() const { return *m_lists; }
    const std::vector<ReferenceListView*>& views() const { return m_views; }
    ReferenceListView* view(const QString& table) const; // nullptr when unknown
    QTabWidget* tabs() const { return m_tabs; }
    QToolButton* helpButton() const { return m_help; }
    QToolButton* historyButton() const { return m_history; }
    // The list "История изменений" on the strip shows a row of: the one last worked in on the
    // current tab, else the tab's first.
    ReferenceListView* historyView() const;
    QToolButton* refreshButton() const { return m_refresh; }

    // Where the page's form is kept (compiled into the program).
    static QString formFile();

private:
    QWidget* band(const ReferencePageLayout& layout, const std::array<QString, 3>& tables, QWidget* parent);

    ReferenceLists* m_lists;
    std::vector<ReferenceListView*> m_views;
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_help = nullptr;
    QToolButton* m_history = nullptr;
    ReferenceListView* m_lastWorkedIn = nullptr;
    std::vector<QAction*> m_historyActions; // of each view, in the order of m_views
    QToolButton* m_refresh = nullptr;
};

} // namespace orvanta::references
