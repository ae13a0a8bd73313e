# Leg-day cycles from 64 planners at once on one SQLite server, one PostgreSQL server and four
# PostgreSQL servers behind haproxy, and one whole plan on each engine; prints pg4/sqlite1 and
# pg1/sqlite1 single-client plan. Starts its own PostgreSQL cluster, with PostgreSQL's
# default durability, by the tests' script.
add_executable(scale_bench ${CMAKE_CURRENT_LIST_DIR}/scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE kiv_settings kiv_bench_support kiv_bench_postgres
    kiv_testsupport benchmark::benchmark Threads::Threads)
kiv_bench_needs_programs(scale_bench)
