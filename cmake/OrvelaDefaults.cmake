# orvela_defaults(target): the warning level and include root of the project's own code.
# Warnings stop the build only when asked (ORVELA_WERROR, on in CI, or CMake's own
# COMPILE_WARNING_AS_ERROR): a packager's compiler, newer or older than ours, may
# warn where ours does not, and that must not break their build.
function(orvela_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORVELA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# orvela_test(name sources... LIBS libs...): one GoogleTest executable registered with CTest.
function(orvela_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  orvela_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVELA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
