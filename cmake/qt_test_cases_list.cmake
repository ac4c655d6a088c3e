cmake_minimum_required(VERSION 3.25)
# Lists the cases of a Qt Test executable as CTest tests (see
# qt_test_cases.cmake). Run as a script:
#   cmake -D EXECUTABLE=... -D PREFIX=... -D OUTPUT=... -P qt_test_cases_list.cmake
# Each line of "EXECUTABLE -datatags" is "Class function" or
# "Class function row"; the case is "function" or "function:row". A function
# with global data rows ("... __global__ row") is one case as a whole.
set(ENV{QT_QPA_PLATFORM} offscreen)
# Listing is no test: a leak report at exit must not fail it.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
execute_process(COMMAND ${EXECUTABLE} -datatags
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} -datatags failed (${result}):\n${errors}")
endif()

set(content "")
set(whole_functions "")
while(listing MATCHES "^([^\n]*)\n(.*)$")
    set(line "${CMAKE_MATCH_1}")
    set(listing "${CMAKE_MATCH_2}")
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
        continue()
    endif()
    set(case "${CMAKE_MATCH_1}")
    set(row "${CMAKE_MATCH_3}")
    if(row MATCHES "(^| )__global__ ")
        if(case IN_LIST whole_functions)
            continue()
        endif()
        list(APPEND whole_functions "${case}")
    elseif(NOT row STREQUAL "")
        set(case "${case}:${row}")
    endif()
    string(APPEND content
        "add_test([==[${PREFIX}.${case}]==] \${quaverly_qt_test_launcher}\n"
        "    [==[${EXECUTABLE}]==] [==[${case}]==])\n"
        "set_tests_properties([==[${PREFIX}.${case}]==] PROPERTIES\n"
        "    ENVIRONMENT \"\${quaverly_qt_test_environment}\" \${quaverly_qt_test_properties})\n")
endwhile()
file(WRITE ${OUTPUT} "${content}")
