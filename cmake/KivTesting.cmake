# kiv_add_tests(DIR <folder> LIBS <libs...> TESTS <names...>)
# Registers one executable per test class: tests/<folder>/tst_<name>.cpp.
# Qt wants a private runtime directory; tests share one made at configure time.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testhome/runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/testhome/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(kiv_add_tests)
    cmake_parse_arguments(ARG "" "DIR" "LIBS;TESTS" ${ARGN})
    foreach(name IN LISTS ARG_TESTS)
        set(target tst_${ARG_DIR}_${name})
        add_executable(${target} tst_${name}.cpp)
        target_link_libraries(${target} PRIVATE kiv_settings Qt6::Test ${ARG_LIBS})
        target_compile_definitions(${target} PRIVATE
            KIV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            KIV_BINARY_DIR="${CMAKE_BINARY_DIR}")
        add_test(NAME ${ARG_DIR}.${name} COMMAND ${target})
        set_tests_properties(${ARG_DIR}.${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;HOME=${CMAKE_BINARY_DIR}/testhome/${target};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/${target}/data;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/${target}/config;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/runtime"
            TIMEOUT 300)
    endforeach()
endfunction()
