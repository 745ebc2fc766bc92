#pragma once

#include <QString>

class QProgressBar;
class QWidget;

namespace orvanta::session {
class PageStore;
class Session;
} // namespace orvanta::session

namespace orvanta::gui {

class UserRightsTable;

// What the main window lends to the pages it hosts.
struct PageContext
{
    session::Session& session;
    session::PageStore& store; // the one way a page's changes are written
    UserRightsTable& rights;
    QProgressBar& progress; // ProgressBar1, 0 to 100, shared by long operations
    QWidget* window;        // owner of the pages' messages
    QString settingsFolder; // the workstation's settings files (import templates) are kept here
};

} // namespace orvanta::gui
