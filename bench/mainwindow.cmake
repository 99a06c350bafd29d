if(PIXTARN_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    pixtarn_add_bench(bench_mainwindow SOURCES bench_mainwindow.cpp LIBS pixtarn_mainwindow Qt6::Test)
endif()
