/*
 * Holds the descriptions of the reference lists as constant data and finds them by table name.
 * Each set is built on its first call and kept for the life of the program, so the references and
 * pointers handed out stay valid. The two-column lists feed both the reference page's lists here
 * and the department tables of the schema, so one row changes the stored layout and the page
 * together. The kinds and models have descriptions of their own, which the page's lists also draw
 * on.
 */
#include "data-model/referencelists.h"
#include "data-model/registers.h"

using namespace Qt::StringLiterals;

namespace datamodel {

namespace {
constexpr auto Int32 = engine::FieldType::Integer;
constexpr auto Int64 = engine::FieldType::BigInt;
} // namespace

// Width becomes the size of the stored text column and index the name of the index on the sequence
// column, so editing either changes the table layout, while title is only a heading. MestoUstanov
// alone keeps its sequence in "Number"; the other lists use rowNumberColumn(). ARU alone has a
// BigInt sequence and an empty index name, for which no index is created.
const std::vector<TwoColumnList>& twoColumnLists()
{
    // clang-format off
    static const std::vector<TwoColumnList> lists = {
        // table, sequence column, its type, value column, width, index, title
        {u"MestoUstanov"_s, u"Number"_s, Int32, u"Место установки"_s, 50, u"Index_7484"_s, u"Место установки"_s},
        {u"Parametr"_s, rowNumberColumn(), Int32, u"ИзмеряемыйПараметр"_s, 50, u"Index_6065"_s, u"Измеряемый параметр"_s},
        {u"Truba"_s, rowNumberColumn(), Int32, u"НаименованиеТрубопровода"_s, 100, u"Index_5134"_s, u"Наименование трубопровода"_s},
        {u"Potrbeotel"_s, rowNumberColumn(), Int32, u"Потребитель"_s, 50, u"Index_5782"_s, u"Потребитель"_s},
        {u"UstavkaSegnal"_s, rowNumberColumn(), Int32, u"УставкаСигнализации"_s, 50, u"Index_6048"_s, u"Уставка срабатывания сигнализации"_s},
        {u"TipRegul"_s, rowNumberColumn(), Int32, u"ТипРегулятора"_s, 50, u"Index_7613"_s, u"Тип регулятора"_s},
        {u"RegParametr"_s, rowNumberColumn(), Int32, u"РегулПараметры"_s, 50, u"Index_9692"_s, u"Регулируемые параметры"_s},
        {u"OsnOborudov"_s, rowNumberColumn(), Int32, u"ОсновноеОборудование"_s, 50, u"Index_8922"_s, u"Основное оборудование"_s},
        {u"NameKotloagregat"_s, rowNumberColumn(), Int32, u"НаименованиеКотлоагрегата"_s, 50, u"Index_9956"_s, u"Наименование котлоагрегата"_s},
        {u"TipZZU"_s, rowNumberColumn(), Int32, u"ТипЗЗУ"_s, 30, u"Index_8815"_s, u"Тип ЗЗУ"_s},
        {u"TipZU"_s, rowNumberColumn(), Int32, u"ТипЗУ"_s, 30, u"Index_3364"_s, u"Тип ЗУ"_s},
        {u"TipArmaturi"_s, rowNumberColumn(), Int32, u"ТипАрматуры"_s, 30, u"Index_5620"_s, u"Тип аппаратуры"_s},
        {u"TipFakela"_s, rowNumberColumn(), Int32, u"ТипФакела"_s, 30, u"Index_9903"_s, u"Тип факела"_s},
        {u"NameTexZashiti"_s, rowNumberColumn(), Int32, u"НаименованиеТехЗащиты"_s, 50, u"Index_4479"_s, u"Наименование технологической защиты"_s},
        {u"TipTexZashit"_s, rowNumberColumn(), Int32, u"ТипАрматурыТехЗащиты"_s, 50, u"Index_3878"_s, u"Тип аппатуры технологической защиты"_s},
        {u"LogikaZashit"_s, rowNumberColumn(), Int32, u"ЛогикаЗащиты"_s, 50, u"Index_3925"_s, u"Логика работы защиты"_s},
        {u"Deapazon"_s, rowNumberColumn(), Int32, u"Диапазон"_s, 30, u"a"_s, u"Диапазон"_s},
        {u"UstavkaZashit"_s, rowNumberColumn(), Int32, u"УставкаЗащиты"_s, 50, u"Index_7387"_s, u"Уставка срабатывания защиты"_s},
        {u"ARU"_s, rowNumberColumn(), Int64, u"НаименованиеАР"_s, 100, QString(), u"Наименование автоматических регуляторов"_s},
        {u"Dolgnost"_s, rowNumberColumn(), Int32, u"Должность"_s, 100, u"a"_s, u"Должность"_s},
        {u"TipObrazov"_s, rowNumberColumn(), Int32, u"ТипОбразования"_s, 30, u"Index_994"_s, u"Тип образования"_s},
        {u"OperRemont"_s, rowNumberColumn(), Int32, u"ОперативныйРемонтный"_s, 50, u"Index_1692"_s, u"Оперативный\\Ремонтный"_s},
        {u"ObslujOborudov"_s, rowNumberColumn(), Int32, u"КакоеОборОбслуживает"_s, 50, u"Index_4037"_s, u"Какое оборудование обслуживает"_s},
        {u"NameASUTP"_s, rowNumberColumn(), Int32, u"НаименованиеАСУТП"_s, 100, u"Index_1137"_s, u"Наименование АСУ ТП"_s},
        {u"RazrabotASUTP"_s, rowNumberColumn(), Int32, u"РазработчикАСУТП"_s, 100, u"Index_9781"_s, u"Разработчик АСУ ТП"_s},
        {u"KontrolASUTP"_s, rowNumberColumn(), Int32, u"КотроллерыАСУТП"_s, 100, u"Index_8662"_s, u"Котроллеры АСУ ТП"_s},
        {u"TipVerhUrovny"_s, rowNumberColumn(), Int32, u"ТипВерхнегоУровня"_s, 50, u"Index_4577"_s, u"Тип ПО верхнего уровня"_s},
    };
    // clang-format on
    return lists;
}

// Compares names by engine::sameName, the same rule as the other lookups, and gives nullptr for a
// table outside the 27, including VidIzmeren, Marki and Factory.
const TwoColumnList* findTwoColumnList(const QString& table)
{
    for (const TwoColumnList& list : twoColumnLists())
        if (engine::sameName(list.table, table))
            return &list;
    return nullptr;
}

// The table, column and index names must agree with kindsTable() in the schema, which spells them
// out again. "VidIzmeren" is both the table and its name column. The shown width of 50 is narrower
// than the 60 characters stored.
const KindList& kindList()
{
    static const KindList kinds = {
        .table = u"VidIzmeren"_s,
        .index = u"b"_s,
        .codeColumn = u"N"_s,
        .nameColumn = u"VidIzmeren"_s,
        .groupColumn = u"Namber"_s,
        .shownGroup = 1,
        .hiddenInPicker = {u"Namber"_s, u"Kod"_s},
        .codeLabel = u"Код"_s,
        .codeWidth = 3,
        .nameLabel = u"Вид измерения"_s,
        .nameWidth = 50,
    };
    return kinds;
}

// Only referenceTitle reaches the reference page; pickerTitle heads the same column elsewhere.
// Index "a" and the three column names have to match those declared by modelsTable().
const ModelList& modelList()
{
    static const ModelList models = {
        .table = u"Marki"_s,
        .index = u"a"_s,
        .sequenceColumn = u"NRec"_s,
        .nameColumn = u"NameMarki"_s,
        .countColumn = u"Всего"_s,
        .referenceTitle = u"Марки приборов"_s,
        .pickerTitle = u"Тип прибора"_s,
    };
    return models;
}

const std::vector<ReferencePageList>& referencePageLists()
{
    // The lambda fills the vector once, and the static keeps the result. A row such as TipZU
    // becomes index "Index_3364", sequence column "НомерПП" titled "№ п.п.", value column "ТипЗУ"
    // titled "Тип ЗУ", renumbered. ARU passes its empty index on, so it is shown in stored order.
    static const std::vector<ReferencePageList> lists = [] {
        const QString sequenceTitle = u"№ п.п."_s;
        std::vector<ReferencePageList> all;
        for (const TwoColumnList& l : twoColumnLists())
            all.push_back({l.table, l.index, l.sequenceColumn, sequenceTitle, l.valueColumn, l.title, true});
        const KindList& k = kindList();
        // Kind codes are what registers store: sorting never renumbers them.
        all.push_back({k.table, k.index, k.codeColumn, k.codeLabel, k.nameColumn, k.nameLabel, false});
        const ModelList& m = modelList();
        all.push_back({m.table, m.index, m.sequenceColumn, sequenceTitle, m.nameColumn, m.referenceTitle, true});
        // With no sequence column there is nothing to renumber, hence false; index "q" is on the
        // manufacturer's name itself.
        all.push_back(
            {u"Factory"_s, u"q"_s, QString(), QString(), u"Завод - изготовитель"_s, u"Завод - изготовитель"_s, false});
        return all;
    }();
    return lists;
}

// Unlike findTwoColumnList, this also finds the last three lists; nullptr means the reference page
// does not show the table.
const ReferencePageList* findReferencePageList(const QString& table)
{
    for (const ReferencePageList& list : referencePageLists())
        if (engine::sameName(list.table, table))
            return &list;
    return nullptr;
}

} // namespace datamodel
