#pragma once

#include "platform/office/workbook.h"

#include <cstdint>
#include <functional>
#include <memory>

using WorkbookOpener = std::function<std::unique_ptr<office::Workbook>(const QString& path)>;

// Writes the input to a file of its own and reads every sheet of it to its end, as the import
// wizard would: a damaged workbook is refused with office::Error, never a crash or a hang.
void readWholeWorkbook(const std::uint8_t* data, std::size_t size, const WorkbookOpener& open);
