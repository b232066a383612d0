// Module files for the resource tests, in the temporary folders of
// tests/platform/test_files.h.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/resources.h"
#include "tests/platform/test_files.h"

using orvela::testing::TempDir;

// Puts raw bytes and encoded modules on disk and turns paths into the CString that the module
// loader takes. WriteModule goes through WriteBytes, which creates missing parent folders and
// replaces an existing file, so a test can write straight into a fresh TempDir.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteModule(const std::filesystem::path& path, const CResourceModule& module) {
  WriteBytes(path, module.ToImage());
}

inline CString PathString(const std::filesystem::path& path) { return CString::FromUtf8(path.string()); }
