#pragma once

#include "workstation/session/pendingjournals.h"

#include <vector>

class QWidget;

namespace orvanta::registers {
class DepartmentRegisters;
}

namespace orvanta::gui {

// The question at sign-in when a session ended without saving or dropping its changes: which
// registers and pages hold them and how many, and whether the department file was replaced
// since. True for "Да": restore them; "Нет" drops them.
bool askRestorePendingWork(QWidget* parent, const std::vector<session::PendingJournals::Left>& left,
                           const registers::DepartmentRegisters& registers);

} // namespace orvanta::gui
