#include "dialogs/WebAddress.h"

#include <QDesktopServices>

namespace {

WebAddressOpener& opener() {
    static WebAddressOpener current;
    return current;
}

} // namespace

QString AuthorWebAddress() {
    return QStringLiteral(PIXTARN_AUTHOR_WEB_ADDRESS);
}

QString DonationPageAddress() {
    return QStringLiteral(PIXTARN_DONATION_PAGE_ADDRESS);
}

QString ShownWebAddress(const QString& address) {
    const qsizetype schemeEnd = address.indexOf(QStringLiteral("://"));
    return schemeEnd < 0 ? address : address.mid(schemeEnd + 3);
}

bool OpenWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

void SetWebAddressOpener(WebAddressOpener replacement) {
    opener() = std::move(replacement);
}
