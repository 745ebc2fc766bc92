/*
 * Maps each right to its stored column, section title and view right, and reads a user's grants
 * from the user list. The column and view lookups are arithmetic on the enum's values, so each
 * section's view right must keep an even value with its edit right next, in the section order of
 * datamodel::workstationRights(). ofCurrentRow walks allRights and asks rightColumn where each
 * grant is stored.
 */
#include "workstation/session/rights.h"

#include "data-model/configuration.h"
#include "platform/dataset/workingcopy.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

QString rightColumn(Right right)
{
    // The rights stand in the stored order of the pairs, each section's access before its change.
    const datamodel::RightsPair& pair = datamodel::workstationRights()[std::size_t(right) / 2];
    // RegistersEdit is 5: 5 / 2 picks pair 2, and the odd remainder picks its change column.
    return int(right) % 2 == 0 ? pair.accessColumn() : pair.changeColumn();
}

// Clearing the lowest bit turns 5, RegistersEdit, into 4, RegistersView; a view right comes back
// unchanged.
Right viewRightOf(Right editRight)
{
    // Each section's access right stands just before its change right.
    return Right(int(editRight) & ~1);
}

QString sectionTitle(Right right)
{
    switch (right) {
    case Right::ReferencesView:
    case Right::ReferencesEdit:
        return u"Справочники"_s;
    case Right::InstrumentsView:
    case Right::InstrumentsEdit:
        return u"Параметры приборов"_s;
    case Right::RegistersView:
    case Right::RegistersEdit:
        return u"Учет приборов"_s;
    case Right::ReportsView:
    case Right::ReportsEdit:
        return u"Отчеты"_s;
    }
    return {};
}

const std::vector<Right>& allRights()
{
    static const std::vector<Right> rights = {
        Right::ReferencesView, Right::ReferencesEdit, Right::InstrumentsView, Right::InstrumentsEdit,
        Right::RegistersView,  Right::RegistersEdit,  Right::ReportsView,     Right::ReportsEdit,
    };
    return rights;
}

const std::vector<Right>& windowRights()
{
    static const std::vector<Right> rights = {
        Right::ReferencesView, Right::RegistersEdit, Right::InstrumentsView, Right::RegistersView, Right::ReportsView,
    };
    return rights;
}

UserRights UserRights::ofCurrentRow(const dataset::WorkingCopy& users)
{
    UserRights rights;
    if (!users.isOpen() || users.currentRow() < 0)
        return rights;
    for (const Right right : allRights()) {
        const int field = users.fieldIndex(rightColumn(right));
        // A column the list lacks gives an invalid value, which grants nothing.
        const QVariant value = field >= 0 ? users.value(field) : QVariant();
        rights.grant(right, value.isValid() && !value.isNull() && value.toBool());
    }
    return rights;
}

} // namespace orvanta::session
