#pragma once
// A request for a yes/no dialog of the device's own (the advert layer's in-house pop-ups):
// title, message, the two button texts and an optional web page that "yes" opens.

#include <string>
#include <string_view>

struct NativeDialog
{
    std::string title;
    std::string message;
    std::string yesButton = "Yes";
    std::string noButton = "No";
    std::string urlString;  // empty: "yes" opens nothing

    NativeDialog() = default;
    NativeDialog(std::string_view title, std::string_view message);
    NativeDialog(std::string_view title, std::string_view message, std::string_view yes, std::string_view no);

    // Keeps a plain http or https address; anything else is refused (logged) and clears it.
    void SetUrlString(std::string_view url);
    // Hands the request to the dialog service; nothing waits for the answer.
    void init() const;

    // A web address the game may hand to the browser: http(s), a host, no spaces,
    // control characters or quotes.
    static bool IsOpenableUrl(std::string_view url);
};
