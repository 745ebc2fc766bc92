#pragma once

#include "workstation/session/rights.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QStackedWidget;
class QWidget;

namespace orvanta::gui {

class PageFrame;
struct PageContext;

// The five page commands (actWelcome, actButtons, actPribors, actDatabase, actShell): each shows
// its page, creating the page's frame on its first run, and ticks itself alone.
class PageCommands : public QObject
{
    Q_OBJECT
public:
    // A frame is any widget; one derived from PageFrame also takes part in initialisation,
    // activation and saving.
    using FrameFactory = std::function<QWidget*(PageContext&, QWidget* page)>;

    struct Command
    {
        QString action;                          // objectName of the action
        QString page;                            // objectName of its page in pgcWorkArea
        std::optional<session::Right> viewRight; // enables the command and its page
        std::optional<session::Right> editRight; // applied to the frame each time it runs
        bool checksDatabase;                     // refuses without a department database
        bool guardsFrameStep;                    // a failing frame step shows the fixed message
        bool showsNotes;                         // the stream data entry panel stays visible
    };
    static const std::vector<Command>& commands();

    // actions: the window's five actions by objectName.
    PageCommands(PageContext& context, QStackedWidget& pages, QWidget& notesPanel,
                 const std::map<QString, QAction*>& actions, QObject* parent = nullptr);

    // Where a page gets its frame; a command without one shows its page as it is.
    void setFrameFactory(const QString& action, FrameFactory factory);
    QWidget* frame(const QString& action) const; // nullptr until created
    // Deletes every frame made so far, with what it holds: the next run makes its frame anew.
    void dropFrames();

    QAction* action(const QString& name) const;
    void run(const QString& action);
    // Ticks the command and unticks the other four.
    void select(const QString& action);

private:
    void runFramePage(const Command& command);
    // Ticks the command of the page shown, and that one alone.
    void tickCurrentPage();
    void ensureFrame(const Command& command);

    PageContext& m_context;
    QStackedWidget& m_pages;
    QWidget& m_notes;
    std::map<QString, QAction*> m_actions;
    std::map<QString, FrameFactory> m_factories;
    std::map<QString, QWidget*> m_frames;
};

} // namespace orvanta::gui
