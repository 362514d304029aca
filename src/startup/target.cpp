#include "startup/target.h"

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "base/url.h"

namespace bh {

std::string targetFrom(std::string_view link) {
  auto outer = parseUrl(link);
  if (!outer || outer->scheme != "zindrel") return {};
  std::string u = queryValue(outer->rawQuery, "u");
  auto inner = parseUrl(u);
  if (!inner || inner->scheme != "https" || inner->host.empty()) return {};
  if (inner->path.find("/voice") == std::string::npos) return {};
  return urlString(*inner);
}

std::string targetFromAddress(std::string_view address) {
  return targetFrom(std::string(kLinkPrefix) + formEncode(address));
}

namespace {

bool inHostClass(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

// Matches the first "\[([A-Za-z0-9.-]{3,190})-(\d{1,9})\]" by hand: the closing bracket must be the
// first character after '[' outside the host class (digits and '-' are inside it), and the number is
// the all-digit run after the last '-'. One pass over the name, however many brackets it holds.
std::string serverFromBaseName(std::string_view name) {
  for (std::size_t open = name.find('['); open != std::string_view::npos; open = name.find('[', open + 1)) {
    std::size_t end = open + 1;
    while (end < name.size() && inHostClass(name[end])) ++end;
    if (end >= name.size() || name[end] != ']') continue;
    std::string_view body = name.substr(open + 1, end - open - 1);
    std::size_t dash = body.rfind('-');
    if (dash == std::string_view::npos) continue;
    std::string_view host = body.substr(0, dash), number = body.substr(dash + 1);
    if (host.size() < 3 || host.size() > 190 || number.empty() || number.size() > 9) continue;
    if (number.find_first_not_of("0123456789") != std::string_view::npos) continue;
    // First match found: it names a server only when its host has a dot.
    if (host.find('.') == std::string_view::npos) return {};
    return targetFromAddress("https://" + asciiLower(host) + "/g/" + std::string(number) + "/voice");
  }
  return {};
}

std::string serverFromTrailer(uint64_t size, const ReadAt& readAt) {
  constexpr std::string_view kMagic = "ZRKCFG01";
  if (size < 16) return {};
  char tail[12];
  if (!readAt(size - 12, sizeof tail, tail)) return {};
  if (std::string_view(tail + 4, 8) != kMagic) return {};
  uint32_t n = uint32_t(uint8_t(tail[0])) | uint32_t(uint8_t(tail[1])) << 8 | uint32_t(uint8_t(tail[2])) << 16 |
               uint32_t(uint8_t(tail[3])) << 24;
  if (n == 0 || n > 4096 || n > size - 12) return {};
  std::string text(n, '\0');
  if (!readAt(size - 12 - n, n, text.data())) return {};
  auto json = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return {};
  // A record with one text member "u", matched without regard to case; a later duplicate wins.
  std::string u;
  if (json.is_object()) {
    for (auto& [key, value] : json.items()) {
      if (!equalFold(key, "u")) continue;
      if (value.is_null()) continue;
      if (!value.is_string()) return {};
      u = value.get<std::string>();
    }
  } else if (!json.is_null()) {
    return {};
  }
  return targetFromAddress(u);
}

std::string openURLOf(std::string_view launcherURL, std::string_view target) {
  std::string url(launcherURL);
  if (!target.empty()) url += "#open=" + formEncode(target);
  return url;
}

}  // namespace bh
