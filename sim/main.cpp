// velk-sim: the command line around the simulated platform.
#include <iostream>
#include <string>
#include <vector>

#include "sim/commands.h"
#include "sim/gallery.h"
#include "sim/options.h"
#include "sim/vars_command.h"
#include "tools/common/command_line.h"

int main(int argc, char** argv) {
  sim::SimOptions options;
  try {
    options = sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const sim::SyntaxError& e) {  // the command line itself is wrong: status 2, as every Velk tool
    std::cerr << "velk-sim: " << e.what() << "\n" << sim::UsageText();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "velk-sim: " << e.what() << "\n";
    return 1;
  }
  try {
    if (options.command == "help") {
      std::cout << sim::HelpText();
      return 0;
    }
    if (options.command == "version") {
      std::cout << "velk-sim " << velk::tools::VelkVersion() << "\n";
      return 0;
    }
    if (options.command == "vars") return sim::RunVarsCommand(options, std::cout, std::cerr);
    if (options.command == "gallery") return sim::RunGalleryCommand(options, std::cout, std::cerr);
    if (options.command == "hii") return sim::RunHiiBootCommand(options, std::cout, std::cerr);
    return sim::RunBootCommand(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "velk-sim: " << e.what() << "\n";
    return 1;
  }
}
