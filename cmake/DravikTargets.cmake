# Strict warnings on our own code only; imported targets (Qt, GoogleTest) come in as system headers.
# Warnings stop the build only where we know the compiler (DRAVIK_WERROR, set by scripts/test): a
# user's compiler may warn falsely at high optimisation, which must not break their build.
function(dravik_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DRAVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of the program: explicit sources, strict warnings, headers found from the source root.
function(dravik_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  dravik_strict(${target})
endfunction()

# A test executable found by CTest, one test per GoogleTest case.
function(dravik_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} dravik_test_support GTest::gtest GTest::gmock)
  dravik_strict(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
endfunction()

# A device library the program links (lib<target>.so beside it): hidden visibility, and the version
# script `EXPORTS` lets only its exports into the dynamic symbol table, static libraries included.
function(dravik_device_library target)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE DRAVIK_DEVICE_LIBRARY)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ARG_EXPORTS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${ARG_EXPORTS}" "LINKER:--exclude-libs,ALL")
  dravik_strict(${target})
endfunction()
