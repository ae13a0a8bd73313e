# The same plan on the embedded server, on kiv33000-server over loopback and behind a proxy
# adding 1 ms each way; prints remote/embedded and rtt2ms/embedded.
add_executable(latency_bench
    ${CMAKE_CURRENT_LIST_DIR}/latency_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.h)
target_link_libraries(latency_bench PRIVATE kiv_settings kiv_bench_support kiv_wire benchmark::benchmark
    Threads::Threads)
kiv_bench_needs_programs(latency_bench)
