#include "UKTxtVerschluesseln.h"

void KTxtVerschluesseln::EncryptText(std::string&, const std::string&) {}
void KTxtVerschluesseln::DecryptText(std::string&, const std::string&) {}
