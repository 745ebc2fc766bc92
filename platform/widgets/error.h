#pragma once

#include "platform/errors/usererror.h"

namespace widgets {

// A layout or options file the widgets cannot use, or a list they cannot show; the text is
// for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace widgets
