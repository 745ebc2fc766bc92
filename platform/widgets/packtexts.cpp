/*
 * Keeps one set of texts for the process, replaced whole and read by reference.
 */
#include "widgets/packtexts.h"

namespace widgets {

namespace {
PackTexts& current()
{
    static PackTexts texts;
    return texts;
}
} // namespace

const PackTexts& packTexts()
{
    return current();
}

void setPackTexts(const PackTexts& texts)
{
    current() = texts;
}

} // namespace widgets
