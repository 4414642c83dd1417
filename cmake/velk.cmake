# Build rules shared by every folder: the freestanding rules for drivers and lib/,
# driver images as shared objects, and test programs.

set(VELK_FW_INCLUDE_DIRS ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE VELK_COMPILER_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# Firmware code sees no C or C++ library header. Every such name resolves to a stub whose
# #error says why, so that a stray include fails with a clear message.
set(VELK_FORBIDDEN_HEADER_DIR ${CMAKE_BINARY_DIR}/firmware-forbidden-headers)
set(VELK_FORBIDDEN_HEADERS
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
    cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
    csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
    execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
    optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
    source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
    system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
    variant vector version
    assert.h ctype.h errno.h fenv.h inttypes.h locale.h math.h setjmp.h signal.h stdio.h stdlib.h string.h
    strings.h time.h uchar.h wchar.h wctype.h unistd.h malloc.h alloca.h)
foreach(header ${VELK_FORBIDDEN_HEADERS})
  file(CONFIGURE OUTPUT ${VELK_FORBIDDEN_HEADER_DIR}/${header}
       CONTENT "#error \"<${header}>: firmware code (drivers and lib/) may not include C or C++ library headers; use lib/\"\n")
endforeach()

# Compile options of all firmware code (drivers and lib/): no C or C++ library headers
# other than the compiler's own <stdint.h>, <stddef.h>, <stdarg.h>.
set(VELK_FW_COMPILE_OPTIONS
    -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
    -fno-builtin -mno-red-zone -fPIC -fvisibility=hidden -fasynchronous-unwind-tables
    -nostdinc -nostdinc++ "SHELL:-isystem ${VELK_COMPILER_INCLUDE}" "SHELL:-isystem ${VELK_FORBIDDEN_HEADER_DIR}"
    -Wall -Wextra -Werror -Wno-missing-field-initializers)

set(VELK_HOST_COMPILE_OPTIONS -Wall -Wextra -Werror -Wno-missing-field-initializers)

if(VELK_SANITIZE)
  set(VELK_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                          -fno-sanitize-recover=undefined)
  add_compile_options(${VELK_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a sanitizer report needs, and build much faster than full debug data.
  string(REPLACE " -g" " -g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO " ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE " -g" " -g1" CMAKE_C_FLAGS_RELWITHDEBINFO " ${CMAKE_C_FLAGS_RELWITHDEBINFO}")
  # -O1, as the sanitizers' own guides advise: reports keep their frames, and it compiles far
  # quicker than -O2 with the instrumentation.
  string(REPLACE "-O2" "-O1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-O2" "-O1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
endif()

# The fuzz build: coverage for libFuzzer and both sanitizers in every object, so that the
# targets see the edges of the code they drive; a sanitizer report ends the run.
if(VELK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELK_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Firmware code: freestanding flags, repository and include/ on the path.
function(velk_firmware_target target)
  target_compile_options(${target} PRIVATE ${VELK_FW_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC ${VELK_FW_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC VELK_HOST=1)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Host code: full C++20 with the standard library.
function(velk_host_target target)
  target_compile_options(${target} PRIVATE ${VELK_HOST_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC ${VELK_FW_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC VELK_HOST=1)
endfunction()

set(VELK_DRIVER_DIR ${CMAKE_BINARY_DIR}/drivers)
set_property(GLOBAL PROPERTY VELK_DRIVERS "")

# velk_add_driver(NAME [TEST_DRIVER | BUILD_RULE_PROBE] SOURCES ... [LIBS ...])
# Builds NAME.so in build/drivers (its own copy of lib/, only the entry point exported,
# -nostdlib and --no-undefined) and NAME_code, a static library of the same sources for tests.
# LIBS: firmware static libraries (module libraries of a driver) linked in before lib/.
# TEST_DRIVER: a driver image of the tests, built into build/test-drivers so that
# `velk-sim boot` does not load it, and not one of the product's drivers (VELK_DRIVERS).
# BUILD_RULE_PROBE: a deliberately broken driver, built only by the test that expects it to fail.
function(velk_add_driver name)
  cmake_parse_arguments(ARG "TEST_DRIVER;BUILD_RULE_PROBE" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_objs OBJECT ${ARG_SOURCES})
  velk_firmware_target(${name}_objs)
  add_library(${name}_code STATIC $<TARGET_OBJECTS:${name}_objs>)
  target_link_libraries(${name}_code PUBLIC ${ARG_LIBS} velk_fwlib)
  target_include_directories(${name}_code PUBLIC ${VELK_FW_INCLUDE_DIRS})
  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_objs>)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${VELK_DRIVER_DIR}
                                           LINKER_LANGUAGE CXX)
  # The entry glue comes from an archive too: only lib/'s own archives are hidden, so that
  # EfiDriverEntryPoint stays exported.
  target_link_options(${name} PRIVATE -nostdlib -Wl,--no-undefined -Wl,--exclude-libs,libvelk_fwlib.a:libvelk_fwcrt.a
                      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/driver.map)
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive velk_fwentry -Wl,--no-whole-archive
                        ${ARG_LIBS} velk_fwlib velk_fwcrt)
  if(VELK_SANITIZE)
    target_link_libraries(${name} PRIVATE -lasan -lubsan)
  endif()
  if(ARG_BUILD_RULE_PROBE)
    set_target_properties(${name} ${name}_objs ${name}_code PROPERTIES EXCLUDE_FROM_ALL ON)
  elseif(ARG_TEST_DRIVER)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-drivers)
  else()
    set_property(GLOBAL APPEND PROPERTY VELK_DRIVERS ${name})
  endif()
endfunction()

# velk_add_test(NAME SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
function(velk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velk_host_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
                       "VELK_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
