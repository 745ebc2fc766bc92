#pragma once

#include "platform/errors/usererror.h"

namespace orvanta::schedule {

// A verification mark the instrument list cannot take; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace orvanta::schedule
