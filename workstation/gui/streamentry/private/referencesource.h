#pragma once

#include "platform/widgets/grid/lookupsource.h"

namespace orvanta::session {
class DepartmentDatabase;
}

namespace orvanta::streamentry {

// The rows of the main window's reference table object that feeds one register column, read
// afresh each time its list opens.
class ReferenceSource : public widgets::LookupSource
{
public:
    ReferenceSource(const session::DepartmentDatabase& department, QString registerTable, QString registerColumn);
    std::vector<std::vector<QVariant>> rows(const widgets::CellEditor& editor, const QStringList& fields) override;

private:
    const session::DepartmentDatabase& m_department;
    QString m_registerTable;
    QString m_registerColumn;
};

} // namespace orvanta::streamentry
