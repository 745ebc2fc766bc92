# The configurator window, driven through its object names.
project_test(test_configurator
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_configurator.cpp
  LIBS kelmarin_configurator kelmarin_test_fixture SQLite::SQLite3
  TIMEOUT 180)
target_include_directories(test_configurator PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(test_configurator PRIVATE KELMARIN_FORMS_DIR="${CMAKE_SOURCE_DIR}/forms")
