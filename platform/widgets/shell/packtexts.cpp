/*
 * Builds the shared texts on first use and returns them read-only.
 */
#include "platform/widgets/shell/private/packtexts.h"

namespace widgets {

const PackTexts& packTexts()
{
    static const PackTexts texts;
    return texts;
}

} // namespace widgets
