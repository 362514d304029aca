#pragma once
// A deterministic generator of Steam-like localconfig.vdf texts for the VDF benchmarks: the
// usual nesting, tab indentation and line feeds, many app blocks with the keys Steam keeps for
// each game (some with sub-blocks, long hexadecimal values and escaped quotes), and the block "10"
// with its launch options half-way through. The same size always gives the same bytes.
#include <cstdint>
#include <string>

namespace bh::bench {

class vdfGen {
 public:
  explicit vdfGen(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : s_(seed) {}

  std::string config(std::size_t bytes) {
    std::string out =
        "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
        "\t\t\t\t\"PersonaName\"\t\t\"player\"\n\t\t\t\t\"apps\"\n\t\t\t\t{\n";
    const std::string tail = "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    bool placed = false;
    while (out.size() + tail.size() < bytes) {
      if (!placed && out.size() > bytes / 2) {
        out += "\t\t\t\t\t\"10\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1700000000\"\n"
               "\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-novid +fps_max 300 -fullscreen\"\n\t\t\t\t\t}\n";
        placed = true;
      }
      app(out);
    }
    return out + tail;
  }

 private:
  std::uint32_t next() {
    s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(s_ >> 33);
  }
  std::string digits(int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += char('0' + next() % 10);
    return d;
  }
  std::string hex(int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "0123456789abcdef"[next() % 16];
    return h;
  }
  static void kv(std::string& out, int depth, const std::string& k, const std::string& v) {
    out.append(std::size_t(depth), '\t').append("\"" + k + "\"\t\t\"" + v + "\"\n");
  }

  void app(std::string& out) {
    std::string id = std::to_string(20 + next() % 2000000 * 10);  // never "10"
    out += "\t\t\t\t\t\"" + id + "\"\n\t\t\t\t\t{\n";
    kv(out, 6, "LastPlayed", "17" + digits(8));
    kv(out, 6, "Playtime", std::to_string(next() % 50000));
    if (next() % 2) kv(out, 6, "Playtime2wks", std::to_string(next() % 900));
    if (next() % 3 == 0) {
      out += "\t\t\t\t\t\t\"cloud\"\n\t\t\t\t\t\t{\n";
      kv(out, 7, "last_sync_state", "synchronized");
      kv(out, 7, "quota_bytes", digits(9));
      out += "\t\t\t\t\t\t}\n";
    }
    if (next() % 4 == 0) kv(out, 6, "BadgeData", hex(64));
    if (next() % 8 == 0) kv(out, 6, "LaunchOptions", "+exec \\\"autoexec " + digits(2) + ".cfg\\\" -novid");
    out += "\t\t\t\t\t}\n";
  }

  std::uint64_t s_;
};

}  // namespace bh::bench
