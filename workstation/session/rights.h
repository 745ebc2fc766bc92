#pragma once

#include <QString>
#include <array>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {

// The eight rights of a workstation user: for each section, access (…1) and change (…2).
enum class Right
{
    ReferencesView,  // Справочники1
    ReferencesEdit,  // Справочники2
    InstrumentsView, // ПараметрыПриборов1
    InstrumentsEdit, // ПараметрыПриборов2
    RegistersView,   // УчетПриборов1
    RegistersEdit,   // УчетПриборов2
    ReportsView,     // Отчеты1
    ReportsEdit,     // Отчеты2
};

// The user list's column holding a right.
QString rightColumn(Right right);
// The section a right governs, as its page command names it: "Учет приборов" and so on.
QString sectionTitle(Right right);
// The access right of the section an edit right governs.
Right viewRightOf(Right editRight);
// Every right, in the user list's column order.
const std::vector<Right>& allRights();
// The rights the main window applies on creation and activation, in that order; the edit rights
// of the frame pages are applied by their page commands.
const std::vector<Right>& windowRights();

// What one user may do. A right is granted only when its column holds true: false and null
// (a box never ticked) both grant nothing.
class UserRights
{
public:
    UserRights() = default; // nothing granted
    // The rights of the copy's current row; nothing when it has none.
    static UserRights ofCurrentRow(const dataset::WorkingCopy& users);

    bool granted(Right right) const { return m_granted[std::size_t(right)]; }
    void grant(Right right, bool granted = true) { m_granted[std::size_t(right)] = granted; }

private:
    std::array<bool, 8> m_granted{};
};

} // namespace orvanta::session
