/*
 * Builds one input page per register tab from a JSON form and keeps the shown page on the index of
 * the current register tab. The constructor checks the form against the tabs while it builds the
 * pages and connects the two tab widgets last. A switch of the register tab shows the host and
 * moves the page; pageChanged then corrects a page that differs from the tab and hides the host
 * where the page has no inputs. All of this rests on page i, entry page i and register tab i
 * standing for the same register.
 */
#include "workstation/gui/streamentry/streamentrypanel.h"

#include "workstation/gui/error.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/streamentry/private/streamentrypage.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::streamentry {

namespace {
constexpr int panelPoints = 8;
}

StreamEntryPanel::StreamEntryPanel(registers::RegisterTabs& tabs, session::DepartmentDatabase& department,
                                   QProgressBar* progress, QWidget* host, QWidget* parent)
    : QWidget(parent), m_tabs(tabs), m_host(host ? host : this)
{
    setObjectName(u"streamEntry"_s);
    // The panel is narrow: its captions and inputs in the small type of the register grids.
    QFont small = font();
    small.setPointSize(panelPoints);
    setFont(small);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(u"Ввод данных потоком"_s, this);
    title->setObjectName(u"lblStreamEntry"_s);
    title->setAlignment(Qt::AlignCenter);
    // The highlight role set below is painted only while the label fills its own background.
    title->setAutoFillBackground(true);
    title->setMargin(3);
    // Children inherit the panel's font, so this copy already has the 8-point size and only the
    // weight changes.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setBackgroundRole(QPalette::Highlight);
    title->setForegroundRole(QPalette::HighlightedText);
    column->addWidget(title);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"RzPageControl1"_s);
    m_pages->setDocumentMode(true);
    // The tabs are a line in the panel's colour: the program picks the page, never the user.
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_pages->tabBar()->setStyleSheet(
        u"QTabBar::tab { height: 1px; min-height: 1px; max-height: 1px; padding: 0; "
        u"margin: 0; border: none; background: palette(window); color: palette(window); }"_s);
    column->addWidget(m_pages, 1);

    const std::vector<PageSettings> settings = loadPageSettings(pagesForm());
    // Pages and tabs are matched by position alone, so a different count would leave a tab without
    // a page or a page without a tab.
    if (settings.size() != tabs.pages().size())
        throw gui::Error(
            u"Ввод данных потоком: %1 страниц на %2 журналов"_s.arg(settings.size()).arg(tabs.pages().size()));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        registers::RegisterPage& registerPage = *tabs.pages()[i];
        if (registerPage.chain().info().table != settings[i].table)
            throw gui::Error(u"Ввод данных потоком: страница %1 не для журнала \"%2\""_s.arg(
                settings[i].sheet, registerPage.chain().info().table));
        auto* page = new StreamEntryPage(settings[i], registerPage, department, progress);
        // A page taller than the panel scrolls rather than crush or cut its inputs.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(settings[i].sheet + u"Scroll"_s);
        scroll->setWidget(page);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pages->addTab(scroll, settings[i].sheet);
        // This pointer does not own the page: the scroll area owns it, and the tab widget owns the
        // scroll area.
        m_entryPages.push_back(page);
    }
    m_pages->setCurrentIndex(0);
    // Connected last, because adding the first tab already makes it current and pageChanged would
    // run on a half-built list.
    connect(&tabs, &QTabWidget::currentChanged, this, &StreamEntryPanel::registerTabChanged);
    connect(m_pages, &QTabWidget::currentChanged, this, &StreamEntryPanel::pageChanged);
}

std::vector<QAbstractButton*> StreamEntryPanel::commandButtons() const
{
    std::vector<QAbstractButton*> buttons;
    for (const StreamEntryPage* page : m_entryPages) {
        if (page->settings().isEmpty())
            continue;
        buttons.push_back(page->fillButton());
        buttons.push_back(page->duplicateButton());
    }
    return buttons;
}

void StreamEntryPanel::followRegisterTab()
{
    pageChanged(m_pages->currentIndex()); // the page may be on the tab's index already
}

void StreamEntryPanel::registerTabChanged(int index)
{
    // Shown before the page is chosen, since pageChanged only hides: after a register without
    // inputs the host would otherwise stay hidden.
    m_host->setVisible(true);
    m_pages->setCurrentIndex(index);
    followRegisterTab();
}

// With register tab 2 current and page 0 arriving, setCurrentIndex(2) emits the signal again; the
// nested call, with index 2, decides about hiding.
void StreamEntryPanel::pageChanged(int index)
{
    const int wanted = m_tabs.currentIndex();
    if (index != wanted) {
        m_pages->setCurrentIndex(wanted); // comes back here with the right index
        return;
    }
    if (wanted >= 0 && std::size_t(wanted) < m_entryPages.size() &&
        m_entryPages[std::size_t(wanted)]->settings().isEmpty())
        m_host->setVisible(false);
}

} // namespace orvanta::streamentry
