# What `cmake --install` puts under the prefix: the programs in bin/, what they read in
# share/orvanta/ (PROGRAM_DATA_DIR), the desktop's icons and menu entries. The rules of the help
# file and the report templates stand beside their own build steps (workstation/gui/help,
# workstation/gui/reports).
# kelmarin-make-databases writes the demo into a user's data folder on request (--demo).
install(TARGETS Orvanta Kelmarin kelmarin-backup make-databases RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Programs beside this mark keep their users' settings in the users' folders, never in bin/.
file(WRITE ${CMAKE_BINARY_DIR}/${PROGRAM_INSTALL_MARK}
  "Orvanta and Kelmarin installed here keep each user's settings and data under his XDG folders.\n")
install(FILES ${CMAKE_BINARY_DIR}/${PROGRAM_INSTALL_MARK} DESTINATION ${PROGRAM_DATA_DIR})

# An installed server copies the template into a user's data folder on first start.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Data/Шаблон.adb DESTINATION ${PROGRAM_DATA_DIR})

# Qt's Russian texts travel with the programs (widgets/translations.cpp looks here). qtbase holds
# every module the programs use; qt_ru only gathers module catalogues, most of modules unused.
set(qt_translations ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS})
if(NOT EXISTS ${qt_translations}/qtbase_ru.qm)
  message(FATAL_ERROR "Qt's Russian catalogue qtbase_ru.qm is missing in ${qt_translations} (package qt6-translations-l10n)")
endif()
install(FILES ${qt_translations}/qtbase_ru.qm DESTINATION ${PROGRAM_DATA_DIR}/translations)

foreach(program orvanta kelmarin)
  install(FILES ${CMAKE_SOURCE_DIR}/forms/icons/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/forms/desktop/${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
