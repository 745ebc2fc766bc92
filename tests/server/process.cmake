# The data module over a real configuration file, the server's life cycle and password dialogs
# in process, and the real Kelmarin process end to end.
add_library(kelmarin_test_fixture STATIC
  test_process_fixture.h test_process_fixture.cpp
  test_process_support.h test_process_support.cpp
)
project_warnings(kelmarin_test_fixture)
target_link_libraries(kelmarin_test_fixture PUBLIC datamodel engine widgets Qt6::Widgets)
target_include_directories(kelmarin_test_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

project_test(test_rdm SOURCES test_rdm.cpp LIBS kelmarin_core kelmarin_test_fixture)
project_test(test_password SOURCES test_password.cpp LIBS kelmarin_core kelmarin_test_fixture)
project_test(test_process_lifecycle SOURCES test_process_lifecycle.cpp LIBS kelmarin_core kelmarin_test_fixture)

project_test(test_process SOURCES test_process.cpp LIBS kelmarin_core kelmarin_test_fixture TIMEOUT 180)
target_compile_definitions(test_process PRIVATE KELMARIN_EXECUTABLE="$<TARGET_FILE:Kelmarin>")
add_dependencies(test_process Kelmarin)
