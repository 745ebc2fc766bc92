/*
 * Turns a sheet cell into a value for a working-copy field, or says why it cannot. rawValue()
 * first converts by the kind of cell and the type of field. importValue() then applies the
 * whole-number rules, fits text to the field's size and leaves the final check to
 * dataset::checkedValue(). The result is taken, taken but cut, or refused with a reason.
 * cellDisplay() stands apart and shows a cell without regard to any field.
 */
#include "platform/office/private/importvalue.h"

#include "platform/office/exportsource.h"

#include "platform/dataset/valuecheck.h"
#include "platform/engine/error.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace office {

namespace {

using Kind = SheetCell::Kind;
using engine::FieldType;

bool isTextColumn(FieldType type)
{
    return type == FieldType::Char;
}

// A refused result carries no value, only the reason.
ImportedValue refused(QString reason)
{
    return {ImportedValue::Status::Refused, {}, std::move(reason)};
}

// What the cell is before the column's own rules apply.
QVariant rawValue(const SheetCell& cell, const dataset::FieldDef& field, QString& refusal)
{
    // A null value by itself means an empty cell; a rejection is told by the refusal text, so each
    // rejecting case must set it.
    switch (cell.kind) {
    case Kind::Empty:
        return {};
    case Kind::Error:
        refusal = u"ошибка в ячейке: %1"_s.arg(cell.text);
        return {};
    case Kind::Uncalculated:
        refusal = u"формула без вычисленного значения (откройте и сохраните книгу в MS Excel)"_s;
        return {};
    case Kind::Boolean:
        if (isTextColumn(field.type))
            return cell.number != 0 ? u"True"_s : u"False"_s;
        return cell.number != 0;
    case Kind::Number:
        // A plain number is not read as a date serial: only cells already recognised as dates go
        // into date columns.
        if (field.type == FieldType::Date || field.type == FieldType::DateTime) {
            refusal = u"число, а не дата"_s;
            return {};
        }
        // Text columns get the number as exports write it, so 1.5 becomes "1,5".
        if (isTextColumn(field.type))
            return cellText(cell.number);
        return cell.number;
    case Kind::Date:
        if (isTextColumn(field.type))
            return cellText(cell.moment.date());
        if (field.type == FieldType::DateTime)
            return cell.moment;
        return cell.moment.date();
    case Kind::DateTime:
        if (isTextColumn(field.type))
            return cellText(cell.moment);
        // The time of day is dropped when the column holds dates only.
        if (field.type == FieldType::Date)
            return cell.moment.date();
        return cell.moment;
    case Kind::Text: {
        const QStringView word = QStringView(cell.text).trimmed();
        // The word Null, in any case and with blanks around it, stands for an empty value, in text
        // columns too.
        if (word.compare(u"Null", Qt::CaseInsensitive) == 0)
            return {};
        // In a text column the words True and False stay text, as they were typed.
        if (!isTextColumn(field.type)) {
            if (word.compare(u"True", Qt::CaseInsensitive) == 0)
                return true;
            if (word.compare(u"False", Qt::CaseInsensitive) == 0)
                return false;
        }
        // Blanks around the word are removed for these types; for the others the text goes on
        // unchanged.
        if (field.type == FieldType::Boolean || engine::isWholeNumber(field.type))
            return word.toString();
        return cell.text;
    }
    }
    return {};
}

} // namespace

ImportedValue importValue(const SheetCell& cell, const dataset::FieldDef& field)
{
    QString refusal;
    QVariant value = rawValue(cell, field, refusal);
    if (!refusal.isEmpty())
        return refused(refusal);
    // Sheet numbers arrive as doubles: 5.0 passes into a whole-number field and 5.5 is refused
    // rather than rounded.
    if (engine::isWholeNumber(field.type) && value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::trunc(number) != number)
            return refused(u"дробное число в поле целых чисел"_s);
    }
    // Comes from a logical cell or from the words True and False; without this test it would go on
    // to checkedValue() as a value for a number field.
    if (engine::isWholeNumber(field.type) && value.typeId() == QMetaType::Bool)
        return refused(u"логическое значение в поле чисел"_s);
    ImportedValue result;
    if (isTextColumn(field.type) && value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // A view into text, which therefore has to outlive it.
        const QStringView whole = dataset::withoutTrailingBlanks(text);
        // Most text fits as it is and is taken without a copy.
        if (whole.size() != text.size() || (field.size > 0 && whole.size() > field.size)) {
            QString fitted = dataset::fittedText(whole, field.size);
            // The lengths are compared after trailing blanks are removed, so losing only blanks is
            // not reported as a cut. With size 5, "abcde  " counts as 5 characters and keeps the
            // normal status, while a text of 8 is marked as cut. A size of 0 sets no limit in the
            // test above.
            if (whole.size() > fitted.size()) {
                result.status = ImportedValue::Status::Cut;
                result.reason = u"обрезано до %1 символов (было %2)"_s.arg(field.size).arg(whole.size());
            }
            value = std::move(fitted);
        }
    }
    try {
        // Runs last, on the text already fitted. A refusal here replaces the result, including a
        // cut noted before.
        result.value = dataset::checkedValue(field, value);
    } catch (const engine::Error& error) {
        return refused(error.message());
    }
    return result;
}

// Shows the cell as the sheet has it: "Null" stays a word and text is neither trimmed nor cut,
// unlike in importValue().
QString cellDisplay(const SheetCell& cell)
{
    switch (cell.kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
    case Kind::Error:
        return cell.text;
    case Kind::Number:
        return cellText(cell.number);
    case Kind::Boolean:
        return cell.number != 0 ? u"True"_s : u"False"_s;
    case Kind::Date:
        return cellText(cell.moment.date());
    case Kind::DateTime:
        return cellText(cell.moment);
    case Kind::Uncalculated:
        return u"(формула)"_s;
    }
    return {};
}

} // namespace office
