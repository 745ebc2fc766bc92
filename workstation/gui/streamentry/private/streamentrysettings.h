#pragma once

#include "platform/widgets/grid/columnlayout.h"

#include <QString>
#include <QStringList>
#include <vector>

// The pages of the stream entry panel as the form describes them: per register its inputs, in
// the order they fill the new rows, and the fields a duplicate copies.
namespace orvanta::streamentry {

struct Input
{
    enum class Kind
    {
        Lookup,   // a value picked from a reference table object
        Text,     // a single-line edit
        Date,     // a date picker
        DateText, // a date typed as text, with a hint of its form
    };
    QString label;
    Kind kind = Kind::Text;
    QString target; // the register field it fills
    QString hint;
    // Lookups: the reference table, the field whose value is taken and the list's columns
    // (the value field alone when none are given).
    QString table;
    QString field;
    std::vector<widgets::LookupColumn> columns;
    bool checksConnection = false; // a click without a database says so
};

struct ButtonSettings
{
    QString name; // the object name
    QString caption;
    QString hint;
};

struct PageSettings
{
    QString sheet; // TabSheet1..
    QString table; // the register
    // A page without inputs (the staff list) has neither buttons nor copied fields, and the
    // panel is hidden while its register is shown.
    std::vector<Input> inputs;
    ButtonSettings fill;
    ButtonSettings duplicate;
    QStringList copied;

    bool isEmpty() const { return inputs.empty(); }
};

// The pages in register page order. Throws UserError naming the file and what is wrong, also
// for a field the register or the reference table does not have.
std::vector<PageSettings> loadPageSettings(const QString& path);
// Where the form is kept (compiled into the program).
QString pagesForm();

} // namespace orvanta::streamentry
