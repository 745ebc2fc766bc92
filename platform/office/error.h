#pragma once

#include "../usererror.h"

namespace office {

// A workbook that cannot be read, or a file that cannot be written; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace office
