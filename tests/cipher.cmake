pixtarn_add_test(test_cipher
    SOURCES test_UKTxtVerschluesseln.cpp
    LIBS pixtarn_cipher pixtarn_engine)
pixtarn_add_test(test_StrongCipher
    SOURCES test_StrongCipher.cpp test_PassphraseStrength.cpp
    LIBS pixtarn_cipher)
