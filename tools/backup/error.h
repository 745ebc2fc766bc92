#pragma once

#include "platform/errors/usererror.h"

namespace backuptool {

// A backup command that cannot be carried out as asked; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace backuptool
