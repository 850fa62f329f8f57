# add_project_test(NAME SOURCES ... LIBRARIES ...): one GoogleTest executable, one CTest test.
# In the Windows build CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
function(add_project_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main
                                        project_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
