#include "data-model/configuration.h"

using namespace Qt::StringLiterals;

namespace datamodel {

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

const std::vector<RightsPair>& metrologistRights()
{
    static const std::vector<RightsPair> rights = {
        {u"БазаДанных"_s},           {u"Приборы"_s},     {u"Справочники"_s}, {u"Отчеты"_s},
        {u"НормативныеДокументы"_s}, {u"ПланГрафики"_s}, {u"Кадры"_s},
    };
    return rights;
}

} // namespace datamodel
