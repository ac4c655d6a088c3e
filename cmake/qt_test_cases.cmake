# quaverly_qt_test_cases(TARGET PREFIX TIMEOUT [LAUNCHER COMMAND...]
#                        [ENVIRONMENT VARIABLE=VALUE...] [PROPERTIES NAME VALUE...])
#
# Registers every case of the Qt Test executable TARGET as a CTest test of its
# own: PREFIX.function, or PREFIX.function:row for each row of a data-driven
# function (the argument Qt Test itself takes to run just that case). After
# each build of TARGET the cases are listed with its -datatags option into a
# file that ctest includes, so that cases added to the test's source are
# registered without touching the build files. LAUNCHER runs each case (e.g.
# under a private session bus); PROPERTIES are further test properties whose
# values hold no semicolon.
set(QUAVERLY_QT_TEST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/qt_test_cases_list.cmake)

function(quaverly_qt_test_cases target prefix timeout)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "LAUNCHER;ENVIRONMENT;PROPERTIES")
    # Named by the prefix: one executable may be registered twice, e.g. in
    # two environments.
    set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_cases.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_include.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -D EXECUTABLE=$<TARGET_FILE:${target}>
            -D PREFIX=${prefix}
            -D OUTPUT=${cases_file}
            -P ${QUAVERLY_QT_TEST_CASES_SCRIPT}
        BYPRODUCTS ${cases_file}
        VERBATIM)
    # The listed cases take these settings; a build that has not listed them
    # yet shows one failing placeholder.
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(quaverly_qt_test_launcher [==[${arg_LAUNCHER}]==])
set(quaverly_qt_test_environment [==[${arg_ENVIRONMENT}]==])
set(quaverly_qt_test_properties [==[TIMEOUT;${timeout};${arg_PROPERTIES}]==])
if(EXISTS [==[${cases_file}]==])
    include([==[${cases_file}]==])
else()
    add_test([==[${prefix}_NOT_BUILT]==] [==[${prefix}_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
