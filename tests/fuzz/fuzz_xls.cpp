// Legacy workbooks (.xls) as they might come damaged: the compound file and its records.
#include "tests/fuzz/workbookinput.h"

#include "platform/office/private/xlsworkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readWholeWorkbook(data, size, [](const QString& path) { return std::make_unique<office::XlsWorkbook>(path); });
    return 0;
}
