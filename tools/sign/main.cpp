// velk-sign: makes signed recovery content and the keys for it.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/sign/recovery_signing.h"

namespace {

unsigned ParseVersion(const std::string& text) {
  size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value > 65535) throw std::runtime_error("agent version must be 0..65535");
  return static_cast<unsigned>(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  bool force = false;
  velk::tools::CommandLine line("velk-sign",
                                "velk-sign genkey [--force] KEY.pem\n"
                                "velk-sign pubkey KEY.pem BLOCK.bin\n"
                                "velk-sign sign DIR KEY.pem [AGENT_VERSION]",
                                "  genkey   writes a new RSA-2048 private key, readable by its owner only; an\n"
                                "           existing KEY.pem is kept unless --force is given\n"
                                "  pubkey   writes the 256-byte public-key block for the configuration\n"
                                "  sign     writes DIR/recovery.mft (every file of DIR with its SHA-256) and\n"
                                "           DIR/recovery.sig");
  line.Flag({"--force"}, [&] { force = true; }).Operands([&](const std::string& w) { words.push_back(w); });
  if (auto status = line.Run(argc, argv)) return *status;

  const std::string command = words.empty() ? "" : words[0];
  const size_t n = words.size();
  if (force && command != "genkey") return line.Fail("--force belongs to genkey");
  try {
    if (command == "genkey" && n == 2) {
      recovery_signing::GenerateKey(words[1], force);
    } else if (command == "pubkey" && n == 3) {
      const auto block = recovery_signing::PublicKeyBlock(words[1]);
      std::ofstream out(words[2], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      if (!out) throw std::runtime_error("cannot write " + words[2]);
    } else if (command == "sign" && (n == 3 || n == 4)) {
      std::optional<unsigned> version;
      if (n == 4) version = ParseVersion(words[3]);
      recovery_signing::SignDirectory(words[1], words[2], version);
    } else {
      return line.Fail(command.empty() ? "no command given" : "wrong arguments for '" + command + "'");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velk-sign: %s\n", error.what());
    return 1;
  }
  return 0;
}
