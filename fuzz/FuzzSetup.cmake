# Included by the top level before any target when DRAVIK_FUZZ is on: checks that the compiler offers
# libFuzzer and instruments all code for coverage. Without libFuzzer the fuzz targets are left out.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] DRAVIK_HAS_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)

if(DRAVIK_HAS_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
  enable_testing()
else()
  message(STATUS "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} offers no libFuzzer: no fuzz targets")
endif()
