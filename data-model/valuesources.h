#pragma once

#include <QString>
#include <vector>

// Register columns filled by picking a row of a reference table. The picked value is copied
// (cut to the register column's width); nothing links the rows afterwards.
namespace datamodel {

struct ValueSource
{
    QString registerTable;
    QString registerColumn;
    QString referenceTable;
    QString referenceColumn; // the column whose value is copied
};

// Every source, in register page order; Тип1 and Тип2 are one row each.
const std::vector<ValueSource>& valueSources();
// The source of one register column; nullptr when the column is typed only.
const ValueSource* findValueSource(const QString& registerTable, const QString& registerColumn);
// The sources of one register, in the order of valueSources().
std::vector<ValueSource> valueSourcesOf(const QString& registerTable);
// The register columns a reference table feeds; empty for a list that feeds none.
std::vector<ValueSource> columnsFedBy(const QString& referenceTable);

} // namespace datamodel
