#pragma once

#include "platform/errors/usererror.h"

namespace kelmarin {

// What the server cannot make or accept of its files and folders; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace kelmarin
