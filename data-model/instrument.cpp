/*
 * Describes the instrument table once and derives both of its views from that description. Each
 * entry joins a stored column with its place, title and width in the list and its place and label
 * in the editor. The two view functions filter and sort copies of the entries through one helper,
 * so a column is added or moved by editing its entry. The register's own names and the columns of
 * the model count are kept apart from that table.
 */
#include "data-model/instrument.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace datamodel {

namespace {
constexpr auto Int32 = engine::FieldType::Integer;
constexpr auto Text = engine::FieldType::Char;
constexpr auto Date = engine::FieldType::Date;
constexpr auto Stamp = engine::FieldType::DateTime;
// Names the flag in the one entry that sets it, "Индикатор".
constexpr bool CheckBox = true;
} // namespace

// The first string of an entry is the column's exact name, and titles and labels may differ from
// it: "Завод-изгот" is labelled "Завод-изготовитель". A position of 0 keeps a column out of that
// view, as "Инвентарный №" has 0 for the list and 17 for the editor.
const std::vector<InstrumentColumn>& instrumentColumns()
{
    // The upper limit is spelled all in Cyrillic, the lower one with a Cyrillic М and Latin "in".
    // clang-format off
    static const std::vector<InstrumentColumn> columns = {
        // column (name, type, width), list position, title, width, check box, editor position, label
        {{u"Num"_s, Int32}, 1, u"№~п.п."_s, 4, false, 1, u"№ п.п."_s},
        {{u"Категория"_s, Int32}, 2, u"Кате-~гория"_s, 5, false, 2, u"Категория"_s},
        {{u"Вид"_s, Int32}, 3, u"Вид"_s, 4, false, 3, u"Вид измерения"_s},
        {{u"Наименование"_s, Text, 50}, 4, u"Наименование"_s, 12, false, 4, u"Наименование прибора"_s},
        {{u"Тип"_s, Text, 50}, 5, u"Тип"_s, 4, false, 5, u"Тип"_s},
        {{u"Код СИ"_s, Text, 15}},
        {{u"Заводской №"_s, Text, 10}, 6, u"Завод-~ской~номер"_s, 6, false, 16, u"Заводской №"_s},
        {{u"Инвентарный №"_s, Text, 30}, 0, {}, 0, false, 17, u"Инвентарный №"_s},
        {{u"Единица изм-ния"_s, Text, 50}, 0, {}, 0, false, 14, u"Единица измерения"_s},
        {{u"Класс точн-ти"_s, Text, 10}, 7, u"Класс~точн."_s, 5, false, 7, u"Класс точности"_s},
        {{u"Нижний предел"_s, Text, 7}, 8, u"Нижний~предел"_s, 7, false, 9, u"Нижний предел"_s},
        {{u"Верхний предел"_s, Text, 8}, 9, u"Верхний~предел"_s, 7, false, 10, u"Верхний предел"_s},
        {{u"Завод-изгот"_s, Text, 50}, 10, u"Завод~-изгот."_s, 7, false, 15, u"Завод-изготовитель"_s},
        {{u"Дата изгот-ния"_s, Stamp}, 11, u"Дата~изгот."_s, 9, false, 11, u"Дата изготовления"_s},
        {{u"Дата уст-ки"_s, Stamp}, 12, u"Дата~уст-ки"_s, 9, false, 12, u"Дата установки"_s},
        {{u"Средний срок службы"_s, Int32}, 0, {}, 0, false, 18, u"Средний срок службы"_s},
        {{u"Дата замены прибора на но"_s, Stamp}, 0, {}, 0, false, 13, u"Дата замены прибора на новый"_s},
        {{u"Содерж-е драгметаллов"_s, Text, 5}},
        {{u"Содерж-е цветнвх металлов"_s, Text, 5}},
        {{u"Содерж-е цветных сплавов"_s, Text, 5}},
        {{u"Допуск к применению"_s, Text, 30}},
        {{u"Место нах пасп оригинала"_s, Text, 30}},
        {{u"Место уст-ки"_s, Text, 50}, 13, u"Место~уст-ки"_s, 8, false, 6, u"Место установки"_s},
        {{u"Индикатор"_s, Text, 5}, 14, u"Инди-~катор"_s, 5, CheckBox},
        {{u"Состояние"_s, Text, 30}, 15, u"Состоя~ние"_s, 7, false, 19, u"Состояние"_s},
        {{u"Место пов-ки (контроля)"_s, Int32}},
        {{u"Методика пов-ки"_s, Text, 50}},
        {{u"Периодичность пов-ки"_s, Int32}},
        {{u"Дата последней пов"_s, Stamp}},
        {{u"Месяц"_s, Date}},
        {{u"Месяцы"_s, Text, 12}},
        {{u"Дата последующей пов"_s, Stamp}},
        {{u"СрокПоверки"_s, Text, 20}},
        {{u"Вид входного сигнала"_s, Text, 20}, 0, {}, 0, false, 8, u"Вид входного сигнала"_s},
        {{u"Пределы \u041C\u0430\u0445"_s, Text, 20}},
        {{u"Пределы \u041Cin"_s, Text, 20}},
        {{u"DateTrue"_s, Int32}},
        {{u"Замена"_s, Text, 3}},
        {{u"Код подразделения"_s, Int32}},
        {{u"Years"_s, Text, 20}},
    };
    // clang-format on
    return columns;
}

namespace {
// The pointer to member chooses which position filters and sorts, so one body serves both views.
// The result holds copies, and changing it leaves the shared table as it was.
std::vector<InstrumentColumn> placedBy(int InstrumentColumn::*position)
{
    std::vector<InstrumentColumn> placed;
    for (const InstrumentColumn& c : instrumentColumns())
        if (c.*position > 0)
            placed.push_back(c);
    // std::sort does not keep the order of equal elements, so a position must not repeat within a
    // view. In the editor "Место уст-ки" has 6 and comes before "Класс точн-ти" with 7, although
    // it is stored well after it.
    std::sort(placed.begin(), placed.end(),
              [position](const InstrumentColumn& a, const InstrumentColumn& b) { return a.*position < b.*position; });
    return placed;
}
} // namespace

// Filtered and sorted anew on each call, so a caller that needs it often should hold on to the
// result.
std::vector<InstrumentColumn> instrumentListColumns()
{
    return placedBy(&InstrumentColumn::listPosition);
}
std::vector<InstrumentColumn> instrumentEditorColumns()
{
    return placedBy(&InstrumentColumn::editorPosition);
}

// The three column names here repeat names from instrumentColumns and must be changed together
// with them. "Индикатор" is a text column of width 5, which both "Да" and "Нет" fit.
const InstrumentRegister& instrumentRegister()
{
    static const InstrumentRegister instrument = {
        .table = u"Instrument"_s,
        .index = u"Index_8145"_s,
        .sequenceColumn = u"Num"_s,
        .modelColumn = u"Наименование"_s,
        .indicatorColumn = u"Индикатор"_s,
        .yesText = u"Да"_s,
        .noText = u"Нет"_s,
    };
    return instrument;
}

// Neither name is a column of instrumentColumns. "NameMarki" only carries the title
// "Наименование", so a value has to be looked up by the first string, not by the title.
const std::vector<GridColumn>& modelCountColumns()
{
    static const std::vector<GridColumn> columns = {
        {u"NameMarki"_s, u"Наименование"_s, 20},
        {u"Всего"_s, u"Всего"_s, 5},
    };
    return columns;
}

} // namespace datamodel
