#pragma once

#include "platform/errors/usererror.h"

namespace orvanta::registers {

// A register that cannot be worked on as asked; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace orvanta::registers
