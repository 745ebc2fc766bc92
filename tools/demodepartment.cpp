/*
 * Fills an existing department database with invented rows. fillDemoDepartment() creates one Dice
 * and lends it to nine fillers, each of which opens one table and inserts rows that combine a
 * fixed plan with random picks. Because they share one generator, the calls and the draws inside
 * them form a single sequence: adding, removing or moving a draw changes the values that come
 * after it, in later tables too. Several fillers also take texts from the starting lists by
 * position, so the order of those lists matters.
 */
#include "tools/private/demodepartment.h"

#include "data-model/registers.h"
#include "platform/engine/databasewriter.h"
#include "tools/private/startingvalues.h"

#include <QDate>
#include <QDateTime>
#include <random>

using namespace Qt::StringLiterals;

namespace tools {

namespace {

// Deterministic choices, so the delivered file is the same on every machine.
class Dice
{
public:
    // Both ends are included, and low must not exceed high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    // The list must not be empty, because the upper bound would then be -1. A value repeated in
    // the list is drawn more often, which several fillers use as a weight.
    QString pick(const QStringList& values) { return values.at(between(0, int(values.size()) - 1)); }
    // Stopping at day 28 makes the date valid in every month and year, and lets later additions of
    // months or years keep the day unchanged.
    QDate date(int fromYear, int toYear) { return QDate(between(fromYear, toYear), between(1, 12), between(1, 28)); }
    // The first digit is drawn from 1 to 9, so the text keeps its full length as a number:
    // digits(5) lies between 10000 and 99999. A count of zero gives an empty text.
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + between(i == 0 ? 1 : 0, 9));
        return text;
    }

private:
    // The fixed seed restarts the sequence for each Dice, so two departments filled in one run
    // would get the same rows.
    std::mt19937 m_engine{20261221};
};

// Some callers index the result or cut it with mid(): an index needs the entry to exist, while
// mid() past the end just returns fewer entries. Shortening or reordering a starting list
// therefore changes the demo rows or breaks the fillers.
QStringList list(const QString& table)
{
    return startingValues(table);
}

// One measurement of the metering registers: what is measured where, with which instruments.
struct Measurement
{
    int kind;
    QString parameter;
    QString limit;
    // One row is written for each place, so four boilers turn one measurement into four rows.
    QStringList places;
    // Alternatives rather than a set: each row picks one sensor and one secondary, so neither list
    // may be empty.
    QStringList sensors;
    QStringList secondaries;
    // Copied unchanged into the columns Pp, Tp and P; an empty one is passed on as empty text.
    QString pp, tp, p;
};

// These names go into both the technical and the resource register. fillResourceMetering() also
// spells out boiler names where its list has other places or not all boilers, so a rename must be
// made there too.
const QStringList boilers = {u"Котел ст.№1"_s, u"Котел ст.№2"_s, u"Котел ст.№3"_s, u"Котел ст.№4"_s};
const QStringList turbines = {u"Турбина ст.№1"_s, u"Турбина ст.№2"_s, u"Турбина ст.№3"_s};

// Writes one row for each measurement at each of its places: ten measurements on four boilers, two
// on three turbines and one on two deaerators give 40 + 6 + 2 = 48 rows.
void fillTechnicalMetering(engine::Database& database, Dice& dice)
{
    // clang-format off
    const std::vector<Measurement> measurements = {
        {1, u"Давление пара"_s, u"0-16 МПа"_s, boilers, {u"Метран-100-ДИ"_s, u"Сапфир-22ДИ"_s}, {u"Диск-250"_s, u"А-100"_s}, u"13800"_s, u"545"_s, u"14000"_s},
        {2, u"Температура пара"_s, u"0-600 °С"_s, boilers, {u"ТХАУ-205"_s, u"ТХА-0515"_s}, {u"КСП-4"_s, u"Технограф-160"_s}, u"13800"_s, u"545"_s, {}},
        {3, u"Расход пара"_s, u"0-420 т/ч"_s, boilers, {u"Метран-100-ДД"_s, u"Сапфир-22ДД"_s}, {u"Диск-250"_s, u"РМТ-59"_s}, u"13800"_s, u"545"_s, {}},
        {1, u"Давление питательной воды"_s, u"0-25 МПа"_s, boilers, {u"Метран-100-ДИ"_s}, {u"А-100"_s}, u"18500"_s, u"230"_s, u"19000"_s},
        {2, u"Температура питательной воды"_s, u"0-300 °С"_s, boilers, {u"ТСМУ-205"_s, u"ТСП-8043"_s}, {u"КСМ-4"_s, u"Ш-711"_s}, {}, u"230"_s, {}},
        {4, u"Уровень в барабане"_s, u"±315 мм"_s, boilers, {u"Метран-100-ДД"_s, u"Сапфир-22ДД"_s}, {u"Диск-250"_s}, {}, {}, {}},
        {1, u"Давление газа"_s, u"0-0,25 МПа"_s, boilers, {u"Метран-150-TG"_s}, {u"А-100"_s}, u"60"_s, u"15"_s, {}},
        {6, u"Разрежение в топке"_s, u"-400...0 Па"_s, boilers, {u"Метран-100-ДД"_s}, {u"РМТ-59"_s}, {}, {}, {}},
        {7, u"Содержание O2 в дымовых газах"_s, u"0-10 %"_s, boilers, {u"АГ-0011"_s}, {u"КСП-4"_s}, {}, {}, {}},
        {2, u"Температура уходящих газов"_s, u"0-400 °С"_s, boilers, {u"ТХА-0515"_s}, {u"Ш-711"_s}, {}, u"140"_s, {}},
        {1, u"Вакуум в конденсаторе"_s, u"-100...0 кПа"_s, turbines, {u"Метран-100-ДИ"_s}, {u"А-100"_s}, u"-92"_s, u"40"_s, {}},
        {9, u"Электропроводность конденсата"_s, u"0-10 мкСм/см"_s, turbines, {u"АГ-0011"_s}, {u"Технограф-160"_s}, {}, u"40"_s, {}},
        {1, u"Давление пара"_s, u"0-1,6 МПа"_s, {u"Деаэратор 6 ата ст.№1"_s, u"Деаэратор 6 ата ст.№2"_s}, {u"Сапфир-22ДИ"_s}, {u"Диск-250"_s}, u"590"_s, u"158"_s, u"600"_s},
    };
    // clang-format on
    engine::Table table(database, u"UCHET"_s);
    int row = 0;
    for (const Measurement& m : measurements)
        for (const QString& place : m.places) {
            // Both dates are drawn before the row's other values. Moving them into the list below
            // would leave their ranges alone but reorder the draws, and so change the generated
            // data.
            const QDate made1 = dice.date(2004, 2021);
            const QDate made2 = dice.date(2004, 2021);
            // Cells in a braced list are evaluated left to right, so ++row in the first one has
            // taken effect when 1000 + row is reached: the first row gets number 1 and УчетНомер
            // 1001. Keep the row number first. The bases 1000, 2000 and 3000 hold the three
            // metering registers apart while each has up to 1000 rows.
            insert(table, {{datamodel::rowNumberColumn(), ++row},
                           {u"КодВида"_s, m.kind},
                           {u"ИзмерПараметр"_s, m.parameter},
                           {u"ГдеИзмеряется"_s, place},
                           {u"ПределИзмерения"_s, m.limit},
                           {u"Тип1"_s, dice.pick(m.sensors)},
                           {u"Погрешность1"_s, dice.pick({u"0,25"_s, u"0,5"_s, u"1,0"_s})},
                           {u"ДатаИзготовления1"_s, made1},
                           {u"Завод№1"_s, dice.digits(6)},
                           {u"Тип2"_s, dice.pick(m.secondaries)},
                           {u"Погрешность2"_s, dice.pick({u"0,5"_s, u"1,0"_s})},
                           {u"Завод№2"_s, dice.digits(5)},
                           {u"ДатаИзготовления2"_s, made2},
                           {u"УчетНомер"_s, 1000 + row},
                           {u"Pp"_s, m.pp},
                           {u"Tp"_s, m.tp},
                           {u"P"_s, m.p}});
        }
}

// Crosses eight pipelines with four channels, 32 rows in all. The channels of one pipeline stay
// together: row 6 is the second channel of the second pipeline, with УчетНомер 2006.
void fillCommercialMetering(engine::Database& database, Dice& dice)
{
    struct Line
    {
        QString pipeline, diameter, consumer;
    };
    const QStringList pipes = list(u"Truba"_s);
    const QStringList consumers = list(u"Potrbeotel"_s);
    // Pairs pipelines and consumers by position, so Truba must hold at least eight entries and
    // Potrbeotel at least five, in the order assumed here. The diameter belongs to the pipeline
    // beside it and has to follow it if the list changes.
    const std::vector<Line> lines = {
        {pipes[0], u"784 мм"_s, consumers[0]}, {pipes[1], u"784 мм"_s, consumers[0]},
        {pipes[2], u"309 мм"_s, consumers[1]}, {pipes[3], u"309 мм"_s, consumers[1]},
        {pipes[4], u"408 мм"_s, consumers[1]}, {pipes[5], u"259 мм"_s, consumers[4]},
        {pipes[6], u"150 мм"_s, consumers[2]}, {pipes[7], u"100 мм"_s, consumers[3]},
    };
    struct Channel
    {
        int kind;
        QString sensor, range, pp, tp;
    };
    const std::vector<Channel> channels = {
        {3, u"ВЗЛЕТ ЭР"_s, u"0-5000 м3/ч"_s, u"880"_s, u"110"_s},
        {2, u"ТСП-8043"_s, u"0-150 °С"_s, u"880"_s, u"110"_s},
        {1, u"Метран-100-ДИ"_s, u"0-1,6 МПа"_s, u"880"_s, {}},
        {8, u"ТЭМ-104"_s, u"0-200 Гкал/ч"_s, {}, {}},
    };
    engine::Table table(database, u"UCHET1"_s);
    int row = 0;
    for (const Line& line : lines)
        for (const Channel& c : channels) {
            // P takes the same value as Pp, since a channel has no separate field for it; the last
            // channel therefore leaves Pp, Tp and P all empty.
            insert(table, {{datamodel::rowNumberColumn(), ++row},
                           {u"КодВида"_s, c.kind},
                           {u"Трубопровод"_s, line.pipeline},
                           {u"ВнутрДиаметрТруб"_s, line.diameter},
                           {u"Потребитель"_s, line.consumer},
                           {u"Тип1"_s, c.sensor},
                           {u"Погрешность1"_s, dice.pick({u"0,25"_s, u"0,5"_s, u"1,0"_s})},
                           {u"Завод№1"_s, dice.digits(6)},
                           {u"ДатаИзготовления1"_s, dice.date(2010, 2023)},
                           {u"Тип2"_s, dice.pick({u"ТЭМ-104"_s, u"СПТ-961"_s})},
                           {u"Погрешность2"_s, u"0,1"_s},
                           {u"Завод№2"_s, dice.digits(5)},
                           {u"Диапазон"_s, c.range},
                           {u"ДатаИзготовления2"_s, dice.date(2010, 2023)},
                           {u"УчетНомер"_s, 2000 + row},
                           {u"Pp"_s, c.pp},
                           {u"Tp"_s, c.tp},
                           {u"P"_s, c.pp}});
        }
}

// Works like fillTechnicalMetering(), with the same Measurement type, but draws both dates as
// their cells are reached. The nine measurements cover 26 places, so УчетНомер runs from 3001 to
// 3026.
void fillResourceMetering(engine::Database& database, Dice& dice)
{
    // clang-format off
    const std::vector<Measurement> measurements = {
        {3, u"Расход газа"_s, u"0-40000 м3/ч"_s, {u"ГРП-1"_s, u"Котел ст.№1"_s, u"Котел ст.№2"_s, u"Котел ст.№3"_s, u"Котел ст.№4"_s}, {u"Метран-100-ДД"_s, u"Сапфир-22ДД"_s}, {u"СПТ-961"_s}, u"250"_s, u"12"_s, u"260"_s},
        {1, u"Давление газа"_s, u"0-0,6 МПа"_s, {u"ГРП-1"_s, u"Котел ст.№1"_s, u"Котел ст.№2"_s}, {u"Метран-150-TG"_s}, {u"СПТ-961"_s}, u"250"_s, {}, u"260"_s},
        {2, u"Температура газа"_s, u"-50...+50 °С"_s, {u"ГРП-1"_s}, {u"ТСП-8043"_s}, {u"СПТ-961"_s}, {}, u"12"_s, {}},
        {3, u"Расход мазута"_s, u"0-60 т/ч"_s, {u"Мазутное хозяйство"_s, u"Котел ст.№1"_s, u"Котел ст.№2"_s, u"Котел ст.№3"_s}, {u"Метран-100-ДД"_s}, {u"Диск-250"_s}, u"3500"_s, u"120"_s, {}},
        {1, u"Давление мазута"_s, u"0-6 МПа"_s, {u"Мазутное хозяйство"_s, u"Котел ст.№1"_s, u"Котел ст.№2"_s}, {u"Метран-100-ДИ"_s, u"Сапфир-22ДИ"_s}, {u"А-100"_s}, u"3500"_s, {}, u"3600"_s},
        {3, u"Расход питательной воды"_s, u"0-500 т/ч"_s, boilers, {u"Метран-100-ДД"_s}, {u"Технограф-160"_s}, u"18500"_s, u"230"_s, {}},
        {3, u"Расход пара"_s, u"0-420 т/ч"_s, turbines, {u"Сапфир-22ДД"_s}, {u"Технограф-160"_s}, u"12800"_s, u"540"_s, {}},
        {3, u"Расход сетевой воды"_s, u"0-5000 т/ч"_s, {u"Сетевая насосная"_s, u"Бойлерная установка"_s}, {u"ВЗЛЕТ ЭР"_s}, {u"ТЭМ-104"_s}, u"880"_s, u"110"_s, {}},
        {9, u"Электропроводность конденсата"_s, u"0-10 мкСм/см"_s, {u"Химводоочистка"_s}, {u"АГ-0011"_s}, {u"Технограф-160"_s}, {}, u"30"_s, {}},
    };
    // clang-format on
    engine::Table table(database, u"UCHET2"_s);
    int row = 0;
    for (const Measurement& m : measurements)
        for (const QString& place : m.places) {
            insert(table, {{datamodel::rowNumberColumn(), ++row},
                           {u"КодВида"_s, m.kind},
                           {u"ИзмерПараметр"_s, m.parameter},
                           {u"ГдеИзмеряется"_s, place},
                           {u"ПределИзмерения"_s, m.limit},
                           {u"Тип1"_s, dice.pick(m.sensors)},
                           {u"Погрешность1"_s, dice.pick({u"0,25"_s, u"0,5"_s})},
                           {u"Завод№1"_s, dice.digits(6)},
                           {u"ДатаИзготовления1"_s, dice.date(2006, 2022)},
                           {u"УчетНомер"_s, 3000 + row},
                           {u"Тип2"_s, dice.pick(m.secondaries)},
                           {u"Погрешность2"_s, u"0,1"_s},
                           {u"Завод№2"_s, dice.digits(5)},
                           {u"ДатаИзготовления2"_s, dice.date(2006, 2022)},
                           {u"Pp"_s, m.pp},
                           {u"Tp"_s, m.tp},
                           {u"P"_s, m.p}});
        }
}

// Gives every unit of a group all the control loops planned for that group. With a full equipment
// list this makes 4 * 6 + 2 * 2 + 2 * 1 = 30 rows.
void fillRegulators(engine::Database& database, Dice& dice)
{
    struct Loop
    {
        QString regulator, parameter, sensor;
        int contours;
    };
    const std::vector<Loop> boilerLoops = {
        {u"Регулятор питания"_s, u"Уровень воды в барабане"_s, u"Сапфир-22ДД"_s, 3},
        {u"Регулятор температуры перегретого пара"_s, u"Температура перегретого пара"_s, u"ТХАУ-205"_s, 2},
        {u"Регулятор тепловой нагрузки"_s, u"Давление пара в главном паропроводе"_s, u"Метран-100-ДИ"_s, 2},
        {u"Регулятор общего воздуха"_s, u"Содержание O2 в уходящих газах"_s, u"АГ-0011"_s, 2},
        {u"Регулятор разрежения"_s, u"Разрежение в топке"_s, u"Метран-100-ДД"_s, 1},
        {u"Регулятор непрерывной продувки"_s, u"Солесодержание котловой воды"_s, u"АГ-0011"_s, 1},
    };
    const std::vector<Loop> deaeratorLoops = {
        {u"Регулятор уровня в деаэраторе"_s, u"Уровень в деаэраторе"_s, u"Метран-100-ДД"_s, 1},
        {u"Регулятор давления в деаэраторе"_s, u"Давление в деаэраторе"_s, u"Сапфир-22ДИ"_s, 1},
    };
    const std::vector<Loop> waterHeaterLoops = {
        {u"Регулятор температуры сетевой воды"_s, u"Температура сетевой воды"_s, u"ТСМУ-205"_s, 1},
    };
    const QStringList equipment = list(u"OsnOborudov"_s);
    // Positions in OsnOborudov choose the group: 0-3 get the boiler loops, 7-8 the deaerator loops
    // and 9-10 the water heater loops. Entries 4-6 are passed over here and used as turbines in
    // fillProtections(). The plan points at the vectors above instead of copying them, so they
    // must outlive it.
    const std::vector<std::pair<QStringList, const std::vector<Loop>*>> plan = {
        {equipment.mid(0, 4), &boilerLoops},
        {equipment.mid(7, 2), &deaeratorLoops},
        {equipment.mid(9, 2), &waterHeaterLoops},
    };
    engine::Table table(database, u"UCHET3"_s);
    int row = 0;
    // Repeated entries weight the note: three of its five choices are the same, so about 60% of
    // the loops can be expected to be in work. ГодВвода gets a full date, not just a year.
    for (const auto& [units, loops] : plan)
        for (const QString& unit : units)
            for (const Loop& loop : *loops)
                insert(table, {{datamodel::rowNumberColumn(), ++row},
                               {u"ОсновноеОборудование"_s, unit},
                               {u"АвтоРегулятор"_s, loop.regulator},
                               {u"ТипРегулятора"_s, dice.pick(list(u"TipRegul"_s))},
                               {u"ГодВвода"_s, dice.date(1995, 2020)},
                               {u"РегулируемыеПараметры"_s, loop.parameter},
                               {u"КолКонурРрегулирования"_s, loop.contours},
                               {u"Тип1"_s, loop.sensor},
                               {u"Количество"_s, dice.between(1, 3)},
                               {u"ДатаИзготовления1"_s, dice.date(2008, 2022)},
                               {u"Завод№1"_s, dice.digits(6)},
                               {u"Примечание"_s, dice.pick({u"В работе"_s, u"В работе"_s, u"В работе"_s,
                                                            u"Выведен в ремонт"_s, u"Ручное управление"_s})}});
}

// Follows the same scheme as fillRegulators(): 4 boilers with 6 protections and 3 turbines with 3
// give 33 rows when the equipment list is long enough.
void fillProtections(engine::Database& database, Dice& dice)
{
    struct Protection
    {
        // hardware and sensor fill separate columns, ТипТехЗащиты and Тип1. Where both trip and
        // alarm are figures, the alarm is reached first: 13,5 before 14,0 МПа on a rise, -50
        // before -100 мм on a fall. The alarm, or both, may be empty.
        QString name, hardware, logic, sensor, range, trip, alarm;
    };
    // clang-format off
    const std::vector<Protection> boilerProtections = {
        {u"Погасание факела в топке"_s, u"Сигнализатор уровня СУ-100"_s, u"2 из 3"_s, u"Ш-711"_s, u"4-20 мА"_s, u"Нет факела"_s, u"Нет факела"_s},
        {u"Повышение давления пара"_s, u"Метран-100-ДИ"_s, u"2 из 3"_s, u"Метран-100-ДИ"_s, u"0-16 МПа"_s, u"Р = 14,0 МПа"_s, u"Р = 13,5 МПа"_s},
        {u"Понижение уровня в барабане"_s, u"Сапфир-22ДИ с блоком БПР"_s, u"2 из 3"_s, u"Сапфир-22ДД"_s, u"±315 мм"_s, u"Н = -100 мм"_s, u"Н = -50 мм"_s},
        {u"Повышение уровня в барабане"_s, u"Сапфир-22ДИ с блоком БПР"_s, u"2 из 3"_s, u"Сапфир-22ДД"_s, u"±315 мм"_s, u"Н = +100 мм"_s, u"Н = +50 мм"_s},
        {u"Отключение всех дымососов"_s, u"Реле давления РД-2Р"_s, u"1 из 1"_s, u"ЭКМ-1У"_s, u"0-2,5 МПа"_s, {}, {}},
        {u"Понижение давления газа"_s, u"ЭКМ-1У"_s, u"1 из 2 с выдержкой 10 с"_s, u"ЭКМ-1У"_s, u"0-0,25 МПа"_s, u"Р газа = 0,03 МПа"_s, u"Р газа = 0,06 МПа"_s},
    };
    // clang-format on
    // clang-format off
    const std::vector<Protection> turbineProtections = {
        {u"Осевой сдвиг ротора"_s, u"ДЕМ-102"_s, u"2 из 2"_s, u"ДЕМ-102"_s, u"±2 мм"_s, u"Осевой сдвиг +1,2 мм"_s, u"Осевой сдвиг +0,8 мм"_s},
        {u"Понижение давления масла на смазку"_s, u"ДМ-2005Сг"_s, u"2 из 3 с выдержкой 5 с"_s, u"ДМ-2005Сг"_s, u"0-0,25 МПа"_s, u"Р масла = 0,03 МПа"_s, u"Р масла = 0,06 МПа"_s},
        {u"Понижение вакуума"_s, u"Метран-100-ДИ"_s, u"2 из 3"_s, u"Метран-100-ДИ"_s, u"-100...0 кПа"_s, u"Вакуум 0,07 МПа"_s, {}},
    };
    // clang-format on
    const QStringList equipment = list(u"OsnOborudov"_s);
    // The turbines are entries 4-6, right after the four boilers in OsnOborudov. If that list is
    // reordered, the positions here and in fillRegulators() have to change together.
    const std::vector<std::pair<QStringList, const std::vector<Protection>*>> plan = {
        {equipment.mid(0, 4), &boilerProtections},
        {equipment.mid(4, 3), &turbineProtections},
    };
    engine::Table table(database, u"UCHET4"_s);
    int row = 0;
    for (const auto& [units, protections] : plan)
        for (const QString& unit : units)
            for (const Protection& p : *protections)
                insert(table, {{datamodel::rowNumberColumn(), ++row},
                               {u"ОсновноеОборудование"_s, unit},
                               {u"НаименТехЗащиты"_s, p.name},
                               {u"ТипТехЗащиты"_s, p.hardware},
                               {u"ГодВвода"_s, dice.date(1990, 2018)},
                               {u"Логика"_s, p.logic},
                               {u"Тип1"_s, p.sensor},
                               {u"Количество"_s, p.logic.startsWith(u"2 из 3"_s) ? 3 : 2},
                               {u"Завод№1"_s, dice.digits(6)},
                               {u"ДатаИзготовления1"_s, dice.date(2008, 2022)},
                               {u"Тип2"_s, dice.pick({u"Ш-711"_s, u"А-100"_s, u"Технограф-160"_s})},
                               {u"Диапазон"_s, p.range},
                               {u"ДатаИзготовления2"_s, dice.date(2008, 2022)},
                               {u"Завод№2"_s, dice.digits(5)},
                               {u"УставкаСрабЗащиты"_s, p.trip},
                               {u"УставкаСрабСигнал"_s, p.alarm},
                               {u"Примечание"_s, dice.pick({QString(), QString(), u"Проверена при пуске"_s,
                                                            u"Введена по распоряжению главного инженера"_s})}});
}

// Splits each unit's burners into groups and writes one row per group. Both kinds of unit end up
// with four rows: 8 burners in twos, or 16 in fours.
void fillIgnitionProtection(engine::Database& database, Dice& dice)
{
    const QStringList units = list(u"NameKotloagregat"_s);
    engine::Table table(database, u"ZZU"_s);
    int row = 0;
    for (const QString& unit : units) {
        // The kind is read from the unit's name alone, so a starting list entry without ПТВМ is
        // treated as an eight-burner unit.
        const bool waterHeater = unit.contains(u"ПТВМ"_s);
        const int burners = waterHeater ? 16 : 8;
        // pair counts pairs of burners, and a water heater's row spans two pairs, hence the step
        // of 2. For 16 burners pair runs 1, 3, 5, 7; at pair 3 the label covers 3 * 2 - 1 = 5 to 3
        // * 2 - 2 + 4 = 8. For 8 burners it runs 1 to 4, and pair 3 covers 5 to 6. The step must
        // stay at half of count, or the ranges would overlap or leave gaps.
        for (int pair = 1; pair <= burners / 2; pair += waterHeater ? 2 : 1) {
            const int count = waterHeater ? 4 : 2;
            insert(table, {{datamodel::rowNumberColumn(), ++row},
                           {u"НаименованиеКотлоагрегата"_s,
                            u"%1, горелки №%2-%3"_s.arg(unit).arg(pair * 2 - 1).arg(pair * 2 - 2 + count)},
                           {u"ГолелокКотла"_s, burners},
                           {u"РастопочныхГорелок"_s, waterHeater ? 4 : 2},
                           {u"ТипЗЗУ"_s, dice.pick(list(u"TipZZU"_s))},
                           {u"КоличествоЗЗУ"_s, count},
                           {u"ГодУстановкиЗЗУ"_s, dice.date(2005, 2020)},
                           {u"ТипЗУ"_s, dice.pick(list(u"TipZU"_s))},
                           {u"КоличествоЗУ"_s, count},
                           {u"ГодУстановкиЗУ"_s, dice.date(2005, 2020)},
                           {u"ТипЗГА"_s, dice.pick(list(u"TipArmaturi"_s))},
                           {u"КоличествоЗГА"_s, 1},
                           {u"ГодУстановкиЗГА"_s, dice.date(2005, 2020)},
                           {u"ТипЗФакела"_s, dice.pick(list(u"TipFakela"_s))},
                           {u"КоличествоЗФакела"_s, count},
                           {u"ГодУстановкиЗФакела"_s, dice.date(2005, 2020)},
                           {u"Примечание"_s, dice.pick({QString(), QString(), u"Замена в ремонт 2027 г."_s})}});
        }
    }
}

// Writes one person per surname, 28 in all, so no surname repeats. The position is settled first;
// education, school, staff group and age at graduation follow from it, which keeps a row
// consistent.
void fillStaff(engine::Database& database, Dice& dice)
{
    const QStringList surnames = {
        u"Иванов"_s,  u"Петров"_s,   u"Сидоров"_s, u"Кузнецов"_s, u"Смирнов"_s, u"Попов"_s,    u"Васильев"_s,
        u"Соколов"_s, u"Михайлов"_s, u"Новиков"_s, u"Федоров"_s,  u"Морозов"_s, u"Волков"_s,   u"Алексеев"_s,
        u"Лебедев"_s, u"Семенов"_s,  u"Егоров"_s,  u"Павлов"_s,   u"Козлов"_s,  u"Степанов"_s, u"Николаев"_s,
        u"Орлов"_s,   u"Андреев"_s,  u"Макаров"_s, u"Никитин"_s,  u"Захаров"_s, u"Зайцев"_s,   u"Соловьев"_s};
    const QStringList names = {u"Иван"_s,    u"Петр"_s,     u"Сергей"_s, u"Алексей"_s, u"Андрей"_s, u"Дмитрий"_s,
                               u"Николай"_s, u"Владимир"_s, u"Олег"_s,   u"Виктор"_s,  u"Юрий"_s,   u"Михаил"_s};
    const QStringList patronymics = {u"Иванович"_s,   u"Петрович"_s,   u"Сергеевич"_s, u"Алексеевич"_s,
                                     u"Николаевич"_s, u"Викторович"_s, u"Юрьевич"_s,   u"Михайлович"_s};
    const QStringList positions = list(u"Dolgnost"_s);
    // Order matters: entries 0, 1 and 4 go to engineers, 2 and 3 to everyone else, through the
    // mid() calls below.
    const QStringList schools = {u"Ивановский энергетический университет"_s, u"Московский энергетический институт"_s,
                                 u"Заречный энергетический техникум"_s, u"Профессиональный лицей №12"_s,
                                 u"Уральский политехнический институт"_s};
    const QStringList specialities = {u"Автоматизация теплоэнергетических процессов"_s,
                                      u"Тепловые электрические станции"_s, u"Промышленная электроника"_s,
                                      u"Контрольно-измерительные приборы и автоматика"_s,
                                      u"Информационные системы и технологии"_s};
    engine::Table table(database, u"Personal"_s);
    for (int row = 1; row <= int(surnames.size()); ++row) {
        // The first four people take the first four positions, one each. Later rows draw from the
        // rest, so those four are not drawn again and Dolgnost needs at least five entries.
        const QString position = row <= 4 ? positions.at(row - 1) : dice.pick(positions.mid(4));
        // The match is case-sensitive and looks anywhere in the title, so a new position counts as
        // an engineer's only if it contains one of these four spellings.
        const bool engineer = position.contains(u"Инженер"_s) || position.contains(u"Начальник"_s) ||
                              position.contains(u"Заместитель"_s) || position.contains(u"Мастер"_s);
        const QDate born = dice.date(1962, 2000);
        // Graduation falls on the birthday, 22 or 19 years on: born in 1980, an engineer finishes
        // in 2002 and anyone else in 1999. The hiring date is then 1 to 60 months later, so it
        // never precedes graduation.
        const QDate graduated = born.addYears(engineer ? 22 : 19);
        // Row 1 takes the first given name and patronymic and draws nothing for them; the other
        // rows pick both. mid(1) leaves the first entry of TipObrazov out for non-engineers, and
        // mid(0, 3) limits their staff group to the first three of OperRemont.
        insert(table, {{datamodel::rowNumberColumn(), row},
                       {u"Фамилия"_s, surnames.at(row - 1) + u' ' + (row == 1 ? names[0] : dice.pick(names)) + u' ' +
                                          (row == 1 ? patronymics[0] : dice.pick(patronymics))},
                       {u"ГодРождения"_s, born},
                       {u"Должность"_s, position},
                       {u"Образование"_s, engineer ? u"Высшее"_s : u"Среднее специальное"_s},
                       {u"Тип"_s, engineer ? u"Высшее"_s : dice.pick(list(u"TipObrazov"_s).mid(1))},
                       {u"УчЗаведение"_s,
                        engineer ? dice.pick(schools.mid(0, 2) + schools.mid(4)) : dice.pick(schools.mid(2, 2))},
                       {u"Специальность"_s, dice.pick(specialities)},
                       {u"ГодОкончания"_s, graduated},
                       {u"ДатаПоступления"_s, graduated.addMonths(dice.between(1, 60))},
                       {u"ОператРемонтный"_s,
                        engineer ? u"Инженерно-технический"_s : dice.pick(list(u"OperRemont"_s).mid(0, 3))},
                       {u"Оборудование"_s, dice.pick(list(u"ObslujOborudov"_s))},
                       {u"ТелефонРабочий"_s, u"2-%1-%2"_s.arg(dice.between(10, 99)).arg(dice.between(10, 99))},
                       {u"ТелефонМобильный"_s,
                        u"+7 9%1 %2-%3-%4"_s.arg(dice.digits(2), dice.digits(3), dice.digits(2), dice.digits(2))}});
    }
}

// Builds the plan first, then writes it. Each system gets a row, and boiler and turbine systems
// are followed directly by three rows for their parts, whose counts are drawn on their own and
// need not add up to the parent's.
void fillControlSystems(engine::Database& database, Dice& dice)
{
    struct System
    {
        QString name;
        int scale; // rough size, in hundreds of signals
    };
    const QStringList systems = list(u"NameASUTP"_s);
    const QStringList parts = {u"(ТЗ)"_s, u"(АР)"_s, u"(ИВС)"_s};
    std::vector<System> plan;
    for (const QString& system : systems) {
        plan.push_back({system, 4});
        if (system.startsWith(u"АСУ ТП котла"_s) || system.startsWith(u"АСУ ТП турбины"_s))
            for (const QString& part : parts)
                plan.push_back({system + u' ' + part, 1});
    }
    engine::Table table(database, u"ASUTP"_s);
    int row = 0;
    for (const System& s : plan) {
        // Scale 4 gives 400 and scale 1 gives 100, and the ranges below follow from it: analogue
        // inputs 200-400 or 50-100, discrete inputs 400-800 or 100-200. Integer division rounds
        // the smaller bounds down, as 100 / 8 is 12.
        const int size = s.scale * 100;
        insert(table, {{datamodel::rowNumberColumn(), ++row},
                       {u"НаименованиеАСУ"_s, s.name},
                       {u"Разработчик"_s, dice.pick(list(u"RazrabotASUTP"_s))},
                       {u"ДатаВвода"_s, dice.date(2003, 2024)},
                       {u"КотроллерыАСУ"_s, dice.pick(list(u"KontrolASUTP"_s))},
                       {u"ВхАналоговых"_s, dice.between(size / 2, size)},
                       {u"ВыхАналоговых"_s, dice.between(size / 20, size / 8)},
                       {u"ВхДискретных"_s, dice.between(size, size * 2)},
                       {u"ВыхДискретных"_s, dice.between(size / 4, size / 2)},
                       {u"ТехЗащит"_s, dice.between(0, 6 * s.scale)},
                       {u"ТехБлокировок"_s, dice.between(0, 12 * s.scale)},
                       {u"ТехРегуляторов"_s, dice.between(0, 5 * s.scale)},
                       {u"ТипПО"_s, dice.pick(list(u"TipVerhUrovny"_s))},
                       {u"КоличествоАРМ"_s, dice.between(1, s.scale + 1)}});
    }
}

// Writes 90 instruments, each a randomly chosen model with its own dates. Unit, accuracy, limits,
// signal and manufacturer come from the model, so they fit together; place, state and serial
// numbers are drawn separately for each row.
void fillInstruments(engine::Database& database, Dice& dice)
{
    struct Model
    {
        QString name, type, unit, accuracy, lower, upper;
        int kind;
        // Used as an index into Factory, so that list needs at least eight entries; 7 is the
        // highest position used.
        int factory; // position in the starting manufacturers
        QString signal;
        bool indicator;
    };
    // clang-format off
    const std::vector<Model> models = {
        {u"Метран-100-ДИ"_s, u"1151"_s, u"МПа"_s, u"0,25"_s, u"0"_s, u"16"_s, 1, 0, u"4-20 мА"_s, false},
        {u"Метран-100-ДД"_s, u"1420"_s, u"кПа"_s, u"0,25"_s, u"0"_s, u"40"_s, 5, 0, u"4-20 мА"_s, false},
        {u"Метран-150-TG"_s, u"TG2"_s, u"МПа"_s, u"0,2"_s, u"0"_s, u"0,6"_s, 1, 0, u"4-20 мА + HART"_s, false},
        {u"Сапфир-22ДД"_s, u"2420"_s, u"кПа"_s, u"0,5"_s, u"0"_s, u"63"_s, 5, 2, u"0-5 мА"_s, false},
        {u"Сапфир-22ДИ"_s, u"2150"_s, u"МПа"_s, u"0,5"_s, u"0"_s, u"25"_s, 1, 2, u"0-5 мА"_s, false},
        {u"ТСМУ-205"_s, u"Гр.50М"_s, u"°С"_s, u"0,5"_s, u"0"_s, u"180"_s, 2, 3, u"4-20 мА"_s, false},
        {u"ТХАУ-205"_s, u"ХА(К)"_s, u"°С"_s, u"1,0"_s, u"0"_s, u"900"_s, 2, 3, u"4-20 мА"_s, false},
        {u"ТСП-8043"_s, u"Pt100"_s, u"°С"_s, u"B"_s, u"-50"_s, u"200"_s, 2, 3, u"термосопр."_s, false},
        {u"ТХА-0515"_s, u"ХА(К)"_s, u"°С"_s, u"2"_s, u"0"_s, u"1000"_s, 2, 3, u"термо-ЭДС"_s, false},
        {u"КСП-4"_s, u"самопишущий"_s, u"°С"_s, u"0,5"_s, u"0"_s, u"600"_s, 2, 6, u"мВ"_s, false},
        {u"Диск-250"_s, u"показывающий"_s, u"%"_s, u"0,5"_s, u"0"_s, u"100"_s, 3, 2, u"4-20 мА"_s, true},
        {u"А-100"_s, u"показывающий"_s, u"%"_s, u"0,5"_s, u"0"_s, u"100"_s, 1, 7, u"4-20 мА"_s, true},
        {u"ЭКМ-1У"_s, u"электроконтактный"_s, u"МПа"_s, u"1,5"_s, u"0"_s, u"2,5"_s, 1, 1, u"контакты"_s, true},
        {u"ДМ-2005Сг"_s, u"сигнализирующий"_s, u"МПа"_s, u"1,5"_s, u"0"_s, u"1"_s, 1, 1, u"контакты"_s, true},
        {u"ТЭМ-104"_s, u"тепловычислитель"_s, u"Гкал"_s, u"С"_s, u"0"_s, u"999999"_s, 8, 5, u"импульсный"_s, false},
        {u"СПТ-961"_s, u"корректор"_s, u"Гкал"_s, u"0,1"_s, u"0"_s, u"999999"_s, 8, 4, u"RS-232"_s, false},
        {u"ВЗЛЕТ ЭР"_s, u"Лайт М"_s, u"м3/ч"_s, u"1,0"_s, u"0"_s, u"5000"_s, 3, 5, u"импульсный"_s, false},
        {u"Технограф-160"_s, u"регистратор"_s, u"%"_s, u"0,25"_s, u"0"_s, u"100"_s, 3, 7, u"4-20 мА"_s, false},
        {u"АГ-0011"_s, u"газоанализатор"_s, u"%"_s, u"2,5"_s, u"0"_s, u"10"_s, 7, 6, u"0-5 мА"_s, false},
        // A gauge with no model in the list: counted nowhere.
        {u"Манометр МП-100"_s, u"МП-100"_s, u"МПа"_s, u"1,5"_s, u"0"_s, u"1,6"_s, 1, 1, u"нет"_s, true},
    };
    // clang-format on
    const QStringList places = list(u"MestoUstanov"_s);
    const QStringList manufacturers = list(u"Factory"_s);
    const QStringList months = {u"январь"_s, u"февраль"_s, u"март"_s,     u"апрель"_s,  u"май"_s,    u"июнь"_s,
                                u"июль"_s,   u"август"_s,  u"сентябрь"_s, u"октябрь"_s, u"ноябрь"_s, u"декабрь"_s};
    const QStringList states = {u"В работе"_s,  u"В работе"_s,   u"В работе"_s, u"В работе"_s,
                                u"В ремонте"_s, u"На поверке"_s, u"Резерв"_s};
    engine::Table table(database, u"Instrument"_s);
    for (int num = 1; num <= 90; ++num) {
        const Model& m = models.at(size_t(dice.between(0, int(models.size()) - 1)));
        const QDate made = dice.date(2005, 2023);
        const QDate installed = made.addMonths(dice.between(3, 18));
        const int period = m.kind == 8 ? 48 : dice.pick({u"12"_s, u"24"_s}).toInt();
        const QDate verified = dice.date(2024, 2025);
        // The due-date columns below all derive from this one date, so they agree. For a check in
        // March 2024 with a period of 24 months, Месяц is the first of March 2026, Месяцы is март,
        // DateTrue is 2026 * 100 + 3 = 202603, СрокПоверки is "до 03.2026" and Years is "2026".
        // DateTrue puts the year first, so comparing it as a number follows the calendar: 202512
        // is below 202601.
        const QDate nextVerification = verified.addMonths(period);
        const int lifetime = dice.between(8, 15);
        // Месяц is a plain date, while the neighbouring dates are midnight date-times. num is
        // padded to six digits, so 7 becomes ТАИ-000007. The replacement date is installation plus
        // lifetime, and Замена is Да when it falls in 2027 or earlier: 2015 plus 12 years gives
        // Да, plus 13 gives Нет. Column names, cut short or escaped as they are, have to stay as
        // the table spells them.
        insert(table, {{u"Num"_s, num},
                       {u"Категория"_s, dice.between(1, 3)},
                       {u"Вид"_s, m.kind},
                       {u"Наименование"_s, m.name},
                       {u"Тип"_s, m.type},
                       {u"Код СИ"_s, u"%1-%2"_s.arg(dice.digits(5), dice.digits(2))},
                       {u"Заводской №"_s, dice.digits(dice.between(5, 8))},
                       {u"Инвентарный №"_s, u"ТАИ-%1"_s.arg(num, 6, 10, QLatin1Char('0'))},
                       {u"Единица изм-ния"_s, m.unit},
                       {u"Класс точн-ти"_s, m.accuracy},
                       {u"Нижний предел"_s, m.lower},
                       {u"Верхний предел"_s, m.upper},
                       {u"Завод-изгот"_s, manufacturers.at(m.factory)},
                       {u"Дата изгот-ния"_s, QDateTime(made, QTime(0, 0))},
                       {u"Дата уст-ки"_s, QDateTime(installed, QTime(0, 0))},
                       {u"Средний срок службы"_s, lifetime},
                       {u"Дата замены прибора на но"_s, QDateTime(installed.addYears(lifetime), QTime(0, 0))},
                       {u"Содерж-е драгметаллов"_s, u"нет"_s},
                       {u"Допуск к применению"_s, u"Госреестр СИ"_s},
                       {u"Место нах пасп оригинала"_s, u"Архив цеха ТАИ"_s},
                       {u"Место уст-ки"_s, dice.pick(places)},
                       {u"Индикатор"_s, m.indicator ? u"Да"_s : u"Нет"_s},
                       {u"Состояние"_s, dice.pick(states)},
                       {u"Место пов-ки (контроля)"_s, dice.between(1, 2)},
                       {u"Методика пов-ки"_s, m.kind == 2 ? u"ГОСТ 8.461-2009"_s : u"МИ 1997-89"_s},
                       {u"Периодичность пов-ки"_s, period},
                       {u"Дата последней пов"_s, QDateTime(verified, QTime(0, 0))},
                       {u"Месяц"_s, QDate(nextVerification.year(), nextVerification.month(), 1)},
                       {u"Месяцы"_s, months.at(nextVerification.month() - 1)},
                       {u"Дата последующей пов"_s, QDateTime(nextVerification, QTime(0, 0))},
                       {u"СрокПоверки"_s, u"до %1"_s.arg(nextVerification.toString(u"MM.yyyy"_s))},
                       {u"Вид входного сигнала"_s, m.signal},
                       {u"Пределы \u041C\u0430\u0445"_s, m.upper},
                       {u"Пределы \u041Cin"_s, m.lower},
                       {u"DateTrue"_s, nextVerification.year() * 100 + nextVerification.month()},
                       {u"Замена"_s, installed.addYears(lifetime).year() <= 2027 ? u"Да"_s : u"Нет"_s},
                       {u"Код подразделения"_s, 1},
                       {u"Years"_s, QString::number(nextVerification.year())}});
    }
}

} // namespace

// The tables must exist already: the fillers open them by name and create none.
// writeDeliveredDatabases() provides them by starting the file as a copy of the template.
void fillDemoDepartment(engine::Database& database)
{
    Dice dice;
    fillTechnicalMetering(database, dice);
    fillCommercialMetering(database, dice);
    fillResourceMetering(database, dice);
    fillRegulators(database, dice);
    // Ignition protection runs before the protections, unlike the order of the definitions above;
    // swapping the two calls would change the values from here on.
    fillIgnitionProtection(database, dice);
    fillProtections(database, dice);
    fillStaff(database, dice);
    fillControlSystems(database, dice);
    fillInstruments(database, dice);
}

} // namespace tools
