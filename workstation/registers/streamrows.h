#pragma once

#include "workstation/registers/registerchain.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// Rows added to a register in bulk: n new rows with the same values, or n copies of a stored row.
namespace orvanta::registers {

// A value for one field of the register's working copy, as the user gave it.
struct FieldValue
{
    QString field;
    QVariant value;
};

// A value the register's columns cannot take: its place among the values and the refusal's words.
struct UnfitValue
{
    std::size_t index;
    QString reason;
};

// The first value the register's columns cannot take; none when all fit. Nothing is written.
std::optional<UnfitValue> firstUnfitValue(const dataset::WorkingCopy& copy, const std::vector<FieldValue>& values);

// Appends count rows to the working copy, each set from values, so the register holds them all
// as pending inserts. Throws engine::Error for a value a column refuses, adding no row.
void appendRows(dataset::WorkingCopy& copy, const std::vector<FieldValue>& values, int count);

// True while the working copy holds new rows that are not in the engine table yet.
bool hasUnsavedNewRows(const dataset::WorkingCopy& copy);

// The engine table's row for the working copy's current row, found by the table's record filter on
// N: the values as stored, not the edits pending in the copy. Empty when the table holds no such
// row (a new row, or one another workstation deleted). The filter is off again on return, also
// when reading fails (engine::Error).
std::vector<QVariant> storedRowOfCurrent(RegisterChain& chain);

// Appends count copies of the given fields of a stored row (in the table's field order) as pending
// inserts; progress is told 1..count as each copy is made. Throws engine::Error for a value a
// column refuses, adding no copy.
void appendCopies(RegisterChain& chain, const std::vector<QVariant>& stored, const QStringList& fields, int count,
                  const std::function<void(int)>& progress = {});

} // namespace orvanta::registers
