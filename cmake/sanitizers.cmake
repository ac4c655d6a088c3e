# -DQUAVERLY_SANITIZE=address,undefined builds everything with those sanitizers;
# any report ends the process with an error so that a test fails.
if(QUAVERLY_SANITIZE)
    add_compile_options(-fsanitize=${QUAVERLY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QUAVERLY_SANITIZE})
endif()
