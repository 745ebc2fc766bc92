#pragma once

#include <QString>
#include <exception>

namespace automation {

// Failure of the registry, the registration, the endpoint or the broker: a text meant for the user.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace automation
