# What the end-to-end benchmarks share: child processes with their peak memory, kivhost
# batch runs, demo databases, loopback ports, dataset comparison.
add_library(kiv_bench_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/DatasetComparison.cpp ${CMAKE_CURRENT_LIST_DIR}/DatasetComparison.h)
target_link_libraries(kiv_bench_support PUBLIC kiv_settings Qt6::Core benchmark::benchmark)

# Starts a benchmark's child programs, so that their peak memory is their own.
add_executable(bench_launch ${CMAKE_CURRENT_LIST_DIR}/bench_launch.cpp)
target_link_libraries(bench_launch PRIVATE kiv_settings)

# The end-to-end benchmarks run these programs from the bin directory they are built in.
function(kiv_bench_needs_programs target)
    foreach(program kivhost Pkg_Kiv33000 kiv33000-server bench_launch)
        add_dependencies(${target} ${program})
    endforeach()
endfunction()

# A plan as the screen makes it, on a view that draws nothing.
add_library(kiv_bench_plainplan STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PlainPlan.cpp ${CMAKE_CURRENT_LIST_DIR}/PlainPlan.h)
target_link_libraries(kiv_bench_plainplan PUBLIC kiv_settings kiv_plan)
target_include_directories(kiv_bench_plainplan PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The benchmarks' PostgreSQL cluster, with PostgreSQL's defaults, by the tests' script.
add_library(kiv_bench_postgres STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BenchPostgres.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchPostgres.h)
target_link_libraries(kiv_bench_postgres PUBLIC kiv_bench_support kiv_testsupport)
target_include_directories(kiv_bench_postgres PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(kiv_bench_postgres PRIVATE
    KIV_TEST_POSTGRES_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/test-postgres")
