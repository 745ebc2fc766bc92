#pragma once

#include <functional>

class QWidget;

namespace orvanta::pagekit {

// Ends a guarded command after its own message (or none); the guard adds its one.
struct Abandoned
{
};

// Runs a page command behind the database guard: any failure, Abandoned included, ends the
// command with "Создайте или откройте базу данных".
void guarded(QWidget* parent, const std::function<void()>& body);
// Inside a guarded command: without the connection the user is told "Нет связи с базой данных"
// and the command ends.
void requireConnection(QWidget* parent, bool connected);

} // namespace orvanta::pagekit
