/*
 * Supplies the stored names of the configuration tables and columns, and the rights as lists of
 * stems. RightsPair turns a stem into its two columns: "Отчеты" gives "Отчеты1" and "Отчеты2".
 */
#include "data-model/configuration.h"

#include "data-model/registers.h"

using namespace Qt::StringLiterals;

namespace datamodel {

QString departmentsTable()
{
    return u"Pred"_s;
}
QString usersTable()
{
    return u"Clients"_s;
}
QString metrologistsTable()
{
    return u"Clients1"_s;
}
QString byDepartmentIndex()
{
    return u"a"_s;
}

QString departmentCodeColumn()
{
    return u"Number"_s;
}
QString departmentColumn()
{
    return u"Предприятие"_s;
}
QString databasePathColumn()
{
    return u"ПутьКБазеДанных"_s;
}
QString userNumberColumn()
{
    // Taken from the registers, so a change of their row number column carries over here.
    return rowNumberColumn();
}
QString userNameColumn()
{
    return u"Пользователь"_s;
}
QString passwordColumn()
{
    return u"Пароль"_s;
}

const std::vector<RightsPair>& workstationRights()
{
    static const std::vector<RightsPair> rights = {
        {u"Справочники"_s},
        {u"ПараметрыПриборов"_s},
        {u"УчетПриборов"_s},
        {u"Отчеты"_s},
    };
    return rights;
}

// "Справочники" and "Отчеты" are also workstation rights, so a stem alone does not tell which user
// table is meant.
const std::vector<RightsPair>& metrologistRights()
{
    static const std::vector<RightsPair> rights = {
        {u"БазаДанных"_s},           {u"Приборы"_s},     {u"Справочники"_s}, {u"Отчеты"_s},
        {u"НормативныеДокументы"_s}, {u"ПланГрафики"_s}, {u"Кадры"_s},
    };
    return rights;
}

} // namespace datamodel
