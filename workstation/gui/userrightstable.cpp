/*
 * Keeps rows that tie a right to a control or to a function, and sets them when rights are
 * applied. The apply method takes the requested rights in turn and runs the rows of each in the
 * order they were added; rows of other rights stay untouched. The helpers choose the setter by the
 * control's runtime type, as QAction and QWidget share no base with these setters.
 */
#include "workstation/gui/userrightstable.h"

#include "platform/widgets/grid/datagrid.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace orvanta::gui {

namespace {

void setEditable(QObject* control, bool editable)
{
    if (auto* grid = qobject_cast<widgets::DataGrid*>(control)) {
        grid->setReadOnly(!editable);
        return;
    }
    control->setProperty("readOnly", !editable);
}

void setVisible(QObject* control, bool visible)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setVisible(visible);
    else if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setVisible(visible);
}

void setEnabled(QObject* control, bool enabled)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(enabled);
    else if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(enabled);
}

} // namespace

void UserRightsTable::add(session::Right right, QObject* control, Effect effect)
{
    // The name is copied now, so the object name must be set before the control is added.
    m_rows.push_back({right, control, effect, {}, control->objectName()});
}

void UserRightsTable::add(session::Right right, const QString& name, std::function<void(bool granted)> apply)
{
    // Effect::Enabled only fills the field here: a row with a function never reaches the switch on
    // effects.
    m_rows.push_back({right, nullptr, Effect::Enabled, std::move(apply), name});
}

void UserRightsTable::apply(const session::UserRights& rights, const std::vector<session::Right>& which) const
{
    // For a control under two rights with one effect the last right wins: A granted, then B
    // refused, leaves it disabled; in the order B, A it ends enabled.
    for (const session::Right right : which) {
        const bool granted = rights.granted(right);
        for (const Row& row : m_rows) {
            if (row.right != right)
                continue;
            if (row.apply) {
                row.apply(granted);
                continue;
            }
            if (!row.control)
                continue; // a control that is gone
            switch (row.effect) {
            case Effect::Enabled:
                setEnabled(row.control, granted);
                break;
            case Effect::Visible:
                setVisible(row.control, granted);
                break;
            case Effect::Editable:
                setEditable(row.control, granted);
                break;
            }
        }
    }
}

} // namespace orvanta::gui
