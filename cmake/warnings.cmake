# quaverly_warnings(target): the project's warning set for one target.
add_library(quaverly_warnings INTERFACE)
target_compile_options(quaverly_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wpedantic -Wshadow>)
