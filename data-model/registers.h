#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <vector>

// The eight registers of a department database: the chain of objects each register page is
// built from, and the column order of each register's working copy.
namespace datamodel {

struct RegisterChain
{
    int page;                // 1..8, the register tab's place
    int openingOrder;        // 1..8, when its tables and working copy open (pages 5 and 6 cross over)
    QString tab;             // the tab's object name, e.g. "tabDates"
    QString caption;         // the tab caption
    QString table;           // e.g. "UCHET"
    QString engineTable;     // "ACRTable2".. (pages 5 and 6 cross over)
    QString provider;        // "DataSetProvider2"..
    QString workingCopy;     // "ClientDataSet2"..
    QString dataSource;      // "wwDataSource2"..
    QString grid;            // "wwDBGrid1"..
    QString reportSource;    // "frDBDataSet1"..
    bool singleRecordFilter; // the engine table can show just the working copy's current row
};

// The eight chains in page order.
const std::vector<RegisterChain>& registerChains();
const RegisterChain* findRegister(const QString& table);

// The record identity of every register: assigned by the engine, read-only in the working
// copy, where it stands last.
QString identityColumn(); // "N"
// The row number, rewritten 1, 2, 3, ... in display order whenever a register is renumbered.
QString rowNumberColumn(); // "НомерПП"

// The columns of a register's working copy in their order, with the working copy's widths;
// throws datamodel::Error for a table that is not a register.
std::vector<engine::Field> workingCopyFields(const QString& table);

} // namespace datamodel
