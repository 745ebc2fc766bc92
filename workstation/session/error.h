#pragma once

#include "platform/errors/usererror.h"

namespace orvanta::session {

// A refusal of the session: the history, the rights, the lists of the server; the text is for
// the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

} // namespace orvanta::session
