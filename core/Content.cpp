#include "core/Content.h"

#include <limits>

namespace core {

namespace {

bool CanBeHotkey(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Where the character an "&" of the caption marks starts; npos if none does.
std::size_t ExplicitHotkey(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return i + 1;
        ++i;  // "&&" is a plain ampersand
    }
    return std::string::npos;
}

}  // namespace

std::string SiteHost() {
    const std::string address = SiteAddress;
    return address.substr(address.find("://") + 3);
}

std::string SiteCaption() { return "Открыть &" + SiteHost(); }

std::string TitleFor(unsigned seconds) {
    // By hand: the C library's formatting would add a printf engine to the
    // Windows program.
    char digits[std::numeric_limits<unsigned>::digits10 + 1];
    char* p = digits + sizeof digits;
    unsigned v = seconds;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return std::string(p, digits + sizeof digits) + " сек.";
}

std::string ErrorText(std::string message) {
    // Bytes compared unsigned: any character beyond ASCII comes after ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

std::vector<std::string> WithAutoHotkeys(const std::vector<std::string>& captions) {
    // Only Latin letters and digits are given out, so only those are noted.
    std::string taken;
    for (const std::string& caption : captions) {
        const std::size_t at = ExplicitHotkey(caption);
        if (at != std::string::npos && CanBeHotkey(caption[at])) taken += Upper(caption[at]);
    }
    std::vector<std::string> shown;
    shown.reserve(captions.size());
    for (const std::string& caption : captions) {
        shown.push_back(caption);
        if (ExplicitHotkey(caption) != std::string::npos) continue;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            const char c = caption[i];
            if (!CanBeHotkey(c) || taken.find(Upper(c)) != std::string::npos) continue;
            taken += Upper(c);
            shown.back().insert(i, 1, '&');
            break;
        }
    }
    return shown;
}

}  // namespace core
