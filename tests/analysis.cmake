pixtarn_add_test(test_analysis
    SOURCES test_LayoutText.cpp test_RateEstimators.cpp test_PictureCheck.cpp
    LIBS pixtarn_analysis pixtarn_engine pixtarn_cipher pixtarn_picturetools)
