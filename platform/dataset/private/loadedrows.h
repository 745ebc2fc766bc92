#pragma once

#include "platform/dataset/field.h"
#include "platform/dataset/private/packedrow.h"

#include <QVariantMap>
#include <vector>

namespace dataset {

class Provider;

// Every row a provider delivers, in a working copy's form.
struct LoadedRows
{
    Fields fields;
    RowLayout layout;
    std::vector<PackedRow> rows;
};

// Rows of the declared fields (those delivered when declared is empty), each matched by name.
// The provider's own reader is used where it has one, its packet otherwise. Throws
// engine::Error when the provider fails or lacks a declared value field.
LoadedRows loadRows(Provider& provider, const QVariantMap& params, const Fields& declared);

} // namespace dataset
