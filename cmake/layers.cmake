# The layers' rule, checked by the build. Nothing below the widgets' line (base/, engine/, library/ but
# for its panels and file dialogs, controllers/, platform/) includes a header of the kit, of the
# windows or of Qt Widgets, nor links Qt Widgets or a target of those folders. Below the line the
# folders keep their own order: platform/ uses none of the others; base/ (the records and
# routines every subsystem shares) uses platform/; engine/ uses base/ and platform/; library/
# and controllers/ use engine/, base/ and platform/, and not each other.
#
# include(cmake/layers.cmake) in the top-level CMakeLists, after every folder was added, then
# ostrel_check_layers(): the links are checked when CMake configures, the includes then and again
# whenever a file of a lower folder changes, before any of their targets builds. The include
# check alone also runs as a script: cmake -DOSTREL_ROOT=<source folder> -P cmake/layers.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # the policies of the project's own configure
endif()

set(OSTREL_LOWER_DIRS base engine library controllers platform)
set(OSTREL_UPPER_DIRS snkins mainwindow vidtool library/panels library/shell)
# what a lower file may not include: the upper folders' headers and Qt Widgets'
set(OSTREL_UPPER_INCLUDE "^[ \t]*#[ \t]*include[ \t]*[<\"](snkins/|mainwindow/|vidtool/|library/panels/|library/shell/|QtWidgets)")
# each lower folder and the lower folders it may use
set(OSTREL_USES_platform "")
set(OSTREL_USES_base platform)
set(OSTREL_USES_engine base platform)
set(OSTREL_USES_library base engine platform)
set(OSTREL_USES_controllers base engine platform)

# The lower folder `rel` (relative to the source folder) lies in; empty for none.
function(ostrel_lower_of rel out)
  set(found "")
  foreach(l ${OSTREL_LOWER_DIRS})
    if(rel STREQUAL l OR rel MATCHES "^${l}/")
      set(found ${l})
    endif()
  endforeach()
  foreach(u ${OSTREL_UPPER_DIRS})
    if(rel STREQUAL u OR rel MATCHES "^${u}/")
      set(found "")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The lower folders that lower folder `l` may not use.
function(ostrel_forbidden_below l out)
  set(forbidden "")
  foreach(o ${OSTREL_LOWER_DIRS})
    if(NOT o STREQUAL l AND NOT o IN_LIST OSTREL_USES_${l})
      list(APPEND forbidden ${o})
    endif()
  endforeach()
  set(${out} ${forbidden} PARENT_SCOPE)
endfunction()

# Whether `dir` (absolute) lies in a lower folder of `root`.
function(ostrel_is_lower root dir out)
  file(RELATIVE_PATH rel "${root}" "${dir}")
  ostrel_lower_of("${rel}" l)
  if(l)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The source files of the lower folders.
function(ostrel_lower_files root out)
  set(files "")
  foreach(l ${OSTREL_LOWER_DIRS})
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${root}/${l}/*.h" "${root}/${l}/*.hpp" "${root}/${l}/*.cpp"
         "${root}/${l}/*.c")
    foreach(f ${found})
      get_filename_component(d "${f}" DIRECTORY)
      ostrel_is_lower("${root}" "${d}" lower)
      if(lower)
        list(APPEND files "${f}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails with every include of a lower file that reaches up, or across to a lower folder it may
# not use.
function(ostrel_check_includes root)
  ostrel_lower_files("${root}" files)
  set(bad "")
  foreach(f ${files})
    file(RELATIVE_PATH rel "${root}" "${f}")
    ostrel_lower_of("${rel}" l)
    ostrel_forbidden_below(${l} forbidden)
    set(pattern "${OSTREL_UPPER_INCLUDE}")
    if(forbidden)
      list(JOIN forbidden "/|" alternatives)
      set(pattern "${pattern}|^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives}/)")
    endif()
    file(STRINGS "${f}" lines REGEX "${pattern}")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      string(APPEND bad "\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  if(bad)
    message(FATAL_ERROR "A file below the widgets' line includes a header of the kit, the windows, Qt Widgets "
                        "or a lower folder it may not use:${bad}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  ostrel_check_includes("${OSTREL_ROOT}")
  return()
endif()

# Every build-system target of `dir` and of the folders below it.
function(ostrel_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(s ${subs})
    ostrel_targets_below("${s}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Fails when `target` of lower folder `folder` links Qt Widgets, a target of an upper folder or
# one of a lower folder it may not use, directly or through what it links.
function(ostrel_check_links target folder)
  ostrel_forbidden_below(${folder} forbidden)
  set(todo ${target})
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    set(links "")
    foreach(p LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(l ${t} ${p})
      if(l)
        list(APPEND links ${l})
      endif()
    endforeach()
    foreach(l ${links})
      # $<LINK_ONLY:x> and the like: the target inside
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" l "${l}")
      if(l MATCHES "^Qt[0-9]*::Widgets$")
        message(FATAL_ERROR "${target}, below the widgets' line, links ${l} (through ${t})")
      endif()
      if(NOT TARGET ${l})
        continue()
      endif()
      get_target_property(imported ${l} IMPORTED)
      if(NOT imported)
        get_target_property(d ${l} SOURCE_DIR)
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${d}")
        foreach(u ${OSTREL_UPPER_DIRS})
          if(rel STREQUAL u OR rel MATCHES "^${u}/")
            message(FATAL_ERROR "${target}, below the widgets' line, links ${l} of ${rel} (through ${t})")
          endif()
        endforeach()
        ostrel_lower_of("${rel}" other)
        if(other AND other IN_LIST forbidden)
          message(FATAL_ERROR "${target} of ${folder}/ links ${l} of ${rel} (through ${t}): ${folder}/ may "
                              "not use ${other}/")
        endif()
      endif()
      list(APPEND todo ${l})
    endforeach()
  endwhile()
endfunction()

function(ostrel_check_layers)
  set(root "${PROJECT_SOURCE_DIR}")
  ostrel_check_includes("${root}")
  set(lower_targets "")
  foreach(l ${OSTREL_LOWER_DIRS})
    if(NOT EXISTS "${root}/${l}/CMakeLists.txt")
      continue()
    endif()
    ostrel_targets_below("${root}/${l}" targets)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(d ${t} SOURCE_DIR)
      file(RELATIVE_PATH rel "${root}" "${d}")
      ostrel_lower_of("${rel}" folder)
      if(folder AND NOT type STREQUAL "UTILITY")
        ostrel_check_links(${t} ${folder})
        list(APPEND lower_targets ${t})
      endif()
    endforeach()
  endforeach()
  # the includes again at build time, whenever a lower file changed
  ostrel_lower_files("${root}" files)
  set(stamp "${CMAKE_BINARY_DIR}/ostrel_layers.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DOSTREL_ROOT=${root} -P ${root}/cmake/layers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${files} ${root}/cmake/layers.cmake
    COMMENT "Checking that no file below the widgets' line reaches up"
    VERBATIM)
  add_custom_target(ostrel_layers DEPENDS "${stamp}")
  foreach(t ${lower_targets})
    add_dependencies(${t} ostrel_layers)
  endforeach()
endfunction()
