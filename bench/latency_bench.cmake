# The same plan on the embedded server, on kiv33000-server (SQLite and PostgreSQL with its
# default durability) over loopback, behind a proxy adding 1 ms each way and behind one adding
# 25 ms each way at 20 Mbit/s; prints remote/embedded, rtt2ms/embedded, rtt50/embedded N,
# pg remote/embedded sqlite N and bytes per plan N.
add_executable(latency_bench
    ${CMAKE_CURRENT_LIST_DIR}/latency_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.h)
target_link_libraries(latency_bench PRIVATE kiv_settings kiv_bench_support kiv_bench_postgres
    kiv_wire benchmark::benchmark Threads::Threads)
kiv_bench_needs_programs(latency_bench)

# The same proxy as a program, for watching a remote run over a slow link (scripts/screenshot).
add_executable(delay_proxy ${CMAKE_CURRENT_LIST_DIR}/delay_proxy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.cpp ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.h)
target_link_libraries(delay_proxy PRIVATE kiv_settings kiv_bench_support Threads::Threads)
