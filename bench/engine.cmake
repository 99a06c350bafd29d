pixtarn_add_bench(bench_engine SOURCES bench_engine.cpp WarmHeapMain.cpp LIBS pixtarn_engine)
