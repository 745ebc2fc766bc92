#pragma once

#include <QString>

class QWidget;

namespace help {

class HelpViewer;

// Opens helpFile at the topic with this context number (0: its contents) in the help window,
// one window per file, reused by later calls and read again when the file has changed. A file
// that cannot be read, or a topic it lacks, is told through the message service (the contents
// are shown for a missing topic). Returns the window shown, nullptr when nothing could be.
HelpViewer* openHelp(const QString& helpFile, int topic, QWidget* parent);

} // namespace help
