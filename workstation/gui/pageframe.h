#pragma once

#include "workstation/registers/registerchain.h"

#include <QWidget>

namespace orvanta::gui {

struct PageContext;

// A page created by its page command on the command's first run and kept until the program
// ends. Its constructor adds its controls' rows to context.rights; the command applies the
// page's edit right after activate().
class PageFrame : public QWidget
{
    Q_OBJECT
public:
    explicit PageFrame(QWidget* parent = nullptr) : QWidget(parent) {}

    // Once, right after the frame is placed on its page. Throws UserError on failure.
    virtual void initialise(PageContext&) {}
    // Every time the page's command runs, before the edit right is applied. Throws UserError.
    virtual void activate(PageContext&) {}
    // Stores the frame's pending changes, when it keeps a change log. A refusal names the reason
    // and leaves the changes pending.
    virtual registers::Outcome saveChanges() { return {}; }
};

} // namespace orvanta::gui
