#pragma once

class QLineEdit;

namespace widgets {

// Hides what is typed, every character shown as "*" whatever the style's own mask character.
void maskWithAsterisks(QLineEdit* edit);

} // namespace widgets
