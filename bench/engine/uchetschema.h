/*
 * Builds the schema of the UCHET table from a list of columns and two indexes of one column each,
 * returned by value so that each caller has its own copy.
 */
#pragma once

#include "platform/engine/schema.h"

// The layout of the largest register, as the engine benchmarks fill it.
namespace bench {

inline engine::TableSchema uchetSchema()
{
    using engine::FieldType;
    // Only Char columns carry a width, such as 50 for ИзмерПараметр; the other types go through
    // plain, which sets the size to 0.
    const auto text = [](const char* name, int size) {
        return engine::Field{QString::fromUtf8(name), FieldType::Char, size};
    };
    const auto plain = [](const char* name, FieldType type) { return engine::Field{QString::fromUtf8(name), type, 0}; };
    return {
        QStringLiteral("UCHET"),
        {plain("N", FieldType::AutoInc), plain("НомерПП", FieldType::Integer), plain("КодВида", FieldType::Integer),
         text("ИзмерПараметр", 50), text("ГдеИзмеряется", 100), text("ПределИзмерения", 12), text("Тип1", 30),
         text("Погрешность1", 5), plain("ДатаИзготовления1", FieldType::Date), text("Завод№1", 20), text("Тип2", 30),
         text("Погрешность2", 5), text("Завод№2", 20), plain("ДатаИзготовления2", FieldType::Date),
         plain("УчетНомер", FieldType::Integer), text("Pp", 20), text("Tp", 20), text("P", 20)},
        {{QStringLiteral("a"), {QStringLiteral("НомерПП")}}, {QStringLiteral("b"), {QStringLiteral("ГдеИзмеряется")}}}};
}

} // namespace bench
