/*
 * Builds the list of value sources whose tables a department database opens, one entry for each
 * register column in openingOrder(). Every column is looked up in the data model, and one without
 * a source raises an error, so the list is either complete or not made at all. The result keeps
 * the order of the columns, and DepartmentDatabase pairs its open tables with these entries by
 * position.
 */
#include "workstation/session/private/referenceobjects.h"
#include "workstation/session/error.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

namespace {

struct Column
{
    QString registerTable;
    QString registerColumn;
};

// The opening order of the table objects, by the column each one feeds. Every value source of
// the data model has its object: the second brand of UCHET4 among them, which makes 41.
const std::vector<Column>& openingOrder()
{
    // The position of a row is the opening position of its table. The rows are not grouped by
    // register: UCHET2.КодВида stands between two columns of UCHET1.
    static const std::vector<Column> columns = {
        {u"UCHET"_s, u"ГдеИзмеряется"_s},
        {u"UCHET"_s, u"КодВида"_s},
        {u"UCHET"_s, u"Тип1"_s},
        {u"UCHET"_s, u"Тип2"_s},
        {u"UCHET1"_s, u"КодВида"_s},
        {u"UCHET2"_s, u"КодВида"_s},
        {u"UCHET1"_s, u"Тип1"_s},
        {u"UCHET1"_s, u"Тип2"_s},
        {u"UCHET2"_s, u"Тип1"_s},
        {u"UCHET2"_s, u"Тип2"_s},
        {u"UCHET3"_s, u"Тип1"_s},
        {u"UCHET4"_s, u"Тип1"_s},
        {u"UCHET4"_s, u"Тип2"_s},
        {u"UCHET"_s, u"ИзмерПараметр"_s},
        {u"UCHET1"_s, u"Трубопровод"_s},
        {u"UCHET1"_s, u"Потребитель"_s},
        {u"UCHET2"_s, u"ИзмерПараметр"_s},
        {u"UCHET2"_s, u"ГдеИзмеряется"_s},
        {u"UCHET3"_s, u"ОсновноеОборудование"_s},
        {u"UCHET3"_s, u"АвтоРегулятор"_s},
        {u"UCHET3"_s, u"ТипРегулятора"_s},
        {u"UCHET3"_s, u"РегулируемыеПараметры"_s},
        {u"ZZU"_s, u"НаименованиеКотлоагрегата"_s},
        {u"ZZU"_s, u"ТипЗЗУ"_s},
        {u"ZZU"_s, u"ТипЗУ"_s},
        {u"ZZU"_s, u"ТипЗГА"_s},
        {u"ZZU"_s, u"ТипЗФакела"_s},
        {u"UCHET4"_s, u"ОсновноеОборудование"_s},
        {u"UCHET4"_s, u"НаименТехЗащиты"_s},
        {u"UCHET4"_s, u"ТипТехЗащиты"_s},
        {u"UCHET4"_s, u"Логика"_s},
        {u"UCHET4"_s, u"УставкаСрабЗащиты"_s},
        {u"UCHET4"_s, u"УставкаСрабСигнал"_s},
        {u"Personal"_s, u"Должность"_s},
        {u"Personal"_s, u"Тип"_s},
        {u"Personal"_s, u"ОператРемонтный"_s},
        {u"Personal"_s, u"Оборудование"_s},
        {u"ASUTP"_s, u"НаименованиеАСУ"_s},
        {u"ASUTP"_s, u"Разработчик"_s},
        {u"ASUTP"_s, u"КотроллерыАСУ"_s},
        {u"ASUTP"_s, u"ТипПО"_s},
    };
    return columns;
}

} // namespace

const std::vector<datamodel::ValueSource>& referenceObjects()
{
    // Built on the first call and shared afterwards. If the lambda throws, the static stays
    // uninitialized and the next call builds the list anew.
    static const std::vector<datamodel::ValueSource> objects = [] {
        std::vector<datamodel::ValueSource> sources;
        for (const Column& c : openingOrder()) {
            const datamodel::ValueSource* source = datamodel::findValueSource(c.registerTable, c.registerColumn);
            // Stops at the first column without a source, and the message names it, for example
            // UCHET.Тип1.
            if (!source)
                throw session::Error(
                    u"Столбец %1.%2 не берет значения из справочника"_s.arg(c.registerTable, c.registerColumn));
            // Stored as a copy, so the list does not depend on the pointer that the lookup
            // returned.
            sources.push_back(*source);
        }
        return sources;
    }();
    return objects;
}

} // namespace orvanta::session
