# zeft_add_tests(LABEL <label> LIBS <libs...> SOURCES <files...>)
# One GoogleTest program per library; every test case is its own CTest test,
# labelled with the library so `ctest -L <label>` or `ctest -R <label>` runs it alone.
function(zeft_add_tests)
  cmake_parse_arguments(T "" "LABEL;NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_NAME)
    set(T_NAME ${T_LABEL}_tests)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_LABEL}."
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()

# Sources of a library: every .cpp below the given folders except tests.
function(zeft_glob_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(zeft_glob_tests out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
