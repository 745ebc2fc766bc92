#include "platform/dataset/field.h"

namespace dataset {

int fieldIndex(const Fields& fields, const QString& name)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (engine::sameName(fields[i].name, name))
            return int(i);
    }
    return -1;
}

} // namespace dataset
