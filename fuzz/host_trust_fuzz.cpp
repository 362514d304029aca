// The host's decisions on addresses and messages that pages and other processes control.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/routing.h"
#include "host/trust.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  // Two inputs: an address the launcher asks for, then a redirect hop and the source of a later
  // message.
  std::size_t cut = all.find('\n');
  std::string_view first = all.substr(0, cut), second = cut == std::string_view::npos ? all : all.substr(cut + 1);

  bh::PageTrust trust("C:\\Users\\u\\AppData\\Local\\Brenthollow\\app", "C:\\Users\\u\\AppData\\Local\\Temp\\BrenthollowSetup");
  const std::string launcher = "file:///C:/Users/u/AppData/Local/Brenthollow/app/index.html";
  trust.documentCommitted(launcher, 1);
  auto asked = trust.opening(launcher, "open:" + std::string(first));
  if (!asked.address.empty() && !bh::isVoiceLink(asked.address)) std::abort();
  trust.navigationStarting(first, false, 2, bh::NavKind::newDocument);
  trust.navigationStarting(second, true, 2, bh::NavKind::newDocument);
  trust.documentCommitted(second, 2);
  bh::Sender from = trust.senderOf(second);
  // Only local files can be the program's pages; only https documents can share the voice origin.
  if (from != bh::Sender::untrusted && !second.starts_with("file:") && !second.starts_with("FILE:") &&
      bh::httpsOrigin(second).empty() && !bh::localPathOf(second))
    std::abort();
  if (from == bh::Sender::setupPage && !bh::localPathOf(second)) std::abort();
  if (auto path = bh::localPathOf(second); path && (path->find("\\..\\") != std::string::npos || path->ends_with("\\..")))
    std::abort();
  trust.permissionAllowed(second, int(size % 8));

  bh::Command c = bh::windowCommand(second);
  if (c.cmd == bh::WinCmd::ext && c.payload != second.substr(4)) std::abort();
  (void)bh::externalAllowed(second);
  (void)bh::navigationAction(second);
  auto taken = bh::copyDataAddress(second.data(), second.size(), launcher);
  if (taken && (!taken->starts_with(launcher) || taken->size() > bh::kMaxCopyData)) std::abort();
  return 0;
}
