# Whole plans on the embedded application server with demo databases of 500 and 5,000
# legs; prints the run's figures and, last, the linearity, overhead and reference ratios.
add_executable(plan_bench ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
target_link_libraries(plan_bench PRIVATE kiv_settings kiv_bench_plainplan kiv_embeddedserver
    benchmark::benchmark)
