pixtarn_add_test(test_platform
    SOURCES test_BmpCodec.cpp test_TBitmap.cpp Md5.cpp CorpusCatalog.cpp
    LIBS pixtarn_platform)

pixtarn_add_test(test_resource_limits
    SOURCES test_ResourceLimits.cpp AllocationProbe.cpp
    LIBS pixtarn_engine)

pixtarn_add_test(test_save_faults
    SOURCES test_SaveFaults.cpp
    LIBS pixtarn_platform)

pixtarn_add_test(test_crashers
    SOURCES test_Crashers.cpp
    LIBS pixtarn_platform)
