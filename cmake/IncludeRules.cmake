# The include rules, checked on every build (cmake/check_includes.py): every include is written
# from the source root; a target reaches only the headers of itself and of the targets it links,
# and another library's private/ folder not at all. Which files belong to which target and what it
# links is read here from the targets themselves, so the rules follow the CMakeLists.

function(collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One line per target: name<TAB>kind<TAB>its own folder<TAB>linked project targets<TAB>sources.
function(write_include_rules)
  collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|INTERFACE_LIBRARY)$")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    # A header-only library names what it links only among its interface properties.
    if(kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    set(project_links "")
    foreach(link IN LISTS links)
      if(TARGET ${link} AND NOT link MATCHES "::")
        list(APPEND project_links ${link})
      endif()
    endforeach()
    get_target_property(sources ${target} SOURCES)
    set(paths "")
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND paths ${path})
    endforeach()
    list(JOIN project_links "," project_links)
    list(JOIN paths "," paths)
    string(APPEND lines "${target}\t${kind}\t${folder}\t${project_links}\t${paths}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/include-rules.tsv "${lines}")
endfunction()

# Runs the check before anything compiles, again whenever a source changes.
function(check_include_rules)
  write_include_rules()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.ui
    ${CMAKE_SOURCE_DIR}/server/*.h ${CMAKE_SOURCE_DIR}/server/*.cpp ${CMAKE_SOURCE_DIR}/server/*.ui
    ${CMAKE_SOURCE_DIR}/workstation/*.h ${CMAKE_SOURCE_DIR}/workstation/*.cpp ${CMAKE_SOURCE_DIR}/workstation/*.ui
    ${CMAKE_SOURCE_DIR}/data-model/*.h ${CMAKE_SOURCE_DIR}/data-model/*.cpp
    ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/tools/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp
    ${CMAKE_SOURCE_DIR}/bench/*.h ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/include-rules.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/check_includes.py
      ${CMAKE_BINARY_DIR}/include-rules.tsv ${CMAKE_SOURCE_DIR} ${stamp}
    DEPENDS ${checked} ${CMAKE_BINARY_DIR}/include-rules.tsv ${CMAKE_SOURCE_DIR}/cmake/check_includes.py
    COMMENT "Checking the include rules"
    VERBATIM)
  add_custom_target(include_rules ALL DEPENDS ${stamp})
  collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    if(kind MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      add_dependencies(${target} include_rules)
    endif()
  endforeach()
endfunction()
