#pragma once

#include <QString>

class QWidget;

namespace reports {

// The file dialogs of the preview and the designer, through the programs' file-dialog service.
// Each returns the chosen path, or an empty string when the user cancelled.
QString chooseTemplateToOpen(QWidget* parent, const QString& near);
QString chooseTemplateToSave(QWidget* parent, const QString& near);
QString choosePdfToSave(QWidget* parent, const QString& near);

} // namespace reports
