# A million passenger forecasts through kiv33000-importar beside the engines' own bulk load of
# the same rows (the sqlite3 shell's .import, PostgreSQL's COPY through psql), both checked to
# give the same table; prints import/bulk sqlite:, import/bulk pg: and import peak MiB 1M:.
# Starts its own PostgreSQL cluster with the tests' script, with PostgreSQL's own durability.
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(import_bench PRIVATE kiv_settings kiv_bench_support kiv_testsupport
    benchmark::benchmark Qt6::Sql)
target_compile_definitions(import_bench PRIVATE
    KIV_TEST_POSTGRES_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/test-postgres")
kiv_bench_needs_programs(import_bench)
add_dependencies(import_bench kiv33000-importar)
