# kiv_add_tests(DIR <folder> LIBS <libs...> TESTS <names...> [BOTH_ENGINES] [POSTGRES]
#               [LOCALES <locales...>])
# Registers one executable per test class: tests/<folder>/tst_<name>.cpp, as test <folder>.<name>.
# LOCALES registers each program again per locale, as <folder>.<name>.<language> (pt_BR.UTF-8
# gives .pt_BR), run with LANG, LC_ALL and KIV_TEST_LOCALE set to it; those registrations depend
# on suite.locales, so a machine without the locale fails them instead of skipping.
# BOTH_ENGINES registers each program a second time as <folder>.<name>.pg, run with
# KIV_TEST_ENGINE=postgresql on the suite's PostgreSQL cluster; POSTGRES gives the one
# registration the cluster. Either way the test requires the CTest fixture "postgres"
# (tests/support) and finds the cluster through KIV_TEST_PG_INFO.
# Qt wants a private runtime directory; tests share one made at configure time.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testhome/runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/testhome/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(KIV_TEST_PG_INFO ${CMAKE_BINARY_DIR}/postgres/info)
# The locales the suite runs outputs in besides C.UTF-8 (scripts/setup generates them).
set(KIV_TEST_LOCALES "C.UTF-8;pt_BR.UTF-8;en_US.UTF-8")

function(kiv_add_tests)
    cmake_parse_arguments(ARG "BOTH_ENGINES;POSTGRES" "DIR" "LIBS;TESTS;LOCALES" ${ARGN})
    foreach(name IN LISTS ARG_TESTS)
        set(target tst_${ARG_DIR}_${name})
        add_executable(${target} tst_${name}.cpp)
        target_link_libraries(${target} PRIVATE kiv_settings Qt6::Test ${ARG_LIBS})
        target_compile_definitions(${target} PRIVATE
            KIV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            KIV_BINARY_DIR="${CMAKE_BINARY_DIR}")
        _kiv_register_test(${ARG_DIR}.${name} ${target} ${target} C.UTF-8)
        if(ARG_POSTGRES)
            _kiv_require_postgres(${ARG_DIR}.${name} "")
        endif()
        if(ARG_BOTH_ENGINES)
            _kiv_register_test(${ARG_DIR}.${name}.pg ${target} ${target}.pg C.UTF-8)
            _kiv_require_postgres(${ARG_DIR}.${name}.pg "KIV_TEST_ENGINE=postgresql")
        endif()
        foreach(locale IN LISTS ARG_LOCALES)
            string(REGEX REPLACE "\\..*$" "" language ${locale})
            set(test ${ARG_DIR}.${name}.${language})
            _kiv_register_test(${test} ${target} ${target}.${language} ${locale})
            set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED locales)
            if(ARG_POSTGRES)
                _kiv_require_postgres(${test} "")
            endif()
        endforeach()
    endforeach()
endfunction()

# One registration of a test program, with its own home folder, in `locale`.
function(_kiv_register_test test target home locale)
    set(h ${CMAKE_BINARY_DIR}/testhome/${home})
    add_test(NAME ${test} COMMAND ${target})
    set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=${locale};LC_ALL=${locale};KIV_TEST_LOCALE=${locale};HOME=${h};XDG_DATA_HOME=${h}/data;XDG_CONFIG_HOME=${h}/config;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/runtime"
        TIMEOUT 300)
endfunction()

# The test runs on the suite's PostgreSQL cluster (started by the fixture test postgres.start).
function(_kiv_require_postgres test extra)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED postgres)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "KIV_TEST_PG_INFO=${KIV_TEST_PG_INFO}")
    if(extra)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${extra}")
    endif()
endfunction()
