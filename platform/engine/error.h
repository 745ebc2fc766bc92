#pragma once

#include "platform/errors/usererror.h"

namespace engine {

// The one failure type of the data layers: carries a text meant for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace engine
