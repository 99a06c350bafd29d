pixtarn_add_test(test_engine
    SOURCES test_AdaptiveCost.cpp test_HidingCodec.cpp test_UKManage.cpp
    LIBS pixtarn_engine)
pixtarn_add_test(test_StealthCodec
    SOURCES test_StealthCodec.cpp
    LIBS pixtarn_engine)
