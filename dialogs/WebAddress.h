// The two web addresses the info window opens, and the one way the program opens an address.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Both are build settings (CMake cache variables of the same names in upper case).
QString AuthorWebAddress();
QString DonationPageAddress();

// An address as the windows show it as text: without its scheme part ("https://").
QString ShownWebAddress(const QString& address);

// Only http and https addresses are handed to the opener; anything else counts as a failure.
bool OpenWebAddress(const QString& address);

// Test seam: the opener that gets the address; an empty function restores the desktop's.
using WebAddressOpener = std::function<bool(const QUrl& address)>;
void SetWebAddressOpener(WebAddressOpener opener);
