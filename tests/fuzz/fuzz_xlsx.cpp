// Office Open XML workbooks (.xlsx) as they might come damaged: the zip, its parts and their XML.
#include "tests/fuzz/workbookinput.h"

#include "platform/office/private/xlsxworkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readWholeWorkbook(data, size, [](const QString& path) { return std::make_unique<office::XlsxWorkbook>(path); });
    return 0;
}
