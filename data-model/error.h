#pragma once

#include "platform/errors/usererror.h"

namespace datamodel {

// A value the stored forms of the databases cannot take or make; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace datamodel
