# The data module over a real configuration file, and the real Kelmarin process end to end.
add_library(kelmarin_test_fixture STATIC test_process_fixture.h test_process_fixture.cpp)
project_warnings(kelmarin_test_fixture)
target_link_libraries(kelmarin_test_fixture PUBLIC datamodel engine Qt6::Core)
target_include_directories(kelmarin_test_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

project_test(test_rdm SOURCES test_rdm.cpp LIBS kelmarin_core kelmarin_test_fixture)
