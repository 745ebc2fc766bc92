/*
 * Keeps the fixed list that pairs a register column with the reference table and column its value
 * is picked from, and answers lookups over it in both directions. The list is built on the first
 * call to valueSources() and lives until the program ends; the other functions scan it from the
 * top, so its row order is also the order of their results. Names are compared through
 * engine::sameName, not with ==, on both the register and the reference side. findValueSource
 * hands out a pointer into the list, while the two functions that return vectors hand out copies.
 */
#include "data-model/valuesources.h"

#include "platform/engine/schema.h"

using namespace Qt::StringLiterals;

namespace datamodel {

// The static is initialised once, even when several threads make the first call together, and is
// const afterwards, so references and pointers into it stay valid. A register and column pair has
// to appear in one row only, because findValueSource stops at the first match. A reference column
// may serve many rows, and its name often differs from the register's: ZZU.ТипЗГА takes its value
// from TipArmaturi.ТипАрматуры.
const std::vector<ValueSource>& valueSources()
{
    // clang-format off
    static const std::vector<ValueSource> sources = {
        // register, register column, reference table, reference column
        {u"UCHET"_s, u"КодВида"_s, u"VidIzmeren"_s, u"N"_s},
        {u"UCHET"_s, u"ИзмерПараметр"_s, u"Parametr"_s, u"ИзмеряемыйПараметр"_s},
        {u"UCHET"_s, u"ГдеИзмеряется"_s, u"MestoUstanov"_s, u"Место установки"_s},
        {u"UCHET"_s, u"Тип1"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET"_s, u"Тип2"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET1"_s, u"КодВида"_s, u"VidIzmeren"_s, u"N"_s},
        {u"UCHET1"_s, u"Трубопровод"_s, u"Truba"_s, u"НаименованиеТрубопровода"_s},
        {u"UCHET1"_s, u"Потребитель"_s, u"Potrbeotel"_s, u"Потребитель"_s},
        {u"UCHET1"_s, u"Тип1"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET1"_s, u"Тип2"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET2"_s, u"КодВида"_s, u"VidIzmeren"_s, u"N"_s},
        {u"UCHET2"_s, u"ИзмерПараметр"_s, u"Parametr"_s, u"ИзмеряемыйПараметр"_s},
        {u"UCHET2"_s, u"ГдеИзмеряется"_s, u"MestoUstanov"_s, u"Место установки"_s},
        {u"UCHET2"_s, u"Тип1"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET2"_s, u"Тип2"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET3"_s, u"ОсновноеОборудование"_s, u"OsnOborudov"_s, u"ОсновноеОборудование"_s},
        {u"UCHET3"_s, u"АвтоРегулятор"_s, u"ARU"_s, u"НаименованиеАР"_s},
        {u"UCHET3"_s, u"ТипРегулятора"_s, u"TipRegul"_s, u"ТипРегулятора"_s},
        {u"UCHET3"_s, u"РегулируемыеПараметры"_s, u"RegParametr"_s, u"РегулПараметры"_s},
        {u"UCHET3"_s, u"Тип1"_s, u"Marki"_s, u"NameMarki"_s},
        {u"ZZU"_s, u"НаименованиеКотлоагрегата"_s, u"NameKotloagregat"_s, u"НаименованиеКотлоагрегата"_s},
        {u"ZZU"_s, u"ТипЗЗУ"_s, u"TipZZU"_s, u"ТипЗЗУ"_s},
        {u"ZZU"_s, u"ТипЗУ"_s, u"TipZU"_s, u"ТипЗУ"_s},
        {u"ZZU"_s, u"ТипЗГА"_s, u"TipArmaturi"_s, u"ТипАрматуры"_s},
        {u"ZZU"_s, u"ТипЗФакела"_s, u"TipFakela"_s, u"ТипФакела"_s},
        {u"UCHET4"_s, u"ОсновноеОборудование"_s, u"OsnOborudov"_s, u"ОсновноеОборудование"_s},
        {u"UCHET4"_s, u"НаименТехЗащиты"_s, u"NameTexZashiti"_s, u"НаименованиеТехЗащиты"_s},
        {u"UCHET4"_s, u"ТипТехЗащиты"_s, u"TipTexZashit"_s, u"ТипАрматурыТехЗащиты"_s},
        {u"UCHET4"_s, u"Логика"_s, u"LogikaZashit"_s, u"ЛогикаЗащиты"_s},
        {u"UCHET4"_s, u"Тип1"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET4"_s, u"Тип2"_s, u"Marki"_s, u"NameMarki"_s},
        {u"UCHET4"_s, u"УставкаСрабЗащиты"_s, u"UstavkaZashit"_s, u"УставкаЗащиты"_s},
        {u"UCHET4"_s, u"УставкаСрабСигнал"_s, u"UstavkaSegnal"_s, u"УставкаСигнализации"_s},
        {u"Personal"_s, u"Должность"_s, u"Dolgnost"_s, u"Должность"_s},
        {u"Personal"_s, u"Тип"_s, u"TipObrazov"_s, u"ТипОбразования"_s},
        {u"Personal"_s, u"ОператРемонтный"_s, u"OperRemont"_s, u"ОперативныйРемонтный"_s},
        {u"Personal"_s, u"Оборудование"_s, u"ObslujOborudov"_s, u"КакоеОборОбслуживает"_s},
        {u"ASUTP"_s, u"НаименованиеАСУ"_s, u"NameASUTP"_s, u"НаименованиеАСУТП"_s},
        {u"ASUTP"_s, u"Разработчик"_s, u"RazrabotASUTP"_s, u"РазработчикАСУТП"_s},
        {u"ASUTP"_s, u"КотроллерыАСУ"_s, u"KontrolASUTP"_s, u"КотроллерыАСУТП"_s},
        {u"ASUTP"_s, u"ТипПО"_s, u"TipVerhUrovny"_s, u"ТипВерхнегоУровня"_s},
    };
    // clang-format on
    return sources;
}

// Both names must match, since columns such as Тип1 occur in several registers. For example, UCHET
// with Тип2 gives the Marki.NameMarki row, while UCHET3 with Тип2 gives nullptr, as that register
// lists Тип1 alone. The caller must not delete the result.
const ValueSource* findValueSource(const QString& registerTable, const QString& registerColumn)
{
    // Iterating by reference matters here: the address returned must be that of the list's own
    // element, not of a loop copy that dies on return.
    for (const ValueSource& s : valueSources())
        if (engine::sameName(s.registerTable, registerTable) && engine::sameName(s.registerColumn, registerColumn))
            return &s;
    return nullptr;
}

// ZZU, for instance, yields five rows, from НаименованиеКотлоагрегата to ТипЗФакела. An unknown
// register yields an empty vector, not an error.
std::vector<ValueSource> valueSourcesOf(const QString& registerTable)
{
    std::vector<ValueSource> result;
    for (const ValueSource& s : valueSources())
        if (engine::sameName(s.registerTable, registerTable))
            result.push_back(s);
    return result;
}

// The reverse lookup: one register can come back more than once. Marki yields nine rows, two each
// for UCHET, UCHET1, UCHET2 and UCHET4 and one for UCHET3.
std::vector<ValueSource> columnsFedBy(const QString& referenceTable)
{
    std::vector<ValueSource> result;
    for (const ValueSource& s : valueSources())
        if (engine::sameName(s.referenceTable, referenceTable))
            result.push_back(s);
    return result;
}

} // namespace datamodel
