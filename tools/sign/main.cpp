// velk-sign: makes signed recovery content and the keys for it.
//   velk-sign genkey KEY.pem                      new RSA-2048 private key
//   velk-sign pubkey KEY.pem BLOCK.bin            the 256-byte public-key block for the configuration
//   velk-sign sign DIR KEY.pem [AGENT_VERSION]    writes DIR/recovery.mft and DIR/recovery.sig
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/sign/recovery_signing.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: velk-sign genkey KEY.pem\n"
               "       velk-sign pubkey KEY.pem BLOCK.bin\n"
               "       velk-sign sign DIR KEY.pem [AGENT_VERSION]\n");
  return 2;
}

unsigned ParseVersion(const std::string& text) {
  size_t used = 0;
  const unsigned long value = std::stoul(text, &used);
  if (used != text.size() || value > 65535) throw std::runtime_error("agent version must be 0..65535");
  return static_cast<unsigned>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "genkey" && argc == 3) {
      recovery_signing::GenerateKey(argv[2]);
    } else if (command == "pubkey" && argc == 4) {
      const auto block = recovery_signing::PublicKeyBlock(argv[2]);
      std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } else if (command == "sign" && (argc == 4 || argc == 5)) {
      std::optional<unsigned> version;
      if (argc == 5) version = ParseVersion(argv[4]);
      recovery_signing::SignDirectory(argv[2], argv[3], version);
    } else {
      return Usage();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velk-sign: %s\n", error.what());
    return 1;
  }
  return 0;
}
