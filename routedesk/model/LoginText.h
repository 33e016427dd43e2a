#pragma once

#include <QString>

#include <optional>

// The access data that the service's profile page offers for the clipboard:
// one text with the marker and the user ID and the secret, colon-separated.
namespace routedesk {

inline constexpr const char *kLoginMarker = "Route-Desk-API Magic";

// 0 for an empty text, else 1 + the colons among all characters but the last.
int FieldCount(QStringView text);
// Field n (from 1) between the (n-1)-th and the n-th colon; the last runs to
// the end, without a colon that ends the text.
QString Field(QStringView text, int n);

struct LoginData {
    QString userId;
    QString secret;
};

// The user ID (field 2) and secret (field 3), trimmed, of a text that holds
// the marker (letter case counts) and exactly three fields.
std::optional<LoginData> ParseLoginText(QStringView text);

// The text holds the marker (the exchange window opens the login dialog).
bool HasLoginMarker(QStringView text);

} // namespace routedesk
