# Client dataset: locate-edit-post by a 4-field key must not grow with the table's size.
add_executable(dataset_bench ${CMAKE_CURRENT_LIST_DIR}/dataset_bench.cpp)
target_link_libraries(dataset_bench PRIVATE kiv_settings kiv_dataset benchmark::benchmark)
