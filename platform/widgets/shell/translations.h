#pragma once

class QCoreApplication;

namespace widgets {

// Makes every text Qt itself shows Russian: its standard buttons, file dialogs, calendar and
// context menus. Loads Qt's catalogues (qtbase_ru, qt_ru) from translations/ beside the program,
// under the package's installed data folders or from Qt's own folder, and the few texts those
// catalogues lack (the file dialogs' type column). The translators belong to app. False when Qt's catalogue was not
// found.
bool installRussianTranslations(QCoreApplication& app);

} // namespace widgets
