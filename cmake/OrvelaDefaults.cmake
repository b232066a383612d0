# orvela_defaults(target): the warning level and include root of the project's own code.
# Warnings stop the build only when asked (ORVELA_WERROR, on in CI, or CMake's own
# COMPILE_WARNING_AS_ERROR): a packager's compiler, newer or older than ours, may
# warn where ours does not, and that must not break their build.
function(orvela_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORVELA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports -Wrestrict on "literal" + std::string, where
    # nothing overlaps (a known false positive of that release); it is still
    # shown, but does not stop the build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# orvela_test(name sources... LIBS libs... [LOCK resource]): one GoogleTest executable
# registered with CTest; tests that share a LOCK resource never run at once.
function(orvela_test name)
  cmake_parse_arguments(T "" "LOCK" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  orvela_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # The configuration folders point into the build tree, so that no settings
  # file of the user or the machine reaches a test.
  set(lock)
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ${lock} ENVIRONMENT "ORVELA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/user;XDG_CONFIG_DIRS=${CMAKE_BINARY_DIR}/test-config/system")
endfunction()

# orvela_static_cxx_runtime(target [MODULE]): the C++ runtime linked into the
# program or one of its modules (ORVELA_STATIC_CXX_RUNTIME). A module keeps its
# copy to itself, so that it meets no other copy by name. Sanitizer builds
# keep the shared runtime, whose allocation functions the sanitizers replace.
function(orvela_static_cxx_runtime target)
  if(NOT ORVELA_STATIC_CXX_RUNTIME OR ORVELA_SANITIZE OR ORVELA_TSAN OR ORVELA_FUZZ)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  if("MODULE" IN_LIST ARGN)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  endif()
endfunction()
