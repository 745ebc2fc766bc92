#pragma once

#include "platform/errors/usererror.h"

namespace reports {

// A template that cannot be read or a report that cannot be prepared; the text says why.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace reports
