# Read by ctest in the Windows build: the native test programs tq_windows_GROUP_tests of the
# native build (TQ_NATIVE_BIN), listed now and each of their tests added as "Windows.NAME",
# run against this build's programs under wine (TQ_WINDOWS_BIN; tests/support/program.h).
foreach(group ${TQ_GROUPS})
    set(exe "${TQ_NATIVE_BIN}/tq_windows_${group}_tests")
    if(NOT EXISTS "${exe}")
        # Said as a failing test, not left out: a missing native build must not look green.
        add_test("Windows.${group}.NativeTestProgramIsBuilt" sh -c
                 "echo 'no ${exe}: build the native build (cmake --build --preset default)'; exit 1")
        continue()
    endif()
    execute_process(COMMAND "${exe}" --gtest_list_tests OUTPUT_VARIABLE out
                    RESULT_VARIABLE rc TIMEOUT 120)
    if(NOT rc EQUAL 0)
        add_test("Windows.${group}.NativeTestProgramLists" sh -c
                 "echo '${exe} --gtest_list_tests failed (${rc})'; exit 1")
        continue()
    endif()
    string(REPLACE "\n" ";" lines "${out}")
    set(suite "")
    foreach(line ${lines})
        # "Suite." at the start of a line, "  Name" below it; "  # ..." comments follow either.
        string(REGEX REPLACE "[ \t]+#.*$" "" line "${line}")
        if(line MATCHES "^([^ \t]+)$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[ \t]+([^ \t]+)$" AND suite)
            set(name "${suite}${CMAKE_MATCH_1}")
            add_test("Windows.${name}" "${exe}" "--gtest_filter=${name}")
            set_tests_properties("Windows.${name}" PROPERTIES TIMEOUT 600 LABELS windows
                ENVIRONMENT "TQ_TEST_WINDOWS_BIN=${TQ_WINDOWS_BIN}"
                WORKING_DIRECTORY "${TQ_NATIVE_BIN}/../tests")
        endif()
    endforeach()
endforeach()
