# Whole `kivhost batch` runs of 500 and 5,000 legs (20,000 with --grande) beside a plain
# query, fold and PDF of the same plan; prints the run's time over the reference's, the
# ratio of times per row and the peak memory.
add_executable(batch_bench
    ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlanReference.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanReference.h)
target_link_libraries(batch_bench PRIVATE kiv_settings kiv_bench_support Qt6::Gui Qt6::Sql
    benchmark::benchmark)
kiv_bench_needs_programs(batch_bench)
