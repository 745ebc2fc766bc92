# kelmarin_core: the data module, the start-up and life cycle, the notification icon and the
# password dialogs. The executable only assembles it.
add_library(kelmarin_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SimpleServ_TLB.h ${CMAKE_CURRENT_LIST_DIR}/SimpleServ_TLB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DDGSimpleRDM.h ${CMAKE_CURRENT_LIST_DIR}/DDGSimpleRDM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnswerCache.h ${CMAKE_CURRENT_LIST_DIR}/AnswerCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerApp.h ${CMAKE_CURRENT_LIST_DIR}/ServerApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startup.h ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.h ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfiguratorPassword.h ${CMAKE_CURRENT_LIST_DIR}/ConfiguratorPassword.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pwordp.h ${CMAKE_CURRENT_LIST_DIR}/pwordp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewPasword.h ${CMAKE_CURRENT_LIST_DIR}/NewPasword.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/pictures.h ${CMAKE_CURRENT_LIST_DIR}/resources/pictures.cpp
  ${CMAKE_SOURCE_DIR}/forms/pwordp.ui
  ${CMAKE_SOURCE_DIR}/forms/NewPasword.ui
)
set_target_properties(kelmarin_core PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
project_warnings(kelmarin_core)
target_include_directories(kelmarin_core PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR})
if(TARGET kelmarin_configurator)
  target_link_libraries(kelmarin_core PUBLIC kelmarin_configurator)
endif()
target_link_libraries(kelmarin_core PUBLIC automation dataset datamodel engine widgets Qt6::Widgets)

add_executable(Kelmarin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
project_warnings(Kelmarin)
target_link_libraries(Kelmarin PRIVATE kelmarin_core)
