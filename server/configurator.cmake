# The configurator window TForm1 and the commands it runs on the configuration database.
add_library(kelmarin_configurator STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ServMain.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ServMain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_tables.h
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_tables.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_password.h
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_password.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_department_save.h
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_department_save.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_database_commands.h
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_database_commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_messages.h
  ${CMAKE_CURRENT_SOURCE_DIR}/configurator_messages.cpp
)
project_warnings(kelmarin_configurator)
set_target_properties(kelmarin_configurator PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
target_include_directories(kelmarin_configurator PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(kelmarin_configurator PUBLIC widgets dataset datamodel engine Qt6::Widgets)

# The grids' column layouts, compiled into the library.
qt_add_resources(kelmarin_configurator configurator_layouts
  PREFIX /configurator
  BASE ${CMAKE_SOURCE_DIR}/forms/configurator
  FILES
    ${CMAKE_SOURCE_DIR}/forms/configurator/departments.json
    ${CMAKE_SOURCE_DIR}/forms/configurator/head_users.json
    ${CMAKE_SOURCE_DIR}/forms/configurator/metrologist_users.json
)
