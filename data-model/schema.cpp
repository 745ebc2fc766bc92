/*
 * Declares the stored layout of the configuration and department databases and looks tables and
 * fields up in it. Small builders each produce one table or group of tables, some from literal
 * rows and others from the descriptions of the reference lists, instruments and rights, and the
 * two public lists join them in a fixed order. Both lists are built on first use and never changed
 * afterwards, so findTable can hand out pointers into them. fieldsInOrder builds on findTable and
 * returns copies, which callers may alter freely.
 */
#include "data-model/schema.h"

#include "data-model/changehistory.h"
#include "data-model/configuration.h"
#include "data-model/error.h"
#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "data-model/registers.h"

using namespace Qt::StringLiterals;

namespace datamodel {

namespace {

// Short names for the field types keep the column rows below readable. In those rows a number
// after Text is the width in characters; the other types give no size.
constexpr auto Auto = FieldType::AutoInc;
constexpr auto Int16 = FieldType::SmallInt;
constexpr auto Int32 = FieldType::Integer;
constexpr auto Text = FieldType::Char;
constexpr auto Date = FieldType::Date;
constexpr auto Stamp = FieldType::DateTime;
constexpr auto Bool = FieldType::Boolean;

// A user table: number, department, name, password, then the rights pairs in stored order.
TableSchema userTable(const QString& name, const std::vector<RightsPair>& rights)
{
    // The password column must hold at least the 50 characters of a hashed password. A narrower
    // one could not keep the whole stored form, and isHashedForm accepts only the exact length.
    TableSchema t{name,
                  {{userNumberColumn(), Int32},
                   {departmentColumn(), Text, 50},
                   {userNameColumn(), Text, 50},
                   {passwordColumn(), Text, 50}},
                  {{byDepartmentIndex(), {departmentColumn()}}}};
    // Each pair adds two yes/no columns, access before change, so three pairs would give 4 + 6 =
    // 10 columns. Reordering the rights therefore reorders the stored columns as well.
    for (const RightsPair& pair : rights) {
        t.fields.push_back({pair.accessColumn(), Bool});
        t.fields.push_back({pair.changeColumn(), Bool});
    }
    return t;
}

// Each entry is a table name, its columns in stored order and its indexes. All eight begin with
// the engine-assigned identity and the row number. After that, like-named columns need not agree
// between tables: UCHET stores "ДатаИзготовления1" before "Завод№1" and UCHET1 after it, and
// "ИзмерПараметр" is 50 wide in UCHET but 100 in UCHET2. Find columns by name, not by position.
std::vector<TableSchema> registerTables()
{
    // Shared by seven of the registers. UCHET1 declares its own "a" instead, over six columns of
    // which the row number is the first.
    const Index rowNumberIndex{u"a"_s, {rowNumberColumn()}};
    // The order is that of openingOrder in registerChains(), not of the pages: UCHET4 comes before
    // ZZU. Index letters are plain names and follow no column order; in UCHET "h" is on the first
    // manufacturing date and "g" on the second, and ASUTP has no "d".
    return {
        {u"UCHET"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"КодВида"_s, Int32},
          {u"ИзмерПараметр"_s, Text, 50},
          {u"ГдеИзмеряется"_s, Text, 100},
          {u"ПределИзмерения"_s, Text, 12},
          {u"Тип1"_s, Text, 30},
          {u"Погрешность1"_s, Text, 5},
          {u"ДатаИзготовления1"_s, Date},
          {u"Завод№1"_s, Text, 20},
          {u"Тип2"_s, Text, 30},
          {u"Погрешность2"_s, Text, 5},
          {u"Завод№2"_s, Text, 20},
          {u"ДатаИзготовления2"_s, Date},
          {u"УчетНомер"_s, Int32},
          {u"Pp"_s, Text, 20},
          {u"Tp"_s, Text, 20},
          {u"P"_s, Text, 20}},
         {rowNumberIndex,
          {u"b"_s, {u"ГдеИзмеряется"_s}},
          {u"c"_s, {u"КодВида"_s}},
          {u"d"_s, {u"ИзмерПараметр"_s}},
          {u"e"_s, {u"Тип1"_s}},
          {u"f"_s, {u"Тип2"_s}},
          {u"h"_s, {u"ДатаИзготовления1"_s}},
          {u"g"_s, {u"ДатаИзготовления2"_s}}}},
        {u"UCHET1"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"КодВида"_s, Int32},
          {u"Трубопровод"_s, Text, 100},
          {u"ВнутрДиаметрТруб"_s, Text, 20},
          {u"Потребитель"_s, Text, 50},
          {u"Тип1"_s, Text, 30},
          {u"Погрешность1"_s, Text, 5},
          {u"Завод№1"_s, Text, 20},
          {u"ДатаИзготовления1"_s, Date},
          {u"Тип2"_s, Text, 30},
          {u"Погрешность2"_s, Text, 5},
          {u"Завод№2"_s, Text, 20},
          {u"Диапазон"_s, Text, 20},
          {u"ДатаИзготовления2"_s, Date},
          {u"УчетНомер"_s, Int32},
          {u"Pp"_s, Text, 20},
          {u"Tp"_s, Text, 20},
          {u"P"_s, Text, 20}},
         {{u"a"_s,
           {rowNumberColumn(), u"ВнутрДиаметрТруб"_s, u"ДатаИзготовления1"_s, u"ДатаИзготовления2"_s, u"Потребитель"_s,
            u"КодВида"_s}}}},
        {u"UCHET2"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"КодВида"_s, Int32},
          {u"ИзмерПараметр"_s, Text, 100},
          {u"ГдеИзмеряется"_s, Text, 100},
          {u"ПределИзмерения"_s, Text, 12},
          {u"Тип1"_s, Text, 30},
          {u"Погрешность1"_s, Text, 5},
          {u"Завод№1"_s, Text, 20},
          {u"ДатаИзготовления1"_s, Date},
          {u"УчетНомер"_s, Int32},
          {u"Тип2"_s, Text, 30},
          {u"Погрешность2"_s, Text, 5},
          {u"Завод№2"_s, Text, 20},
          {u"ДатаИзготовления2"_s, Date},
          {u"Pp"_s, Text, 20},
          {u"Tp"_s, Text, 20},
          {u"P"_s, Text, 20}},
         {rowNumberIndex}},
        {u"UCHET3"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"ОсновноеОборудование"_s, Text, 50},
          {u"АвтоРегулятор"_s, Text, 50},
          {u"ТипРегулятора"_s, Text, 50},
          {u"ГодВвода"_s, Date},
          {u"РегулируемыеПараметры"_s, Text, 50},
          {u"КолКонурРрегулирования"_s, Int32},
          {u"Тип1"_s, Text, 30},
          {u"Количество"_s, Int32},
          {u"ДатаИзготовления1"_s, Date},
          {u"Завод№1"_s, Text, 20},
          {u"Примечание"_s, Text, 30}},
         {rowNumberIndex}},
        {u"UCHET4"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"ОсновноеОборудование"_s, Text, 100},
          {u"НаименТехЗащиты"_s, Text, 50},
          {u"ТипТехЗащиты"_s, Text, 50},
          {u"ГодВвода"_s, Date},
          {u"Логика"_s, Text, 30},
          {u"Тип1"_s, Text, 30},
          {u"Количество"_s, Int32},
          {u"Завод№1"_s, Text, 20},
          {u"ДатаИзготовления1"_s, Date},
          {u"Тип2"_s, Text, 30},
          {u"Диапазон"_s, Text, 20},
          {u"ДатаИзготовления2"_s, Date},
          {u"Завод№2"_s, Text, 20},
          {u"УставкаСрабЗащиты"_s, Text, 30},
          {u"УставкаСрабСигнал"_s, Text, 30},
          {u"Примечание"_s, Text, 50}},
         {rowNumberIndex}},
        {u"ZZU"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"НаименованиеКотлоагрегата"_s, Text, 100},
          {u"ГолелокКотла"_s, Int32},
          {u"РастопочныхГорелок"_s, Int32},
          {u"ТипЗЗУ"_s, Text, 20},
          {u"КоличествоЗЗУ"_s, Int32},
          {u"ГодУстановкиЗЗУ"_s, Date},
          {u"ТипЗУ"_s, Text, 20},
          {u"КоличествоЗУ"_s, Int32},
          {u"ГодУстановкиЗУ"_s, Date},
          {u"ТипЗГА"_s, Text, 20},
          {u"КоличествоЗГА"_s, Int32},
          {u"ГодУстановкиЗГА"_s, Date},
          {u"ТипЗФакела"_s, Text, 20},
          {u"КоличествоЗФакела"_s, Int32},
          {u"ГодУстановкиЗФакела"_s, Date},
          {u"Примечание"_s, Text, 30}},
         {rowNumberIndex}},
        {u"Personal"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"Фамилия"_s, Text, 50},
          {u"ГодРождения"_s, Date},
          {u"Должность"_s, Text, 150},
          {u"Образование"_s, Text, 30},
          {u"Тип"_s, Text, 30},
          {u"УчЗаведение"_s, Text, 50},
          {u"Специальность"_s, Text, 50},
          {u"ГодОкончания"_s, Date},
          {u"ДатаПоступления"_s, Date},
          {u"ОператРемонтный"_s, Text, 30},
          {u"Оборудование"_s, Text, 50},
          {u"ТелефонРабочий"_s, Text, 20},
          {u"ТелефонМобильный"_s, Text, 20}},
         {rowNumberIndex}},
        {u"ASUTP"_s,
         {{identityColumn(), Auto},
          {rowNumberColumn(), Int32},
          {u"НаименованиеАСУ"_s, Text, 50},
          {u"Разработчик"_s, Text, 50},
          {u"ДатаВвода"_s, Date},
          {u"КотроллерыАСУ"_s, Text, 50},
          {u"ВхАналоговых"_s, Int32},
          {u"ВыхАналоговых"_s, Int32},
          {u"ВхДискретных"_s, Int32},
          {u"ВыхДискретных"_s, Int32},
          {u"ТехЗащит"_s, Int32},
          {u"ТехБлокировок"_s, Int32},
          {u"ТехРегуляторов"_s, Int32},
          {u"ТипПО"_s, Text, 50},
          {u"КоличествоАРМ"_s, Int32}},
         {rowNumberIndex,
          {u"b"_s, {u"НаименованиеАСУ"_s}},
          {u"c"_s, {u"КотроллерыАСУ"_s}},
          {u"e"_s, {u"Разработчик"_s}}}},
    };
}

// TipZU, for example, becomes an Integer "НомерПП", a text "ТипЗУ" of 30 characters and the index
// "Index_3364" on "НомерПП".
TableSchema twoColumnTable(const TwoColumnList& list)
{
    TableSchema t{list.table, {{list.sequenceColumn, list.sequenceType}, {list.valueColumn, Text, list.width}}, {}};
    // ARU has an empty index name and must end up with no index rather than a nameless one.
    if (!list.index.isEmpty())
        t.indexes.push_back({list.index, {list.sequenceColumn}});
    return t;
}

// The names here repeat those in kindList() as literals, so renaming "N", "Namber", "Kod",
// "VidIzmeren" or index "b" has to be done in both places. The columns "1" to "7" are names made
// of digits, not positions: "1" is the eighth column.
TableSchema kindsTable()
{
    return {u"VidIzmeren"_s,
            {{u"N"_s, Int16},
             {u"Namber"_s, Int16},
             {u"Kod"_s, Int16},
             {u"VidIzmeren"_s, Text, 60},
             {u"Примечание"_s, Text, 30},
             {u"Всего"_s, Text, 5},
             {u"ВсегоОСИ"_s, Text, 5},
             {u"1"_s, Int32},
             {u"2"_s, Int32},
             {u"3"_s, Int32},
             {u"4"_s, Int32},
             {u"5"_s, Int32},
             {u"6"_s, Int32},
             {u"7"_s, Int32}},
            {{u"a"_s, {u"VidIzmeren"_s}}, {u"b"_s, {u"N"_s}}}};
}

// Of these 33 columns modelList() refers to three: "NRec", "NameMarki" and "Всего", which must
// keep the same spelling there. "ГодПоверки" and "ДатаПоверки" are DateTime fields, unlike the
// dates of the registers, which are Date. As in VidIzmeren, the columns "1" to "12" are named by
// digits and have to be looked up by name.
TableSchema modelsTable()
{
    return {u"Marki"_s,
            {{u"NRec"_s, Int32},
             {u"NameMarki"_s, Text, 40},
             {u"Всего"_s, Int32},
             {u"Примечание"_s, Text, 30},
             {u"Код СИ"_s, Text, 10},
             {u"Месяц"_s, Text, 12},
             {u"ГодПоверки"_s, Stamp},
             {u"Периодичность"_s, Text, 12},
             {u"КодПодразделения"_s, Int32},
             {u"1"_s, Int32},
             {u"2"_s, Int32},
             {u"3"_s, Int32},
             {u"4"_s, Int32},
             {u"5"_s, Int32},
             {u"6"_s, Int32},
             {u"7"_s, Int32},
             {u"8"_s, Int32},
             {u"9"_s, Int32},
             {u"10"_s, Int32},
             {u"11"_s, Int32},
             {u"12"_s, Int32},
             {u"ЕдиницаИзм"_s, Text, 20},
             {u"КлассТочности"_s, Text, 10},
             {u"НижПредел"_s, Text, 7},
             {u"ВерхПредел"_s, Text, 8},
             {u"Тип"_s, Text, 20},
             {u"Вид"_s, Int16},
             {u"Инвентарный"_s, Text, 30},
             {u"ТекущееСостояние"_s, Text, 30},
             {u"МестоУстановки"_s, Text, 50},
             {u"ДатаПоверки"_s, Stamp},
             {u"Годы"_s, Text, 4},
             {u"Индикатор"_s, Text, 3}},
            {{u"a"_s, {u"NRec"_s}}}};
}

// A single column serves as both the content and the index key, so the list opened by "q" is
// ordered by manufacturer name. The Factory entry of referencePageLists() repeats these names and
// has to match them.
TableSchema manufacturersTable()
{
    return {u"Factory"_s, {{u"Завод - изготовитель"_s, Text, 50}}, {{u"q"_s, {u"Завод - изготовитель"_s}}}};
}

// Only the field part of each instrument column reaches the schema; list and editor settings have
// no effect on storage. The order of instrumentColumns() becomes the stored order, and the index
// needs the register's sequence column to be among those fields.
TableSchema instrumentTable()
{
    const InstrumentRegister& instrument = instrumentRegister();
    TableSchema t{instrument.table, {}, {{instrument.index, {instrument.sequenceColumn}}}};
    for (const InstrumentColumn& c : instrumentColumns())
        t.fields.push_back(c.field);
    return t;
}

} // namespace

// The two user tables have the same first four columns and differ in name and in the rights pairs
// that follow. The departments table and both user tables each carry an index of the same name on
// the department column.
const std::vector<TableSchema>& configurationTables()
{
    static const std::vector<TableSchema> tables = {
        {departmentsTable(),
         {{departmentCodeColumn(), Int32}, {departmentColumn(), Text, 50}, {databasePathColumn(), Text, 100}},
         {{byDepartmentIndex(), {departmentColumn()}}}},
        userTable(usersTable(), workstationRights()),
        userTable(metrologistsTable(), metrologistRights()),
    };
    return tables;
}

const std::vector<TableSchema>& departmentTables()
{
    // Yields 40 tables: 8 registers, 27 two-column lists, then VidIzmeren, Marki, Factory, the
    // instruments and the change history. Nothing called while this list is being built may call
    // findTable or departmentTables, because re-entering the initialisation of a function's static
    // variable is undefined behaviour in C++.
    static const std::vector<TableSchema> tables = [] {
        std::vector<TableSchema> all = registerTables();
        for (const TwoColumnList& list : twoColumnLists())
            all.push_back(twoColumnTable(list));
        all.push_back(kindsTable());
        all.push_back(modelsTable());
        all.push_back(manufacturersTable());
        all.push_back(instrumentTable());
        all.push_back(historyTable());
        return all;
    }();
    return tables;
}

const TableSchema* findTable(const QString& name)
{
    // Configuration tables are searched first, so on equal names they would win over a department
    // table. Both addresses are taken before the loop starts, so the first call builds both lists
    // even when the name is found in the first. The array holds pointers to avoid copying the
    // lists, which would leave the returned address dangling.
    for (const auto* tables : {&configurationTables(), &departmentTables()})
        for (const TableSchema& t : *tables)
            if (engine::sameName(t.name, name))
                return &t;
    return nullptr;
}

// The result follows names, not the table: asking UCHET for "Тип1" and then "КодВида" gives the
// text field of 30 first and the Integer second. A repeated name gives a repeated field, and an
// empty list gives an empty result once the table is known to exist.
std::vector<Field> fieldsInOrder(const QString& table, const QStringList& names)
{
    const TableSchema* schema = findTable(table);
    if (!schema)
        throw datamodel::Error(u"Таблица \"%1\" не найдена"_s.arg(table));
    std::vector<Field> fields;
    for (const QString& name : names) {
        const int field = schema->fieldIndex(name);
        // One unknown name fails the whole call, so a misspelt column in a fixed order, such as
        // that of UCHET2's working copy, shows up as an error instead of a silently missing
        // column. The test also has to precede the cast below, which would turn a negative index
        // into a huge one.
        if (field < 0)
            throw datamodel::Error(u"В таблице \"%1\" нет поля \"%2\""_s.arg(schema->name, name));
        fields.push_back(schema->fields[std::size_t(field)]);
    }
    return fields;
}

} // namespace datamodel
