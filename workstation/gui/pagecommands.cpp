/*
 * Ties named actions to the pages of a stacked widget through one static table and creates the
 * pages' frames on demand. A triggered action goes to run(), which either shows a page with the
 * notes panel or hands over to runFramePage(). That one gets the frame from ensureFrame(),
 * switches the page, activates the frame and applies the edit right. A factory has to be set
 * before its command first runs, or the page comes up without a frame. Created frames are shared
 * through m_frames, keyed by action name, until dropFrames() deletes them.
 */
#include "workstation/gui/private/pagecommands.h"

#include "workstation/gui/messages.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/pageframe.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/session/session.h"

#include <QAction>
#include <QLayout>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// Stops a command after its message; the fixed message follows.
struct CommandRefused
{
};

} // namespace

const std::vector<PageCommands::Command>& PageCommands::commands()
{
    using session::Right;
    // Built once, on the first call, and constant from then on, so the references to its entries
    // that the other methods take stay valid. A command without an edit right simply skips that
    // step in runFramePage().
    static const std::vector<Command> table = {
        {u"actWelcome"_s, u"tabWelcome"_s, Right::RegistersView, std::nullopt, false, false, true},
        {u"actButtons"_s, u"tabButtons"_s, Right::ReferencesView, Right::ReferencesEdit, true, false, false},
        {u"actPribors"_s, u"tabTabs"_s, Right::InstrumentsView, Right::InstrumentsEdit, true, false, false},
        {u"actDatabase"_s, u"tabDatabase"_s, Right::ReportsView, Right::ReportsEdit, true, true, false},
        {u"actShell"_s, u"tabShell"_s, std::nullopt, std::nullopt, false, false, false},
    };
    return table;
}

PageCommands::PageCommands(PageContext& context, QStackedWidget& pages, QWidget& notesPanel,
                           const std::map<QString, QAction*>& actions, QObject* parent)
    : QObject(parent), m_context(context), m_pages(pages), m_notes(notesPanel), m_actions(actions)
{
    for (const Command& command : commands()) {
        QAction* act = action(command.action);
        act->setCheckable(true);
        // Connected to triggered, which setChecked() does not emit; with toggled, the ticking in
        // select() and tickCurrentPage() would run commands again.
        connect(act, &QAction::triggered, this, [this, name = command.action] { run(name); });
        // The explorer belongs to no section: no right governs it.
        if (!command.viewRight)
            continue;
        context.rights.add(*command.viewRight, act, UserRightsTable::Effect::Enabled);
        context.rights.add(*command.viewRight, pages.findChild<QWidget*>(command.page),
                           UserRightsTable::Effect::Enabled);
    }
}

QAction* PageCommands::action(const QString& name) const
{
    // at() throws std::out_of_range for an unknown name, so a map that lacks one of the table's
    // actions fails in the constructor, not at the first click.
    return m_actions.at(name);
}

void PageCommands::setFrameFactory(const QString& action, FrameFactory factory)
{
    // A factory set after the frame exists has no effect until dropFrames(), since ensureFrame()
    // returns early for an existing frame.
    m_factories[action] = std::move(factory);
}

QWidget* PageCommands::frame(const QString& action) const
{
    // Null means that the frame was not created yet, has no factory or was dropped.
    const auto it = m_frames.find(action);
    return it == m_frames.end() ? nullptr : it->second;
}

void PageCommands::select(const QString& name)
{
    for (const Command& command : commands())
        action(command.action)->setChecked(command.action == name);
}

void PageCommands::run(const QString& name)
{
    const auto it =
        std::find_if(commands().begin(), commands().end(), [&](const Command& c) { return c.action == name; });
    if (it == commands().end())
        return;
    const Command& command = *it;
    if (command.showsNotes) {
        // This page has no frame step: the panel is shown, the page switched and the tick set
        // here. The other pages hide the panel again in runFramePage().
        m_notes.setVisible(true);
        m_pages.setCurrentWidget(m_pages.findChild<QWidget*>(command.page));
        select(command.action);
        return;
    }
    runFramePage(command);
    // The triggered action ticked itself; a refused command leaves the page, and so the tick,
    // where they were.
    tickCurrentPage();
}

void PageCommands::tickCurrentPage()
{
    // Ticks follow the page actually in view, not the command asked for. With tabButtons shown and
    // actDatabase refused, the click has ticked actDatabase; this loop unticks it and leaves
    // actButtons ticked.
    for (const Command& command : commands())
        action(command.action)->setChecked(m_pages.currentWidget() == m_pages.findChild<QWidget*>(command.page));
}

void PageCommands::dropFrames()
{
    for (const auto& [action, created] : m_frames)
        delete created;
    // Cleared along with the deletion, so frame() gives null instead of a dangling pointer and the
    // next run creates the frame anew.
    m_frames.clear();
}

void PageCommands::ensureFrame(const Command& command)
{
    // Also keeps initialise() to one call per frame: if it threw, the next run finds the frame
    // here and goes straight on to activate().
    if (frame(command.action))
        return;
    const auto factory = m_factories.find(command.action);
    if (factory == m_factories.end())
        return;
    // The page must already have a layout, as the frame is added to it.
    QWidget* page = m_pages.findChild<QWidget*>(command.page);
    QWidget* created = factory->second(m_context, page);
    // Kept even when its initialisation fails: the frame exists from now on.
    m_frames[command.action] = created;
    page->layout()->addWidget(created);
    if (auto* f = qobject_cast<PageFrame*>(created))
        f->initialise(m_context);
}

// The command's flags decide how a failure is told. Without checksDatabase, the exception's own
// text is shown. With it, creation and page switch answer with the fixed message; the activation
// and edit right step shares that guard if guardsFrameStep is set, and otherwise runs afterwards
// and reports its own text.
void PageCommands::runFramePage(const Command& command)
{
    m_notes.setVisible(false);
    QWidget* owner = m_context.window;
    // The frame is looked up when this is called, because ensureFrame() may create it only after
    // this point. A page without a frame still gets its edit right applied.
    const auto applyEditRight = [&] {
        if (auto* f = qobject_cast<PageFrame*>(frame(command.action)))
            f->activate(m_context);
        if (command.editRight)
            m_context.rights.apply(m_context.session.lists().rights(), {*command.editRight});
    };
    if (!command.checksDatabase) {
        try {
            ensureFrame(command);
            m_pages.setCurrentWidget(m_pages.findChild<QWidget*>(command.page));
            select(command.action);
            applyEditRight();
        } catch (const std::exception& e) {
            messages::reportError(owner, QString::fromUtf8(e.what()));
        }
        return;
    }
    try {
        if (!m_context.session.department().isOpen()) {
            messages::warn(owner, messages::NoDatabaseConnection);
            // Jumps to the handler below, so the user sees two messages in turn: no connection,
            // then the advice to create or open a database.
            throw CommandRefused{};
        }
        // Creation comes before the switch, so a failure in it leaves the previous page in view. A
        // failure in applyEditRight() comes after the switch, and the new page stays.
        ensureFrame(command);
        m_pages.setCurrentWidget(m_pages.findChild<QWidget*>(command.page));
        select(command.action);
        if (command.guardsFrameStep)
            applyEditRight();
    } catch (const CommandRefused&) {
        messages::warn(owner, messages::CreateOrOpenDatabase);
        return;
    } catch (const std::exception&) {
        // The fixed message stands for any failure, as for every command of the workstation.
        messages::warn(owner, messages::CreateOrOpenDatabase);
        return;
    }
    if (command.guardsFrameStep)
        return;
    try {
        applyEditRight();
    } catch (const std::exception& e) {
        messages::reportError(owner, QString::fromUtf8(e.what()));
    }
}

} // namespace orvanta::gui
