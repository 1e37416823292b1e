# Shared build settings and the helpers every subsystem folder uses.

add_library(orvan_options INTERFACE)
target_include_directories(orvan_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(orvan_options INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  -mcx16)
find_package(Threads REQUIRED)
target_link_libraries(orvan_options INTERFACE Threads::Threads atomic ${CMAKE_DL_LIBS})

# Debug information names the source root "." so that objects built in two
# clones of one commit are the same bytes and the cache can share them.
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)

# The test build keeps line tables only: stacks, sanitizer reports and
# profiles still show files and lines, while the full type and variable
# records made every object three times its size and took a fifth of the
# compile time. -DORVAN_LINE_TABLES=OFF brings them back for a debugger.
option(ORVAN_LINE_TABLES "RelWithDebInfo builds keep line tables only (-g1)" ON)
if(ORVAN_LINE_TABLES)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# Every test program links the whole engine with its debug information: lld
# links one in about a second where the default linker takes several, and
# compressed debug sections keep each program under half its size. Set for
# every target, tools and fuzz targets included.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ORVAN_HAVE_LLD)
if(ORVAN_HAVE_LLD)
  add_link_options(-fuse-ld=lld -Wl,--compress-debug-sections=zlib)
endif()

# Static libraries are thin: the engine archive gathers every subsystem's
# objects, and a full archive wrote a second copy of each of them.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

if(ORVAN_SANITIZE)
  # Line tables are all a sanitizer report needs.
  target_compile_options(orvan_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  target_link_options(orvan_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(orvan_options INTERFACE ORVAN_SANITIZE=1)
endif()
# ORVAN_SANITIZE is defined for every sanitizer's heap: the engine widens what
# assumes the system heap's address layout (the pointer registry's regions).
if(ORVAN_TSAN)
  target_compile_options(orvan_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(orvan_options INTERFACE -fsanitize=thread)
  target_compile_definitions(orvan_options INTERFACE ORVAN_SANITIZE=1 ORVAN_TSAN=1)
endif()
if(ORVAN_FUZZ)
  target_compile_options(orvan_options INTERFACE -fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
  target_link_options(orvan_options INTERFACE -fsanitize=address)
  target_compile_definitions(orvan_options INTERFACE ORVAN_SANITIZE=1 ORVAN_FUZZ=1)
endif()

set(ORVAN_OBJECT_LIBRARIES "" CACHE INTERNAL "")

# Imported libraries found in a folder (pkg-config's above all) are visible
# from then on in every folder, so that the last pass over the targets
# (FinishTargets.cmake) sees the compile flags they pass on.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
function(orvan_share_imported)
  foreach(lib IN LISTS ARGN)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(global ${lib} IMPORTED_GLOBAL)
    get_target_property(dir ${lib} SOURCE_DIR)
    if(imported AND NOT global AND dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      set_property(TARGET ${lib} PROPERTY IMPORTED_GLOBAL TRUE)
    endif()
  endforeach()
endfunction()

# orvan_subsystem(Name SOURCES ... [DEPS ...])
# One OBJECT library per folder. DEPS are the third-party libraries its code
# calls; they travel to orvan_engine through the companion <Name>_deps target.
function(orvan_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  add_library(${name}_deps INTERFACE)
  target_link_libraries(${name}_deps INTERFACE ${ARG_DEPS})
  orvan_share_imported(${ARG_DEPS})
  target_link_libraries(${name} PUBLIC orvan_options ${name}_deps)
  set(ORVAN_OBJECT_LIBRARIES ${ORVAN_OBJECT_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# orvan_tests(Label SOURCES ... [LIBS ...])
# One test executable per subsystem folder, labelled with the folder's name so
# that `ctest -L <Label>` runs just that folder's tests.
function(orvan_tests label)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(target ${label}Tests)
  add_executable(${target} ${ARG_SOURCES})
  orvan_share_imported(${ARG_LIBS})
  target_link_libraries(${target} PRIVATE orvan_engine orvan_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300)
  orvan_whole_test_program(${target})
endfunction()

# orvan_whole_test_program(Target)
# Lists a test program for scripts/run-test-programs.sh, which runs each one
# whole, all its tests in one process as a developer runs it from a shell:
# ctest runs every test in a process of its own, and so never sees a test
# that passes only alone.
function(orvan_whole_test_program target)
  set_property(GLOBAL APPEND PROPERTY ORVAN_TEST_PROGRAMS ${target})
endfunction()

# Writes <build>/test-programs.txt: each test program's folder, where ctest
# runs it, and its file, a tab between.
function(orvan_write_test_programs)
  get_property(programs GLOBAL PROPERTY ORVAN_TEST_PROGRAMS)
  set(lines "")
  foreach(target IN LISTS programs)
    get_target_property(dir ${target} BINARY_DIR)
    string(APPEND lines "${dir}\t$<TARGET_FILE:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${lines}")
endfunction()
