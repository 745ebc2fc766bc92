#pragma once

#include "platform/errors/usererror.h"

namespace office {

// A workbook that cannot be read, or a file that cannot be written; the text is for the user.
class Error : public UserError
{
public:
    using UserError::UserError;
};

// Why a workbook saved with a password to open is refused, whatever its format.
inline QString encryptedWorkbookMessage()
{
    return QStringLiteral("Книга зашифрована паролем: снимите пароль в MS Excel и сохраните книгу снова");
}

} // namespace office
