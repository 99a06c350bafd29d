pixtarn_add_test(test_picturetools
    SOURCES test_UKBildbearbeitung.cpp test_ColumnsToRows.cpp test_GreyLevels.cpp
    LIBS pixtarn_picturetools pixtarn_engine)
