pixtarn_add_test(test_platform
    SOURCES test_BmpCodec.cpp test_TBitmap.cpp Md5.cpp CorpusCatalog.cpp
    LIBS pixtarn_platform)
