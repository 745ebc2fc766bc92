/*
 * Builds one tab per register chain by joining each chain with the page table entry of the same
 * table name. The toolbar description and the page table are loaded once and shared by all tabs,
 * while each tab loads its own column layout. The order of the chains decides the order of the
 * tabs, of m_pages and of the corner menu, so page numbers and menu entries are plain positions in
 * it.
 */
#include "workstation/gui/registers/registertabs.h"

#include "workstation/gui/error.h"
#include "workstation/registers/departmentregisters.h"

#include <QMenu>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::registers {

RegisterTabs::RegisterTabs(DepartmentRegisters& registers, const RegisterPageContext& context, QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(u"pgcPreview"_s);
    const QString folder = formsFolder();
    const pagekit::ToolbarSettings toolbar = pagekit::loadToolbarSettings(folder + u"/toolbar.json"_s);
    const std::vector<PageSettings> settings = loadPageSettings(folder + u"/pages.json"_s);
    for (RegisterChain* chain : registers.chains()) {
        const auto found = std::find_if(settings.begin(), settings.end(),
                                        [chain](const PageSettings& s) { return s.table == chain->info().table; });
        // The end() test must come first, as it keeps the page comparison from reading a missing
        // entry. A matching table with a different page number is refused as well.
        if (found == settings.end() || found->page != chain->info().page)
            throw gui::Error(u"Описание страниц журналов: нет страницы %1 для журнала %2"_s.arg(chain->info().page)
                                 .arg(chain->info().table));
        const widgets::ColumnLayout layout = widgets::ColumnLayout::load(folder + u'/' + found->layout);
        auto* page = new RegisterPage(*found, toolbar, layout, *chain, context, this);
        addTab(page, chain->info().caption);
        m_pages.push_back(page);
    }
    tabBar()->setStyleSheet(u"QTabBar::tab:selected { font-weight: bold; }"_s);

    m_tabList = new QToolButton(this);
    m_tabList->setObjectName(u"pgcPreviewTabList"_s);
    m_tabList->setArrowType(Qt::DownArrow);
    m_tabList->setPopupMode(QToolButton::InstantPopup);
    m_tabList->setToolTip(u"Список журналов"_s);
    m_tabList->setAccessibleName(u"Список журналов"_s);
    auto* menu = new QMenu(m_tabList);
    // The menu is filled once, after the last addTab. Each action keeps its tab's index, so tabs
    // added, removed or moved later would need the menu rebuilt.
    for (int i = 0; i < count(); ++i)
        menu->addAction(tabText(i), this, [this, i] { setCurrentIndex(i); });
    m_tabList->setMenu(menu);
    setCornerWidget(m_tabList, Qt::TopRightCorner);
    setCurrentIndex(0);
}

RegisterPage* RegisterTabs::page(int number) const
{
    // Numbers start at 1: page(1) is m_pages[0], while page(0) and a number past the last page
    // give nullptr.
    return number >= 1 && number <= int(m_pages.size()) ? m_pages[std::size_t(number - 1)] : nullptr;
}

RegisterPage* RegisterTabs::currentPage() const
{
    return qobject_cast<RegisterPage*>(currentWidget());
}

void RegisterTabs::setEditAllowed(bool allowed)
{
    for (RegisterPage* page : m_pages)
        page->setEditAllowed(allowed);
}

RegisterTabs::Freeze::Freeze(const RegisterTabs& tabs)
{
    // RegisterPage::Freeze cannot be copied, so the vector holds pointers; destroying it thaws the
    // pages.
    for (RegisterPage* page : tabs.m_pages)
        m_pages.push_back(std::make_unique<RegisterPage::Freeze>(*page));
}

QString RegisterTabs::formsFolder()
{
    return u":/workstation/registers"_s;
}

} // namespace orvanta::registers
