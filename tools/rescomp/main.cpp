// orvela-rescomp: the resource compiler.
//
//   orvela-rescomp DESCRIPTION [--image FILE] [--cpp FILE [--symbol NAME] [--register]] [--depfile FILE]
//   orvela-rescomp --check MODULE
//
// The first form compiles a description into a module file (--image) and/or a
// C++ source that embeds the image (--cpp); --depfile names the files it
// included, for the build to know when to run it again. The second validates a module file
// as the program would load it and prints what it holds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/resources.h"
#include "tools/rescomp/cpp_source.h"
#include "tools/rescomp/description_parser.h"

namespace {

int Usage() {
  std::cerr << "usage: orvela-rescomp DESCRIPTION [--image FILE] [--cpp FILE [--symbol NAME] [--register]]"
               " [--depfile FILE]\n"
               "       orvela-rescomp --check MODULE\n";
  return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Writes beside the target and renames, so a failed run never leaves half a file.
bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

// A path as a make-style dependency file writes it.
std::string DepfileName(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

int Check(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) {
    std::cerr << path << ": cannot read\n";
    return 1;
  }
  std::string why;
  auto module = CResourceModule::FromImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &why);
  if (!module) {
    std::cerr << path << ": not a valid resource module: " << why << "\n";
    return 1;
  }
  std::cout << path << ": " << module->strings.size() << " strings, " << module->menus.size() << " menus, "
            << module->accelerators.size() << " accelerator tables\n";
  for (const auto& [id, text] : module->strings) {
    std::string shown;
    for (char c : CString(std::u16string_view(text)).ToUtf8()) {
      shown += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '"' ? "\\\"" : c == '\\' ? "\\\\" : std::string(1, c);
    }
    std::cout << "  " << id << " \"" << shown << "\"\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") return Check(args[1]);

  std::string description, imagePath, cppPath, depfilePath, symbol = "orvela_resource_image";
  bool registerAsExecutable = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--image" && hasValue) {
      imagePath = args[++i];
    } else if (a == "--cpp" && hasValue) {
      cppPath = args[++i];
    } else if (a == "--depfile" && hasValue) {
      depfilePath = args[++i];
    } else if (a == "--symbol" && hasValue) {
      symbol = args[++i];
    } else if (a == "--register") {
      registerAsExecutable = true;
    } else if (!a.empty() && a[0] != '-' && description.empty()) {
      description = a;
    } else {
      return Usage();
    }
  }
  if (description.empty() || (imagePath.empty() && cppPath.empty())) return Usage();
  if (!orvela::rescomp::IsValidSymbol(symbol)) {
    std::cerr << "orvela-rescomp: '" << symbol << "' is not a C++ identifier\n";
    return 2;
  }

  std::string text;
  if (!ReadFile(description, text)) {
    std::cerr << description << ": cannot read\n";
    return 1;
  }
  CResourceModule module;
  std::string error;
  // An include names a file relative to the file that includes it.
  std::vector<std::string> included;
  auto load = [&included](const std::string& from, const std::string& name, std::string& out, std::string& path,
                          std::string& why) {
    path = (std::filesystem::path(from).parent_path() / name).lexically_normal().string();
    if (!ReadFile(path, out)) {
      why = "cannot read " + path;
      return false;
    }
    if (std::find(included.begin(), included.end(), path) == included.end()) included.push_back(path);
    return true;
  };
  if (!orvela::rescomp::ParseDescription(text, description, load, module, error)) {
    std::cerr << description << ":" << error << "\n";
    return 1;
  }
  std::vector<std::uint8_t> image = module.ToImage();
  // The program will load this image with the same validation; refuse to
  // produce anything it would refuse.
  std::string why;
  auto reloaded = CResourceModule::FromImage(image.data(), image.size(), &why);
  if (!reloaded || reloaded->strings != module.strings || reloaded->menus != module.menus ||
      reloaded->accelerators != module.accelerators) {
    std::cerr << description << ": the compiled image does not load back" << (why.empty() ? "" : ": ") << why
              << "\n";
    return 1;
  }

  if (!imagePath.empty() && !WriteFile(imagePath, image.data(), image.size())) {
    std::cerr << imagePath << ": cannot write\n";
    return 1;
  }
  if (!cppPath.empty()) {
    std::string source = orvela::rescomp::GenerateCppSource(
        image, symbol, registerAsExecutable, std::filesystem::path(description).filename().string());
    if (!WriteFile(cppPath, source.data(), source.size())) {
      std::cerr << cppPath << ": cannot write\n";
      return 1;
    }
  }
  if (!depfilePath.empty()) {
    const std::string target = !cppPath.empty() ? cppPath : imagePath;
    std::string rule = DepfileName(target) + ":";
    for (const std::string& path : included) rule.append(" ").append(DepfileName(std::filesystem::absolute(path).string()));
    rule += "\n";
    if (!WriteFile(depfilePath, rule.data(), rule.size())) {
      std::cerr << depfilePath << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
