#pragma once

#include "platform/errors/usererror.h"

namespace tools {

// What the delivered databases cannot be written for; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace tools
