/*
 * Describes the eight registers and works out the columns of their working copies. The chains tie
 * each tab to its table and to the named objects that serve it, and findRegister doubles as the
 * test of whether a table is a register at all. Working copy columns are not listed separately:
 * they are derived from the table's schema, with the identity moved last and a short list of
 * differences applied on top.
 */
#include "data-model/registers.h"

#include "data-model/error.h"
#include "data-model/schema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace datamodel {

// Object numbers follow two different counts. Grids are numbered by page, while report sources
// carry the opening order and engine tables, providers, working copies and data sources the
// opening order plus one. Page 5 (ZZU) opens sixth, so it has wwDBGrid5 but frDBDataSet6 and
// ACRTable7; page 6 has wwDBGrid6, frDBDataSet5 and ACRTable6.
const std::vector<RegisterChain>& registerChains()
{
    // clang-format off
    static const std::vector<RegisterChain> chains = {
        {1, 1, u"tabDates"_s, u"Приборы учета тепловой энергии (технический учет)"_s, u"UCHET"_s,
         u"ACRTable2"_s, u"DataSetProvider2"_s, u"ClientDataSet2"_s, u"wwDataSource2"_s, u"wwDBGrid1"_s, u"frDBDataSet1"_s, true},
        {2, 2, u"tabFonts"_s, u"Приборы учета тепловой энергии (коммерческий учет)"_s, u"UCHET1"_s,
         u"ACRTable3"_s, u"DataSetProvider3"_s, u"ClientDataSet3"_s, u"wwDataSource3"_s, u"wwDBGrid2"_s, u"frDBDataSet2"_s, true},
        {3, 3, u"tabNotes"_s, u"Приборы учета топливо - энергетических ресурсов"_s, u"UCHET2"_s,
         u"ACRTable4"_s, u"DataSetProvider4"_s, u"ClientDataSet4"_s, u"wwDataSource4"_s, u"wwDBGrid3"_s, u"frDBDataSet3"_s, true},
        {4, 4, u"tabSearch"_s, u"Оснащение основного оборудования автоматическими регуляторами"_s, u"UCHET3"_s,
         u"ACRTable5"_s, u"DataSetProvider5"_s, u"ClientDataSet5"_s, u"wwDataSource5"_s, u"wwDBGrid4"_s, u"frDBDataSet4"_s, true},
        {5, 6, u"tabPrint"_s, u"Оснащение котлоагрегатов запально -защитными устройствами ЗЗУ (ЗУ)"_s, u"ZZU"_s,
         u"ACRTable7"_s, u"DataSetProvider7"_s, u"ClientDataSet7"_s, u"wwDataSource7"_s, u"wwDBGrid5"_s, u"frDBDataSet6"_s, true},
        {6, 5, u"tabHighlighting"_s, u"Оснащение основного оборудования техническими защитами"_s, u"UCHET4"_s,
         u"ACRTable6"_s, u"DataSetProvider6"_s, u"ClientDataSet6"_s, u"wwDataSource6"_s, u"wwDBGrid6"_s, u"frDBDataSet5"_s, true},
        {7, 7, u"tabTemplates"_s, u"Список персонала цеха ТАИ и АСУ ТП"_s, u"Personal"_s,
         u"ACRTable8"_s, u"DataSetProvider8"_s, u"ClientDataSet8"_s, u"wwDataSource8"_s, u"wwDBGrid7"_s, u"frDBDataSet7"_s, false},
        {8, 8, u"tabAutoComplete"_s, u"Автоматизированные системы управления технологическими процессами"_s, u"ASUTP"_s,
         u"ACRTable9"_s, u"DataSetProvider9"_s, u"ClientDataSet9"_s, u"wwDataSource9"_s, u"wwDBGrid8"_s, u"frDBDataSet8"_s, true},
    };
    // clang-format on
    return chains;
}

const RegisterChain* findRegister(const QString& table)
{
    for (const RegisterChain& chain : registerChains())
        if (engine::sameName(chain.table, table))
            return &chain;
    return nullptr;
}

QString identityColumn()
{
    return u"N"_s;
}
QString rowNumberColumn()
{
    return u"НомерПП"_s;
}

namespace {

// Where a working copy differs from its table beyond the identity moved last.
struct WorkingCopyDifference
{
    QString table;
    // A given order replaces the whole column list, so a column missing from it would vanish from
    // the working copy.
    QStringList order = {}; // the full order without the identity; empty: the table's order
    QString narrowedColumn = {};
    int narrowedWidth = 0;
};

// For UCHET2 the one real change is "УчетНомер", which the table stores before "Тип2" and the
// working copy places after "ДатаИзготовления2". Registers not named here keep their table's order
// and widths.
const std::vector<WorkingCopyDifference>& workingCopyDifferences()
{
    static const std::vector<WorkingCopyDifference> differences = {
        {u"UCHET2"_s,
         {rowNumberColumn(), u"КодВида"_s, u"ИзмерПараметр"_s, u"ГдеИзмеряется"_s, u"ПределИзмерения"_s, u"Тип1"_s,
          u"Погрешность1"_s, u"Завод№1"_s, u"ДатаИзготовления1"_s, u"Тип2"_s, u"Погрешность2"_s, u"Завод№2"_s,
          u"ДатаИзготовления2"_s, u"УчетНомер"_s, u"Pp"_s, u"Tp"_s, u"P"_s}},
        // The table holds 150 characters, but the working copy cuts a position to 100.
        {u"Personal"_s, {}, u"Должность"_s, 100},
    };
    return differences;
}

} // namespace

std::vector<engine::Field> workingCopyFields(const QString& table)
{
    // findTable alone would also accept reference and configuration tables, so the register test
    // comes first; both failures end in the same error.
    const TableSchema* schema = findRegister(table) ? findTable(table) : nullptr;
    if (!schema)
        throw datamodel::Error(u"Таблица \"%1\" не является журналом учета"_s.arg(table));

    std::vector<engine::Field> fields;
    engine::Field identity;
    for (const engine::Field& f : schema->fields) {
        if (engine::sameName(f.name, identityColumn()))
            identity = f;
        else
            fields.push_back(f);
    }
    const auto difference =
        std::find_if(workingCopyDifferences().begin(), workingCopyDifferences().end(),
                     [&](const WorkingCopyDifference& d) { return engine::sameName(d.table, table); });
    if (difference != workingCopyDifferences().end()) {
        if (!difference->order.isEmpty())
            fields = fieldsInOrder(table, difference->order);
        // Narrowing follows the reordering because fieldsInOrder returns new fields with the
        // table's widths. These are copies: "Должность" becomes 100 here and stays 150 in the
        // schema.
        for (engine::Field& f : fields)
            if (engine::sameName(f.name, difference->narrowedColumn))
                f.size = difference->narrowedWidth;
    }
    // Added after the differences, since a replacement order leaves the identity out.
    fields.push_back(identity);
    return fields;
}

} // namespace datamodel
