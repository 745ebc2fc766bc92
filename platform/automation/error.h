#pragma once

#include "platform/errors/usererror.h"

namespace automation {

// Failure of the registry, the registration, the endpoint or the broker: a text meant for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace automation
