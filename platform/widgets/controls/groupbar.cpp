/*
 * Stacks captioned frames in a vertical layout and fills them with buttons bound to actions. Calls
 * build it from top to bottom: addGroup() makes a new frame the current one, addEntry() and
 * addDivider() append to that frame, and finish() closes the column.
 */
#include "platform/widgets/controls/groupbar.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

GroupBar::GroupBar(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(6);
}

void GroupBar::addGroup(const QString& objectName, const QString& caption)
{
    m_group = new QFrame(this);
    m_group->setObjectName(objectName);
    // The member is held as a plain QWidget, so the frame's own setter needs the cast.
    static_cast<QFrame*>(m_group)->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(m_group);
    box->setContentsMargins(0, 0, 0, 4);
    box->setSpacing(0);
    auto* title = new QLabel(caption, m_group);
    title->setObjectName(objectName + QStringLiteral("Caption"));
    title->setStyleSheet(QStringLiteral("QLabel { background: palette(highlight); color: palette(highlighted-text);"
                                        " font-weight: bold; padding: 3px; }"));
    box->addWidget(title);
    m_group->setAccessibleName(caption);
    m_layout->addWidget(m_group);
}

// Needs a group started before it, since the button goes into the current group's layout. The
// action should already have its object name, because the button's name is built from it once,
// here.
void GroupBar::addEntry(QAction* action)
{
    auto* button = new QToolButton(m_group);
    button->setObjectName(action->objectName() + QStringLiteral("Entry"));
    // Besides taking its look from the action, the button now triggers it when clicked, so no
    // connection is made here.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(action->text());
    m_group->layout()->addWidget(button);
}

void GroupBar::addDivider()
{
    auto* line = new QFrame(m_group);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_group->layout()->addWidget(line);
}

void GroupBar::finish()
{
    // The stretch takes up all spare height below the groups. A group added afterwards would land
    // beneath it, at the bottom.
    m_layout->addStretch(1);
}

} // namespace widgets
