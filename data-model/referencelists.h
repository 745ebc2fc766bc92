#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <QStringList>
#include <vector>

// The reference lists of a department database: the 27 two-column lists, and the way the
// reference page shows each of its thirty lists (the 27, VidIzmeren, Marki and Factory).
namespace datamodel {

// A list of a sequence column and a text value column, in that stored order.
struct TwoColumnList
{
    QString table;
    QString sequenceColumn;         // a display position, rewritten on a title click
    engine::FieldType sequenceType; // Integer, BigInt in ARU
    QString valueColumn;
    int width;     // of the value column, in characters
    QString index; // on the sequence column; empty: no index (ARU)
    QString title; // the value column's heading on the reference page
};

// The 27 lists in the order of the department layout.
const std::vector<TwoColumnList>& twoColumnLists();
const TwoColumnList* findTwoColumnList(const QString& table);

// One list of the reference page: the table, the index it is opened with and its two columns.
struct ReferencePageList
{
    QString table;
    QString index;          // empty: the table's stored order
    QString sequenceColumn; // empty: the list has none (Factory)
    QString sequenceTitle;  // "№ п.п.", "Код" for VidIzmeren
    QString valueColumn;
    QString valueTitle;
    bool renumbered; // a title click rewrites the sequence column 1, 2, 3, ...
};

// The thirty lists: the 27 two-column lists, then VidIzmeren, Marki and Factory.
const std::vector<ReferencePageList>& referencePageLists();
const ReferencePageList* findReferencePageList(const QString& table);

// The kinds of measurement (VidIzmeren): only rows of group 1 are shown or offered anywhere.
struct KindList
{
    QString table;              // "VidIzmeren"
    QString index;              // "b", by the code
    QString codeColumn;         // "N", the code registers store
    QString nameColumn;         // "VidIzmeren"
    QString groupColumn;        // "Namber"
    int shownGroup;             // 1
    QStringList hiddenInPicker; // "Namber", "Kod"
    QString codeLabel;          // "Код"
    int codeWidth;              // 3
    QString nameLabel;          // "Вид измерения"
    int nameWidth;              // 50
};
const KindList& kindList();

// The instrument models (Marki) as pickers and pages title them.
struct ModelList
{
    QString table;          // "Marki"
    QString index;          // "a", by NRec
    QString sequenceColumn; // "NRec"
    QString nameColumn;     // "NameMarki"
    QString countColumn;    // "Всего", written by the count of the instrument page
    QString referenceTitle; // "Марки приборов"
    QString pickerTitle;    // "Тип прибора", over register type columns
};
const ModelList& modelList();

} // namespace datamodel
