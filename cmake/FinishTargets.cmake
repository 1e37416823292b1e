# Settings applied once every folder has made its targets, so that the options
# and definitions a folder adds after orvan_subsystem() or orvan_tests() are
# known: test code's optimisation, and precompiled headers.

# Test code is compiled for debugging, the engine it tests for speed: -Og
# parses and generates the framework's templates in half the time of -O2, and
# what a test calls in the engine is built as the player's is.
option(ORVAN_TEST_CODE_OG "Compile test programs' own sources with -Og in RelWithDebInfo" ON)

# The standard library's headers, and in test programs the test framework's,
# were parsed again by every source file: about a second a file, and two for a
# test file. One precompiled header per set of compile flags serves every
# target that shares them; a header per target would cost its build time and
# a hundred megabytes on disk for each of some hundred and thirty targets.
# Targets whose flags differ get their own header, made by the first of them:
# GCC refuses a header made under another definition of a macro it reads
# (_REENTRANT, say) and silently parses the text again; -Winvalid-pch shows
# such a refusal in the build log.
# GCC's only: the clang builds (tsan, fuzz) are not timed and keep the text.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ORVAN_PCH_DEFAULT ON)
else()
  set(ORVAN_PCH_DEFAULT OFF)
endif()
option(ORVAN_PCH "Precompile the standard library and test framework headers" ${ORVAN_PCH_DEFAULT})

set(ORVAN_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <functional> <limits> <map> <memory> <mutex> <optional> <set>
  <string> <string_view> <unordered_map> <utility> <vector>)
set(ORVAN_PCH_TEST_HEADERS ${ORVAN_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# A group with fewer sources than this compiles faster without a header.
set(ORVAN_PCH_MIN_SOURCES 4)

# Every target made under `dir`, its sub-folders' included.
function(orvan_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orvan_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The options and definitions that `lib` and what it links publicly pass on
# to the sources of a target linking it, appended to the lists `opts` and
# `defs`. Include folders are left out: they do not change what the
# precompiled headers hold.
function(orvan_usage_flags lib opts defs)
  set(o ${${opts}})
  set(d ${${defs}})
  if(TARGET ${lib})
    get_target_property(value ${lib} INTERFACE_COMPILE_OPTIONS)
    if(value)
      list(APPEND o ${value})
    endif()
    get_target_property(value ${lib} INTERFACE_COMPILE_DEFINITIONS)
    if(value)
      list(APPEND d ${value})
    endif()
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      foreach(dep IN LISTS deps)
        orvan_usage_flags(${dep} o d)
      endforeach()
    endif()
  elseif(lib MATCHES "::")
    # An imported library this folder cannot see: its flags are unknown, so
    # its users get no precompiled header.
    list(APPEND o ORVAN_UNKNOWN_FLAGS)
  endif()
  list(REMOVE_DUPLICATES o)
  list(REMOVE_DUPLICATES d)
  set(${opts} ${o} PARENT_SCOPE)
  set(${defs} ${d} PARENT_SCOPE)
endfunction()

function(orvan_finish_targets)
  orvan_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(keys "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(OBJECT|STATIC)_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(rel MATCHES "(^|/)Tests(/|$)")
      set(kind test)
      if(ORVAN_TEST_CODE_OG)
        target_compile_options(${target} PRIVATE $<$<AND:$<CONFIG:RelWithDebInfo>,$<COMPILE_LANGUAGE:CXX>>:-Og>)
      endif()
    else()
      set(kind engine)
    endif()
    if(NOT ORVAN_PCH)
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(libs ${target} LINK_LIBRARIES)
    set(usage_opts "")
    set(usage_defs "")
    if(libs)
      foreach(lib IN LISTS libs)
        orvan_usage_flags(${lib} usage_opts usage_defs)
      endforeach()
    endif()
    if("ORVAN_UNKNOWN_FLAGS" IN_LIST usage_opts)
      continue()
    endif()
    list(SORT usage_defs)
    # Position-independent code is -fPIE in an executable and -fPIC in a
    # library, and GCC refuses a header made under the other.
    set(pie OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE AND type STREQUAL "EXECUTABLE")
      set(pie ON)
    endif()
    # The target's own definitions are left out: GCC checks them against the
    # macros the headers read and parses the text where one differs.
    string(MD5 key "${kind}|${pie}|${options}|${usage_opts}|${usage_defs}")
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(members_${key} "")
      set(sources_${key} 0)
      set(kind_${key} ${kind})
      set(pie_${key} ${pie})
      set(options_${key} ${options})
      set(usage_opts_${key} ${usage_opts})
      set(usage_defs_${key} ${usage_defs})
    endif()
    list(APPEND members_${key} ${target})
    math(EXPR sources_${key} "${sources_${key}} + ${count}")
  endforeach()

  # Each header is made by a target of its own, compiled with the group's
  # flags and nothing else: made by a member, it would carry that member's
  # definitions, and a member that another one links could not wait for it.
  # Written only when its text changes: a new time on it at each configure
  # rebuilt every header's object.
  set(stub ${CMAKE_BINARY_DIR}/orvan_pch_stub.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled headers' own targets compile this.\n")
  set(index 0)
  foreach(key IN LISTS keys)
    if(sources_${key} LESS ORVAN_PCH_MIN_SOURCES)
      continue()
    endif()
    if(kind_${key} STREQUAL "test")
      set(headers ${ORVAN_PCH_TEST_HEADERS})
    else()
      set(headers ${ORVAN_PCH_HEADERS})
    endif()
    set(wrapped "")
    foreach(h IN LISTS headers)
      list(APPEND wrapped "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    math(EXPR index "${index} + 1")
    set(holder orvan_pch_${kind_${key}}_${index})
    add_library(${holder} OBJECT ${stub})
    target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${holder} PRIVATE ${options_${key}} ${usage_opts_${key}} $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
    target_compile_definitions(${holder} PRIVATE ${usage_defs_${key}})
    target_precompile_headers(${holder} PRIVATE ${wrapped})
    if(pie_${key})
      set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${holder} PRIVATE -fPIE)
    endif()
    foreach(target IN LISTS members_${key})
      target_precompile_headers(${target} REUSE_FROM ${holder})
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
    endforeach()
  endforeach()
endfunction()
