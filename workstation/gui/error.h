#pragma once

#include "platform/errors/usererror.h"

namespace orvanta::gui {

// A window's form that is missing or wrong, or a command asked of the wrong row; the text is
// for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace orvanta::gui
