#pragma once

#include "workstation/gui/registers/registerpage.h"

#include <QTabWidget>
#include <memory>
#include <vector>

class QToolButton;

namespace orvanta::registers {

class DepartmentRegisters;

// The page control of the register tabs: one RegisterPage per register, in page order, built
// from the page table and the layouts in the forms. The current tab's caption is bold, and a
// button beside the tabs lists them all.
class RegisterTabs : public QTabWidget
{
    Q_OBJECT
public:
    // Throws UserError when a form is missing or wrong.
    RegisterTabs(DepartmentRegisters& registers, const RegisterPageContext& context, QWidget* parent = nullptr);

    const std::vector<RegisterPage*>& pages() const { return m_pages; }
    RegisterPage* page(int number) const; // 1..8; nullptr outside
    RegisterPage* currentPage() const;
    QToolButton* tabListButton() const { return m_tabList; }

    // The edit right over all eight registers.
    void setEditAllowed(bool allowed);

    // Every page frozen while it lives (see RegisterPage::Freeze), for walks over all registers
    // such as the renumbering of a department being opened.
    class Freeze
    {
    public:
        explicit Freeze(const RegisterTabs& tabs);

    private:
        std::vector<std::unique_ptr<RegisterPage::Freeze>> m_pages;
    };

    // Where the forms of the pages are kept (compiled into the program).
    static QString formsFolder();

private:
    std::vector<RegisterPage*> m_pages;
    QToolButton* m_tabList = nullptr;
};

} // namespace orvanta::registers
