#pragma once

#include <QWidget>
#include <vector>

class QAbstractButton;
class QProgressBar;
class QTabWidget;

namespace orvanta::registers {
class RegisterTabs;
}
namespace orvanta::session {
class DepartmentDatabase;
}

namespace orvanta::streamentry {

class StreamEntryPage;

// The content of the side panel pnlNotes: the title "Ввод данных потоком" over the page control
// RzPageControl1 with one page per register. The program picks the page: it follows the register
// tab, and the panel is hidden while a register without inputs (the staff list) is shown.
class StreamEntryPanel : public QWidget
{
    Q_OBJECT
public:
    // host: the widget shown and hidden with the page (the side panel); this panel when null.
    // Throws UserError when the form of the pages is missing or wrong.
    StreamEntryPanel(registers::RegisterTabs& tabs, session::DepartmentDatabase& department, QProgressBar* progress,
                     QWidget* host = nullptr, QWidget* parent = nullptr);

    QTabWidget* pageControl() const { return m_pages; }
    const std::vector<StreamEntryPage*>& pages() const { return m_entryPages; }
    // Fill and Duplicate of every page, for the register edit right.
    std::vector<QAbstractButton*> commandButtons() const;

    // Back on the register tab's page, the panel hidden where that page has no inputs; for
    // whoever shows the panel.
    void followRegisterTab();

private:
    // When the user switches register tabs.
    void registerTabChanged(int index);
    // Whenever the panel's page changes: back on the register tab's page, or hidden.
    void pageChanged(int index);

    registers::RegisterTabs& m_tabs;
    QWidget* m_host;
    QTabWidget* m_pages;
    std::vector<StreamEntryPage*> m_entryPages;
};

} // namespace orvanta::streamentry
