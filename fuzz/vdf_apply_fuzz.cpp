// vdfApply on arbitrary bytes. Checks: tokens lie inside the text in order; the result keeps every
// byte outside the replaced or inserted span; the result carries the window arguments where the
// locator looks for them; applying again changes nothing. Reads past the input are caught by the
// sanitizers the fuzz build runs with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "steam/vdf.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bh;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  vdfToks lexed = vdfLex(text);
  std::ptrdiff_t prevEnd = 0;
  for (const vdfTok& t : lexed.toks) {
    check(t.start >= prevEnd && t.start < t.end && t.end <= std::ptrdiff_t(size), "token bounds");
    check(text[std::size_t(t.start)] == (t.kind == 's' ? '"' : char(t.kind)), "token kind");
    check(t.val().size() <= std::size_t(t.end - t.start), "value length");
    prevEnd = t.end;
  }

  std::string out = vdfApply(text);
  if (out.empty()) return 0;

  // The span the edit may touch: the replaced value, or the insertion point.
  vdfLoc loc = vdfLocate(text);
  std::size_t cut, resume;
  if (loc.opts) {
    cut = std::size_t(loc.opts->start);
    resume = std::size_t(loc.opts->end);
  } else {
    cut = resume = std::size_t(loc.appEnd != -1 ? loc.appEnd : loc.appsEnd);
  }
  std::string_view result = out, tail = text.substr(resume);
  check(result.size() >= cut + tail.size(), "result too short");
  check(result.substr(0, cut) == text.substr(0, cut), "bytes before the edit changed");
  check(result.substr(result.size() - tail.size()) == tail, "bytes after the edit changed");

  vdfLoc after = vdfLocate(out);
  check(after.opts && hasFlags(after.opts->val), "result lacks the window arguments");
  check(vdfApply(out) == out, "applying twice changed more");
  return 0;
}
