/*
 * Builds a page of tabs, each stacking two bands of up to three list views, from a layout loaded
 * at construction. Building the bands fills m_views; the rights, the history actions and the focus
 * tracking are then hung on that vector, so they have to come after the tabs. The lists exist from
 * construction on, but activate() is what opens them over the department's database, and its
 * closed signal closes them again. On destruction the order matters as well: the views go before
 * the lists they show.
 */
#include "workstation/gui/references/referencepage.h"

#include "workstation/gui/history/historycommand.h"

#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/grid/datagrid.h"
#include "workstation/gui/help/helpstrip.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/pagekit/toolbaricons.h"
#include "workstation/gui/references/private/referencelistview.h"
#include "workstation/gui/references/private/referencepagelayout.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/references/referencelists.h"
#include "workstation/session/session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::references {

QString ReferencePage::formFile()
{
    return u":/workstation/references/page.json"_s;
}

ReferencePage::ReferencePage(gui::PageContext& context, QWidget* parent)
    : gui::PageFrame(parent), m_lists(new ReferenceLists(this))
{
    setObjectName(u"TFmeButtons"_s);
    setWindowTitle(u"Справочники"_s);
    // Loaded before any of the page's own widgets are made, so a form that is refused ends
    // construction here.
    const ReferencePageLayout layout = ReferencePageLayout::load(formFile());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = gui::helpStrip(gui::HelpReferences, u"btnReferencesHelp"_s, this);
    header->setObjectName(u"pnlReferencesHeader"_s);
    m_help = header->findChild<QToolButton*>(u"btnReferencesHelp"_s);
    m_history = gui::historyButton(header);
    m_history->setObjectName(u"btnReferencesHistory"_s);
    // The cast is unchecked: the strip made by helpStrip() has to be laid out by a QHBoxLayout.
    static_cast<QHBoxLayout*>(header->layout())->insertWidget(0, m_history);
    // The lists are written row by row: "Обновить" has only others' rows to read.
    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(u"btnReferencesRefresh"_s);
    m_refresh->setText(u"Обновить"_s);
    m_refresh->setToolTip(u"Обновить (F5)"_s);
    m_refresh->setIcon(pagekit::toolbarIcon(style(), u"refresh"_s));
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, &ReferencePage::refresh);
    // Also inserted at 0, after the history button was, so the strip reads refresh, history, then
    // what helpStrip() put there.
    static_cast<QHBoxLayout*>(header->layout())->insertWidget(0, m_refresh);
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &ReferencePage::refresh);
    // F5 acts only while the focus is inside this page, which keeps it from clashing with the same
    // key on other pages.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    column->addWidget(header);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"pgcReferences"_s);
    for (const ReferencePageLayout::Tab& tab : layout.tabs) {
        auto* page = new QWidget;
        page->setObjectName(tab.name);
        auto* bands = new QVBoxLayout(page);
        bands->setContentsMargins(0, 0, 0, 0);
        bands->setSpacing(0);
        bands->addWidget(band(layout, tab.upper, page), 1);
        QWidget* lower = band(layout, tab.lower, page);
        // The lower band keeps its height; the upper one, added with stretch 1, takes whatever the
        // window gains or loses.
        lower->setFixedHeight(layout.lowerBandHeight);
        bands->addWidget(lower);
        m_tabs->addTab(page, tab.caption);
    }
    m_tabs->setCurrentIndex(0);
    column->addWidget(m_tabs, 1);

    // Every post and deletion writes at once, each through the store under the edit right.
    for (ReferenceList* list : m_lists->lists())
        context.store.bind(*list->workingCopy(), session::Right::ReferencesEdit, list->info().sequenceColumn);
    for (ReferenceListView* view : m_views) {
        context.rights.add(session::Right::ReferencesEdit, view->navigator(), gui::UserRightsTable::Effect::Visible);
        context.rights.add(session::Right::ReferencesEdit, view->grid(), gui::UserRightsTable::Effect::Editable);
        m_historyActions.push_back(gui::addRowHistoryCommand(*view->grid(), context.store, gui::listFieldTitle));
    }
    // Only focus entering a view changes m_lastWorkedIn. Focus moving to the strip's buttons, or
    // leaving the program (now is null), keeps the last view, so the history button still knows
    // which list was meant.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (ReferenceListView* view : m_views) {
            if (now && view->isAncestorOf(now))
                m_lastWorkedIn = view;
        }
    });
    connect(m_history, &QToolButton::clicked, this, [this] {
        // The view's position in m_views picks its action: the view at index 2 triggers
        // m_historyActions[2]. When the tab has no view, historyView() gives nullptr, nothing is
        // found and the click does nothing.
        const auto at = std::find(m_views.begin(), m_views.end(), historyView());
        if (at != m_views.end())
            m_historyActions[std::size_t(at - m_views.begin())]->trigger();
    });
    // The lists hold table objects over the main window's connection; they let go when it closes.
    connect(&context.session.department(), &session::DepartmentDatabase::closed, m_lists, &ReferenceLists::close);
}

ReferencePage::~ReferencePage()
{
    disconnect(qApp, nullptr, this, nullptr); // focus leaving the views as they go is not followed
    // Left to the base destructor, m_lists would be deleted before the tabs, being the child made
    // earlier.
    delete m_tabs;                            // the views let go of the lists before the lists go
}

// Lays out the left, middle and right slots of one band and appends each new view to m_views. A
// width of 0 marks the middle slot, which stretches: in a band 800 wide with side slots of 200 and
// 150, it gets 800 - 200 - 150 - 2 * 2 = 446.
QWidget* ReferencePage::band(const ReferencePageLayout& layout, const std::array<QString, 3>& tables, QWidget* parent)
{
    auto* band = new QWidget(parent);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const int widths[3] = {layout.leftSlotWidth, 0, layout.rightSlotWidth};
    for (std::size_t slot = 0; slot < 3; ++slot) {
        QWidget* content = nullptr;
        // An empty or unknown name gives no list; a blank widget then holds the slot, so the other
        // slots keep their places.
        if (ReferenceList* list = tables[slot].isEmpty() ? nullptr : m_lists->list(tables[slot])) {
            // A list without a sequence column shows a single column, whose width is the same in
            // whichever slot it stands.
            const bool single = list->info().sequenceColumn.isEmpty();
            auto* view = new ReferenceListView(*list, layout.sequenceWidth,
                                               single ? layout.singleColumnWidth : layout.valueWidths[slot], band);
            m_views.push_back(view);
            content = view;
        } else {
            content = new QWidget(band);
        }
        if (widths[slot] > 0)
            content->setFixedWidth(widths[slot]);
        row->addWidget(content, widths[slot] > 0 ? 0 : 1);
    }
    return band;
}

ReferenceListView* ReferencePage::view(const QString& table) const
{
    for (ReferenceListView* v : m_views) {
        if (engine::sameName(v->list().info().table, table))
            return v;
    }
    return nullptr;
}

ReferenceListView* ReferencePage::historyView() const
{
    const QWidget* tab = m_tabs->currentWidget();
    if (m_lastWorkedIn && tab->isAncestorOf(m_lastWorkedIn))
        return m_lastWorkedIn;
    // m_views runs through a tab's upper band from left to right and then its lower one, so this
    // finds the leftmost filled upper slot first. A tab with all slots blank gives nullptr.
    for (ReferenceListView* view : m_views) {
        if (tab->isAncestorOf(view))
            return view;
    }
    return nullptr;
}

void ReferencePage::refresh()
{
    for (ReferenceListView* v : m_views)
        v->refresh();
}

void ReferencePage::activate(gui::PageContext& context)
{
    // The database is asked for on each call and not kept, so the lists open over the connection
    // the session has at that moment.
    m_lists->open(context.session.department().database());
}

} // namespace orvanta::references
