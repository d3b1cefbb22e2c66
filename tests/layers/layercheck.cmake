# Configures scratch trees with the project's cmake/layers.cmake and checks each configure's
# outcome. Each tree has platform/, base/, engine/, library/ and controllers/, one static library
# each (lower_<folder>) of one source file; a case names the include lines of a folder's source
# and the folders a folder links. Run by
# CTest: cmake -DOSTREL_SOURCE=<source folder> -DWORK=<scratch folder> -DGENERATOR=<generator>
# -P layercheck.cmake
cmake_minimum_required(VERSION 3.25)

set(folders platform base engine library controllers)
set(failures "")

# One case: `includes_<folder>` and `links_<folder>` as set by the caller; `expect` is "pass" or
# the text the failed configure must print.
function(check_case name expect)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/cmake")
  file(COPY "${OSTREL_SOURCE}/cmake/layers.cmake" DESTINATION "${root}/cmake")
  # the headers a source may name: each folder's own, and library/tmsql.h
  foreach(f ${folders})
    file(WRITE "${root}/${f}/${f}.h" "#pragma once\n")
    set(text "")
    foreach(i ${includes_${f}})
      string(APPEND text "#include ${i}\n")
    endforeach()
    file(WRITE "${root}/${f}/${f}.cpp" "${text}int ${f}_symbol = 0;\n")
    set(links "")
    foreach(l ${links_${f}})
      list(APPEND links lower_${l})
    endforeach()
    file(WRITE "${root}/${f}/CMakeLists.txt"
         "add_library(lower_${f} STATIC ${f}.cpp)\ntarget_link_libraries(lower_${f} PUBLIC ${links})\n")
  endforeach()
  file(WRITE "${root}/library/tmsql.h" "#pragma once\n")
  file(WRITE "${root}/CMakeLists.txt"
       "cmake_minimum_required(VERSION 3.25)\nproject(scratch CXX)\ninclude_directories(\${PROJECT_SOURCE_DIR})\n"
       "foreach(d ${folders})\n  add_subdirectory(\${d})\nendforeach()\n"
       "include(cmake/layers.cmake)\nostrel_check_layers()\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -G "${GENERATOR}" -S "${root}" -B "${root}/build"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(expect STREQUAL "pass")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: the configure failed: ${said}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: the configure passed, expected it to fail with \"${expect}\"")
  else()
    string(FIND "${said}" "${expect}" at)
    if(at LESS 0)
      list(APPEND failures "${name}: the configure failed without \"${expect}\": ${said}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# the order kept: every arrow points down
function(ordered_tree)
  set(includes_platform "" PARENT_SCOPE)
  set(includes_base "\"platform/platform.h\"" PARENT_SCOPE)
  set(includes_engine "\"base/base.h\";\"platform/platform.h\"" PARENT_SCOPE)
  set(includes_library "\"engine/engine.h\";\"platform/platform.h\"" PARENT_SCOPE)
  set(includes_controllers "\"engine/engine.h\";<cstdint>" PARENT_SCOPE)
  set(links_platform "" PARENT_SCOPE)
  set(links_base platform PARENT_SCOPE)
  set(links_engine base platform PARENT_SCOPE)
  set(links_library engine PARENT_SCOPE)
  set(links_controllers engine platform PARENT_SCOPE)
endfunction()

ordered_tree()
check_case(ordered pass)

ordered_tree()
list(APPEND includes_engine "\"library/tmsql.h\"")
check_case(engine_includes_library "engine/engine.cpp: #include \"library/tmsql.h\"")

ordered_tree()
list(APPEND includes_platform "\"engine/engine.h\"")
check_case(platform_includes_engine "platform/platform.cpp: #include \"engine/engine.h\"")

ordered_tree()
list(APPEND includes_library "\"controllers/controllers.h\"")
check_case(library_includes_controllers "library/library.cpp: #include \"controllers/controllers.h\"")

ordered_tree()
list(APPEND includes_controllers "<QtWidgets/QWidget>")
check_case(controllers_includes_widgets "controllers/controllers.cpp: #include <QtWidgets/QWidget>")

ordered_tree()
list(APPEND includes_base "\"engine/engine.h\"")
check_case(base_includes_engine "base/base.cpp: #include \"engine/engine.h\"")

ordered_tree()
list(APPEND links_platform base)
check_case(platform_links_base "lower_platform of platform/ links lower_base of base")

ordered_tree()
list(APPEND links_engine library)
check_case(engine_links_library "lower_engine of engine/ links lower_library of library")

ordered_tree()
list(APPEND links_platform engine)
check_case(platform_links_engine "links lower_engine of engine")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every scratch tree configured as its layers say")
