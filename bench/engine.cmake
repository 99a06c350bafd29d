pixtarn_add_bench(bench_engine SOURCES bench_engine.cpp LIBS pixtarn_engine)
target_include_directories(bench_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR})
