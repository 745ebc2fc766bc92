#pragma once

#include "workstation/session/rights.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QObject;

namespace orvanta::gui {

// The one table from each right to the controls it governs. The main window adds the rows of
// its page commands; every page adds the rows of its own controls when it is built:
//
//     context.rights.add(session::Right::RegistersEdit, grid, UserRightsTable::Effect::Editable);
//
// Applying a right sets each of its controls: granted → enabled, visible or editable; not
// granted → disabled, hidden or read-only. A disabled page keeps showing its contents while
// nothing on it reacts.
class UserRightsTable
{
public:
    enum class Effect
    {
        Enabled,  // a QWidget or a QAction
        Visible,  // a QWidget or a QAction
        Editable, // a data grid, or any widget with a "readOnly" property
    };

    struct Row
    {
        session::Right right;
        QPointer<QObject> control;
        Effect effect;
        std::function<void(bool granted)> apply; // set instead of control for other effects
        QString name;                            // of the control: its objectName, or as given
    };

    void add(session::Right right, QObject* control, Effect effect);
    // For a control whose right needs more than one property (the name tells the tests what).
    void add(session::Right right, const QString& name, std::function<void(bool granted)> apply);

    // Applies the given rights in the given order.
    void apply(const session::UserRights& rights, const std::vector<session::Right>& which) const;

    const std::vector<Row>& rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

} // namespace orvanta::gui
